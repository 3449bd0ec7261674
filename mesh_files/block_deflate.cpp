#include "block_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace ZedirOruveved {
namespace {

// A raw deflate stream (negative window bits: the zip entry holds the stream without a
// wrapper) that one thread reuses for block after block, reset in between.
class BlockDeflater {
  public:
    explicit BlockDeflater(int level)
    {
        ready_ = deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~BlockDeflater()
    {
        if (ready_)
            deflateEnd(&stream_);
    }
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // One block as a piece of the stream: a sync flush ends a block on a byte boundary
    // without the final-block mark, a finish ends the stream.
    bool deflateBlock(std::string_view bytes, bool last, DeflatedBlock& out)
    {
        if (!ready_ || deflateReset(&stream_) != Z_OK)
            return false;
        // The bound of one deflate call, plus room for the flush's empty stored block; left
        // uninitialised, as only what deflate writes is ever read.
        const std::size_t room = deflateBound(&stream_, static_cast<uLong>(bytes.size())) + 16;
        out.buffer.reset(new char[room]);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        stream_.next_out = reinterpret_cast<Bytef*>(out.buffer.get());
        stream_.avail_out = static_cast<uInt>(room);
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        const bool done =
            last ? result == Z_STREAM_END : result == Z_OK && stream_.avail_in == 0 && stream_.avail_out > 0;
        out.size = room - stream_.avail_out;
        return done;
    }

  private:
    z_stream stream_{};
    bool ready_ = false;
};

} // namespace

DeflatedBlocks deflateInBlocks(std::string_view bytes, int level, std::size_t blockBytes)
{
    DeflatedBlocks result;
    blockBytes = std::max<std::size_t>(blockBytes, 1);
    const std::size_t blockCount = std::max<std::size_t>(1, (bytes.size() + blockBytes - 1) / blockBytes);
    result.blocks.resize(blockCount);
    std::vector<std::uint32_t> crcs(blockCount);
    std::vector<char> failed(blockCount, 0);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        BlockDeflater deflater(level);
        for (std::size_t block = next++; block < blockCount; block = next++) {
            const std::string_view piece = bytes.substr(std::min(bytes.size(), block * blockBytes), blockBytes);
            try {
                failed[block] = !deflater.deflateBlock(piece, block + 1 == blockCount, result.blocks[block]);
            } catch (...) { // out of memory for the block's output
                failed[block] = 1;
            }
            crcs[block] = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
        }
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (int helper = 1; helper < BlockDeflateLimits::threads && blockCount > 1; ++helper)
                helpers.emplace_back(work);
        } catch (const std::system_error&) { // no thread to be had: the calling one does it all
        }
        work();
    }
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) {
        result.blocks.clear();
        result.problem = "cannot deflate the model";
        return result;
    }
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t block = 0; block < blockCount; ++block) {
        const std::size_t pieceBytes = std::min(blockBytes, bytes.size() - std::min(bytes.size(), block * blockBytes));
        crc = crc32_combine(crc, crcs[block], static_cast<z_off_t>(pieceBytes));
        result.deflatedBytes += result.blocks[block].size;
    }
    result.crc = static_cast<std::uint32_t>(crc);
    return result;
}

} // namespace ZedirOruveved
