/*
 * Answers whether a place has a street panorama, and shows a drawn street scene for it in a view.
 * Setting a position starts a timed load on the main queue that tells the delegate first that
 * loading begins and then that it succeeded or failed. A generation counter ties these callbacks
 * to the latest position. Drawing depends on the state a finished load leaves behind, and until
 * then only the background shows.
 */
#include "platform/services/map/BaiduPanorama.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/map/MapSearchEngine.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/services/map/MapWorld.h"

namespace {
// Time from setting a position to the outcome; multiplied by 1e9 below, it becomes 600000000
// nanoseconds.
constexpr double kPanoramaLoadSeconds = 0.6;
}

std::shared_ptr<BaiduPanoData> BaiduPanoDataFetcher::requestPanoramaInfoWithLonLat(double lon, double lat) {
    auto data = alloc<BaiduPanoData>();
    data->lon = lon;
    data->lat = lat;
    // The finite checks come first, so a NaN or infinite value never reaches the lookup. The order
    // changes here from longitude first to latitude first.
    data->hasPanorama = std::isfinite(lon) && std::isfinite(lat) && platform::map::panoramaAt({lat, lon});
    if (data->hasPanorama) {
        char pid[48];
        // Both values in units of 0.00001 degree, padded to nine characters: latitude 39.9 and
        // longitude 116.3 give "pano003990000011630000". Places that round to the same units share
        // an id.
        std::snprintf(pid, sizeof pid, "pano%09ld%09ld", std::lround(lat * 1e5), std::lround(lon * 1e5));
        data->pid = pid;
    }
    return data;
}

void BaiduPanoramaView::initWithFrameKey(const CGRect& frame, const std::string& key) {
    initWithFrame(frame);
    // Only stored here; an empty key shows up later, as a failed load.
    key_ = key;
    setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
}

void BaiduPanoramaView::setPanoramaWithLonLat(double lon, double lat) {
    lon_ = lon;
    lat_ = lat;
    // Reset together with the street name, so the redraw removes the old scene while the new one
    // loads.
    loaded_ = false;
    street_.clear();
    setNeedsDisplay();
    // Each call makes earlier callbacks stale. If a second position is set within 0.6 seconds, the
    // first load finds 2 where it captured 1 and ends without a word to the delegate.
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<BaiduPanoramaView> weak = self<BaiduPanoramaView>();
    // Queued, so the delegate hears of the load only after this method has returned.
    dispatch_async(dispatch_get_main_queue(), [weak, generation] {
        auto v = weak.lock();
        if (!v || v->generation_ != generation) return;
        if (auto d = v->delegate()) d->panoramaWillLoad(v);
    });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kPanoramaLoadSeconds * 1e9)),
                   dispatch_get_main_queue(), [weak, generation] {
                       auto v = weak.lock();
                       if (!v || v->generation_ != generation) return;
                       // Reading the view's current position is right here, because the generation
                       // check has shown that no later call replaced it.
                       const bool ok = !v->key_.empty() && std::isfinite(v->lat_) && std::isfinite(v->lon_) &&
                                       platform::map::panoramaAt({v->lat_, v->lon_});
                       if (!ok) {
                           if (auto d = v->delegate())
                               d->panoramaLoadFailedError(v, NSError::errorWithDomain("BaiduPanoramaErrorDomain", 404,
                                                                                      "该位置暂无街景"));
                           return;
                       }
                       // With no road in reach the name stays empty; the load still succeeds, and
                       // drawRect leaves out the label.
                       if (auto hit = platform::map::nearestRoad(*platform::map::MapWorld::shared(), {v->lat_, v->lon_}, 60))
                           v->street_ = hit->road->name;
                       // Set before the delegate is called, so the view is already in its loaded
                       // state if the delegate looks at it.
                       v->loaded_ = true;
                       v->setNeedsDisplay();
                       if (auto d = v->delegate()) d->panoramaDidLoadDescreption(v, v->street_);
                   });
}

void BaiduPanoramaView::drawRect(const CGRect&) {
    if (!loaded_) return;
    auto c = UIGraphicsGetCurrentContext();
    const CGRect b = bounds();
    // The horizon moves up as pitch_ grows: in a view 400 high it lies at 180 for a pitch of 0 and
    // at 140 for 18.
    const double w = b.size.width, h = b.size.height, horizon = h * (0.45 - pitch_ / 180.0);
    // The place picks the colours, so each street looks its own.
    const unsigned seed = static_cast<unsigned>(std::lround(lat_ * 1e4) * 31 + std::lround(lon_ * 1e4));
    // Gives a repeatable value from 0 up to 0.999 for each k, so a redraw does not change the
    // colours. The arithmetic is unsigned, where overflow wraps in a defined way.
    auto shade = [seed](int k) { return ((seed >> (k % 16)) * 2654435761u + static_cast<unsigned>(k) * 40503u) % 1000 / 1000.0; };
    CGContextSetFillColorWithColor(c, UIColor::colorWithRed(0.62, 0.8, 0.95, 1)->CGColor());
    CGContextFillRect(c, CGRectMake(0, 0, w, horizon));
    CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0.55, 1)->CGColor());
    CGContextFillRect(c, CGRectMake(0, horizon, w, h - horizon));
    // The road running away to the horizon, with its centre line.
    CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0.35, 1)->CGColor());
    CGContextMoveToPoint(c, w * 0.47, horizon);
    CGContextAddLineToPoint(c, w * 0.53, horizon);
    CGContextAddLineToPoint(c, w * 0.95, h);
    CGContextAddLineToPoint(c, w * 0.05, h);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextSetFillColorWithColor(c, UIColor::colorWithRed(0.95, 0.85, 0.3, 1)->CGColor());
    for (int k = 0; k < 6; ++k) {
        // Dashes shrink towards the horizon: t0 runs 0.62, 0.38, 0.24 and so on, and each dash
        // ends at 0.8 of it, which leaves a gap before the next.
        const double t0 = std::pow(0.62, k + 1), t1 = t0 * 0.8;
        const double y0 = horizon + (h - horizon) * t1, y1 = horizon + (h - horizon) * t0;
        CGContextFillRect(c, CGRectMake(w / 2 - 2 * t0 * 3, y0, 4 * t0 * 3, y1 - y0));
    }
    // Buildings on both sides, nearer ones taller.
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 5; ++k) {
            // Scale by distance: 1 for the nearest building, then 0.7, 0.49 and down to about 0.24
            // for the fifth.
            const double t = std::pow(0.7, k);
            const double bw = w * 0.2 * t, bh = h * (0.25 + 0.35 * shade(k + side * 7)) * t + 10;
            // Mirrors the two sides. In a view 400 wide the nearest buildings are 80 wide and
            // start at -8 and 328, so each runs 8 past its edge.
            const double x = side == 0 ? w * 0.47 - w * 0.45 * t - bw * 0.2 : w * 0.53 + w * 0.45 * t - bw * 0.8;
            const double base = horizon + (h - horizon) * t * 0.6;
            CGContextSetFillColorWithColor(
                c, UIColor::colorWithRed(0.6 + 0.3 * shade(k), 0.55 + 0.3 * shade(k + 3), 0.5 + 0.3 * shade(k + 5), 1)
                       ->CGColor());
            CGContextFillRect(c, CGRectMake(x, base - bh, bw, bh));
            CGContextSetFillColorWithColor(c, UIColor::colorWithRed(0.8, 0.9, 1, 0.8)->CGColor());
            // Window size and spacing shrink with t as well; t stays above zero, so both loops
            // advance and end.
            for (double wy = base - bh + 6 * t; wy < base - 10 * t; wy += 14 * t)
                for (double wx = x + 5 * t; wx < x + bw - 8 * t; wx += 12 * t) CGContextFillRect(c, CGRectMake(wx, wy, 6 * t, 7 * t));
        }
    if (!street_.empty()) {
        ValueDictionary attributes;
        attributes.set(NSFontAttributeName, UIFont::boldSystemFontOfSize(14));
        attributes.set(NSForegroundColorAttributeName, UIColor::whiteColor());
        CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0, 0.45)->CGColor());
        const CGSize size = NSStringDrawing::sizeWithAttributes(street_, attributes);
        // At the bottom: the top of the view may lie under a translucent bar.
        const CGFloat y = h - size.height - 8 - 20;
        CGContextFillRect(c, CGRectMake(10, y, size.width + 16, size.height + 8));
        // Inset by 8 and 4, half of the 16 and 8 added to the box, which centres the text in it.
        NSStringDrawing::drawAtPoint(c, street_, CGPointMake(18, y + 4), attributes);
    }
}
