#pragma once
// The one Gaussian blur of the drawing layer (shadows of drawing calls, blurred backdrops), kept
// to one function so that a cache of blurred pixels can wrap it.
//
// A blur of standard deviation sigma (device pixels) is two separable passes, one along each
// axis, with a kernel of the Gaussian's share of each pixel over +/- ceil(3 sigma), normalised
// (an odd number of taps, so every pixel stays where it was), in 16.16 fixed point and rounded
// to a byte after each pass exactly as pixman's separable convolution filter does; the passes
// are computed directly, pixman's generic filter being too slow for a frame. A sigma of 8 pixels or more is blurred on a copy scaled down by a power of two (each
// pixel the average of its square) with the sigma scaled alike, then scaled back up
// bilinearly: what is left after such a blur has no detail that the smaller copy loses. The
// same pixels and sigma give the same result. A sigma below kMinimumBlurSigma, or one that is
// not a finite number, leaves the pixels alone.
//
// Edges: with Transparent, pixels beyond the image count as transparent (a shadow fades out
// there); with Extend, the edge pixels repeat (a backdrop cut by the screen's edge keeps its
// colour there).

#include <cstdint>

namespace platform {

inline constexpr double kMinimumBlurSigma = 0.05;
// Standard deviations are capped here: a wider blur is a flat colour anyway, and a kernel for it
// would cost far more than it shows.
inline constexpr double kMaximumBlurSigma = 400;

enum class BlurEdges { Transparent, Extend };

// The pixel formats the blur works on: Cairo's premultiplied ARGB32 and 8-bit alpha.
enum class BlurFormat { ARGB32, A8 };

// Blurs the pixels in place: `width` x `height` pixels, rows `stride` bytes apart (a multiple of
// 4). False when the pixels could not be blurred (no memory, sizes out of range); they are then
// unchanged.
bool gaussianBlur(std::uint8_t* pixels, int width, int height, int stride, BlurFormat format, double sigma,
                  BlurEdges edges);

// The two passes of a blur below the scaled-down sigmas done by pixman's own separable filter,
// which gaussianBlur computes directly and must equal byte for byte (kept for that check).
bool gaussianBlurThroughPixman(std::uint8_t* pixels, int width, int height, int stride, BlurFormat format, double sigma,
                               BlurEdges edges);

// How far (pixels) a blur of this sigma reaches: ceil(3 sigma), 0 when it leaves pixels alone.
// Callers draw that much around what they blur so that nothing is cut at their edge.
int gaussianKernelRadius(double sigma);

}  // namespace platform
