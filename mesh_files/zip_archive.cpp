#include "zip_archive.h"

#include "block_deflate.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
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

// The inflated chunks of one entry on their way from the inflating thread to the
// consumer: a small ring of buffers, each filled by the inflater and handed over whole,
// in order. The inflater waits while every buffer is full, the consumer while none is;
// a stop from the consumer ends the inflater at its next chunk.
class InflatedChunks {
  public:
    static constexpr std::size_t ringSize = 4;

    // Buffers of `chunkBytes` each, left uninitialised: only inflated bytes are ever read.
    explicit InflatedChunks(std::size_t chunkBytes) : chunkBytes_(chunkBytes)
    {
        for (std::unique_ptr<char[]>& buffer : buffers_)
            buffer.reset(new char[chunkBytes]);
    }

    std::size_t chunkBytes() const { return chunkBytes_; }

    // The inflater's side: the buffer to fill next, none once the consumer has stopped.
    char* bufferToFill()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopped_ || filled_ - released_ < ringSize; });
        return stopped_ ? nullptr : buffers_[filled_ % ringSize].get();
    }
    void filled(std::size_t bytes)
    {
        {
            const std::lock_guard lock(mutex_);
            sizes_[filled_ % ringSize] = bytes;
            ++filled_;
        }
        changed_.notify_all();
    }
    void end(std::string problem)
    {
        {
            const std::lock_guard lock(mutex_);
            problem_ = std::move(problem);
            ended_ = true;
        }
        changed_.notify_all();
    }

    // The consumer's side: the next chunk, none once the inflater has ended and every
    // chunk was taken.
    std::optional<std::string_view> next()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ended_ || filled_ > released_; });
        if (filled_ == released_)
            return std::nullopt;
        const std::size_t slot = released_ % ringSize;
        return std::string_view(buffers_[slot].get(), sizes_[slot]);
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex_);
            ++released_;
        }
        changed_.notify_all();
    }
    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }
    // Why the inflater ended: its problem, or an empty text when the entry is whole.
    std::string finalProblem()
    {
        const std::lock_guard lock(mutex_);
        return problem_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t chunkBytes_;
    std::array<std::unique_ptr<char[]>, ringSize> buffers_;
    std::array<std::size_t, ringSize> sizes_{};
    std::size_t filled_ = 0;   // chunks handed over so far
    std::size_t released_ = 0; // chunks the consumer is done with
    bool ended_ = false;
    bool stopped_ = false;
    std::string problem_;
};

// Inflates the entry into `chunks` under its bounds until it ends, fails or is stopped.
void inflateEntry(zip_file_t* file, std::uint64_t declaredSize, const std::string& name, InflatedChunks& chunks)
{
    std::uint64_t inflated = 0;
    for (;;) {
        char* buffer = chunks.bufferToFill();
        if (buffer == nullptr)
            return;
        // Never asks for more than one byte past the declared size, however well the data inflates.
        const std::uint64_t wanted = std::min<std::uint64_t>(chunks.chunkBytes(), declaredSize - inflated + 1);
        const zip_int64_t read = zip_fread(file, buffer, wanted);
        if (read < 0)
            return chunks.end(zipProblem(zip_file_get_error(file)));
        if (read == 0)
            break;
        inflated += static_cast<std::uint64_t>(read);
        if (inflated > declaredSize)
            return chunks.end("the zip entry '" + name + "' inflates to more than the " + std::to_string(declaredSize) +
                              " bytes it declares");
        chunks.filled(static_cast<std::size_t>(read));
    }
    if (inflated != declaredSize)
        return chunks.end("the zip entry '" + name + "' inflates to fewer bytes than it declares");
    chunks.end({});
}

// Stops the inflater and waits for it on every way out of the consumer's loop, a
// problem or an exception among them: the thread never outlives the streaming.
struct InflaterJoiner {
    InflatedChunks& chunks;
    std::thread& inflater;
    ~InflaterJoiner()
    {
        chunks.stop();
        inflater.join();
    }
};

// A part deflated ahead (deflateInBlocks) as a libzip source that says so in its stat:
// libzip then writes the deflated bytes as they are, with the sizes and the CRC given,
// instead of deflating the part itself.
struct DeflatedPartSource {
    const DeflatedBlocks& deflated;
    std::uint64_t inflatedBytes = 0;
    std::size_t block = 0;  // where reading stands
    std::size_t offset = 0; // within that block
    zip_error_t error{};

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto& source = *static_cast<DeflatedPartSource*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            source.block = 0;
            source.offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* into = static_cast<char*>(data);
            zip_uint64_t copied = 0;
            while (copied < length && source.block < source.deflated.blocks.size()) {
                const std::string_view block = source.deflated.blocks[source.block].bytes();
                const std::size_t take =
                    static_cast<std::size_t>(std::min<zip_uint64_t>(length - copied, block.size() - source.offset));
                std::memcpy(into + copied, block.data() + source.offset, take);
                copied += take;
                source.offset += take;
                if (source.offset == block.size()) {
                    ++source.block;
                    source.offset = 0;
                }
            }
            return static_cast<zip_int64_t>(copied);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = source.inflatedBytes;
            stat->comp_size = source.deflated.deflatedBytes;
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->crc = source.deflated.crc;
            stat->encryption_method = ZIP_EM_NONE;
            stat->valid =
                ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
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
    // A small entry needs no more than its own size (and the one byte that tells it inflates further).
    InflatedChunks chunks(static_cast<std::size_t>(std::min<std::uint64_t>(ZipLimits::chunkBytes, stat.size + 1)));
    std::thread inflater([&chunks, &file, &stat, &name] { inflateEntry(file.get(), stat.size, name, chunks); });
    const InflaterJoiner joiner{chunks, inflater};
    for (;;) {
        const std::optional<std::string_view> chunk = chunks.next();
        if (!chunk)
            break;
        if (std::string problem = consume(*chunk); !problem.empty())
            return problem; // the joiner stops the inflater before anything is released
        chunks.release();
    }
    return chunks.finalProblem();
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
    // Each part to deflate is deflated here, on two threads, before libzip sees it; the
    // sources read from `deflated`, which outlives zip_close.
    std::vector<DeflatedBlocks> deflated;
    deflated.reserve(parts.size());
    std::vector<std::unique_ptr<DeflatedPartSource>> sources;
    for (const ZipPart& part : parts) {
        zip_source_t* data = nullptr;
        if (part.deflate) {
            deflated.push_back(
                deflateInBlocks(std::string_view(part.bytes.constData(), static_cast<std::size_t>(part.bytes.size())),
                                static_cast<int>(ZipLimits::deflateLevel)));
            if (!deflated.back().problem.empty()) {
                problem = deflated.back().problem;
                zip_discard(archive);
                zip_source_free(target);
                return {};
            }
            sources.push_back(std::make_unique<DeflatedPartSource>(
                DeflatedPartSource{deflated.back(), static_cast<std::uint64_t>(part.bytes.size())}));
            data = zip_source_function(archive, &DeflatedPartSource::callback, sources.back().get());
        } else {
            data = zip_source_buffer(archive, part.bytes.constData(), static_cast<zip_uint64_t>(part.bytes.size()), 0);
        }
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
        if (!part.deflate)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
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
