#pragma once
// A scriptable stand-in for MCUT's five C functions, linked in place of the engine where a
// test needs a backend that answers badly: wrong sizes, non-finite coordinates, indices
// out of range, a failing call or an exception. A script fixes what every call answers;
// the log records every call in order, with its arguments, and the context's lifetime.

#include "engine/mcut_api.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ZedirOruveved::FakeMcut {

// The calls, named after the step they serve in a dispatch.
enum class Call {
    CreateContext,
    Dispatch,
    FragmentCount, // mcGetConnectedComponents without a list
    Fragments,     // mcGetConnectedComponents with a list
    VertexSize,    // mcGetConnectedComponentData without a buffer, vertex selector
    Vertices,
    TriangulationSize, // without a buffer, triangulation selector
    Triangulation,
    PatchLocation,
    FragmentLocation,
    ReleaseContext,
};

// One fragment as the fake hands it out.
struct Fragment {
    std::vector<double> coordinates;          // x, y, z of each vertex
    std::vector<std::uint32_t> triangulation; // three fragment-local indices per triangle
    std::int32_t patchLocation = 1;
    std::int32_t fragmentLocation = 1;
    // Reported by the size queries in place of the data's own size; a copy then writes
    // the data there is and zeros after it.
    std::optional<McSize> vertexBytes;
    std::optional<McSize> triangulationBytes;
};

struct Script {
    McResult createResult = MC_NO_ERROR; // a failed creation still writes a handle
    std::vector<Fragment> fragments;
    // The first call of this kind (for fragment calls: on fragment failFragment) answers
    // failResult, or throws std::bad_alloc when throwInstead is set.
    std::optional<Call> failCall;
    std::size_t failFragment = 0;
    McResult failResult = MC_INVALID_OPERATION;
    bool throwInstead = false;
};

struct Record {
    Call call = Call::CreateContext;
    std::size_t fragment = 0;     // for the per-fragment calls
    McFlags flags = 0;            // creation, dispatch flags or data selector
    std::uint64_t count = 0;      // entries or bytes passed
    bool withBuffer = false;      // a list or buffer was passed
    bool withSizeAddress = false; // a count or size address was passed
};

// What the fake saw of the dispatch inputs.
struct DispatchInput {
    std::vector<double> sourceVertices;
    std::vector<std::uint32_t> sourceIndices;
    std::vector<std::uint32_t> sourceFaceSizes;
    std::vector<double> cutVertices;
    std::vector<std::uint32_t> cutIndices;
    std::vector<std::uint32_t> cutFaceSizes;
};

struct Log {
    std::vector<Record> calls;
    int contextsCreated = 0;
    int contextsReleased = 0;
    bool releasedForeignHandle = false; // a handle the fake never handed out as live
    DispatchInput dispatchInput;
};

// Replaces the script and clears the log.
void reset(Script script);
const Log& log();

// The calls of a log, without their arguments.
std::vector<Call> calls();

} // namespace ZedirOruveved::FakeMcut
