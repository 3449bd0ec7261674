/* The subset of the MCUT C API that this project uses, declared by the project itself.
 * The declarations are ABI-compatible with MCUT 1.2 and 1.3, so either the bundled
 * engine (engine/) or an installed MCUT can stand behind them; the CMake option
 * MORVANE_SYSTEM_MCUT picks the installed one, and this header then forwards to it.
 * Every call returns an McResult; zero is success. */
#ifndef MORVANE_MCUT_API_H
#define MORVANE_MCUT_API_H

#ifdef MORVANE_SYSTEM_MCUT
#include <mcut/mcut.h>
#else

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct McContext_T* McContext;
typedef struct McConnectedComponent_T* McConnectedComponent;
typedef uint32_t McFlags;
typedef size_t McSize;
typedef void McVoid;

/* MC_RESULT_MAX_ENUM makes the underlying type wider than 32 bits: callers test the
 * whole value and print only its low 32 bits. */
typedef enum McResult {
    MC_NO_ERROR = 0,
    MC_INVALID_OPERATION = -(1 << 1),
    MC_INVALID_VALUE = -(1 << 2),
    MC_OUT_OF_MEMORY = -(1 << 3),
    MC_RESULT_MAX_ENUM = 0xFFFFFFFF
} McResult;

typedef enum McConnectedComponentType {
    MC_CONNECTED_COMPONENT_TYPE_FRAGMENT = (1 << 0),
    MC_CONNECTED_COMPONENT_TYPE_PATCH = (1 << 2),
    MC_CONNECTED_COMPONENT_TYPE_SEAM = (1 << 3),
    MC_CONNECTED_COMPONENT_TYPE_INPUT = (1 << 4),
    MC_CONNECTED_COMPONENT_TYPE_ALL = 0xFFFFFFFF
} McConnectedComponentType;

typedef enum McDispatchFlags {
    MC_DISPATCH_VERTEX_ARRAY_FLOAT = (1 << 0),
    MC_DISPATCH_VERTEX_ARRAY_DOUBLE = (1 << 1),
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE = (1 << 5),
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_BELOW = (1 << 6),
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_UNDEFINED = (1 << 7),
    MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE = (1 << 8),
    MC_DISPATCH_FILTER_FRAGMENT_SEALING_OUTSIDE = (1 << 9),
    MC_DISPATCH_FILTER_FRAGMENT_SEALING_NONE = (1 << 10),
    MC_DISPATCH_ENFORCE_GENERAL_POSITION = (1 << 15)
} McDispatchFlags;

typedef enum McConnectedComponentData {
    MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE = (1 << 2),
    MC_CONNECTED_COMPONENT_DATA_FRAGMENT_LOCATION = (1 << 10),
    MC_CONNECTED_COMPONENT_DATA_PATCH_LOCATION = (1 << 11),
    MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION = (1 << 19)
} McConnectedComponentData;

typedef enum McFragmentLocation {
    MC_FRAGMENT_LOCATION_ABOVE = 1,
    MC_FRAGMENT_LOCATION_BELOW = 2,
    MC_FRAGMENT_LOCATION_UNDEFINED = 4
} McFragmentLocation;

typedef enum McPatchLocation {
    MC_PATCH_LOCATION_INSIDE = 1,
    MC_PATCH_LOCATION_OUTSIDE = 2,
    MC_PATCH_LOCATION_UNDEFINED = 4
} McPatchLocation;

/* Creates a context; *pContext receives its handle. */
McResult mcCreateContext(McContext* pContext, McFlags flags);

/* Cuts the source mesh with the cut mesh and keeps the connected components that the
 * filter bits of flags select. Vertex arrays hold three coordinates per vertex; face
 * sizes give the corner count of each face. */
McResult mcDispatch(McContext context, McFlags flags, const McVoid* pSrcMeshVertices,
                    const uint32_t* pSrcMeshFaceIndices, const uint32_t* pSrcMeshFaceSizes, uint32_t numSrcMeshVertices,
                    uint32_t numSrcMeshFaces, const McVoid* pCutMeshVertices, const uint32_t* pCutMeshFaceIndices,
                    const uint32_t* pCutMeshFaceSizes, uint32_t numCutMeshVertices, uint32_t numCutMeshFaces);

/* With pConnComps null, writes the number of components of the type to *numConnComps;
 * otherwise fills numEntries handles into pConnComps. */
McResult mcGetConnectedComponents(const McContext context, const McConnectedComponentType connectedComponentType,
                                  const uint32_t numEntries, McConnectedComponent* pConnComps, uint32_t* numConnComps);

/* With pMem null, writes the size in bytes of the selected data to *pNumBytes;
 * otherwise copies exactly `bytes` bytes of it into pMem. */
McResult mcGetConnectedComponentData(const McContext context, const McConnectedComponent connCompId, McFlags flags,
                                     McSize bytes, McVoid* pMem, McSize* pNumBytes);

/* Releases the context and everything it produced. */
McResult mcReleaseContext(McContext context);

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_SYSTEM_MCUT */
#endif /* MORVANE_MCUT_API_H */
