// The MCUT adapter (detail/mcut_dispatch.h): one dispatch, its fragments assembled into one mesh.
#include "boolean/detail/mcut_dispatch.h"

#include "boolean/boolean_messages.h"
#include "boolean/detail/boolean_profile.h"
#include "engine/mcut_api.h"
#include "geometry/invariant.h"
#include "geometry/print_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef MORVANE_SYSTEM_MCUT
#include <chrono>
#include <thread>
#endif

namespace ZedirOruveved::detail {
namespace {

// The bytes MCUT hands back per assembled vertex (x, y, z doubles) and per triangle (three
// 32-bit corner indices).
constexpr McSize vertexBytes = 3 * sizeof(double);
constexpr McSize triangleBytes = 3 * sizeof(std::uint32_t);

// Assembled indices are 32-bit: every vertex the profile admits must be numbered by one.
static_assert(BooleanProfile{}.maxVertices <= std::numeric_limits<std::uint32_t>::max());

// x, y, z of each vertex in order: 3·V doubles.
std::vector<double> vertexArray(const PrintMesh& mesh)
{
    std::vector<double> coordinates;
    coordinates.reserve(3 * mesh.vertices.size());
    for (const Point& vertex : mesh.vertices) {
        coordinates.push_back(vertex.x);
        coordinates.push_back(vertex.y);
        coordinates.push_back(vertex.z);
    }
    return coordinates;
}

// The three corners of each triangle in stored order: 3·F indices.
std::vector<std::uint32_t> indexArray(const PrintMesh& mesh)
{
    std::vector<std::uint32_t> indices;
    indices.reserve(3 * mesh.triangles.size());
    for (const Triangle& triangle : mesh.triangles) {
        indices.push_back(triangle[0]);
        indices.push_back(triangle[1]);
        indices.push_back(triangle[2]);
    }
    return indices;
}

// Releases the context once, on whichever way the dispatch leaves after a successful
// creation, an exception included.
struct McutContextRelease {
    McContext context;
    explicit McutContextRelease(McContext created) : context(created) {}
    McutContextRelease(const McutContextRelease&) = delete;
    McutContextRelease& operator=(const McutContextRelease&) = delete;
    ~McutContextRelease() { mcReleaseContext(context); }
};

// "MCUT <operation> <step> failed (<code>)", the code being the low 32 bits of the result
// read as a signed number.
std::string mcutStepFailure(const char* operationName, const char* step, McResult result)
{
    const auto code = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
    return BooleanMessages::backendStepFailure(operationName, step, code);
}

// One operand as MCUT's input arrays: coordinates, corner indices, and the corner count
// of every face (always 3).
struct FlatOperand {
    std::vector<double> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> faceSizes;
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
};

FlatOperand flattened(const PrintMesh& mesh)
{
    return {vertexArray(mesh), indexArray(mesh), std::vector<std::uint32_t>(mesh.triangles.size(), 3),
            static_cast<std::uint32_t>(mesh.vertices.size()), static_cast<std::uint32_t>(mesh.triangles.size())};
}

// The steps of one dispatch share the context and the one way to report a failure: each
// returns false after assigning exactly one message.
struct DispatchSteps {
    McContext context;
    const char* operationName;
    std::string* errorText;

    // True for MC_NO_ERROR; otherwise the step's failure message and false.
    bool succeeded(McResult result, const char* step) const
    {
        if (result == MC_NO_ERROR)
            return true;
        *errorText = mcutStepFailure(operationName, step, result);
        return false;
    }
    bool fail(std::string_view message) const
    {
        *errorText = std::string(message);
        return false;
    }
};

// The dispatch itself, with the caller's fragment filter.
bool dispatchOperands(const DispatchSteps& steps, const FlatOperand& source, const FlatOperand& operand,
                      std::uint32_t filterFlags)
{
    return steps.succeeded(
        mcDispatch(steps.context, filterFlags | MC_DISPATCH_VERTEX_ARRAY_DOUBLE | MC_DISPATCH_ENFORCE_GENERAL_POSITION,
                   source.vertices.data(), source.indices.data(), source.faceSizes.data(), source.vertexCount,
                   source.faceCount, operand.vertices.data(), operand.indices.data(), operand.faceSizes.data(),
                   operand.vertexCount, operand.faceCount),
        BooleanMessages::dispatchStep.data());
}

// Every fragment MCUT produced, in MCUT's order; none is a failure.
bool fragmentsOf(const DispatchSteps& steps, std::vector<McConnectedComponent>& fragments)
{
    std::uint32_t fragmentCount = 0;
    if (!steps.succeeded(
            mcGetConnectedComponents(steps.context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 0, nullptr, &fragmentCount),
            BooleanMessages::fragmentCountStep.data()))
        return false;
    if (fragmentCount == 0)
        return steps.fail(BooleanMessages::noFragments);
    fragments.assign(fragmentCount, nullptr);
    return steps.succeeded(mcGetConnectedComponents(steps.context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, fragmentCount,
                                                    fragments.data(), nullptr),
                           BooleanMessages::fragmentsStep.data());
}

// Appends the fragment's vertices, all finite, as the run [base, base + fragmentVertices)
// of the assembled mesh.
bool appendFragmentVertices(const DispatchSteps& steps, McConnectedComponent fragment, const BooleanProfile& profile,
                            PrintMesh& assembled, std::uint64_t& fragmentVertices)
{
    McSize byteCount = 0;
    if (!steps.succeeded(mcGetConnectedComponentData(steps.context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE,
                                                     0, nullptr, &byteCount),
                         "vertex size query"))
        return false;
    fragmentVertices = byteCount / vertexBytes;
    if (byteCount == 0 || byteCount % vertexBytes != 0 ||
        assembled.vertices.size() + fragmentVertices > profile.maxVertices)
        return steps.fail(BooleanMessages::invalidVertexData);
    std::vector<double> coordinates(byteCount / sizeof(double), 0.0);
    if (!steps.succeeded(mcGetConnectedComponentData(steps.context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE,
                                                     byteCount, coordinates.data(), nullptr),
                         "vertices"))
        return false;
    for (const double coordinate : coordinates) {
        // Written so that a NaN fails too.
        if (!(std::fabs(coordinate) <= std::numeric_limits<double>::max()))
            return steps.fail(BooleanMessages::nonFiniteVertexData);
    }
    // The size check above keeps the run's end within the profile, and so within 32 bits.
    MORVANE_INVARIANT(coordinates.size() == 3 * fragmentVertices);
    const std::size_t base = assembled.vertices.size();
    for (std::size_t i = 0; i < coordinates.size(); i += 3)
        assembled.vertices.push_back({coordinates[i], coordinates[i + 1], coordinates[i + 2]});
    MORVANE_INVARIANT(assembled.vertices.size() == base + fragmentVertices);
    return true;
}

// The fragment's triangles as 3 corner indices each, local to the fragment.
bool fragmentTriangulation(const DispatchSteps& steps, McConnectedComponent fragment, const BooleanProfile& profile,
                           std::size_t assembledTriangles, std::vector<std::uint32_t>& triangulation)
{
    McSize byteCount = 0;
    if (!steps.succeeded(mcGetConnectedComponentData(steps.context, fragment,
                                                     MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, 0, nullptr,
                                                     &byteCount),
                         "face triangulation size query"))
        return false;
    if (byteCount == 0 || byteCount % triangleBytes != 0 ||
        assembledTriangles + byteCount / triangleBytes > profile.maxTriangles)
        return steps.fail(BooleanMessages::invalidTriangulationData);
    triangulation.assign(byteCount / sizeof(std::uint32_t), 0);
    return steps.succeeded(mcGetConnectedComponentData(steps.context, fragment,
                                                       MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, byteCount,
                                                       triangulation.data(), nullptr),
                           "face triangulation copy");
}

// Whether the fragment is turned around: only a fragment below the cut mesh with its
// patch outside (codes 2 and 2) is; every other keeps MCUT's corner order.
bool fragmentReversed(const DispatchSteps& steps, McConnectedComponent fragment, bool& reverse)
{
    auto patchLocation = static_cast<std::int32_t>(MC_PATCH_LOCATION_UNDEFINED);
    auto fragmentLocation = static_cast<std::int32_t>(MC_FRAGMENT_LOCATION_UNDEFINED);
    if (!steps.succeeded(mcGetConnectedComponentData(steps.context, fragment,
                                                     MC_CONNECTED_COMPONENT_DATA_PATCH_LOCATION, sizeof patchLocation,
                                                     &patchLocation, nullptr),
                         "patch location"))
        return false;
    if (!steps.succeeded(mcGetConnectedComponentData(steps.context, fragment,
                                                     MC_CONNECTED_COMPONENT_DATA_FRAGMENT_LOCATION,
                                                     sizeof fragmentLocation, &fragmentLocation, nullptr),
                         "fragment location"))
        return false;
    reverse = fragmentLocation == static_cast<std::int32_t>(MC_FRAGMENT_LOCATION_BELOW) &&
              patchLocation == static_cast<std::int32_t>(MC_PATCH_LOCATION_OUTSIDE);
    return true;
}

// Appends the fragment's triangles rebased onto its vertex run, each corner checked to
// lie inside the fragment.
bool appendFragmentTriangles(const DispatchSteps& steps, const std::vector<std::uint32_t>& triangulation,
                             std::uint32_t base, std::uint64_t fragmentVertices, bool reverse, PrintMesh& assembled)
{
    MORVANE_INVARIANT(triangulation.size() % 3 == 0);
    const std::size_t firstTriangle = assembled.triangles.size();
    for (std::size_t i = 0; i < triangulation.size(); i += 3) {
        const std::uint32_t a = triangulation[i];
        const std::uint32_t b = triangulation[i + 1];
        const std::uint32_t c = triangulation[i + 2];
        if (a >= fragmentVertices || b >= fragmentVertices || c >= fragmentVertices)
            return steps.fail(BooleanMessages::invalidTriangleIndices);
        if (reverse)
            assembled.triangles.push_back({base + a, base + c, base + b});
        else
            assembled.triangles.push_back({base + a, base + b, base + c});
    }
    // Rebased, every corner of the fragment's triangles lies in its own run.
    MORVANE_INVARIANT(assembled.triangles.size() == firstTriangle + triangulation.size() / 3);
    MORVANE_INVARIANT(std::all_of(assembled.triangles.begin() + static_cast<std::ptrdiff_t>(firstTriangle),
                                  assembled.triangles.end(), [&](const Triangle& triangle) {
                                      return std::all_of(triangle.begin(), triangle.end(), [&](std::uint32_t corner) {
                                          return corner >= base && corner - base < fragmentVertices;
                                      });
                                  }));
    return true;
}

} // namespace

bool dispatchBoolean(const PrintMesh& source, const PrintMesh& operand, std::uint32_t filterFlags,
                     const char* operationName, PrintMesh* output, std::string* errorText)
{
    const BooleanProfile profile;
    const FlatOperand flatSource = flattened(source);
    const FlatOperand flatOperand = flattened(operand);

    McContext context = nullptr;
    if (mcCreateContext(&context, 0) != MC_NO_ERROR) {
        *errorText = BooleanMessages::contextCreationFailed;
        return false;
    }
    const McutContextRelease release{context};
#ifdef MORVANE_SYSTEM_MCUT
    // MCUT 1.3 runs each context's calls on a thread of its own, whose queue can miss a
    // call handed over while that thread is settling down to wait for its first one: the
    // dispatch then never returns, and only the worker's deadline ends it (seen in about one
    // run of five of a four-step union). A moment's pause lets the thread reach its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
#endif
    const DispatchSteps steps{context, operationName, errorText};

    std::vector<McConnectedComponent> fragments;
    if (!dispatchOperands(steps, flatSource, flatOperand, filterFlags) || !fragmentsOf(steps, fragments))
        return false;

    PrintMesh assembled;
    std::vector<std::uint32_t> triangulation;
    for (const McConnectedComponent fragment : fragments) {
        const auto base = static_cast<std::uint32_t>(assembled.vertices.size());
        std::uint64_t fragmentVertices = 0;
        bool reverse = false;
        if (!appendFragmentVertices(steps, fragment, profile, assembled, fragmentVertices) ||
            !fragmentTriangulation(steps, fragment, profile, assembled.triangles.size(), triangulation) ||
            !fragmentReversed(steps, fragment, reverse) ||
            !appendFragmentTriangles(steps, triangulation, base, fragmentVertices, reverse, assembled))
            return false;
    }

    output->vertices = std::move(assembled.vertices);
    output->triangles = std::move(assembled.triangles);
    return true;
}

} // namespace ZedirOruveved::detail
