#pragma once
// Cutting a solid by a plane into its upper half (the side the plane's normal points to)
// and its lower half. Each half is one Boolean through the service's one entry with the
// plane's half-space solid (cut_plane.h), which covers the model's box with margin: the
// upper half is the intersection with it, the lower half the difference from it. So each
// half is analysed, judged and isolated as the service's configuration says, like any
// Boolean, and its cut face is a flat cap on the plane (exactly for an axis plane).
// Notation: the model is the source; H is the half-space solid.

#include "boolean/cut_plane.h"
#include "boolean/mesh_boolean_service.h"
#include "exchange/mesh_boolean_result.h"

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"
#include "shells/shell_structure.h"

#include <optional>
#include <string>
#include <string_view>

namespace ZedirOruveved {

enum class CutHalf : std::uint8_t { Upper, Lower };

// "upper" or "lower".
constexpr const char* cutHalfName(CutHalf half)
{
    return half == CutHalf::Upper ? "upper" : "lower";
}

// Whether the plane passes through the model, or why no Boolean runs.
enum class PlaneCutStatus : std::uint8_t {
    Cuts,         // the plane passes through the model: the wanted halves' Booleans run
    PlaneInvalid, // the plane has a zero or non-finite normal, or a non-finite point
    PlaneMisses,  // the whole model lies on one side of the plane, apart from it
    PlaneTouches, // the model lies on one side and touches the plane (a face on it): one half is empty
    NoModel,      // the model has no finite vertex, so there is no box to cover
};

struct PlaneCutRequest {
    CutPlane plane;
    // Halves and model may be solids of several shells, judged by the multi-shell rule.
    bool acceptShells = false;
    bool keepUpper = true;
    bool keepLower = true;
};

struct PlaneCutPiece {
    bool wanted = false;   // the request keeps this half
    bool computed = false; // its Boolean ran; a wanted half is skipped when the other's refusal holds for it
    MeshBooleanResult result;
    // The shells of an accepted half, as its judgement described them or described here.
    std::optional<ShellStructure> shells;
};

struct PlaneCutResult {
    PlaneCutStatus status = PlaneCutStatus::PlaneInvalid;
    // Why no Boolean runs, when the status is not Cuts ("the plane z=40 does not cut the
    // model: the model lies between z=0 and z=20"); empty when it is.
    std::string message;
    MeshBounds sourceBounds; // of the model's finite vertices
    // The lowest and highest height of the model's finite vertices above the plane
    // (heightAbove), when it has any.
    double lowestHeight = 0.0;
    double highestHeight = 0.0;
    // The plane the halves were cut by: the request's, or for a plane other than an axis
    // plane that passed within rounding of a vertex, the request's moved along its unit
    // normal by `planeShift` (see cutByPlane).
    CutPlane plane;
    double planeShift = 0.0;
    PlaneCutPiece upper;
    PlaneCutPiece lower;

    const PlaneCutPiece& piece(CutHalf half) const { return half == CutHalf::Upper ? upper : lower; }
    PlaneCutPiece& piece(CutHalf half) { return half == CutHalf::Upper ? upper : lower; }
    // Cuts, and every wanted half computed and accepted.
    bool succeeded() const;
};

// Where the request's plane meets `source`, without any Boolean: what cutByPlane decides
// before its Booleans, with no half computed.
// - Refuses a plane with a problem (cutPlaneProblem), a model without a finite vertex, and
//   a plane that the model's finite vertices lie on one side of, as cutByPlane does, and
//   moves a plane clear of the model's vertices as cutByPlane does (`plane`, `planeShift`).
PlaneCutResult locateCut(const PrintMesh& source, const PlaneCutRequest& request);

// Cuts `source` by the request's plane through `service`.
// - Refuses without any Boolean a plane with a problem (cutPlaneProblem), a model without
//   a finite vertex, and a plane that the model's finite vertices lie on one side of:
//   apart from it (PlaneMisses), or within 1e-9 of it at the nearest (PlaneTouches: that
//   half would be empty, or a sliver thinner than the analysis can judge).
// - Otherwise runs the upper half's Boolean, then the lower half's, of the wanted halves.
//   A refusal of the model itself, or of the operands' size, holds for both: the second
//   half is not computed and carries the first one's result.
// - A plane other than an axis plane that passes within a billionth of the model's size
//   (and at least 1e-9) of a vertex is moved along its normal by a millionth of that size
//   (at most a few, each way in turn) until no vertex lies that close: its face on the
//   half-space solid is rounded, and a vertex within rounding of it would leave slivers
//   that the rules refuse as degenerate. An axis plane is exact and never moves.
// - Never throws for bad input; nothing is printed.
PlaneCutResult cutByPlane(MeshBooleanService& service, const PrintMesh& source, const PlaneCutRequest& request);

// The refusal of a plane that does not cut, naming the model `modelName` ("IN.stl", or
// "the model"): "the plane z=40 does not cut IN.stl: the model lies between z=0 and z=20".
// - Empty for a result whose status is Cuts.
std::string planeCutRefusal(const PlaneCutResult& result, const CutPlane& plane, std::string_view modelName);

} // namespace ZedirOruveved
