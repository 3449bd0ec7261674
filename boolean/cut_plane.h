#pragma once
// A plane that cuts a solid in two, and the half-space solid a cut is computed with.
// The plane is a point and a normal (of any length but zero); the normal points into the
// upper half. A plane x=, y= or z= a number is an axis plane: its height of a point is
// the exact difference of one coordinate, and the face the half-space solid has on it
// lies on it to the last bit. Any other plane is met within rounding.

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"

#include <cstdint>
#include <string>

namespace ZedirOruveved {

enum class CutAxis : std::int8_t { None = -1, X = 0, Y = 1, Z = 2 };

struct CutPlane {
    Point point;
    Point normal{0.0, 0.0, 1.0};
    // The axis the normal lies along, in either direction; None for any other normal.
    CutAxis axis = CutAxis::None;

    friend bool operator==(const CutPlane&, const CutPlane&) = default;
};

// The plane `axis` = `offset` ("z=12.5"), its normal along the axis's positive direction.
// - Needs axis not None.
CutPlane axisPlane(CutAxis axis, double offset);

// The plane through `point` with `normal`; an axis plane when the normal lies along an
// axis (two components zero), whichever way it points.
CutPlane planeThrough(const Point& point, const Point& normal);

// "x", "y" or "z".
// - Needs axis not None.
const char* cutAxisName(CutAxis axis);

// The coordinate of `point` along `axis`.
// - Needs axis not None.
double axisCoordinate(const Point& point, CutAxis axis);

// Whether the plane reads as "z=12.5": an axis plane whose normal points the positive way.
bool writtenAsAxisPlane(const CutPlane& plane);

// Why `plane` cannot cut, or an empty text: "the plane's normal is zero", "the plane's
// point or normal is not finite".
std::string cutPlaneProblem(const CutPlane& plane);

// The plane in words: "z=12.5" for an axis plane whose normal points the positive way,
// else "the plane through (0, 0, 12.5) with normal (0, 0.6, 0.8)" without "the plane".
// Numbers in the shortest form that reads back to the same double.
std::string cutPlaneText(const CutPlane& plane);

// A number as the plane's words write it: the shortest form that reads back to the
// same double ("12.5", "40", "1e+21").
std::string planeNumberText(double value);

// How far `point` lies above the plane (negative: below), in the mesh's unit. For an axis
// plane it is the difference of the one coordinate, whose sign is exact; for any other
// plane the distance along the unit normal, rounded.
// - Needs a plane without problem.
double heightAbove(const CutPlane& plane, const Point& point);

// The margin by which the half-space solid stands beyond a model's box on every side
// other than the plane: a quarter of the box's largest extent, and at least one unit, so
// that no face of it but the one on the plane comes near the model.
double halfSpaceMargin(const MeshBounds& bounds);

// The solid above the plane that covers `bounds` with margin: a closed, outward-wound
// hexahedron of 12 triangles with one face on the plane (exactly for an axis plane) and
// every other face at least halfSpaceMargin away from the box.
// - Needs a plane without problem and valid bounds.
PrintMesh halfSpaceSolid(const CutPlane& plane, const MeshBounds& bounds);

} // namespace ZedirOruveved
