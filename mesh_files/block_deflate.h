#pragma once
// Deflating a large part on two threads. The bytes are cut into blocks, each deflated on
// its own (raw deflate, no window shared with the block before) and ended on a byte
// boundary, the last one with the final-block mark: the blocks joined in order are one
// valid deflate stream, which any inflater reads as it reads one made in one go. The
// stream is a little larger than one made in one go, by what the first bytes of each
// block could have borrowed from the block before. The CRC-32 of the bytes is joined
// from the blocks' own.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ZedirOruveved {

namespace BlockDeflateLimits {
constexpr std::size_t blockBytes = 1 << 20; // large enough that a fresh window costs little
constexpr int threads = 2;
} // namespace BlockDeflateLimits

// One block's deflated bytes, in a buffer of their bound, never filled beyond them.
struct DeflatedBlock {
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;

    std::string_view bytes() const { return {buffer.get(), size}; }
};

struct DeflatedBlocks {
    std::vector<DeflatedBlock> blocks; // the stream, block after block
    std::uint64_t deflatedBytes = 0;   // of all blocks
    std::uint32_t crc = 0;             // CRC-32 of the bytes deflated
    std::string problem;               // why deflating failed (the blocks are then empty)
};

// Deflates `bytes` at zlib's `level` in blocks of `blockBytes`, on BlockDeflateLimits::threads
// threads (the calling one among them). Every thread it starts has ended when it returns.
DeflatedBlocks deflateInBlocks(std::string_view bytes, int level,
                               std::size_t blockBytes = BlockDeflateLimits::blockBytes);

} // namespace ZedirOruveved
