#pragma once
// A 3MF transform: an affine map given as 12 numbers m00 m01 m02 m10 m11 m12 m20 m21 m22
// m30 m31 m32, the last three the translation. A point (x, y, z) maps to
//   (x m00 + y m10 + z m20 + m30,  x m01 + y m11 + z m21 + m31,  x m02 + y m12 + z m22 + m32).
// The identity is kept apart and never applied by arithmetic, so that a mesh without
// transforms keeps every double bit for bit (x + 0 would turn -0 into +0).

#include "geometry/print_mesh.h"

#include <array>
#include <string>
#include <string_view>

namespace ZedirOruveved {

struct ThreeMfTransform {
    std::array<double, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    bool identity = true; // m is the identity: applying it leaves every point as it is
};

// Parses the attribute text: 12 finite numbers separated by XML white space. Returns the
// problem, or an empty text with `transform` set.
std::string parseThreeMfTransform(std::string_view text, ThreeMfTransform& transform);

// The map that applies `inner` first and `outer` after it.
ThreeMfTransform composeThreeMfTransforms(const ThreeMfTransform& inner, const ThreeMfTransform& outer);

// `point` mapped by `transform` (the point itself for the identity).
Point applyThreeMfTransform(const ThreeMfTransform& transform, const Point& point);

} // namespace ZedirOruveved
