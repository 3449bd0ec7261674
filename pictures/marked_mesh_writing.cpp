/*
 * Builds the ASCII PLY text of a mesh coloured by its face marks, and writes it through the atomic
 * file writer. markedMeshBytes counts faces first to size the header, then writes the grey shared
 * vertices, the coloured copies of the marked faces' corners, and the faces. The copies and the
 * face list walk the faces in the same order with the same skips, which is what makes each marked
 * face's new indices point at its own copies.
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
    // On an error the range is empty and no digits are appended.
    text.append(buffer, error == std::errc() ? end : buffer);
}

void appendVertex(std::string& text, const Point& p, Colour colour)
{
    appendNumber(text, p.x);
    text += ' ';
    appendNumber(text, p.y);
    text += ' ';
    appendNumber(text, p.z);
    text += ' ' + std::to_string(colour.red) + ' ' + std::to_string(colour.green) + ' ' + std::to_string(colour.blue) +
            '\n';
}

} // namespace

QByteArray markedMeshBytes(const PrintMesh& mesh, const std::vector<FaceMark>& marks)
{
    MORVANE_INVARIANT(marks.size() == mesh.triangles.size());
    // drawn counts the faces written to the face element; unshared counts those that also need
    // three vertex copies each.
    std::size_t drawn = 0;
    std::size_t unshared = 0;
    for (const FaceMark mark : marks) {
        drawn += mark != FaceMark::InvalidIndex;
        unshared += mark != FaceMark::InvalidIndex && mark != FaceMark::Clean;
    }
    std::string text;
    // About 80 bytes per vertex or face line plus room for the header: 1000 vertices, 10 marked
    // faces and 500 drawn faces reserve 80 × 1530 + 1024 = 123424 bytes.
    text.reserve(80 * (mesh.vertices.size() + 3 * unshared + drawn) + 1024);
    text += "ply\nformat ascii 1.0\ncomment faces coloured by the mesh analysis:";
    // The header comment names every colour a written face can have; InvalidIndex is skipped
    // because its faces are never written.
    for (const FaceMark mark : allFaceMarks) {
        if (mark == FaceMark::InvalidIndex)
            continue;
        text += std::string(" ") + faceMarkColourName(mark) + " " + faceMarkMeaning(mark) + ";";
    }
    text += "\ncomment the first " + std::to_string(mesh.vertices.size()) +
            " vertices are the mesh's own; every marked face has three more of its own after them, in its colour"
            "\nelement vertex " +
            std::to_string(mesh.vertices.size() + 3 * unshared) +
            "\nproperty double x\nproperty double y\nproperty double z\nproperty uchar red\nproperty uchar "
            "green\nproperty uchar blue\n"
            "element face " +
            std::to_string(drawn) +
            "\nproperty list uchar uint vertex_indices\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
            "end_header\n";
    const Colour clean = faceMarkColour(FaceMark::Clean);
    for (const Point& p : mesh.vertices)
        appendVertex(text, p, clean);
    // The copies follow the mesh's own vertices, three per marked face, in face order.
    for (std::size_t face = 0; face < mesh.triangles.size(); ++face) {
        if (marks[face] == FaceMark::InvalidIndex || marks[face] == FaceMark::Clean)
            continue;
        for (const std::uint32_t corner : mesh.triangles[face])
            appendVertex(text, mesh.vertices[corner], faceMarkColour(marks[face]));
    }
    // next starts just past the mesh's vertices: with 4 vertices and face 1 the first marked face,
    // face 1 is written as 3 4 5 6 and the next marked face as 7 8 9.
    auto next = static_cast<std::uint64_t>(mesh.vertices.size());
    for (std::size_t face = 0; face < mesh.triangles.size(); ++face) {
        if (marks[face] == FaceMark::InvalidIndex)
            continue;
        Triangle corners = mesh.triangles[face];
        if (marks[face] != FaceMark::Clean) {
            // A marked face uses its own copies of its corners, so a viewer that colours
            // by vertex shows it in its colour without bleeding into the faces around it.
            for (std::uint32_t& corner : corners)
                corner = static_cast<std::uint32_t>(next++);
        }
        const Colour colour = faceMarkColour(marks[face]);
        text += "3 " + std::to_string(corners[0]) + ' ' + std::to_string(corners[1]) + ' ' +
                std::to_string(corners[2]) + ' ' + std::to_string(colour.red) + ' ' + std::to_string(colour.green) +
                ' ' + std::to_string(colour.blue) + '\n';
    }
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string writeMarkedMesh(const QString& path, const PrintMesh& mesh, const std::vector<FaceMark>& marks)
{
    return writeFileAtomically(path, markedMeshBytes(mesh, marks));
}

} // namespace ZedirOruveved
