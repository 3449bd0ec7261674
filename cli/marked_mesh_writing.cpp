/*
 * Builds an ASCII PLY text of a mesh with one colour per face and writes it to disk through an
 * atomic file write. markedMeshBytes counts the drawable faces first, because the header has to
 * state the face count before any face line is written. writeMarkedMesh only hands those bytes to
 * writeFileAtomically and returns its problem text.
 */
#include "marked_mesh_writing.h"

#include "geometry/invariant.h"
#include "mesh_files/atomic_file_writing.h"

#include <charconv>
#include <string>

namespace ZedirOruveved {
namespace {

void appendNumber(std::string& text, double value)
{
    char buffer[32];
    // The shortest text that reads back to the same double; "nan" and "inf" as they are.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // When to_chars fails, the range from buffer to buffer is empty, so nothing is appended rather
    // than a partial number.
    text.append(buffer, error == std::errc() ? end : buffer);
}

} // namespace

QByteArray markedMeshBytes(const PrintMesh& mesh, const std::vector<FaceMark>& marks)
{
    MORVANE_INVARIANT(marks.size() == mesh.triangles.size());
    std::size_t drawn = 0;
    // Each mark other than InvalidIndex adds 1. This count goes into the header's "element face"
    // line, so it must equal the number of faces that the loop below writes.
    for (const FaceMark mark : marks)
        drawn += mark != FaceMark::InvalidIndex;
    std::string text;
    // Allows 64 bytes per vertex or face line plus 512 for the header. For example, 1000 vertices
    // and 2000 drawn faces reserve 192512 bytes.
    text.reserve(64 * (mesh.vertices.size() + drawn) + 512);
    text += "ply\nformat ascii 1.0\ncomment faces coloured by the mesh analysis:";
    for (const FaceMark mark : allFaceMarks) {
        if (mark == FaceMark::InvalidIndex)
            continue;
        text += std::string(" ") + faceMarkColourName(mark) + " " + faceMarkMeaning(mark) + ";";
    }
    text += "\nelement vertex " + std::to_string(mesh.vertices.size()) +
            "\nproperty double x\nproperty double y\nproperty double z\n"
            "element face " + std::to_string(drawn) +
            "\nproperty list uchar uint vertex_indices\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
            "end_header\n";
    for (const Point& p : mesh.vertices) {
        appendNumber(text, p.x);
        text += ' ';
        appendNumber(text, p.y);
        text += ' ';
        appendNumber(text, p.z);
        text += '\n';
    }
    for (std::size_t face = 0; face < mesh.triangles.size(); ++face) {
        // This skips exactly the faces left out of `drawn`, which keeps the header's face count
        // true.
        if (marks[face] == FaceMark::InvalidIndex)
            continue;
        const Triangle& t = mesh.triangles[face];
        const Colour colour = faceMarkColour(marks[face]);
        text += "3 " + std::to_string(t[0]) + ' ' + std::to_string(t[1]) + ' ' + std::to_string(t[2]) + ' ' +
                std::to_string(colour.red) + ' ' + std::to_string(colour.green) + ' ' + std::to_string(colour.blue) +
                '\n';
    }
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string writeMarkedMesh(const QString& path, const PrintMesh& mesh, const std::vector<FaceMark>& marks)
{
    return writeFileAtomically(path, markedMeshBytes(mesh, marks));
}

} // namespace ZedirOruveved
