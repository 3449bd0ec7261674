#pragma once
// The keys of the sweep order (triangles by box min.x, equal keys by triangle number),
// private to the analysis: the self-intersection search sorts by them and the box index
// splits by them.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ZedirOruveved::detail {

// Maps a double to an unsigned integer whose order is the order of `<` on doubles, with
// -0 and +0 equal and every NaN above +infinity. Sorting by (this, triangle number) is
// sorting by key with ties to the smaller number, and stays well defined for NaN.
inline std::uint64_t orderedKey(double key)
{
    if (std::isnan(key))
        return ~std::uint64_t{0};
    key += 0.0; // -0 becomes +0
    std::uint64_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

struct KeyedTriangle {
    std::uint64_t key;
    std::uint32_t triangle;

    friend bool operator<(const KeyedTriangle& a, const KeyedTriangle& b)
    {
        return a.key != b.key ? a.key < b.key : a.triangle < b.triangle;
    }
};

} // namespace ZedirOruveved::detail
