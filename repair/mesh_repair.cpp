/*
 * Drives the whole repair in three stages that share one RepairResult. prepareRepair checks the
 * options and the size, then analyses and judges the input and decides whether any step must run.
 * runRepairSteps copies the mesh into a RepairSoup and runs the soup steps and the surface steps
 * on it, each gated by the input analysis or by what an earlier step changed. judgeRepair analyses
 * the repaired mesh with the same rules and sets the final error and message, and repairMesh
 * chains the three, stopping at the first stage that returns false.
 */
#include "mesh_repair.h"

#include "repair/detail/face_orientation.h"
#include "repair/detail/shell_orientation.h"
#include "repair/detail/soup_steps.h"
#include "repair/detail/surface_repair.h"

#include "geometry/analyze_source.h"
#include "shells/multi_shell_validation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ZedirOruveved {

namespace {

using namespace RepairDetail;

// A distance weld works on cells of the weld distance; coordinates more than this many
// distances from the origin would make cell numbers lose their integer precision.
constexpr double weldCellsPerCoordinate = 4503599627370496.0; // 2^52

// Builds a result that carries only an error and a message; every analysis, mesh and step stays
// default.
RepairResult refusal(RepairError error, std::string message)
{
    RepairResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

// Uses the singular noun only when the count is exactly 1, so 0 gives "0 faces" and 1 gives "1
// face".
std::string count(std::uint64_t n, const char* singular, const char* plural)
{
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

} // namespace

// Each enumerator maps to a fixed phrase; a value outside the enumeration falls past the switch
// and gets an empty string.
const char* repairStepName(RepairStepKind kind)
{
    switch (kind) {
    case RepairStepKind::WeldVertices:
        return "weld vertices";
    case RepairStepKind::RemoveDegenerateFaces:
        return "remove degenerate faces";
    case RepairStepKind::RemoveDuplicateFaces:
        return "remove duplicate faces";
    case RepairStepKind::OrientFaces:
        return "split non-manifold places and orient faces";
    case RepairStepKind::StitchBorders:
        return "stitch borders";
    case RepairStepKind::FillHoles:
        return "fill holes";
    case RepairStepKind::ResolveSelfIntersections:
        return "resolve self-intersections";
    case RepairStepKind::OrientShells:
        return "orient shells";
    case RepairStepKind::DropSmallShells:
        return "drop small shells";
    case RepairStepKind::RemoveUnusedVertices:
        return "remove unused vertices";
    }
    return "";
}

// Builds the sentence only from the counters that the step's kind fills; the step's name is left
// to repairStepName.
std::string describeRepairStep(const RepairStep& step)
{
    switch (step.kind) {
    case RepairStepKind::WeldVertices:
        return "merged " + count(step.verticesMerged, "vertex", "vertices");
    case RepairStepKind::RemoveDegenerateFaces:
    case RepairStepKind::RemoveDuplicateFaces:
        return "removed " + count(step.facesRemoved, "face", "faces");
    case RepairStepKind::OrientFaces:
        return "reversed " + count(step.facesReversed, "face", "faces") + ", added " +
               count(step.verticesAdded, "vertex", "vertices") +
               " at non-manifold places (moved a thousandth of the way into their own fans)";
    case RepairStepKind::StitchBorders:
        return "stitched " + count(step.edgesStitched, "edge", "edges");
    case RepairStepKind::FillHoles: {
        std::string text = "filled " + count(step.holesFilled, "hole", "holes") + " with " +
                           count(step.facesAdded, "face", "faces") + " and " +
                           count(step.verticesAdded, "vertex", "vertices");
        // Lists at most the first ten sizes of open holes, then closes with an ellipsis: with
        // twelve open holes, ten sizes are listed and followed by ", ... edges)".
        if (!step.holesLeftOpen.empty()) {
            text += "; left " + count(step.holesLeftOpen.size(), "hole", "holes") + " open (";
            for (std::size_t i = 0; i < step.holesLeftOpen.size() && i < 10; ++i)
                text += (i == 0 ? "" : ", ") + std::to_string(step.holesLeftOpen[i]);
            text += step.holesLeftOpen.size() > 10 ? ", ... edges)" : " edges)";
        }
        return text;
    }
    case RepairStepKind::ResolveSelfIntersections:
        return "rebuilt the outer surface: " + count(step.facesRemoved, "face", "faces") + " became " +
               std::to_string(step.facesAdded);
    case RepairStepKind::OrientShells:
        return "reversed " + count(step.shellsChanged, "shell", "shells") + " (" +
               count(step.facesReversed, "face", "faces") + ")";
    case RepairStepKind::DropSmallShells:
        return "dropped " + count(step.shellsChanged, "shell", "shells") + " (" +
               count(step.facesRemoved, "face", "faces") + ")";
    case RepairStepKind::RemoveUnusedVertices:
        return "removed " + count(step.verticesRemoved, "vertex", "vertices");
    }
    return "";
}

// Resets result first, so a reused result never carries an earlier run's steps or mesh into this
// one.
bool prepareRepair(const PrintMesh& mesh, const RepairOptions& options, RepairResult& result)
{
    result = RepairResult();
    // Written as !(x >= 0) so that NaN, which fails every comparison, is refused along with
    // negatives; isfinite then refuses infinity.
    if (!(options.weldDistance >= 0.0) || !std::isfinite(options.weldDistance)) {
        result = refusal(RepairError::LimitExceeded, "weld distance must be a finite number, 0 or more");
        return false;
    }
    if (options.maximumHoleEdges < 1 || options.maximumHoleEdges > maximumHoleEdgesCeiling) {
        result = refusal(RepairError::LimitExceeded,
                         "largest hole to fill must be 1 to " + std::to_string(maximumHoleEdgesCeiling) + " edges");
        return false;
    }
    if (!(options.dropVolumeBelow >= 0.0) || !std::isfinite(options.dropVolumeBelow)) {
        result = refusal(RepairError::LimitExceeded, "small shell volume must be a finite number, 0 or more");
        return false;
    }
    // The caller's limit can lower the built-in ceiling but never raise it; vertices may number up
    // to three per triangle, so a limit of 1000 triangles allows 3000 vertices.
    const std::uint64_t triangleLimit = std::min(options.maximumTriangles, repairTriangleLimit);
    if (mesh.triangles.size() > triangleLimit || mesh.vertices.size() > 3 * triangleLimit) {
        result = refusal(RepairError::LimitExceeded, "mesh has " + std::to_string(mesh.triangles.size()) +
                                                         " triangles and " + std::to_string(mesh.vertices.size()) +
                                                         " vertices; repair takes at most " +
                                                         std::to_string(triangleLimit) + " triangles and " +
                                                         std::to_string(3 * triangleLimit) + " vertices");
        return false;
    }

    // The analysis and verdict are taken only after the cheap option and size checks;
    // runRepairSteps later reads inputAnalysis to decide which steps run.
    result.inputAnalysis = analyzeSource(mesh, MeshAnalysisOptions{});
    result.inputValidation = validateSolid(mesh, result.inputAnalysis, options.acceptShells);
    const MeshAnalysisResult& input = result.inputAnalysis;
    const MeshValidationResult& verdict = result.inputValidation;
    // An accepted input ends here: false means the result is final, with the input copied as the
    // mesh, no steps, and changed left false.
    if (verdict.code == MeshValidationCode::Accepted) {
        result.message = nothingToRepairMessage;
        result.mesh = mesh;
        result.analysis = input;
        result.validation = verdict;
        return false;
    }
    // What cannot be repaired without inventing geometry, or what the analysis could not
    // finish looking at, is refused with the rule's own message.
    using Code = MeshValidationCode;
    // These verdicts leave nothing the steps could work on, so the input comes back as its own
    // mesh together with the verdict that refused it.
    if (verdict.code == Code::AnalysisLimitExceeded || verdict.code == Code::Empty ||
        verdict.code == Code::NonFiniteVertices || verdict.code == Code::InvalidIndices) {
        result.error = RepairError::InputRefused;
        result.message = "cannot repair: " + verdict.message;
        result.mesh = mesh;
        result.analysis = input;
        result.validation = verdict;
        return false;
    }
    // Weld cells are floor(coordinate / distance), so the largest absolute coordinate bounds every
    // cell number. Coordinates up to 1000 with a distance of 1e-13 give 1e16 cells, which is above
    // 2^52 (about 4.5e15), so the weld is refused before it runs.
    if (options.weldDistance > 0.0 && input.bounds.valid) {
        const MeshBounds& b = input.bounds;
        const double extent = std::max({std::fabs(b.minimum.x), std::fabs(b.minimum.y), std::fabs(b.minimum.z),
                                        std::fabs(b.maximum.x), std::fabs(b.maximum.y), std::fabs(b.maximum.z)});
        if (extent / options.weldDistance > weldCellsPerCoordinate) {
            // This refusal keeps the input analysis and verdict but leaves mesh empty.
            result.error = RepairError::LimitExceeded;
            result.message = "weld distance is too small for the mesh's coordinates";
            return false;
        }
    }
    return true;
}

bool runRepairSteps(const PrintMesh& mesh, const RepairOptions& options, RepairResult& result)
{
    const MeshAnalysisResult& input = result.inputAnalysis;
    // The soup starts as a copy of the input with faceOrigin[i] = i, so face steps can still name
    // input triangles after earlier steps drop or move faces.
    RepairSoup soup{mesh.vertices, mesh.triangles, std::vector<std::uint32_t>(mesh.triangles.size())};
    std::iota(soup.faceOrigin.begin(), soup.faceOrigin.end(), 0u);

    // An open mesh may be a soup: corners that should be one vertex show as borders.
    bool welded = false;
    // The weld also merges exactly coincident vertices, so it runs on any open mesh even when no
    // distance is set; a closed mesh is welded only when a distance is given.
    if (input.boundaryEdges > 0 || options.weldDistance > 0.0) {
        std::optional<RepairStep> weld = weldVertices(soup, options.weldDistance);
        if (!weld) {
            result.error = RepairError::LimitExceeded;
            result.message = "weld distance brings too many vertices together to compare";
            // A weld that runs out of its comparison budget ends the run with no steps and no
            // mesh; the false return makes this result final.
            result.steps.clear();
            return false;
        }
        welded = weld->verticesMerged > 0;
        result.steps.push_back(std::move(*weld));
    }
    // Welding can collapse a face's corners onto one vertex or make two faces share all three
    // corners, so these steps run after any merge as well as when the input already had such
    // faces.
    if (welded || input.degenerateTriangles > 0)
        result.steps.push_back(removeDegenerateFaces(soup));
    if (welded || input.duplicateTriangles > 0)
        result.steps.push_back(removeDuplicateFaces(soup));

    if (!soup.triangles.empty()) {
        const bool topologyFault =
            input.nonManifoldEdges > 0 || input.nonManifoldVertices > 0 || !input.orientationConsistent;
        // orientFaces may append vertex copies to points; firstCopy marks where they begin so that
        // separateCopies moves only those copies.
        if ((topologyFault || welded) && !formsSurface(soup)) {
            const std::size_t firstCopy = soup.points.size();
            result.steps.push_back(orientFaces(soup));
            separateCopies(soup, firstCopy);
        }
        // Openness is measured on the current soup rather than the input analysis, because welding
        // may already have closed borders; self-intersection still comes from the input analysis.
        const SoupTopology topology = soupTopology(soup);
        SurfaceFaults faults;
        faults.open = topology.boundaryEdges > 0;
        faults.selfIntersecting = input.selfIntersections > 0;
        std::string failure = repairSurface(soup, faults, options, result.steps);
        // A failing surface step is recorded as StepFailed, but the run still returns true, so
        // judgeRepair analyses the soup as far as it got.
        if (!failure.empty()) {
            result.error = RepairError::StepFailed;
            result.message = std::move(failure);
        }
        // Whole shells are turned only on a closed surface that no longer crosses itself
        // (the verdict names whatever is left).
        const SoupTopology after = soupTopology(soup);
        if (failure.empty() && after.boundaryEdges == 0 && after.nonManifoldEdges == 0 &&
            after.inconsistentEdges == 0) {
            if (std::optional<RepairStep> orient = orientShells(soup))
                result.steps.push_back(std::move(*orient));
        }
    }
    // Vertices that lost all their faces to merges, removals or rebuilding are dropped and the
    // rest renumbered; the step is reported only when it removed any.
    RepairStep unused = removeUnusedVertices(soup);
    if (unused.verticesRemoved > 0)
        result.steps.push_back(std::move(unused));

    result.mesh.vertices = std::move(soup.points);
    result.mesh.triangles = std::move(soup.triangles);
    return true;
}

void judgeRepair(const PrintMesh& mesh, const RepairOptions& options, RepairResult& result)
{
    // changed compares the whole mesh, so a run whose steps found nothing to change reports false.
    result.changed = result.mesh != mesh;
    // The output is analysed and judged even after StepFailed, so the report shows the partial
    // mesh's verdict; the earlier error and its message then stay.
    result.analysis = analyzeSource(result.mesh, MeshAnalysisOptions{});
    result.validation = validateSolid(result.mesh, result.analysis, options.acceptShells);
    if (result.error != RepairError::None)
        return;
    // Steps that ran without error but left a mesh the rules refuse become NotRepaired, with the
    // rule's message appended.
    if (result.validation.code != MeshValidationCode::Accepted) {
        result.error = RepairError::NotRepaired;
        result.message = "repair did not reach an accepted mesh: " + result.validation.message;
        return;
    }
    result.message = repairedMessage;
}

RepairResult repairMesh(const PrintMesh& mesh, const RepairOptions& options)
{
    RepairResult result;
    // The && short-circuits: runRepairSteps runs only when prepareRepair asked for steps, and
    // judgeRepair only when no bound stopped the steps.
    if (prepareRepair(mesh, options, result) && runRepairSteps(mesh, options, result))
        judgeRepair(mesh, options, result);
    return result;
}

} // namespace ZedirOruveved
