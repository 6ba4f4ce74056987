/*
 * Cuts a large layer's drawing into square tiles, keeps their bitmaps and hands out contents that
 * refer to those bitmaps weakly. compose() finds the tiles a part needs, draws the missing ones in
 * one call, stamps the range as shown and then trims the store. One registry shared by the
 * LayerTiles objects holds the pixel total and a clock that counts showings, so trimming compares
 * age across layers. beginFrame() has to come before a frame's showings, because the stamps made
 * after it protect tiles from trimming.
 */
#include "platform/uikit/view/LayerTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"

namespace platform {

namespace {

struct Registry {
    std::set<LayerTiles*> all;
    std::size_t pixels = 0;
    // Counts calls of markShown(), not time; a higher stamp means shown more recently.
    std::uint64_t clock = 0;
    std::uint64_t frameStart = 0;  // tiles shown after it stay
};

// Never destroyed: layers held by other statics go at exit, after it would have.
Registry& tileRegistry() {
    static Registry* r = new Registry;
    return *r;
}

// An empty tile has no image and weighs nothing, so the total counts just the bitmaps held.
std::size_t pixelsOf(const std::shared_ptr<CGImage>& image) {
    return image ? static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height()) : 0;
}

// The pixels of `image` from (x, y), `width` x `height` of them, into `out` at (ox, oy).
void copyPixels(const CGImage& image, int x, int y, int width, int height, PixelWords& out, int outWidth, int ox, int oy) {
    const auto& in = image.pixels();
    // A tile at the right or bottom edge can be rounded up to a pixel more than the bitmap has.
    // The copy stops at the bitmap's edge, and the rest of `out` keeps the zeros it was made with.
    width = std::min(width, image.width() - x);
    height = std::min(height, image.height() - y);
    for (int row = 0; row < height; ++row) {
        std::memcpy(out.data() + static_cast<std::size_t>(oy + row) * outWidth + ox,
                    in.data() + static_cast<std::size_t>(y + row) * image.width() + x, static_cast<std::size_t>(width) * 4);
    }
}

}  // namespace

// Every pixel zero: the first is, and each equals the next (memcmp runs a full-screen layer's
// pixels in vector steps, where a pixel loop cost a launch several milliseconds).
bool allTransparent(const PixelWords& pixels) {
    // Must come first: front() needs an element, and size() - 1 would wrap round on an empty
    // vector.
    if (pixels.empty()) return true;
    return pixels.front() == 0 &&
           std::memcmp(pixels.data(), pixels.data() + 1, (pixels.size() - 1) * sizeof(std::uint32_t)) == 0;
}

bool TiledContents::complete() const {
    // A tile that was empty when composed has no piece here, so it cannot make the contents
    // incomplete.
    return std::none_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.image.expired(); });
}

void TiledContents::drawInContext(const CGContextRef& context) const {
    if (!context) return;
    CGContextSaveGState(context);
    // Unturned, each device pixel falls in exactly one tile: no seam where the tiles meet at a
    // fraction of a pixel (an animation in flight, another scale).
    const CGAffineTransform m = CGContextGetCTM(context);
    if (m.b == 0 && m.c == 0) CGContextSetShouldAntialias(context, false);
    for (const auto& piece : pieces_) {
        auto image = piece.image.lock();
        // A tile dropped since the contents were made leaves its square undrawn; complete() tells
        // the caller about it.
        if (!image) continue;
        UIImage::imageWithCGImage(image, scale_, UIImageOrientationUp)->drawInContext(context, piece.rect);
    }
    CGContextRestoreGState(context);
}

LayerTiles::LayerTiles() { tileRegistry().all.insert(this); }

LayerTiles::~LayerTiles() {
    clear();
    tileRegistry().all.erase(this);
}

// At scale 2 a tile is 512 pixels and at 1.5 it is 384, but at 1.3 it would be 332.8, and tiles
// cut from one bitmap could not begin on whole pixels. The tolerance lets through scales that miss
// a whole number by rounding alone.
bool LayerTiles::tileable(CGFloat scale) {
    const double pixels = kLayerTileSize * scale;
    return scale > 0 && std::fabs(pixels - std::round(pixels)) < 1e-9;
}

// With a whole from 0 to 700, a part from 300 to 600 starts in tile 1 and ends in tile 2, so it
// grows to 256 through 768 and is then cut back to 700.
CGRect LayerTiles::tileAligned(const CGRect& part, const CGRect& whole) {
    auto span = [](CGFloat lo, CGFloat hi, CGFloat start, CGFloat end) {
        const CGFloat a = start + std::floor((lo - start) / kLayerTileSize) * kLayerTileSize;
        const CGFloat b = start + std::ceil((hi - start) / kLayerTileSize) * kLayerTileSize;
        return std::pair{std::max(a, start), std::min(b, end)};
    };
    const auto [x0, x1] = span(CGRectGetMinX(part), CGRectGetMaxX(part), CGRectGetMinX(whole), CGRectGetMaxX(whole));
    const auto [y0, y1] = span(CGRectGetMinY(part), CGRectGetMaxY(part), CGRectGetMinY(whole), CGRectGetMaxY(whole));
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

void LayerTiles::drop(std::map<std::pair<int, int>, Tile>::iterator it) {
    // The total goes down before the erase, which destroys the tile and makes the iterator
    // invalid. Tiles have to leave through here, or the shared total would drift from what is
    // held.
    tileRegistry().pixels -= pixelsOf(it->second.image);
    tiles_.erase(it);
}

void LayerTiles::clear() {
    while (!tiles_.empty()) drop(tiles_.begin());
}

void LayerTiles::beginFrame() {
    auto& r = tileRegistry();
    // markShown() advances the clock before stamping, so with the clock at 7 here, this frame's
    // tiles carry 8 or more.
    r.frameStart = r.clock;
}

void LayerTiles::releaseAll() {
    for (auto* tiles : tileRegistry().all) tiles->clear();
}

std::size_t LayerTiles::keptPixels() { return tileRegistry().pixels; }

void LayerTiles::evictOver(std::size_t bound) {
    auto& r = tileRegistry();
    const std::uint64_t keep = r.frameStart + 1;
    // Each pass looks through the tiles of all layers and drops the one with the lowest stamp,
    // until the total fits or nothing may go. The tile can belong to another layer than the one
    // composing.
    while (r.pixels > bound) {
        LayerTiles* owner = nullptr;
        std::map<std::pair<int, int>, Tile>::iterator oldest;
        for (auto* tiles : r.all) {
            for (auto it = tiles->tiles_.begin(); it != tiles->tiles_.end(); ++it) {
                // Empty tiles are passed over: dropping them frees no pixels and would cost
                // another drawing.
                if (!it->second.image || it->second.shown >= keep) continue;
                if (!owner || it->second.shown < oldest->second.shown) {
                    owner = tiles;
                    oldest = it;
                }
            }
        }
        if (!owner) return;  // what shows in this frame stays, whatever it weighs
        owner->drop(oldest);
    }
}

void LayerTiles::markShown() {
    // One stamp serves the whole range. Tiles evicted since the last compose() are skipped, not
    // made anew.
    const std::uint64_t now = ++tileRegistry().clock;
    for (int row = shownRows_[0]; row <= shownRows_[1]; ++row) {
        for (int column = shownColumns_[0]; column <= shownColumns_[1]; ++column) {
            if (auto it = tiles_.find({row, column}); it != tiles_.end()) it->second.shown = now;
        }
    }
}

std::shared_ptr<TiledContents> LayerTiles::compose(const CGRect& whole, CGFloat scale, const CGRect& part, const Draw& draw,
                                                   bool& drew, bool& ok) {
    drew = false;
    ok = true;
    // Tile indices count from the corner of `whole` and bitmap sizes follow the scale, so tiles
    // kept under other values would land in the wrong place or at the wrong size.
    if (whole != whole_ || scale != scale_) {
        clear();
        whole_ = whole;
        scale_ = scale;
    }
    const int tilePixels = static_cast<int>(std::lround(kLayerTileSize * scale));
    // The small tolerance keeps an edge that rounding puts just off a tile border from pulling in
    // a neighbour. The far edge is exclusive: a part ending at 512 gives ceil(2) - 1, so tile 1 is
    // the last.
    const auto index = [](CGFloat from, CGFloat at) { return static_cast<int>(std::floor((at - from) / kLayerTileSize + 1e-9)); };
    const auto last = [](CGFloat from, CGFloat at) { return static_cast<int>(std::ceil((at - from) / kLayerTileSize - 1e-9)) - 1; };
    const int c0 = index(CGRectGetMinX(whole), CGRectGetMinX(part)), c1 = last(CGRectGetMinX(whole), CGRectGetMaxX(part));
    const int r0 = index(CGRectGetMinY(whole), CGRectGetMinY(part)), r1 = last(CGRectGetMinY(whole), CGRectGetMaxY(part));
    // The range is emptied first, so after an early return markShown() finds nothing to stamp.
    shownRows_[0] = shownColumns_[0] = 0;
    shownRows_[1] = shownColumns_[1] = -1;
    if (c1 < c0 || r1 < r0) return nullptr;
    const auto tileRect = [&](int row, int column) {
        const CGRect square = CGRectMake(CGRectGetMinX(whole) + column * kLayerTileSize, CGRectGetMinY(whole) + row * kLayerTileSize,
                                         kLayerTileSize, kLayerTileSize);
        return CGRectIntersection(square, whole);
    };

    // The missing tiles, drawn in one call over the rectangle that holds them.
    int mr0 = r1 + 1, mr1 = r0 - 1, mc0 = c1 + 1, mc1 = c0 - 1;
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) {
            // A tile known to be empty is in the map too, with a null image, so it counts as kept
            // and is not drawn again.
            if (tiles_.count({row, column})) continue;
            mr0 = std::min(mr0, row);
            mr1 = std::max(mr1, row);
            mc0 = std::min(mc0, column);
            mc1 = std::max(mc1, column);
        }
    }
    if (mr0 <= mr1) {
        // The two corner tiles span the block. If (0, 0) and (1, 1) are missing, all four squares
        // are drawn, but the two already kept are left as they are below.
        const CGRect missing = CGRectUnion(tileRect(mr0, mc0), tileRect(mr1, mc1));
        drew = true;
        auto image = draw(missing, ok);
        // Nothing has been stored at this point, so the same tiles are still missing at the next
        // call.
        if (!ok) return nullptr;
        for (int row = mr0; row <= mr1; ++row) {
            for (int column = mc0; column <= mc1; ++column) {
                if (tiles_.count({row, column})) continue;
                Tile tile;
                const CGRect rect = tileRect(row, column);
                // A part pixel at the edge gets a whole one: 100.25 points at scale 2 give 201.
                // The subtraction stops a rounding error from adding a pixel to an exact size.
                const int width = static_cast<int>(std::ceil(rect.size.width * scale - 1e-6));
                const int height = static_cast<int>(std::ceil(rect.size.height * scale - 1e-6));
                if (image && width > 0 && height > 0) {
                    PixelWords pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
                    // Offsets count from the first missing tile: at scale 2, column 3 with mc0 at
                    // 2 starts at pixel 512 of the bitmap.
                    copyPixels(*image, (column - mc0) * tilePixels, (row - mr0) * tilePixels, width, height, pixels, width, 0, 0);
                    // A fully transparent tile keeps no bitmap, yet its entry still records that
                    // it was drawn.
                    if (!allTransparent(pixels)) tile.image = std::make_shared<CGImage>(width, height, std::move(pixels), false);
                }
                tileRegistry().pixels += pixelsOf(tile.image);
                tiles_[{row, column}] = std::move(tile);
            }
        }
    }

    // The part, from its tiles where they are kept.
    shownRows_[0] = r0;
    shownRows_[1] = r1;
    shownColumns_[0] = c0;
    shownColumns_[1] = c1;
    // Has to run before evictOver(): new tiles carry stamp 0 and would otherwise be the first to
    // go.
    markShown();
    std::vector<TiledContents::Piece> pieces;
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) {
            if (const auto& tile = tiles_[{row, column}]; tile.image) pieces.push_back({tileRect(row, column), tile.image});
        }
    }
    evictOver(kKeptTilePixels);
    return pieces.empty() ? nullptr : std::make_shared<TiledContents>(scale, std::move(pieces));
}

}  // namespace platform
