#include "zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace ZedirOruveved {
namespace {

// The fixed parts of the end-of-central-directory records, as the zip format lays them out.
constexpr std::size_t endRecordBytes = 22;
constexpr std::size_t endRecordCommentLimit = 65535;
constexpr std::size_t zip64LocatorBytes = 20;
constexpr std::size_t zip64EndRecordBytes = 56;
constexpr std::size_t centralEntryBytes = 46; // the smallest central directory entry

std::uint64_t littleEndian(std::string_view bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < width; ++k)
        value |= std::uint64_t{static_cast<unsigned char>(bytes[offset + k])} << (8 * k);
    return value;
}

bool hasSignature(std::string_view bytes, std::size_t offset, char third, char fourth)
{
    return offset + 4 <= bytes.size() && bytes[offset] == 'P' && bytes[offset + 1] == 'K' &&
           bytes[offset + 2] == third && bytes[offset + 3] == fourth;
}

// The entry count the archive's end records declare, read before libzip sees them
// (libzip sizes its directory by that count); none when no end record is found, which
// libzip then reports as it sees fit.
std::optional<std::uint64_t> declaredEntryCount(std::string_view bytes)
{
    if (bytes.size() < endRecordBytes)
        return std::nullopt;
    const std::size_t lowest = bytes.size() > endRecordBytes + endRecordCommentLimit
                                   ? bytes.size() - endRecordBytes - endRecordCommentLimit
                                   : 0;
    for (std::size_t offset = bytes.size() - endRecordBytes + 1; offset-- > lowest;) {
        if (!hasSignature(bytes, offset, '\5', '\6'))
            continue;
        std::uint64_t count = littleEndian(bytes, offset + 10, 2);
        if (count == 0xFFFF && offset >= zip64LocatorBytes &&
            hasSignature(bytes, offset - zip64LocatorBytes, '\6', '\7')) {
            const std::uint64_t zip64End = littleEndian(bytes, offset - zip64LocatorBytes + 8, 8);
            if (zip64End <= bytes.size() - zip64EndRecordBytes && hasSignature(bytes, zip64End, '\6', '\6'))
                count = littleEndian(bytes, zip64End + 32, 8);
        }
        return count;
    }
    return std::nullopt;
}

// libzip's error codes as our own messages; a code libzip does not document here gets its number.
std::string zipProblem(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return "not a zip archive";
    case ZIP_ER_INCONS:
        return "the zip archive is inconsistent (damaged or truncated)";
    case ZIP_ER_CRC:
        return "a zip entry fails its CRC check";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return "a zip entry holds damaged compressed data";
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
        return "the zip archive ends early";
    case ZIP_ER_COMPNOTSUPP:
        return "a zip entry uses an unsupported compression method";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return "a zip entry is encrypted";
    case ZIP_ER_MULTIDISK:
        return "the zip archive spans several disks";
    case ZIP_ER_MEMORY:
        return "out of memory while reading the zip archive";
    default:
        return "the zip archive cannot be read (libzip error " + std::to_string(code) + ")";
    }
}

std::string zipProblem(zip_error_t* error)
{
    return zipProblem(zip_error_code_zip(error));
}

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

void ZipArchiveCloser::operator()(zip* archive) const
{
    zip_discard(archive);
}

ZipArchive openZipArchive(std::string_view bytes)
{
    ZipArchive archive;
    archive.archiveBytes = bytes.size();
    const std::optional<std::uint64_t> count = declaredEntryCount(bytes);
    if (!count && hasSignature(bytes, 0, '\3', '\4')) {
        archive.problem = "the zip archive is truncated (its central directory is missing)";
        return archive;
    }
    if (count) {
        if (*count > ZipLimits::maximumEntries) {
            archive.problem = "the zip archive declares " + std::to_string(*count) + " entries (at most " +
                              std::to_string(ZipLimits::maximumEntries) + ")";
            return archive;
        }
        if (*count * centralEntryBytes > bytes.size()) {
            archive.problem = "the zip archive declares more entries than it can hold";
            return archive;
        }
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        archive.problem = zipProblem(&error);
        zip_error_fini(&error);
        return archive;
    }
    // Without libzip's strict consistency check: it refuses archives whose local headers
    // carry sizes beside a data descriptor (Info-ZIP's "zip -fd" and streaming writers),
    // which other readers take. The bounds that matter hold without it: the entry count is
    // checked above against the bytes, and every entry is streamed under its own caps and
    // its CRC (streamZipEntry).
    zip_t* opened = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (opened == nullptr) {
        zip_source_free(source);
        archive.problem = zipProblem(&error);
        zip_error_fini(&error);
        return archive;
    }
    zip_error_fini(&error);
    archive.handle.reset(opened);
    const zip_int64_t entries = zip_get_num_entries(opened, 0);
    if (entries < 0 || static_cast<std::uint64_t>(entries) > ZipLimits::maximumEntries) {
        archive.handle.reset();
        archive.problem = "the zip archive holds more than " + std::to_string(ZipLimits::maximumEntries) + " entries";
    }
    return archive;
}

bool zipEntryExists(const ZipArchive& archive, const std::string& name)
{
    return archive.handle && zip_name_locate(archive.handle.get(), name.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::string streamZipEntry(const ZipArchive& archive, const std::string& name,
                           const std::function<std::string(std::string_view chunk)>& consume)
{
    if (!archive.handle)
        return archive.problem;
    zip_t* handle = archive.handle.get();
    const zip_int64_t index = zip_name_locate(handle, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return "the package has no part '" + name + "'";
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(handle, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        return zipProblem(zip_get_error(handle));
    if ((stat.valid & ZIP_STAT_SIZE) == 0)
        return "the zip entry '" + name + "' declares no size";
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
        return "the zip entry '" + name + "' is encrypted";
    const std::uint64_t bound = ZipLimits::maximumExpansionRatio * archive.archiveBytes;
    if (stat.size > bound) {
        return "the zip entry '" + name + "' declares " + std::to_string(stat.size) + " bytes, more than " +
               std::to_string(ZipLimits::maximumExpansionRatio) + " times the archive's size";
    }
    const std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(handle, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        return zipProblem(zip_get_error(handle));
    std::vector<char> chunk(ZipLimits::chunkBytes);
    std::uint64_t inflated = 0;
    for (;;) {
        // Never asks for more than one byte past the declared size, however well the data inflates.
        const std::uint64_t wanted = std::min<std::uint64_t>(chunk.size(), stat.size - inflated + 1);
        const zip_int64_t read = zip_fread(file.get(), chunk.data(), wanted);
        if (read < 0)
            return zipProblem(zip_file_get_error(file.get()));
        if (read == 0)
            break;
        inflated += static_cast<std::uint64_t>(read);
        if (inflated > stat.size)
            return "the zip entry '" + name + "' inflates to more than the " + std::to_string(stat.size) +
                   " bytes it declares";
        if (std::string problem = consume(std::string_view(chunk.data(), static_cast<std::size_t>(read)));
            !problem.empty())
            return problem;
    }
    if (inflated != stat.size)
        return "the zip entry '" + name + "' inflates to fewer bytes than it declares";
    return {};
}

QByteArray zipArchiveBytes(const std::vector<ZipPart>& parts, std::string& problem)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (target == nullptr) {
        problem = zipProblem(&error);
        zip_error_fini(&error);
        return {};
    }
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(target);
        problem = zipProblem(&error);
        zip_error_fini(&error);
        return {};
    }
    zip_error_fini(&error);
    zip_source_keep(target); // it holds the written archive once zip_close has run
    for (const ZipPart& part : parts) {
        zip_source_t* data =
            zip_source_buffer(archive, part.bytes.constData(), static_cast<zip_uint64_t>(part.bytes.size()), 0);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (data != nullptr)
                zip_source_free(data);
            problem = zipProblem(zip_get_error(archive));
            zip_discard(archive);
            zip_source_free(target);
            return {};
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 part.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, ZipLimits::deflateLevel);
    }
    if (zip_close(archive) != 0) {
        problem = zipProblem(zip_get_error(archive));
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    QByteArray bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(target, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(target) != 0) {
        problem = zipProblem(zip_source_error(target));
        zip_source_free(target);
        return {};
    }
    bytes.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t read = zip_source_read(target, bytes.data(), stat.size);
    zip_source_close(target);
    zip_source_free(target);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
        problem = "cannot collect the written zip archive";
        return {};
    }
    return bytes;
}

} // namespace ZedirOruveved
