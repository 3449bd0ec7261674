// The MCUT adapter, driven through the in-process pipeline with a scripted fake MCUT in
// place of the engine: the calls it makes, how it assembles fragments, and every answer
// of the backend it refuses.
#include "boolean/mesh_boolean_service.h"
#include "fake_mcut/fake_mcut.h"
#include "support/pipeline_run.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace ZedirOruveved;
using FakeMcut::Call;

namespace {

// Flattens a mesh into the fake's fragment form: three doubles per vertex and three indices per
// triangle, in mesh order. A 4-vertex tetrahedron gives 12 coordinates and 12 indices. Both
// location codes default to 1, which the reversal test shows leaves the winding alone.
FakeMcut::Fragment fragmentOf(const PrintMesh& mesh, std::int32_t patchLocation = 1, std::int32_t fragmentLocation = 1)
{
    FakeMcut::Fragment fragment;
    for (const Point& p : mesh.vertices)
        fragment.coordinates.insert(fragment.coordinates.end(), {p.x, p.y, p.z});
    for (const Triangle& t : mesh.triangles)
        fragment.triangulation.insert(fragment.triangulation.end(), {t[0], t[1], t[2]});
    fragment.patchLocation = patchLocation;
    fragment.fragmentLocation = fragmentLocation;
    return fragment;
}

// One triangle: an open fragment the pipeline rejects without reversing it, so the
// adapter's own corner order shows in the result.
FakeMcut::Fragment singleTriangle(std::int32_t patchLocation = 1, std::int32_t fragmentLocation = 1)
{
    return fragmentOf(PrintMesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}}, patchLocation, fragmentLocation);
}

// A square pyramid of 5 vertices, closed and wound outwards.
PrintMesh pyramid()
{
    // Its first triangle {0, 2, 1} is the one the assembly test finds rebased.
    return PrintMesh{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}},
                     {{0, 2, 1}, {0, 3, 2}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}};
}

// The fake hands back the fragments in order. With no failCall every call succeeds; otherwise the
// call named by failCall on fragment index failFragment answers failResult. The tests pass 0 for
// calls made before any fragment is read.
FakeMcut::Script scripted(std::vector<FakeMcut::Fragment> fragments, std::optional<Call> failCall = std::nullopt,
                          std::size_t failFragment = 0, McResult failResult = MC_INVALID_OPERATION)
{
    FakeMcut::Script script;
    script.fragments = std::move(fragments);
    script.failCall = failCall;
    script.failFragment = failFragment;
    script.failResult = failResult;
    return script;
}

// These two inputs are sent by every dispatch test. Each holds 12 triangles, which
// expectBackendFailure checks still show in the input analyses.
const PrintMesh source = TestMeshes::unitCube();
const PrintMesh operand = TestMeshes::box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5});

// Runs the in-process pipeline, as a union when difference is false and as a difference otherwise.
MeshBooleanResult run(bool difference)
{
    return TestPipeline::run(difference, source, operand);
}

// The calls of a dispatch that gets through every fragment.
std::vector<Call> completeDispatch(std::size_t fragments)
{
    // Four calls come before the fragments: the context, the dispatch, the count query and the
    // handle copy. Each fragment then adds six calls: a size query and a copy for the vertices,
    // the same for the triangulation, then its two location codes. One fragment gives 11 calls.
    std::vector<Call> calls{Call::CreateContext, Call::Dispatch, Call::FragmentCount, Call::Fragments};
    for (std::size_t i = 0; i < fragments; ++i)
        calls.insert(calls.end(), {Call::VertexSize, Call::Vertices, Call::TriangulationSize, Call::Triangulation,
                                   Call::PatchLocation, Call::FragmentLocation});
    calls.push_back(Call::ReleaseContext);
    return calls;
}

// True when the fake logged this call for the fragment at this index, so a test can show that a
// copy was or was not reached.
bool copied(Call call, std::size_t fragment)
{
    for (const FakeMcut::Record& record : FakeMcut::log().calls)
        if (record.call == call && record.fragment == fragment)
            return true;
    return false;
}

void expectReleasedOnce()
{
    // Exactly one context is made and released. The release gets the handle that creation gave,
    // and it is the last call logged.
    EXPECT_EQ(FakeMcut::log().contextsCreated, 1);
    EXPECT_EQ(FakeMcut::log().contextsReleased, 1);
    EXPECT_FALSE(FakeMcut::log().releasedForeignHandle);
    ASSERT_FALSE(FakeMcut::log().calls.empty());
    EXPECT_EQ(FakeMcut::log().calls.back().call, Call::ReleaseContext);
}

void expectBackendFailure(const MeshBooleanResult& result, const std::string& message)
{
    // A backend failure yields an empty mesh and a default result analysis, while the source and
    // operand analyses are still filled in.
    EXPECT_EQ(result.error, MeshBooleanError::BackendFailed);
    EXPECT_EQ(result.message, message);
    EXPECT_TRUE(result.mesh.vertices.empty());
    EXPECT_TRUE(result.mesh.triangles.empty());
    EXPECT_EQ(result.resultAnalysis, MeshAnalysisResult{});
    EXPECT_EQ(result.sourceAnalysis.triangleCount, 12u);
    EXPECT_EQ(result.operandAnalysis.triangleCount, 12u);
}

} // namespace

TEST(McutDispatch, MakesTheCallsInOrderWithFlattenedOperands)
{
    struct Case {
        bool difference;
        McFlags dispatchFlags;
        const char* success;
    };
    // Each operation expects its own dispatch flags and success message. The fake is reset for
    // each case, so the logged calls start empty.
    for (const Case& c : {Case{false, 33314, "MCUT Boolean union independently validated"},
                          Case{true, 33058, "MCUT Boolean difference independently validated"}}) {
        SCOPED_TRACE(c.difference ? "difference" : "union");
        FakeMcut::reset(scripted({fragmentOf(TestMeshes::tetrahedron())}));
        const MeshBooleanResult result = run(c.difference);

        EXPECT_EQ(result.error, MeshBooleanError::None);
        EXPECT_EQ(result.message, c.success);
        EXPECT_EQ(result.mesh, TestMeshes::tetrahedron());
        EXPECT_EQ(result.resultAnalysis.triangleCount, 4u);
        EXPECT_EQ(FakeMcut::calls(), completeDispatch(1));
        expectReleasedOnce();

        const std::vector<FakeMcut::Record>& calls = FakeMcut::log().calls;
        // Context creation passes no flags.
        EXPECT_EQ(calls[0].flags, 0u);
        EXPECT_EQ(calls[1].flags, c.dispatchFlags);
        EXPECT_EQ(calls[2].flags, 1u); // fragments
        // The fragment count is asked first with no room, only a size address. The second call
        // then copies exactly one handle.
        EXPECT_EQ(calls[2].count, 0u);
        EXPECT_TRUE(calls[2].withSizeAddress);
        EXPECT_EQ(calls[3].count, 1u);
        EXPECT_FALSE(calls[3].withSizeAddress);
        // Selector, bytes passed, buffer, size address of calls 5 to 10.
        const std::vector<FakeMcut::Record> data{{Call::VertexSize, 0, 4, 0, false, true},
                                                 {Call::Vertices, 0, 4, 96, true, false},
                                                 {Call::TriangulationSize, 0, 524288, 0, false, true},
                                                 {Call::Triangulation, 0, 524288, 48, true, false},
                                                 {Call::PatchLocation, 0, 2048, 4, true, false},
                                                 {Call::FragmentLocation, 0, 1024, 4, true, false}};
        // Size queries pass 0 bytes and only a size address; each copy passes the reported size
        // with a buffer and no size address. For the tetrahedron that is 4 vertices × 3 doubles ×
        // 8 bytes = 96, 4 triangles × 3 indices × 4 bytes = 48, and 4 bytes for each location
        // code.
        for (std::size_t i = 0; i < data.size(); ++i) {
            EXPECT_EQ(calls[4 + i].flags, data[i].flags) << i;
            EXPECT_EQ(calls[4 + i].count, data[i].count) << i;
            EXPECT_EQ(calls[4 + i].withBuffer, data[i].withBuffer) << i;
            EXPECT_EQ(calls[4 + i].withSizeAddress, data[i].withSizeAddress) << i;
        }

        const FakeMcut::DispatchInput& input = FakeMcut::log().dispatchInput;
        // The operands go over as given. The cube's 8 vertices flatten to 24 doubles and its 12
        // triangles to 36 indices, and every face is declared with 3 corners.
        EXPECT_EQ(input.sourceVertices, fragmentOf(source).coordinates);
        EXPECT_EQ(input.sourceIndices, fragmentOf(source).triangulation);
        EXPECT_EQ(input.sourceFaceSizes, std::vector<std::uint32_t>(12, 3));
        EXPECT_EQ(input.cutVertices, fragmentOf(operand).coordinates);
        EXPECT_EQ(input.cutIndices, fragmentOf(operand).triangulation);
        EXPECT_EQ(input.cutFaceSizes, std::vector<std::uint32_t>(12, 3));
    }
}

TEST(McutDispatch, AppendsFragmentsInOrderAndRebasesTheirIndices)
{
    // The pyramid is moved 5 units along x, so the two fragments form two separate shells.
    const PrintMesh second = TestMeshes::translated(pyramid(), {5, 0, 0});
    FakeMcut::reset(scripted({fragmentOf(TestMeshes::tetrahedron()), fragmentOf(second)}));
    const MeshBooleanResult result = run(false);

    // Every fragment goes into the result; two shells are then one too many.
    EXPECT_EQ(result.error, MeshBooleanError::ResultRejected);
    EXPECT_EQ(result.message, "MCUT result: mesh must have exactly one component");
    EXPECT_EQ(result.mesh, TestMeshes::combined(TestMeshes::tetrahedron(), second));
    // The tetrahedron's 4 vertices and the pyramid's 5 make 9.
    ASSERT_EQ(result.mesh.vertices.size(), 9u);
    // The pyramid's first triangle {0, 2, 1} is shifted by the tetrahedron's 4 vertices to {4, 6,
    // 5}. It is not reversed, since both its location codes are 1.
    EXPECT_EQ(result.mesh.triangles[4], (Triangle{4, 6, 5}));
    EXPECT_EQ(result.resultAnalysis.components, 2u);
    EXPECT_EQ(FakeMcut::calls(), completeDispatch(2));
    expectReleasedOnce();
}

TEST(McutDispatch, ReversesOnlyFragmentsWhoseFragmentAndPatchCodesAreBothTwo)
{
    struct Case {
        std::int32_t patch;
        std::int32_t fragment;
        Triangle expected;
    };
    // Only the pair 2, 2 turns {3, 4, 5} into {3, 5, 4}. A single code of 2, or other equal codes
    // such as 4 and 4, leaves the order.
    for (const Case& c : {Case{2, 2, {3, 5, 4}}, Case{2, 1, {3, 4, 5}}, Case{1, 2, {3, 4, 5}}, Case{4, 4, {3, 4, 5}},
                          Case{0, 2, {3, 4, 5}}}) {
        SCOPED_TRACE(testing::Message() << "patch " << c.patch << " fragment " << c.fragment);
        // The first fragment keeps its order and shifts the second one's base to 3.
        FakeMcut::reset(scripted({singleTriangle(), singleTriangle(c.patch, c.fragment)}));
        const MeshBooleanResult result = run(true);
        // The result is refused as open, which keeps the corner order the adapter produced
        // visible.
        EXPECT_EQ(result.message, "MCUT result: mesh is open");
        ASSERT_EQ(result.mesh.triangles.size(), 2u);
        EXPECT_EQ(result.mesh.triangles[0], (Triangle{0, 1, 2}));
        EXPECT_EQ(result.mesh.triangles[1], c.expected);
    }
}

TEST(McutDispatch, InwardWoundResultIsReversedOnceAndAccepted)
{
    // The fragment comes back wound inwards. The pipeline turns it around, so the mesh equals the
    // outward tetrahedron and its signed volume is positive.
    FakeMcut::reset(scripted({fragmentOf(TestMeshes::reversed(TestMeshes::tetrahedron()))}));
    const MeshBooleanResult result = run(false);
    EXPECT_EQ(result.error, MeshBooleanError::None);
    EXPECT_EQ(result.message, "MCUT Boolean union independently validated");
    EXPECT_EQ(result.mesh, TestMeshes::tetrahedron());
    EXPECT_GT(result.resultAnalysis.signedVolume, 0.0);
}

TEST(McutDispatch, FailingStepIsNamedWithItsLabelAndSignedCode)
{
    struct Case {
        Call call;
        std::size_t fragment;
        McResult code;
        bool difference;
        const char* message;
    };
    // The code is shown as a signed 32-bit number: 0xFFFFFFFF prints as -1 and 2147483647 as
    // itself. Steps that belong to one fragment fail on fragment 1, after fragment 0 has been read
    // in full.
    const Case cases[] = {
        {Call::Dispatch, 0, MC_INVALID_VALUE, false, "MCUT union dispatch failed (-4)"},
        {Call::FragmentCount, 0, MC_INVALID_OPERATION, true, "MCUT difference fragment count failed (-2)"},
        {Call::Fragments, 0, MC_OUT_OF_MEMORY, false, "MCUT union fragments failed (-8)"},
        {Call::VertexSize, 1, static_cast<McResult>(1), false, "MCUT union vertex size query failed (1)"},
        {Call::Vertices, 1, static_cast<McResult>(7), true, "MCUT difference vertices failed (7)"},
        {Call::TriangulationSize, 1, MC_INVALID_VALUE, false, "MCUT union face triangulation size query failed (-4)"},
        {Call::Triangulation, 1, MC_INVALID_VALUE, true, "MCUT difference face triangulation copy failed (-4)"},
        {Call::PatchLocation, 1, static_cast<McResult>(0xFFFFFFFFu), false, "MCUT union patch location failed (-1)"},
        {Call::FragmentLocation, 1, static_cast<McResult>(2147483647), true,
         "MCUT difference fragment location failed (2147483647)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakeMcut::reset(
            scripted({fragmentOf(TestMeshes::tetrahedron()), fragmentOf(pyramid())}, c.call, c.fragment, c.code));
        expectBackendFailure(run(c.difference), c.message);
        expectReleasedOnce();
        // Nothing is asked after the failing call but the release.
        const std::vector<FakeMcut::Record>& calls = FakeMcut::log().calls;
        ASSERT_GE(calls.size(), 2u);
        // expectReleasedOnce makes the release the log's last entry, so the entry before it must
        // be the scripted failure, on the same fragment.
        EXPECT_EQ(calls[calls.size() - 2].call, c.call);
        EXPECT_EQ(calls[calls.size() - 2].fragment, c.fragment);
    }
}

TEST(McutDispatch, FailedContextCreationReleasesNothing)
{
    FakeMcut::Script script = scripted({fragmentOf(TestMeshes::tetrahedron())});
    // Only creation fails, so the script's fragment is never reached.
    script.createResult = MC_INVALID_OPERATION;
    FakeMcut::reset(script);
    expectBackendFailure(run(false), "MCUT context creation failed");
    // With no context there is nothing to release, so the log holds the creation alone.
    EXPECT_EQ(FakeMcut::calls(), std::vector<Call>{Call::CreateContext});
    EXPECT_EQ(FakeMcut::log().contextsReleased, 0);
}

TEST(McutDispatch, RefusesBadFragmentDataBeforeUsingIt)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Each helper starts from a valid pyramid fragment and spoils one thing in it: a coordinate, a
    // declared byte count or an index.
    auto withCoordinate = [](double value, std::size_t at) {
        FakeMcut::Fragment fragment = fragmentOf(pyramid());
        fragment.coordinates[at] = value;
        return fragment;
    };
    auto withVertexBytes = [](McSize bytes) {
        FakeMcut::Fragment fragment = fragmentOf(pyramid());
        fragment.vertexBytes = bytes;
        return fragment;
    };
    auto withTriangulationBytes = [](McSize bytes) {
        FakeMcut::Fragment fragment = fragmentOf(pyramid());
        fragment.triangulationBytes = bytes;
        return fragment;
    };
    auto withIndex = [](std::uint32_t value, std::size_t at) {
        FakeMcut::Fragment fragment = fragmentOf(pyramid());
        fragment.triangulation[at] = value;
        return fragment;
    };
    struct Case {
        const char* name;
        FakeMcut::Fragment second; // follows a valid tetrahedron
        const char* message;
        Call notMade; // the call the refusal must come before
    };
    const char* vertexData = "MCUT returned invalid or excessive vertex data";
    const char* triangulationData = "MCUT returned invalid or excessive triangulation data";
    const char* nonFinite = "MCUT returned non-finite vertex data";
    const char* badIndex = "MCUT returned invalid triangle indices";
    // A byte count that is 0, or not a multiple of a vertex's 24 bytes (25) or a triangle's 12
    // (13), is refused before the copy. Non-finite coordinates are caught after the vertex copy
    // but before the triangulation size is asked. Positions 15, 16 and 17 are the corners of the
    // pyramid's sixth triangle.
    const Case cases[] = {
        {"no vertex bytes", withVertexBytes(0), vertexData, Call::Vertices},
        {"25 vertex bytes", withVertexBytes(25), vertexData, Call::Vertices},
        // Sizing a buffer from this would throw; the limit is tested first.
        {"2^60 vertex bytes", withVertexBytes(McSize{24} << 60), vertexData, Call::Vertices},
        {"no triangulation bytes", withTriangulationBytes(0), triangulationData, Call::Triangulation},
        {"13 triangulation bytes", withTriangulationBytes(13), triangulationData, Call::Triangulation},
        {"2^60 triangulation bytes", withTriangulationBytes(McSize{12} << 60), triangulationData, Call::Triangulation},
        {"NaN", withCoordinate(std::nan(""), 7), nonFinite, Call::TriangulationSize},
        {"infinity", withCoordinate(infinity, 14), nonFinite, Call::TriangulationSize},
        {"negative infinity", withCoordinate(-infinity, 0), nonFinite, Call::TriangulationSize},
        // 5 would be a valid index of the assembled mesh, not of the fragment's own 5.
        {"first corner equal to the vertex count", withIndex(5, 15), badIndex, Call::ReleaseContext},
        {"second corner equal to the vertex count", withIndex(5, 16), badIndex, Call::ReleaseContext},
        {"third corner equal to the vertex count", withIndex(5, 17), badIndex, Call::ReleaseContext},
        {"largest index", withIndex(0xFFFFFFFFu, 0), badIndex, Call::ReleaseContext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMcut::reset(scripted({fragmentOf(TestMeshes::tetrahedron()), c.second}));
        expectBackendFailure(run(false), c.message);
        expectReleasedOnce();
        // ReleaseContext marks the index cases. Those faults are found only after every call for
        // the fragment has been made, so no skipped call is checked.
        if (c.notMade != Call::ReleaseContext) {
            EXPECT_FALSE(copied(c.notMade, 1));
        }
    }

    // An empty fragment list fails before any handle is copied.
    FakeMcut::reset(scripted({}));
    expectBackendFailure(run(true), "MCUT returned no fragments");
    EXPECT_FALSE(copied(Call::Fragments, 0));
    expectReleasedOnce();
}

TEST(McutDispatch, LargestFiniteCoordinatePasses)
{
    FakeMcut::Fragment fragment = fragmentOf(pyramid());
    // These are the y and z of the pyramid's second vertex, set to the largest finite magnitudes
    // of either sign.
    fragment.coordinates[4] = std::numeric_limits<double>::max();
    fragment.coordinates[5] = -std::numeric_limits<double>::max();
    // The failure after the coordinate test shows that they passed it.
    FakeMcut::reset(scripted({fragment}, Call::TriangulationSize, 0, MC_INVALID_VALUE));
    expectBackendFailure(run(false), "MCUT union face triangulation size query failed (-4)");
}

TEST(McutDispatch, AssembledTotalsMayReachTheLimitsButNotPassThem)
{
    // The first fragment holds 4 vertices and 4 triangles; the second brings the total to
    // the limit or one beyond it. A failure scripted after the size test shows it passed.
    struct Case {
        const char* name;
        std::optional<McSize> vertexBytes;
        std::optional<McSize> triangulationBytes;
        Call failCall;
        const char* message;
        bool copiedAfterTest;
    };
    // With 24 bytes per vertex, 24 × 1,999,996 bytes hold 1,999,996 vertices; the first fragment's
    // 4 make 2,000,000, which passes. One more vertex gives 2,000,001, which is refused before the
    // copy. Triangles work the same way at 12 bytes each against 4,000,000.
    const Case cases[] = {
        {"2,000,000 vertices", McSize{24} * (2000000 - 4), std::nullopt, Call::TriangulationSize,
         "MCUT union face triangulation size query failed (-2)", true},
        {"2,000,001 vertices", McSize{24} * (2000000 - 3), std::nullopt, Call::TriangulationSize,
         "MCUT returned invalid or excessive vertex data", false},
        {"4,000,000 triangles", std::nullopt, McSize{12} * (4000000 - 4), Call::PatchLocation,
         "MCUT union patch location failed (-2)", true},
        {"4,000,001 triangles", std::nullopt, McSize{12} * (4000000 - 3), Call::PatchLocation,
         "MCUT returned invalid or excessive triangulation data", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMcut::Fragment second = fragmentOf(pyramid());
        second.vertexBytes = c.vertexBytes;
        second.triangulationBytes = c.triangulationBytes;
        // The failure is scripted on fragment 1 with the default code, MC_INVALID_OPERATION, which
        // the message shows as -2.
        FakeMcut::reset(scripted({fragmentOf(TestMeshes::tetrahedron()), second}, c.failCall, 1));
        expectBackendFailure(run(false), c.message);
        expectReleasedOnce();
        // Each case changes only one size, so whether that data was copied for fragment 1 shows
        // whether the size test let it through.
        const Call copy = c.vertexBytes ? Call::Vertices : Call::Triangulation;
        EXPECT_EQ(copied(copy, 1), c.copiedAfterTest);
    }
}

TEST(McutDispatch, ReleasesTheContextWhenAnAllocationFailureEscapes)
{
    // A throw from the dispatch, from a vertex copy, or from the last call for a fragment still
    // releases the context exactly once before std::bad_alloc reaches the test.
    for (Call call : {Call::Dispatch, Call::Vertices, Call::FragmentLocation}) {
        FakeMcut::Script script = scripted({fragmentOf(TestMeshes::tetrahedron()), fragmentOf(pyramid())}, call,
                                           call == Call::Dispatch ? 0u : 1u);
        script.throwInstead = true;
        FakeMcut::reset(script);
        EXPECT_THROW(run(true), std::bad_alloc);
        expectReleasedOnce();
    }
}
