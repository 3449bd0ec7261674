#pragma once
// Byte encoders for expected file contents: ExchangeBytes spells the fields of the
// exchange files (Qt data stream version 20: big-endian integers and doubles, texts as a
// byte count and UTF-16 code units); mesh_file_bytes.h does the same for mesh files. Each
// call appends one field and returns the encoder, so a whole file reads as one chain:
// ExchangeBytes{}.i32(1).i32(0).text(u"").mesh(m).data.

#include "geometry/print_mesh.h"

#include <QByteArray>

#include <bit>
#include <cstdint>
#include <string>

namespace ZedirOruveved::TestBytes {

struct ExchangeBytes {
    QByteArray data;

    ExchangeBytes& u8(std::uint8_t value)
    {
        data.append(static_cast<char>(value));
        return *this;
    }
    ExchangeBytes& u32(std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            u8(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }
    ExchangeBytes& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    ExchangeBytes& f64(double value)
    {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        u32(static_cast<std::uint32_t>(bits >> 32));
        return u32(static_cast<std::uint32_t>(bits));
    }
    // A text: its byte count, then its UTF-16 code units, high byte first.
    ExchangeBytes& text(const std::u16string& units)
    {
        u32(static_cast<std::uint32_t>(units.size() * 2));
        for (char16_t unit : units)
            u8(static_cast<std::uint8_t>(unit >> 8)).u8(static_cast<std::uint8_t>(unit));
        return *this;
    }
    // A mesh record: vertex count, triangle count, coordinates, corner indices.
    ExchangeBytes& mesh(const PrintMesh& mesh)
    {
        i32(static_cast<std::int32_t>(mesh.vertices.size())).i32(static_cast<std::int32_t>(mesh.triangles.size()));
        for (const Point& p : mesh.vertices)
            f64(p.x).f64(p.y).f64(p.z);
        for (const Triangle& t : mesh.triangles)
            u32(t[0]).u32(t[1]).u32(t[2]);
        return *this;
    }
    ExchangeBytes& raw(const QByteArray& bytes)
    {
        data.append(bytes);
        return *this;
    }
};

} // namespace ZedirOruveved::TestBytes
