/*
 * Draws a map that can be panned and zoomed from a centre and a zoom, with tiles, lines, labels,
 * the user dot, annotation views and callouts stacked as subviews of content_. Gestures and
 * setters change center_ and zoom_ and then call updateContent, which works out the positions
 * again through screenPoint. An animated change lays out the final region first and animates only
 * content_'s transform, so finishAnimation has to run before the region is altered again. The
 * delegate hears a will-change before a move and a did-change on a later turn or at the
 * animation's end.
 */
#include "platform/services/map/BMKMapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/services/map/MapGeometry.h"
#include "platform/services/map/MapLabels.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/services/map/MapTiles.h"
#include "platform/services/map/MapWorld.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UIPinchGestureRecognizer.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/CATransaction.h"
#include "platform/uikit/view/UIScreen.h"

namespace {

using platform::map::GeoPoint;
using platform::map::WorldPoint;

// Seconds. Region changes marked byUser, which are flings and double taps, take the second value
// and ease out; the others take the first.
constexpr double kMapViewAnimation = 0.3;
constexpr double kMapViewFlingSeconds = 0.45;
// One flag shared by all map views, whichever of them sets it.
bool gMapViewBackground = false;

// The overlays' drawing surface: the map draws into it on every frame that has overlays.
class MapOverlayCanvas : public UIView {
public:
    // Set by the map to a closure that holds the map weakly, so the canvas, which the map owns,
    // does not keep its owner alive.
    std::function<void(const CGContextRef&)> draw;
    void drawRect(const CGRect&) override {
        if (draw) draw(UIGraphicsGetCurrentContext());
    }
};

// The map's own pin, for annotations that get no view from the delegate.
UIImageRef mapViewDefaultPin() {
    // Drawn once and kept for the process: 20 by 30 points, with the foot of the stem at the
    // bottom middle. makeView shifts the view by -15, half the height, so that this foot stands on
    // the coordinate.
    static UIImageRef pin;
    if (pin) return pin;
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 30), false, 2);
    auto ctx = UIGraphicsGetCurrentContext();
    CGContextSetFillColorWithColor(ctx, UIColor::colorWithRed(0.85, 0.2, 0.2, 1)->CGColor());
    CGContextFillRect(ctx, CGRectMake(9, 14, 2, 16));
    CGContextFillEllipseInRect(ctx, CGRectMake(2, 0, 16, 16));
    CGContextSetFillColorWithColor(ctx, UIColor::whiteColor()->CGColor());
    CGContextFillEllipseInRect(ctx, CGRectMake(7, 5, 6, 6));
    pin = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return pin;
}

// Infinity or NaN gives the maximum zoom; std::clamp alone would pass a NaN through, because every
// comparison with it is false.
double mapViewClampZoom(double zoom) {
    if (!std::isfinite(zoom)) return platform::map::kMapMaxZoom;
    return std::clamp(zoom, platform::map::kMapMinZoom, platform::map::kMapMaxZoom);
}

// Rounds the edges to device pixels instead of origin and size apart, so that neighbouring tiles
// round their common edge to the same pixel. At scale 2, x 10.3 with width 5.1 has its edges at
// 10.5 and 15.5, which makes the width 5.
CGRect mapViewRound(const CGRect& r, double scale) {
    const double x0 = std::round(r.origin.x * scale) / scale, y0 = std::round(r.origin.y * scale) / scale;
    const double x1 = std::round((r.origin.x + r.size.width) * scale) / scale;
    const double y1 = std::round((r.origin.y + r.size.height) * scale) / scale;
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

// The pan, pinch and taps of the map.
class BMKMapView::Gestures : public NSObject {
public:
    std::weak_ptr<BMKMapView> map;
    std::shared_ptr<UIPanGestureRecognizer> pan;
    std::shared_ptr<UIPinchGestureRecognizer> pinch;
    std::shared_ptr<UITapGestureRecognizer> tap, doubleTap;
    // The part of the pan already applied to the centre; panned moves by the difference from it.
    CGPoint lastTranslation{0, 0};
    // pinchZoom, pinchFocus and pinchPoint are fixed when the pinch begins: the zoom, the world
    // position under the fingers and their place in the view. Each later step is computed from
    // these three and not from the step before, so rounding errors do not add up.
    double pinchZoom = 16;
    WorldPoint pinchFocus;
    CGPoint pinchPoint{0, 0};
    // A pan or pinch sets it once accepted at its start, and changes are applied only while it is
    // set; isMoving reads it too.
    bool active = false;

    void install(const std::shared_ptr<BMKMapView>& view) {
        map = view;
        // The recognizers are members here and hold these closures, so a strong reference would
        // form a cycle that is never freed.
        std::weak_ptr<Gestures> weak = self<Gestures>();
        pan = alloc<UIPanGestureRecognizer>();
        pan->addAction([weak](const UIGestureRecognizerRef&) {
            if (auto g = weak.lock()) g->panned();
        });
        pinch = alloc<UIPinchGestureRecognizer>();
        pinch->addAction([weak](const UIGestureRecognizerRef&) {
            if (auto g = weak.lock()) g->pinched();
        });
        doubleTap = alloc<UITapGestureRecognizer>();
        doubleTap->setNumberOfTapsRequired(2);
        doubleTap->addAction([weak](const UIGestureRecognizerRef&) {
            if (auto g = weak.lock()) g->doubleTapped();
        });
        tap = alloc<UITapGestureRecognizer>();
        // A single tap waits until the double tap has failed; otherwise the first tap of a double
        // one would already select or deselect something.
        tap->requireGestureRecognizerToFail(doubleTap);
        tap->addAction([weak](const UIGestureRecognizerRef&) {
            if (auto g = weak.lock()) g->tapped();
        });
        view->addGestureRecognizer(pan);
        view->addGestureRecognizer(pinch);
        view->addGestureRecognizer(doubleTap);
        view->addGestureRecognizer(tap);
    }

    void panned() {
        auto m = map.lock();
        if (!m) return;
        const auto state = pan->state();
        if (state == UIGestureRecognizerStateBegan) {
            if (!m->scrollEnabled_) return;
            active = true;
            // Ends a running glide first, so the pan starts from the settled centre with an
            // identity transform instead of shifting content that is still moving.
            m->finishAnimation();
            lastTranslation = {0, 0};
            if (auto d = m->delegate()) d->mapViewRegionWillChangeAnimated(m, false);
            return;
        }
        if (!active) return;
        const CGPoint t = pan->translationInView(m);
        // Screen points divided by worldScale are world units. The centre moves against the
        // finger: dragging 30 points to the right lowers its x by 30 / s, which carries the map to
        // the right.
        const double s = platform::map::worldScale(m->zoom_);
        WorldPoint c = platform::map::project(m->center_);
        c.x -= (t.x - lastTranslation.x) / s;
        c.y -= (t.y - lastTranslation.y) / s;
        lastTranslation = t;
        if (state == UIGestureRecognizerStateChanged) {
            m->center_ = platform::map::unproject(c);
            m->updateContent();
            return;
        }
        active = false;
        m->center_ = platform::map::unproject(c);
        const CGPoint v = pan->velocityInView(m);
        // A release faster than 250 points a second counts as a fling, and the centre goes on by
        // 0.22 seconds' worth of that velocity: 1000 points a second carries it 220 points
        // further. A cancelled pan does not glide.
        if (state == UIGestureRecognizerStateEnded && std::hypot(v.x, v.y) > 250) {
            // A fling glides on and slows down.
            c.x -= v.x * 0.22 / s;
            c.y -= v.y * 0.22 / s;
            const GeoPoint to = platform::map::unproject(c);
            // The pan announced its will-change when it began, hence the last false. center_ was
            // already set above, so the glide starts from where the finger let go.
            m->changeRegion(to.lat, to.lon, m->zoom_, true, true, false);
        } else {
            m->updateContent();
            m->reportRegionChange(false);
        }
    }

    void pinched() {
        auto m = map.lock();
        if (!m) return;
        const auto state = pinch->state();
        if (state == UIGestureRecognizerStateBegan) {
            if (!m->zoomEnabled_) return;
            active = true;
            m->finishAnimation();
            pinchZoom = m->zoom_;
            pinchPoint = pinch->locationInView(m);
            const double s = platform::map::worldScale(m->zoom_);
            const WorldPoint c = platform::map::project(m->center_);
            const CGSize size = m->bounds().size;
            pinchFocus = {c.x + (pinchPoint.x - size.width / 2) / s, c.y + (pinchPoint.y - size.height / 2) / s};
            if (auto d = m->delegate()) d->mapViewRegionWillChangeAnimated(m, false);
            return;
        }
        if (!active) return;
        const double scale = pinch->scale() > 0 ? pinch->scale() : 1;
        // Zoom counts doublings of the scale: spreading the fingers to twice their distance adds
        // 1, to four times adds 2. A scale that is not positive has no logarithm and was replaced
        // by 1, which leaves the zoom as it was.
        m->zoom_ = mapViewClampZoom(pinchZoom + std::log2(scale));
        // The point under the fingers stays under them.
        const double s = platform::map::worldScale(m->zoom_);
        const CGSize size = m->bounds().size;
        // Solves screenPoint for the centre: with the pinch 100 points right of the middle, the
        // centre lies 100 / s to the left of the focus, a distance that shrinks as s grows.
        // pinchPoint stays where the pinch began, so moving both fingers together does not pan.
        m->center_ = platform::map::unproject(
            {pinchFocus.x - (pinchPoint.x - size.width / 2) / s, pinchFocus.y - (pinchPoint.y - size.height / 2) / s});
        m->updateContent();
        // Whatever follows the begin and is not a change, a cancel included, ends the pinch and
        // reports it.
        if (state != UIGestureRecognizerStateChanged) {
            active = false;
            m->reportRegionChange(false);
        }
    }

    void doubleTapped() {
        auto m = map.lock();
        if (!m || !m->zoomEnabled_) return;
        const CGPoint p = doubleTap->locationInView(m);
        const CGSize size = m->bounds().size;
        const double s = platform::map::worldScale(m->zoom_);
        // One level in doubles the scale. A tap 80 points right of the middle moves the centre by
        // 40 points of the old scale, and the tapped place keeps its position on screen. At the
        // maximum zoom the clamp gives the same zoom back and the centre does not move.
        const double zoom = mapViewClampZoom(m->zoom_ + 1);
        const WorldPoint c = platform::map::project(m->center_);
        const WorldPoint focus{c.x + (p.x - size.width / 2) / s, c.y + (p.y - size.height / 2) / s};
        const double s2 = platform::map::worldScale(zoom);
        const GeoPoint to = platform::map::unproject(
            {focus.x - (p.x - size.width / 2) / s2, focus.y - (p.y - size.height / 2) / s2});
        m->changeRegion(to.lat, to.lon, zoom, true, true);
    }

    void tapped() {
        if (auto m = map.lock()) m->handleTap(tap->locationInView(m));
    }
};

BMKMapView::BMKMapView() = default;
BMKMapView::~BMKMapView() = default;

void BMKMapView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setClipsToBounds(true);
    setBackgroundColor(UIColor::colorWithRed(0xF1 / 255.0, 0xEE / 255.0, 0xE8 / 255.0, 1));
    setMultipleTouchEnabled(true);
    // The containers that cover the whole map are interactive but pass touches through, so that
    // pins and callouts can be hit while the bare map between them still answers; the drawing
    // layers take no touches.
    auto plain = [](bool interactive) {
        auto v = alloc<UIView>();
        v->initWithFrame(CGRectZero);
        v->setBackgroundColor(UIColor::clearColor());
        v->setOpaque(false);
        v->setUserInteractionEnabled(interactive);
        v->setPassesTouchesThrough(interactive);
        return v;
    };
    content_ = plain(true);
    tileView_ = plain(false);
    auto canvas = alloc<MapOverlayCanvas>();
    canvas->initWithFrame(CGRectZero);
    canvas->setBackgroundColor(UIColor::clearColor());
    canvas->setOpaque(false);
    canvas->setUserInteractionEnabled(false);
    std::weak_ptr<BMKMapView> weak = self<BMKMapView>();
    canvas->draw = [weak](const CGContextRef& c) {
        if (auto m = weak.lock()) m->drawOverlays(c);
    };
    overlayView_ = canvas;
    labelView_ = plain(false);
    userView_ = plain(false);
    accuracyView_ = plain(false);
    accuracyView_->setBackgroundColor(UIColor::colorWithRed(0.25, 0.55, 1, 0.15));
    accuracyView_->layer()->setBorderWidth(1);
    accuracyView_->layer()->setBorderColor(UIColor::colorWithRed(0.25, 0.55, 1, 0.4)->CGColor());
    dotView_ = plain(false);
    dotView_->setBackgroundColor(UIColor::colorWithRed(0.16, 0.47, 1, 1));
    dotView_->layer()->setBorderWidth(2.5);
    dotView_->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
    dotView_->setFrame(CGRectMake(0, 0, 16, 16));
    // Half of the 16-point side, which turns the square into a disc.
    dotView_->layer()->setCornerRadius(8);
    userView_->addSubview(accuracyView_);
    userView_->addSubview(dotView_);
    // Stays hidden until updateUserDot finds both the switch on and a location to show.
    userView_->setHidden(true);
    annotationContainer_ = plain(true);
    calloutContainer_ = plain(true);
    // The order of this list is the stacking order: later views lie above earlier ones, so
    // callouts cover pins, and pins cover the user dot, the labels and the lines.
    for (const auto& v : {tileView_, overlayView_, labelView_, userView_, annotationContainer_, calloutContainer_})
        content_->addSubview(v);
    addSubview(content_);
    gestures_ = alloc<Gestures>();
    gestures_->install(self<BMKMapView>());
    platform::map::registerMapView(self<BMKMapView>());
}

// ---------------------------------------------------------------------------------------------
// Geometry

CGPoint BMKMapView::screenPoint(double worldX, double worldY) const {
    // World x and y run from 0 to 1 across the whole map. The offset from the centre is scaled to
    // points and measured from the view's middle: in a view 320 wide, with s = 20000, a place
    // 0.001 right of the centre lands at x = 20 + 160 = 180.
    const WorldPoint c = platform::map::project(center_);
    const double s = platform::map::worldScale(zoom_);
    const CGSize size = bounds().size;
    return CGPointMake((worldX - c.x) * s + size.width / 2, (worldY - c.y) * s + size.height / 2);
}

CGPoint BMKMapView::screenPointOf(CLLocationCoordinate2D c) const {
    const WorldPoint w = platform::map::project({c.latitude, c.longitude});
    return screenPoint(w.x, w.y);
}

// The inverse of screenPoint. The two have to change together, since taps and region go one way
// and drawing goes the other.
CLLocationCoordinate2D BMKMapView::coordinateAt(CGPoint p) const {
    const WorldPoint c = platform::map::project(center_);
    const double s = platform::map::worldScale(zoom_);
    const CGSize size = bounds().size;
    const GeoPoint g = platform::map::unproject({c.x + (p.x - size.width / 2) / s, c.y + (p.y - size.height / 2) / s});
    return {g.lat, g.lon};
}

CGPoint BMKMapView::convertCoordinateToPointToView(CLLocationCoordinate2D coordinate, const UIViewRef& view) const {
    return convertPointToView(screenPointOf(coordinate), view);
}

CLLocationCoordinate2D BMKMapView::convertPointToCoordinateFromView(CGPoint point, const UIViewRef& view) const {
    return coordinateAt(convertPointFromView(point, view));
}

// The span is read from the two corners while the centre is center_ itself. Latitude is not linear
// in world y, so the centre need not lie halfway between the top and bottom latitudes.
BMKCoordinateRegion BMKMapView::region() const {
    const CGSize size = bounds().size;
    const auto topLeft = coordinateAt({0, 0});
    const auto bottomRight = coordinateAt({size.width, size.height});
    return {{center_.lat, center_.lon},
            {std::fabs(topLeft.latitude - bottomRight.latitude), std::fabs(bottomRight.longitude - topLeft.longitude)}};
}

namespace {
// The zoom at which the region's span fills the size.
double mapViewZoomToFit(const BMKCoordinateRegion& r, CGSize size) {
    const WorldPoint top = platform::map::project({r.center.latitude + r.span.latitudeDelta / 2, r.center.longitude});
    const WorldPoint bottom = platform::map::project({r.center.latitude - r.span.latitudeDelta / 2, r.center.longitude});
    // Longitude is linear in world x, with 360 degrees making 1. Latitude is not, so the top and
    // bottom edges are projected first and then subtracted.
    const double worldW = std::fabs(r.span.longitudeDelta) / 360.0, worldH = std::fabs(bottom.y - top.y);
    double zoom = platform::map::kMapMaxZoom;
    // The smaller of the two zooms wins, so that both spans fit. If a tile were 256 points, a
    // width of 512 and a span of 90 degrees would give log2(512 / (256 * 0.25)) = 3. A zero span
    // sets no limit, and two of them leave the maximum zoom.
    if (worldW > 0 && size.width > 0) zoom = std::min(zoom, std::log2(size.width / (platform::map::kMapTileSize * worldW)));
    if (worldH > 0 && size.height > 0) zoom = std::min(zoom, std::log2(size.height / (platform::map::kMapTileSize * worldH)));
    return mapViewClampZoom(zoom);
}
}  // namespace

BMKCoordinateRegion BMKMapView::regionThatFits(const BMKCoordinateRegion& r) const {
    const CGSize size = bounds().size;
    CGRect area = UIEdgeInsetsInsetRect(CGRectMake(0, 0, size.width, size.height), padding_);
    // Padding larger than the view leaves no area to fit into, so the whole view is used instead.
    if (area.size.width <= 0 || area.size.height <= 0) area = CGRectMake(0, 0, size.width, size.height);
    const double zoom = mapViewZoomToFit(r, area.size);
    const double s = platform::map::worldScale(zoom);
    // The region's centre goes to the middle of the free area.
    const WorldPoint c = platform::map::project({r.center.latitude, r.center.longitude});
    // With 100 points of padding at the top, the middle of the free area lies 50 points below the
    // middle of the view. The map's centre then goes 50 / s up, and the region's centre shows in
    // the middle of the free area.
    const WorldPoint centre{c.x - (CGRectGetMidX(area) - size.width / 2) / s, c.y - (CGRectGetMidY(area) - size.height / 2) / s};
    const GeoPoint top = platform::map::unproject({centre.x, centre.y - size.height / 2 / s});
    const GeoPoint bottom = platform::map::unproject({centre.x, centre.y + size.height / 2 / s});
    const GeoPoint mid = platform::map::unproject(centre);
    // Describes what the whole view would show, the padded edges included, and not just the free
    // area.
    return {{mid.lat, mid.lon}, {top.lat - bottom.lat, size.width / s * 360.0}};
}

// Does nothing for an invalid centre. The zoom is fitted to the full bounds without padding_; to
// have the padding respected, pass the region through regionThatFits first, as showAnnotations
// does.
void BMKMapView::setRegion(const BMKCoordinateRegion& r, bool animated) {
    if (!CLLocationCoordinate2DIsValid(r.center)) return;
    changeRegion(r.center.latitude, r.center.longitude, mapViewZoomToFit(r, bounds().size), animated, false);
}

void BMKMapView::setZoomLevel(float zoom) { changeRegion(center_.lat, center_.lon, zoom, false, false); }

void BMKMapView::setCenterCoordinate(CLLocationCoordinate2D coordinate, bool animated) {
    if (!CLLocationCoordinate2DIsValid(coordinate)) return;
    changeRegion(coordinate.latitude, coordinate.longitude, zoom_, animated, false);
}

// ---------------------------------------------------------------------------------------------
// Region changes

void BMKMapView::changeRegion(double lat, double lon, double zoom, bool animated, bool byUser, bool announce) {
    // Ends a running animation first, which resets the transform and reports its did-change before
    // the next will-change. The delegate may change the region from that report, so the old centre
    // and zoom are read only afterwards.
    finishAnimation();
    const GeoPoint oldCenter = center_;
    const double oldZoom = zoom_;
    zoom = mapViewClampZoom(zoom);
    // The projection stretches without bound towards the poles, so the latitude is held inside the
    // range that can be drawn.
    lat = std::clamp(lat, -platform::map::kMapMaxLatitude, platform::map::kMapMaxLatitude);
    if (announce)
        if (auto d = delegate()) d->mapViewRegionWillChangeAnimated(self<BMKMapView>(), animated && !byUser);
    // The fields take their final values at once; during the animation region() already gives the
    // destination, and only the transform lags behind.
    center_ = {lat, lon};
    zoom_ = zoom;
    const CGSize size = bounds().size;
    // The new region laid out, and shown first where the old one had it.
    const double k = platform::map::worldScale(oldZoom) / platform::map::worldScale(zoom);
    // k is the old scale over the new one, and tx, ty are the shift of the centre in points of the
    // old scale. Shown through this transform, the new layout matches the old picture. Zooming in
    // one level starts at k = 0.5 and grows to 1.
    const WorldPoint oc = platform::map::project(oldCenter), nc = platform::map::project(center_);
    const double tx = (nc.x - oc.x) * platform::map::worldScale(oldZoom), ty = (nc.y - oc.y) * platform::map::worldScale(oldZoom);
    // A jump of more than a few screens is shown at once: sliding across would draw every tile
    // between the two places (another city is hundreds of thousands of tiles away at street zoom).
    const bool far = std::fabs(tx) > 3 * size.width || std::fabs(ty) > 3 * size.height;
    // Without a window or a width there is nothing to animate. The change takes effect directly,
    // and its did-change still arrives on a later turn.
    if (!animated || far || size.width <= 0 || window() == nullptr) {
        updateContent();
        reportRegionChange(animated && !byUser);
        return;
    }
    const CGPoint vc{size.width / 2, size.height / 2};
    // The corners of the old view are mapped into the new layout by undoing the transform, and
    // updateTiles adds this rectangle to the screen. One level in makes it twice the view each
    // way, and another level would need four times as many tiles, so longer zoom steps go without.
    // The 0.01 leaves room for rounding in a step of exactly one.
    if (std::fabs(std::log2(k)) <= 1.01) {
        // What the old view showed, in the new layout, stays covered while the content moves.
        const CGPoint a{(0 - vc.x - tx) / k + vc.x, (0 - vc.y - ty) / k + vc.y};
        const CGPoint b{(size.width - vc.x - tx) / k + vc.x, (size.height - vc.y - ty) / k + vc.y};
        animationCoverage_ = CGRectMake(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    }
    updateContent();
    // Set without animation, so that the first frame looks like the old region; the block below
    // then animates it back to identity.
    UIView::performWithoutAnimation([&] { content_->setTransform(CGAffineTransformMake(k, 0, 0, k, tx, ty)); });
    animating_ = true;
    reportAnimated_ = !byUser;
    // A completion may arrive after a newer animation has started. Each start and each finish
    // raises the counter, so a late completion finds another number and leaves the newer animation
    // alone.
    const std::uint64_t generation = ++animationGeneration_;
    std::weak_ptr<BMKMapView> weak = self<BMKMapView>();
    UIView::animateWithDuration(
        byUser ? kMapViewFlingSeconds : kMapViewAnimation, 0,
        byUser ? UIViewAnimationOptionCurveEaseOut : UIViewAnimationOptionCurveEaseInOut,
        [this] { content_->setTransform(CGAffineTransformIdentity); },
        [weak, generation](bool) {
            auto m = weak.lock();
            if (!m || generation != m->animationGeneration_) return;
            m->finishAnimation();
        });
}

void BMKMapView::finishAnimation() {
    // Runs at the natural end and also to cut an animation short. The flag and the counter change
    // before the layer's animations are removed, because removing them can fire the completion,
    // which must then find nothing left to do.
    if (!animating_) return;
    animating_ = false;
    ++animationGeneration_;
    UIView::performWithoutAnimation([&] { content_->setTransform(CGAffineTransformIdentity); });
    content_->layer()->removeAllAnimations();
    // Dropped before updateContent, so that this pass lets go of the tiles outside the screen.
    animationCoverage_.reset();
    updateContent();
    // Comes last, when the state is settled, as the delegate may start another region change from
    // here.
    if (auto d = delegate()) d->mapViewRegionDidChangeAnimated(self<BMKMapView>(), reportAnimated_);
}

void BMKMapView::reportRegionChange(bool animated) {
    // Several changes within one turn lead to a single did-change, which carries the latest
    // animated flag.
    reportAnimated_ = animated;
    if (reportPending_) return;
    reportPending_ = true;
    std::weak_ptr<BMKMapView> weak = self<BMKMapView>();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto m = weak.lock();
        if (!m || !m->reportPending_) return;
        m->reportPending_ = false;
        if (auto d = m->delegate()) d->mapViewRegionDidChangeAnimated(m, m->reportAnimated_);
    });
}

// Covers a running animation, a did-change that has not been sent yet, and a pan or pinch in
// progress.
bool BMKMapView::isMoving() const { return animating_ || reportPending_ || (gestures_ && gestures_->active); }

// ---------------------------------------------------------------------------------------------
// Drawing

void BMKMapView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    // content_ is placed by bounds and centre, because a frame has no clear meaning under a
    // transform. During an animation it is left alone and catches up at a later layout.
    if (!animating_) {
        content_->setBounds(CGRectMake(0, 0, b.size.width, b.size.height));
        content_->setCenter(CGPointMake(b.size.width / 2, b.size.height / 2));
    }
    for (const auto& v : {tileView_, overlayView_, labelView_, userView_, annotationContainer_, calloutContainer_})
        v->setFrame(CGRectMake(0, 0, b.size.width, b.size.height));
    updateContent();
    // Sent for the first layout that has a real size, and not again for later ones.
    if (!loadedReported_ && b.size.width > 0 && b.size.height > 0) {
        loadedReported_ = true;
        std::weak_ptr<BMKMapView> weak = self<BMKMapView>();
        dispatch_async(dispatch_get_main_queue(), [weak] {
            auto m = weak.lock();
            if (!m) return;
            if (auto d = m->delegate()) d->mapViewDidFinishLoading(m);
        });
    }
}

void BMKMapView::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (window()) updateContent();
}

void BMKMapView::updateContent() {
    // Nothing can be placed without a size; the first layout that has one calls this again.
    if (bounds().size.width <= 0 || bounds().size.height <= 0) return;
    CATransaction::begin();
    // Free-standing layers, such as tiles and labels, animate a change of position or contents by
    // themselves. With actions disabled they jump to their places and keep up with the finger.
    CATransaction::setDisableActions(true);
    updateTiles();
    updateLabels();
    updateUserDot();
    CATransaction::commit();
    for (const auto& e : annotations_entries_) positionAnnotation(e);
    // Follows the annotation views, because the callout is placed from the new frame of its view.
    positionCallout();
    // An overlay view that still has contents is redrawn even with no overlays left, which wipes
    // the last removed line; a map without lines skips the drawing.
    if (!overlayEntries_.empty() || overlayView_->layer()->contents()) overlayView_->setNeedsDisplay();
}

void BMKMapView::updateTiles() {
    auto cache = platform::map::MapTileCache::shared();
    const CGSize size = bounds().size;
    const double screenScale = std::max(1.0, UIScreen::mainScreen()->scale());
    // Tiles come from the nearest whole zoom: at 15.6 that is level 16, with n = 65536 tiles along
    // each side, shown at about 0.76 of their size.
    const int zt = static_cast<int>(std::lround(std::clamp(zoom_, platform::map::kMapMinZoom, platform::map::kMapMaxZoom)));
    const double n = std::exp2(zt);
    CGRect cover = CGRectMake(0, 0, size.width, size.height);
    if (animationCoverage_) cover = CGRectUnion(cover, *animationCoverage_);
    const WorldPoint c = platform::map::project(center_);
    const double s = platform::map::worldScale(zoom_);
    auto worldX = [&](double px) { return c.x + (px - size.width / 2) / s; };
    auto worldY = [&](double py) { return c.y + (py - size.height / 2) / s; };
    // A world position times n, rounded down, is the tile's index. The limits 0 and n - 1 keep a
    // view that reaches past the edge of the world from asking for tiles that do not exist.
    const int tx0 = std::max(0, static_cast<int>(std::floor(worldX(CGRectGetMinX(cover)) * n)));
    const int tx1 = std::min(static_cast<int>(n) - 1, static_cast<int>(std::floor(worldX(CGRectGetMaxX(cover)) * n)));
    const int ty0 = std::max(0, static_cast<int>(std::floor(worldY(CGRectGetMinY(cover)) * n)));
    const int ty1 = std::min(static_cast<int>(n) - 1, static_cast<int>(std::floor(worldY(CGRectGetMaxY(cover)) * n)));
    // The tiles on screen first, then their images at once (drawn side by side where missing).
    std::vector<platform::map::TileRequest> requests;
    std::vector<CGRect> frames;
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            const CGPoint o = screenPoint(tx / n, ty / n);
            const CGPoint e = screenPoint((tx + 1) / n, (ty + 1) / n);
            const CGRect frame = mapViewRound(CGRectMake(o.x, o.y, e.x - o.x, e.y - o.y), screenScale);
            const CGRect visible = CGRectIntersection(frame, cover);
            // Also keeps the division below from meeting a frame that was rounded to zero width.
            if (CGRectIsEmpty(visible)) continue;
            // Turns the visible part from view points into the tile's own units. If the tile size
            // were 256, a tile shown 200 wide with only its right half visible would give k = 1.28
            // and need x from 128 to 256.
            const double k = platform::map::kMapTileSize / frame.size.width;
            const CGRect needed = CGRectMake((visible.origin.x - frame.origin.x) * k, (visible.origin.y - frame.origin.y) * k,
                                             visible.size.width * k, visible.size.height * k);
            requests.push_back({{zt, tx, ty}, needed});
            frames.push_back(frame);
        }
    // One image is expected for each request, in the same order; frames runs parallel to both.
    const auto images = cache->tiles(requests);
    std::map<std::tuple<int, int, int>, std::shared_ptr<CALayer>> used;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& image = images[i];
        const auto key = std::make_tuple(zt, requests[i].key.x, requests[i].key.y);
        std::shared_ptr<CALayer> layer;
        // A tile keeps its layer for as long as it stays in range, so a pan mostly moves existing
        // layers. The whole zoom is part of the key, so passing to another level replaces them
        // all.
        if (auto it = tileLayers_.find(key); it != tileLayers_.end()) {
            layer = it->second;
        } else {
            layer = CALayer::layer();
            layer->setContentsGravity(kCAGravityResize);
            // Between whole zooms tiles are shown shrunk by up to 0.7: plain bilinear sampling.
            layer->setMinificationFilter(kCAFilterLinear);
            tileView_->layer()->addSublayer(layer);
        }
        if (layer->contents() != image) layer->setContents(image);
        layer->setFrame(frames[i]);
        used[key] = layer;
    }
    // The parent layer holds its sublayers too, so a tile that is merely forgotten here would stay
    // on screen.
    for (auto& [key, layer] : tileLayers_)
        if (!used.count(key)) layer->removeFromSuperlayer();
    tileLayers_ = std::move(used);
}

void BMKMapView::updateLabels() {
    platform::map::LabelViewport vp;
    vp.zoom = zoom_;
    vp.centre = platform::map::project(center_);
    vp.size = bounds().size;
    const auto placed = platform::map::placeLabels(*platform::map::MapWorld::shared(), vp);
    // Rebuilt on each pass, because handleTap tests taps against these boxes and they move with
    // the map.
    poiLabels_.clear();
    labelTexts_.clear();
    std::size_t k = 0;
    for (const auto& l : placed) {
        // The layers form a pool that is used from the front. It grows when there are more labels
        // than ever before, and the loop at the end hides the rest: with 12 layers, a pass with 9
        // labels hides three.
        if (k == labelLayers_.size()) {
            auto layer = CALayer::layer();
            layer->setContentsGravity(kCAGravityResize);
            labelView_->layer()->addSublayer(layer);
            labelLayers_.push_back(layer);
        }
        auto& layer = labelLayers_[k++];
        const CGSize size = l.image->size();
        layer->setHidden(false);
        if (layer->contents() != l.image) layer->setContents(l.image);
        // Bounds and position are set instead of the frame, as the layer may be rotated.
        layer->setBounds(CGRectMake(0, 0, size.width, size.height));
        layer->setPosition(l.position);
        layer->setAffineTransform(l.angle != 0 ? CGAffineTransformMakeRotation(l.angle) : CGAffineTransformIdentity);
        char at[48];
        std::snprintf(at, sizeof at, " @%.0f,%.0f", l.position.x, l.position.y);
        labelTexts_.push_back(l.text + at);
        if (l.kind == platform::map::LabelKind::Place)
            poiLabels_.push_back({{l.text, {l.at.lat, l.at.lon}, l.uid}, l.box});
    }
    for (; k < labelLayers_.size(); ++k) labelLayers_[k]->setHidden(true);
}

void BMKMapView::updateUserDot() {
    const auto location = userLocation_ ? userLocation_->location() : nullptr;
    if (!showsUserLocation_ || !location) {
        userView_->setHidden(true);
        return;
    }
    userView_->setHidden(false);
    const CGPoint p = screenPointOf(location->coordinate());
    dotView_->setCenter(p);
    // worldScale over the length of the equator (radius 6378137 m) gives the points per metre
    // there. The projection stretches by 1 / cos(latitude), so at 60 degrees a metre covers twice
    // as many points.
    const double metresPerPoint = 1.0 / (platform::map::worldScale(zoom_) / (2 * M_PI * 6378137.0) /
                                         std::cos(location->coordinate().latitude * M_PI / 180.0));
    // The accuracy radius in points. A negative accuracy, Core Location's sign for an invalid
    // position, counts as 0.
    const double r = std::max(0.0, location->horizontalAccuracy()) / metresPerPoint;
    // Below 10 points the circle would hardly show round the dot, whose own radius is 8.
    accuracyView_->setHidden(r < 10);
    accuracyView_->setBounds(CGRectMake(0, 0, 2 * r, 2 * r));
    accuracyView_->setCenter(p);
    accuracyView_->layer()->setCornerRadius(r);
}

void BMKMapView::drawOverlays(const CGContextRef& c) {
    for (const auto& entry : overlayEntries_) {
        auto view = std::dynamic_pointer_cast<BMKPolylineView>(entry.view);
        auto line = std::dynamic_pointer_cast<BMKPolyline>(entry.overlay);
        // Draws polylines that have a polyline view and at least two points. An overlay for which
        // the delegate gave no view stays in the lists but is passed over here.
        if (!view || !line || line->pointCount() < 2) continue;
        // Built anew for each stroke, because CGContextStrokePath uses the path up.
        auto path = [&] {
            bool first = true;
            for (const auto& p : line->points()) {
                // Dividing by the world size brings the overlay's map points into the range from 0
                // to 1 that screenPoint takes.
                const CGPoint s = screenPoint(p.x / kBMKMapWorldSize, p.y / kBMKMapWorldSize);
                if (first) CGContextMoveToPoint(c, s.x, s.y);
                else CGContextAddLineToPoint(c, s.x, s.y);
                first = false;
            }
        };
        const double width = std::max(0.5, static_cast<double>(view->lineWidth()));
        CGContextSetLineCap(c, kCGLineCapRound);
        CGContextSetLineJoin(c, kCGLineJoinRound);
        if (view->lineDash()) {
            // Dash and gap grow with the line: width 5 gives 10 on and 8 off. The round caps add
            // half a width at both ends of a dash, so the gap that shows is 3.
            const CGFloat dash[2] = {width * 2, width * 1.6};
            CGContextSetLineDash(c, 0, dash, 2);
        } else {
            // A dash pattern set for an earlier overlay would otherwise still be in force in this
            // context.
            CGContextSetLineDash(c, 0, nullptr, 0);
            // A light edge keeps the line apart from the roads under it.
            path();
            CGContextSetStrokeColorWithColor(c, UIColor::colorWithWhite(1, 0.9)->CGColor());
            // Leaves one point showing on either side of the line that is drawn over it next.
            CGContextSetLineWidth(c, width + 2);
            CGContextStrokePath(c);
        }
        path();
        CGContextSetStrokeColorWithColor(c, view->drawingColor()->CGColor());
        CGContextSetLineWidth(c, width);
        CGContextStrokePath(c);
    }
}

void BMKMapView::mapForceRefresh() {
    setNeedsLayout();
    updateContent();
}

UIImageRef BMKMapView::takeSnapshot() {
    const CGSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return nullptr;
    // Carries out pending layout first, so the picture matches the current size.
    layoutIfNeeded();
    UIGraphicsBeginImageContextWithOptions(size, true, UIScreen::mainScreen()->scale());
    layer()->renderInContext(UIGraphicsGetCurrentContext());
    UIImageRef image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

void BMKMapView::willBackGround() { gMapViewBackground = true; }
void BMKMapView::didForeGround() { gMapViewBackground = false; }
bool BMKMapView::inBackground() { return gMapViewBackground; }

void BMKMapView::setShowsUserLocation(bool on) {
    showsUserLocation_ = on;
    updateUserDot();
}

void BMKMapView::updateLocationData(const BMKUserLocationRef& userLocation) {
    // Keeps the caller's object itself, so a location set on it later shows with the next update
    // of the content.
    userLocation_ = userLocation;
    updateUserDot();
}

// ---------------------------------------------------------------------------------------------
// Annotations

BMKAnnotationViewRef BMKMapView::makeView(const BMKAnnotationRef& annotation) {
    BMKAnnotationViewRef view;
    // The delegate may return a view it dequeued, a new one or none. None gives the built-in pin
    // with an empty reuse identifier, which removeAnnotations does not queue.
    if (auto d = delegate()) view = d->mapViewViewForAnnotation(self<BMKMapView>(), annotation);
    if (!view) {
        view = alloc<BMKAnnotationView>();
        view->initWithAnnotationReuseIdentifier(annotation, {});
        view->setImage(mapViewDefaultPin());
        view->setCenterOffset(CGPointMake(0, -15));
    }
    // A reused view still refers to its former annotation, so this is set whatever the delegate
    // did.
    view->setAnnotation(annotation);
    std::weak_ptr<BMKMapView> weakMap = self<BMKMapView>();
    std::weak_ptr<BMKAnnotation> weakAnnotation = annotation;
    // The map holds the view and the view holds this closure, so a strong reference to the map
    // would be a cycle.
    view->setPlacementChanged([weakMap, weakAnnotation] {
        auto m = weakMap.lock();
        auto a = weakAnnotation.lock();
        if (!m || !a) return;
        for (const auto& e : m->annotations_entries_)
            if (e.annotation == a) m->positionAnnotation(e);
        m->positionCallout();
    });
    return view;
}

void BMKMapView::addAnnotation(const BMKAnnotationRef& annotation) { addAnnotations({annotation}); }

void BMKMapView::addAnnotations(const std::vector<BMKAnnotationRef>& annotations) {
    std::vector<BMKAnnotationViewRef> added;
    for (const auto& a : annotations) {
        // Skips null and annotations already present, also when the same one occurs twice in the
        // argument.
        if (!a || std::find(annotations_.begin(), annotations_.end(), a) != annotations_.end()) continue;
        AnnotationEntry entry{a, makeView(a)};
        // Both lists grow together here and shrink together in removeAnnotations; the entries add
        // the view to each annotation.
        annotations_.push_back(a);
        annotations_entries_.push_back(entry);
        annotationContainer_->addSubview(entry.view);
        positionAnnotation(entry);
        added.push_back(entry.view);
    }
    // One call for the whole batch, after its views are in place; nothing is sent when every
    // annotation was skipped.
    if (!added.empty())
        if (auto d = delegate()) d->mapViewDidAddAnnotationViews(self<BMKMapView>(), added);
}

void BMKMapView::removeAnnotation(const BMKAnnotationRef& annotation) { removeAnnotations({annotation}); }

void BMKMapView::removeAnnotations(const std::vector<BMKAnnotationRef>& annotations) {
    for (const auto& a : annotations) {
        auto it = std::find_if(annotations_entries_.begin(), annotations_entries_.end(),
                               [&](const AnnotationEntry& e) { return e.annotation == a; });
        if (it == annotations_entries_.end()) continue;
        // Has to happen while the entry still exists, since deselectCurrent finds the view through
        // it. The delegate is not told of this deselection.
        if (selected_.lock() == a) deselectCurrent(false);
        auto view = it->view;
        view->removeFromSuperview();
        if (view->paopaoView()) view->paopaoView()->removeFromSuperview();
        // A queued view no longer reports to this map; makeView gives it a new callback when it is
        // used again.
        view->setPlacementChanged({});
        // Only a view with an identifier can be asked for again; the others are let go.
        if (!view->reuseIdentifier().empty()) reuseQueue_[view->reuseIdentifier()].push_back(view);
        annotations_entries_.erase(it);
        std::erase(annotations_, a);
    }
}

BMKAnnotationViewRef BMKMapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    auto it = reuseQueue_.find(identifier);
    if (it == reuseQueue_.end() || it->second.empty()) return nullptr;
    auto view = it->second.back();
    // Taken out of the queue, so the same view cannot be handed out for two annotations.
    it->second.pop_back();
    // Cleared before prepareForReuse, so a subclass finds the view unselected there.
    view->setSelected(false);
    view->prepareForReuse();
    return view;
}

BMKAnnotationViewRef BMKMapView::viewForAnnotation(const BMKAnnotationRef& annotation) const {
    for (const auto& e : annotations_entries_)
        if (e.annotation == annotation) return e.view;
    return nullptr;
}

void BMKMapView::positionAnnotation(const AnnotationEntry& entry) {
    const CGPoint p = screenPointOf(entry.annotation->coordinate());
    const CGPoint offset = entry.view->centerOffset();
    // The offset is in points and does not scale with the zoom, so the foot of the default pin
    // stays on its coordinate at each level.
    entry.view->setCenter(CGPointMake(p.x + offset.x, p.y + offset.y));
}

void BMKMapView::positionCallout() {
    auto a = selected_.lock();
    auto view = a ? viewForAnnotation(a) : nullptr;
    // The callout is moved only while it hangs in this map's own container.
    if (!view || !view->paopaoView() || view->paopaoView()->superview() != calloutContainer_) return;
    const auto& callout = view->paopaoView();
    const CGRect f = view->frame();
    const CGSize size = callout->bounds().size;
    // The callout's bottom edge sits on the top edge of the annotation view: with that edge at 200
    // and a callout 60 high, the centre goes to y = 170 before calloutOffset is added.
    callout->setCenter(CGPointMake(CGRectGetMidX(f) + view->calloutOffset().x,
                                   CGRectGetMinY(f) - size.height / 2 + view->calloutOffset().y));
}

void BMKMapView::select(const BMKAnnotationRef& annotation, bool animated, bool tellDelegate) {
    // Selecting the current annotation again does nothing, so the delegate is not told twice.
    if (!annotation || selected_.lock() == annotation) return;
    auto view = viewForAnnotation(annotation);
    // An annotation that is not on the map leaves the present selection alone, since this check
    // comes before deselectCurrent.
    if (!view) return;
    // The old selection goes first, its callout included, so the delegate hears the deselect
    // before the select.
    deselectCurrent(tellDelegate);
    selected_ = annotation;
    view->setSelected(true, animated);
    if (view->canShowCallout() && view->paopaoView()) {
        calloutContainer_->addSubview(view->paopaoView());
        positionCallout();
    }
    if (tellDelegate)
        if (auto d = delegate()) d->mapViewDidSelectAnnotationView(self<BMKMapView>(), view);
}

void BMKMapView::deselectCurrent(bool tellDelegate) {
    auto a = selected_.lock();
    // Reset before the delegate is called, so that a query made from that call finds nothing
    // selected.
    selected_.reset();
    if (!a) return;
    auto view = viewForAnnotation(a);
    if (!view) return;
    view->setSelected(false, false);
    if (view->paopaoView() && view->paopaoView()->superview() == calloutContainer_) view->paopaoView()->removeFromSuperview();
    if (tellDelegate)
        if (auto d = delegate()) d->mapViewDidDeselectAnnotationView(self<BMKMapView>(), view);
}

void BMKMapView::selectAnnotation(const BMKAnnotationRef& annotation, bool animated) { select(annotation, animated, true); }

void BMKMapView::deselectAnnotation(const BMKAnnotationRef& annotation, bool animated) {
    (void)animated;
    if (annotation && selected_.lock() == annotation) deselectCurrent(true);
}

std::vector<BMKAnnotationRef> BMKMapView::selectedAnnotations() const {
    if (auto a = selected_.lock()) return {a};
    return {};
}

void BMKMapView::showAnnotations(const std::vector<BMKAnnotationRef>& annotations, bool animated) {
    if (annotations.empty()) return;
    // The limits start at the opposite ends of the range, so the first valid coordinate replaces
    // them.
    double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
    for (const auto& a : annotations) {
        const auto c = a->coordinate();
        minLat = std::min(minLat, c.latitude);
        maxLat = std::max(maxLat, c.latitude);
        minLon = std::min(minLon, c.longitude);
        maxLon = std::max(maxLon, c.longitude);
    }
    // Room round the outermost pins for their images.
    const UIEdgeInsets saved = padding_;
    // padding_ is widened only for the call to regionThatFits and put back at once. The top gets
    // more than the bottom, as the default pin stands above its coordinate.
    padding_ = {saved.top + 40, saved.left + 30, saved.bottom + 20, saved.right + 30};
    // A single annotation gives a zero span, which the fit answers with the maximum zoom.
    const auto fitted = regionThatFits({{(minLat + maxLat) / 2, (minLon + maxLon) / 2}, {maxLat - minLat, maxLon - minLon}});
    padding_ = saved;
    setRegion(fitted, animated);
}

// ---------------------------------------------------------------------------------------------
// Overlays

void BMKMapView::addOverlay(const BMKOverlayRef& overlay) { addOverlays({overlay}); }

void BMKMapView::addOverlays(const std::vector<BMKOverlayRef>& overlays) {
    for (const auto& o : overlays) {
        if (!o || std::find(overlays_.begin(), overlays_.end(), o) != overlays_.end()) continue;
        BMKOverlayViewRef view;
        // The delegate is asked once, when the overlay is added, and its answer is kept in the
        // entry.
        if (auto d = delegate()) view = d->mapViewViewForOverlay(self<BMKMapView>(), o);
        overlays_.push_back(o);
        overlayEntries_.push_back({o, view});
    }
    overlayView_->setNeedsDisplay();
}

void BMKMapView::removeOverlay(const BMKOverlayRef& overlay) { removeOverlays({overlay}); }

void BMKMapView::removeOverlays(const std::vector<BMKOverlayRef>& overlays) {
    const std::vector<BMKOverlayRef> gone = overlays;  // may be overlays_ itself
    for (const auto& o : gone) {
        std::erase(overlays_, o);
        std::erase_if(overlayEntries_, [&](const OverlayEntry& e) { return e.overlay == o; });
    }
    overlayView_->setNeedsDisplay();
}

BMKOverlayViewRef BMKMapView::viewForOverlay(const BMKOverlayRef& overlay) const {
    for (const auto& e : overlayEntries_)
        if (e.overlay == overlay) return e.view;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Taps

void BMKMapView::handleTap(CGPoint point) {
    auto me = self<BMKMapView>();
    // The tap is offered from the top of the screen down: callout, annotation view, place label,
    // bare map. The first one hit ends the search.
    UIViewRef hit = hitTest(point, nullptr);
    // Climbs from the deepest view that was hit, which may be a subview inside an annotation view.
    for (UIViewRef v = hit; v && v.get() != this; v = v->superview()) {
        if (v == calloutContainer_) return;  // the callout's own content answers
        auto annotationView = std::dynamic_pointer_cast<BMKAnnotationView>(v);
        // The parent is compared as well, so an annotation view used inside some other view does
        // not count as a pin.
        if (annotationView && annotationView->superview() == annotationContainer_) {
            // A disabled view still takes the tap, so nothing beneath it reacts.
            if (annotationView->isEnabled()) select(annotationView->annotation(), true, true);
            return;
        }
    }
    // Runs backwards, so where boxes overlap the label placed last, which is drawn on top, wins.
    for (auto it = poiLabels_.rbegin(); it != poiLabels_.rend(); ++it) {
        if (!CGRectContainsPoint(it->box, point)) continue;
        if (auto d = delegate()) d->mapViewOnClickedMapPoi(me, it->poi);
        return;
    }
    // A tap on the bare map clears the selection; one on a place label leaves it.
    deselectCurrent(true);
    if (auto d = delegate()) d->mapViewOnClickedMapBlank(me, coordinateAt(point));
}

bool BMKMapView::tapPoi(const std::string& text) {
    for (const auto& p : poiLabels_) {
        if (p.poi.text != text) continue;
        // Goes through handleTap at the middle of the first label with that text, so a pin or
        // callout lying over it takes the tap. The true below means that the label was found, not
        // that the delegate heard of it.
        handleTap(CGPointMake(CGRectGetMidX(p.box), CGRectGetMidY(p.box)));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// For scripts and tests

std::vector<std::string> BMKMapView::labelDescriptions() const { return labelTexts_; }
std::vector<BMKMapView::PlacedPoi> BMKMapView::placeLabels() const { return poiLabels_; }

std::string BMKMapView::stateDescription() const {
    // snprintf cuts each line at 159 characters, so a long title cannot overrun the buffer.
    char line[160];
    std::string out;
    std::snprintf(line, sizeof line, "centre %.6f,%.6f zoom %.2f size %.0fx%.0f\n", center_.lat, center_.lon, zoom_,
                  bounds().size.width, bounds().size.height);
    out += line;
    out += "annotations " + std::to_string(annotations_.size()) + "\n";
    for (const auto& e : annotations_entries_) {
        // Read from the view with centerOffset included, so it gives the place on screen and not
        // the projected coordinate.
        const CGPoint p = e.view->center();
        std::snprintf(line, sizeof line, "  %s [%s] @%.0f,%.0f%s\n", e.annotation->title().c_str(),
                      e.view->reuseIdentifier().c_str(), p.x, p.y, selected_.lock() == e.annotation ? " selected" : "");
        out += line;
    }
    out += "overlays " + std::to_string(overlays_.size()) + "\n";
    if (auto l = userLocation_ ? userLocation_->location() : nullptr) {
        std::snprintf(line, sizeof line, "user %.6f,%.6f %s\n", l->coordinate().latitude, l->coordinate().longitude,
                      showsUserLocation_ ? "shown" : "hidden");
        out += line;
    }
    out += std::string("moving ") + (isMoving() ? "yes" : "no") + "\n";
    return out;
}
