#pragma once
// How a binary STL lays out its bytes: an 80-byte header, the facet count as a 32-bit
// little-endian integer, then per facet its normal and three corners as 32-bit
// little-endian floats (x, y, z each) and two attribute bytes.

#include <cstddef>

namespace ZedirOruveved::BinaryStlLayout {

constexpr std::size_t headerTextBytes = 80;
constexpr std::size_t headerBytes = headerTextBytes + 4; // the header text and the facet count
constexpr std::size_t normalBytes = 12;
constexpr std::size_t cornerBytes = 12;
constexpr std::size_t facetBytes = normalBytes + 3 * cornerBytes + 2;

} // namespace ZedirOruveved::BinaryStlLayout
