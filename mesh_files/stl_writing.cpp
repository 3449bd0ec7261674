/*
 * Serializes a PrintMesh as binary or ASCII STL and hands the bytes to a caller's sink in batches,
 * so the file is never built whole. Both writers walk the triangles in order, look up each corner
 * in the vertex list, and get the facet normal from facetNormal, which tests collinearity exactly
 * with CGAL. The binary writer fills a header, then reuses one buffer of up to 4096 facets,
 * encoding every value through putFloats and putWord. binaryStlBytes collects those pieces into a
 * single QByteArray.
 */
#include "stl_writing.h"

#include "binary_stl_layout.h"
#include "mesh_format_writers.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

namespace ZedirOruveved {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

constexpr std::string_view headerText = "FileType: Binary";
constexpr std::string_view attributeBytes = "  ";

// Writes the word's four bytes least significant first, as binary STL needs, whatever the host's
// byte order: on a big-endian host the swap turns 0x01020304 into the bytes 04 03 02 01. Returns
// the position just past them so that calls chain.
char* putWord(char* at, std::uint32_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap32(word);
    std::memcpy(at, &word, 4);
    return at + 4;
}

char* putFloats(char* at, double x, double y, double z)
{
    // Each coordinate is narrowed to float and its IEEE bits are written as one word, so any
    // precision beyond float is lost here.
    at = putWord(at, std::bit_cast<std::uint32_t>(static_cast<float>(x)));
    at = putWord(at, std::bit_cast<std::uint32_t>(static_cast<float>(y)));
    return putWord(at, std::bit_cast<std::uint32_t>(static_cast<float>(z)));
}

// The facet's unit normal; (1, 0, 0) where its corners are collinear. The exact
// collinearity test decides, so a sliver keeps its computed normal.
Kernel::Vector_3 facetNormal(const Point& a, const Point& b, const Point& c)
{
    const Kernel::Point_3 p(a.x, a.y, a.z);
    const Kernel::Point_3 q(b.x, b.y, b.z);
    const Kernel::Point_3 r(c.x, c.y, c.z);
    // Otherwise the normal's direction follows the corner order a, b, c.
    return CGAL::collinear(p, q, r) ? Kernel::Vector_3(1, 0, 0) : CGAL::unit_normal(p, q, r);
}

} // namespace

// With 10000 triangles the header goes out first, then pieces of 4096, 4096 and 1808 facets. An
// empty mesh yields only the header, with a count of zero.
bool writeBinaryStl(const PrintMesh& mesh, const std::function<bool(std::string_view bytes)>& put)
{
    using namespace BinaryStlLayout;
    constexpr std::size_t facetsPerPiece = 4096;
    std::array<char, headerBytes> header{};
    // The array starts zeroed. Spaces fill the text area before the text overwrites its start, and
    // the facet count follows at the text area's end.
    std::memset(header.data(), ' ', headerTextBytes);
    std::memcpy(header.data(), headerText.data(), headerText.size());
    putWord(header.data() + headerTextBytes, static_cast<std::uint32_t>(mesh.triangles.size()));
    if (!put(std::string_view(header.data(), header.size())))
        return false;
    std::vector<char> piece(facetsPerPiece * facetBytes);
    for (std::size_t pieceStart = 0; pieceStart < mesh.triangles.size(); pieceStart += facetsPerPiece) {
        const std::size_t pieceEnd = std::min(mesh.triangles.size(), pieceStart + facetsPerPiece);
        char* at = piece.data();
        for (std::size_t k = pieceStart; k < pieceEnd; ++k) {
            const Triangle& triangle = mesh.triangles[k];
            const Point& a = mesh.vertices[triangle[0]];
            const Point& b = mesh.vertices[triangle[1]];
            const Point& c = mesh.vertices[triangle[2]];
            const Kernel::Vector_3 normal = facetNormal(a, b, c);
            at = putFloats(at, normal.x(), normal.y(), normal.z());
            at = putFloats(at, a.x, a.y, a.z);
            at = putFloats(at, b.x, b.y, b.z);
            at = putFloats(at, c.x, c.y, c.z);
            std::memcpy(at, attributeBytes.data(), attributeBytes.size());
            at += attributeBytes.size();
        }
        // The last piece is usually shorter, so its length comes from where writing stopped, not
        // from the buffer's size.
        if (!put(std::string_view(piece.data(), static_cast<std::size_t>(at - piece.data()))))
            return false;
    }
    return true;
}

bool MeshFormatWriters::writeAsciiStl(const PrintMesh& mesh, const PieceWriter::Sink& put)
{
    constexpr std::string_view outerLoop = "\nouter loop\n";
    constexpr std::string_view vertex = "vertex ";
    constexpr std::string_view facetEnd = "endloop\nendfacet\n";
    // An upper bound on one facet's text: 13 for "facet normal ", the fixed lines, "vertex " plus
    // a line feed per corner, and 12 numbers, each at most longestDouble characters plus a
    // separator.
    constexpr std::size_t facetText =
        13 + outerLoop.size() + 3 * (vertex.size() + 1) + facetEnd.size() + 12 * (PutText::longestDouble + 1);
    PieceWriter writer(put);
    writer.text("solid\n");
    for (const Triangle& triangle : mesh.triangles) {
        const Point& a = mesh.vertices[triangle[0]];
        const Point& b = mesh.vertices[triangle[1]];
        const Point& c = mesh.vertices[triangle[2]];
        const Kernel::Vector_3 normal = facetNormal(a, b, c);
        // Room for the longest possible facet is requested up front and the text is written
        // straight into it; commit takes the point where writing ended. Failure is checked after
        // every facet, so a refusing sink stops the loop early.
        char* at = PutText::text(writer.room(facetText), "facet normal ");
        at = PutText::text(PutText::numbers(at, normal.x(), normal.y(), normal.z()), outerLoop);
        for (const Point* corner : {&a, &b, &c})
            at = PutText::character(PutText::numbers(PutText::text(at, vertex), corner->x, corner->y, corner->z), '\n');
        writer.commit(PutText::text(at, facetEnd));
        if (writer.failed())
            return false;
    }
    writer.text("endsolid\n");
    return writer.finish();
}

QByteArray binaryStlBytes(const PrintMesh& mesh)
{
    QByteArray bytes;
    // Reserved at the header plus one facet size per triangle. The sink never refuses, so the
    // result of writeBinaryStl needs no check.
    bytes.reserve(
        static_cast<qsizetype>(BinaryStlLayout::headerBytes + BinaryStlLayout::facetBytes * mesh.triangles.size()));
    writeBinaryStl(mesh, [&bytes](std::string_view piece) {
        bytes.append(piece.data(), static_cast<qsizetype>(piece.size()));
        return true;
    });
    return bytes;
}

} // namespace ZedirOruveved
