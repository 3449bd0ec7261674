#pragma once
// Bringing a mesh from one length unit into another, for operands of a Boolean whose
// files declare different units: the analysis's tolerances are absolute, so every
// operand must be in the unit of the source before anything measures them. A file that
// declares no unit is taken to be in millimetres, as 3MF says of a model without one.

#include "length_unit.h"

#include "geometry/print_mesh.h"

#include <optional>

namespace ZedirOruveved {

// The unit a file's mesh is in: the one it declares, else millimetres.
constexpr LengthUnit effectiveLengthUnit(const std::optional<LengthUnit>& declared)
{
    return declared.value_or(LengthUnit::Millimeter);
}

// `value` in `from` expressed in `to`.
// - Exact when the units are equal; otherwise rounded once where one unit is a whole
//   multiple of the other (inch to micron, metre to millimetre and back), else twice.
double convertedLength(double value, LengthUnit from, LengthUnit to);

// Every coordinate of `mesh` brought from `from` into `to`; the triangles stay as they are.
// - Leaves the mesh bit for bit as it is when the units are equal.
void convertMeshLength(PrintMesh& mesh, LengthUnit from, LengthUnit to);

} // namespace ZedirOruveved
