/*
 * Translates between LengthUnit values and their 3MF spellings through one table, searched from
 * the top in both directions.
 */
#include "length_unit.h"

#include <array>
#include <utility>

namespace ZedirOruveved {
namespace {

// One pair for each of the six enumerators; a unit left out here would be named "unknown" and
// never parsed.
constexpr std::array<std::pair<LengthUnit, std::string_view>, 6> unitNames = {{
    {LengthUnit::Micron, "micron"},
    {LengthUnit::Millimeter, "millimeter"},
    {LengthUnit::Centimeter, "centimeter"},
    {LengthUnit::Inch, "inch"},
    {LengthUnit::Foot, "foot"},
    {LengthUnit::Meter, "meter"},
}};

} // namespace

const char* lengthUnitName(LengthUnit unit)
{
    for (const auto& [known, name] : unitNames) {
        if (known == unit)
            return name.data();
    }
    return "unknown";
}

std::optional<LengthUnit> lengthUnitFromName(std::string_view name)
{
    for (const auto& [unit, known] : unitNames) {
        // The comparison is exact, so "Meter" or " meter" gives no unit.
        if (known == name)
            return unit;
    }
    return std::nullopt;
}

} // namespace ZedirOruveved
