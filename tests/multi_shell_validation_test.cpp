// The rule for solids of several shells: which shells nest in which, what is accepted,
// and the message that names the failing shell, over small generated solids.
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "shells/multi_shell_validation.h"
#include "shells/shell_structure.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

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
        {"crossing shells", combined(unitCube(), translated(unitCube(), {0.5, 0.3, 0.2})),
         MeshValidationCode::SelfIntersecting, "mesh self-intersects"},
        // Every crossing here runs through triangle edges, which the analysis's tolerant
        // search takes for touching; the exact test between shells sees it.
        {"crossing along triangle edges", combined(cube(0, 2), cube(1, 3)), MeshValidationCode::ShellsTouching,
         "shells 1 and 2 of 2 touch or cross"},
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
