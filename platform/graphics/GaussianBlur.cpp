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

// The two passes over `image`, through `scratch` of the same size.
bool blurInPlace(pixman_image_t* image, pixman_image_t* scratch, double sigma, BlurEdges edges) {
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
    if (factor == 1) {
        // pixman owns the scratch pixels of the first pass; the result lands in place.
        PixmanImagePtr scratch(pixman_image_create_bits(code, width, height, nullptr, 0));
        return scratch && blurInPlace(image.get(), scratch.get(), sigma, edges);
    }
    const int smallWidth = (width + factor - 1) / factor, smallHeight = (height + factor - 1) / factor;
    PixmanImagePtr small(pixman_image_create_bits(code, smallWidth, smallHeight, nullptr, 0));
    PixmanImagePtr scratch(pixman_image_create_bits(code, smallWidth, smallHeight, nullptr, 0));
    if (!small || !scratch) return false;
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
        !blurInPlace(small.get(), scratch.get(), sigma / factor, edges)) {
        return false;
    }
    // Up: bilinear from the blurred small copy, its pixel centres on the squares' centres.
    pixman_transform_t scaleUp;
    pixman_transform_init_scale(&scaleUp, pixman_double_to_fixed(1.0 / factor), pixman_double_to_fixed(1.0 / factor));
    return drawThrough(small.get(), image.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0, &scaleUp, BlurEdges::Extend);
}

}  // namespace platform
