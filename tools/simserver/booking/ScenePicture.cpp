/*
 * Draws a scene's picture pixel by pixel and packs it as a PNG in memory. The id alone sets the
 * hues, the sun's place and the phase of the hills, so equal ids give equal pixels. Rows are
 * painted into one raw buffer, which zlib deflates before the chunks are written around it in the
 * order PNG asks for.
 */
#include "tools/simserver/booking/ScenePicture.h"

#include <zlib.h>

#include <cmath>
#include <vector>

namespace simserver {

namespace {

struct SceneRgb {
    int r, g, b;
};

// Turns hue, saturation and value into RGB. Hue is in degrees, may pass 360 and must not be
// negative; the other two run from 0 to 1. For id 1 the upper sky has hue 247, which falls in
// sector 4 and gives 167, 157, 242.
SceneRgb sceneHue(double hue, double saturation, double value) {
    const double c = value * saturation;
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1) r = c, g = x;
    else if (h < 2) r = x, g = c;
    else if (h < 3) g = c, b = x;
    else if (h < 4) g = x, b = c;
    else if (h < 5) r = x, b = c;
    else r = c, b = x;
    const double m = value - c;
    return {static_cast<int>((r + m) * 255), static_cast<int>((g + m) * 255), static_cast<int>((b + m) * 255)};
}

void putBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void pngChunk(std::string& out, const char* kind, const std::string& data) {
    // The length counts the data alone, while the checksum also covers the four kind letters.
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(kind, 4) + data;
    out += body;
    putBigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string scenePicturePng(std::int64_t sceneId) {
    const int w = kScenePictureWidth, h = kScenePictureHeight;
    const double hue = static_cast<double>((sceneId * 47) % 360);
    const SceneRgb skyTop = sceneHue(hue + 200, 0.35, 0.95);
    const SceneRgb skyLow = sceneHue(hue + 180, 0.15, 1.0);
    const SceneRgb far = sceneHue(hue + 100, 0.35, 0.7);
    const SceneRgb near = sceneHue(hue + 120, 0.55, 0.55);
    const SceneRgb sun = {255, 200, 90};
    std::string raw;
    raw.reserve(static_cast<std::size_t>((w * 3 + 1) * h));
    const double sunX = w * (0.2 + 0.6 * static_cast<double>((sceneId * 13) % 10) / 10), sunY = h * 0.28, sunR = h * 0.1;
    for (int y = 0; y < h; ++y) {
        // A PNG row opens with a filter byte; 0 means the pixels follow unfiltered. It is the + 1
        // in the reserved size.
        raw.push_back('\0');
        for (int x = 0; x < w; ++x) {
            const double t = static_cast<double>(y) / h;
            SceneRgb c{static_cast<int>(skyTop.r + (skyLow.r - skyTop.r) * t), static_cast<int>(skyTop.g + (skyLow.g - skyTop.g) * t),
                       static_cast<int>(skyTop.b + (skyLow.b - skyTop.b) * t)};
            if (std::hypot(x - sunX, y - sunY) < sunR) c = sun;
            const double farTop = h * (0.55 - 0.18 * std::sin((x + sceneId * 17) * 3.14159 / w));
            const double nearTop = h * (0.72 - 0.12 * std::sin((x * 1.7 + sceneId * 29) * 3.14159 / w));
            // Later layers win: hills cover the sun, and the near hill covers the far one.
            if (y > farTop) c = far;
            if (y > nearTop) c = near;
            raw.push_back(static_cast<char>(c.r));
            raw.push_back(static_cast<char>(c.g));
            raw.push_back(static_cast<char>(c.b));
        }
    }
    // Goes in as the buffer's capacity and comes back as the packed length, so IDAT is cut to it
    // and not to packed.size().
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<Bytef> packed(packedSize);
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(w));
    putBigEndian(header, static_cast<std::uint32_t>(h));
    // 8 bits a channel, colour type 2 (RGB), then three zeros. The explicit length keeps the
    // zeros, where a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    pngChunk(png, "IHDR", header);
    pngChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    pngChunk(png, "IEND", std::string());
    return png;
}

}  // namespace simserver
