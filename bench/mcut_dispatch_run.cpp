/*
 * Runs one Boolean through a table of five C entry points, so the same sequence can drive the
 * engine linked into this program or another implementation of the same calls. `flatten` turns a
 * `PrintMesh` into coordinate, index and face-size arrays, and `booleanFlags` picks the dispatch
 * flags for a preset. `runBoolean` then creates a context, dispatches both operands, queries the
 * fragments and copies each one's vertices and triangulation out, summing their counts. The calls
 * go in that order, and the context is released once it was created.
 */
#include "mcut_dispatch_run.h"

namespace ZedirOruveved::BenchmarkDispatch {

const EntryPoints& bundledEngine()
{
    // A function-local static, built once on first call and shared by every caller after that.
    static const EntryPoints entryPoints{&mcCreateContext, &mcDispatch, &mcGetConnectedComponents,
                                         &mcGetConnectedComponentData, &mcReleaseContext};
    return entryPoints;
}

McFlags booleanFlags(Engine::BooleanPreset preset)
{
    // Every preset asks for double vertex arrays and enforced general position. The presets differ
    // only in the filters: union keeps fragments above and sealed outside, difference above and
    // sealed inside, intersection below and sealed inside.
    constexpr McFlags exact = MC_DISPATCH_VERTEX_ARRAY_DOUBLE | MC_DISPATCH_ENFORCE_GENERAL_POSITION;
    switch (preset) {
    case Engine::BooleanPreset::Union:
        return exact | MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_OUTSIDE;
    case Engine::BooleanPreset::Difference:
        return exact | MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE;
    case Engine::BooleanPreset::Intersection:
        // Intersection, and any value outside the three cases, falls through to the flags after
        // the switch.
        break;
    }
    return exact | MC_DISPATCH_FILTER_FRAGMENT_LOCATION_BELOW | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE;
}

FlatMesh flatten(const PrintMesh& mesh)
{
    FlatMesh flat;
    for (const Point& p : mesh.vertices)
        flat.coordinates.insert(flat.coordinates.end(), {p.x, p.y, p.z});
    for (const Triangle& t : mesh.triangles)
        flat.indices.insert(flat.indices.end(), t.begin(), t.end());
    // Each face has three corners, so `sizes` is one 3 per triangle. For example, two triangles
    // give six indices and sizes {3, 3}.
    flat.sizes.assign(mesh.triangles.size(), 3);
    return flat;
}

DispatchOutput runBoolean(const EntryPoints& api, const FlatMesh& a, const FlatMesh& b, McFlags flags)
{
    McContext context = nullptr;
    // If the context cannot be created, all counts stay zero and no release is needed.
    if (api.createContext(&context, 0) != MC_NO_ERROR)
        return {};
    DispatchOutput output;
    const auto count = [](const FlatMesh& m) { return static_cast<std::uint32_t>(m.sizes.size()); };
    // The vertex count passed is coordinates divided by three; the face count is the number of
    // entries in `sizes`.
    if (api.dispatch(context, flags, a.coordinates.data(), a.indices.data(), a.sizes.data(),
                     static_cast<std::uint32_t>(a.coordinates.size() / 3), count(a), b.coordinates.data(),
                     b.indices.data(), b.sizes.data(), static_cast<std::uint32_t>(b.coordinates.size() / 3),
                     count(b)) == MC_NO_ERROR) {
        std::uint32_t fragments = 0;
        // The first call, with zero capacity and a null array, only reports the fragment count.
        // The second fills the handles, and it is skipped when there are none.
        api.connectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 0, nullptr, &fragments);
        std::vector<McConnectedComponent> handles(fragments);
        if (fragments > 0)
            api.connectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, fragments, handles.data(), nullptr);
        for (McConnectedComponent handle : handles) {
            McSize bytes = 0;
            // The same query-then-fill pattern reports sizes in bytes. Doubles are 8 bytes each,
            // so 96 bytes give 12 doubles, which are 4 vertices.
            api.connectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, 0, nullptr, &bytes);
            std::vector<double> coordinates(bytes / 8);
            api.connectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, bytes,
                                       coordinates.data(), nullptr);
            api.connectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, 0, nullptr,
                                       &bytes);
            // Triangulation indices are 4 bytes each, so 36 bytes give 9 indices, which are 3
            // triangles.
            std::vector<std::uint32_t> indices(bytes / 4);
            api.connectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, bytes,
                                       indices.data(), nullptr);
            output.vertices += coordinates.size() / 3;
            output.triangles += indices.size() / 3;
        }
    }
    // The context is released whether or not the dispatch succeeded; after a failed dispatch the
    // output stays at zero.
    api.releaseContext(context);
    return output;
}

} // namespace ZedirOruveved::BenchmarkDispatch
