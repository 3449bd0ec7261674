// The canonical order of a fragment against its definition, computed the plain way: the
// vertices stably sorted by (x, y, z) as doubles compare (so -0 equals +0), triangles
// rotated to their smallest index and sorted. Coordinates come from a small set, so most
// vertices tie on x, many on all three.
#include "engine/fragment_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

using ZedirOruveved::Engine::Fragment;

namespace {

Fragment canonicalByDefinition(const Fragment& fragment)
{
    const std::size_t vertexCount = fragment.vertexCount();
    const double* p = fragment.coordinates.data();
    std::vector<std::uint32_t> order(vertexCount);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [p](std::uint32_t l, std::uint32_t r) {
        const std::array<double, 3> a{p[3 * l], p[3 * l + 1], p[3 * l + 2]};
        const std::array<double, 3> b{p[3 * r], p[3 * r + 1], p[3 * r + 2]};
        return a < b;
    });
    Fragment expected;
    std::vector<std::uint32_t> rank(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        rank[order[i]] = static_cast<std::uint32_t>(i);
        expected.coordinates.insert(expected.coordinates.end(), p + 3 * order[i], p + 3 * order[i] + 3);
    }
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (std::size_t t = 0; t < fragment.triangleCount(); ++t) {
        std::array<std::uint32_t, 3> corners{rank[fragment.triangles[3 * t]], rank[fragment.triangles[3 * t + 1]],
                                             rank[fragment.triangles[3 * t + 2]]};
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        triangles.push_back(corners);
    }
    std::sort(triangles.begin(), triangles.end());
    for (const auto& corners : triangles)
        expected.triangles.insert(expected.triangles.end(), corners.begin(), corners.end());
    return expected;
}

} // namespace

TEST(FragmentOrder, IsTheLexicographicOrderWithTiesKeptInPlace)
{
    const double values[] = {-1e300, -2.5, -1.0, -0.0, 0.0, 1e-310, 0.5, 1.0, 3.0, 1e300};
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        const int vertexCount = std::uniform_int_distribution<int>(1, round < 250 ? 60 : 5000)(random);
        // Values 0 .. limit - 1 only: few distinct coordinates on small rounds, so ties abound.
        const int limit = std::uniform_int_distribution<int>(2, 10)(random);
        std::uniform_int_distribution<int> pick(0, limit - 1);
        Fragment fragment;
        for (int v = 0; v < 3 * vertexCount; ++v)
            fragment.coordinates.push_back(values[pick(random)]);
        std::uniform_int_distribution<std::uint32_t> corner(0, static_cast<std::uint32_t>(vertexCount - 1));
        for (int t = 0; t < 2 * vertexCount; ++t)
            for (int c = 0; c < 3; ++c)
                fragment.triangles.push_back(corner(random));
        const Fragment expected = canonicalByDefinition(fragment);
        ZedirOruveved::Engine::putInCanonicalOrder(fragment);
        ASSERT_EQ(fragment.triangles, expected.triangles) << "round " << round;
        // Compared bit for bit, so that -0 and +0 keep their places.
        ASSERT_EQ(0, std::memcmp(fragment.coordinates.data(), expected.coordinates.data(),
                                 sizeof(double) * expected.coordinates.size()))
            << "round " << round;
    }
}
