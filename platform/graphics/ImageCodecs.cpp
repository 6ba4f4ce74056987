#include "platform/graphics/ImageCodecs.h"

#include <png.h>
#include <sched.h>
#include <zlib.h>
#include <turbojpeg.h>

#include <csetjmp>
#include <cstdio>
// After <cstdio>: jpeglib.h uses FILE.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/graphics/PixelFormat.h"

namespace platform {

namespace {

constexpr bool kLittle = std::endian::native == std::endian::little;

struct TjDeleter {
    void operator()(void* h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

}  // namespace

ImageFormat sniffImageFormat(const NSData& data) {
    const std::uint8_t* b = data.bytes();
    if (data.length() >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::PNG;
    if (data.length() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::JPEG;
    return ImageFormat::Unknown;
}

int readExifOrientation(const NSData& jpeg) {
    const std::uint8_t* b = jpeg.bytes();
    std::size_t n = jpeg.length();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return 1;
    std::size_t pos = 2;
    while (pos + 4 <= n) {
        if (b[pos] != 0xFF) return 1;
        std::uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // image data starts: no Exif before it
        std::size_t len = (std::size_t(b[pos + 2]) << 8) | b[pos + 3];
        if (len < 2 || pos + 2 + len > n) return 1;
        const std::uint8_t* seg = b + pos + 4;
        std::size_t segLen = len - 2;
        if (marker == 0xE1 && segLen >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            const std::uint8_t* t = seg + 6;
            std::size_t tl = segLen - 6;
            bool le;
            if (t[0] == 'I' && t[1] == 'I') {
                le = true;
            } else if (t[0] == 'M' && t[1] == 'M') {
                le = false;
            } else {
                return 1;
            }
            auto u16 = [&](std::size_t o) -> unsigned {
                return le ? (t[o] | (t[o + 1] << 8)) : ((t[o] << 8) | t[o + 1]);
            };
            auto u32 = [&](std::size_t o) -> std::size_t {
                return le ? (std::size_t(t[o]) | std::size_t(t[o + 1]) << 8 | std::size_t(t[o + 2]) << 16 |
                             std::size_t(t[o + 3]) << 24)
                          : (std::size_t(t[o]) << 24 | std::size_t(t[o + 1]) << 16 | std::size_t(t[o + 2]) << 8 |
                             std::size_t(t[o + 3]));
            };
            if (u16(2) != 42) return 1;
            std::size_t ifd = u32(4);
            if (ifd + 2 > tl) return 1;
            unsigned count = u16(ifd);
            for (unsigned i = 0; i < count; ++i) {
                std::size_t e = ifd + 2 + std::size_t(i) * 12;
                if (e + 12 > tl) return 1;
                if (u16(e) == 0x0112 && u16(e + 2) == 3) {
                    unsigned v = u16(e + 8);
                    return (v >= 1 && v <= 8) ? static_cast<int>(v) : 1;
                }
            }
            return 1;
        }
        pos += 2 + len;
    }
    return 1;
}

namespace {

bool imageCodecsFitLimits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= kMaximumImageSide && height <= kMaximumImageSide &&
           width * height <= kMaximumImagePixels;
}

// Averages rows of premultiplied pixels down to a smaller size as they arrive: a box filter in
// which every source pixel falls in exactly one output pixel. Only one output row of sums is
// held, so a decode that feeds it never holds the picture at its own size.
class RowAverager {
public:
    RowAverager(int inWidth, int inHeight, PixelSize out, PixelWords& pixels)
        : inWidth_(inWidth), inHeight_(inHeight), out_(out), pixels_(pixels), column_(inWidth), columnCount_(out.width),
          sums_(static_cast<std::size_t>(out.width) * 4) {
        for (int x = 0; x < inWidth; ++x) {
            column_[x] = static_cast<int>(static_cast<std::int64_t>(x) * out.width / inWidth);
            ++columnCount_[column_[x]];
        }
        pixels_.reserve(static_cast<std::size_t>(out.width) * out.height);
    }

    bool identity() const { return inWidth_ == out_.width && inHeight_ == out_.height; }

    void addRow(const std::uint32_t* row) {
        if (identity()) {
            pixels_.insert(pixels_.end(), row, row + inWidth_);
            ++row_;
            return;
        }
        const int target = static_cast<int>(static_cast<std::int64_t>(row_) * out_.height / inHeight_);
        if (target != outRow_) flush();
        outRow_ = target;
        for (int x = 0; x < inWidth_; ++x) {
            const std::uint32_t p = row[x];
            std::uint64_t* s = &sums_[static_cast<std::size_t>(column_[x]) * 4];
            s[0] += p >> 24;
            s[1] += (p >> 16) & 0xFF;
            s[2] += (p >> 8) & 0xFF;
            s[3] += p & 0xFF;
        }
        ++rowsInBand_;
        ++row_;
        if (row_ == inHeight_) flush();
    }

    bool complete() const { return row_ == inHeight_; }

private:
    void flush() {
        if (rowsInBand_ == 0) return;
        for (int x = 0; x < out_.width; ++x) {
            const std::uint64_t n = static_cast<std::uint64_t>(columnCount_[x]) * rowsInBand_;
            std::uint64_t* s = &sums_[static_cast<std::size_t>(x) * 4];
            auto mean = [n](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + n / 2) / n); };
            pixels_.push_back(pixels::pack(mean(s[0]), mean(s[1]), mean(s[2]), mean(s[3])));
            s[0] = s[1] = s[2] = s[3] = 0;
        }
        rowsInBand_ = 0;
    }

    int inWidth_, inHeight_;
    PixelSize out_;
    PixelWords& pixels_;
    std::vector<int> column_;
    std::vector<std::uint32_t> columnCount_;
    std::vector<std::uint64_t> sums_;
    int row_ = 0;
    int outRow_ = 0;
    int rowsInBand_ = 0;
};

bool transposedOrientation(int exif) { return exif >= 5 && exif <= 8; }

// The decode size of a stored picture whose Exif orientation may turn it for display.
PixelSize storedDecodeSize(int width, int height, int exif, const DecodeBounds& bounds) {
    if (!transposedOrientation(exif)) return boundedDecodeSize(width, height, bounds);
    const PixelSize shown = boundedDecodeSize(height, width, bounds);
    return {shown.height, shown.width};
}

// libjpeg reports through these: an error jumps back to the decoder; a warning about damaged
// data (the file ends early, a marker cuts a segment) marks the image as damaged. Stray bytes
// before a marker are common in cameras' files and harmless.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool damaged = false;
};

// A progressive file reads every scan over the whole image before the first row comes out,
// so its scans are counted as they arrive: past kMaximumJpegScans, or once the data showed
// damage (the image is refused anyway), reading stops at once.
struct JpegScanWatch {
    jpeg_progress_mgr base;
    JpegErrorManager* errors;
};

void imageCodecsJpegProgress(j_common_ptr info) {
    auto* watch = reinterpret_cast<JpegScanWatch*>(info->progress);
    const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (decoder->input_scan_number > kMaximumJpegScans || watch->errors->damaged) {
        watch->errors->damaged = true;
        std::longjmp(watch->errors->jump, 1);
    }
}

[[noreturn]] void imageCodecsJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void imageCodecsJpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA)
        reinterpret_cast<JpegErrorManager*>(info->err)->damaged = true;
}

// Rows are kept only as they are decoded, so a header that promises more than the data holds
// costs no more than the rows that came before the damage showed.
std::optional<DecodedImage> decodeJPEG(const NSData& data, const DecodeBounds* bounds) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    PixelWords px;
    std::vector<std::uint32_t> row;
    std::unique_ptr<RowAverager> averager;
    const int exif = readExifOrientation(data);
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = imageCodecsJpegError;
    errors.base.emit_message = imageCodecsJpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    JpegScanWatch watch{{}, &errors};
    watch.base.progress_monitor = imageCodecsJpegProgress;
    info.progress = &watch.base;
    jpeg_mem_src(&info, data.bytes(), static_cast<unsigned long>(data.length()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || errors.damaged ||
        !imageCodecsFitLimits(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    info.out_color_space = kLittle ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    info.dct_method = JDCT_ISLOW;
    const int sourceWidth = static_cast<int>(info.image_width), sourceHeight = static_cast<int>(info.image_height);
    const PixelSize target =
        bounds ? storedDecodeSize(sourceWidth, sourceHeight, exif, *bounds) : PixelSize{sourceWidth, sourceHeight};
    if (target.width < sourceWidth) {
        // The codec's own scaling (n/8, from the DCT) to the smallest scale that still covers
        // the target; the averager takes it the rest of the way.
        for (unsigned n = 1; n <= 8; ++n) {
            const auto scaled = [n](int side) { return (static_cast<std::int64_t>(side) * n + 7) / 8; };
            if (scaled(sourceWidth) >= target.width && scaled(sourceHeight) >= target.height) {
                info.scale_num = n;
                info.scale_denom = 8;
                break;
            }
        }
    }
    jpeg_start_decompress(&info);
    const int w = static_cast<int>(info.output_width), scaledHeight = static_cast<int>(info.output_height);
    const PixelSize out{std::min(target.width, w), std::min(target.height, scaledHeight)};
    averager = std::make_unique<RowAverager>(w, scaledHeight, out, px);
    row.resize(static_cast<std::size_t>(w));
    while (info.output_scanline < info.output_height && !errors.damaged) {
        JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(row.data());
        if (jpeg_read_scanlines(&info, &rowPointer, 1) != 1) break;
        averager->addRow(row.data());
    }
    const bool complete = info.output_scanline == info.output_height && !errors.damaged && averager->complete();
    if (complete) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!complete || errors.damaged) return std::nullopt;
    for (auto& p : px) p |= 0xFF000000u;
    return DecodedImage{std::make_shared<CGImage>(out.width, out.height, std::move(px), true), exif, sourceWidth,
                        sourceHeight};
}

// Whether a PNG's image data (its IDAT chunks) could hold the image its header promises, so
// that a header promising more than the data could ever give is refused before memory is spent.
// Deflate never does better than about 1032 to 1, and the raw image is at least one filter byte
// and the packed samples of each row.
bool imageCodecsPngDataCanHoldImage(const NSData& data) {
    constexpr std::uint64_t kDeflateBestRatio = 1032;
    const std::uint8_t* b = data.bytes();
    const std::size_t n = data.length();
    if (n < 33) return false;
    auto u32 = [b](std::size_t at) {
        return (std::uint64_t(b[at]) << 24) | (std::uint64_t(b[at + 1]) << 16) | (std::uint64_t(b[at + 2]) << 8) | b[at + 3];
    };
    const std::uint64_t width = u32(16), height = u32(20);
    const unsigned bitDepth = b[24], colorType = b[25];
    const unsigned channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    const std::uint64_t leastRaw = height * (1 + (width * channels * bitDepth + 7) / 8);
    std::uint64_t compressed = 0;
    for (std::size_t at = 8; at + 8 <= n;) {
        const std::uint64_t length = u32(at);
        if (std::memcmp(b + at + 4, "IDAT", 4) == 0) compressed += std::min<std::uint64_t>(length, n - at - 8);
        if (length > n) break;
        at += 12 + static_cast<std::size_t>(length);
    }
    return compressed * kDeflateBestRatio >= leastRaw;
}

void premultiplyRow(std::uint32_t* row, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto a = pixels::alphaOf(row[i]);
        if (a != 255) row[i] = pixels::premultiply(pixels::redOf(row[i]), pixels::greenOf(row[i]), pixels::blueOf(row[i]), a);
    }
}

struct PngMemoryReader {
    const std::uint8_t* bytes;
    std::size_t length;
    std::size_t at = 0;
};

void imageCodecsPngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    if (count > reader->length - reader->at) png_error(png, "data ends early");
    std::memcpy(out, reader->bytes + reader->at, count);
    reader->at += count;
}

[[noreturn]] void imageCodecsPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void imageCodecsPngWarning(png_structp, png_const_charp) {}

// A non-interlaced PNG read a row at a time and averaged down to `out` as the rows arrive.
std::optional<DecodedImage> decodePNGScaled(const NSData& data, PixelSize out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, imageCodecsPngError, imageCodecsPngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    PixelWords px;
    std::vector<std::uint32_t> row;
    std::unique_ptr<RowAverager> averager;
    bool opaque = true;
    int width = 0, height = 0;
    PngMemoryReader reader{data.bytes(), data.length()};
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &reader, imageCodecsPngRead);
    png_read_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    const int colorType = png_get_color_type(png, info);
    opaque = !(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "unexpected row layout");
    row.resize(static_cast<std::size_t>(width));
    averager = std::make_unique<RowAverager>(width, height, out, px);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(row.data()), nullptr);
        if (!opaque) premultiplyRow(row.data(), row.size());
        averager->addRow(row.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return DecodedImage{std::make_shared<CGImage>(out.width, out.height, std::move(px), opaque), 1, width, height};
}

std::optional<DecodedImage> decodePNG(const NSData& data, const DecodeBounds* bounds) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.bytes(), data.length())) return std::nullopt;
    if (!imageCodecsFitLimits(img.width, img.height) || !imageCodecsPngDataCanHoldImage(data)) {
        png_image_free(&img);
        return std::nullopt;
    }
    const int sourceWidth = static_cast<int>(img.width), sourceHeight = static_cast<int>(img.height);
    const PixelSize target =
        bounds ? boundedDecodeSize(sourceWidth, sourceHeight, *bounds) : PixelSize{sourceWidth, sourceHeight};
    const bool interlaced = data.bytes()[28] != 0;  // the header's interlace method
    if (target != PixelSize{sourceWidth, sourceHeight}) {
        if (!interlaced) {
            png_image_free(&img);
            return decodePNGScaled(data, target);
        }
        // Adam7 passes each cover the whole picture: it is read whole, within a bound, then averaged.
        if (static_cast<std::uint64_t>(sourceWidth) * sourceHeight > kMaximumInterlacedScaledPixels) {
            png_image_free(&img);
            return std::nullopt;
        }
    }
    bool opaque = !(img.format & PNG_FORMAT_FLAG_ALPHA);
    // B, G, R, A bytes are the working format's 0xAARRGGBB on this little-endian machine, so the
    // pixels are read straight into the buffer; only translucent ones need premultiplying.
    static_assert(std::endian::native == std::endian::little);
    img.format = PNG_FORMAT_BGRA;
    int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
    PixelWords px(static_cast<std::size_t>(w) * h);
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    if (!opaque) premultiplyRow(px.data(), px.size());
    if (target != PixelSize{w, h}) {
        PixelWords scaled;
        RowAverager averager(w, h, target, scaled);
        for (int y = 0; y < h; ++y) averager.addRow(px.data() + static_cast<std::size_t>(y) * w);
        px = std::move(scaled);
    }
    return DecodedImage{std::make_shared<CGImage>(target.width, target.height, std::move(px), opaque), 1, w, h};
}

}  // namespace

namespace {

std::atomic<std::size_t> decodedImages{0};

std::optional<DecodedImage> decodeImageOnce(const NSData& data, const DecodeBounds* bounds) {
    switch (sniffImageFormat(data)) {
        case ImageFormat::PNG:
            return decodePNG(data, bounds);
        case ImageFormat::JPEG:
            return decodeJPEG(data, bounds);
        default:
            return std::nullopt;
    }
}

std::optional<DecodedImage> countedDecode(const NSData& data, const DecodeBounds* bounds) {
    auto decoded = decodeImageOnce(data, bounds);
    if (decoded) decodedImages.fetch_add(1, std::memory_order_relaxed);
    return decoded;
}

}  // namespace

std::size_t decodedImageCount() { return decodedImages.load(std::memory_order_relaxed); }

PixelSize boundedDecodeSize(int width, int height, const DecodeBounds& bounds) {
    if (width <= 0 || height <= 0) return {1, 1};
    double factor = 1;
    if (bounds.viewWidth > 0 && bounds.viewHeight > 0) {
        const double across = static_cast<double>(bounds.viewWidth) / width;
        const double down = static_cast<double>(bounds.viewHeight) / height;
        factor = bounds.aspectFit ? std::min(across, down) : std::max(across, down);
    }
    if (bounds.maximumSide > 0) factor = std::min(factor, static_cast<double>(bounds.maximumSide) / std::max(width, height));
    if (factor >= 1) return {width, height};
    // Rounded up, so the view is still covered.
    const auto side = [factor](int length) {
        return std::max(1, static_cast<int>(std::min<double>(length, std::ceil(length * factor - 1e-9))));
    };
    PixelSize size{side(width), side(height)};
    if (bounds.maximumSide > 0) {
        size.width = std::min(size.width, bounds.maximumSide);
        size.height = std::min(size.height, bounds.maximumSide);
    }
    return size;
}

// What libjpeg holds for a file whose scans each cover the picture (progressive, or several
// scans): the coefficients of the whole picture at its own size, two bytes each, whatever the
// scale of the decode. 0 for a file read in one pass.
std::uint64_t jpegCoefficientBytes(const NSData& data) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = imageCodecsJpegError;
    errors.base.emit_message = [](j_common_ptr, int) {};
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.bytes(), static_cast<unsigned long>(data.length()));
    std::uint64_t bytes = 0;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && jpeg_has_multiple_scans(&info)) {
        int maxH = 1, maxV = 1;
        for (int c = 0; c < info.num_components; ++c) {
            maxH = std::max(maxH, info.comp_info[c].h_samp_factor);
            maxV = std::max(maxV, info.comp_info[c].v_samp_factor);
        }
        const auto blocks = [](std::uint64_t side, int factor, int maxFactor) {
            return (side * static_cast<std::uint64_t>(factor) + 8 * static_cast<std::uint64_t>(maxFactor) - 1) /
                   (8 * static_cast<std::uint64_t>(maxFactor));
        };
        for (int c = 0; c < info.num_components; ++c) {
            const auto& component = info.comp_info[c];
            bytes += blocks(info.image_width, component.h_samp_factor, maxH) *
                     blocks(info.image_height, component.v_samp_factor, maxV) * DCTSIZE2 * sizeof(JCOEF);
        }
    }
    jpeg_destroy_decompress(&info);
    return bytes;
}

std::size_t decodeMemoryCost(const NSData& data, const DecodeBounds& bounds) {
    const std::uint8_t* b = data.bytes();
    std::uint64_t width = 0, height = 0;
    bool whole = false;  // the decode holds the picture at its own size on the way
    int exif = 1;
    std::uint64_t coefficients = 0;  // what the codec itself holds for the whole picture
    switch (sniffImageFormat(data)) {
        case ImageFormat::PNG: {
            if (data.length() < 29) return 0;
            const auto be32 = [b](std::size_t at) {
                return std::uint64_t(b[at]) << 24 | std::uint64_t(b[at + 1]) << 16 | std::uint64_t(b[at + 2]) << 8 | b[at + 3];
            };
            width = be32(16);
            height = be32(20);
            whole = b[28] != 0;  // interlaced
            break;
        }
        case ImageFormat::JPEG: {
            TjHandle tj(tjInitDecompress());
            int w = 0, h = 0, subsampling = 0, colorspace = 0;
            if (!tj || tjDecompressHeader3(tj.get(), data.bytes(), static_cast<unsigned long>(data.length()), &w, &h,
                                           &subsampling, &colorspace) != 0) {
                return 0;
            }
            width = static_cast<std::uint64_t>(w);
            height = static_cast<std::uint64_t>(h);
            exif = readExifOrientation(data);
            coefficients = jpegCoefficientBytes(data);
            break;
        }
        default:
            return 0;
    }
    if (!imageCodecsFitLimits(width, height)) return 0;
    const PixelSize out = storedDecodeSize(static_cast<int>(width), static_cast<int>(height), exif, bounds);
    const std::uint64_t outPixels = static_cast<std::uint64_t>(out.width) * out.height;
    if (out.width == static_cast<int>(width) && out.height == static_cast<int>(height)) return outPixels * 4 + coefficients;
    // Scaled: the result and one row at the picture's width, or the whole picture first.
    return (outPixels + (whole ? width * height : width)) * 4 + coefficients;
}

std::optional<DecodedImage> decodeImage(const NSData& data) { return countedDecode(data, nullptr); }

std::optional<DecodedImage> decodeImage(const NSData& data, const DecodeBounds& bounds) {
    return countedDecode(data, &bounds);
}

namespace {

struct PNGWriteState {
    std::vector<std::uint8_t> out;
    std::jmp_buf failed;
};

void pngAppend(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PNGWriteState*>(png_get_io_ptr(png));
    state->out.insert(state->out.end(), data, data + length);
}

void pngFlushNothing(png_structp) {}

void pngFail(png_structp png, png_const_charp) {
    auto* state = static_cast<PNGWriteState*>(png_get_error_ptr(png));
    std::longjmp(state->failed, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp) {}

// One row of straight (unpremultiplied) pixels.
void straightRow(const std::uint32_t* pixels, int width, int channels, std::uint8_t* row) {
    for (int x = 0; x < width; ++x, row += channels) {
        const std::uint32_t p = pixels[x];
        if (pixels::alphaOf(p) == 255) {  // most of a screen: no division
            row[0] = static_cast<std::uint8_t>(pixels::redOf(p));
            row[1] = static_cast<std::uint8_t>(pixels::greenOf(p));
            row[2] = static_cast<std::uint8_t>(pixels::blueOf(p));
            if (channels == 4) row[3] = 255;
            continue;
        }
        std::uint8_t s[4];
        pixels::unpremultiply(p, s);
        std::memcpy(row, s, channels);
    }
}

// The fast encoder: the image's rows cut into strips that are deflated side by side (each
// strip a run of whole deflate blocks ending on a byte boundary), then joined into the one
// zlib stream a PNG holds. Screenshots are most of what is encoded this way, and with one
// thread zlib takes longer than drawing the whole screen.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void appendPNGChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t length) {
    appendBigEndian(out, static_cast<std::uint32_t>(length));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), data, data + length);
    uLong crc = crc32(0L, out.data() + typeAt, 4);
    if (length) crc = crc32(crc, data, static_cast<uInt>(length));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

struct PNGStrip {
    int firstRow = 0, rows = 0;
    // Room for the worst case, left uninitialised: only the part deflate writes is touched.
    std::unique_ptr<std::uint8_t[]> deflated;
    std::size_t deflatedLength = 0;
    uLong adler = 1;
    std::size_t rawLength = 0;
    bool ok = false;
};

// Rows are unpremultiplied into a small buffer a band at a time and deflated from there, so
// the raw image never exists whole: a full-screen copy cost more in fresh pages than zlib
// spends compressing it. zlib's fastest level with its ordinary matching: a run-length mode
// only looks one byte back, and a row of one colour repeats three bytes back, so artwork and
// gradients came out as literals: two to three times the time, about ten times the bytes. A 4 KiB
// window still reaches the row above on a phone's screen and keeps zlib's state to a few pages.
constexpr int kPNGBandBytes = 64 * 1024;
constexpr int kPNGLevel = 1;
constexpr int kPNGWindowBits = 12;
constexpr int kPNGMemLevel = 6;

void deflateStrip(const CGImage& image, int channels, bool last, PNGStrip& strip) {
    const int w = image.width();
    const std::size_t rowLength = 1 + static_cast<std::size_t>(w) * channels;  // filter byte, then pixels
    const std::size_t rawLength = rowLength * strip.rows;
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(kPNGBandBytes / rowLength, 1, strip.rows));
    std::unique_ptr<std::uint8_t[]> band(new std::uint8_t[rowLength * bandRows]);  // every byte is written below
    z_stream z{};
    if (deflateInit2(&z, kPNGLevel, Z_DEFLATED, -kPNGWindowBits, kPNGMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) return;
    const std::size_t room = deflateBound(&z, rawLength) + 16;
    strip.deflated.reset(new std::uint8_t[room]);
    z.next_out = strip.deflated.get();
    z.avail_out = static_cast<uInt>(room);
    const std::uint32_t* pixels = image.pixels().data();
    uLong adler = 1;
    bool ok = true;
    for (int first = 0; first < strip.rows && ok; first += bandRows) {
        const int rows = std::min(bandRows, strip.rows - first);
        for (int r = 0; r < rows; ++r) {
            std::uint8_t* row = band.get() + r * rowLength;
            row[0] = 0;  // no filter
            straightRow(pixels + static_cast<std::size_t>(strip.firstRow + first + r) * w, w, channels, row + 1);
        }
        const std::size_t length = rowLength * rows;
        adler = adler32(adler, band.get(), static_cast<uInt>(length));
        const bool end = first + rows >= strip.rows;
        z.next_in = band.get();
        z.avail_in = static_cast<uInt>(length);
        const int flush = !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_FULL_FLUSH;
        const int result = deflate(&z, flush);
        ok = z.avail_in == 0 && (flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK);
    }
    strip.ok = ok;
    strip.rawLength = rawLength;
    strip.adler = adler;
    strip.deflatedLength = room - z.avail_out;
    deflateEnd(&z);
}

// The processors this process may run on (hardware_concurrency counts every one the machine
// has, also when the process is pinned to a few).
unsigned usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<NSData> encodePNGFast(const CGImage& image, bool opaque) {
    const int w = image.width(), h = image.height();
    const int channels = opaque ? 3 : 4;
    const unsigned hardware = usableProcessors();
    const int count = static_cast<int>(std::min<unsigned>({hardware, 4u, static_cast<unsigned>((h + 63) / 64)}));
    std::vector<PNGStrip> strips(count);
    for (int i = 0; i < count; ++i) {
        strips[i].firstRow = h * i / count;
        strips[i].rows = h * (i + 1) / count - strips[i].firstRow;
    }
    std::vector<std::thread> helpers;
    for (int i = 1; i < count; ++i)
        helpers.emplace_back([&, i] { deflateStrip(image, channels, i == count - 1, strips[i]); });
    deflateStrip(image, channels, count == 1, strips[0]);
    for (auto& t : helpers) t.join();

    std::vector<std::uint8_t> stream = {0x78, 0x01};  // zlib header: deflate, 32 KiB window, fastest
    std::size_t streamLength = stream.size() + 4;
    for (const PNGStrip& strip : strips) streamLength += strip.deflatedLength;
    stream.reserve(streamLength);
    uLong adler = 1;
    for (const PNGStrip& strip : strips) {
        if (!strip.ok) return std::nullopt;
        stream.insert(stream.end(), strip.deflated.get(), strip.deflated.get() + strip.deflatedLength);
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.rawLength));
    }
    appendBigEndian(stream, static_cast<std::uint32_t>(adler));

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.reserve(stream.size() + 64);
    std::uint8_t header[13];
    const std::uint32_t fields[2] = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    for (int f = 0; f < 2; ++f)
        for (int b = 0; b < 4; ++b) header[f * 4 + b] = static_cast<std::uint8_t>(fields[f] >> (24 - 8 * b));
    header[8] = 8;                  // bits per channel
    header[9] = opaque ? 2 : 6;     // RGB or RGBA
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, no interlace
    appendPNGChunk(out, "IHDR", header, sizeof header);
    appendPNGChunk(out, "IDAT", stream.data(), stream.size());
    appendPNGChunk(out, "IEND", nullptr, 0);
    return NSData(std::move(out));
}

}  // namespace

std::optional<NSData> encodePNG(const CGImageRef& image, PNGCompression compression) {
    if (!image) return std::nullopt;
    const int w = image->width(), h = image->height();
    if (w <= 0 || h <= 0) return std::nullopt;
    const bool opaque = image->opaque();
    if (compression == PNGCompression::Fast) return encodePNGFast(*image, opaque);
    const int channels = opaque ? 3 : 4;
    // Everything with a destructor lives outside the jump's reach.
    PNGWriteState state;
    state.out.reserve(static_cast<std::size_t>(w) * h / 4);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * channels);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngFail, pngIgnoreWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(state.failed)) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &state, pngAppend, pngFlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::uint32_t* pixels = image->pixels().data();
    for (int y = 0; y < h; ++y) {
        straightRow(pixels + static_cast<std::size_t>(y) * w, w, channels, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return NSData(std::move(state.out));
}

namespace {

// An APP1 segment with a big-endian TIFF header and one IFD entry: the orientation.
std::vector<std::uint8_t> exifSegment(int orientation) {
    std::vector<std::uint8_t> s = {
        0xFF, 0xE1,
        0x00, 0x22,  // APP1, length 34
        'E',  'x',
        'i',  'f',
        0,    0,  // Exif header
        'M',  'M',
        0x00, 0x2A,
        0,    0,
        0,    8,     // TIFF header, IFD at 8
        0x00, 0x01,  // one entry
        0x01, 0x12,
        0x00, 0x03,
        0,    0,
        0,    1,  // orientation, SHORT, count 1
        0x00, static_cast<std::uint8_t>(orientation),
        0,    0,
        0,    0,
        0,    0,  // no next IFD
    };
    return s;
}

}  // namespace

std::optional<NSData> encodeJPEG(const CGImageRef& image, int quality, int exifOrientation) {
    if (!image) return std::nullopt;
    TjHandle tj(tjInitCompress());
    if (!tj) return std::nullopt;
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    int format = kLittle ? TJPF_BGRX : TJPF_XRGB;
    // Premultiplied colour without alpha is the image drawn over black.
    int rc = tjCompress2(tj.get(), reinterpret_cast<const unsigned char*>(image->pixels().data()), image->width(),
                         image->width() * 4, image->height(), format, &buf, &size, TJSAMP_420,
                         std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
    if (rc != 0 || !buf) {
        if (buf) tjFree(buf);
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(buf, buf + size);
    tjFree(buf);
    if (exifOrientation >= 2 && exifOrientation <= 8 && out.size() > 4) {
        // After SOI and the JFIF segment when there is one.
        std::size_t at = 2;
        if (out[2] == 0xFF && out[3] == 0xE0 && out.size() > 6) at = 4 + ((std::size_t(out[4]) << 8) | out[5]);
        auto seg = exifSegment(exifOrientation);
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), seg.begin(), seg.end());
    }
    return NSData(std::move(out));
}

}  // namespace platform
