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
#include <type_traits>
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

// The operands go to MCUT as they lie in memory: a mesh's points are its vertex array
// (x, y, z doubles, one vertex after another) and its triangles its index array.
static_assert(sizeof(Point) == vertexBytes && std::is_standard_layout_v<Point>, "a point is three doubles");
static_assert(sizeof(Triangle) == triangleBytes, "a triangle is three 32-bit indices");

const double* vertexArray(const PrintMesh& mesh)
{
    return mesh.vertices.empty() ? nullptr : &mesh.vertices.front().x;
}

double* vertexArray(std::vector<Point>& vertices, std::size_t first)
{
    return &vertices[first].x;
}

const std::uint32_t* indexArray(const PrintMesh& mesh)
{
    return mesh.triangles.empty() ? nullptr : mesh.triangles.front().data();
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

// One operand as MCUT's input arrays: the mesh's own coordinates and corner indices, and
// the corner count of every face (always 3), the one array made for MCUT.
struct FlatOperand {
    const double* vertices = nullptr;
    const std::uint32_t* indices = nullptr;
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
                   source.vertices, source.indices, source.faceSizes.data(), source.vertexCount, source.faceCount,
                   operand.vertices, operand.indices, operand.faceSizes.data(), operand.vertexCount, operand.faceCount),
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
// of the assembled mesh: MCUT writes them straight into the mesh's vertex array.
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
    // The size check above keeps the run's end within the profile, and so within 32 bits.
    const std::size_t base = assembled.vertices.size();
    assembled.vertices.resize(base + fragmentVertices);
    double* coordinates = vertexArray(assembled.vertices, base);
    if (!steps.succeeded(mcGetConnectedComponentData(steps.context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE,
                                                     byteCount, coordinates, nullptr),
                         "vertices"))
        return false;
    for (std::size_t i = 0; i < 3 * fragmentVertices; ++i) {
        // Written so that a NaN fails too.
        if (!(std::fabs(coordinates[i]) <= std::numeric_limits<double>::max()))
            return steps.fail(BooleanMessages::nonFiniteVertexData);
    }
    MORVANE_INVARIANT(assembled.vertices.size() == base + fragmentVertices);
    return true;
}

// Appends the fragment's triangles as MCUT gives them, 3 corner indices each, local to
// the fragment: MCUT writes them straight into the mesh's triangle array.
bool appendFragmentTriangulation(const DispatchSteps& steps, McConnectedComponent fragment,
                                 const BooleanProfile& profile, PrintMesh& assembled)
{
    McSize byteCount = 0;
    if (!steps.succeeded(mcGetConnectedComponentData(steps.context, fragment,
                                                     MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, 0, nullptr,
                                                     &byteCount),
                         "face triangulation size query"))
        return false;
    if (byteCount == 0 || byteCount % triangleBytes != 0 ||
        assembled.triangles.size() + byteCount / triangleBytes > profile.maxTriangles)
        return steps.fail(BooleanMessages::invalidTriangulationData);
    const std::size_t first = assembled.triangles.size();
    assembled.triangles.resize(first + byteCount / triangleBytes);
    return steps.succeeded(mcGetConnectedComponentData(steps.context, fragment,
                                                       MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, byteCount,
                                                       assembled.triangles[first].data(), nullptr),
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

// Rebases the fragment's triangles, from `firstTriangle` on, onto its vertex run, each
// corner checked to lie inside the fragment.
bool rebaseFragmentTriangles(const DispatchSteps& steps, std::size_t firstTriangle, std::uint32_t base,
                             std::uint64_t fragmentVertices, bool reverse, PrintMesh& assembled)
{
    for (std::size_t t = firstTriangle; t < assembled.triangles.size(); ++t) {
        Triangle& triangle = assembled.triangles[t];
        const std::uint32_t a = triangle[0];
        const std::uint32_t b = triangle[1];
        const std::uint32_t c = triangle[2];
        if (a >= fragmentVertices || b >= fragmentVertices || c >= fragmentVertices)
            return steps.fail(BooleanMessages::invalidTriangleIndices);
        if (reverse)
            triangle = {base + a, base + c, base + b};
        else
            triangle = {base + a, base + b, base + c};
    }
    // Rebased, every corner of the fragment's triangles lies in its own run.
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
    for (const McConnectedComponent fragment : fragments) {
        const auto base = static_cast<std::uint32_t>(assembled.vertices.size());
        const std::size_t firstTriangle = assembled.triangles.size();
        std::uint64_t fragmentVertices = 0;
        bool reverse = false;
        if (!appendFragmentVertices(steps, fragment, profile, assembled, fragmentVertices) ||
            !appendFragmentTriangulation(steps, fragment, profile, assembled) ||
            !fragmentReversed(steps, fragment, reverse) ||
            !rebaseFragmentTriangles(steps, firstTriangle, base, fragmentVertices, reverse, assembled))
            return false;
    }

    output->vertices = std::move(assembled.vertices);
    output->triangles = std::move(assembled.triangles);
    return true;
}

} // namespace ZedirOruveved::detail
