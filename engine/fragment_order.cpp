#include "fragment_order.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace ZedirOruveved::Engine {

void putInCanonicalOrder(Fragment& fragment)
{
    const std::size_t vertexCount = fragment.vertexCount();
    std::vector<std::uint32_t> order(vertexCount);
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    const double* coordinates = fragment.coordinates.data();
    std::stable_sort(order.begin(), order.end(), [coordinates](std::uint32_t l, std::uint32_t r) {
        return std::lexicographical_compare(coordinates + 3 * std::size_t{l}, coordinates + 3 * std::size_t{l} + 3,
                                            coordinates + 3 * std::size_t{r}, coordinates + 3 * std::size_t{r} + 3);
    });

    std::vector<std::uint32_t> rank(vertexCount);
    std::vector<double> sortedCoordinates(fragment.coordinates.size());
    for (std::size_t i = 0; i < vertexCount; ++i) {
        rank[order[i]] = static_cast<std::uint32_t>(i);
        std::copy_n(coordinates + 3 * std::size_t{order[i]}, 3, sortedCoordinates.begin() + 3 * i);
    }

    std::vector<std::array<std::uint32_t, 3>> triangles(fragment.triangleCount());
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        auto& triangle = triangles[t];
        for (int corner = 0; corner < 3; ++corner)
            triangle[corner] = rank[fragment.triangles[3 * t + corner]];
        std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()), triangle.end());
    }
    std::sort(triangles.begin(), triangles.end());

    fragment.coordinates = std::move(sortedCoordinates);
    for (std::size_t t = 0; t < triangles.size(); ++t)
        std::copy(triangles[t].begin(), triangles[t].end(), fragment.triangles.begin() + 3 * t);
}

} // namespace ZedirOruveved::Engine
