#pragma once
// Pictures of many pixels and few bytes, as a hostile sender posts them (a PNG of one colour),
// and of many bytes (a PNG of noise), written a row at a time, so making one never holds its
// pixels.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/values/NSData.h"

namespace kelotest {

namespace detail {

inline void appendBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline void appendPngChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(out, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// An 8-bit RGB PNG, not interlaced, compressed at `level`: fill(row) writes a row's pixels
// (after its filter byte, which stays 0), one row at a time.
template <typename Fill>
NSData rgbPNG(int width, int height, int level, Fill fill) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    appendPngChunk(png, "IHDR", header);
    std::vector<std::uint8_t> row(1 + static_cast<std::size_t>(width) * 3);
    z_stream z{};
    deflateInit(&z, level);
    std::string idat;
    std::vector<std::uint8_t> out(256 * 1024);
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) fill(row.data() + 1);
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int result;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&z);
    appendPngChunk(png, "IDAT", idat);
    appendPngChunk(png, "IEND", "");
    return NSData(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
}

}  // namespace detail

// An opaque width x height PNG of one colour (8-bit RGB, not interlaced).
inline NSData plainPNG(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return detail::rgbPNG(width, height, 9, [width, r, g, b](std::uint8_t* pixels) {
        for (int x = 0; x < width; ++x) {
            pixels[x * 3] = r;
            pixels[x * 3 + 1] = g;
            pixels[x * 3 + 2] = b;
        }
    });
}

// An opaque width x height PNG of noise (8-bit RGB, not interlaced), stored without
// compression since noise does not compress: about width * height * 3 bytes, as a camera's
// raw export. The same bytes for the same seed.
inline NSData noisePNG(int width, int height, std::uint32_t seed = 1) {
    std::uint32_t state = seed ? seed : 1;
    return detail::rgbPNG(width, height, Z_NO_COMPRESSION, [width, &state](std::uint8_t* pixels) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 3; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            pixels[i] = static_cast<std::uint8_t>(state);
        }
    });
}

}  // namespace kelotest
