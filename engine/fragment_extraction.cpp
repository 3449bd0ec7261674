#include "fragment_extraction.h"

#include "fragment_order.h"
#include "sliver_cleanup.h"

#include <CGAL/Polygon_mesh_processing/connected_components.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>

namespace ZedirOruveved::Engine {

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

// The double nearest to an exact number, ties to even, given an interval that holds it
// and a way to the number itself. Most coordinates are input coordinates, already
// doubles, which the interval shows at once; only constructed intersection points need
// their exact value.
template <typename ExactValue>
double nearestDouble(const CGAL::Interval_nt<false>& approximation, const ExactValue& exactValue)
{
    if (approximation.inf() == approximation.sup())
        return approximation.inf();
    const auto& exact = exactValue();
    using Exact = std::decay_t<decltype(exact)>;
    const auto bounds = CGAL::to_interval(exact);
    double low = bounds.first;
    double high = bounds.second;
    if (low == high)
        return low;
    // Narrow to two neighbouring doubles should the interval be looser than that.
    while (std::nextafter(low, high) != high) {
        const double middle = low / 2 + high / 2;
        if (middle <= low || middle >= high)
            break;
        if (exact < Exact(middle))
            high = middle;
        else
            low = middle;
    }
    const Exact halfway = (Exact(low) + Exact(high)) / 2;
    if (exact < halfway)
        return low;
    if (halfway < exact)
        return high;
    std::int64_t lowBits = 0;
    static_assert(sizeof lowBits == sizeof low);
    std::memcpy(&lowBits, &low, sizeof low);
    return (lowBits & 1) == 0 ? low : high;
}

} // namespace

// Rounds a point without creating lazy numbers for its coordinates: the interval point
// is at hand, and the exact point is computed at most once.
std::array<double, 3> nearestPoint(const ExactKernel::Point_3& point)
{
    const auto& approximation = CGAL::approx(point);
    std::array<double, 3> rounded{};
    for (int axis = 0; axis < 3; ++axis)
        rounded[axis] = nearestDouble(approximation[axis], [&] { return CGAL::exact(point)[axis]; });
    return rounded;
}

std::vector<Fragment> extractFragments(RoundedMesh& result, const ExactPointMap& exact)
{
    using Face = RoundedMesh::Face_index;
    using Vertex = RoundedMesh::Vertex_index;

    auto faceComponent = result.add_property_map<Face, std::size_t>("f:morvane_component", 0).first;
    const std::size_t componentCount = PMP::connected_components(result, faceComponent);

    // The faces of each component in turn. Components are joined through edges, so two of
    // them may share a vertex (a piece cut off that touches the rest at one point): each
    // fragment numbers its own copy of such a vertex.
    std::vector<std::size_t> firstFace(componentCount + 1, 0);
    for (const Face f : result.faces())
        ++firstFace[faceComponent[f] + 1];
    std::partial_sum(firstFace.begin(), firstFace.end(), firstFace.begin());
    std::vector<Face> byComponent(firstFace.back());
    {
        std::vector<std::size_t> next(firstFace.begin(), firstFace.end() - 1);
        for (const Face f : result.faces())
            byComponent[next[faceComponent[f]]++] = f;
    }
    result.remove_property_map(faceComponent);

    const std::size_t vertexSlots = result.number_of_vertices() + result.number_of_removed_vertices();
    constexpr std::size_t unnumbered = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> numberedIn(vertexSlots, unnumbered);
    std::vector<std::uint32_t> localIndex(vertexSlots, 0);
    std::vector<Fragment> fragments(componentCount);
    for (std::size_t component = 0; component < componentCount; ++component) {
        Fragment& fragment = fragments[component];
        fragment.triangles.reserve(3 * (firstFace[component + 1] - firstFace[component]));
        for (std::size_t i = firstFace[component]; i < firstFace[component + 1]; ++i)
            for (const Vertex v : CGAL::vertices_around_face(result.halfedge(byComponent[i]), result)) {
                if (numberedIn[v.idx()] != component) {
                    numberedIn[v.idx()] = component;
                    localIndex[v.idx()] = static_cast<std::uint32_t>(fragment.vertexCount());
                    const std::array<double, 3> point = nearestPoint(exact[v]);
                    fragment.coordinates.insert(fragment.coordinates.end(), point.begin(), point.end());
                }
                fragment.triangles.push_back(localIndex[v.idx()]);
            }
    }

    return finishFragments(std::move(fragments));
}

std::vector<Fragment> finishFragments(std::vector<Fragment> fragments)
{
    // In canonical order before the clean-up too, so that it starts from the same
    // numbering whatever the corefinement's.
    for (Fragment& fragment : fragments) {
        putInCanonicalOrder(fragment);
        if (removeRoundingSlivers(fragment))
            putInCanonicalOrder(fragment);
    }

    // The smallest vertex of each fragment, now its first, decides the order.
    const std::size_t componentCount = fragments.size();
    std::vector<std::array<double, 3>> smallest(componentCount);
    for (std::size_t c = 0; c < componentCount; ++c)
        std::copy_n(fragments[c].coordinates.begin(), 3, smallest[c].begin());
    std::vector<std::size_t> order(componentCount);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
        if (smallest[l] != smallest[r])
            return smallest[l] < smallest[r];
        // Shells touching at their smallest vertex: their whole content decides.
        const Fragment& left = fragments[l];
        const Fragment& right = fragments[r];
        if (left.coordinates != right.coordinates)
            return left.coordinates < right.coordinates;
        return left.triangles < right.triangles;
    });
    std::vector<Fragment> ordered;
    ordered.reserve(componentCount);
    for (const std::size_t c : order)
        ordered.push_back(std::move(fragments[c]));
    return ordered;
}

} // namespace ZedirOruveved::Engine
