// The rule for solids of several shells: which shells nest in which, what is accepted,
// and the message that names the failing shell, over small generated solids.
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "reference_shell_structure.h"
#include "shells/multi_shell_validation.h"
#include "shells/shell_structure.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

MeshValidationResult judge(const PrintMesh& mesh)
{
    return validateSolid(mesh, analyzeSource(mesh, MeshAnalysisOptions{}), true);
}

ShellStructure shellsOf(const PrintMesh& mesh)
{
    return describeShells(mesh, analyzeSource(mesh, MeshAnalysisOptions{}));
}

PrintMesh cube(double from, double to)
{
    return box({from, from, from}, {to, to, to});
}

// A cavity whose corner (0, 1.5, 1.5) lies inside a face of the box around it: the
// tetrahedron sheared by (x, y, z) -> (x + y + z, y, z), which keeps its winding.
PrintMesh cavityTouchingFromInside()
{
    PrintMesh tip = tetrahedron();
    for (Point& p : tip.vertices)
        p = {p.x + p.y + p.z, p.y + 1.5, p.z + 1.5};
    return hollowed(cube(0, 4), tip);
}

// A box with a cavity, and an island inside the cavity: three levels.
PrintMesh threeLevels()
{
    return combined(hollowed(cube(0, 6), cube(1, 5)), cube(2, 4));
}

} // namespace

TEST(MultiShellRule, JudgesNestingAndOrientationShellByShell)
{
    struct Case {
        const char* name;
        PrintMesh mesh;
        MeshValidationCode code;
        std::string message;
    };
    // Corner (1, 1, 1) and the edge x = 1, z = 1 shared by two unit boxes.
    const PrintMesh atVertex = combined(unitCube(), cube(1, 2));
    const PrintMesh atEdge = combined(unitCube(), box({1, 0, 1}, {2, 1, 2}));
    PrintMesh flippedFace = hollowed(cube(0, 4), cube(1, 3));
    std::swap(flippedFace.triangles[14][1], flippedFace.triangles[14][2]);
    const std::vector<Case> cases = {
        {"hollowed cube", hollowed(cube(0, 4), cube(1, 3)), MeshValidationCode::Accepted, ""},
        {"hollowed sphere", hollowed(icosphere(2, 2.0), icosphere(2, 1.0)), MeshValidationCode::Accepted, ""},
        {"two far cubes", combined(unitCube(), translated(unitCube(), {5, 0, 0})), MeshValidationCode::Accepted, ""},
        {"island in a cavity, three levels", threeLevels(), MeshValidationCode::Accepted, ""},
        {"one shell, judged as ever", reversed(unitCube()), MeshValidationCode::NonPositiveVolume,
         "mesh volume must be positive"},
        {"cavity wound outward", combined(cube(0, 4), cube(1, 3)), MeshValidationCode::ShellInsideOut,
         "shell 2 of 2 is inside out"},
        {"island wound inward", hollowed(hollowed(cube(0, 6), cube(1, 5)), cube(2, 4)),
         MeshValidationCode::ShellInsideOut, "shell 3 of 3 is inside out"},
        {"far cube wound inward", combined(translated(cube(0, 2), {5, 0, 0}), reversed(unitCube())),
         MeshValidationCode::ShellInsideOut, "shell 2 of 2 is inside out"},
        {"whole solid wound inward", reversed(hollowed(cube(0, 4), cube(1, 3))), MeshValidationCode::NonPositiveVolume,
         "mesh volume must be positive"},
        {"touching at a vertex", atVertex, MeshValidationCode::ShellsTouching, "shells 1 and 2 of 2 touch or cross"},
        {"touching along an edge", atEdge, MeshValidationCode::ShellsTouching, "shells 1 and 2 of 2 touch or cross"},
        {"sharing a vertex", welded(atVertex), MeshValidationCode::NonManifoldVertices,
         "mesh has non-manifold vertices"},
        {"sharing an edge", welded(atEdge), MeshValidationCode::NonManifoldEdges, "mesh has non-manifold edges"},
        {"cavity touching its shell from inside", cavityTouchingFromInside(), MeshValidationCode::ShellsTouching,
         "shells 1 and 2 of 2 touch or cross"},
        // Faces lying on one another are self-intersections to the analysis; facing opposite
        // ways, they are shells touching, and the rule names them.
        {"touching face to face", combined(unitCube(), box({1, 0, 0}, {2, 1, 1})), MeshValidationCode::ShellsTouching,
         "shells 1 and 2 of 2 touch or cross"},
        {"touching face to face, the smaller shell first", combined(box({1, 0.25, 0.25}, {2, 0.75, 0.75}), unitCube()),
         MeshValidationCode::ShellsTouching, "shells 1 and 2 of 2 touch or cross"},
        // Faces lying on one another facing the same way: the solids overlap.
        {"inside, sharing faces", combined(unitCube(), box({0, 0, 0}, {0.5, 1, 1})),
         MeshValidationCode::SelfIntersecting, "mesh self-intersects"},
        {"crossing shells", combined(unitCube(), translated(unitCube(), {0.5, 0.3, 0.2})),
         MeshValidationCode::SelfIntersecting, "mesh self-intersects"},
        // Every end of every crossing here lies on triangle edges of both shells.
        {"crossing along triangle edges", combined(cube(0, 2), cube(1, 3)), MeshValidationCode::SelfIntersecting,
         "mesh self-intersects"},
        {"one face flipped in the cavity", flippedFace, MeshValidationCode::InconsistentOrientation,
         "shell 2 of 2 orientation is inconsistent"},
        {"open shell beside a closed one", combined(unitCube(), translated(openBox(), {3, 0, 0})),
         MeshValidationCode::Open, "mesh is open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshValidationResult verdict = judge(c.mesh);
        EXPECT_EQ(verdict.code, c.code);
        EXPECT_EQ(verdict.message, c.message);
    }
}

TEST(MultiShellRule, NamesTheShellsAtFaultAsNumbers)
{
    struct Case {
        const char* name;
        PrintMesh mesh;
        ShellFault fault;
    };
    const Case cases[] = {
        {"hollowed cube", hollowed(cube(0, 4), cube(1, 3)), {}},
        {"cavity wound outward", combined(cube(0, 4), cube(1, 3)), {MeshValidationCode::ShellInsideOut, 2, 0}},
        {"touching face to face",
         combined(box({5, 0, 0}, {6, 1, 1}), combined(cube(2, 3), box({3, 2, 2}, {4, 3, 3}))),
         {MeshValidationCode::ShellsTouching, 2, 3}},
        {"one shell", reversed(unitCube()), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshAnalysisResult analysis = analyzeSource(c.mesh, MeshAnalysisOptions{});
        const SolidJudgement judgement = judgeSolid(c.mesh, analysis, true);
        EXPECT_EQ(judgement.fault.code, c.fault.code);
        EXPECT_EQ(judgement.fault.first, c.fault.first);
        EXPECT_EQ(judgement.fault.second, c.fault.second);
        EXPECT_EQ(judgement.shells.has_value(), analysis.components > 1);
        if (c.fault.first != 0) {
            // The faces of the named shells, which a picture paints.
            const std::vector<std::uint32_t> faces =
                trianglesOfShells(*judgement.shells, c.fault.first, c.fault.second);
            EXPECT_EQ(faces.size(), (c.fault.second != 0 ? 2 : 1) * 12u);
            for (const std::uint32_t face : faces) {
                const std::uint32_t shell = judgement.shells->shellOfTriangle[face] + 1;
                EXPECT_TRUE(shell == c.fault.first || shell == c.fault.second);
            }
        }
    }
}

TEST(MultiShellRule, LeavesTheSingleShellRulesAsTheyAre)
{
    // Without the opt-in, several shells are refused exactly as before.
    const PrintMesh mesh = hollowed(cube(0, 4), cube(1, 3));
    const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
    const MeshValidationResult verdict = validateSolid(mesh, analysis, false);
    EXPECT_EQ(verdict.code, MeshValidationCode::ComponentCount);
    EXPECT_EQ(verdict.message, "mesh must have exactly one component");
    for (const PrintMesh& single : {unitCube(), reversed(unitCube()), openBox(), PrintMesh{}}) {
        const MeshAnalysisResult singleAnalysis = analyzeSource(single, MeshAnalysisOptions{});
        const MeshValidationResult expected = validateBooleanOperand(singleAnalysis);
        const MeshValidationResult multi = validateSolid(single, singleAnalysis, true);
        EXPECT_EQ(multi.code, expected.code);
        EXPECT_EQ(multi.message, expected.message);
    }
}

TEST(ShellStructure, NumbersShellsByFirstTriangleAndNestsThem)
{
    const ShellStructure structure = shellsOf(threeLevels());
    ASSERT_TRUE(structure.nestingDecided);
    ASSERT_EQ(structure.shells.size(), 3u);
    EXPECT_TRUE(structure.boundsVolume);
    const double volumes[] = {216.0, -64.0, 8.0};
    for (std::size_t shell = 0; shell < 3; ++shell) {
        SCOPED_TRACE(shell);
        EXPECT_EQ(structure.shells[shell].triangleCount, 12u);
        EXPECT_EQ(structure.shells[shell].firstTriangle, 12 * shell);
        EXPECT_DOUBLE_EQ(structure.shells[shell].signedVolume, volumes[shell]);
        EXPECT_EQ(structure.shells[shell].depth, shell);
        EXPECT_EQ(structure.shells[shell].parent, shell); // numbers from 1: shell k sits in shell k - 1
    }
    EXPECT_EQ(structure.shellOfTriangle.size(), 36u);
    EXPECT_EQ(structure.shellOfTriangle[35], 2u);

    // Side by side, neither encloses the other, even where one's box holds the other's probe.
    const ShellStructure apart = shellsOf(combined(box({0, 0, 0}, {4, 4, 1}), box({1, 1, 2}, {2, 2, 3})));
    ASSERT_EQ(apart.shells.size(), 2u);
    EXPECT_EQ(apart.shells[1].depth, 0u);
    EXPECT_EQ(apart.shells[1].parent, 0u);
}

TEST(ShellStructure, SplitsEvenWhatItCannotNest)
{
    // An open shell gets its volume and triangle count, but no nesting.
    const ShellStructure open = shellsOf(combined(unitCube(), translated(openBox(), {3, 0, 0})));
    EXPECT_FALSE(open.nestingDecided);
    ASSERT_EQ(open.shells.size(), 2u);
    EXPECT_EQ(open.shells[1].triangleCount, 10u);
    // Invalid indices leave nothing to split.
    PrintMesh broken = unitCube();
    broken.triangles[0][0] = 99;
    EXPECT_TRUE(shellsOf(broken).shells.empty());
}

namespace {

// Groups of nested boxes and spheres on a coarse grid, each shell wound either way
// (mostly the right way for its depth): they nest, sit apart, touch at faces, edges and
// corners, and cross, in every combination.
PrintMesh randomSolid(std::mt19937& random)
{
    std::uniform_int_distribution<int> groupCount(1, 3);
    std::uniform_int_distribution<int> chainLength(1, 3);
    std::uniform_int_distribution<int> centre(0, 12);
    std::uniform_int_distribution<int> radius(3, 5);
    std::uniform_int_distribution<int> shrink(0, 2);
    std::bernoulli_distribution sphere(0.3);
    std::bernoulli_distribution againstTheWall(0.2);
    std::bernoulli_distribution wrongWay(0.15);
    PrintMesh mesh;
    const int groups = groupCount(random);
    for (int group = 0; group < groups; ++group) {
        Point c{double(centre(random)), double(centre(random)), double(centre(random))};
        double r = radius(random);
        const int length = chainLength(random);
        // Now and then a unit box against the group's outer box at one corner or edge.
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
            mesh = combined(mesh, box({c.x + r, c.y + r, c.z + r}, {c.x + r + 1, c.y + r + 1, c.z + r + 1}));
            break;
        case 1:
            mesh = combined(mesh, box({c.x + r, c.y - r, c.z + r}, {c.x + r + 1, c.y + r, c.z + r + 1}));
            break;
        default:
            break;
        }
        for (int depth = 0; depth < length; ++depth) {
            PrintMesh piece =
                sphere(random) ? icosphere(1, r, c) : box({c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r});
            const bool outward = (depth % 2 == 0) != wrongWay(random);
            mesh = combined(mesh, outward ? piece : reversed(piece));
            const double next = r - 0.5 - 0.5 * shrink(random);
            if (againstTheWall(random))
                c.x += r - next; // the next shell meets this one's wall from inside
            r = next;
            if (r < 0.5)
                break;
        }
    }
    // A turn about an oblique axis half the time, so that nothing stays axis-aligned.
    if (std::bernoulli_distribution(0.5)(random)) {
        const double c = std::cos(0.7);
        const double s = std::sin(0.7);
        for (Point& p : mesh.vertices)
            p = {c * p.x - s * p.y, s * p.x + c * p.y, p.z + 0.3 * p.x};
    }
    return mesh;
}

void expectSameStructure(const ShellStructure& fast, const ShellStructure& reference)
{
    EXPECT_EQ(fast.nestingDecided, reference.nestingDecided);
    EXPECT_EQ(fast.touchingFirst, reference.touchingFirst);
    EXPECT_EQ(fast.touchingSecond, reference.touchingSecond);
    EXPECT_EQ(fast.boundsVolume, reference.boundsVolume);
    EXPECT_EQ(fast.touchingFaceToFace, reference.touchingFaceToFace);
    EXPECT_EQ(fast.shellOfTriangle, reference.shellOfTriangle);
    ASSERT_EQ(fast.shells.size(), reference.shells.size());
    for (std::size_t shell = 0; shell < fast.shells.size(); ++shell) {
        SCOPED_TRACE(shell);
        EXPECT_EQ(fast.shells[shell].triangleCount, reference.shells[shell].triangleCount);
        EXPECT_EQ(fast.shells[shell].firstTriangle, reference.shells[shell].firstTriangle);
        EXPECT_EQ(fast.shells[shell].signedVolume, reference.shells[shell].signedVolume);
        EXPECT_EQ(fast.shells[shell].orientationConsistent, reference.shells[shell].orientationConsistent);
        EXPECT_EQ(fast.shells[shell].depth, reference.shells[shell].depth);
        EXPECT_EQ(fast.shells[shell].parent, reference.shells[shell].parent);
    }
}

} // namespace

// The structure from the box join and one ray per shell against CGAL's surface meshes,
// point-in-solid test and volume judgement over the whole mesh.
TEST(ShellStructure, MatchesTheReferenceOnRandomSolids)
{
    std::mt19937 random(20261214);
    int decided = 0;
    int touching = 0;
    int nested = 0;
    int volumes = 0;
    int faceToFace = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const PrintMesh mesh = randomSolid(random);
        const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
        const ShellStructure fast = describeShells(mesh, analysis);
        expectSameStructure(fast, TestReference::referenceShells(mesh, analysis));
        decided += fast.nestingDecided ? 1 : 0;
        volumes += fast.boundsVolume ? 1 : 0;
        touching += fast.touchingFirst != 0 ? 1 : 0;
        faceToFace += fast.touchingFaceToFace ? 1 : 0;
        for (const MeshShell& shell : fast.shells)
            nested += shell.depth > 0 ? 1 : 0;
    }
    // The generator reaches every branch.
    EXPECT_GT(decided, 100);
    EXPECT_GT(touching, 30);
    EXPECT_GT(nested, 30);
    EXPECT_GT(volumes, 30);
    EXPECT_GT(faceToFace, 0);
    EXPECT_LT(volumes, decided - touching);
}

TEST(ShellStructure, MatchesTheReferenceOnEveryNamedSolid)
{
    const std::vector<PrintMesh> solids = {
        threeLevels(),
        cavityTouchingFromInside(),
        hollowed(icosphere(2, 2.0), icosphere(2, 1.0)),
        reversed(hollowed(cube(0, 4), cube(1, 3))),
        combined(cube(0, 2), cube(1, 3)),
        combined(hollowed(cube(0, 6), cube(1, 5)), translated(cube(2, 4), {10, 0, 0})),
        combined(box({0, 0, 0}, {4, 4, 1}), box({1, 1, 2}, {2, 2, 3})),
        combined(unitCube(), box({1, 0.25, 0.25}, {2, 0.75, 0.75})),
        combined(unitCube(), box({0, 0, 0}, {0.5, 1, 1})),
    };
    for (std::size_t i = 0; i < solids.size(); ++i) {
        SCOPED_TRACE(i);
        const MeshAnalysisResult analysis = analyzeSource(solids[i], MeshAnalysisOptions{});
        expectSameStructure(describeShells(solids[i], analysis), TestReference::referenceShells(solids[i], analysis));
    }
}
