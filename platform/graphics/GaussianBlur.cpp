#include "platform/graphics/GaussianBlur.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImagePtr = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// Blurs wider than this are made on a copy scaled down by a power of two (a box average of
// each square), blurred there with the smaller sigma and scaled back up bilinearly: the same
// Gaussian for what is left after the blur, at a small share of the cost.
constexpr double kDirectSigmaLimit = 8;

double clampedSigma(double sigma) { return std::min(sigma, kMaximumBlurSigma); }

// The Gaussian's share of each pixel from -radius to radius (its integral over the pixel), as
// 16.16 numbers that sum to exactly one: what rounding leaves over goes to the middle tap.
std::vector<pixman_fixed_t> gaussianTaps(int radius, double sigma) {
    const double scale = 1 / (sigma * std::sqrt(2.0));
    std::vector<double> weights;
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = 0.5 * (std::erf((i + 0.5) * scale) - std::erf((i - 0.5) * scale));
        weights.push_back(w);
        sum += w;
    }
    std::vector<pixman_fixed_t> taps;
    pixman_fixed_t total = 0;
    for (double w : weights) {
        taps.push_back(static_cast<pixman_fixed_t>(std::lround(w / sum * pixman_fixed_1)));
        total += taps.back();
    }
    taps[static_cast<std::size_t>(radius)] += pixman_fixed_1 - total;
    return taps;
}

// pixman's separable convolution parameters for one pass: the taps along one axis, the single
// tap 1.0 along the other, no sub-pixel phases.
std::vector<pixman_fixed_t> passParameters(const std::vector<pixman_fixed_t>& taps, bool horizontal) {
    const int n = static_cast<int>(taps.size());
    std::vector<pixman_fixed_t> params = {pixman_int_to_fixed(horizontal ? n : 1), pixman_int_to_fixed(horizontal ? 1 : n),
                                          pixman_int_to_fixed(0), pixman_int_to_fixed(0)};
    if (horizontal) {
        params.insert(params.end(), taps.begin(), taps.end());
        params.push_back(pixman_fixed_1);
    } else {
        params.push_back(pixman_fixed_1);
        params.insert(params.end(), taps.begin(), taps.end());
    }
    return params;
}

pixman_repeat_t repeatFor(BlurEdges edges) { return edges == BlurEdges::Extend ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE; }

// `from` drawn into `to` (both whole) through the filter and the transform (none: identity).
bool drawThrough(pixman_image_t* from, pixman_image_t* to, pixman_filter_t filter, const pixman_fixed_t* params, int count,
                 const pixman_transform_t* transform, BlurEdges edges) {
    if (!pixman_image_set_filter(from, filter, params, count)) return false;
    pixman_image_set_repeat(from, repeatFor(edges));
    pixman_image_set_transform(from, transform);
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, pixman_image_get_width(to),
                             pixman_image_get_height(to));
    pixman_image_set_transform(from, nullptr);
    pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
    return true;
}

// The two passes over `image` through pixman's filter, by way of `scratch` of the same size.
bool pixmanBlurInPlace(pixman_image_t* image, pixman_image_t* scratch, double sigma, BlurEdges edges) {
    const int radius = gaussianKernelRadius(sigma);
    if (radius == 0) return true;
    const auto taps = gaussianTaps(radius, sigma);
    const auto across = passParameters(taps, true);
    const auto down = passParameters(taps, false);
    return drawThrough(image, scratch, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, across.data(), static_cast<int>(across.size()), nullptr,
                       edges) &&
           drawThrough(scratch, image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, down.data(), static_cast<int>(down.size()), nullptr,
                       edges);
}

// A tap's weighted sum as pixman reduces it: rounded from 16.16, kept within a byte.
inline std::uint8_t reduced(std::int32_t sum) { return static_cast<std::uint8_t>(std::clamp((sum + 0x8000) >> 16, 0, 255)); }

// The same two passes computed directly, byte by byte (every byte of a pixel is a channel, each
// blurred alone, as pixman does): pixman's generic filter fetches and converts each of the
// kernel's pixels one at a time, some ten times slower than these straight loops, which is a
// frame's budget for one popover's shadow. The taps, sums and rounding are pixman's, so the
// result is the same byte for byte.
bool directBlurInPlace(std::uint8_t* pixels, int width, int height, int stride, int bytesPerPixel, double sigma,
                       BlurEdges edges) {
    const int radius = gaussianKernelRadius(sigma);
    if (radius == 0) return true;
    const auto taps = gaussianTaps(radius, sigma);
    const int n = static_cast<int>(taps.size());
    const bool extend = edges == BlurEdges::Extend;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t margin = static_cast<std::size_t>(radius) * static_cast<std::size_t>(bytesPerPixel);
    std::vector<std::uint8_t> padded(rowBytes + 2 * margin);
    std::vector<std::int32_t> sums(rowBytes);
    std::vector<std::uint8_t> across(rowBytes * static_cast<std::size_t>(height));
    // Across: each row with the radius beyond its ends (nothing, or its end pixels repeated).
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::copy(row, row + rowBytes, padded.begin() + static_cast<std::ptrdiff_t>(margin));
        for (std::size_t i = 0; i < margin; ++i) {
            const std::size_t channel = i % static_cast<std::size_t>(bytesPerPixel);
            padded[i] = extend ? row[channel] : 0;
            padded[margin + rowBytes + i] = extend ? row[rowBytes - static_cast<std::size_t>(bytesPerPixel) + channel] : 0;
        }
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = 0; k < n; ++k) {
            const std::int32_t tap = taps[static_cast<std::size_t>(k)];
            if (tap == 0) continue;
            const std::uint8_t* from = padded.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(bytesPerPixel);
            for (std::size_t i = 0; i < rowBytes; ++i) sums[i] += tap * from[i];
        }
        std::uint8_t* out = across.data() + static_cast<std::size_t>(y) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; ++i) out[i] = reduced(sums[i]);
    }
    // Down: rows beyond the top and bottom are nothing, or the edge rows repeated.
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = 0; k < n; ++k) {
            const std::int32_t tap = taps[static_cast<std::size_t>(k)];
            int from = y + k - radius;
            if (tap == 0) continue;
            if (from < 0 || from >= height) {
                if (!extend) continue;
                from = std::clamp(from, 0, height - 1);
            }
            const std::uint8_t* row = across.data() + static_cast<std::size_t>(from) * rowBytes;
            for (std::size_t i = 0; i < rowBytes; ++i) sums[i] += tap * row[i];
        }
        std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::size_t i = 0; i < rowBytes; ++i) out[i] = reduced(sums[i]);
    }
    return true;
}

bool blurInPlace(pixman_image_t* image, double sigma, BlurEdges edges) {
    const int bytesPerPixel = PIXMAN_FORMAT_BPP(pixman_image_get_format(image)) / 8;
    return directBlurInPlace(reinterpret_cast<std::uint8_t*>(pixman_image_get_data(image)), pixman_image_get_width(image),
                             pixman_image_get_height(image), pixman_image_get_stride(image), bytesPerPixel, sigma, edges);
}

}  // namespace

int gaussianKernelRadius(double sigma) {
    if (!(sigma >= kMinimumBlurSigma) || !std::isfinite(sigma)) return 0;
    return static_cast<int>(std::ceil(3 * clampedSigma(sigma)));
}

bool gaussianBlur(std::uint8_t* pixels, int width, int height, int stride, BlurFormat format, double sigma, BlurEdges edges) {
    if (gaussianKernelRadius(sigma) == 0) return true;
    if (!pixels || width <= 0 || height <= 0 || stride % 4 != 0) return false;
    const int bytesPerPixel = format == BlurFormat::ARGB32 ? 4 : 1;
    if (width > std::numeric_limits<int>::max() / bytesPerPixel || stride < width * bytesPerPixel) return false;
    sigma = clampedSigma(sigma);
    const pixman_format_code_t code = format == BlurFormat::ARGB32 ? PIXMAN_a8r8g8b8 : PIXMAN_a8;
    PixmanImagePtr image(pixman_image_create_bits(code, width, height, reinterpret_cast<std::uint32_t*>(pixels), stride));
    if (!image) return false;

    int factor = 1;
    while (sigma / factor >= kDirectSigmaLimit && factor < std::min(width, height)) factor *= 2;
    if (factor == 1) return blurInPlace(image.get(), sigma, edges);
    const int smallWidth = (width + factor - 1) / factor, smallHeight = (height + factor - 1) / factor;
    PixmanImagePtr small(pixman_image_create_bits(code, smallWidth, smallHeight, nullptr, 0));
    if (!small) return false;
    // Down: each small pixel the average of its factor x factor square (factor taps each way
    // around the square's centre, which the scale puts on a pixel edge).
    std::vector<pixman_fixed_t> box(static_cast<std::size_t>(factor), pixman_fixed_1 / factor);
    box[0] += pixman_fixed_1 - pixman_fixed_1 / factor * factor;
    std::vector<pixman_fixed_t> boxParams = {pixman_int_to_fixed(factor), pixman_int_to_fixed(factor), pixman_int_to_fixed(0),
                                             pixman_int_to_fixed(0)};
    boxParams.insert(boxParams.end(), box.begin(), box.end());
    boxParams.insert(boxParams.end(), box.begin(), box.end());
    pixman_transform_t scaleDown;
    pixman_transform_init_scale(&scaleDown, pixman_int_to_fixed(factor), pixman_int_to_fixed(factor));
    if (!drawThrough(image.get(), small.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, boxParams.data(), static_cast<int>(boxParams.size()),
                     &scaleDown, edges) ||
        !blurInPlace(small.get(), sigma / factor, edges)) {
        return false;
    }
    // Up: bilinear from the blurred small copy, its pixel centres on the squares' centres.
    pixman_transform_t scaleUp;
    pixman_transform_init_scale(&scaleUp, pixman_double_to_fixed(1.0 / factor), pixman_double_to_fixed(1.0 / factor));
    return drawThrough(small.get(), image.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0, &scaleUp, BlurEdges::Extend);
}

bool gaussianBlurThroughPixman(std::uint8_t* pixels, int width, int height, int stride, BlurFormat format, double sigma,
                               BlurEdges edges) {
    if (gaussianKernelRadius(sigma) == 0) return true;
    if (!pixels || width <= 0 || height <= 0 || stride % 4 != 0) return false;
    const pixman_format_code_t code = format == BlurFormat::ARGB32 ? PIXMAN_a8r8g8b8 : PIXMAN_a8;
    PixmanImagePtr image(pixman_image_create_bits(code, width, height, reinterpret_cast<std::uint32_t*>(pixels), stride));
    PixmanImagePtr scratch(pixman_image_create_bits(code, width, height, nullptr, 0));
    return image && scratch && pixmanBlurInPlace(image.get(), scratch.get(), clampedSigma(sigma), edges);
}

}  // namespace platform
