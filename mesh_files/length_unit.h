#pragma once
// The length units a mesh file may declare (3MF does; STL, OBJ, OFF and PLY declare
// none). Reading never converts coordinates: a mesh stays in its file's unit, which is
// carried along to be reported and written back. Operands of one Boolean are brought
// into the source's unit (length_conversion.h).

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
