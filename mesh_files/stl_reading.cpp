// STL: a binary file is an 80-byte header, a 32-bit little-endian facet count and 50
// bytes per facet (normal, three corners as 32-bit floats, two attribute bytes); an ASCII
// file is "solid ... facet normal ... outer loop vertex x y z ... endloop endfacet ...
// endsolid", its keywords in any case ("SOLID" too). Some binary files start their header
// with "solid" too, so a file whose size matches its facet count exactly is binary
// whatever its first bytes say.

#include "binary_stl_layout.h"
#include "mesh_format_readers.h"
#include "text_cursor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ZedirOruveved::MeshFormatReaders {
namespace {

using BinaryStlLayout::facetBytes;
using BinaryStlLayout::headerBytes;

bool startsWithSolid(std::string_view bytes)
{
    std::size_t start = 0;
    while (start < bytes.size() &&
           (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\r' || bytes[start] == '\n'))
        ++start;
    return TextScanning::sameWordAnyCase(bytes.substr(start, 5), "solid");
}

// Corners are merged on the bit patterns of their coordinates: only bit-identical
// corners are the same vertex. A binary STL's corners are 32-bit floats; an ASCII STL's
// are the doubles its numbers parse to, so "1", "1.0" and "1e0" are one corner while "0"
// and "-0" are two.
//
// The table is a vector of slots each holding a corner's three coordinate words beside
// its vertex index, so that a probe that finds its slot needs no second load. Corners are
// hashed ahead of their merging and their slots prefetched: the table is far larger than
// the caches, and the loads of the next corners overlap instead of queueing.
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
    hash = (hash ^ (hash >> 32) ^ bits[2]) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
    return hash * 0x9E3779B97F4A7C15ull;
}

// The coordinate type whose bit patterns a word holds.
template <typename Word> using CornerFloat = std::conditional_t<sizeof(Word) == 4, float, double>;

template <typename Word> class CornerMerger {
  public:
    using Bits = std::array<Word, 3>;

    CornerMerger(std::vector<Point>& vertices, std::size_t expectedVertices) : vertices_(vertices)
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
                using Float = CornerFloat<Word>;
                vertices_.push_back(
                    Point{std::bit_cast<Float>(bits[0]), std::bit_cast<Float>(bits[1]), std::bit_cast<Float>(bits[2])});
                return index;
            }
            if (entry.bits[0] == bits[0] && entry.bits[1] == bits[1] && entry.bits[2] == bits[2])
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

// The next token, across line ends.
std::string_view nextWord(TextCursor& cursor)
{
    while (TextScanning::atLineEnd(cursor)) {
        if (!TextScanning::nextLine(cursor))
            return {};
    }
    return TextScanning::nextToken(cursor);
}

// The next token, across line ends, as a number.
bool nextNumber(TextCursor& cursor, double& value)
{
    while (TextScanning::atLineEnd(cursor)) {
        if (!TextScanning::nextLine(cursor))
            return false;
    }
    return TextScanning::nextDouble(cursor, value);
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

// The text of a facet is at least about 85 bytes and usually some 250; the soup is sized
// for facets of 160 bytes, which a typical file does not outgrow and a sparse one does not
// overfill by more than a fraction of its own size. A closed mesh has about half as many
// vertices as facets.
constexpr std::size_t expectedAsciiFacetBytes = 160;

// Every merged vertex index must fit in 32 bits.
constexpr std::uint64_t maximumAsciiVertices = 0xFFFFFFFFull;

// Skips the free text that ends the current line; false when it holds a NUL.
bool skipFreeText(TextCursor& cursor)
{
    const char* start = cursor.position;
    TextScanning::nextLine(cursor);
    return std::memchr(start, '\0', static_cast<std::size_t>(cursor.position - start)) == nullptr;
}

// Any problem when the text holds a NUL, found or not.
std::string parseAscii(std::string_view bytes, PolygonSoup& soup)
{
    const std::size_t expectedFacets = bytes.size() / expectedAsciiFacetBytes;
    soup.faceStarts.reserve(expectedFacets);
    soup.corners.reserve(3 * expectedFacets);
    soup.vertices.reserve(expectedFacets / 2 + 16);
    CornerMerger<std::uint64_t> merger(soup.vertices, bytes.size() / 1024 + 16);
    // A facet's corners are hashed and their slots prefetched as they are parsed, and
    // merged at its end, unless merging them might reach the vertex limit: then each is
    // merged at once, so the limit is met at the same corner either way.
    struct PendingCorner {
        CornerMerger<std::uint64_t>::Bits bits;
        std::uint64_t hash;
    };
    std::vector<PendingCorner> pending;
    auto mergePending = [&] {
        for (const PendingCorner& corner : pending)
            soup.corners.push_back(merger.add(corner.bits, corner.hash));
        pending.clear();
    };
    TextCursor cursor(bytes);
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
            if (!skipFreeText(cursor)) // the solid's name
                return "holds a NUL";
            continue;
        }
        if (TextScanning::sameWordAnyCase(word, "endsolid")) {
            insideSolid = false;
            if (!skipFreeText(cursor))
                return "holds a NUL";
            continue;
        }
        if (!TextScanning::sameWordAnyCase(word, "facet"))
            return lineText(cursor) + "expected 'facet' or 'endsolid', found '" + std::string(word.substr(0, 40)) + "'";
        if (!expectWord(cursor, "normal", problem))
            return problem;
        for (int axis = 0; axis < 3; ++axis) {
            double ignored = 0.0;
            if (!nextNumber(cursor, ignored))
                return lineText(cursor) + "facet normal needs three numbers";
        }
        if (!expectWord(cursor, "outer", problem) || !expectWord(cursor, "loop", problem))
            return problem;
        soup.faceStarts.push_back(soup.corners.size());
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
            if (!nextNumber(cursor, point.x) || !nextNumber(cursor, point.y) || !nextNumber(cursor, point.z))
                return lineText(cursor) + "vertex needs three numbers";
            const CornerMerger<std::uint64_t>::Bits bits{std::bit_cast<std::uint64_t>(point.x),
                                                         std::bit_cast<std::uint64_t>(point.y),
                                                         std::bit_cast<std::uint64_t>(point.z)};
            const std::uint64_t hash = cornerHash(bits);
            if (soup.vertices.size() + pending.size() + 1 < maximumAsciiVertices) {
                __builtin_prefetch(merger.home(hash));
                pending.push_back({bits, hash});
            } else {
                mergePending();
                if (soup.vertices.size() == maximumAsciiVertices)
                    return "ASCII STL holds too many distinct corners";
                soup.corners.push_back(merger.add(bits, hash));
            }
            ++cornerCount;
        }
        mergePending();
        if (cornerCount == 0)
            return lineText(cursor) + "facet without corners";
        if (!expectWord(cursor, "endfacet", problem))
            return problem;
    }
    return {};
}

// Reads the text of an ASCII STL; nullopt when it holds a NUL, which no text does. The
// text is not searched for a NUL ahead of the parse: every byte the parse accepts is part
// of a keyword or a number, a blank or a line end, or lies in the free text after
// "solid" and "endsolid", which is searched as it is skipped. So only a text the parse
// refuses may hold an unseen NUL, and only such a text is searched whole.
std::optional<std::string> readAscii(std::string_view text, PolygonSoup& soup)
{
    std::string problem = parseAscii(text, soup);
    if (!problem.empty() && TextScanning::holdsNul(text)) {
        soup = {};
        return std::nullopt;
    }
    return problem;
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
    CornerMerger<std::uint32_t> merger(mesh.vertices, facets / 2 + 16);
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

std::string readStl(std::string_view bytes, PolygonSoup& soup)
{
    if (const std::string_view text = TextScanning::withoutByteOrderMark(bytes); startsWithSolid(text)) {
        if (std::optional<std::string> problem = readAscii(text, soup))
            return std::move(*problem);
    }
    if (bytes.size() < headerBytes)
        return "too short for a binary STL (" + std::to_string(bytes.size()) + " bytes) and not an ASCII STL";
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + BinaryStlLayout::headerTextBytes, 4);
    if constexpr (std::endian::native == std::endian::big)
        count = __builtin_bswap32(count);
    const std::uint64_t facetCount = count;
    const std::uint64_t expected = headerBytes + facetBytes * facetCount;
    if (bytes.size() < expected)
        return "binary STL is truncated: its header declares " + std::to_string(facetCount) + " facets (" +
               std::to_string(expected) + " bytes), the file has " + std::to_string(bytes.size()) + " bytes";
    return "binary STL has " + std::to_string(bytes.size() - expected) + " bytes after its " +
           std::to_string(facetCount) + " declared facets";
}

} // namespace ZedirOruveved::MeshFormatReaders
