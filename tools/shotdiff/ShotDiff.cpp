/*
 * Loads PNG files through libpng's simplified interface, counts the pixels that differ and turns
 * their share into a verdict. compareFiles runs the whole path: read both, compare, then write the
 * difference image if a path was given. Its result starts as CannotCompare, so an early return
 * after a failed read already has the right verdict, with the reason in problem.
 */
#include "tools/shotdiff/ShotDiff.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace shotdiff {

std::optional<Picture> readPicture(const std::string& path, std::string& problem) {
    png_image image;
    // libpng wants the structure zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        problem = path + ": " + image.message;
        return std::nullopt;
    }
    // Must stand between the two read calls: the first fills in the file's own format, and this
    // asks for RGBA instead, whatever the file holds. PNG_IMAGE_SIZE below depends on it and gives
    // 4 bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        problem = path + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

bool writePicture(const Picture& picture, const std::string& path, std::string& problem) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    // The row stride of 0 means rows without gaps, so rgba must hold width * height * 4 bytes.
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
        problem = path + ": " + image.message;
        return false;
    }
    return true;
}

Comparison compare(const Picture& a, const Picture& b, const Limits& limits, Picture* difference) {
    Comparison result;
    // Returns before touching the difference picture, which stays as the caller left it; the
    // counts stay 0.
    if (a.width != b.width || a.height != b.height) {
        result.verdict = Comparison::Verdict::SizesDiffer;
        result.problem = std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
                         std::to_string(b.width) + "x" + std::to_string(b.height);
        return result;
    }
    // The cast comes before the multiplication, so the product is formed in 64 bits.
    result.total = static_cast<std::int64_t>(a.width) * a.height;
    if (difference) {
        difference->width = a.width;
        difference->height = a.height;
        difference->rgba.assign(a.rgba.size(), 0);
    }
    for (std::int64_t i = 0; i < result.total; ++i) {
        const std::uint8_t* p = &a.rgba[static_cast<std::size_t>(i) * 4];
        const std::uint8_t* q = &b.rgba[static_cast<std::size_t>(i) * 4];
        bool differs = false;
        // The tolerance itself still passes: with 2, channel values 100 and 102 match, 100 and 103
        // do not.
        for (int c = 0; c < 4; ++c) differs = differs || std::abs(int(p[c]) - int(q[c])) > limits.tolerance;
        if (differs) ++result.differing;
        if (difference) {
            std::uint8_t* d = &difference->rgba[static_cast<std::size_t>(i) * 4];
            if (differs) {
                d[0] = 255, d[1] = 0, d[2] = 0;
            } else {
                // Faded grey: where things are, without drawing the eye.
                const int grey = (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100;
                // Squeezes the grey into 192 to 255. Pure red has grey 76 and becomes 211.
                d[0] = d[1] = d[2] = static_cast<std::uint8_t>(192 + grey / 4);
            }
            // Opaque whatever the source alpha, so a difference in a transparent pixel still
            // shows.
            d[3] = 255;
        }
    }
    // Pictures without pixels get share 0, which avoids dividing by zero.
    result.share = result.total ? double(result.differing) / double(result.total) : 0;
    // A share equal to the limit is still Alike; with the default limit of 0 one differing pixel
    // is enough for Different.
    result.verdict = result.share > limits.maxShare ? Comparison::Verdict::Different : Comparison::Verdict::Alike;
    return result;
}

Comparison compareFiles(const std::string& a, const std::string& b, const Limits& limits,
                        const std::string& differencePath) {
    Comparison result;
    auto first = readPicture(a, result.problem);
    if (!first) return result;
    auto second = readPicture(b, result.problem);
    if (!second) return result;
    Picture difference;
    result = compare(*first, *second, limits, differencePath.empty() ? nullptr : &difference);
    // With differing sizes there is no difference image to write. A failed write replaces the
    // verdict, but the counts and share stay.
    if (!differencePath.empty() && result.verdict != Comparison::Verdict::SizesDiffer &&
        !writePicture(difference, differencePath, result.problem)) {
        result.verdict = Comparison::Verdict::CannotCompare;
    }
    return result;
}

const char* verdictName(Comparison::Verdict verdict) {
    switch (verdict) {
        case Comparison::Verdict::Alike: return "alike";
        case Comparison::Verdict::Different: return "different";
        case Comparison::Verdict::SizesDiffer: return "sizes differ";
        case Comparison::Verdict::CannotCompare: return "cannot compare";
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new verdict lacks a name.
    return "cannot compare";
}

}  // namespace shotdiff
