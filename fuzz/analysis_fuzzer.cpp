// Analyses small meshes decoded from the fuzz bytes (see fuzz_mesh.h) and checks the
// invariants of the analysis record, then judges the analysis with the acceptance rules
// and checks the verdict against the record. Each input is analysed several ways:
//   - with issues collected, under a budget the input picks (small budgets reach the
//     early end of the intersection search);
//   - without issues and with a metrics record: same counters and flags, no issues;
//   - with the box index switched off: identical, issues included, for finite coordinates;
//   - with every triangle reversed: the signed volume negated bit for bit and every
//     topological count unchanged.
#include "fuzz_check.h"
#include "fuzz_mesh.h"

#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ZedirOruveved;

namespace {

// True only when all three coordinates are finite. It is used both to recount non-finite vertices
// apart from the analysis and to decide whether the box-index comparison runs.
bool finite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Tests each index against the vertex count, so both the 0xFFFFFFFF index and the one-past-the-end
// index from the decoder fail it.
bool validIndices(const Triangle& t, std::size_t vertexCount)
{
    return t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount;
}

// Sorts a copy of the indices, so triangles with the same vertices in any order or winding compare
// equal: {2,0,1} and {1,2,0} both become {0,1,2}.
Triangle sorted(Triangle t)
{
    std::sort(t.begin(), t.end());
    return t;
}

// Equal doubles, where NaN equals NaN (a non-finite vertex makes the volume NaN); the
// two zeros are equal, since a sum that starts at +0 cannot end at -0.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Every field but the volumes compared with ==, the volumes with same().
bool sameAnalysis(MeshAnalysisResult a, MeshAnalysisResult b)
{
    // Compares the volumes with NaN-aware equality first, then zeroes them in both copies so that
    // the member-wise == cannot fail on NaN != NaN. The parameters are copies, so the callers'
    // records stay untouched.
    if (!same(a.signedVolume, b.signedVolume) || !same(a.volume, b.volume))
        return false;
    a.signedVolume = b.signedVolume = a.volume = b.volume = 0.0;
    return a == b;
}

// Maps each issue kind to the phase that reports it: vertex checks, per-triangle checks, edge
// checks, vertex fans and then intersections. Issues must come in non-decreasing phase. An
// unlisted kind value aborts.
int phaseOf(MeshIssueKind kind)
{
    switch (kind) {
    case MeshIssueKind::NonFiniteVertex:
        return 0;
    case MeshIssueKind::InvalidIndex:
    case MeshIssueKind::DuplicateTriangle:
    case MeshIssueKind::DegenerateTriangle:
        return 1;
    case MeshIssueKind::BoundaryEdge:
    case MeshIssueKind::NonManifoldEdge:
        return 2;
    case MeshIssueKind::NonManifoldVertex:
        return 3;
    case MeshIssueKind::SelfIntersection:
        return 4;
    }
    FUZZ_CHECK(!"unknown issue kind");
    return -1;
}

// Walks the issue list once. It counts issues per kind and checks each issue against the mesh and
// against the issue before it. Phases never go backwards, and within a phase issues follow their
// key. At the end each per-kind count must equal its counter in the record.
void checkIssues(const MeshAnalysisResult& a, const PrintMesh& mesh)
{
    const std::size_t vertexCount = mesh.vertices.size();
    const std::size_t triangleCount = mesh.triangles.size();
    // Indexed by the numeric value of the kind; the check below aborts on any value of 8 or more
    // before the increment.
    std::array<std::uint64_t, 8> perKind{};
    const MeshIssue* previous = nullptr;
    for (const MeshIssue& issue : a.issues) {
        const auto kind = static_cast<std::size_t>(issue.kind);
        FUZZ_CHECK(kind < perKind.size());
        ++perKind[kind];
        const int phase = phaseOf(issue.kind);
        // Order within a phase is checked only when the previous issue is in the same phase,
        // because the first issue of a phase has nothing to compare with.
        const bool samePhase = previous && phaseOf(previous->kind) == phase;
        FUZZ_CHECK(!previous || phaseOf(previous->kind) <= phase);
        switch (issue.kind) {
        case MeshIssueKind::NonFiniteVertex:
            // The vertex index goes in first and second stays zero. The named vertex must really
            // have a non-finite coordinate, and these issues come in strictly increasing vertex
            // order.
            FUZZ_CHECK(issue.first < vertexCount && issue.second == 0 && !finite(mesh.vertices[issue.first]));
            FUZZ_CHECK(!samePhase || previous->first < issue.first);
            break;
        case MeshIssueKind::InvalidIndex:
        case MeshIssueKind::DegenerateTriangle:
        case MeshIssueKind::DuplicateTriangle: {
            // Triangle issues in triangle order; for one triangle a duplicate comes first.
            const bool duplicate = issue.kind == MeshIssueKind::DuplicateTriangle;
            // A duplicate issue stores the earlier copy in first and the later triangle in second,
            // so it is keyed by second. The other triangle issues are keyed by first.
            const std::uint64_t triangle = duplicate ? issue.second : issue.first;
            FUZZ_CHECK(triangle < triangleCount);
            if (samePhase) {
                const std::uint64_t before =
                    previous->kind == MeshIssueKind::DuplicateTriangle ? previous->second : previous->first;
                // Triangle order must strictly increase. The one exception is a triangle that
                // carries a duplicate issue and then a degenerate one, such as (Duplicate 1,4)
                // followed by (Degenerate 4).
                FUZZ_CHECK(before < triangle ||
                           (before == triangle && previous->kind == MeshIssueKind::DuplicateTriangle &&
                            issue.kind == MeshIssueKind::DegenerateTriangle));
            }
            const Triangle& t = mesh.triangles[triangle];
            // An invalid-index issue must name a triangle with an out-of-range index. Degenerate
            // and duplicate issues must name fully valid triangles, which keeps any vertex lookup
            // for them in range.
            if (issue.kind == MeshIssueKind::InvalidIndex)
                FUZZ_CHECK(issue.second == 0 && !validIndices(t, vertexCount));
            else
                FUZZ_CHECK(validIndices(t, vertexCount));
            if (issue.kind == MeshIssueKind::DegenerateTriangle)
                FUZZ_CHECK(issue.second == 0);
            // The earlier copy must have the lower index and the same sorted vertex set, so a copy
            // with reversed winding also counts as a duplicate.
            if (duplicate)
                FUZZ_CHECK(issue.first < issue.second && sorted(mesh.triangles[issue.first]) == sorted(t));
            break;
        }
        case MeshIssueKind::BoundaryEdge:
        case MeshIssueKind::NonManifoldEdge:
            // An edge is named by its two vertex indices with the smaller first, and edges are
            // ordered by (first, second): (1,3) may follow (1,2) but not (2,0).
            FUZZ_CHECK(issue.first < issue.second && issue.second < vertexCount);
            FUZZ_CHECK(!samePhase || previous->first < issue.first ||
                       (previous->first == issue.first && previous->second < issue.second));
            break;
        case MeshIssueKind::NonManifoldVertex:
            FUZZ_CHECK(issue.first < vertexCount && issue.second == 0);
            FUZZ_CHECK(!samePhase || previous->first < issue.first);
            break;
        case MeshIssueKind::SelfIntersection:
            // Intersection issues need only two distinct, in-range triangle indices; their order
            // is not checked.
            FUZZ_CHECK(issue.first < triangleCount && issue.second < triangleCount && issue.first != issue.second);
            break;
        }
        previous = &issue;
    }
    // Each counter must equal the number of listed issues whose kind value indexes it, so the
    // collected list holds exactly the issues the counters report.
    FUZZ_CHECK(perKind[0] == a.nonFiniteVertices);
    FUZZ_CHECK(perKind[1] == a.invalidTriangles);
    FUZZ_CHECK(perKind[2] == a.degenerateTriangles);
    FUZZ_CHECK(perKind[3] == a.duplicateTriangles);
    FUZZ_CHECK(perKind[4] == a.boundaryEdges);
    FUZZ_CHECK(perKind[5] == a.nonManifoldEdges);
    FUZZ_CHECK(perKind[6] == a.nonManifoldVertices);
    FUZZ_CHECK(perKind[7] == a.selfIntersections);
}

// Checks the record's counters and flags against the mesh and against each other. It recounts
// non-finite vertices and invalid triangles straight from the mesh, then checks the bounding box
// and the issue list.
void checkAnalysis(const MeshAnalysisResult& a, const PrintMesh& mesh, std::uint64_t budget)
{
    FUZZ_CHECK(a.vertexCount == mesh.vertices.size() && a.triangleCount == mesh.triangles.size());
    FUZZ_CHECK(a.verticesFinite == (a.nonFiniteVertices == 0));
    FUZZ_CHECK(a.indicesValid == (a.invalidTriangles == 0));
    // volume must be |signedVolume|, and a NaN in both also passes.
    FUZZ_CHECK(same(a.volume, std::fabs(a.signedVolume)));

    FUZZ_CHECK(a.selfIntersections <= a.intersectionTests && a.intersectionTests <= a.intersectionCandidates);
    // When the search is cut short, it has run exactly budget exact tests and stopped at the next
    // candidate: with budget 3 the record shows 4 candidates and 3 tests. Otherwise every
    // candidate was tested.
    if (a.resourceLimitExceeded)
        FUZZ_CHECK(a.intersectionCandidates == budget + 1 && a.intersectionTests == budget);
    else
        FUZZ_CHECK(a.intersectionCandidates == a.intersectionTests);
    // With any invalid index the intersection search must not run at all: no candidates, no
    // intersections and no limit flag.
    if (!a.indicesValid)
        FUZZ_CHECK(a.selfIntersections == 0 && a.intersectionCandidates == 0 && !a.resourceLimitExceeded);

    const auto nonFinite = static_cast<std::uint64_t>(
        std::count_if(mesh.vertices.begin(), mesh.vertices.end(), [](const Point& p) { return !finite(p); }));
    const auto invalid =
        static_cast<std::uint64_t>(std::count_if(mesh.triangles.begin(), mesh.triangles.end(), [&](const Triangle& t) {
            return !validIndices(t, mesh.vertices.size());
        }));
    FUZZ_CHECK(a.nonFiniteVertices == nonFinite && a.invalidTriangles == invalid);
    // A triangle counts as invalid or as degenerate but not both, so the two counts together fit
    // within the triangle count.
    FUZZ_CHECK(a.invalidTriangles + a.degenerateTriangles <= a.triangleCount);
    FUZZ_CHECK(a.duplicateTriangles <= a.triangleCount);
    // Invalid and degenerate triangles have no neighbours: each is a component of its own.
    FUZZ_CHECK(a.components <= a.triangleCount && a.components >= a.invalidTriangles + a.degenerateTriangles);
    // Components exist exactly when triangles do: none for an empty triangle list, at least one
    // otherwise.
    FUZZ_CHECK((a.components == 0) == (a.triangleCount == 0));

    // The box is valid when at least one vertex is finite; 3 vertices with 2 non-finite still give
    // a box around the third. Every finite vertex must lie inside a valid box, and an invalid box
    // keeps default-constructed corners.
    FUZZ_CHECK(a.bounds.valid == (nonFinite < mesh.vertices.size()));
    if (a.bounds.valid) {
        for (const Point& p : mesh.vertices) {
            if (!finite(p))
                continue;
            FUZZ_CHECK(a.bounds.minimum.x <= p.x && p.x <= a.bounds.maximum.x);
            FUZZ_CHECK(a.bounds.minimum.y <= p.y && p.y <= a.bounds.maximum.y);
            FUZZ_CHECK(a.bounds.minimum.z <= p.z && p.z <= a.bounds.maximum.z);
        }
    } else {
        FUZZ_CHECK(a.bounds.minimum == Point{} && a.bounds.maximum == Point{});
    }
    // A mesh with no vertices and no triangles must yield exactly a default-constructed record.
    if (mesh.vertices.empty() && mesh.triangles.empty())
        FUZZ_CHECK(sameAnalysis(a, MeshAnalysisResult{}));
    checkIssues(a, mesh);
}

// The exact text each verdict code must carry; Accepted carries an empty message. An unknown code
// aborts.
std::string_view messageOf(MeshValidationCode code)
{
    switch (code) {
    case MeshValidationCode::Accepted:
        return "";
    case MeshValidationCode::Empty:
        return "mesh is empty";
    case MeshValidationCode::NonFiniteVertices:
        return "mesh has non-finite vertices";
    case MeshValidationCode::InvalidIndices:
        return "mesh has invalid indices";
    case MeshValidationCode::DegenerateFaces:
        return "mesh has degenerate faces";
    case MeshValidationCode::DuplicateFaces:
        return "mesh has duplicate faces";
    case MeshValidationCode::Open:
        return "mesh is open";
    case MeshValidationCode::NonManifoldEdges:
        return "mesh has non-manifold edges";
    case MeshValidationCode::NonManifoldVertices:
        return "mesh has non-manifold vertices";
    case MeshValidationCode::SelfIntersecting:
        return "mesh self-intersects";
    case MeshValidationCode::ComponentCount:
        return "mesh must have exactly one component";
    case MeshValidationCode::InconsistentOrientation:
        return "mesh orientation is inconsistent";
    case MeshValidationCode::NonPositiveVolume:
        return "mesh volume must be positive";
    case MeshValidationCode::AnalysisLimitExceeded:
        return "mesh analysis resource limit exceeded";
    }
    FUZZ_CHECK(!"unknown verdict code");
    return {};
}

// The rules in the order they are applied, each as "does this rule reject the analysis".
bool rejects(MeshValidationCode code, const MeshAnalysisResult& a)
{
    switch (code) {
    case MeshValidationCode::AnalysisLimitExceeded:
        return a.resourceLimitExceeded;
    case MeshValidationCode::Empty:
        return a.triangleCount == 0;
    case MeshValidationCode::NonFiniteVertices:
        return !a.verticesFinite;
    case MeshValidationCode::InvalidIndices:
        return !a.indicesValid;
    case MeshValidationCode::DegenerateFaces:
        return a.degenerateTriangles != 0;
    case MeshValidationCode::DuplicateFaces:
        return a.duplicateTriangles != 0;
    case MeshValidationCode::Open:
        return a.boundaryEdges != 0;
    case MeshValidationCode::NonManifoldEdges:
        return a.nonManifoldEdges != 0;
    case MeshValidationCode::NonManifoldVertices:
        return a.nonManifoldVertices != 0;
    case MeshValidationCode::SelfIntersecting:
        return a.selfIntersections != 0;
    case MeshValidationCode::ComponentCount:
        return a.components != 1;
    case MeshValidationCode::InconsistentOrientation:
        return !a.orientationConsistent;
    case MeshValidationCode::NonPositiveVolume:
        // A NaN signed volume makes this comparison false, so this rule on its own does not reject
        // it.
        return a.signedVolume <= 0.0;
    case MeshValidationCode::Accepted:
        return false;
    }
    return false;
}

// The order the verdict is checked against. The limit rule comes first, so an analysis that was
// cut short is reported as AnalysisLimitExceeded whatever else it found, and Empty comes before
// every rule about mesh content.
constexpr MeshValidationCode ruleOrder[] = {
    MeshValidationCode::AnalysisLimitExceeded,
    MeshValidationCode::Empty,
    MeshValidationCode::NonFiniteVertices,
    MeshValidationCode::InvalidIndices,
    MeshValidationCode::DegenerateFaces,
    MeshValidationCode::DuplicateFaces,
    MeshValidationCode::Open,
    MeshValidationCode::NonManifoldEdges,
    MeshValidationCode::NonManifoldVertices,
    MeshValidationCode::SelfIntersecting,
    MeshValidationCode::ComponentCount,
    MeshValidationCode::InconsistentOrientation,
    MeshValidationCode::NonPositiveVolume,
};

// Works out the expected verdict independently from ruleOrder and compares it with
// validateBooleanOperand. validatePreparedMesh with false must agree. With true it may only turn a
// ComponentCount rejection into acceptance, for example two closed shells that pass every earlier
// rule.
void checkVerdicts(const MeshAnalysisResult& a)
{
    const MeshValidationResult verdict = validateBooleanOperand(a);
    FUZZ_CHECK(verdict.message == messageOf(verdict.code));
    // The verdict names the first rule that rejects, or Accepted when none does.
    MeshValidationCode first = MeshValidationCode::Accepted;
    for (MeshValidationCode rule : ruleOrder) {
        if (rejects(rule, a)) {
            first = rule;
            break;
        }
    }
    FUZZ_CHECK(verdict.code == first);

    const MeshValidationResult strict = validatePreparedMesh(a, false);
    FUZZ_CHECK(strict.code == verdict.code && strict.message == verdict.message);
    const MeshValidationResult lenient = validatePreparedMesh(a, true);
    if (verdict.code == MeshValidationCode::ComponentCount)
        FUZZ_CHECK(lenient.code == MeshValidationCode::Accepted && lenient.message.empty());
    else
        FUZZ_CHECK(lenient.code == verdict.code && lenient.message == verdict.message);
}

// Swapping the second and third index reverses each triangle's winding but keeps its vertex set.
// Duplicates, degeneracy and edges therefore stay the same, and only orientation and the sign of
// the volume change.
PrintMesh reversed(PrintMesh mesh)
{
    for (Triangle& t : mesh.triangles)
        std::swap(t[1], t[2]);
    return mesh;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzMesh::Decoded decoded = FuzzMesh::decode(data, size);
    const PrintMesh& mesh = decoded.mesh;
    // Bit 4 picks a budget of 0 to 15 exact tests, enough to cut most searches short.
    const std::uint64_t budget =
        (decoded.options & 0x10) != 0 ? decoded.options & 0x0F : defaultMaximumIntersectionTests;

    // Every later run copies these options, so each run differs from the first only in the field
    // it changes.
    MeshAnalysisOptions options;
    options.collectIssues = true;
    options.maximumIntersectionTests = budget;
    options.metrics = nullptr;
    options.disableBoxIndex = false;
    const MeshAnalysisResult analysis = analyzeSource(mesh, options);
    // The full checks run on the first analysis, which the other runs are compared against.
    checkAnalysis(analysis, mesh, budget);
    checkVerdicts(analysis);

    MeshAnalysisMetrics metrics;
    MeshAnalysisOptions quiet = options;
    quiet.collectIssues = false;
    quiet.metrics = &metrics;
    MeshAnalysisResult counted = analyzeSource(mesh, quiet);
    FUZZ_CHECK(counted.issues.empty());
    // The metrics record must count as many exact tests as the result reports.
    FUZZ_CHECK(metrics.exactTests == counted.intersectionTests);
    // Copying the issue list across lets sameAnalysis compare every other field, so turning issue
    // collection off must change no counter, flag, bound or volume.
    counted.issues = analysis.issues;
    FUZZ_CHECK(sameAnalysis(counted, analysis));

    // The run with the box index switched off is compared only for meshes whose vertices are all
    // finite.
    if (std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](const Point& p) { return finite(p); })) {
        MeshAnalysisOptions sweep = options;
        sweep.disableBoxIndex = true;
        FUZZ_CHECK(sameAnalysis(analyzeSource(mesh, sweep), analysis));
    }

    // The reversed mesh gets the full checks too. Reversal changes no vertex and no vertex set, so
    // its signed volume must be the exact negation, and each topological counter, the candidate
    // count and the limit flag must match the first run.
    const MeshAnalysisResult mirrored = analyzeSource(reversed(mesh), options);
    checkAnalysis(mirrored, reversed(mesh), budget);
    FUZZ_CHECK(same(mirrored.signedVolume, -analysis.signedVolume));
    FUZZ_CHECK(mirrored.invalidTriangles == analysis.invalidTriangles);
    FUZZ_CHECK(mirrored.degenerateTriangles == analysis.degenerateTriangles);
    FUZZ_CHECK(mirrored.duplicateTriangles == analysis.duplicateTriangles);
    FUZZ_CHECK(mirrored.boundaryEdges == analysis.boundaryEdges);
    FUZZ_CHECK(mirrored.nonManifoldEdges == analysis.nonManifoldEdges);
    FUZZ_CHECK(mirrored.nonManifoldVertices == analysis.nonManifoldVertices);
    FUZZ_CHECK(mirrored.components == analysis.components);
    FUZZ_CHECK(mirrored.orientationConsistent == analysis.orientationConsistent);
    FUZZ_CHECK(mirrored.intersectionCandidates == analysis.intersectionCandidates);
    FUZZ_CHECK(mirrored.resourceLimitExceeded == analysis.resourceLimitExceeded);
    return 0;
}
