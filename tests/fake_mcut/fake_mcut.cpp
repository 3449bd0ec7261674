// The fake's five C functions. Handles point into the fake's own state: the context at
// one object, each fragment at its entry of the script.

#include "fake_mcut.h"

#include <algorithm>
#include <cstring>
#include <new>

struct McContext_T {
    bool live = false;
};

struct McConnectedComponent_T {
    std::size_t index = 0;
};

namespace ZedirOruveved::FakeMcut {
namespace {

// Every fake function works on this one instance. reset must come first so that handles match the
// scripted fragments.
struct State {
    Script script;
    Log log;
    McContext_T context;
    McContext_T refusedContext; // written by a failed creation, never live
    // There is one entry per scripted fragment, and pointers into this vector are the fragment
    // handles. A reset clears and refills it, so handles handed out before a reset are not valid
    // after it.
    std::vector<McConnectedComponent_T> handles;
    bool failed = false; // the scripted failure has happened
};

State& state()
{
    static State instance;
    return instance;
}

// The scripted answer of a call: the failure once, success otherwise.
McResult answer(Call call, std::size_t fragment)
{
    // Fails only the first call matching failCall on failFragment, and only once. Non-fragment
    // calls pass fragment 0, so they can fail only while failFragment is 0. For example, with
    // failCall Vertices and failFragment 1, a vertex copy on fragment 0 succeeds, the first on
    // fragment 1 fails, and later ones succeed.
    State& s = state();
    if (s.failed || !s.script.failCall || *s.script.failCall != call || s.script.failFragment != fragment)
        return MC_NO_ERROR;
    // This is set before the throw, so an exception also counts as the single scripted failure.
    s.failed = true;
    if (s.script.throwInstead)
        throw std::bad_alloc();
    return s.script.failResult;
}

template <typename T> std::vector<T> copied(const T* data, std::size_t count)
{
    // A null pointer yields an empty vector whatever the count.
    return data ? std::vector<T>(data, data + count) : std::vector<T>{};
}

// Writes `bytes` bytes: the data there is, then zeros.
void fill(void* destination, McSize bytes, const void* data, std::size_t dataBytes)
{
    // The copy is capped at bytes, so bytes - copied cannot wrap. For example, with bytes 32 and
    // dataBytes 24, 24 bytes are copied and 8 are zeroed.
    const std::size_t copied = std::min<std::size_t>(bytes, dataBytes);
    if (copied)
        std::memcpy(destination, data, copied);
    std::memset(static_cast<char*>(destination) + copied, 0, bytes - copied);
}

} // namespace

void reset(Script script)
{
    State& s = state();
    s.script = std::move(script);
    s.log = {};
    s.context.live = false;
    s.failed = false;
    s.handles.clear();
    // Handle i carries index i, which mcGetConnectedComponentData uses to find fragment i of the
    // script.
    for (std::size_t i = 0; i < s.script.fragments.size(); ++i)
        s.handles.push_back({i});
}

const Log& log()
{
    return state().log;
}

std::vector<Call> calls()
{
    std::vector<Call> result;
    for (const Record& record : state().log.calls)
        result.push_back(record.call);
    return result;
}

} // namespace ZedirOruveved::FakeMcut

using namespace ZedirOruveved::FakeMcut;

extern "C" {

McResult mcCreateContext(McContext* pContext, McFlags flags)
{
    State& s = state();
    // The call is logged before the scripted result is checked, so a failed creation still appears
    // in the log.
    s.log.calls.push_back({Call::CreateContext, 0, flags, 0, false, pContext != nullptr});
    if (s.script.createResult != MC_NO_ERROR) {
        *pContext = &s.refusedContext;
        return s.script.createResult;
    }
    s.context.live = true;
    ++s.log.contextsCreated;
    *pContext = &s.context;
    return MC_NO_ERROR;
}

McResult mcDispatch(McContext, McFlags flags, const McVoid* pSrcMeshVertices, const uint32_t* pSrcMeshFaceIndices,
                    const uint32_t* pSrcMeshFaceSizes, uint32_t numSrcMeshVertices, uint32_t numSrcMeshFaces,
                    const McVoid* pCutMeshVertices, const uint32_t* pCutMeshFaceIndices,
                    const uint32_t* pCutMeshFaceSizes, uint32_t numCutMeshVertices, uint32_t numCutMeshFaces)
{
    State& s = state();
    s.log.calls.push_back({Call::Dispatch, 0, flags, 0, true, false});
    DispatchInput& input = s.log.dispatchInput;
    // Each source and cut face is read as three indices, and each vertex as three doubles. Face
    // sizes are copied one per face.
    input.sourceVertices = copied(static_cast<const double*>(pSrcMeshVertices), 3 * std::size_t{numSrcMeshVertices});
    input.sourceIndices = copied(pSrcMeshFaceIndices, 3 * std::size_t{numSrcMeshFaces});
    input.sourceFaceSizes = copied(pSrcMeshFaceSizes, numSrcMeshFaces);
    input.cutVertices = copied(static_cast<const double*>(pCutMeshVertices), 3 * std::size_t{numCutMeshVertices});
    input.cutIndices = copied(pCutMeshFaceIndices, 3 * std::size_t{numCutMeshFaces});
    input.cutFaceSizes = copied(pCutMeshFaceSizes, numCutMeshFaces);
    // The inputs are recorded before the scripted answer, so they stay in the log even when the
    // dispatch fails.
    return answer(Call::Dispatch, 0);
}

McResult mcGetConnectedComponents(const McContext, const McConnectedComponentType connectedComponentType,
                                  const uint32_t numEntries, McConnectedComponent* pConnComps, uint32_t* numConnComps)
{
    State& s = state();
    const Call call = pConnComps ? Call::Fragments : Call::FragmentCount;
    s.log.calls.push_back({call, 0, static_cast<McFlags>(connectedComponentType), numEntries, pConnComps != nullptr,
                           numConnComps != nullptr});
    // On a scripted failure, neither the count nor the list is written.
    const McResult result = answer(call, 0);
    if (result != MC_NO_ERROR)
        return result;
    if (numConnComps)
        *numConnComps = static_cast<uint32_t>(s.handles.size());
    if (pConnComps) {
        // At most numEntries handles are written, and never more than there are scripted
        // fragments.
        for (uint32_t i = 0; i < numEntries && i < s.handles.size(); ++i)
            pConnComps[i] = &s.handles[i];
    }
    return MC_NO_ERROR;
}

McResult mcGetConnectedComponentData(const McContext, const McConnectedComponent connCompId, McFlags flags,
                                     McSize bytes, McVoid* pMem, McSize* pNumBytes)
{
    State& s = state();
    // A null handle reads fragment 0. at() throws std::out_of_range for an index past the script.
    const std::size_t index = connCompId ? connCompId->index : 0;
    const Fragment& fragment = s.script.fragments.at(index);
    Call call = Call::PatchLocation;
    switch (flags) {
    case MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE:
        call = pMem ? Call::Vertices : Call::VertexSize;
        break;
    case MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION:
        call = pMem ? Call::Triangulation : Call::TriangulationSize;
        break;
    case MC_CONNECTED_COMPONENT_DATA_PATCH_LOCATION:
        call = Call::PatchLocation;
        break;
    // Any selector other than these three is logged and answered as a fragment location.
    default:
        call = Call::FragmentLocation;
        break;
    }
    // The call is logged before its scripted answer, so failed data calls are recorded too.
    s.log.calls.push_back({call, index, flags, bytes, pMem != nullptr, pNumBytes != nullptr});
    const McResult result = answer(call, index);
    if (result != MC_NO_ERROR)
        return result;

    const std::size_t vertexBytes = fragment.coordinates.size() * sizeof(double);
    const std::size_t triangulationBytes = fragment.triangulation.size() * sizeof(std::uint32_t);
    switch (call) {
    case Call::VertexSize:
        *pNumBytes = fragment.vertexBytes.value_or(vertexBytes);
        break;
    case Call::Vertices:
        fill(pMem, bytes, fragment.coordinates.data(), vertexBytes);
        break;
    case Call::TriangulationSize:
        *pNumBytes = fragment.triangulationBytes.value_or(triangulationBytes);
        break;
    case Call::Triangulation:
        fill(pMem, bytes, fragment.triangulation.data(), triangulationBytes);
        break;
    case Call::PatchLocation:
        fill(pMem, bytes, &fragment.patchLocation, sizeof fragment.patchLocation);
        break;
    default:
        fill(pMem, bytes, &fragment.fragmentLocation, sizeof fragment.fragmentLocation);
        break;
    }
    return MC_NO_ERROR;
}

McResult mcReleaseContext(McContext context)
{
    State& s = state();
    s.log.calls.push_back({Call::ReleaseContext, 0, 0, 0, false, false});
    // Releasing a handle other than the live context, whether refused, already released or never
    // created, is flagged and refused.
    if (context != &s.context || !s.context.live) {
        s.log.releasedForeignHandle = true;
        return MC_INVALID_VALUE;
    }
    s.context.live = false;
    ++s.log.contextsReleased;
    return MC_NO_ERROR;
}

} // extern "C"
