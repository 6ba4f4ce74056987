#pragma once
// What a layer larger than a screen keeps of its drawing: square tiles of kLayerTileSize points
// from the drawing's corner, so that a scroll draws only the tiles that come into view and a
// scroll back draws nothing. The tiles every layer keeps share one bound (kKeptTilePixels);
// past it the least recently shown go, and a memory warning drops them all.
//
// The layer owns its LayerTiles and drops them when its content changes (setNeedsDisplay,
// setContents) or its drawing rect or scale does. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/graphics/CGGeometry.h"

class CGImage;

namespace platform {

inline constexpr CGFloat kLayerTileSize = 256;
// Four screens of 750 x 1334 pixels, in all layers together.
inline constexpr std::size_t kKeptTilePixels = std::size_t{4} << 20;

class LayerTiles {
public:
    LayerTiles();
    ~LayerTiles();
    LayerTiles(const LayerTiles&) = delete;
    LayerTiles& operator=(const LayerTiles&) = delete;

    // Whether a drawing at `scale` can be kept in tiles (a tile is a whole number of pixels).
    static bool tileable(CGFloat scale);

    // Draws `rect` (points of the drawing): its bitmap at the tiles' scale, nullptr when the
    // drawing left it empty; `ok` false when the drawing gave up (nothing is kept then).
    using Draw = std::function<std::shared_ptr<CGImage>(const CGRect& rect, bool& ok)>;

    // The bitmap of `part` (whole tiles of `whole`, at `scale`): kept tiles reused, the missing
    // ones drawn in one call of `draw` and kept. nullptr when every tile is empty; `drew` tells
    // whether `draw` ran, `ok` false when it gave up. Another whole or scale than the last call's
    // drops the tiles kept first.
    std::shared_ptr<CGImage> compose(const CGRect& whole, CGFloat scale, const CGRect& part, const Draw& draw, bool& drew,
                                     bool& ok);

    void clear();
    std::size_t tileCount() const { return tiles_.size(); }

    // Every layer's tiles dropped (memory is short).
    static void releaseAll();
    // Pixels of the tiles every layer keeps.
    static std::size_t keptPixels();

private:
    struct Tile {
        std::shared_ptr<CGImage> image;  // nullptr: empty
        std::uint64_t shown = 0;
    };
    static void evictOver(std::size_t bound, std::uint64_t keep);
    void drop(std::map<std::pair<int, int>, Tile>::iterator it);

    CGRect whole_ = CGRectNull;
    CGFloat scale_ = 0;
    std::map<std::pair<int, int>, Tile> tiles_;  // (row, column)
};

}  // namespace platform
