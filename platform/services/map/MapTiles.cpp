#include "platform/services/map/MapTiles.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/map/MapGeometry.h"
#include "platform/services/map/MapWorld.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIScreen.h"

namespace platform::map {
namespace {

constexpr std::uint32_t kTileLand = 0xF1EEE8;
constexpr std::uint32_t kTileWater = 0xA9CFEA;
constexpr std::uint32_t kTilePark = 0xC6E5AE;
constexpr std::uint32_t kTileBlock = 0xE5E0D6;
constexpr std::uint32_t kTileUrban = 0xE9E4DB;

void tileColour(cairo_t* cr, std::uint32_t rgb, double alpha = 1) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// Where world points fall in the tile, in tile points.
struct TileFrame {
    double size;  // world units -> points
    double ox, oy;
    double x(const WorldPoint& w) const { return w.x * size - ox; }
    double y(const WorldPoint& w) const { return w.y * size - oy; }
};

void tilePolygon(cairo_t* cr, const TileFrame& f, const std::vector<WorldPoint>& pts) {
    if (pts.size() < 3) return;
    cairo_move_to(cr, f.x(pts[0]), f.y(pts[0]));
    for (std::size_t k = 1; k < pts.size(); ++k) cairo_line_to(cr, f.x(pts[k]), f.y(pts[k]));
    cairo_close_path(cr);
}

// The segments of a road that meet the rect, as subpaths.
void tileRoadPath(cairo_t* cr, const TileFrame& f, const WorldRoad& r, const CGRect& rect) {
    bool drawing = false;
    for (std::size_t k = 0; k + 1 < r.projected.size(); ++k) {
        const double x0 = f.x(r.projected[k]), y0 = f.y(r.projected[k]);
        const double x1 = f.x(r.projected[k + 1]), y1 = f.y(r.projected[k + 1]);
        const bool meets = std::max(x0, x1) >= rect.origin.x && std::min(x0, x1) <= rect.origin.x + rect.size.width &&
                           std::max(y0, y1) >= rect.origin.y && std::min(y0, y1) <= rect.origin.y + rect.size.height;
        if (!meets) {
            drawing = false;
            continue;
        }
        if (!drawing) cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        drawing = true;
    }
}

}  // namespace

namespace {

constexpr std::size_t kMapTileSpareBuffers = 24;
constexpr unsigned kMapTileMaxWorkers = 4;

// The threads that draw tiles, started once and kept for the process: a pan that needs a row of
// tiles every few frames would otherwise pay for starting and ending threads each time.
class TileWorkers {
public:
    static TileWorkers& shared() {
        // Never destroyed: its threads wait for work until the process ends.
        static TileWorkers* workers = new TileWorkers(
            std::min(std::max(1u, std::thread::hardware_concurrency()), kMapTileMaxWorkers));
        return *workers;
    }

    // Runs work(0..count-1) on the workers, each index once, and returns when all have run.
    // Called from the main thread only.
    void run(std::size_t count, const std::function<void(std::size_t)>& work) {
        if (count == 0) return;
        std::unique_lock lock(mutex_);
        work_ = &work;
        count_ = count;
        next_ = 0;
        done_ = 0;
        ++batch_;
        wake_.notify_all();
        finished_.wait(lock, [&] { return done_ == count_; });
        work_ = nullptr;
    }

private:
    explicit TileWorkers(unsigned threads) {
        for (unsigned k = 0; k < threads; ++k) std::thread([this] { loop(); }).detach();
    }

    void loop() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return batch_ != seen; });
            seen = batch_;
            while (work_ && next_ < count_) {
                const std::size_t k = next_++;
                const auto* work = work_;
                lock.unlock();
                (*work)(k);
                lock.lock();
                if (++done_ == count_) finished_.notify_one();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    const std::function<void(std::size_t)>* work_ = nullptr;
    std::size_t count_ = 0, next_ = 0, done_ = 0;
    std::uint64_t batch_ = 0;
};

// The geographic box a part of a tile draws from, widened by the widest road.
GeoBox tileDrawBox(const TileKey& key, const CGRect& rect) {
    const double z = key.z;
    const double size = kMapTileSize * std::exp2(z), ox = key.x * kMapTileSize, oy = key.y * kMapTileSize;
    const double margin = (roadWidth(0, z) + 4) / size;
    const GeoPoint nw = unproject({(ox + rect.origin.x) / size - margin, (oy + rect.origin.y) / size - margin});
    const GeoPoint se = unproject({(ox + CGRectGetMaxX(rect)) / size + margin, (oy + CGRectGetMaxY(rect)) / size + margin});
    return GeoBox{se.lat, nw.lon, nw.lat, se.lon};
}

// Loads the cities a part of a tile shows, so that drawing only reads the world.
void tileLoadCities(MapWorld& world, const TileKey& key, const CGRect& rect) {
    if (key.z < 10) return;
    const GeoBox box = tileDrawBox(key, rect);
    for (const auto& c : world.cities())
        if (c.box.intersects(box)) world.cityData(c.id);
}

// Draws a part of a tile into its pixels. Safe on any thread once tileLoadCities ran for it.
void tileDraw(MapWorld& world, const TileKey& key, std::uint32_t* pixels, double scale, const CGRect& rect) {
    const int px = static_cast<int>(kMapTileSize * scale);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, px, px, px * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    tileColour(cr, kTileLand);
    cairo_paint(cr);

    const double z = key.z;
    const TileFrame f{kMapTileSize * std::exp2(z), key.x * kMapTileSize, key.y * kMapTileSize};
    const GeoBox box = tileDrawBox(key, rect);
    CGRect roadRect = CGRectInset(rect, -(roadWidth(0, z) + 4), -(roadWidth(0, z) + 4));

    std::vector<const CityData*> cities;
    if (z >= 7) {
        for (const auto& c : world.cities()) {
            if (!c.box.intersects(box)) continue;
            if (z < 10) {
                // Built-up area seen from afar.
                const WorldPoint centre = project(c.centre);
                const double r = c.radiusM * 0.35 / (kMetresPerDegreeLat * 360.0) * f.size;
                tileColour(cr, kTileUrban);
                cairo_arc(cr, f.x(centre), f.y(centre), r, 0, 2 * M_PI);
                cairo_fill(cr);
                continue;
            }
            if (const CityData* data = world.cityData(c.id)) cities.push_back(data);
        }
    }
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const CityData* data : cities) {
        const std::size_t waterCount = data->water.size();
        // Grids are read with items(): tiles are drawn on several threads at once.
        for (int i : data->areaGrid.items(box)) {
            const bool water = static_cast<std::size_t>(i) < waterCount;
            if (!water && z < 11) continue;
            const WorldArea& a = water ? data->water[static_cast<std::size_t>(i)]
                                       : data->parks[static_cast<std::size_t>(i) - waterCount];
            tileColour(cr, water ? kTileWater : kTilePark);
            tilePolygon(cr, f, a.projected);
            cairo_fill(cr);
        }
        if (z >= 14) {
            tileColour(cr, kTileBlock);
            for (int i : data->blockGrid.items(box)) tilePolygon(cr, f, data->blocks[static_cast<std::size_t>(i)].projected);
            cairo_fill(cr);
        }
    }
    // Roads: casings, then fills, minor classes first.
    std::vector<const WorldRoad*> roads;
    for (const CityData* data : cities)
        for (int i : data->roadGrid.items(box)) {
            const WorldRoad& r = data->roads[static_cast<std::size_t>(i)];
            if (z >= roadStyle(r.cls).minZoom) roads.push_back(&r);
        }
    if (z >= roadStyle(0).minZoom)
        for (const auto& r : world.expressways())
            if (r.box.intersects(box)) roads.push_back(&r);
    std::stable_sort(roads.begin(), roads.end(), [](const WorldRoad* a, const WorldRoad* b) { return a->cls > b->cls; });
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < roads.size();) {
            // One stroke per class: same width and colour.
            const int cls = roads[k]->cls;
            const RoadStyle& style = roadStyle(cls);
            const double width = roadWidth(cls, z);
            while (k < roads.size() && roads[k]->cls == cls) tileRoadPath(cr, f, *roads[k++], roadRect);
            if (pass == 0) {
                tileColour(cr, style.casing);
                cairo_set_line_width(cr, width + (z >= 13 ? 1.8 : 0.9));
            } else {
                tileColour(cr, style.fill);
                cairo_set_line_width(cr, width);
            }
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

}  // namespace


const RoadStyle& roadStyle(int cls) {
    static const RoadStyle kStyles[] = {
        {10.0, 0xD08A2E, 0xFFC75A, 5},  {10.0, 0xCFA24A, 0xFFE08A, 10}, {8.5, 0xD9BD6A, 0xFFF4B8, 10},
        {6.5, 0xCDC6BA, 0xFFFFFF, 12},  {4.5, 0xD6D0C6, 0xFFFFFF, 14},
    };
    return kStyles[std::clamp(cls, 0, 4)];
}

double roadWidth(int cls, double zoom) {
    const double w = roadStyle(cls).width16 * std::exp2((zoom - 16) * 0.55);
    return std::max(cls == 0 ? 1.6 : 0.9, w);
}

std::shared_ptr<MapTileCache> MapTileCache::shared() { return platform::Singleton<MapTileCache>::shared(); }

MapTileCache::MapTileCache() {
    scale_ = std::max(1.0, UIScreen::mainScreen()->scale());
}

MapTileCache::~MapTileCache() {
    if (memoryObserver_) NSNotificationCenter::defaultCenter()->removeObserver(memoryObserver_.get());
}

void MapTileCache::clear() {
    for (auto& [key, t] : tiles_) recycle(t);
    tiles_.clear();
}

void MapTileCache::recycle(Tile& t) {
    reclaimRetired();
    if (!t.pixels.empty()) {
        if (spare_.size() < kMapTileSpareBuffers) spare_.push_back(std::move(t.pixels));
    } else if (t.image && spare_.size() + retired_.size() < 2 * kMapTileSpareBuffers) {
        // Layers may still show the image: its buffer is taken back once they let go.
        retired_.push_back(std::move(t.image));
    }
}

void MapTileCache::reclaimRetired() {
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (it->use_count() != 1) {
            ++it;
            continue;
        }
        platform::PixelWords pixels = CGImage::reclaimPixels(*it);
        it = retired_.erase(it);
        if (spare_.size() < kMapTileSpareBuffers) spare_.push_back(std::move(pixels));
    }
    // Images still shown long after: let them go with their layers.
    if (retired_.size() > kMapTileSpareBuffers) retired_.erase(retired_.begin(), retired_.end() - kMapTileSpareBuffers);
}

platform::PixelWords MapTileCache::takeBuffer() {
    const std::size_t px = static_cast<std::size_t>(kMapTileSize * scale_);
    if (spare_.empty()) reclaimRetired();
    while (!spare_.empty()) {
        platform::PixelWords pixels = std::move(spare_.back());
        spare_.pop_back();
        if (pixels.size() == px * px) return pixels;
    }
    return platform::PixelWords(px * px);
}

void MapTileCache::evict() {
    while (tiles_.size() > capacity_) {
        auto oldest = tiles_.begin();
        for (auto it = tiles_.begin(); it != tiles_.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        recycle(oldest->second);
        tiles_.erase(oldest);
    }
}

CGImageRef MapTileCache::tile(const TileKey& key, const CGRect& neededRect) { return tiles({{key, neededRect}}).front(); }

std::vector<CGImageRef> MapTileCache::tiles(const std::vector<TileRequest>& requests) {
    if (!memoryObserver_) {
        std::weak_ptr<MapTileCache> weak = self<MapTileCache>();
        memoryObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            UIApplicationDidReceiveMemoryWarningNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
                if (auto me = weak.lock()) {
                    me->clear();
                    me->spare_.clear();
                    me->retired_.clear();
                }
            });
    }
    struct Job {
        TileKey key;
        Tile* tile;
        CGRect grown;
        std::vector<CGRect> parts;
    };
    std::vector<Job> jobs;
    const CGRect whole = CGRectMake(0, 0, kMapTileSize, kMapTileSize);
    const int px = static_cast<int>(kMapTileSize * scale_);
    auto world = MapWorld::shared();
    for (const auto& request : requests) {
        CGRect needed = CGRectIntersection(CGRectIntegral(request.needed), whole);
        Tile& t = tiles_[request.key];
        t.used = ++clock_;
        if (CGRectIsEmpty(needed)) needed = CGRectMake(0, 0, 1, 1);
        // A tile more than half wanted is drawn whole at once: finished tiles hand their pixels
        // to the image instead of copying them.
        if (needed.size.width * needed.size.height > kMapTileSize * kMapTileSize / 2) needed = whole;
        if (t.image && CGRectContainsRect(t.valid, needed)) continue;
        if (std::any_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.key == request.key; })) continue;
        const CGRect grown = CGRectIsNull(t.valid) ? needed : CGRectUnion(t.valid, needed);
        if (t.pixels.empty()) {
            t.pixels = takeBuffer();
            // A reused buffer holds another tile: what is not drawn now must stay transparent.
            if (!CGRectContainsRect(grown, whole)) std::memset(t.pixels.data(), 0, t.pixels.size() * sizeof(std::uint32_t));
        }
        // Draw the strips of the grown rect that the valid one lacks.
        std::vector<CGRect> parts;
        if (CGRectIsNull(t.valid)) {
            parts.push_back(grown);
        } else {
            const CGRect v = t.valid;
            const double gx0 = CGRectGetMinX(grown), gx1 = CGRectGetMaxX(grown), gy0 = CGRectGetMinY(grown),
                         gy1 = CGRectGetMaxY(grown);
            if (CGRectGetMinY(v) > gy0) parts.push_back(CGRectMake(gx0, gy0, gx1 - gx0, CGRectGetMinY(v) - gy0));
            if (CGRectGetMaxY(v) < gy1) parts.push_back(CGRectMake(gx0, CGRectGetMaxY(v), gx1 - gx0, gy1 - CGRectGetMaxY(v)));
            if (CGRectGetMinX(v) > gx0)
                parts.push_back(CGRectMake(gx0, CGRectGetMinY(v), CGRectGetMinX(v) - gx0, CGRectGetHeight(v)));
            if (CGRectGetMaxX(v) < gx1)
                parts.push_back(CGRectMake(CGRectGetMaxX(v), CGRectGetMinY(v), gx1 - CGRectGetMaxX(v), CGRectGetHeight(v)));
        }
        // City data loads lazily from the database: here, before any worker reads it.
        for (const auto& part : parts) tileLoadCities(*world, request.key, part);
        draws_ += parts.size();
        jobs.push_back({request.key, &t, grown, std::move(parts)});
    }

    // What the drawing threads share: the world, read only (its cities were loaded above), and
    // nothing of cairo's or pango's. Each job draws its own tile's pixels through a surface and
    // a context of its own, made and destroyed in tileDraw, with colours set by value; no text,
    // font, pattern or surface object crosses threads. Only cairo's process-wide pools of freed
    // contexts, clips and patterns are common to all threads, kept with atomic operations.
    const double scale = scale_;
    auto drawJob = [&world, scale](const Job& job) {
        for (const auto& part : job.parts) tileDraw(*world, job.key, job.tile->pixels.data(), scale, part);
    };
    // The main thread draws none of them: it waits, so a frame's own work (labels, compositing)
    // is all it spends, and the drawing goes to the cores the workers get.
    TileWorkers::shared().run(jobs.size(), [&](std::size_t k) { drawJob(jobs[k]); });

    for (auto& job : jobs) {
        Tile& t = *job.tile;
        t.valid = job.grown;
        if (CGRectContainsRect(job.grown, whole)) {
            // Complete: the pixels go to the image; nothing is drawn into this tile again.
            t.image = std::make_shared<CGImage>(px, px, std::move(t.pixels), false);
            t.pixels = {};
        } else {
            // Parts not yet drawn stay transparent.
            t.image = std::make_shared<CGImage>(px, px, t.pixels, false);
        }
    }
    std::vector<CGImageRef> images;
    images.reserve(requests.size());
    for (const auto& request : requests) images.push_back(tiles_[request.key].image);
    evict();
    return images;
}

}  // namespace platform::map
