#pragma once
// The mesh a 3MF model hands on: its whole build, every item's object with its transform
// applied, items concatenated in build order. An object made of components contributes
// each component's object under the component's transform, then its own placement;
// meshes come in file order within an object. Vertex and triangle order inside each
// mesh are the file's, so a model of one untransformed object gives its mesh bit for bit.
// - Refused: a build without items, an item or component naming an object the model
//   does not define, components that contain their own object, components nested more
//   than ThreeMfLimits::maximumComponentDepth deep, and a build that would expand (by
//   placing objects many times) beyond ThreeMfLimits' counts.

#include "three_mf_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZedirOruveved {

namespace ThreeMfLimits {
constexpr int maximumComponentDepth = 32;
// The built mesh's vertices, triangles and object placements each stay within this
// count, however often the file places one object: it bounds memory and time.
constexpr std::uint64_t maximumBuildCount = std::uint64_t{1} << 26;
} // namespace ThreeMfLimits

struct ThreeMfBuild {
    PrintMesh mesh;
    std::uint64_t items = 0; // the build items the mesh holds
    // With the items apart: each build item's mesh on its own, in build order (`mesh` stays empty).
    std::vector<PrintMesh> itemMeshes;
    std::string problem; // why the model was refused; the meshes are then empty
};

// The build of `model`, whose meshes it may move from; with `itemsApart`, one mesh per
// build item instead of all of them in one.
ThreeMfBuild buildThreeMfMesh(ThreeMfModel& model, bool itemsApart = false);

} // namespace ZedirOruveved
