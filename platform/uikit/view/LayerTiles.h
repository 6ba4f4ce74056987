#pragma once
// What a layer larger than a screen keeps of its drawing: square tiles of kLayerTileSize points
// from the drawing's corner, so that a scroll draws only the tiles that come into view and a
// scroll back draws nothing. The tiles every layer keeps share one bound (kKeptTilePixels);
// past it the least recently shown go, except those shown since the frame began (beginFrame):
// what shows stays, whatever it weighs. A memory warning drops them all.
//
// The layer shows its part through TiledContents, which draws the kept tiles where they are:
// no bitmap of the part is made beside them, so the bound holds all the pixels tiled drawings
// keep. A tile that goes leaves the contents incomplete; the layer draws it again when it shows.
//
// The layer owns its LayerTiles and drops them when its content changes (setNeedsDisplay,
// setContents) or its drawing rect or scale does. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/PixelMemory.h"

class CGImage;

namespace platform {

inline constexpr CGFloat kLayerTileSize = 256;
// Four screens of 750 x 1334 pixels, in all layers together.
inline constexpr std::size_t kKeptTilePixels = std::size_t{4} << 20;

// Every pixel fully transparent (a drawing that left its bitmap empty).
bool allTransparent(const PixelWords& pixels);

// A layer's contents drawn from its kept tiles: each tile at its rect of the drawing (points),
// held weakly, so that the contents keep no pixels of their own.
class TiledContents : public NSObject {
public:
    struct Piece {
        CGRect rect;
        std::weak_ptr<CGImage> image;
    };
    TiledContents(CGFloat scale, std::vector<Piece> pieces) : scale_(scale), pieces_(std::move(pieces)) {}

    CGFloat scale() const { return scale_; }
    const std::vector<Piece>& pieces() const { return pieces_; }
    // Every tile is still kept.
    bool complete() const;
    // The tiles into a context whose user space is the drawing's (points, y down), edge to
    // edge without seams where the context does not turn them.
    void drawInContext(const CGContextRef& context) const;

private:
    CGFloat scale_;
    std::vector<Piece> pieces_;
};

class LayerTiles {
public:
    LayerTiles();
    ~LayerTiles();
    LayerTiles(const LayerTiles&) = delete;
    LayerTiles& operator=(const LayerTiles&) = delete;

    // Whether a drawing at `scale` can be kept in tiles (a tile is a whole number of pixels).
    static bool tileable(CGFloat scale);
    // `part` grown to whole tiles of `whole` (from its corner), within it.
    static CGRect tileAligned(const CGRect& part, const CGRect& whole);

    // Draws `rect` (points of the drawing): its bitmap at the tiles' scale, nullptr when the
    // drawing left it empty; `ok` false when the drawing gave up (nothing is kept then).
    using Draw = std::function<std::shared_ptr<CGImage>(const CGRect& rect, bool& ok)>;

    // The contents showing `part` (whole tiles of `whole`, at `scale`): kept tiles reused, the
    // missing ones drawn in one call of `draw` and kept. nullptr when every tile is empty;
    // `drew` tells whether `draw` ran, `ok` false when it gave up. Another whole or scale than
    // the last call's drops the tiles kept first.
    std::shared_ptr<TiledContents> compose(const CGRect& whole, CGFloat scale, const CGRect& part, const Draw& draw,
                                           bool& drew, bool& ok);
    // The tiles of the last part composed are shown now (drawn in this frame).
    void markShown();

    void clear();

    // A new frame: what was shown before it may go past the bound.
    static void beginFrame();
    // Every layer's tiles dropped (memory is short).
    static void releaseAll();
    // Pixels of the tiles every layer keeps.
    static std::size_t keptPixels();

private:
    struct Tile {
        std::shared_ptr<CGImage> image;  // nullptr: empty
        std::uint64_t shown = 0;
    };
    static void evictOver(std::size_t bound);
    void drop(std::map<std::pair<int, int>, Tile>::iterator it);

    CGRect whole_ = CGRectNull;
    CGFloat scale_ = 0;
    std::map<std::pair<int, int>, Tile> tiles_;  // (row, column)
    int shownRows_[2] = {0, -1};
    int shownColumns_[2] = {0, -1};
};

}  // namespace platform
