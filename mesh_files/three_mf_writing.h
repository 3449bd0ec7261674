#pragma once
// Writing a PrintMesh as a minimal 3MF package: "[Content_Types].xml", "_rels/.rels"
// naming "3D/3dmodel.model", and the model with one object (id 1, the mesh in mesh
// order) and one build item without a transform; or several meshes as one package, an
// object (ids from 1, in order) and an untransformed build item each. Coordinates are
// written in the shortest form that reads back to the same double, straight into one
// buffer; the parts are deflated at the fastest level.

#include "length_unit.h"

#include "geometry/print_mesh.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace ZedirOruveved {

// The package's bytes; empty with `problem` set when the mesh has a corner index past its
// vertices or a coordinate that is not finite (3MF can hold neither).
QByteArray threeMfBytes(const PrintMesh& mesh, LengthUnit unit, std::string& problem);

// The package of every mesh of `objects` as an object and a build item of its own, with
// the same refusals.
QByteArray threeMfBytes(const std::vector<const PrintMesh*>& objects, LengthUnit unit, std::string& problem);

} // namespace ZedirOruveved
