#pragma once
// A byte encoder for binary mesh files (STL, PLY) in either byte order: each call appends
// one field and returns the encoder, so a file reads as one chain of its fields. No Qt.

#include <bit>
#include <cstdint>
#include <string>

namespace ZedirOruveved::TestBytes {

// Binary fields of a mesh file (STL, PLY) in the chosen byte order.
struct MeshFileBytes {
    bool bigEndian = false;
    std::string data;

    MeshFileBytes& text(const std::string& characters)
    {
        data += characters;
        return *this;
    }
    MeshFileBytes& u8(std::uint8_t value)
    {
        data.push_back(static_cast<char>(value));
        return *this;
    }
    // `bytes` bytes of `value`, least significant first unless bigEndian.
    MeshFileBytes& word(std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
            u8(static_cast<std::uint8_t>(value >> shift));
        }
        return *this;
    }
    MeshFileBytes& i16(std::int16_t value) { return word(static_cast<std::uint16_t>(value), 2); }
    MeshFileBytes& u16(std::uint16_t value) { return word(value, 2); }
    MeshFileBytes& i32(std::int32_t value) { return word(static_cast<std::uint32_t>(value), 4); }
    MeshFileBytes& u32(std::uint32_t value) { return word(value, 4); }
    MeshFileBytes& f32(float value) { return word(std::bit_cast<std::uint32_t>(value), 4); }
    MeshFileBytes& f64(double value) { return word(std::bit_cast<std::uint64_t>(value), 8); }
};

} // namespace ZedirOruveved::TestBytes
