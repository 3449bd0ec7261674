#include "fragment_order.h"

#include "release_storage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace ZedirOruveved::Engine {

namespace {

// The bits of x as an unsigned number in the order of the doubles; -0 is taken as +0, so
// the two compare equal as doubles do. Coordinates are finite.
std::uint64_t orderedBits(double x)
{
    const double value = x == 0.0 ? 0.0 : x;
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof value);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Each vertex's number in lexicographic order of (x, y, z), equal vertices by number: a
// stable radix sort by x, whose ties (vertices in one plane x = c) are then sorted by the
// rest.
std::vector<std::uint32_t> lexicographicOrder(const std::vector<double>& coordinates, std::size_t vertexCount)
{
    struct Keyed {
        std::uint64_t key;
        std::uint32_t number;
    };
    std::vector<Keyed> keyed(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v)
        keyed[v] = {orderedBits(coordinates[3 * v]), static_cast<std::uint32_t>(v)};
    // Digits of 11 bits, least significant first; a digit all keys share needs no pass.
    constexpr int digitBits = 11;
    constexpr std::size_t digitCount = 1u << digitBits;
    constexpr int passes = (64 + digitBits - 1) / digitBits;
    std::vector<std::array<std::uint32_t, digitCount>> counts(passes);
    for (auto& count : counts)
        count.fill(0);
    for (const Keyed& k : keyed)
        for (int pass = 0; pass < passes; ++pass)
            ++counts[pass][(k.key >> (digitBits * pass)) & (digitCount - 1)];
    std::vector<Keyed> swapped(vertexCount);
    for (int pass = 0; pass < passes; ++pass) {
        auto& count = counts[pass];
        if (std::find(count.begin(), count.end(), static_cast<std::uint32_t>(vertexCount)) != count.end())
            continue;
        std::uint32_t start = 0;
        for (std::uint32_t& c : count)
            start += std::exchange(c, start);
        for (const Keyed& k : keyed)
            swapped[count[(k.key >> (digitBits * pass)) & (digitCount - 1)]++] = k;
        keyed.swap(swapped);
    }
    releaseStorage(swapped);
    std::vector<std::uint32_t> order(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i)
        order[i] = keyed[i].number;
    for (std::size_t begin = 0; begin < vertexCount;) {
        std::size_t end = begin + 1;
        while (end < vertexCount && keyed[end].key == keyed[begin].key)
            ++end;
        if (end - begin > 1)
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(begin),
                      order.begin() + static_cast<std::ptrdiff_t>(end), [&](std::uint32_t l, std::uint32_t r) {
                          const double* p = &coordinates[3 * std::size_t{l}];
                          const double* q = &coordinates[3 * std::size_t{r}];
                          if (p[1] != q[1])
                              return p[1] < q[1];
                          if (p[2] != q[2])
                              return p[2] < q[2];
                          return l < r;
                      });
        begin = end;
    }
    return order;
}

} // namespace

void putInCanonicalOrder(Fragment& fragment)
{
    const std::size_t vertexCount = fragment.vertexCount();
    const std::vector<std::uint32_t> order = lexicographicOrder(fragment.coordinates, vertexCount);
    std::vector<std::uint32_t> rank(vertexCount);
    std::vector<double> coordinates(fragment.coordinates.size());
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const std::uint32_t v = order[i];
        rank[v] = static_cast<std::uint32_t>(i);
        std::copy_n(&fragment.coordinates[3 * std::size_t{v}], 3, &coordinates[3 * i]);
    }
    fragment.coordinates.swap(coordinates);
    releaseStorage(coordinates);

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
