/*
 * Keeps the state of a layer, its place in a tree and its drawn bitmap, and lets animations run
 * over that state. Most property setters go through changeProperty, which asks for a commit and
 * hands the old value to AnimationEngine once the new one is stored. Drawing is put off:
 * setNeedsDisplay marks the layer, and a later display call ends in displayPart, which chooses
 * between one bitmap and tiles. presentationLayer copies the model and applies the active
 * animations to the copy. String key paths tie setters, animations and fields together.
 */
#include "platform/uikit/view/CALayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/LayerRendering.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/GlyphCoverage.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CATransaction.h"
#include "platform/uikit/view/LayerTiles.h"
#include "platform/uikit/view/ViewCommit.h"

// Layers take any key-value coding key (apps tag layers and animations with their own keys).
KELO_CLASS(CALayer) { cls.storeUndefinedKeys(); }
KELO_CLASS(CAShapeLayer) { cls.storeUndefinedKeys(); }
KELO_CLASS(CABackdropLayer) {}

using platform::AnimValue;

namespace {

CGColorRef opaqueBlack() { return CGColorCreateGenericGray(0, 1); }

// CGRectNull has an infinite origin, so it fails this test and setBounds and setFrame ignore it
// like any other broken rect.
bool finiteRect(const CGRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// The 2-D part of a transform as it maps points of the layer plane: affine when it is one,
// projected otherwise.
CGPoint applyTransform(const CATransform3D& t, CGPoint p) {
    if (CATransform3DIsIdentity(t)) return p;
    if (CATransform3DIsAffine(t)) return CGPointApplyAffineTransform(p, CATransform3DGetAffineTransform(t));
    return platform::projectPoint(t, p);
}

// The point of the layer plane (z = 0) that the transform shows at p.
CGPoint unapplyTransform(const CATransform3D& t, CGPoint p) {
    if (CATransform3DIsIdentity(t)) return p;
    if (CATransform3DIsAffine(t)) {
        return CGPointApplyAffineTransform(p, CGAffineTransformInvert(CATransform3DGetAffineTransform(t)));
    }
    // x W = X and y W = Y for (u, v, 0, 1) * M: two linear equations in u and v.
    const double a11 = t.m11 - p.x * t.m14, a12 = t.m21 - p.x * t.m24, b1 = p.x * t.m44 - t.m41;
    // Example: m11 = m22 = m44 = 1, m14 = 0.001, the rest of the terms used 0, p = (100, 50). Then
    // a11 = 0.9, a12 = 0, b1 = 100, a21 = -0.05, a22 = 1, b2 = 50 and det = 0.9, which gives u =
    // 111.1 and v = 55.6. Going forward again, W = 1.111 brings both back to (100, 50).
    const double a21 = t.m12 - p.y * t.m14, a22 = t.m22 - p.y * t.m24, b2 = p.y * t.m44 - t.m42;
    const double det = a11 * a22 - a12 * a21;
    // The plane is seen edge on, so no single point lies under p; p comes back unchanged instead
    // of a division by nearly zero.
    if (std::fabs(det) < 1e-12) return p;
    return {(b1 * a22 - a12 * b2) / det, (a11 * b2 - b1 * a21) / det};
}

// Replaces one part ("rotation.z", "scale.x", "translation", ...) of a transform's 2-D part,
// keeping the rest.
CATransform3D withTransformPart(const CATransform3D& model, std::string_view part, const AnimValue& v) {
    // The affine parts below hold no turn about x or y, so here nothing is replaced: the turn is
    // put in front of the whole model and adds to what the model already does. transformPart
    // answers 0 for these two keys, which fits a value that is added.
    if (part == "rotation.x" || part == "rotation.y") {
        const bool x = part == "rotation.x";
        return CATransform3DConcat(CATransform3DMakeRotation(v.number(), x ? 1 : 0, x ? 0 : 1, 0), model);
    }
    // The 2-D part is split up, one piece is changed, and the pieces are put together again at the
    // end. Depth entries such as m33 and m43 lie outside the split and are written straight into
    // the result.
    auto parts = platform::decomposeAffine(CATransform3DGetAffineTransform(model));
    CATransform3D out = model;
    if (part == "rotation" || part == "rotation.z") {
        parts.rotation = v.number();
    } else if (part == "scale") {
        parts.sx = parts.sy = v.number(1);
        out.m33 = v.number(1);
    } else if (part == "scale.x") {
        parts.sx = v.number(1);
    } else if (part == "scale.y") {
        parts.sy = v.number(1);
    } else if (part == "scale.z") {
        out.m33 = v.number(1);
    } else if (part == "translation") {
        auto p = v.point();
        parts.tx = p.x;
        parts.ty = p.y;
    } else if (part == "translation.x") {
        parts.tx = v.number();
    } else if (part == "translation.y") {
        parts.ty = v.number();
    } else if (part == "translation.z") {
        out.m43 = v.number();
    } else {
        // An unknown part leaves the transform as it was. setAnimatableValue still returns true
        // for such a key, because it checks just the "transform." prefix.
        return model;
    }
    const CGAffineTransform a = platform::composeAffine(parts);
    // These six entries are the affine part. The others keep the model's values, so perspective
    // survives a change of rotation or scale.
    out.m11 = a.a;
    out.m12 = a.b;
    out.m21 = a.c;
    out.m22 = a.d;
    out.m41 = a.tx;
    out.m42 = a.ty;
    return out;
}

// The reading side of withTransformPart; a part added to one belongs in the other too. "scale" is
// the mean of both axes, so sx 2 and sy 4 read as 3, and writing that back makes both axes 3. An
// unknown part gives an empty value.
AnimValue transformPart(const CATransform3D& t, std::string_view part) {
    auto parts = platform::decomposeAffine(CATransform3DGetAffineTransform(t));
    if (part == "rotation" || part == "rotation.z") return parts.rotation;
    if (part == "rotation.x" || part == "rotation.y") return 0.0;
    if (part == "scale") return (parts.sx + parts.sy) / 2;
    if (part == "scale.x") return parts.sx;
    if (part == "scale.y") return parts.sy;
    if (part == "scale.z") return t.m33;
    if (part == "translation") return CGPoint{parts.tx, parts.ty};
    if (part == "translation.x") return parts.tx;
    if (part == "translation.y") return parts.ty;
    if (part == "translation.z") return t.m43;
    return {};
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool finiteTransform(const CATransform3D& t) {
    const CGFloat entries[] = {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                               t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
    for (CGFloat e : entries) {
        if (!std::isfinite(e)) return false;
    }
    return true;
}

}  // namespace

CALayer::CALayer() : borderColor_(opaqueBlack()), shadowColor_(opaqueBlack()) {}

// The destructor body runs before the members are destroyed, so the engine can still look at this
// layer's fields. Parts of a subclass are already gone by then, and virtual calls from here reach
// CALayer's own versions.
CALayer::~CALayer() { platform::AnimationEngine::layerGone(*this); }

// The common path of the animatable setters. Several of them move their argument into the field
// inside apply, so apply must run exactly once, as it does on both branches. Equal values are not
// filtered out: setting the same value again still asks for a commit and may run an action.
void CALayer::changeProperty(const char* key, const std::function<void()>& apply) {
    platform::requestViewCommit();
    if (!platform::AnimationEngine::mayAnimate(*this)) {
        apply();
        return;
    }
    // Both old values must be read before apply overwrites the field. The first is the model's
    // value; the second is what shows on screen, which differs while an animation is under way.
    // Without animations the two are the same, and the copy made by presentationLayer is spared.
    AnimValue old = animatableValue(key);
    AnimValue presentationOld = animations_.empty() ? old : presentationValueForKeyPath(key);
    apply();
    platform::AnimationEngine::runAction(*this, key, old, presentationOld);
}

// ---- Geometry ----------------------------------------------------------------------------------

void CALayer::setBounds(const CGRect& bounds) {
    if (!finiteRect(bounds)) {
        platform::logProblem("CALayer setBounds: bounds with non-finite numbers are ignored");
        return;
    }
    const CGRect old = bounds_;
    changeProperty("bounds", [&] { bounds_ = bounds; });
    // The comparison comes after the change so that setting equal bounds still passes through
    // changeProperty but neither draws again nor troubles the owner.
    if (old == bounds_) return;
    // A change of the bounds origin alone, as in scrolling, does not mark the layer for drawing.
    // The owner hears of either kind of change, and gets the old rect because the new one is
    // already stored.
    if (needsDisplayOnBoundsChange_ && old.size != bounds_.size) setNeedsDisplay();
    if (owner_) owner_->layerBoundsChanged(old);
}

void CALayer::setPosition(CGPoint position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        platform::logProblem("CALayer setPosition: a position with non-finite numbers is ignored");
        return;
    }
    changeProperty("position", [&] { position_ = position; });
}

// Position stays put, so a new anchor moves the frame: a layer 100 wide at x position 50 has its
// left edge at 0 with anchor 0.5, and at 50 with anchor 0.
void CALayer::setAnchorPoint(CGPoint anchor) {
    if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) {
        platform::logProblem("CALayer setAnchorPoint: an anchor with non-finite numbers is ignored");
        return;
    }
    changeProperty("anchorPoint", [&] { anchorPoint_ = anchor; });
}

void CALayer::setZPosition(CGFloat z) {
    if (!std::isfinite(z)) {
        platform::logProblem("CALayer setZPosition: a non-finite z position is ignored");
        return;
    }
    changeProperty("zPosition", [&] { zPosition_ = z; });
}

void CALayer::setTransform(const CATransform3D& t) {
    if (!finiteTransform(t)) {
        platform::logProblem("CALayer setTransform: a transform with non-finite numbers is ignored");
        return;
    }
    changeProperty("transform", [&] { transform_ = t; });
}

CGAffineTransform CALayer::affineTransform() const { return CATransform3DGetAffineTransform(transform_); }

// Replaces the whole 3-D transform, so perspective and depth set earlier are lost.
void CALayer::setAffineTransform(const CGAffineTransform& t) { setTransform(CATransform3DMakeAffineTransform(t)); }

void CALayer::setSublayerTransform(const CATransform3D& t) {
    if (!finiteTransform(t)) {
        platform::logProblem("CALayer setSublayerTransform: a transform with non-finite numbers is ignored");
        return;
    }
    changeProperty("sublayerTransform", [&] { sublayerTransform_ = t; });
}

// The frame is not stored but worked out from bounds size, anchor, transform and position. The
// rect is first laid around the anchor point, since the transform turns about it. Example: size
// 100 by 50, anchor (0.5, 0.5), position (200, 100) gives the local rect (-50, -25, 100, 50) and
// the frame (150, 75, 100, 50). With a quarter turn the box is (-25, -50, 50, 100) and the frame
// (175, 50, 50, 100). The bounds origin plays no part.
CGRect CALayer::frame() const {
    const CGSize size = bounds_.size;
    const CGRect local = CGRectMake(-anchorPoint_.x * size.width, -anchorPoint_.y * size.height, size.width,
                                    size.height);
    if (CATransform3DIsIdentity(transform_)) {
        return CGRectOffset(local, position_.x, position_.y);
    }
    CGRect box;
    if (CATransform3DIsAffine(transform_)) {
        box = CGRectApplyAffineTransform(local, CATransform3DGetAffineTransform(transform_));
    } else {
        CGPoint corners[4] = {{CGRectGetMinX(local), CGRectGetMinY(local)},
                              {CGRectGetMaxX(local), CGRectGetMinY(local)},
                              {CGRectGetMaxX(local), CGRectGetMaxY(local)},
                              {CGRectGetMinX(local), CGRectGetMaxY(local)}};
        // Starting from the infinities lets the first corner set all four edges. With perspective
        // the sides need not stay parallel, so the result is the upright box around the projected
        // corners.
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (auto c : corners) {
            auto p = platform::projectPoint(transform_, c);
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        box = CGRectMake(minX, minY, maxX - minX, maxY - minY);
    }
    return CGRectOffset(box, position_.x, position_.y);
}

// Turns a frame into a position and a bounds size, the reverse of frame(). A rect with negative
// width or height is first turned into the equal one with positive sizes.
void CALayer::setFrame(const CGRect& frame) {
    const CGRect f = CGRectStandardize(frame);
    if (!finiteRect(f)) {
        platform::logProblem("CALayer setFrame: a frame with non-finite numbers is ignored");
        return;
    }
    CGSize size = f.size;
    if (!CATransform3DIsIdentity(transform_)) {
        const CGAffineTransform a = CATransform3DGetAffineTransform(transform_);
        // Without turn or skew the frame is the bounds scaled, so the scale is divided out: a
        // frame 200 wide under a scale of 2 needs bounds 100 wide. The absolute value keeps the
        // size positive for a mirrored layer, and a scale of zero goes to the other branch, which
        // does not divide.
        if (a.b == 0 && a.c == 0 && a.a != 0 && a.d != 0) {
            size = {f.size.width / std::fabs(a.a), f.size.height / std::fabs(a.d)};
        } else {
            size = bounds_.size;  // a turned layer keeps its size; only its place follows
        }
    }
    const CGPoint oldPosition = position_;
    const CGRect oldBounds = bounds_;
    // Where the frame would lie with the new size at position zero.
    position_ = {0, 0};
    // The fields are written directly for the moment of this measurement, so no action runs and no
    // owner is told.
    bounds_.size = size;
    const CGRect atZero = this->frame();
    // The old values must be back before the setters run, since changeProperty reads them as the
    // start of an animation and setBounds compares against them.
    position_ = oldPosition;
    bounds_ = oldBounds;
    // With anchor (0.5, 0.5) and no transform, the frame (10, 20, 100, 50) measures (-50, -25) at
    // position zero, so the position becomes (60, 45).
    setPosition({f.origin.x - atZero.origin.x, f.origin.y - atZero.origin.y});
    // The bounds origin is kept, so a scrolled layer stays scrolled when its frame changes.
    setBounds({bounds_.origin, size});
}

// ---- Look --------------------------------------------------------------------------------------

// Changes that only show on screen still ask for a commit, after which the screen is drawn.
void CALayer::setHidden(bool hidden) {
    // Stored without changeProperty, so hiding a layer runs no action. The key "hidden" is still
    // known to animatableValue and setAnimatableValue.
    hidden_ = hidden;
    platform::requestViewCommit();
}

void CALayer::setMasksToBounds(bool on) {
    masksToBounds_ = on;
    platform::requestViewCommit();
}

void CALayer::setDoubleSided(bool on) {
    doubleSided_ = on;
    platform::requestViewCommit();
}

void CALayer::setContentsGravity(const std::string& g) {
    contentsGravity_ = g;
    platform::requestViewCommit();
}

void CALayer::setMinificationFilter(const std::string& f) {
    minificationFilter_ = f;
    platform::requestViewCommit();
}

void CALayer::setMagnificationFilter(const std::string& f) {
    magnificationFilter_ = f;
    platform::requestViewCommit();
}

void CALayer::setOpacity(float opacity) {
    // This test has to come before the clamp: comparisons with NaN are false, so std::clamp would
    // pass it on unchanged.
    if (std::isnan(opacity)) {
        platform::logProblem("CALayer setOpacity: NaN is ignored");
        return;
    }
    // Values outside 0...1 are clamped (a fade worked out from a scroll offset overshoots).
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    changeProperty("opacity", [&] { opacity_ = opacity; });
}

void CALayer::setBackgroundColor(CGColorRef color) {
    changeProperty("backgroundColor", [&] { backgroundColor_ = std::move(color); });
}

void CALayer::setCornerRadius(CGFloat r) {
    changeProperty("cornerRadius", [&] { cornerRadius_ = r; });
}

void CALayer::setBorderWidth(CGFloat w) {
    changeProperty("borderWidth", [&] { borderWidth_ = w; });
}

void CALayer::setBorderColor(CGColorRef color) {
    changeProperty("borderColor", [&] { borderColor_ = std::move(color); });
}

void CALayer::setShadowColor(CGColorRef color) {
    changeProperty("shadowColor", [&] { shadowColor_ = std::move(color); });
}

void CALayer::setShadowOpacity(float opacity) {
    changeProperty("shadowOpacity", [&] { shadowOpacity_ = opacity; });
}

void CALayer::setShadowOffset(CGSize offset) {
    changeProperty("shadowOffset", [&] { shadowOffset_ = offset; });
}

void CALayer::setShadowRadius(CGFloat r) {
    changeProperty("shadowRadius", [&] { shadowRadius_ = r; });
}

void CALayer::setShadowPath(CGPathRef path) {
    changeProperty("shadowPath", [&] { shadowPath_ = std::move(path); });
}

// The mask is taken out of the tree it was in and is not given a superlayer here, so its own chain
// of superlayers ends at itself. A null mask removes the present one, and a layer cannot mask
// itself.
void CALayer::setMask(CALayerRef mask) {
    if (mask.get() == this) return;
    if (mask) mask->removeFromSuperlayer();
    mask_ = std::move(mask);
    platform::requestViewCommit();
}

// Contents set from outside replace whatever was drawn, so the record of that drawing goes with
// it: the tiles, the rect they showed and the characters noted. With partial_ false,
// displayIfPartUncovered does not take the given contents for a half-finished drawing and draw
// over them.
void CALayer::setContents(std::shared_ptr<NSObject> contents) {
    changeProperty("contents", [&] {
        contents_ = std::move(contents);
        if (tiles_) tiles_->clear();
        displayedRect_ = CGRectNull;
        partial_ = false;
        uncoveredCharacters_.clear();
    });
}

void CALayer::setContentsRect(const CGRect& r) {
    changeProperty("contentsRect", [&] { contentsRect_ = r; });
}

// ---- Drawing -----------------------------------------------------------------------------------

void CALayer::setNeedsDisplay() {
    // Nothing is drawn here. Several calls before the next display cost one drawing, because they
    // set the same flag.
    needsDisplay_ = true;
    // What was kept shows the old content.
    if (tiles_) tiles_->clear();
    platform::requestViewCommit();
}

// The rect is not used: a change in one corner has the whole layer drawn again.
void CALayer::setNeedsDisplayInRect(const CGRect&) { setNeedsDisplay(); }

void CALayer::displayIfNeeded() {
    if (needsDisplay_) display();
}

namespace {

// Layers whose drawing holds more pixels than this draw only the part that can show, in whole
// tiles (LayerTiles.h), so that a small scroll does not draw again.
constexpr double kWholeDrawingPixels = 1 << 20;

}  // namespace

// The part of the bounds that can show, in the layer's own coordinates. The rect is carried up the
// tree, cut down on the way, and converted back at the end. Example: a layer 100 by 5000 with its
// frame at the origin of a masking root whose bounds are (0, 1000, 100, 500) gives (0, 1000, 100,
// 500). Under turned ancestors the steps use enclosing boxes, so the result may be larger than
// what really shows. A layer without a superlayer gets its whole bounds.
CGRect CALayer::visibleRect() const {
    CGRect r = bounds_;
    const CALayer* layer = this;
    for (auto up = superlayer(); up; up = up->superlayer()) {
        r = layer->convertRectToLayer(r, up.get());
        layer = up.get();
        // An ancestor that does not mask lets its sublayers show outside its bounds, so it must
        // not cut. The root cuts in either case, as nothing lies beyond it.
        if (up->masksToBounds() || !up->superlayer()) r = CGRectIntersection(r, up->bounds());
        if (CGRectIsNull(r) || CGRectIsEmpty(r)) return CGRectZero;
    }
    return layer == this ? r : convertRectFromLayer(r, layer);
}

bool CALayer::partNeedsDrawing(const CGRect& needed) const {
    // Tiles it showed went (their bound, a memory warning): drawn again where it shows.
    if (tiles_ && contents_) {
        if (auto tiled = dynamic_cast<const platform::TiledContents*>(contents_.get()); tiled && !tiled->complete()) return true;
    }
    // Without the partial flag the drawing covers its whole rect, and no scroll can uncover a gap.
    if (!partial_) return false;
    // Areas outside drawingRect_ hold nothing to draw and must not count as missing. Example: with
    // drawingRect_ 5000 high and drawnPart_ reaching from 512 to 1536, a needed strip from 1400 to
    // 1900 runs past the drawn part and asks for drawing.
    const CGRect want = CGRectIntersection(needed, drawingRect_);
    if (CGRectIsNull(want) || CGRectIsEmpty(want)) return false;
    return !CGRectContainsRect(drawnPart_, want);
}

// Cheap for ordinary layers: visibleRect, which walks up the tree, is worked out just for layers
// drawn in part or with tiles. Here displayPart is called directly, not through display, so tiles
// already drawn are kept for reuse.
void CALayer::displayIfPartUncovered() {
    if (needsDisplay_) display();
    else if ((partial_ || tiles_) && partNeedsDrawing(visibleRect())) displayPart(CGRectNull);
}

// Makes sure the given rect, in layer coordinates, is drawn, and tells whether it had to draw.
bool CALayer::displayCovering(const CGRect& needed) {
    if (!partNeedsDrawing(needed)) {
        if (tiles_) tiles_->markShown();
        return false;
    }
    // What shows at the next commit too, unless that makes the bitmap far larger (a long
    // animated scroll is far from where it ends).
    const CGRect both = CGRectUnion(needed, visibleRect());
    const CGRect bothDrawn = CGRectIntersection(both, drawingRect_);
    const CGFloat scale = contentsScale_ > 0 ? contentsScale_ : 1;
    // The limit is 2 * 1048576 = 2097152 pixels. At scale 2 a union of 400 by 1300 points holds
    // 2080000 pixels and is drawn in one go; 400 by 1400 holds 2240000, so the needed rect is
    // drawn alone.
    const bool small = !CGRectIsNull(bothDrawn) && bothDrawn.size.width * bothDrawn.size.height * scale * scale <= 2 * kWholeDrawingPixels;
    displayPart(small ? both : needed);
    return true;
}

// A full redraw: kept tiles and noted characters belong to the old content and go first. Clearing
// the characters matters because displayTiles adds to them and does not replace them.
void CALayer::display() {
    if (tiles_) tiles_->clear();
    uncoveredCharacters_.clear();
    displayPart(CGRectNull);
}

// The call is not tied to this layer's own tiles_. Contents that are no longer complete afterwards
// are noticed by partNeedsDrawing and drawn again.
void CALayer::releaseKeptTiles() { platform::LayerTiles::releaseAll(); }

// Where the ways of drawing meet. It settles which rect to draw, records it in drawingRect_,
// drawnPart_ and partial_, and fills contents_ from tiles or one bitmap. A null rect stands for
// whatever is visible now.
void CALayer::displayPart(const CGRect& needed) {
    // Cleared before drawing, so that a setNeedsDisplay called from inside the drawing code is not
    // lost but leads to another display.
    needsDisplay_ = false;
    // An owner may name a rect of its own to draw; null means the bounds. The original value is
    // kept apart from whole because displayedRect_ uses the same convention further down.
    const CGRect past = owner_ ? owner_->layerDrawingRect() : CGRectNull;
    const CGRect whole = CGRectIsNull(past) ? bounds_ : past;
    CGRect drawn = whole;
    partial_ = false;
    const CGFloat scale = contentsScale_ > 0 ? contentsScale_ : 1;
    // The limit is 1048576 pixels, counted after scaling: at scale 2 a layer of 400 by 600 points
    // has 960000 and is drawn whole, one of 400 by 700 has 1120000 and counts as large.
    const bool large = whole.size.width * whole.size.height * scale * scale > kWholeDrawingPixels;
    if (large) {
        // Larger than a screen: the part that shows, as far as the ancestors and the screen let it.
        const CGRect shown = CGRectIsNull(needed) ? visibleRect() : needed;
        const CGRect part = CGRectIntersection(shown, whole);
        drawn = CGRectIsNull(part) || CGRectIsEmpty(part) ? CGRectZero : platform::LayerTiles::tileAligned(part, whole);
        // Rounding out to tiles can reach the whole rect, and then the drawing is not partial
        // after all.
        partial_ = drawn != whole;
    }
    drawingRect_ = whole;
    drawnPart_ = drawn;
    if (partial_ && CGRectIsEmpty(drawn)) {
        // Nothing of it shows yet: drawn when it comes into view.
        contents_ = nullptr;
        // partial_ stays true with an empty drawnPart_, which is how partNeedsDrawing later finds
        // that the part scrolled into view is missing.
        displayedRect_ = CGRectNull;
        return;
    }
    if (large && platform::LayerTiles::tileable(scale)) {
        displayTiles(whole, drawn, past, scale);
        return;
    }
    // One bitmap takes over from here, so tiles left from an earlier, larger drawing are of no
    // more use.
    if (tiles_) tiles_->clear();
    int pixelWidth = 0, pixelHeight = 0;
    if (!platform::imageContextPixelSize(drawn.size, scale, pixelWidth, pixelHeight)) {
        if (!owner_) contents_.reset();
        return;
    }
    CGContextRef context;
    bool ownDrawing = true;
    // Must exist before drawRect and be read after it, since it gathers the characters met while
    // the drawing runs.
    platform::UncoveredCharacterRecord boxes;
    context = drawRect(drawn, scale, ownDrawing);
    // Without an owner, a missing context means that the bitmap could not be made. With an owner
    // it can simply mean that the drawing never asked for a context, which is handled as an empty
    // image below.
    if (!context && !owner_) {
        contents_.reset();
        return;
    }
    auto image = context ? platform::finishedContextImage(std::move(context)) : nullptr;
    const bool empty = !image || platform::allTransparent(image->pixels());
    // The owner reports that its class has no drawing of its own, so an empty result says nothing
    // about the contents, and an image set through setContents stays.
    if (empty && !ownDrawing) return;
    // A fully transparent bitmap is dropped: it would hold memory and show nothing.
    contents_ = empty ? nullptr : std::shared_ptr<NSObject>(image);
    // A partial bitmap must be placed where it was drawn, or it would be stretched over the whole
    // layer. A complete one covers the owner's rect, or the bounds when that is null.
    displayedRect_ = empty ? CGRectNull : partial_ ? drawn : past;
    uncoveredCharacters_ = empty ? std::u32string() : boxes.characters();
}

// Draws one rect into a new bitmap, for displayPart as well as for single tiles. The result can be
// null, and ownDrawing turns false just when an owner says its class draws nothing.
CGContextRef CALayer::drawRect(const CGRect& rect, CGFloat scale, bool& ownDrawing) {
    // The rect's origin maps to the bitmap's top-left corner.
    auto make = [&] {
        auto context = platform::makeImageContext(rect.size, false, scale);
        if (context) CGContextTranslateCTM(context, -rect.origin.x, -rect.origin.y);
        return context;
    };
    ownDrawing = true;
    if (owner_) {
        // A view's bitmap is made when its drawing first asks for the context: one that draws
        // nothing (most views, however tall) costs none.
        platform::DeferredContext deferred(make);
        // The deferred context is in place while layerDraw runs; made() then returns the context,
        // or nothing if the drawing did not ask for one.
        ownDrawing = owner_->layerDraw();
        return deferred.made();
    }
    auto context = make();
    if (!context) return nullptr;
    // Drawing calls that take no context argument use the current one, so it is pushed for the
    // time of drawInContext. The pop must follow, or later drawing would land in this bitmap.
    UIGraphicsPushContext(context);
    drawInContext(context);
    UIGraphicsPopContext();
    return context;
}

// The tiled counterpart of the single bitmap in displayPart, which has already set partial_ and
// drawnPart_. LayerTiles gets the rects and a callback that draws a rect on demand; ok comes back
// false when the layer has no drawing of its own.
void CALayer::displayTiles(const CGRect& whole, const CGRect& drawn, const CGRect& past, CGFloat scale) {
    if (!tiles_) tiles_ = std::make_unique<platform::LayerTiles>();
    platform::UncoveredCharacterRecord boxes;
    auto draw = [&](const CGRect& rect, bool& ok) -> std::shared_ptr<CGImage> {
        auto context = drawRect(rect, scale, ok);
        return context ? platform::finishedContextImage(std::move(context)) : nullptr;
    };
    bool drew = false, ok = true;
    auto tiled = tiles_->compose(whole, scale, drawn, draw, drew, ok);
    if (!ok) {
        // The class draws nothing of its own: the layer keeps the contents it was given.
        tiles_->clear();
        return;
    }
    contents_ = tiled;
    displayedRect_ = tiled ? (partial_ ? drawn : past) : CGRectNull;
    // Added to the earlier characters instead of replacing them: tiles kept from a former pass are
    // not drawn again, so their characters do not turn up in this record. The search keeps the
    // string free of duplicates.
    for (char32_t c : boxes.characters())
        if (uncoveredCharacters_.find(c) == std::u32string::npos) uncoveredCharacters_ += c;
}

// Draws nothing unless a subclass overrides it. The bitmap of a plain layer without an owner is
// therefore fully transparent, and displayPart leaves it with null contents.
void CALayer::drawInContext(const CGContextRef&) {}

void CALayer::renderInContext(const CGContextRef& context) {
    platform::renderLayerInContext(self<CALayer>(), context);
}

// ---- Tree --------------------------------------------------------------------------------------

void CALayer::addSublayer(const CALayerRef& layer) { insertSublayerAtIndex(layer, sublayers_.size() + 1); }

// Moves the layer here from wherever it was, so a layer has one place in one tree. An index beyond
// the end means the end, which addSublayer relies on, and a null layer or the layer itself is
// ignored.
void CALayer::insertSublayerAtIndex(const CALayerRef& layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    // A layer that holds this one would form a cycle.
    for (auto up = superlayer(); up; up = up->superlayer()) {
        if (up == layer) {
            platform::logProblem("CALayer: adding an ancestor as a sublayer is ignored");
            return;
        }
    }
    CALayerRef keep = layer;
    if (layer->superlayer().get() == this) {
        auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        const auto at = static_cast<std::size_t>(it - sublayers_.begin());
        sublayers_.erase(it);
        // Taking the layer out shifts those behind it down by one. Example: moving A to index 2 in
        // A, B, C first leaves B, C; index 1 then gives B, A, C, so A still lands in front of the
        // layer that stood at index 2.
        if (at < index && index > 0) --index;
    } else {
        layer->removeFromSuperlayer();
    }
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
    layer->superlayer_ = self<CALayer>();
    platform::requestViewCommit();
}

// If the sibling is not found, the layer goes to the very back; insertSublayerAbove puts it at the
// very front instead. The index is taken before any move, and insertSublayerAtIndex corrects it
// when the layer is already in this list.
void CALayer::insertSublayerBelow(const CALayerRef& layer, const CALayerRef& sibling) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    insertSublayerAtIndex(layer, it == sublayers_.end() ? 0 : static_cast<std::size_t>(it - sublayers_.begin()));
}

void CALayer::insertSublayerAbove(const CALayerRef& layer, const CALayerRef& sibling) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    insertSublayerAtIndex(layer, it == sublayers_.end() ? sublayers_.size()
                                                        : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void CALayer::replaceSublayerWith(const CALayerRef& old, const CALayerRef& replacement) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), old);
    if (it == sublayers_.end() || !replacement) return;
    const auto index = static_cast<std::size_t>(it - sublayers_.begin());
    // Once the old layer is out, its index is the gap to fill. Replacing C by A in A, B, C leaves
    // A, B, and inserting A at 2 gives B, A. A replacement equal to the old layer returns to the
    // same place.
    old->removeFromSuperlayer();
    insertSublayerAtIndex(replacement, index);
}

void CALayer::removeFromSuperlayer() {
    auto parent = superlayer();
    superlayer_.reset();
    // A layer outside a tree changes nothing on screen, so no commit is asked for.
    if (!parent) return;
    auto& subs = parent->sublayers_;
    auto it = std::find_if(subs.begin(), subs.end(), [&](const CALayerRef& l) { return l.get() == this; });
    if (it != subs.end()) {
        CALayerRef keep = *it;  // released after the vector is consistent
        subs.erase(it);
    }
    // The reference taken above may have been the last one, in which case this layer is already
    // destroyed here. Nothing from this point on may touch its members.
    platform::requestViewCommit();
}

void CALayer::setSublayers(const std::vector<CALayerRef>& layers) {
    // The copy is needed because removeFromSuperlayer erases from sublayers_ while the loop runs.
    // It also keeps layers alive that appear in both the old and the new list.
    auto old = sublayers_;
    for (auto& l : old) l->removeFromSuperlayer();
    for (auto& l : layers) addSublayer(l);
}

// The anchor point of the bounds lands on position_, and the transform acts around it. Example:
// bounds (0, 30, 100, 200), anchor (0.5, 0.5), position (50, 100) and no transform put the anchor
// at (50, 130), so the point (10, 40) goes to (-40, -90) and then to (10, 10): the bounds origin
// of 30 has moved the content up by 30.
CGPoint CALayer::convertPointToSuperlayer(CGPoint p) const {
    const CGPoint anchor{bounds_.origin.x + anchorPoint_.x * bounds_.size.width,
                         bounds_.origin.y + anchorPoint_.y * bounds_.size.height};
    const CGPoint q = applyTransform(transform_, {p.x - anchor.x, p.y - anchor.y});
    return {position_.x + q.x, position_.y + q.y};
}

// Undoes convertPointToSuperlayer step by step in reverse order, so the two must change together.
CGPoint CALayer::convertPointFromSuperlayer(CGPoint p) const {
    const CGPoint anchor{bounds_.origin.x + anchorPoint_.x * bounds_.size.width,
                         bounds_.origin.y + anchorPoint_.y * bounds_.size.height};
    const CGPoint q = unapplyTransform(transform_, {p.x - position_.x, p.y - position_.y});
    return {q.x + anchor.x, q.y + anchor.y};
}

namespace {

// The chain from a layer up to its root, the layer first.
std::vector<const CALayer*> chainOf(const CALayer* layer) {
    std::vector<const CALayer*> chain;
    std::shared_ptr<CALayer> hold;
    for (const CALayer* l = layer; l;) {
        chain.push_back(l);
        // The right side is worked out before hold lets go of the former layer, so l is still
        // valid during the call.
        hold = l->superlayer();
        l = hold.get();
    }
    return chain;
}

}  // namespace

// Goes up from this layer to the nearest shared ancestor, then down to the target. A null target
// stands for the root of this layer's tree, in which case the way down is empty.
CGPoint CALayer::convertPointToLayer(CGPoint p, const CALayer* layer) const {
    const auto from = chainOf(this);
    const auto to = layer ? chainOf(layer) : std::vector<const CALayer*>{from.back()};
    // The nearest common ancestor; without one, both roots meet in the screen's space.
    const CALayer* common = nullptr;
    for (auto* l : from) {
        if (std::find(to.begin(), to.end(), l) != to.end()) {
            common = l;
            break;
        }
    }
    for (auto* l : from) {
        if (l == common) break;
        p = l->convertPointToSuperlayer(p);
    }
    // The chain runs from the target upwards, so the way down reads it backwards from just below
    // the common layer. With A, P, R as the source chain and B, Q, P, R as the target's, the point
    // goes up out of A, then down through Q and B.
    auto stop = common ? std::find(to.begin(), to.end(), common) : to.end();
    for (auto it = std::make_reverse_iterator(stop); it != to.rend(); ++it) p = (*it)->convertPointFromSuperlayer(p);
    return p;
}

CGPoint CALayer::convertPointFromLayer(CGPoint p, const CALayer* layer) const {
    if (!layer) {
        const auto chain = chainOf(this);
        return chain.back()->convertPointToLayer(p, this);
    }
    return layer->convertPointToLayer(p, this);
}

// Returns the upright box around the four converted corners. Under rotation it is larger than the
// rect itself: a 100 by 100 square turned by 45 degrees gives a box about 141.4 wide, and
// converting there and back does not restore it. A null rect stays null, since its infinite
// corners cannot be converted.
CGRect CALayer::convertRectToLayer(const CGRect& r, const CALayer* layer) const {
    if (CGRectIsNull(r)) return r;
    const CGRect s = CGRectStandardize(r);
    CGPoint corners[4] = {s.origin,
                          {CGRectGetMaxX(s), CGRectGetMinY(s)},
                          {CGRectGetMaxX(s), CGRectGetMaxY(s)},
                          {CGRectGetMinX(s), CGRectGetMaxY(s)}};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (auto c : corners) {
        auto p = convertPointToLayer(c, layer);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

CGRect CALayer::convertRectFromLayer(const CGRect& r, const CALayer* layer) const {
    if (!layer) {
        const auto chain = chainOf(this);
        return chain.back()->convertRectToLayer(r, this);
    }
    return layer->convertRectToLayer(r, this);
}

// Takes a point in the layer's own coordinates and tests the plain bounds; corner radius, mask and
// sublayers do not count.
bool CALayer::containsPoint(CGPoint p) const { return CGRectContainsPoint(bounds_, p); }

// ---- Animations --------------------------------------------------------------------------------

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    platform::AnimationEngine::add(*this, animation, key, platform::currentTransactionGroup(), false);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    // Animations added without a key cannot be looked up, and an empty key finds nothing.
    if (key.empty()) return nullptr;
    for (const auto& r : animations_) {
        if (r->keyed && r->key == key) return r->animation;
    }
    return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    for (const auto& r : animations_) {
        if (r->keyed && r->key == key) {
            platform::AnimationEngine::stopEarly(*this, r);
            // Stopping may change animations_, so the loop must not go on after it.
            return;
        }
    }
}

void CALayer::removeAllAnimations() {
    // The loop runs over a copy, because stopping an animation may take its record out of
    // animations_.
    auto all = animations_;
    for (const auto& r : all) platform::AnimationEngine::stopEarly(*this, r);
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& r : animations_) {
        if (r->keyed) keys.push_back(r->key);
    }
    return keys;
}

// Builds a snapshot of what shows now: model values first, then the active animations in list
// order, so a later one works on what the earlier ones left. The copy has no sublayers,
// superlayer, owner or animations of its own, and writing to its fields leaves the model alone. It
// is made anew on every call, so callers should not expect it to follow time.
std::shared_ptr<CALayer> CALayer::presentationLayer() const {
    auto copy = makeCopy();
    copy->model_ = self<CALayer>();
    const double now = CACurrentMediaTime();
    for (const auto& r : animations_) {
        const auto& a = *r->animation;
        // Converts clock time to the animation's own time, with speed 0 counted as 1. Begun at 10
        // with speed 2 and offset 0.25, an animation is at (10.5 - 10) * 2 + 0.25 = 1.25 when the
        // clock reads 10.5.
        const double local = (now - r->begin) * (a.speed() == 0 ? 1 : a.speed()) + a.timeOffset();
        if (a.isActiveAt(local)) a.applyAt(local, *copy, *this);
    }
    return copy;
}

std::shared_ptr<CALayer> CALayer::modelLayer() const {
    // Set just on copies made by presentationLayer. A model layer, or a copy whose model is gone,
    // answers with itself.
    if (auto m = model_.lock()) return std::const_pointer_cast<CALayer>(m);
    return std::const_pointer_cast<CALayer>(self<CALayer>());
}

platform::AnimValue CALayer::presentationValueForKeyPath(std::string_view keyPath) const {
    if (animations_.empty()) return animatableValue(keyPath);
    return presentationLayer()->animatableValue(keyPath);
}

bool CALayer::hasInteractionBlockingAnimation() const {
    for (const auto& r : animations_) {
        // A record marked as stopped may still be in the list and must no longer block touches.
        if (r->blocksInteraction && !r->stopped) return true;
    }
    return false;
}

// ---- Key paths ---------------------------------------------------------------------------------

AnimValue CALayer::animatableValue(std::string_view k) const {
    // These keys must match those of setAnimatableValue, since an animation reads through one and
    // writes through the other. An unknown key gives an empty value, not an error.
    if (k == "position") return position_;
    if (k == "position.x") return position_.x;
    if (k == "position.y") return position_.y;
    if (k == "bounds") return bounds_;
    if (k == "bounds.size") return bounds_.size;
    if (k == "bounds.size.width") return bounds_.size.width;
    if (k == "bounds.size.height") return bounds_.size.height;
    if (k == "bounds.origin") return bounds_.origin;
    if (k == "bounds.origin.x") return bounds_.origin.x;
    if (k == "bounds.origin.y") return bounds_.origin.y;
    if (k == "anchorPoint") return anchorPoint_;
    if (k == "zPosition") return zPosition_;
    if (k == "transform") return transform_;
    // The prefix "transform." has ten characters, so "transform.scale.x" passes "scale.x" on.
    if (startsWith(k, "transform.")) return transformPart(transform_, k.substr(10));
    if (k == "sublayerTransform") return sublayerTransform_;
    if (k == "opacity") return static_cast<double>(opacity_);
    if (k == "hidden") return hidden_ ? 1.0 : 0.0;
    if (k == "backgroundColor") return backgroundColor_;
    if (k == "cornerRadius") return cornerRadius_;
    if (k == "borderWidth") return borderWidth_;
    if (k == "borderColor") return borderColor_;
    if (k == "shadowColor") return shadowColor_;
    if (k == "shadowOpacity") return static_cast<double>(shadowOpacity_);
    if (k == "shadowOffset") return shadowOffset_;
    if (k == "shadowRadius") return shadowRadius_;
    if (k == "shadowPath") return shadowPath_;
    if (k == "contents") return AnimValue(contents_);
    if (k == "contentsRect") return contentsRect_;
    return {};
}

// Writes the field directly, unlike the setters: no commit, no action, no range or finiteness
// check and no word to the owner. That lets animations change a presentation copy without starting
// anything further. The result is false for a key this class does not know.
bool CALayer::setAnimatableValue(std::string_view k, const AnimValue& v) {
    // Numbers, points, sizes, rects and transforms pass the present field value along to the
    // conversion; colours, paths and contents do not. An animated "hidden" is a number and flips
    // at 0.5, so 0.4 shows the layer and 0.6 hides it.
    if (k == "position") position_ = v.point(position_);
    else if (k == "position.x") position_.x = v.number(position_.x);
    else if (k == "position.y") position_.y = v.number(position_.y);
    else if (k == "bounds") bounds_ = v.rect(bounds_);
    else if (k == "bounds.size") bounds_.size = v.size(bounds_.size);
    else if (k == "bounds.size.width") bounds_.size.width = v.number(bounds_.size.width);
    else if (k == "bounds.size.height") bounds_.size.height = v.number(bounds_.size.height);
    else if (k == "bounds.origin") bounds_.origin = v.point(bounds_.origin);
    else if (k == "bounds.origin.x") bounds_.origin.x = v.number(bounds_.origin.x);
    else if (k == "bounds.origin.y") bounds_.origin.y = v.number(bounds_.origin.y);
    else if (k == "anchorPoint") anchorPoint_ = v.point(anchorPoint_);
    else if (k == "zPosition") zPosition_ = v.number(zPosition_);
    else if (k == "transform") transform_ = v.transform(transform_);
    else if (startsWith(k, "transform.")) transform_ = withTransformPart(transform_, k.substr(10), v);
    else if (k == "sublayerTransform") sublayerTransform_ = v.transform(sublayerTransform_);
    else if (k == "opacity") opacity_ = static_cast<float>(v.number(opacity_));
    else if (k == "hidden") hidden_ = v.number(hidden_ ? 1 : 0) >= 0.5;
    else if (k == "backgroundColor") backgroundColor_ = v.color();
    else if (k == "cornerRadius") cornerRadius_ = v.number(cornerRadius_);
    else if (k == "borderWidth") borderWidth_ = v.number(borderWidth_);
    else if (k == "borderColor") borderColor_ = v.color();
    else if (k == "shadowColor") shadowColor_ = v.color();
    else if (k == "shadowOpacity") shadowOpacity_ = static_cast<float>(v.number(shadowOpacity_));
    else if (k == "shadowOffset") shadowOffset_ = v.size(shadowOffset_);
    else if (k == "shadowRadius") shadowRadius_ = v.number(shadowRadius_);
    else if (k == "shadowPath") shadowPath_ = v.path();
    else if (k == "contents") contents_ = v.object();
    else if (k == "contentsRect") contentsRect_ = v.rect(contentsRect_);
    else return false;
    return true;
}

// Subclasses make their own type here, so that presentationLayer gets a copy that knows the
// subclass's keys.
std::shared_ptr<CALayer> CALayer::makeCopy() const {
    auto copy = alloc<CALayer>();
    copyPropertiesInto(*copy);
    return copy;
}

// Tree links, owner, animations and tiles are left out on purpose of the copy being a detached
// snapshot. A new animatable field must be added here, or the presentation copy shows its default
// while the model holds something else.
void CALayer::copyPropertiesInto(CALayer& o) const {
    o.bounds_ = bounds_;
    o.position_ = position_;
    o.anchorPoint_ = anchorPoint_;
    o.zPosition_ = zPosition_;
    o.anchorPointZ_ = anchorPointZ_;
    o.transform_ = transform_;
    o.sublayerTransform_ = sublayerTransform_;
    o.geometryFlipped_ = geometryFlipped_;
    o.hidden_ = hidden_;
    o.opacity_ = opacity_;
    o.backgroundColor_ = backgroundColor_;
    o.cornerRadius_ = cornerRadius_;
    o.masksToBounds_ = masksToBounds_;
    o.borderWidth_ = borderWidth_;
    o.borderColor_ = borderColor_;
    o.shadowColor_ = shadowColor_;
    o.shadowOpacity_ = shadowOpacity_;
    o.shadowOffset_ = shadowOffset_;
    o.shadowRadius_ = shadowRadius_;
    o.shadowPath_ = shadowPath_;
    o.opaque_ = opaque_;
    o.doubleSided_ = doubleSided_;
    o.shouldRasterize_ = shouldRasterize_;
    o.rasterizationScale_ = rasterizationScale_;
    o.allowsEdgeAntialiasing_ = allowsEdgeAntialiasing_;
    o.name_ = name_;
    o.mask_ = mask_;
    // The contents go along with the rects that say which part they cover; without these a partly
    // drawn bitmap would be placed wrongly in the copy. The image object itself is shared, not
    // duplicated.
    o.contents_ = contents_;
    o.displayedRect_ = displayedRect_;
    o.partial_ = partial_;
    o.drawingRect_ = drawingRect_;
    o.drawnPart_ = drawnPart_;
    o.contentsRect_ = contentsRect_;
    o.contentsCenter_ = contentsCenter_;
    o.contentsGravity_ = contentsGravity_;
    o.contentsScale_ = contentsScale_;
    o.needsDisplayOnBoundsChange_ = needsDisplayOnBoundsChange_;
}

// ---- CAShapeLayer ------------------------------------------------------------------------------

CAShapeLayer::CAShapeLayer() : fillColor_(opaqueBlack()) {}

// The shape setters use CALayer's changeProperty, which asks animatableValue for the old value by
// key. A key used here must therefore be answered by the override below, or the action would start
// from an empty value.
void CAShapeLayer::setPath(CGPathRef path) {
    changeProperty("path", [&] { path_ = std::move(path); });
}

void CAShapeLayer::setFillColor(CGColorRef color) {
    changeProperty("fillColor", [&] { fillColor_ = std::move(color); });
}

void CAShapeLayer::setStrokeColor(CGColorRef color) {
    changeProperty("strokeColor", [&] { strokeColor_ = std::move(color); });
}

void CAShapeLayer::setLineWidth(CGFloat w) {
    changeProperty("lineWidth", [&] { lineWidth_ = w; });
}

void CAShapeLayer::setLineDashPhase(CGFloat phase) {
    changeProperty("lineDashPhase", [&] { lineDashPhase_ = phase; });
}

void CAShapeLayer::setStrokeStart(CGFloat s) {
    changeProperty("strokeStart", [&] { strokeStart_ = s; });
}

void CAShapeLayer::setStrokeEnd(CGFloat e) {
    changeProperty("strokeEnd", [&] { strokeEnd_ = e; });
}

AnimValue CAShapeLayer::animatableValue(std::string_view k) const {
    if (k == "path") return path_;
    if (k == "fillColor") return fillColor_;
    if (k == "strokeColor") return strokeColor_;
    if (k == "lineWidth") return lineWidth_;
    if (k == "lineDashPhase") return lineDashPhase_;
    if (k == "strokeStart") return strokeStart_;
    if (k == "strokeEnd") return strokeEnd_;
    if (k == "miterLimit") return miterLimit_;
    // Keys not special to shapes, such as "position" or "opacity", fall through to the base class;
    // the setter below does the same and so also passes on its false for unknown keys.
    return CALayer::animatableValue(k);
}

bool CAShapeLayer::setAnimatableValue(std::string_view k, const AnimValue& v) {
    if (k == "path") path_ = v.path();
    else if (k == "fillColor") fillColor_ = v.color();
    else if (k == "strokeColor") strokeColor_ = v.color();
    else if (k == "lineWidth") lineWidth_ = v.number(lineWidth_);
    else if (k == "lineDashPhase") lineDashPhase_ = v.number(lineDashPhase_);
    else if (k == "strokeStart") strokeStart_ = v.number(strokeStart_);
    else if (k == "strokeEnd") strokeEnd_ = v.number(strokeEnd_);
    else if (k == "miterLimit") miterLimit_ = v.number(miterLimit_);
    else return CALayer::setAnimatableValue(k, v);
    return true;
}

void CABackdropLayer::setBlurRadius(CGFloat radius) {
    // Zero, negative and non-finite radii become 0. NaN fails the comparison with 0, and infinity
    // fails the finiteness test.
    changeProperty("blurRadius", [&] { blurRadius_ = radius > 0 && std::isfinite(radius) ? radius : 0; });
}

std::shared_ptr<CALayer> CABackdropLayer::makeCopy() const {
    auto copy = alloc<CABackdropLayer>();
    copyPropertiesInto(*copy);
    copy->blurRadius_ = blurRadius_;
    return copy;
}

// Copies the shared layer state first, then the shape's own fields. Fill rule, line cap, join and
// dash pattern have no key in animatableValue but are needed for the copy to look like the model.
std::shared_ptr<CALayer> CAShapeLayer::makeCopy() const {
    auto copy = alloc<CAShapeLayer>();
    copyPropertiesInto(*copy);
    copy->path_ = path_;
    copy->fillColor_ = fillColor_;
    copy->fillRule_ = fillRule_;
    copy->strokeColor_ = strokeColor_;
    copy->lineWidth_ = lineWidth_;
    copy->lineCap_ = lineCap_;
    copy->lineJoin_ = lineJoin_;
    copy->miterLimit_ = miterLimit_;
    copy->lineDashPattern_ = lineDashPattern_;
    copy->lineDashPhase_ = lineDashPhase_;
    copy->strokeStart_ = strokeStart_;
    copy->strokeEnd_ = strokeEnd_;
    return copy;
}
