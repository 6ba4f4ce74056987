#pragma once
// Blurred pixels kept between frames. A screen redraws the same shadows and frosted backdrops
// every frame; the blur is the costly part, so the drawing context asks this cache first. An
// entry is found by the very pixels it was made from (compared byte for byte, not by a hash
// alone), with the sigma, the format and the edges: any change to the shape, its position
// within the pixel grid, its alpha or the blur makes a new entry, and the answer is always the
// pixels gaussianBlur would give. Colour and offset are applied by the caller after the blur.
//
// The cache holds at most its limit in bytes (what an entry was made from and its result), the
// least recently used going first; an entry bigger than a quarter of the limit is blurred and
// not kept. Safe to use from any thread (tile workers draw too).

#include <cstddef>
#include <cstdint>

#include "platform/graphics/GaussianBlur.h"

namespace platform {

// gaussianBlur through the cache: the same contract.
bool cachedGaussianBlur(std::uint8_t* pixels, int width, int height, int stride, BlurFormat format, double sigma,
                        BlurEdges edges);

struct BlurCacheStats {
    std::size_t entries = 0;
    std::size_t bytes = 0;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};
BlurCacheStats blurCacheStats();

inline constexpr std::size_t kDefaultBlurCacheBytes = 8u << 20;
void setBlurCacheLimit(std::size_t bytes);
// Empties the cache and zeroes its counts.
void clearBlurCache();

}  // namespace platform
