#pragma once
// The runs of <vertex/> and <triangle/> elements that make up nearly all of a 3MF model
// part, read straight from its UTF-8 bytes without the XML library. Only the plain form
// is taken: an unprefixed empty element with unprefixed ASCII attributes, each once, in
// double or single quotes, white space between. Anything else in a run (a comment, text,
// an entity, a prefix, a repeated attribute, a value that is not a number in range, a
// carriage return at the end of the bytes so far) ends the scan before it, and the XML
// library reads it under the guarded rules, with its own messages. So the scan accepts a
// subset of what the library accepts and never refuses anything itself.
// Numbers follow the same rules whichever way they are read (threeMfFiniteNumber and
// threeMfUnsigned below).

#include "geometry/print_mesh.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ZedirOruveved {

namespace ThreeMfNumbers {
constexpr std::size_t longestNumberText = 256; // longer attribute text is not a number we read
} // namespace ThreeMfNumbers

// A coordinate: XML white space around it is dropped, a leading '+' is allowed, and the
// rest must be one finite decimal or hexadecimal-free floating number (std::from_chars).
bool threeMfFiniteNumber(std::string_view text, double& value);
// An index or id: decimal digits only, after the white space is dropped, within 64 bits.
bool threeMfUnsigned(std::string_view text, std::uint64_t& value);

struct ThreeMfRunScan {
    std::size_t consumed = 0;    // bytes taken from the front
    std::uint64_t lines = 0;     // line ends among them, counted as the XML library counts them
    bool needsMoreBytes = false; // stopped at the end of the bytes (else before other markup)
};

// Takes <vertex x= y= z=/> elements and white space from the front of `text`, appending
// the vertices. Stops at the first byte it does not take whole.
// - Never appends past 2^32 - 1 vertices; never takes a vertex whose coordinate the XML
//   path would refuse (that one is left for it, with its message).
ThreeMfRunScan scanThreeMfVertices(std::string_view text, std::vector<Point>& vertices);

// Takes <triangle v1= v2= v3=/> elements and white space, appending the triangles; every
// corner must be below `vertexCount` (a triangle that is not is left for the XML path).
ThreeMfRunScan scanThreeMfTriangles(std::string_view text, std::uint64_t vertexCount, std::vector<Triangle>& triangles);

} // namespace ZedirOruveved
