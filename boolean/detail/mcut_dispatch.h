#pragma once
// The only code that talks to MCUT. dispatchBoolean flattens the source (MCUT's source
// mesh) and the operand (MCUT's cut mesh), runs one dispatch with the caller's fragment
// filter, and assembles every fragment MCUT returns, in MCUT's order, into one mesh.
// Each fragment's vertices form one contiguous run of the assembled mesh and its
// triangles refer only to that run. Nothing is trusted: every size is checked against
// the BooleanProfile limits before a buffer is sized from it, every coordinate must be
// finite and every index must lie inside its own fragment.
//
// Private to the Boolean pipeline: include from exactly one source file.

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
#include <utility>
#include <vector>

namespace ZedirOruveved {
namespace {

// The bytes MCUT hands back per assembled vertex (x, y, z doubles) and per triangle (three
// 32-bit corner indices).
constexpr McSize vertexBytes = 3 * sizeof(double);
constexpr McSize triangleBytes = 3 * sizeof(std::uint32_t);

// Assembled indices are 32-bit: every vertex the profile admits must be numbered by one.
static_assert(BooleanProfile{}.maxVertices <= std::numeric_limits<std::uint32_t>::max());

// x, y, z of each vertex in order: 3·V doubles.
inline std::vector<double> vertexArray(const PrintMesh& mesh)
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
inline std::vector<std::uint32_t> indexArray(const PrintMesh& mesh)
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
inline std::string mcutStepFailure(const char* operationName, const char* step, McResult result)
{
    const auto code = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
    return BooleanMessages::backendStepFailure(operationName, step, code);
}

// Runs one MCUT Boolean and assembles every fragment it returns into one mesh.
// - Returns true and replaces *output wholly on success; *errorText is then untouched.
// - Returns false and assigns exactly one message to *errorText on failure; *output is
//   then untouched and nothing assembled so far survives.
// - Tests each size against `profile` before allocating for it.
// - Releases the MCUT context exactly once after a successful creation, also when an
//   allocation failure leaves the function as an exception; never after a failed one.
inline bool dispatchBoolean(const PrintMesh& source, const PrintMesh& operand, std::uint32_t filterFlags,
                            const char* operationName, PrintMesh* output, std::string* errorText)
{
    const BooleanProfile profile;

    const std::vector<double> sourceVertices = vertexArray(source);
    const std::vector<double> operandVertices = vertexArray(operand);
    const std::vector<std::uint32_t> sourceIndices = indexArray(source);
    const std::vector<std::uint32_t> operandIndices = indexArray(operand);
    const std::vector<std::uint32_t> sourceFaceSizes(source.triangles.size(), 3);
    const std::vector<std::uint32_t> operandFaceSizes(operand.triangles.size(), 3);

    McContext context = nullptr;
    if (mcCreateContext(&context, 0) != MC_NO_ERROR) {
        *errorText = "MCUT context creation failed";
        return false;
    }
    const McutContextRelease release{context};

    auto stepSucceeded = [&](McResult result, const char* step) {
        if (result == MC_NO_ERROR)
            return true;
        *errorText = mcutStepFailure(operationName, step, result);
        return false;
    };

    if (!stepSucceeded(mcDispatch(context, filterFlags | MC_DISPATCH_VERTEX_ARRAY_DOUBLE | MC_DISPATCH_ENFORCE_GENERAL_POSITION,
                                  sourceVertices.data(), sourceIndices.data(), sourceFaceSizes.data(),
                                  static_cast<std::uint32_t>(source.vertices.size()),
                                  static_cast<std::uint32_t>(source.triangles.size()), operandVertices.data(),
                                  operandIndices.data(), operandFaceSizes.data(),
                                  static_cast<std::uint32_t>(operand.vertices.size()),
                                  static_cast<std::uint32_t>(operand.triangles.size())),
                       BooleanMessages::dispatchStep.data()))
        return false;

    std::uint32_t fragmentCount = 0;
    if (!stepSucceeded(
            mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 0, nullptr, &fragmentCount),
            BooleanMessages::fragmentCountStep.data()))
        return false;
    if (fragmentCount == 0) {
        *errorText = BooleanMessages::noFragments;
        return false;
    }
    std::vector<McConnectedComponent> fragments(fragmentCount, nullptr);
    if (!stepSucceeded(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, fragmentCount,
                                                fragments.data(), nullptr),
                       BooleanMessages::fragmentsStep.data()))
        return false;

    PrintMesh assembled;
    for (const McConnectedComponent fragment : fragments) {
        McSize byteCount = 0;
        if (!stepSucceeded(
                mcGetConnectedComponentData(context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, 0, nullptr, &byteCount),
                "vertex size query"))
            return false;
        const std::uint64_t fragmentVertices = byteCount / vertexBytes;
        if (byteCount == 0 || byteCount % vertexBytes != 0 ||
            assembled.vertices.size() + fragmentVertices > profile.maxVertices) {
            *errorText = "MCUT returned invalid or excessive vertex data";
            return false;
        }
        std::vector<double> coordinates(byteCount / sizeof(double), 0.0);
        if (!stepSucceeded(mcGetConnectedComponentData(context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, byteCount,
                                                       coordinates.data(), nullptr),
                           "vertices"))
            return false;
        for (const double coordinate : coordinates) {
            // Written so that a NaN fails too.
            if (!(std::fabs(coordinate) <= std::numeric_limits<double>::max())) {
                *errorText = "MCUT returned non-finite vertex data";
                return false;
            }
        }
        // The fragment's vertices become the run [base, base + fragmentVertices) of the
        // assembled mesh; the size check above keeps the run's end within the profile.
        MORVANE_INVARIANT(coordinates.size() == 3 * fragmentVertices);
        MORVANE_INVARIANT(assembled.vertices.size() + fragmentVertices <= profile.maxVertices);
        const auto base = static_cast<std::uint32_t>(assembled.vertices.size());
        for (std::size_t i = 0; i < coordinates.size(); i += 3)
            assembled.vertices.push_back({coordinates[i], coordinates[i + 1], coordinates[i + 2]});
        coordinates = {};
        MORVANE_INVARIANT(assembled.vertices.size() == base + fragmentVertices);

        if (!stepSucceeded(
                mcGetConnectedComponentData(context, fragment, MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, 0, nullptr, &byteCount),
                "face triangulation size query"))
            return false;
        if (byteCount == 0 || byteCount % triangleBytes != 0 ||
            assembled.triangles.size() + byteCount / triangleBytes > profile.maxTriangles) {
            *errorText = "MCUT returned invalid or excessive triangulation data";
            return false;
        }
        std::vector<std::uint32_t> triangulation(byteCount / sizeof(std::uint32_t), 0);
        if (!stepSucceeded(mcGetConnectedComponentData(context, fragment, MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, byteCount,
                                                       triangulation.data(), nullptr),
                           "face triangulation copy"))
            return false;

        auto patchLocation = static_cast<std::int32_t>(MC_PATCH_LOCATION_UNDEFINED);
        auto fragmentLocation = static_cast<std::int32_t>(MC_FRAGMENT_LOCATION_UNDEFINED);
        if (!stepSucceeded(mcGetConnectedComponentData(context, fragment, MC_CONNECTED_COMPONENT_DATA_PATCH_LOCATION,
                                                       sizeof patchLocation, &patchLocation, nullptr),
                           "patch location"))
            return false;
        if (!stepSucceeded(mcGetConnectedComponentData(context, fragment, MC_CONNECTED_COMPONENT_DATA_FRAGMENT_LOCATION,
                                                       sizeof fragmentLocation, &fragmentLocation, nullptr),
                           "fragment location"))
            return false;
        // Only a fragment below the cut mesh with its patch outside (codes 2 and 2) is
        // turned around; every other keeps MCUT's corner order.
        const bool reverse = fragmentLocation == static_cast<std::int32_t>(MC_FRAGMENT_LOCATION_BELOW) &&
                             patchLocation == static_cast<std::int32_t>(MC_PATCH_LOCATION_OUTSIDE);

        MORVANE_INVARIANT(triangulation.size() % 3 == 0);
        const std::size_t firstTriangle = assembled.triangles.size();
        for (std::size_t i = 0; i < triangulation.size(); i += 3) {
            const std::uint32_t a = triangulation[i];
            const std::uint32_t b = triangulation[i + 1];
            const std::uint32_t c = triangulation[i + 2];
            if (a >= fragmentVertices || b >= fragmentVertices || c >= fragmentVertices) {
                *errorText = "MCUT returned invalid triangle indices";
                return false;
            }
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
    }

    output->vertices = std::move(assembled.vertices);
    output->triangles = std::move(assembled.triangles);
    return true;
}

} // namespace
} // namespace ZedirOruveved
