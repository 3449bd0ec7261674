// STL: a binary file is an 80-byte header, a 32-bit little-endian facet count and 50
// bytes per facet (normal, three corners as 32-bit floats, two attribute bytes); an ASCII
// file is "solid ... facet normal ... outer loop vertex x y z ... endloop endfacet ...
// endsolid", its keywords in any case ("SOLID" too). Some binary files start their header
// with "solid" too, so a file whose size matches its facet count exactly is binary
// whatever its first bytes say.

#include "binary_stl_layout.h"
#include "mesh_format_readers.h"
#include "piece_reader.h"
#include "text_cursor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace ZedirOruveved::MeshFormatReaders {
namespace {

using BinaryStlLayout::facetBytes;
using BinaryStlLayout::headerBytes;

// Whether the text starts with "solid" after blanks, tabs and line ends; moves the cursor
// past those.
bool startsWithSolid(TextCursor& cursor)
{
    for (;;) {
        while (cursor.position != cursor.end &&
               (*cursor.position == ' ' || *cursor.position == '\t' || *cursor.position == '\r'))
            ++cursor.position;
        if (cursor.position == cursor.end || *cursor.position != '\n')
            break;
        TextScanning::nextLine(cursor);
    }
    const auto held = static_cast<std::size_t>(cursor.end - cursor.position);
    return TextScanning::sameWordAnyCase(std::string_view(cursor.position, std::min<std::size_t>(held, 5)), "solid");
}

// Corners merge on the bit patterns of their coordinates (the 32-bit floats of a binary
// file, the doubles an ASCII file's numbers parse to): only bit-identical corners are the
// same vertex. The table's slots each hold a corner's three coordinate words beside its
// vertex index, so that a probe that finds its slot needs no second load. Corners come in
// file order, so the slots of the corners a few facets ahead are prefetched while the
// current ones are merged: the table is far larger than the caches, and the loads of the
// next corners overlap instead of queueing.
template <typename Word> struct CornerSlot {
    std::array<Word, 3> bits;
    std::uint32_t vertexPlusOne; // 0: empty
};

std::uint64_t cornerHash(const std::array<std::uint32_t, 3>& bits)
{
    std::uint64_t hash = ((std::uint64_t{bits[0]} << 32) | bits[1]) * 0x9E3779B97F4A7C15ull;
    hash ^= std::uint64_t{bits[2]} * 0xC2B2AE3D27D4EB4Full;
    hash ^= hash >> 31;
    return hash * 0xFF51AFD7ED558CCDull;
}

std::uint64_t cornerHash(const std::array<std::uint64_t, 3>& bits)
{
    std::uint64_t hash = bits[0] * 0x9E3779B97F4A7C15ull;
    hash = (hash ^ (hash >> 29) ^ bits[1]) * 0xC2B2AE3D27D4EB4Full;
    hash = (hash ^ (hash >> 31) ^ bits[2]) * 0xFF51AFD7ED558CCDull;
    return hash ^ (hash >> 32);
}

template <typename Word> Point cornerPoint(const std::array<Word, 3>& bits)
{
    using Real = std::conditional_t<sizeof(Word) == 4, float, double>;
    return Point{std::bit_cast<Real>(bits[0]), std::bit_cast<Real>(bits[1]), std::bit_cast<Real>(bits[2])};
}

template <typename Word> class CornerTable {
  public:
    using Bits = std::array<Word, 3>;

    CornerTable(std::vector<Point>& vertices, std::size_t expectedVertices) : vertices_(vertices)
    {
        resize(expectedVertices);
    }

    // Where `hash` starts probing; prefetched ahead of add.
    const CornerSlot<Word>* home(std::uint64_t hash) const { return &slots_[hash >> shift_]; }

    std::uint32_t add(const Bits& bits, std::uint64_t hash)
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash >> shift_;; slot = (slot + 1) & mask) {
            CornerSlot<Word>& entry = slots_[slot];
            if (entry.vertexPlusOne == 0) {
                if (2 * (vertices_.size() + 1) > slots_.size()) {
                    grow();
                    return add(bits, hash);
                }
                const auto index = static_cast<std::uint32_t>(vertices_.size());
                entry = {bits, index + 1};
                vertices_.push_back(cornerPoint(bits));
                return index;
            }
            if (entry.bits == bits)
                return entry.vertexPlusOne - 1;
        }
    }

  private:
    void resize(std::size_t expectedVertices)
    {
        std::size_t capacity = 64;
        int bits = 6;
        while (capacity < 2 * expectedVertices) {
            capacity *= 2;
            ++bits;
        }
        slots_.assign(capacity, CornerSlot<Word>{});
        shift_ = 64 - bits;
    }

    void grow()
    {
        std::vector<CornerSlot<Word>> old = std::move(slots_);
        resize(old.size());
        const std::size_t mask = slots_.size() - 1;
        for (const CornerSlot<Word>& entry : old) {
            if (entry.vertexPlusOne == 0)
                continue;
            std::size_t slot = cornerHash(entry.bits) >> shift_;
            while (slots_[slot].vertexPlusOne != 0)
                slot = (slot + 1) & mask;
            slots_[slot] = entry;
        }
    }

    std::vector<Point>& vertices_;
    std::vector<CornerSlot<Word>> slots_;
    int shift_ = 0;
};

std::array<std::uint32_t, 3> cornerBits(const char* coordinates)
{
    std::array<std::uint32_t, 3> bits{};
    std::memcpy(bits.data(), coordinates, 12);
    if constexpr (std::endian::native == std::endian::big) {
        for (std::uint32_t& word : bits)
            word = __builtin_bswap32(word);
    }
    return bits;
}

std::string lineText(const TextCursor& cursor)
{
    return "line " + std::to_string(cursor.lineNumber) + ": ";
}

// Moves to the next token, across line ends; false at the end of the text.
bool toNextWord(TextCursor& cursor)
{
    while (TextScanning::atLineEnd(cursor)) {
        if (!TextScanning::nextLine(cursor))
            return false;
    }
    return true;
}

// The next token, across line ends.
std::string_view nextWord(TextCursor& cursor)
{
    return toNextWord(cursor) ? TextScanning::nextToken(cursor) : std::string_view{};
}

bool nextWordNumber(TextCursor& cursor, double& value)
{
    return toNextWord(cursor) && TextScanning::nextNumber(cursor, value);
}

bool expectWord(TextCursor& cursor, std::string_view expected, std::string& problem)
{
    const std::string_view word = nextWord(cursor);
    if (TextScanning::sameWordAnyCase(word, expected))
        return true;
    if (word.empty())
        problem = "ASCII STL ends inside a facet (truncated?)";
    else
        problem = lineText(cursor) + "expected '" + std::string(expected) + "', found '" +
                  std::string(word.substr(0, 40)) + "'";
    return false;
}

// An ASCII STL's corners on their way into the soup: parsed a batch ahead of their merging,
// each one's table slot prefetched as it is parsed.
class PendingCorners {
  public:
    PendingCorners(PolygonSoup& soup, std::size_t expectedVertices)
        : soup_(soup), table_(soup.vertices, expectedVertices)
    {
    }

    std::uint64_t count() const { return count_; }

    bool add(const Point& point)
    {
        bits_[count_] = {std::bit_cast<std::uint64_t>(point.x), std::bit_cast<std::uint64_t>(point.y),
                         std::bit_cast<std::uint64_t>(point.z)};
        hashes_[count_] = cornerHash(bits_[count_]);
        __builtin_prefetch(table_.home(hashes_[count_]));
        return ++count_ < batch || merge();
    }

    // Merges the pending corners; false when the distinct corners outgrow 32-bit indices.
    bool merge()
    {
        for (std::size_t k = 0; k < count_; ++k) {
            if (soup_.vertices.size() == 0xFFFFFFFFull)
                return false;
            soup_.corners.push_back(table_.add(bits_[k], hashes_[k]));
        }
        count_ = 0;
        return true;
    }

  private:
    static constexpr std::size_t batch = 96;
    PolygonSoup& soup_;
    CornerTable<std::uint64_t> table_;
    std::array<std::array<std::uint64_t, 3>, batch> bits_;
    std::array<std::uint64_t, batch> hashes_;
    std::size_t count_ = 0;
};

constexpr const char* tooManyCorners = "ASCII STL holds too many distinct corners";

// An ASCII facet takes a few hundred bytes as writers write it, and a closed mesh has
// about half as many vertices as facets: the table and the faces are sized for that at
// first, so that a usual file never grows them, and grow for a file of shorter facets.
constexpr std::uint64_t asciiBytesPerVertex = 640;

std::string readAscii(TextCursor& cursor, std::uint64_t fileBytes, PolygonSoup& soup)
{
    PendingCorners pending(soup, static_cast<std::size_t>(fileBytes / asciiBytesPerVertex));
    soup.faceStarts.reserve(static_cast<std::size_t>(2 * fileBytes / asciiBytesPerVertex));
    soup.corners.reserve(static_cast<std::size_t>(6 * fileBytes / asciiBytesPerVertex));
    std::string problem;
    bool insideSolid = false;
    for (;;) {
        const std::string_view word = nextWord(cursor);
        if (word.empty()) {
            if (insideSolid)
                return "ASCII STL ends without 'endsolid' (truncated?)";
            break;
        }
        if (!insideSolid) {
            if (!TextScanning::sameWordAnyCase(word, "solid"))
                return lineText(cursor) + "expected 'solid', found '" + std::string(word.substr(0, 40)) + "'";
            insideSolid = true;
            TextScanning::nextLine(cursor); // the solid's name is free text
            continue;
        }
        if (TextScanning::sameWordAnyCase(word, "endsolid")) {
            insideSolid = false;
            TextScanning::nextLine(cursor);
            continue;
        }
        if (!TextScanning::sameWordAnyCase(word, "facet"))
            return lineText(cursor) + "expected 'facet' or 'endsolid', found '" + std::string(word.substr(0, 40)) + "'";
        if (!expectWord(cursor, "normal", problem))
            return problem;
        for (int axis = 0; axis < 3; ++axis) {
            double ignored = 0.0;
            if (!nextWordNumber(cursor, ignored))
                return lineText(cursor) + "facet normal needs three numbers";
        }
        if (!expectWord(cursor, "outer", problem) || !expectWord(cursor, "loop", problem))
            return problem;
        soup.faceStarts.push_back(soup.corners.size() + pending.count());
        std::uint64_t cornerCount = 0;
        for (;;) {
            const std::string_view corner = nextWord(cursor);
            if (TextScanning::sameWordAnyCase(corner, "endloop"))
                break;
            if (!TextScanning::sameWordAnyCase(corner, "vertex")) {
                if (corner.empty())
                    return "ASCII STL ends inside a facet (truncated?)";
                return lineText(cursor) + "expected 'vertex' or 'endloop', found '" +
                       std::string(corner.substr(0, 40)) + "'";
            }
            Point point;
            if (!nextWordNumber(cursor, point.x) || !nextWordNumber(cursor, point.y) ||
                !nextWordNumber(cursor, point.z))
                return lineText(cursor) + "vertex needs three numbers";
            if (!pending.add(point))
                return tooManyCorners;
            ++cornerCount;
        }
        if (cornerCount == 0)
            return lineText(cursor) + "facet without corners";
        if (!expectWord(cursor, "endfacet", problem))
            return problem;
    }
    if (!pending.merge())
        return tooManyCorners;
    return {};
}

// Why a file that is no ASCII STL is no binary STL either, told by its first bytes (at
// least the header's 84 when it has them) and its size.
std::string binaryStlProblem(std::string_view firstBytes, std::uint64_t fileBytes)
{
    if (fileBytes < headerBytes || firstBytes.size() < headerBytes)
        return "too short for a binary STL (" + std::to_string(fileBytes) + " bytes) and not an ASCII STL";
    std::uint32_t count = 0;
    std::memcpy(&count, firstBytes.data() + BinaryStlLayout::headerTextBytes, 4);
    if constexpr (std::endian::native == std::endian::big)
        count = __builtin_bswap32(count);
    const std::uint64_t facetCount = count;
    const std::uint64_t expected = headerBytes + facetBytes * facetCount;
    if (fileBytes < expected)
        return "binary STL is truncated: its header declares " + std::to_string(facetCount) + " facets (" +
               std::to_string(expected) + " bytes), the file has " + std::to_string(fileBytes) + " bytes";
    return "binary STL has " + std::to_string(fileBytes - expected) + " bytes after its " + std::to_string(facetCount) +
           " declared facets";
}

} // namespace

std::optional<std::uint64_t> binaryStlFacetCount(std::string_view header, std::uint64_t fileBytes)
{
    if (header.size() < headerBytes || fileBytes < headerBytes)
        return std::nullopt;
    std::uint32_t count = 0;
    std::memcpy(&count, header.data() + BinaryStlLayout::headerTextBytes, 4);
    if constexpr (std::endian::native == std::endian::big)
        count = __builtin_bswap32(count);
    if (fileBytes != headerBytes + facetBytes * std::uint64_t{count})
        return std::nullopt;
    return count;
}

std::string readBinaryStlFacets(std::uint64_t facetCount,
                                const std::function<std::string(std::string_view&)>& nextFacets, PrintMesh& mesh)
{
    // Every merged vertex index must fit in 32 bits; three corners per facet can exceed that.
    if (facetCount > 0xFFFFFFFFull / 3)
        return "binary STL declares too many facets (" + std::to_string(facetCount) + ")";
    // The count is backed by the file's size, so it may size the triangles. A closed mesh
    // has about half as many vertices as facets.
    const auto facets = static_cast<std::size_t>(facetCount);
    mesh.triangles.resize(facets);
    mesh.vertices.reserve(facets / 2 + 16);
    CornerTable<std::uint32_t> merger(mesh.vertices, facets / 2 + 16);
    // Corners are hashed a batch of facets ahead of their merging; the batch's hashes wait
    // in a small array.
    constexpr std::size_t batchFacets = 32;
    std::array<std::array<std::uint32_t, 3>, 3 * batchFacets> batchBits;
    std::array<std::uint64_t, 3 * batchFacets> batchHashes;
    std::size_t done = 0;
    while (done < facets) {
        std::string_view piece;
        if (std::string problem = nextFacets(piece); !problem.empty())
            return problem;
        const std::size_t pieceFacets = std::min(piece.size() / facetBytes, facets - done);
        if (pieceFacets == 0)
            return "binary STL ends early";
        for (std::size_t batchStart = 0; batchStart < pieceFacets; batchStart += batchFacets) {
            const std::size_t batchEnd = std::min(pieceFacets, batchStart + batchFacets);
            for (std::size_t facet = batchStart; facet < batchEnd; ++facet) {
                const char* coordinates = piece.data() + facetBytes * facet + BinaryStlLayout::normalBytes;
                for (std::size_t corner = 0; corner < 3; ++corner) {
                    const std::size_t k = 3 * (facet - batchStart) + corner;
                    batchBits[k] = cornerBits(coordinates + BinaryStlLayout::cornerBytes * corner);
                    batchHashes[k] = cornerHash(batchBits[k]);
                    __builtin_prefetch(merger.home(batchHashes[k]));
                }
            }
            for (std::size_t facet = batchStart; facet < batchEnd; ++facet) {
                Triangle& triangle = mesh.triangles[done + facet];
                for (std::size_t corner = 0; corner < 3; ++corner) {
                    const std::size_t k = 3 * (facet - batchStart) + corner;
                    triangle[corner] = merger.add(batchBits[k], batchHashes[k]);
                }
            }
        }
        done += pieceFacets;
    }
    return {};
}

std::optional<std::string> readBinaryStl(std::string_view bytes, PrintMesh& mesh)
{
    const std::optional<std::uint64_t> facetCount = binaryStlFacetCount(bytes, bytes.size());
    if (!facetCount)
        return std::nullopt;
    std::string_view facets = bytes.substr(headerBytes);
    return readBinaryStlFacets(
        *facetCount,
        [&facets](std::string_view& piece) {
            piece = facets;
            return std::string();
        },
        mesh);
}

std::string readStl(PieceReader& bytes, PolygonSoup& soup)
{
    const char* start = bytes.begin();
    bytes.ensure(start, headerBytes);
    const std::string firstBytes(start,
                                 std::min<std::size_t>(static_cast<std::size_t>(bytes.end() - start), headerBytes));
    // An ASCII STL starts with "solid" and holds no NUL; one found further on makes the
    // file one more binary STL of the wrong size.
    bytes.watchForNul(start);
    if (!bytes.sawNul()) {
        TextCursor cursor(bytes);
        TextScanning::skipByteOrderMark(cursor);
        if (startsWithSolid(cursor)) {
            std::string problem = readAscii(cursor, bytes.fileBytes(), soup);
            if (!bytes.sawNul())
                return problem;
        }
    }
    return binaryStlProblem(firstBytes, bytes.fileBytes());
}

} // namespace ZedirOruveved::MeshFormatReaders
