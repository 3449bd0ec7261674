#pragma once
// A 3MF package: a zip archive whose "_rels/.rels" relationships name the start part,
// the model (normally "3D/3dmodel.model"). Only the relationships and the model are
// read; the content types, thumbnails and any other part are left alone. Every part is
// streamed under the zip archive's bounds and the guarded XML rules.

#include "three_mf_model.h"

#include <string>
#include <string_view>

namespace ZedirOruveved {

struct ThreeMfPackageReading {
    ThreeMfModel model;
    std::string problem; // why the package was refused; empty when model holds its model
};

// Reads the package held in `bytes` down to its model.
ThreeMfPackageReading readThreeMfPackage(std::string_view bytes);

} // namespace ZedirOruveved
