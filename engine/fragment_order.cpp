#include "fragment_order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace ZedirOruveved::Engine {

void putInCanonicalOrder(Fragment& fragment)
{
    const std::size_t vertexCount = fragment.vertexCount();
    // Each vertex with its number, sorted as one record: the number breaks ties, as a
    // stable sort would.
    struct Keyed {
        double x, y, z;
        std::uint32_t number;
    };
    std::vector<Keyed> keyed(vertexCount);
    const double* coordinates = fragment.coordinates.data();
    for (std::size_t v = 0; v < vertexCount; ++v)
        keyed[v] = {coordinates[3 * v], coordinates[3 * v + 1], coordinates[3 * v + 2], static_cast<std::uint32_t>(v)};
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& l, const Keyed& r) {
        if (l.x != r.x)
            return l.x < r.x;
        if (l.y != r.y)
            return l.y < r.y;
        if (l.z != r.z)
            return l.z < r.z;
        return l.number < r.number;
    });

    std::vector<std::uint32_t> rank(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const Keyed& k = keyed[i];
        rank[k.number] = static_cast<std::uint32_t>(i);
        fragment.coordinates[3 * i] = k.x;
        fragment.coordinates[3 * i + 1] = k.y;
        fragment.coordinates[3 * i + 2] = k.z;
    }
    keyed = {};

    // Triangles rotated to start at their smallest corner, then in lexicographic order:
    // counted out by that corner, each vertex's few triangles then sorted by the rest.
    const std::size_t triangleCount = fragment.triangleCount();
    std::vector<std::uint32_t> firstOf(vertexCount + 1, 0);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        std::uint32_t* corners = &fragment.triangles[3 * t];
        std::array<std::uint32_t, 3> triangle{rank[corners[0]], rank[corners[1]], rank[corners[2]]};
        std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()), triangle.end());
        std::copy(triangle.begin(), triangle.end(), corners);
        ++firstOf[triangle[0] + 1];
    }
    for (std::size_t v = 0; v < vertexCount; ++v)
        firstOf[v + 1] += firstOf[v];
    std::vector<std::array<std::uint32_t, 2>> rest(triangleCount);
    {
        std::vector<std::uint32_t> next(firstOf.begin(), firstOf.end() - 1);
        for (std::size_t t = 0; t < triangleCount; ++t) {
            const std::uint32_t* corners = &fragment.triangles[3 * t];
            rest[next[corners[0]]++] = {corners[1], corners[2]};
        }
    }
    for (std::size_t v = 0; v < vertexCount; ++v) {
        std::sort(rest.begin() + firstOf[v], rest.begin() + firstOf[v + 1]);
        for (std::uint32_t i = firstOf[v]; i < firstOf[v + 1]; ++i) {
            std::uint32_t* corners = &fragment.triangles[3 * std::size_t{i}];
            corners[0] = static_cast<std::uint32_t>(v);
            corners[1] = rest[i][0];
            corners[2] = rest[i][1];
        }
    }
}

} // namespace ZedirOruveved::Engine
