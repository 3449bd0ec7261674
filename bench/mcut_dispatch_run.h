#pragma once
// One Boolean through an MCUT-style C API as the adapter runs it (context, dispatch, every
// fragment's vertices and triangles copied out, release), for any implementation of the
// five entry points: the bundled engine linked into this program, or a real MCUT library
// loaded at run time (real_mcut_library.h).

#include "engine/exact_boolean.h"
#include "engine/mcut_api.h"

#include "geometry/print_mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZedirOruveved::BenchmarkDispatch {

struct EntryPoints {
    decltype(&mcCreateContext) createContext = nullptr;
    decltype(&mcDispatch) dispatch = nullptr;
    decltype(&mcGetConnectedComponents) connectedComponents = nullptr;
    decltype(&mcGetConnectedComponentData) connectedComponentData = nullptr;
    decltype(&mcReleaseContext) releaseContext = nullptr;
};

// The bundled engine's entry points.
const EntryPoints& bundledEngine();

// The dispatch flags of each Boolean, as the adapter passes them.
McFlags booleanFlags(Engine::BooleanPreset preset);

// An operand as the C API takes it: coordinates, corner indices, corner count of each face.
struct FlatMesh {
    std::vector<double> coordinates;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> sizes;
};

FlatMesh flatten(const PrintMesh& mesh);

// What one Boolean handed back, all fragments together (zero on failure).
struct DispatchOutput {
    std::size_t vertices = 0;
    std::size_t triangles = 0;
};

DispatchOutput runBoolean(const EntryPoints& api, const FlatMesh& a, const FlatMesh& b, McFlags flags);

} // namespace ZedirOruveved::BenchmarkDispatch
