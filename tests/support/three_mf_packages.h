#pragma once
// 3MF packages built by the tests themselves: well-formed ones of a few real shapes, and a
// table of hostile ones, each with the words its refusal must hold. Archives are made
// with the product's own zip writer and then damaged byte by byte where a case needs it.

#include "geometry/print_mesh.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace ZedirOruveved::ThreeMfPackages {

// The shortest text that reads back to `value`.
std::string exact(double value);

// `<object id="..."><mesh>...</mesh></object>` for `mesh`, coordinates written exactly.
std::string meshObject(std::uint32_t id, const PrintMesh& mesh);

// A model part: `<model>` of the core namespace with `modelAttributes` (e.g. unit="inch")
// around `content` (resources and build).
std::string model(const std::string& content, const std::string& modelAttributes = {});

// A package of content types, relationships and `modelXml` as "3D/3dmodel.model",
// deflated or stored.
QByteArray package(const std::string& modelXml, bool deflate = true);

// How a writer that streams lays out an entry's local header: the sizes and CRC follow
// the data in a data descriptor, and the local header holds zeros (streaming writers) or,
// as Info-ZIP's "zip -fd" writes, the inflated size beside a zero CRC and compressed size.
enum class DescriptorStyle { Streaming, InfoZip };

// The package of `package` written the way such a writer does: every part deflated and
// followed by a data descriptor, built byte by byte here (no zip library writes it).
QByteArray streamedPackage(const std::string& modelXml, DescriptorStyle style);

// The package of one object holding `mesh` and one build item naming it.
QByteArray singleObject(const PrintMesh& mesh, const std::string& modelAttributes = {});

struct HostileCase {
    std::string name;
    QByteArray bytes;
    std::string problem; // words the one-line refusal must hold
};

// Every way of a file to be refused that the reader defends against.
std::vector<HostileCase> hostileCases();

} // namespace ZedirOruveved::ThreeMfPackages
