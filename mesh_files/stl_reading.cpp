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
#include <vector>

namespace ZedirOruveved::MeshFormatReaders {
namespace {

using BinaryStlLayout::facetBytes;
using BinaryStlLayout::headerBytes;

// Corners are merged on the bit patterns of their coordinates: only bit-identical
// corners are the same vertex.
struct CornerKey {
    std::array<std::uint64_t, 3> bits;
    friend bool operator==(const CornerKey&, const CornerKey&) = default;
};

std::uint64_t cornerHash(const CornerKey& key)
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (const std::uint64_t word : key.bits) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    return hash;
}

// An open-addressing table from corner keys to vertex indices. A slot holds the upper
// half of the key's hash beside the vertex index plus one (0: empty), so a probe touches
// a key only when the hashes agree; the keys live beside the vertices, one per vertex.
// A table for a million vertices is thus a few flat arrays, not a million nodes.
struct CornerMerger {
    PolygonSoup& soup;
    std::vector<CornerKey> keys; // per vertex
    std::vector<std::uint64_t> slots;

    CornerMerger(PolygonSoup& target, std::size_t expectedVertices) : soup(target)
    {
        std::size_t capacity = 64;
        while (capacity < 2 * expectedVertices)
            capacity *= 2;
        slots.assign(capacity, 0);
        keys.reserve(expectedVertices);
    }

    std::uint32_t add(const CornerKey& key, const Point& point)
    {
        if (2 * (keys.size() + 1) > slots.size())
            grow();
        const std::uint64_t hash = cornerHash(key);
        const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
        const std::size_t mask = slots.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint64_t entry = slots[slot];
            if (entry == 0) {
                const auto index = static_cast<std::uint32_t>(keys.size());
                slots[slot] = tag | (std::uint64_t{index} + 1);
                keys.push_back(key);
                soup.vertices.push_back(point);
                return index;
            }
            if ((entry & 0xFFFFFFFF00000000ull) == tag) {
                const auto index = static_cast<std::uint32_t>((entry & 0xFFFFFFFFull) - 1);
                if (keys[index] == key)
                    return index;
            }
        }
    }

    void grow()
    {
        slots.assign(slots.size() * 2, 0);
        const std::size_t mask = slots.size() - 1;
        for (std::uint32_t index = 0; index < keys.size(); ++index) {
            const std::uint64_t hash = cornerHash(keys[index]);
            std::size_t slot = hash & mask;
            while (slots[slot] != 0)
                slot = (slot + 1) & mask;
            slots[slot] = (hash & 0xFFFFFFFF00000000ull) | (std::uint64_t{index} + 1);
        }
    }
};

bool startsWithSolid(std::string_view bytes)
{
    std::size_t start = 0;
    while (start < bytes.size() &&
           (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\r' || bytes[start] == '\n'))
        ++start;
    return TextScanning::sameWordAnyCase(bytes.substr(start, 5), "solid");
}

// The hashing of a binary STL's corners: a table of slots each holding a corner's three
// coordinate words beside its vertex index, so that a probe that finds its slot needs no
// second load. Binary STL corners come in file order, so the slots of the corners a few
// facets ahead are prefetched while the current ones are merged: the table is far larger
// than the caches, and the loads of the next corners overlap instead of queueing.
struct FloatCornerSlot {
    std::array<std::uint32_t, 3> bits;
    std::uint32_t vertexPlusOne; // 0: empty
};

std::uint64_t floatCornerHash(const std::array<std::uint32_t, 3>& bits)
{
    std::uint64_t hash = ((std::uint64_t{bits[0]} << 32) | bits[1]) * 0x9E3779B97F4A7C15ull;
    hash ^= std::uint64_t{bits[2]} * 0xC2B2AE3D27D4EB4Full;
    hash ^= hash >> 31;
    return hash * 0xFF51AFD7ED558CCDull;
}

class FloatCornerMerger {
  public:
    FloatCornerMerger(std::vector<Point>& vertices, std::size_t expectedVertices) : vertices_(vertices)
    {
        resize(expectedVertices);
    }

    // Where `hash` starts probing; prefetched ahead of add.
    const FloatCornerSlot* home(std::uint64_t hash) const { return &slots_[hash >> shift_]; }

    std::uint32_t add(const std::array<std::uint32_t, 3>& bits, std::uint64_t hash)
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash >> shift_;; slot = (slot + 1) & mask) {
            FloatCornerSlot& entry = slots_[slot];
            if (entry.vertexPlusOne == 0) {
                if (2 * (vertices_.size() + 1) > slots_.size()) {
                    grow();
                    return add(bits, hash);
                }
                const auto index = static_cast<std::uint32_t>(vertices_.size());
                entry = {bits, index + 1};
                vertices_.push_back(
                    Point{std::bit_cast<float>(bits[0]), std::bit_cast<float>(bits[1]), std::bit_cast<float>(bits[2])});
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
        slots_.assign(capacity, FloatCornerSlot{});
        shift_ = 64 - bits;
    }

    void grow()
    {
        std::vector<FloatCornerSlot> old = std::move(slots_);
        resize(old.size());
        const std::size_t mask = slots_.size() - 1;
        for (const FloatCornerSlot& entry : old) {
            if (entry.vertexPlusOne == 0)
                continue;
            std::size_t slot = floatCornerHash(entry.bits) >> shift_;
            while (slots_[slot].vertexPlusOne != 0)
                slot = (slot + 1) & mask;
            slots_[slot] = entry;
        }
    }

    std::vector<Point>& vertices_;
    std::vector<FloatCornerSlot> slots_;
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

std::string readAscii(std::string_view bytes, PolygonSoup& soup)
{
    if (TextScanning::holdsNul(bytes))
        return "file starts like an ASCII STL but holds binary data, and its size does not match a binary STL";
    CornerMerger merger(soup, 0);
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
            if (!TextScanning::parseDouble(nextWord(cursor), ignored))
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
            if (!TextScanning::parseDouble(nextWord(cursor), point.x) ||
                !TextScanning::parseDouble(nextWord(cursor), point.y) ||
                !TextScanning::parseDouble(nextWord(cursor), point.z))
                return lineText(cursor) + "vertex needs three numbers";
            if (soup.vertices.size() == 0xFFFFFFFFull)
                return "ASCII STL holds too many distinct corners";
            soup.corners.push_back(
                merger.add(CornerKey{{std::bit_cast<std::uint64_t>(point.x), std::bit_cast<std::uint64_t>(point.y),
                                      std::bit_cast<std::uint64_t>(point.z)}},
                           point));
            ++cornerCount;
        }
        if (cornerCount == 0)
            return lineText(cursor) + "facet without corners";
        if (!expectWord(cursor, "endfacet", problem))
            return problem;
    }
    return {};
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
    FloatCornerMerger merger(mesh.vertices, facets / 2 + 16);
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
                    batchHashes[k] = floatCornerHash(batchBits[k]);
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
    if (const std::string_view text = TextScanning::withoutByteOrderMark(bytes);
        startsWithSolid(text) && !TextScanning::holdsNul(text))
        return readAscii(text, soup);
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
