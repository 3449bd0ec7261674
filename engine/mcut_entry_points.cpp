// The five C entry points. Each checks its arguments, does its work inside one
// exception barrier and answers with an McResult: MC_INVALID_VALUE for bad arguments,
// MC_INVALID_OPERATION for operands that cannot be cut (or any failure inside CGAL),
// MC_OUT_OF_MEMORY when an allocation fails. Nothing is printed.

#include "engine/mcut_api.h"

#include "dispatch_flags.h"
#include "engine_context.h"
#include "exact_boolean.h"
#include "operand_input.h"
#include "release_storage.h"

#include <cstring>
#include <functional>
#include <new>

using namespace ZedirOruveved::Engine;

namespace {

static_assert(sizeof(McFragmentLocation) == 4 && sizeof(McPatchLocation) == 4, "location answers are 32-bit values");

template <typename Work> McResult guarded(Work&& work) noexcept
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return MC_OUT_OF_MEMORY;
    } catch (...) {
        return MC_INVALID_OPERATION;
    }
}

// True when `component` is the address of one of the context's fragments. Compared
// through std::less, which orders any two pointers, so a foreign or stale handle is
// refused without being followed.
bool ownsComponent(const McContext_T& context, const McConnectedComponent_T* component)
{
    if (component == nullptr || context.fragments.empty())
        return false;
    const McConnectedComponent_T* first = context.fragments.data();
    const McConnectedComponent_T* end = first + context.fragments.size();
    const std::less<const McConnectedComponent_T*> before;
    if (before(component, first) || !before(component, end))
        return false;
    const auto offset = reinterpret_cast<std::uintptr_t>(component) - reinterpret_cast<std::uintptr_t>(first);
    return offset % sizeof(McConnectedComponent_T) == 0;
}

} // namespace

extern "C" {

McResult mcCreateContext(McContext* pContext, McFlags /*flags: the engine has no debug or asynchronous modes*/)
{
    if (pContext == nullptr)
        return MC_INVALID_VALUE;
    return guarded([&] {
        *pContext = new McContext_T{};
        return MC_NO_ERROR;
    });
}

McResult mcDispatch(McContext context, McFlags flags, const McVoid* pSrcMeshVertices,
                    const uint32_t* pSrcMeshFaceIndices, const uint32_t* pSrcMeshFaceSizes, uint32_t numSrcMeshVertices,
                    uint32_t numSrcMeshFaces, const McVoid* pCutMeshVertices, const uint32_t* pCutMeshFaceIndices,
                    const uint32_t* pCutMeshFaceSizes, uint32_t numCutMeshVertices, uint32_t numCutMeshFaces)
{
    if (context == nullptr)
        return MC_INVALID_VALUE;
    return guarded([&] {
        // The fragments of an earlier dispatch go first, whatever becomes of this one.
        releaseStorage(context->fragments);
        const auto request = readDispatchFlags(flags);
        if (!request)
            return MC_INVALID_VALUE;
        // The operands are read where the caller holds them; only float coordinates are
        // widened, into these.
        std::vector<OperandPoint> widenedSource;
        std::vector<OperandPoint> widenedCut;
        OperandMesh source;
        OperandMesh cut;
        if (!readOperand(
                {pSrcMeshVertices, pSrcMeshFaceIndices, pSrcMeshFaceSizes, numSrcMeshVertices, numSrcMeshFaces},
                request->floatVertices, source, widenedSource) ||
            !readOperand(
                {pCutMeshVertices, pCutMeshFaceIndices, pCutMeshFaceSizes, numCutMeshVertices, numCutMeshFaces},
                request->floatVertices, cut, widenedCut))
            return MC_INVALID_VALUE;

        std::vector<Fragment> fragments;
        if (computeBoolean(source, cut, request->preset, fragments) != BooleanStatus::Done)
            return MC_INVALID_OPERATION;
        std::vector<McConnectedComponent_T> components(fragments.size());
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            components[i].fragment = std::move(fragments[i]);
            components[i].fragmentLocation = fragmentLocation(request->preset);
            components[i].patchLocation = patchLocation(request->preset);
        }
        context->fragments = std::move(components);
        return MC_NO_ERROR;
    });
}

McResult mcGetConnectedComponents(const McContext context, const McConnectedComponentType connectedComponentType,
                                  const uint32_t numEntries, McConnectedComponent* pConnComps, uint32_t* numConnComps)
{
    if (context == nullptr)
        return MC_INVALID_VALUE;
    // The context holds fragments only; patches, seams and input copies are never made.
    if (connectedComponentType != MC_CONNECTED_COMPONENT_TYPE_FRAGMENT &&
        connectedComponentType != MC_CONNECTED_COMPONENT_TYPE_ALL)
        return MC_INVALID_VALUE;
    const auto available = static_cast<uint32_t>(context->fragments.size());
    if (pConnComps == nullptr) {
        if (numConnComps == nullptr)
            return MC_INVALID_VALUE;
        *numConnComps = available;
        return MC_NO_ERROR;
    }
    if (numEntries == 0 || numEntries > available)
        return MC_INVALID_VALUE;
    for (uint32_t i = 0; i < numEntries; ++i)
        pConnComps[i] = &context->fragments[i];
    if (numConnComps != nullptr)
        *numConnComps = available;
    return MC_NO_ERROR;
}

McResult mcGetConnectedComponentData(const McContext context, const McConnectedComponent connCompId, McFlags flags,
                                     McSize bytes, McVoid* pMem, McSize* pNumBytes)
{
    if (context == nullptr || !ownsComponent(*context, connCompId))
        return MC_INVALID_VALUE;
    const McConnectedComponent_T& component = *connCompId;
    const void* data = nullptr;
    McSize size = 0;
    switch (flags) {
    case MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE:
        data = component.fragment.coordinates.data();
        size = component.fragment.coordinates.size() * sizeof(double);
        break;
    case MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION:
        data = component.fragment.triangles.data();
        size = component.fragment.triangles.size() * sizeof(uint32_t);
        break;
    case MC_CONNECTED_COMPONENT_DATA_FRAGMENT_LOCATION:
        data = &component.fragmentLocation;
        size = sizeof component.fragmentLocation;
        break;
    case MC_CONNECTED_COMPONENT_DATA_PATCH_LOCATION:
        data = &component.patchLocation;
        size = sizeof component.patchLocation;
        break;
    default:
        return MC_INVALID_VALUE;
    }
    if (pMem == nullptr) {
        if (pNumBytes == nullptr)
            return MC_INVALID_VALUE;
        *pNumBytes = size;
        return MC_NO_ERROR;
    }
    // Exactly the size the query gave: a shorter or longer buffer is a caller's mistake.
    if (bytes != size)
        return MC_INVALID_VALUE;
    std::memcpy(pMem, data, size);
    return MC_NO_ERROR;
}

McResult mcReleaseContext(McContext context)
{
    if (context == nullptr)
        return MC_INVALID_VALUE;
    delete context;
    return MC_NO_ERROR;
}

} // extern "C"
