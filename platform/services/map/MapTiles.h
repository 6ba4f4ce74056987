#pragma once
// The map's tiles: 256-point squares of the world at a whole zoom level, drawn with Cairo at the
// screen's scale (land, water, parks, blocks, then roads by class with casings and widths by
// zoom) and kept in one bounded cache for the process. A tile is drawn only where a frame needs
// it and completed as later frames need more of it, so a frame pays for what it shows. A
// memory warning empties the cache. The tiles a frame asks for together are drawn side by side on
// worker threads (each tile by one thread, so the pixels do not depend on how many there are);
// the cache itself is touched on the main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGImage.h"

namespace platform::map {

struct TileKey {
    int z = 0, x = 0, y = 0;
    auto operator<=>(const TileKey&) const = default;
};

struct RoadStyle {
    double width16;        // points at zoom 16
    std::uint32_t casing;  // 0xRRGGBB
    std::uint32_t fill;
    int minZoom;
};
// By road class (0 expressway ... 4 street).
const RoadStyle& roadStyle(int cls);
// The road's fill width at a zoom, in points.
double roadWidth(int cls, double zoom);

struct TileRequest {
    TileKey key;
    CGRect needed;  // tile points, 0...256
};

class MapTileCache : public NSObject {
public:
    static std::shared_ptr<MapTileCache> shared();

    // The tile's image with at least `needed` (tile points, 0...256) drawn.
    CGImageRef tile(const TileKey& key, const CGRect& needed);
    // The images of several tiles, in the order asked; what they lack is drawn in parallel.
    std::vector<CGImageRef> tiles(const std::vector<TileRequest>& requests);
    void clear();
    std::size_t count() const { return tiles_.size(); }
    std::size_t capacity() const { return capacity_; }
    void setCapacity(std::size_t capacity) { capacity_ = std::max<std::size_t>(capacity, 4); }
    // How many times a part of a tile was drawn (for tests and benchmarks).
    std::uint64_t drawCount() const { return draws_; }

    MapTileCache();
    ~MapTileCache() override;

private:
    struct Tile {
        platform::PixelWords pixels;
        CGRect valid = CGRectNull;
        CGImageRef image;
        std::uint64_t used = 0;
    };
    void evict();
    void recycle(Tile& tile);
    void reclaimRetired();
    platform::PixelWords takeBuffer();

    std::map<TileKey, Tile> tiles_;
    std::size_t capacity_ = 48;
    std::uint64_t clock_ = 0;
    std::uint64_t draws_ = 0;
    double scale_ = 2;
    std::shared_ptr<NSObject> memoryObserver_;
    // Pixel buffers of dropped tiles, kept for the next tiles (a fresh 1 MB buffer costs its
    // page faults on every cold frame).
    std::vector<platform::PixelWords> spare_;
    std::vector<CGImageRef> retired_;
};

}  // namespace platform::map
