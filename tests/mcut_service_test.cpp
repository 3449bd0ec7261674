// The service's own members against the scripted fake MCUT: which pipeline a call takes,
// what it says about its backend, and that asking for availability leaves no context.
#include "boolean/mesh_boolean_service.h"
#include "fake_mcut/fake_mcut.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ZedirOruveved;
using FakeMcut::Call;

namespace {

// Scripts one successful fragment holding the tetrahedron, flattened to three doubles per vertex
// and three indices per triangle.
FakeMcut::Script tetrahedronResult()
{
    const PrintMesh mesh = TestMeshes::tetrahedron();
    FakeMcut::Fragment fragment;
    for (const Point& p : mesh.vertices)
        fragment.coordinates.insert(fragment.coordinates.end(), {p.x, p.y, p.z});
    for (const Triangle& t : mesh.triangles)
        fragment.triangulation.insert(fragment.triangulation.end(), {t[0], t[1], t[2]});
    FakeMcut::Script script;
    script.fragments = {fragment};
    return script;
}

} // namespace

TEST(McutService, VersionTextsAgree)
{
    EXPECT_STREQ(McutMeshBooleanService::version(), "1.2.0-047d75f-portability1");
    // The version text is 26 characters long, and an instance's identity is the same text as a
    // QString.
    EXPECT_EQ(std::strlen(McutMeshBooleanService::version()), 26u);
    const McutMeshBooleanService service;
    EXPECT_EQ(service.versionIdentity(), QString::fromLatin1(McutMeshBooleanService::version()));
}

TEST(McutService, AvailableLeavesNoContextBehind)
{
    FakeMcut::reset({});
    // Asking for availability opens a context with no flags and releases that same handle at once.
    EXPECT_TRUE(McutMeshBooleanService::available());
    EXPECT_EQ(FakeMcut::calls(), (std::vector<Call>{Call::CreateContext, Call::ReleaseContext}));
    EXPECT_EQ(FakeMcut::log().calls[0].flags, 0u);
    EXPECT_EQ(FakeMcut::log().contextsReleased, 1);
    EXPECT_FALSE(FakeMcut::log().releasedForeignHandle);

    FakeMcut::Script refusing;
    refusing.createResult = MC_OUT_OF_MEMORY;
    FakeMcut::reset(refusing);
    // When creation fails, availability is false and no release follows.
    EXPECT_FALSE(McutMeshBooleanService::available());
    EXPECT_EQ(FakeMcut::calls(), std::vector<Call>{Call::CreateContext});
}

TEST(McutService, InProcessCallsIgnoreTheWorkerSettings)
{
    // A worker that cannot start and a deadline of 1 ms would fail any worker run.
    McutMeshBooleanService service(QStringLiteral("/nonexistent/worker"), 1, 1, false);
    const PrintMesh source = TestMeshes::unitCube();
    // The operand is the cube moved by 0.5 on each axis, so its first cut coordinate is 0.5 while
    // the source's is 0.
    const PrintMesh operand = TestMeshes::translated(TestMeshes::unitCube(), {0.5, 0.5, 0.5});

    FakeMcut::reset(tetrahedronResult());
    MeshBooleanResult result = service.unite(source, operand);
    EXPECT_EQ(result.error, MeshBooleanError::None);
    EXPECT_EQ(result.message, "MCUT Boolean union independently validated");
    // calls[1] is the dispatch. Union and difference log different flags, as in the dispatch
    // tests.
    EXPECT_EQ(FakeMcut::log().calls[1].flags, 33314u);
    // The cube's 8 vertices flatten to 24 doubles.
    EXPECT_EQ(FakeMcut::log().dispatchInput.sourceVertices.size(), 24u);
    EXPECT_EQ(FakeMcut::log().dispatchInput.sourceVertices[0], 0.0);
    EXPECT_EQ(FakeMcut::log().dispatchInput.cutVertices[0], 0.5);

    FakeMcut::reset(tetrahedronResult());
    result = service.subtract(source, operand);
    EXPECT_EQ(result.error, MeshBooleanError::None);
    EXPECT_EQ(result.message, "MCUT Boolean difference independently validated");
    EXPECT_EQ(FakeMcut::log().calls[1].flags, 33058u);
    EXPECT_EQ(FakeMcut::log().dispatchInput.cutVertices[0], 0.5);
}

TEST(McutService, IsolatedCallsLeaveThisProcessAlone)
{
    // With the last argument true, each call goes to the worker path, which does not exist. Each
    // call fails as BackendFailed with the worker message, and the fake in this process logs no
    // call.
    McutMeshBooleanService service(QStringLiteral("/nonexistent/worker"), 1000, booleanMemoryLimitBytes, true);
    for (bool difference : {false, true}) {
        FakeMcut::reset(tetrahedronResult());
        const MeshBooleanResult result = difference
                                             ? service.subtract(TestMeshes::unitCube(), TestMeshes::tetrahedron())
                                             : service.unite(TestMeshes::unitCube(), TestMeshes::tetrahedron());
        EXPECT_EQ(result.error, MeshBooleanError::BackendFailed);
        EXPECT_TRUE(result.message.starts_with("MCUT worker unavailable or memory supervision failed: "))
            << result.message;
        EXPECT_TRUE(FakeMcut::calls().empty());
    }
}
