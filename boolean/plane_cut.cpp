#include "boolean/plane_cut.h"

#include "boolean/boolean_plan.h"
#include "geometry/analysis_tolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ZedirOruveved {
namespace {

// Heights within this of the plane count as on it: a half thinner than this would be a
// sliver that the analysis's own tolerance cannot tell from nothing.
constexpr double onPlaneBand = toleranceBand;

// A refusal of the run rather than of one half's result: it holds for the other half too.
bool holdsForBothHalves(const MeshBooleanResult& result)
{
    return result.error == MeshBooleanError::SourceInvalid || result.error == MeshBooleanError::ResourceLimit;
}

void describeShellsOf(PlaneCutPiece& piece)
{
    if (!piece.computed || piece.result.error != MeshBooleanError::None)
        return;
    piece.shells = piece.result.resultShells ? *piece.result.resultShells
                                             : describeShells(piece.result.mesh, piece.result.resultAnalysis);
}

// How close a vertex may come to a plane other than an axis plane, and the step by which
// such a plane moves away, for a model whose box has `extent` as its largest side.
double clearanceFor(double extent)
{
    return 1e-9 * std::max(1.0, extent);
}

double shiftStepFor(double extent)
{
    return 1e-6 * std::max(1.0, extent);
}

bool clearOfVertices(const PrintMesh& mesh, const CutPlane& plane, double clearance)
{
    for (const Point& vertex : mesh.vertices) {
        if (std::abs(heightAbove(plane, vertex)) <= clearance)
            return false;
    }
    return true;
}

// The plane moved along its unit normal by `shift`.
CutPlane shifted(const CutPlane& plane, double shift)
{
    const double length =
        std::sqrt(plane.normal.x * plane.normal.x + plane.normal.y * plane.normal.y + plane.normal.z * plane.normal.z);
    const double along = shift / length;
    CutPlane moved = plane;
    moved.point = {plane.point.x + along * plane.normal.x, plane.point.y + along * plane.normal.y,
                   plane.point.z + along * plane.normal.z};
    return moved;
}

// A plane other than an axis plane, moved clear of the model's vertices when one lies
// within rounding of it (see cutByPlane); the shift is 0 when it need not move.
void placeClearOfVertices(const PrintMesh& source, PlaneCutResult& result)
{
    if (result.plane.axis != CutAxis::None)
        return;
    const MeshBounds& box = result.sourceBounds;
    const double extent =
        std::max({box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y, box.maximum.z - box.minimum.z});
    const double clearance = clearanceFor(extent);
    if (clearOfVertices(source, result.plane, clearance))
        return;
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step) {
        for (const double sign : {1.0, -1.0}) {
            const double shift = sign * step * shiftStepFor(extent);
            const CutPlane moved = shifted(result.plane, shift);
            if (clearOfVertices(source, moved, clearance)) {
                result.plane = moved;
                result.planeShift = shift;
                return;
            }
        }
    }
}

// The model's extent along an axis plane's axis, or its heights along any other plane.
std::string modelExtentText(const PlaneCutResult& result, const CutPlane& plane)
{
    if (writtenAsAxisPlane(plane)) {
        const std::string axis = cutAxisName(plane.axis);
        return "the model lies between " + axis + "=" +
               planeNumberText(axisCoordinate(result.sourceBounds.minimum, plane.axis)) + " and " + axis + "=" +
               planeNumberText(axisCoordinate(result.sourceBounds.maximum, plane.axis));
    }
    const bool above = result.lowestHeight + result.highestHeight > 0.0;
    // Adding zero turns a height of -0 into 0, which reads better.
    const double nearest = (above ? result.lowestHeight : -result.highestHeight) + 0.0;
    const double farthest = (above ? result.highestHeight : -result.lowestHeight) + 0.0;
    return "the model lies " + planeNumberText(nearest) + " to " + planeNumberText(farthest) + " " +
           (above ? "above" : "below") + " it";
}

} // namespace

bool PlaneCutResult::succeeded() const
{
    if (status != PlaneCutStatus::Cuts)
        return false;
    for (const PlaneCutPiece* half : {&upper, &lower}) {
        if (half->wanted && (!half->computed || half->result.error != MeshBooleanError::None))
            return false;
    }
    return true;
}

PlaneCutResult locateCut(const PrintMesh& source, const PlaneCutRequest& request)
{
    PlaneCutResult result;
    result.plane = request.plane;
    result.upper.wanted = request.keepUpper;
    result.lower.wanted = request.keepLower;
    if (const std::string problem = cutPlaneProblem(request.plane); !problem.empty()) {
        result.message = problem;
        return result;
    }
    result.sourceBounds = finiteBounds(source);
    if (!result.sourceBounds.valid) {
        result.status = PlaneCutStatus::NoModel;
        result.message = "the model has no finite vertex to cut";
        return result;
    }
    result.lowestHeight = std::numeric_limits<double>::infinity();
    result.highestHeight = -result.lowestHeight;
    for (const Point& vertex : source.vertices) {
        const double height = heightAbove(request.plane, vertex);
        if (std::isnan(height))
            continue; // a vertex that is not finite; the Boolean refuses the model for it
        result.lowestHeight = std::min(result.lowestHeight, height);
        result.highestHeight = std::max(result.highestHeight, height);
    }
    if (result.lowestHeight > onPlaneBand || result.highestHeight < -onPlaneBand) {
        result.status = PlaneCutStatus::PlaneMisses;
        result.message = planeCutRefusal(result, request.plane, "the model");
        return result;
    }
    if (result.lowestHeight >= -onPlaneBand || result.highestHeight <= onPlaneBand) {
        result.status = PlaneCutStatus::PlaneTouches;
        result.message = planeCutRefusal(result, request.plane, "the model");
        return result;
    }

    result.status = PlaneCutStatus::Cuts;
    placeClearOfVertices(source, result);
    return result;
}

PlaneCutResult cutByPlane(MeshBooleanService& service, const PrintMesh& source, const PlaneCutRequest& request)
{
    PlaneCutResult result = locateCut(source, request);
    if (result.status != PlaneCutStatus::Cuts)
        return result;
    const PrintMesh halfSpace = halfSpaceSolid(result.plane, result.sourceBounds);
    const MeshBooleanResult* first = nullptr;
    for (const CutHalf half : {CutHalf::Upper, CutHalf::Lower}) {
        PlaneCutPiece& piece = result.piece(half);
        if (!piece.wanted)
            continue;
        if (first != nullptr && holdsForBothHalves(*first)) {
            piece.result = *first;
            continue;
        }
        const BooleanOperationKind operation =
            half == CutHalf::Upper ? BooleanOperationKind::Intersection : BooleanOperationKind::Difference;
        piece.result = service.run(source, halfSpace, BooleanRequest{operation, request.acceptShells});
        piece.computed = true;
        describeShellsOf(piece);
        first = &piece.result;
    }
    return result;
}

std::string planeCutRefusal(const PlaneCutResult& result, const CutPlane& plane, std::string_view modelName)
{
    const std::string planeText = "the plane " + cutPlaneText(plane);
    switch (result.status) {
    case PlaneCutStatus::Cuts:
        return {};
    case PlaneCutStatus::PlaneInvalid:
    case PlaneCutStatus::NoModel:
        return result.message;
    case PlaneCutStatus::PlaneMisses:
        return planeText + " does not cut " + std::string(modelName) + ": " + modelExtentText(result, plane);
    case PlaneCutStatus::PlaneTouches:
        break;
    }
    const bool lowerEmpty = result.lowestHeight >= -onPlaneBand;
    return planeText + " only touches " + std::string(modelName) + ": " + modelExtentText(result, plane) + ", so its " +
           (lowerEmpty ? "lower" : "upper") + " half would be empty";
}

} // namespace ZedirOruveved
