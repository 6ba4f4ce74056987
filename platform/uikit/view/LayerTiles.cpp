#include "platform/uikit/view/LayerTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/graphics/CGImage.h"

namespace platform {

namespace {

struct Registry {
    std::set<LayerTiles*> all;
    std::size_t pixels = 0;
    std::uint64_t clock = 0;
};

// Never destroyed: layers held by other statics go at exit, after it would have.
Registry& tileRegistry() {
    static Registry* r = new Registry;
    return *r;
}

std::size_t pixelsOf(const std::shared_ptr<CGImage>& image) {
    return image ? static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height()) : 0;
}

bool clearPixels(const PixelWords& pixels) {
    if (pixels.empty()) return true;
    return pixels.front() == 0 &&
           std::memcmp(pixels.data(), pixels.data() + 1, (pixels.size() - 1) * sizeof(std::uint32_t)) == 0;
}

// The pixels of `image` from (x, y), `width` x `height` of them, into `out` at (ox, oy).
void copyPixels(const CGImage& image, int x, int y, int width, int height, PixelWords& out, int outWidth, int ox, int oy) {
    const auto& in = image.pixels();
    width = std::min(width, image.width() - x);
    height = std::min(height, image.height() - y);
    for (int row = 0; row < height; ++row) {
        std::memcpy(out.data() + static_cast<std::size_t>(oy + row) * outWidth + ox,
                    in.data() + static_cast<std::size_t>(y + row) * image.width() + x, static_cast<std::size_t>(width) * 4);
    }
}

}  // namespace

LayerTiles::LayerTiles() { tileRegistry().all.insert(this); }

LayerTiles::~LayerTiles() {
    clear();
    tileRegistry().all.erase(this);
}

bool LayerTiles::tileable(CGFloat scale) {
    const double pixels = kLayerTileSize * scale;
    return scale > 0 && std::fabs(pixels - std::round(pixels)) < 1e-9;
}

void LayerTiles::drop(std::map<std::pair<int, int>, Tile>::iterator it) {
    tileRegistry().pixels -= pixelsOf(it->second.image);
    tiles_.erase(it);
}

void LayerTiles::clear() {
    while (!tiles_.empty()) drop(tiles_.begin());
}

void LayerTiles::releaseAll() {
    for (auto* tiles : tileRegistry().all) tiles->clear();
}

std::size_t LayerTiles::keptPixels() { return tileRegistry().pixels; }

void LayerTiles::evictOver(std::size_t bound, std::uint64_t keep) {
    auto& r = tileRegistry();
    while (r.pixels > bound) {
        LayerTiles* owner = nullptr;
        std::map<std::pair<int, int>, Tile>::iterator oldest;
        for (auto* tiles : r.all) {
            for (auto it = tiles->tiles_.begin(); it != tiles->tiles_.end(); ++it) {
                if (!it->second.image || it->second.shown >= keep) continue;
                if (!owner || it->second.shown < oldest->second.shown) {
                    owner = tiles;
                    oldest = it;
                }
            }
        }
        if (!owner) return;  // what shows now stays, whatever it weighs
        owner->drop(oldest);
    }
}

std::shared_ptr<CGImage> LayerTiles::compose(const CGRect& whole, CGFloat scale, const CGRect& part, const Draw& draw, bool& drew,
                                             bool& ok) {
    drew = false;
    ok = true;
    if (whole != whole_ || scale != scale_) {
        clear();
        whole_ = whole;
        scale_ = scale;
    }
    const int tilePixels = static_cast<int>(std::lround(kLayerTileSize * scale));
    const auto index = [](CGFloat from, CGFloat at) { return static_cast<int>(std::floor((at - from) / kLayerTileSize + 1e-9)); };
    const auto last = [](CGFloat from, CGFloat at) { return static_cast<int>(std::ceil((at - from) / kLayerTileSize - 1e-9)) - 1; };
    const int c0 = index(CGRectGetMinX(whole), CGRectGetMinX(part)), c1 = last(CGRectGetMinX(whole), CGRectGetMaxX(part));
    const int r0 = index(CGRectGetMinY(whole), CGRectGetMinY(part)), r1 = last(CGRectGetMinY(whole), CGRectGetMaxY(part));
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
            if (tiles_.count({row, column})) continue;
            mr0 = std::min(mr0, row);
            mr1 = std::max(mr1, row);
            mc0 = std::min(mc0, column);
            mc1 = std::max(mc1, column);
        }
    }
    const std::uint64_t now = ++tileRegistry().clock;
    if (mr0 <= mr1) {
        const CGRect missing = CGRectUnion(tileRect(mr0, mc0), tileRect(mr1, mc1));
        drew = true;
        auto image = draw(missing, ok);
        if (!ok) return nullptr;
        for (int row = mr0; row <= mr1; ++row) {
            for (int column = mc0; column <= mc1; ++column) {
                if (tiles_.count({row, column})) continue;
                Tile tile;
                const CGRect rect = tileRect(row, column);
                const int width = static_cast<int>(std::ceil(rect.size.width * scale - 1e-6));
                const int height = static_cast<int>(std::ceil(rect.size.height * scale - 1e-6));
                if (image && width > 0 && height > 0) {
                    PixelWords pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
                    copyPixels(*image, (column - mc0) * tilePixels, (row - mr0) * tilePixels, width, height, pixels, width, 0, 0);
                    if (!clearPixels(pixels)) tile.image = std::make_shared<CGImage>(width, height, std::move(pixels), false);
                }
                tileRegistry().pixels += pixelsOf(tile.image);
                tiles_[{row, column}] = std::move(tile);
            }
        }
    }

    // The part, from its tiles.
    const CGRect drawn = CGRectUnion(tileRect(r0, c0), tileRect(r1, c1));
    const int width = static_cast<int>(std::ceil(drawn.size.width * scale - 1e-6));
    const int height = static_cast<int>(std::ceil(drawn.size.height * scale - 1e-6));
    bool empty = true;
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) {
            auto& tile = tiles_[{row, column}];
            tile.shown = now;
            empty = empty && !tile.image;
        }
    }
    std::shared_ptr<CGImage> composed;
    if (!empty) {
        PixelWords pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        for (int row = r0; row <= r1; ++row) {
            for (int column = c0; column <= c1; ++column) {
                const auto& tile = tiles_[{row, column}];
                if (!tile.image) continue;
                copyPixels(*tile.image, 0, 0, tile.image->width(), tile.image->height(), pixels, width, (column - c0) * tilePixels,
                           (row - r0) * tilePixels);
            }
        }
        composed = std::make_shared<CGImage>(width, height, std::move(pixels), false);
    }
    evictOver(kKeptTilePixels, now);
    return composed;
}

}  // namespace platform
