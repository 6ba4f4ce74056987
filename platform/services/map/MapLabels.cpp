/*
 * Turns the visible part of the map world into a list of labels with positions, angles and drawn
 * images. placeLabels converts the viewport to a geographic box, gathers candidates in order of
 * importance for the zoom, and sends each through one local function that fetches its image, works
 * out the area it covers and accepts or drops it. Space goes to whoever comes first, so the order
 * of the passes decides what shows. Images come from labelImage, which keeps them in a singleton
 * cache shared between calls.
 */
#include "platform/services/map/MapLabels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/map/MapWorld.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIScreen.h"

namespace platform::map {
namespace {

constexpr std::size_t kLabelImageCacheLimit = 3000;
// Counts accepted labels of one placeLabels call; candidates that were turned down do not use it
// up.
constexpr int kLabelPlaceLimit = 45;

// Kept between frames like the tiles, and let go with them at a memory warning: a map moved
// about day after day meets new names and would otherwise hold thousands of images.
struct LabelImageCache : NSObject {
    LabelImageCache() {
        // The callback captures nothing and reaches the cache through clearLabelImages and the
        // singleton, so it holds no pointer to this object.
        memoryObserver = NSNotificationCenter::defaultCenter()->addObserverForName(
            UIApplicationDidReceiveMemoryWarningNotification, nullptr, nullptr,
            [](const std::shared_ptr<NSNotification>&) { clearLabelImages(); });
    }
    // The kind is part of the key because the same text looks different as a city and as a road.
    std::map<std::pair<int, std::string>, UIImageRef> images;
    std::shared_ptr<NSObject> memoryObserver;
};

struct LabelLook {
    UIFontRef font;
    UIColorRef colour;
    UIColorRef halo;
    bool dot = false;
};

LabelLook lookOf(LabelKind kind) {
    switch (kind) {
        case LabelKind::City:
            return {UIFont::boldSystemFontOfSize(13), UIColor::colorWithWhite(0.2, 1), UIColor::whiteColor(), true};
        case LabelKind::District:
            return {UIFont::boldSystemFontOfSize(13), UIColor::colorWithRed(0.45, 0.4, 0.5, 1), UIColor::whiteColor(), false};
        case LabelKind::Road:
            return {UIFont::systemFontOfSize(11), UIColor::colorWithWhite(0.33, 1), UIColor::whiteColor(), false};
        case LabelKind::Place:
            return {UIFont::systemFontOfSize(11), UIColor::colorWithRed(0.35, 0.3, 0.2, 1), UIColor::whiteColor(), true};
    }
    // Only a value outside the four enumerators gets here, as each case returns.
    return {};
}

// With the gap below, text beside a dot starts 6 + 3 = 9 points further right.
constexpr double kLabelDot = 6;
constexpr double kLabelGap = 3;

// A plain scan is enough, since the list never grows past kLabelPlaceLimit boxes.
bool labelOverlaps(const CGRect& box, const std::vector<CGRect>& taken) {
    for (const auto& t : taken)
        if (CGRectIntersectsRect(box, t)) return true;
    return false;
}

// The upright box round a turned rectangle. A size of 100 by 20 at 30 degrees gives about 96.6 by
// 67.3; at 90 degrees the sides simply swap. The absolute values make the sign of the angle
// irrelevant.
CGRect rotatedBounds(CGPoint centre, CGSize size, double angle) {
    const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
    const double w = size.width * c + size.height * s, h = size.width * s + size.height * c;
    return CGRectMake(centre.x - w / 2, centre.y - h / 2, w, h);
}

}  // namespace

UIImageRef labelImage(const std::string& text, LabelKind kind) {
    auto cache = platform::Singleton<LabelImageCache>::shared();
    const auto key = std::make_pair(static_cast<int>(kind), text);
    if (auto it = cache->images.find(key); it != cache->images.end()) return it->second;
    // A full cache is emptied whole instead of losing its oldest entry; labels still in use are
    // drawn again when next asked for.
    if (cache->images.size() >= kLabelImageCacheLimit) cache->images.clear();
    const LabelLook look = lookOf(kind);
    ValueDictionary halo, ink;
    halo.set(NSFontAttributeName, look.font);
    halo.set(NSForegroundColorAttributeName, look.halo);
    ink.set(NSFontAttributeName, look.font);
    ink.set(NSForegroundColorAttributeName, look.colour);
    const CGSize textSize = NSStringDrawing::sizeWithAttributes(text, ink);
    const double left = look.dot ? kLabelDot + kLabelGap : 0;
    // The 2 extra points leave one on each side for the halo. Dotted text measuring 40.3 by 13.2
    // gives 9 + 40.3 + 2 = 51.3, rounded up to 52, by 16.
    const CGSize size{std::ceil(left + textSize.width + 2), std::ceil(textSize.height + 2)};
    UIGraphicsBeginImageContextWithOptions(size, false, UIScreen::mainScreen()->scale());
    if (look.dot) {
        auto ctx = UIGraphicsGetCurrentContext();
        CGContextSetFillColorWithColor(ctx, UIColor::whiteColor()->CGColor());
        // A white disc 8 points wide, drawn first so that a ring of one point stays round the 6
        // point dot. Both are centred 4 points from the left edge, which is the kLabelDot / 2 + 1
        // that placeLabels subtracts; change the two together.
        CGContextFillEllipseInRect(ctx, CGRectMake(0, (size.height - kLabelDot) / 2 - 1, kLabelDot + 2, kLabelDot + 2));
        CGContextSetFillColorWithColor(ctx, (kind == LabelKind::City ? UIColor::colorWithWhite(0.35, 1)
                                                                      : UIColor::colorWithRed(0.9, 0.45, 0.2, 1))
                                                ->CGColor());
        CGContextFillEllipseInRect(ctx, CGRectMake(1, (size.height - kLabelDot) / 2, kLabelDot, kLabelDot));
    }
    // The halo: the glyphs drawn round the text in white, then the text.
    static const double kOffsets[4][2] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}};
    // The text itself stands at (left + 1, 1), so the four offsets lie one point to its left,
    // right, top and bottom.
    for (const auto& o : kOffsets) NSStringDrawing::drawAtPoint(text, CGPointMake(left + o[0], o[1]), halo);
    NSStringDrawing::drawAtPoint(text, CGPointMake(left + 1, 1), ink);
    // The image has to be taken while the context is still open.
    UIImageRef image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    cache->images[key] = image;
    return image;
}

void clearLabelImages() { platform::Singleton<LabelImageCache>::shared()->images.clear(); }

std::vector<PlacedLabel> placeLabels(MapWorld& world, const LabelViewport& vp) {
    std::vector<PlacedLabel> out;
    std::vector<CGRect> taken;
    const double scale = worldScale(vp.zoom);
    auto toScreen = [&](const WorldPoint& w) {
        return CGPointMake((w.x - vp.centre.x) * scale + vp.size.width / 2, (w.y - vp.centre.y) * scale + vp.size.height / 2);
    };
    const CGRect screen = CGRectMake(0, 0, vp.size.width, vp.size.height);
    // Half the view divided by the scale gives its half extent in world units. World y grows
    // southwards like screen y, so the smaller x and y make the north-west corner.
    const GeoPoint nw = unproject({vp.centre.x - vp.size.width / 2 / scale, vp.centre.y - vp.size.height / 2 / scale});
    const GeoPoint se = unproject({vp.centre.x + vp.size.width / 2 / scale, vp.centre.y + vp.size.height / 2 / scale});
    const GeoBox view{se.lat, nw.lon, nw.lat, se.lon};
    int count = 0;
    // Returns true only when the label was added. The label is a copy, so the caller's own keeps
    // no image, position or box.
    auto place = [&](PlacedLabel label, CGPoint anchor, bool anchoredAtDot) {
        if (count >= kLabelPlaceLimit) return false;
        label.image = labelImage(label.text, label.kind);
        if (!label.image) return false;
        const CGSize size = label.image->size();
        // A label with a dot stands with the dot's centre on its point.
        label.position = anchoredAtDot ? CGPointMake(anchor.x - kLabelDot / 2 - 1 + size.width / 2, anchor.y) : anchor;
        label.box = label.angle != 0 ? rotatedBounds(label.position, size, label.angle)
                                     : CGRectMake(label.position.x - size.width / 2, label.position.y - size.height / 2,
                                                  size.width, size.height);
        if (!CGRectIntersectsRect(label.box, screen)) return false;
        // Grown by 2 points on every side. Stored boxes are grown as well, so two labels end up
        // about 4 points apart or more.
        const CGRect padded = CGRectInset(label.box, -2, -2);
        if (labelOverlaps(padded, taken)) return false;
        taken.push_back(padded);
        out.push_back(std::move(label));
        ++count;
        return true;
    };

    // Far out only cities are labelled, and the early return keeps city data from being requested
    // at all.
    if (vp.zoom < 12) {
        std::vector<const WorldCity*> cities;
        for (const auto& c : world.cities())
            if (view.contains(c.centre)) cities.push_back(&c);
        // Detailed cities claim space first; keloId settles the rest, so the outcome does not
        // depend on the order of the world's list.
        std::sort(cities.begin(), cities.end(), [](const WorldCity* a, const WorldCity* b) {
            return a->detailed != b->detailed ? a->detailed : a->keloId < b->keloId;
        });
        for (const WorldCity* c : cities) {
            PlacedLabel l;
            l.kind = LabelKind::City;
            l.text = c->shortName;
            l.at = c->centre;
            place(l, toScreen(project(c->centre)), true);
        }
        return out;
    }
    // Here the city's box counts, not its centre, because a close view may show only an outskirt.
    // The box is tested first so that data is requested just for cities in view.
    std::vector<const CityData*> cities;
    for (const auto& c : world.cities())
        if (c.box.intersects(view))
            if (const CityData* data = world.cityData(c.id)) cities.push_back(data);
    if (vp.zoom < 15) {
        for (const CityData* data : cities)
            for (const auto& d : data->districts) {
                if (!view.contains(d.at)) continue;
                PlacedLabel l;
                l.kind = LabelKind::District;
                l.text = d.name;
                l.at = d.at;
                place(l, toScreen(project(d.at)), false);
            }
    }
    // Places: landmarks before the road names, the others after them.
    std::vector<const WorldPlace*> places;
    // Below 16 the list stays empty and both placePlaces passes do nothing.
    if (vp.zoom >= 16) {
        for (const CityData* data : cities)
            data->placeGrid.query(view, [&](int i) { places.push_back(&data->places[static_cast<std::size_t>(i)]); });
        std::sort(places.begin(), places.end(), [](const WorldPlace* a, const WorldPlace* b) {
            return a->landmark != b->landmark ? a->landmark : a->uid < b->uid;
        });
    }
    auto placePlaces = [&](bool landmarks) {
        for (const WorldPlace* p : places) {
            if (p->landmark != landmarks) continue;
            PlacedLabel l;
            l.kind = LabelKind::Place;
            l.text = p->name;
            l.uid = p->uid;
            l.at = p->at;
            place(l, toScreen(p->projected), true);
        }
    };
    placePlaces(true);
    if (vp.zoom >= 13) {
        // Lower classes are the more important ones: zoom 13 admits up to class 2, zoom 15 up to
        // 3, zoom 16 up to 4.
        const int maxClass = vp.zoom >= 16 ? 4 : (vp.zoom >= 15 ? 3 : 2);
        std::vector<const WorldRoad*> roads;
        for (const CityData* data : cities)
            data->roadGrid.query(view, [&](int i) {
                const WorldRoad& r = data->roads[static_cast<std::size_t>(i)];
                if (r.cls <= maxClass) roads.push_back(&r);
            });
        std::sort(roads.begin(), roads.end(), [](const WorldRoad* a, const WorldRoad* b) {
            return a->cls != b->cls ? a->cls < b->cls : a->id < b->id;
        });
        // Names already on the map in this call. A name enters only once its label was accepted,
        // so another road or stretch of the same name may try after a failure.
        std::set<std::string> named;
        for (const WorldRoad* r : roads) {
            if (named.count(r->name)) continue;
            const CGSize size = labelImage(r->name, LabelKind::Road)->size();
            // The longest segment inside the screen that the name fits on.
            double bestLength = size.width + 24;
            CGPoint a0{}, a1{};
            bool found = false;
            for (std::size_t k = 0; k + 1 < r->projected.size(); ++k) {
                const CGPoint p0 = toScreen(r->projected[k]), p1 = toScreen(r->projected[k + 1]);
                // The label would stand on the segment's midpoint, so that is what must lie at
                // least 10 points inside the screen.
                if (!CGRectContainsPoint(CGRectInset(screen, 10, 10), CGPointMake((p0.x + p1.x) / 2, (p0.y + p1.y) / 2)))
                    continue;
                const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
                // The bar starts at the name's width plus 24: a name 60 points wide needs a
                // segment longer than 84.
                if (length > bestLength) {
                    bestLength = length;
                    a0 = p0;
                    a1 = p1;
                    found = true;
                }
            }
            if (!found) continue;
            double angle = std::atan2(a1.y - a0.y, a1.x - a0.x);
            // Turns the text the right way up by folding the angle into the range above -90 up to
            // 90 degrees: 135 becomes -45, -120 becomes 60, and -90 becomes 90.
            if (angle > M_PI / 2) angle -= M_PI;
            if (angle <= -M_PI / 2) angle += M_PI;
            PlacedLabel l;
            l.kind = LabelKind::Road;
            l.text = r->name;
            l.angle = angle;
            if (place(l, CGPointMake((a0.x + a1.x) / 2, (a0.y + a1.y) / 2), false)) named.insert(r->name);
        }
    }
    // The remaining places get whatever room landmarks and road names have left.
    placePlaces(false);
    return out;
}

}  // namespace platform::map
