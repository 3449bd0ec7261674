#pragma once
// A zip archive held in memory, read with bounds that no hostile archive can pass, and
// written whole from named parts. libzip does the zip work; this layer decides what it
// may be asked to do: it refuses an archive that declares more entries than a package
// needs before libzip sizes anything by that count, and an entry is only ever streamed,
// in chunks, with its inflated size capped by what it declares and by a bound
// proportional to the archive's own size (so a zip bomb stops after at most that many
// bytes, whatever its headers say). A bad CRC, a truncated archive and damaged deflate
// data are problems with their own messages. Entries written with data descriptors (sizes
// and CRC after the data, as streaming writers do) are read like any other.

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip; // libzip's archive

namespace ZedirOruveved {

namespace ZipLimits {
constexpr std::uint64_t maximumEntries = 4096;       // a package of a few parts never comes near
constexpr std::uint64_t maximumExpansionRatio = 100; // an entry inflates to at most this many times the archive's bytes
constexpr std::size_t chunkBytes = 1 << 18;          // what one streaming step inflates at most
// Parts are written at zlib's fastest level: a model of text numbers shrinks nearly as
// well as at the default level, several times sooner.
constexpr std::uint32_t deflateLevel = 1;
} // namespace ZipLimits

struct ZipArchiveCloser {
    void operator()(zip* archive) const;
};
using ZipArchiveHandle = std::unique_ptr<zip, ZipArchiveCloser>;

struct ZipArchive {
    ZipArchiveHandle handle; // null when the archive was refused
    std::uint64_t archiveBytes = 0;
    std::string problem; // why the archive was refused, when handle is null
};

// Opens the archive held in `bytes`, which must outlive the result.
// - Refuses an archive that declares more than ZipLimits::maximumEntries entries, more
//   than its bytes could list, or whose central directory libzip cannot read. Local
//   headers are not compared with the central directory: an entry's data is checked
//   when it is streamed.
ZipArchive openZipArchive(std::string_view bytes);

// Whether the archive holds an entry of this name (ASCII case ignored, as packages name parts).
bool zipEntryExists(const ZipArchive& archive, const std::string& name);

// Streams the inflated bytes of the entry `name` to `consume`, chunk after chunk, and
// returns the problem, or an empty text once the whole entry has been read and its CRC
// checked. `consume` returns its own problem to stop the reading (it is then returned).
// - Refuses before inflating anything when the declared size exceeds
//   ZipLimits::maximumExpansionRatio times the archive's bytes, and stops as soon as the
//   inflated bytes exceed the declared size.
// - Refuses encrypted entries and compression methods libzip cannot inflate.
// - Inflates on a second thread, a few chunks ahead of `consume`, which runs on the
//   calling thread, chunk after chunk in order. The second thread ends before this
//   returns, whatever the outcome; its problems are the ones the entry gives in order
//   (a problem `consume` returns first wins).
std::string streamZipEntry(const ZipArchive& archive, const std::string& name,
                           const std::function<std::string(std::string_view chunk)>& consume);

struct ZipPart {
    std::string name;
    QByteArray bytes;
    bool deflate = true; // false: stored as it is
};

// The bytes of an archive holding `parts` in order; empty with `problem` set when libzip
// cannot build it. A part to deflate is deflated in independent blocks on two threads
// (deflateInBlocks) and handed to libzip already deflated, with its sizes and CRC.
QByteArray zipArchiveBytes(const std::vector<ZipPart>& parts, std::string& problem);

} // namespace ZedirOruveved
