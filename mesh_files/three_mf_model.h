#pragma once
// What the model part of a 3MF package holds, as far as geometry goes: its unit, its
// objects (each a triangle mesh or a list of components, that is other objects placed
// by a transform) and its build (the items to make, each an object placed by a
// transform). Object ids are the file's own; vertex indices in an object's mesh are
// below its vertex count (the parser checks that). Materials, colours, metadata and
// anything of an extension are not kept.

#include "length_unit.h"
#include "three_mf_transform.h"

#include "geometry/print_mesh.h"

#include <cstdint>
#include <vector>

namespace ZedirOruveved {

struct ThreeMfComponent {
    std::uint32_t objectId = 0;
    ThreeMfTransform transform;
};

struct ThreeMfObject {
    std::uint32_t id = 0;
    bool hasMesh = false; // false: the object is made of its components
    PrintMesh mesh;
    std::vector<ThreeMfComponent> components;
};

struct ThreeMfBuildItem {
    std::uint32_t objectId = 0;
    ThreeMfTransform transform;
};

struct ThreeMfModel {
    LengthUnit unit = LengthUnit::Millimeter;
    std::vector<ThreeMfObject> objects;  // in file order
    std::vector<ThreeMfBuildItem> items; // in build order
};

} // namespace ZedirOruveved
