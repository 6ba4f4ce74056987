#pragma once
// Layers: the geometry and look of one rectangle of the tree, its sublayers and its running
// animations. Every view has one; other layers (shapes, masks, decorations) stand alone.
//
// Geometry: `bounds` is the layer's own coordinate space; `position` is where its anchor point
// (a fraction of the bounds, default the centre) lies in the superlayer's space; `transform`
// turns the layer about the anchor point; `frame` is derived (the bounding box of the
// transformed bounds) and setting it moves position and size.
//
// Changes: setting an animatable property may add an animation under the property's key
// ("position", "bounds", "opacity", ...). A view's layer animates only inside the view
// animation blocks (UIView::animateWithDuration); a layer of its own animates implicitly for
// CATransaction::animationDuration() (0.25 s) once it has been on screen (part of a window's
// tree at a commit), unless CATransaction::setDisableActions(true) is in force.
//
// Presentation: presentationLayer() is a detached copy of the properties (no sublayers) with
// the running animations applied at the clock's current time: what the renderer draws.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CATransform3D.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/view/AnimationValue.h"

class CAAnimation;
class CALayer;
using CALayerRef = std::shared_ptr<CALayer>;

inline constexpr const char kCAGravityCenter[] = "center";
inline constexpr const char kCAGravityTop[] = "top";
inline constexpr const char kCAGravityBottom[] = "bottom";
inline constexpr const char kCAGravityLeft[] = "left";
inline constexpr const char kCAGravityRight[] = "right";
inline constexpr const char kCAGravityTopLeft[] = "topLeft";
inline constexpr const char kCAGravityTopRight[] = "topRight";
inline constexpr const char kCAGravityBottomLeft[] = "bottomLeft";
inline constexpr const char kCAGravityBottomRight[] = "bottomRight";
inline constexpr const char kCAGravityResize[] = "resize";
inline constexpr const char kCAGravityResizeAspect[] = "resizeAspect";
inline constexpr const char kCAGravityResizeAspectFill[] = "resizeAspectFill";

inline constexpr const char kCAFilterNearest[] = "nearest";
inline constexpr const char kCAFilterLinear[] = "linear";
inline constexpr const char kCAFilterTrilinear[] = "trilinear";

namespace platform {
struct RunningAnimation;
class AnimationEngine;
class LayerTiles;
// The view a layer belongs to, as the layer sees it.
class LayerOwner {
public:
    virtual ~LayerOwner() = default;
    virtual void layerBoundsChanged(const CGRect& oldBounds) = 0;
    // Draws the layer's content (a view's drawRect:) into the current context; false when
    // only the base drawing ran (the class draws nothing of its own).
    virtual bool layerDraw() = 0;
    // The rect (in the layer's bounds space) the drawing covers: the bounds (CGRectNull), or
    // more for a view whose drawing runs past them, as a label's line taller than its frame.
    virtual CGRect layerDrawingRect() const { return CGRectNull; }
};
}  // namespace platform

class CALayer : public NSObject {
public:
    CALayer();
    ~CALayer() override;

    static CALayerRef layer() { return alloc<CALayer>(); }

    // ---- Geometry ----
    const CGRect& bounds() const { return bounds_; }
    void setBounds(const CGRect& bounds);
    CGPoint position() const { return position_; }
    void setPosition(CGPoint position);
    CGPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(CGPoint anchor);
    CGFloat zPosition() const { return zPosition_; }
    void setZPosition(CGFloat z);
    CGFloat anchorPointZ() const { return anchorPointZ_; }
    void setAnchorPointZ(CGFloat z) { anchorPointZ_ = z; }
    const CATransform3D& transform() const { return transform_; }
    void setTransform(const CATransform3D& t);
    CGAffineTransform affineTransform() const;
    void setAffineTransform(const CGAffineTransform& t);
    const CATransform3D& sublayerTransform() const { return sublayerTransform_; }
    void setSublayerTransform(const CATransform3D& t);
    CGRect frame() const;
    void setFrame(const CGRect& frame);
    bool isGeometryFlipped() const { return geometryFlipped_; }
    void setGeometryFlipped(bool on) { geometryFlipped_ = on; }

    // ---- Look ----
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    const CGColorRef& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(CGColorRef color);
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat r);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool on);
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat w);
    // Opaque black by default.
    const CGColorRef& borderColor() const { return borderColor_; }
    void setBorderColor(CGColorRef color);
    const CGColorRef& shadowColor() const { return shadowColor_; }
    void setShadowColor(CGColorRef color);
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float opacity);
    // (0, -3) by default.
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset);
    // 3 by default.
    CGFloat shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(CGFloat r);
    const CGPathRef& shadowPath() const { return shadowPath_; }
    void setShadowPath(CGPathRef path);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool on) { opaque_ = on; }
    bool isDoubleSided() const { return doubleSided_; }
    void setDoubleSided(bool on);
    bool shouldRasterize() const { return shouldRasterize_; }
    void setShouldRasterize(bool on) { shouldRasterize_ = on; }
    CGFloat rasterizationScale() const { return rasterizationScale_; }
    void setRasterizationScale(CGFloat s) { rasterizationScale_ = s; }
    bool allowsEdgeAntialiasing() const { return allowsEdgeAntialiasing_; }
    void setAllowsEdgeAntialiasing(bool on) { allowsEdgeAntialiasing_ = on; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    // Only the mask's alpha counts: the layer shows where the mask (in the layer's own
    // coordinates) is opaque.
    const CALayerRef& mask() const { return mask_; }
    void setMask(CALayerRef mask);

    // ---- Content ----
    // A CGImage or UIImage (others are ignored when drawing).
    const std::shared_ptr<NSObject>& contents() const { return contents_; }
    void setContents(std::shared_ptr<NSObject> contents);
    // The part of the contents shown, in unit coordinates (0, 0, 1, 1 by default).
    const CGRect& contentsRect() const { return contentsRect_; }
    void setContentsRect(const CGRect& r);
    const CGRect& contentsCenter() const { return contentsCenter_; }
    void setContentsCenter(const CGRect& r) { contentsCenter_ = r; }
    const std::string& contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(const std::string& g);
    // How scaled contents are sampled. Unset (empty): the renderer's smooth filter, which
    // averages boxes of pixels when shrinking a lot (as trilinear does); linear is plain
    // bilinear sampling, much cheaper for contents shown slightly shrunk (map tiles).
    const std::string& minificationFilter() const { return minificationFilter_; }
    void setMinificationFilter(const std::string& f);
    const std::string& magnificationFilter() const { return magnificationFilter_; }
    void setMagnificationFilter(const std::string& f);
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat s) { contentsScale_ = s; }
    bool needsDisplayOnBoundsChange() const { return needsDisplayOnBoundsChange_; }
    void setNeedsDisplayOnBoundsChange(bool on) { needsDisplayOnBoundsChange_ = on; }

    // Marks the layer for drawing at the next commit (drawInContext into a new contents
    // bitmap); a view's layer draws through the view's drawRect.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const CGRect& rect);
    bool needsDisplay() const { return needsDisplay_; }
    // Draws now if marked.
    void displayIfNeeded();
    // Draws now: contents become a bitmap of the bounds at contentsScale (of the owner's
    // drawing rect when it reaches past them), or nil when the drawing left it empty. A view
    // whose class draws nothing of its own keeps the contents it was given; a view whose
    // drawing never asks for the context gets no bitmap at all. A drawing larger than a screen
    // covers only the part that shows (visibleRect, in whole tiles); the rest is drawn when
    // it comes into view (displayIfPartUncovered, displayCovering). Such a drawing keeps its
    // tiles (LayerTiles.h): a tile is drawn once until the content changes (setNeedsDisplay,
    // setContents, display) or memory runs short.
    virtual void display();
    // Draws if marked, or if part of what shows now was left undrawn.
    void displayIfPartUncovered();
    // Draws again, covering `needed` (bounds space), when the part drawn does not or its kept
    // tiles went; true if it drew. The tiles it shows count as shown now (LayerTiles.h).
    bool displayCovering(const CGRect& needed);
    // Only part of the drawing was drawn.
    bool drawsPartOnly() const { return partial_; }
    // The drawing is kept in tiles (contents are TiledContents while any shows).
    bool drawsFromTiles() const { return tiles_ != nullptr; }
    // Every layer's kept tiles dropped (a memory warning).
    static void releaseKeptTiles();
    // The bounds as far as every masking ancestor and the root's bounds let them show (in
    // bounds space; empty when nothing shows).
    CGRect visibleRect() const;
    // Where drawn contents lie in the bounds space when display() drew past the bounds (the
    // owner's drawing rect); CGRectNull otherwise: contents follow contentsGravity in the bounds.
    const CGRect& displayedRect() const { return displayedRect_; }
    // The characters the last display() drew with no glyph in any font (each drawn as a box).
    const std::u32string& uncoveredCharacters() const { return uncoveredCharacters_; }
    virtual void drawInContext(const CGContextRef& context);
    // The layer tree drawn into the context (through the renderer the host installs).
    void renderInContext(const CGContextRef& context);

    // ---- Tree ----
    const std::vector<CALayerRef>& sublayers() const { return sublayers_; }
    CALayerRef superlayer() const { return superlayer_.lock(); }
    void addSublayer(const CALayerRef& layer);
    // Past the end appends.
    void insertSublayerAtIndex(const CALayerRef& layer, std::size_t index);
    // A sibling that is not a sublayer appends (below: at the start).
    void insertSublayerBelow(const CALayerRef& layer, const CALayerRef& sibling);
    void insertSublayerAbove(const CALayerRef& layer, const CALayerRef& sibling);
    void replaceSublayerWith(const CALayerRef& old, const CALayerRef& replacement);
    void removeFromSuperlayer();
    // Sets every sublayer at once (each leaves its old superlayer).
    void setSublayers(const std::vector<CALayerRef>& layers);

    // Point and rectangle conversion between layers of one tree (nullptr: the root of this
    // layer's tree).
    CGPoint convertPointToLayer(CGPoint p, const CALayer* layer) const;
    CGPoint convertPointFromLayer(CGPoint p, const CALayer* layer) const;
    CGRect convertRectToLayer(const CGRect& r, const CALayer* layer) const;
    CGRect convertRectFromLayer(const CGRect& r, const CALayer* layer) const;
    // In bounds (half open).
    bool containsPoint(CGPoint p) const;
    // One step of the conversion: this layer's coordinates <-> its superlayer's (for a root
    // layer, the space its frame is in: the screen, for windows).
    CGPoint convertPointToSuperlayer(CGPoint p) const;
    CGPoint convertPointFromSuperlayer(CGPoint p) const;

    // ---- Animations ----
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key);
    // The running copy; nullptr when none has the key.
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    // Keys of the animations on the layer, oldest first (animations added without a key are
    // not listed).
    std::vector<std::string> animationKeys() const;
    std::shared_ptr<CALayer> presentationLayer() const;
    // The model layer (the layer itself; a presentation copy answers its model).
    std::shared_ptr<CALayer> modelLayer() const;
    // An animatable property by key path, as presentation shows it now.
    platform::AnimValue presentationValueForKeyPath(std::string_view keyPath) const;

    // ---- Key paths of animatable properties (the engine and the renderer) ----
    // "position", "position.x", "bounds", "bounds.size.width", "transform.rotation.z",
    // "transform.scale", "opacity", "backgroundColor", ... Empty for unknown paths.
    virtual platform::AnimValue animatableValue(std::string_view keyPath) const;
    // Stores a value without side effects (no action, no notifications); false when the
    // key path is unknown or the value does not fit.
    virtual bool setAnimatableValue(std::string_view keyPath, const platform::AnimValue& value);

    // ---- Platform internals ----
    // A detached copy of the properties (no sublayers, no animations).
    virtual std::shared_ptr<CALayer> makeCopy() const;
    platform::LayerOwner* owner() const { return owner_; }
    void setOwner(platform::LayerOwner* owner) { owner_ = owner; }
    // Set at a commit for layers in a window's tree: from then on, changes animate implicitly.
    bool hasBeenCommitted() const { return committed_; }
    void markCommitted() { committed_ = true; }
    const std::vector<std::shared_ptr<platform::RunningAnimation>>& runningAnimations() const { return animations_; }
    // Whether a running view animation (without AllowUserInteraction) is on the layer.
    bool hasInteractionBlockingAnimation() const;

protected:
    // Runs `apply`, adding the action (an animation) the change of `key` calls for.
    void changeProperty(const char* key, const std::function<void()>& apply);
    // Copies this class's properties into `other`.
    void copyPropertiesInto(CALayer& other) const;

private:
    friend class platform::AnimationEngine;

    // display(), covering `needed` (CGRectNull: what shows) where only part is drawn.
    void displayPart(const CGRect& needed);
    bool partNeedsDrawing(const CGRect& needed) const;
    // The drawing of `rect` (bounds space) in a new bitmap context at `scale`; nullptr when the
    // owner's drawing never asked for one. `ownDrawing` as LayerOwner::layerDraw.
    CGContextRef drawRect(const CGRect& rect, CGFloat scale, bool& ownDrawing);
    void displayTiles(const CGRect& whole, const CGRect& drawn, const CGRect& past, CGFloat scale);

    CGRect bounds_{};
    CGPoint position_{};
    CGPoint anchorPoint_{0.5, 0.5};
    CGFloat zPosition_ = 0;
    CGFloat anchorPointZ_ = 0;
    CATransform3D transform_ = CATransform3DIdentity;
    CATransform3D sublayerTransform_ = CATransform3DIdentity;
    bool geometryFlipped_ = false;
    bool hidden_ = false;
    float opacity_ = 1;
    CGColorRef backgroundColor_;
    CGFloat cornerRadius_ = 0;
    bool masksToBounds_ = false;
    CGFloat borderWidth_ = 0;
    CGColorRef borderColor_;
    CGColorRef shadowColor_;
    float shadowOpacity_ = 0;
    CGSize shadowOffset_{0, -3};
    CGFloat shadowRadius_ = 3;
    CGPathRef shadowPath_;
    bool opaque_ = false;
    bool doubleSided_ = true;
    bool shouldRasterize_ = false;
    CGFloat rasterizationScale_ = 1;
    bool allowsEdgeAntialiasing_ = false;
    std::string name_;
    CALayerRef mask_;
    std::shared_ptr<NSObject> contents_;
    CGRect displayedRect_ = CGRectNull;
    // Partial drawing: the whole drawing rect and the part of it drawn.
    bool partial_ = false;
    CGRect drawingRect_ = CGRectNull;
    CGRect drawnPart_ = CGRectNull;
    std::unique_ptr<platform::LayerTiles> tiles_;
    std::u32string uncoveredCharacters_;
    CGRect contentsRect_{{0, 0}, {1, 1}};
    CGRect contentsCenter_{{0, 0}, {1, 1}};
    std::string contentsGravity_ = kCAGravityResize;
    std::string minificationFilter_;
    std::string magnificationFilter_;
    CGFloat contentsScale_ = 1;
    bool needsDisplayOnBoundsChange_ = false;
    bool needsDisplay_ = false;

    std::vector<CALayerRef> sublayers_;
    std::weak_ptr<CALayer> superlayer_;
    std::weak_ptr<const CALayer> model_;  // set on presentation copies
    platform::LayerOwner* owner_ = nullptr;
    bool committed_ = false;
    std::vector<std::shared_ptr<platform::RunningAnimation>> animations_;
};

// Shape layers draw a path (in the layer's coordinates) filled and stroked.
inline constexpr const char kCAFillRuleNonZero[] = "non-zero";
inline constexpr const char kCAFillRuleEvenOdd[] = "even-odd";
inline constexpr const char kCALineCapButt[] = "butt";
inline constexpr const char kCALineCapRound[] = "round";
inline constexpr const char kCALineCapSquare[] = "square";
inline constexpr const char kCALineJoinMiter[] = "miter";
inline constexpr const char kCALineJoinRound[] = "round";
inline constexpr const char kCALineJoinBevel[] = "bevel";

class CAShapeLayer : public CALayer {
public:
    CAShapeLayer();
    static std::shared_ptr<CAShapeLayer> layer() { return alloc<CAShapeLayer>(); }

    const CGPathRef& path() const { return path_; }
    void setPath(CGPathRef path);
    // Opaque black by default; nil draws no fill.
    const CGColorRef& fillColor() const { return fillColor_; }
    void setFillColor(CGColorRef color);
    const std::string& fillRule() const { return fillRule_; }
    void setFillRule(const std::string& rule) { fillRule_ = rule; }
    // nil by default (no stroke).
    const CGColorRef& strokeColor() const { return strokeColor_; }
    void setStrokeColor(CGColorRef color);
    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat w);
    const std::string& lineCap() const { return lineCap_; }
    void setLineCap(const std::string& cap) { lineCap_ = cap; }
    const std::string& lineJoin() const { return lineJoin_; }
    void setLineJoin(const std::string& join) { lineJoin_ = join; }
    CGFloat miterLimit() const { return miterLimit_; }
    void setMiterLimit(CGFloat m) { miterLimit_ = m; }
    const std::vector<CGFloat>& lineDashPattern() const { return lineDashPattern_; }
    void setLineDashPattern(std::vector<CGFloat> pattern) { lineDashPattern_ = std::move(pattern); }
    CGFloat lineDashPhase() const { return lineDashPhase_; }
    void setLineDashPhase(CGFloat phase);
    // The stroked part of the path, as fractions 0...1 of its length.
    CGFloat strokeStart() const { return strokeStart_; }
    void setStrokeStart(CGFloat s);
    CGFloat strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(CGFloat e);

    platform::AnimValue animatableValue(std::string_view keyPath) const override;
    bool setAnimatableValue(std::string_view keyPath, const platform::AnimValue& value) override;
    std::shared_ptr<CALayer> makeCopy() const override;

private:
    CGPathRef path_;
    CGColorRef fillColor_;
    std::string fillRule_ = kCAFillRuleNonZero;
    CGColorRef strokeColor_;
    CGFloat lineWidth_ = 1;
    std::string lineCap_ = kCALineCapButt;
    std::string lineJoin_ = kCALineJoinMiter;
    CGFloat miterLimit_ = 10;
    std::vector<CGFloat> lineDashPattern_;
    CGFloat lineDashPhase_ = 0;
    CGFloat strokeStart_ = 0;
    CGFloat strokeEnd_ = 1;
};

// A layer that shows what lies behind it blurred (the backing of effect views): before its
// background the renderer draws, inside its bounds, what was drawn under them so far, blurred
// by a Gaussian whose standard deviation is blurRadius points (as shadowRadius is for a
// shadow). 0 (the start, and what a value that is not a positive number gives) draws nothing.
class CABackdropLayer : public CALayer {
public:
    static std::shared_ptr<CABackdropLayer> layer() { return alloc<CABackdropLayer>(); }
    CGFloat blurRadius() const { return blurRadius_; }
    void setBlurRadius(CGFloat radius);
    std::shared_ptr<CALayer> makeCopy() const override;

private:
    CGFloat blurRadius_ = 0;
};
