#pragma once
// The length units a mesh file may declare (3MF does; STL, OBJ, OFF and PLY declare
// none). Coordinates are never converted: the analysis's tolerances are absolute in
// whatever unit the file uses, so the unit is carried along only to be reported and
// written back.

#include <optional>
#include <string_view>

namespace ZedirOruveved {

enum class LengthUnit {
    Micron,
    Millimeter, // what a 3MF file means when it names no unit
    Centimeter,
    Inch,
    Foot,
    Meter,
};

// "micron", "millimeter", "centimeter", "inch", "foot" or "meter", as 3MF spells them.
const char* lengthUnitName(LengthUnit unit);

// The unit spelled exactly `name` (case matters, as in 3MF); none for any other text.
std::optional<LengthUnit> lengthUnitFromName(std::string_view name);

} // namespace ZedirOruveved
