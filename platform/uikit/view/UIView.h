#pragma once
// Views: the rectangles of the screen, in a tree. A view keeps its geometry and look in its
// layer (frame, bounds, center, transform, alpha, hidden, colours, corners, borders, shadows),
// has subviews in back-to-front order, and takes part in layout, drawing, hit testing and the
// responder chain.
//
// Creation is two-phase: alloc<UIView>(), then initWithFrame(frame) (views a nib or a
// storyboard makes get initFromNib, then awakeFromNib). Subclasses override initWithFrame to
// build their content and call the base first.
//
// Layout: setNeedsLayout marks a view; at the end of each run-loop pass (and in
// layoutIfNeeded) marked views are laid out top-down, each at most once per pass, after the
// layout engine brought constraints up to date: layoutSubviews, then the post-layout hooks. A
// view that marks itself again inside its own layoutSubviews waits for the next pass. New
// views start marked; a change of bounds size marks the view, adding a subview marks both,
// removing one marks the old superview.
//
// Drawing: views of classes that draw (drawRect) are drawn at the first commit after they are
// made or marked (setNeedsDisplay) into a bitmap that becomes the layer's contents; a drawing
// that leaves the bitmap empty keeps no contents.
//
// Animation: changes of animatable properties inside animateWithDuration's block take effect
// at once in the model and add an animation per property (key = the layer key path) that the
// renderer and presentationLayer interpolate; the completion runs on the run loop when every
// such animation has ended (finished = YES), when one was cut short by a newer animation of
// the same property or by removal (finished = NO, next turn), or on the next turn when
// nothing animated (zero duration, animations disabled, no animatable property set to a new
// value). A property changed twice in one block keeps one animation, from its first value to
// its last. With the LayoutSubviews option, views the block marked for layout are laid out
// before it closes, so their subviews' new frames animate with it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/Hooks.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGeometry.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/layout/LayoutTypes.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/CAMediaTimingFunction.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;
class NSLayoutConstraint;
class UILayoutGuide;
namespace platform::layout {
struct ViewLayoutState;
}
using UIViewRef = std::shared_ptr<UIView>;

enum UIViewContentMode {
    UIViewContentModeScaleToFill,
    UIViewContentModeScaleAspectFit,
    UIViewContentModeScaleAspectFill,
    UIViewContentModeRedraw,
    UIViewContentModeCenter,
    UIViewContentModeTop,
    UIViewContentModeBottom,
    UIViewContentModeLeft,
    UIViewContentModeRight,
    UIViewContentModeTopLeft,
    UIViewContentModeTopRight,
    UIViewContentModeBottomLeft,
    UIViewContentModeBottomRight,
};

using UIViewAutoresizing = unsigned;
inline constexpr UIViewAutoresizing UIViewAutoresizingNone = 0;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleLeftMargin = 1u << 0;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleWidth = 1u << 1;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleRightMargin = 1u << 2;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleTopMargin = 1u << 3;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleHeight = 1u << 4;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleBottomMargin = 1u << 5;

using UIViewAnimationOptions = std::uint64_t;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionLayoutSubviews = 1u << 0;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAllowUserInteraction = 1u << 1;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionBeginFromCurrentState = 1u << 2;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionRepeat = 1u << 3;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAutoreverse = 1u << 4;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionOverrideInheritedDuration = 1u << 5;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionOverrideInheritedCurve = 1u << 6;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAllowAnimatedContent = 1u << 7;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionShowHideTransitionViews = 1u << 8;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionOverrideInheritedOptions = 1u << 9;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseInOut = 0u << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseIn = 1u << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseOut = 2u << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveLinear = 3u << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionNone = 0u << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromLeft = 1u << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromRight = 2u << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCurlUp = 3u << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCurlDown = 4u << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCrossDissolve = 5u << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromTop = 6u << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromBottom = 7u << 20;

enum UIViewAnimationCurve {
    UIViewAnimationCurveEaseInOut = 0,
    UIViewAnimationCurveEaseIn = 1,
    UIViewAnimationCurveEaseOut = 2,
    UIViewAnimationCurveLinear = 3,
};

using UIRectEdge = unsigned;
inline constexpr UIRectEdge UIRectEdgeNone = 0;
inline constexpr UIRectEdge UIRectEdgeTop = 1u << 0;
inline constexpr UIRectEdge UIRectEdgeLeft = 1u << 1;
inline constexpr UIRectEdge UIRectEdgeBottom = 1u << 2;
inline constexpr UIRectEdge UIRectEdgeRight = 1u << 3;
inline constexpr UIRectEdge UIRectEdgeAll = 0xF;

// No intrinsic size along an axis.
inline constexpr CGFloat UIViewNoIntrinsicMetric = -1;

namespace platform {
// What a view needs from the controller whose root view it is (the controller layer
// implements it).
class ViewControllerHooks {
public:
    virtual ~ViewControllerHooks() = default;
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // The controller's root view, loaded on demand (for window.rootViewController).
    virtual std::shared_ptr<UIView> rootViewForWindow() { return nullptr; }
    // The root view is about to enter a window (or leave it: nullptr) / has done so; called
    // in the view tree's order (parents first), so a controller hears it before its children.
    virtual void rootViewWillMoveToWindow(const std::shared_ptr<UIWindow>& window) { (void)window; }
    virtual void rootViewDidMoveToWindow() {}
    // Asked in place of the root view's updateConstraints when its constraints are brought up
    // to date; the controller's default asks the view.
    virtual void updateViewConstraints() {}
};
}  // namespace platform

class UIView : public UIResponder, public platform::LayerOwner {
public:
    UIView();
    ~UIView() override;

    // ---- Creation ----
    virtual void initWithFrame(const CGRect& frame);
    void init() { initWithFrame(CGRectZero); }
    // Views made by a nib or storyboard (initWithCoder of the platform): the frame the file
    // gives, no initWithFrame. awakeFromNib follows once the file's connections are made.
    virtual void initFromNib(const CGRect& frame);
    virtual void awakeFromNib() {}
    bool isFromNib() const { return fromNib_; }

    // The layer the view makes for itself (the platform's +layerClass): a plain CALayer unless
    // overridden (a CAShapeLayer for shape views).
    virtual std::shared_ptr<CALayer> makeBackingLayer() const;
    const std::shared_ptr<CALayer>& layer() const;

    // ---- Geometry ----
    virtual CGRect frame() const;
    virtual void setFrame(const CGRect& frame);
    virtual CGRect bounds() const;
    virtual void setBounds(const CGRect& bounds);
    virtual CGPoint center() const;
    virtual void setCenter(CGPoint center);
    virtual CGAffineTransform transform() const;
    virtual void setTransform(const CGAffineTransform& transform);

    // ---- Tree ----
    UIViewRef superview() const { return superview_.lock(); }
    const std::vector<UIViewRef>& subviews() const { return subviews_; }
    // The window the view is in (itself for a window), or nullptr.
    virtual std::shared_ptr<UIWindow> window() const;
    // Adds on top (a subview already here moves to the top).
    void addSubview(const UIViewRef& view);
    // Past the end adds on top.
    void insertSubviewAtIndex(const UIViewRef& view, std::size_t index);
    // A sibling that is not a subview adds on top.
    void insertSubviewBelowSubview(const UIViewRef& view, const UIViewRef& sibling);
    void insertSubviewAboveSubview(const UIViewRef& view, const UIViewRef& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const UIViewRef& view);
    void sendSubviewToBack(const UIViewRef& view);
    // Indexes out of range change nothing.
    void exchangeSubviewAtIndexWithSubviewAtIndex(std::size_t index1, std::size_t index2);
    // True for the view itself.
    bool isDescendantOfView(const UIView* view) const;
    bool isDescendantOfView(const UIViewRef& view) const { return isDescendantOfView(view.get()); }
    // Depth first, the view itself first; nullptr when none.
    UIViewRef viewWithTag(long tag) const;

    // Tree callbacks, in this order for a move: willMoveToSuperview, willMoveToWindow (each
    // view of the subtree, parents first), the move, didMoveToWindow (likewise),
    // didMoveToSuperview, then the new superview's didAddSubview. The old superview hears
    // willRemoveSubview before anything else.
    virtual void willMoveToSuperview(const UIViewRef& newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(const UIViewRef& subview) { (void)subview; }
    virtual void willRemoveSubview(const UIViewRef& subview) { (void)subview; }

    // ---- Look ----
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    CGFloat alpha() const;
    virtual void setAlpha(CGFloat alpha);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    UIColorRef backgroundColor() const;
    virtual void setBackgroundColor(UIColorRef color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    UIViewContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
    // Inherited from the superview when not set; the system blue at the root.
    UIColorRef tintColor() const;
    virtual void setTintColor(UIColorRef color);
    // Called when the tint seen by this view changes (for every view of the subtree).
    virtual void tintColorDidChange() {}
    CGFloat contentScaleFactor() const;
    void setContentScaleFactor(CGFloat scale);

    // ---- Interaction ----
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    virtual void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool on) { multipleTouchEnabled_ = on; }
    // Tap passing: the view itself takes no touches, only its subviews do (pointInside asks
    // the subviews), so touches on its empty parts reach what lies beneath.
    bool passesTouchesThrough() const { return passesTouchesThrough_; }
    void setPassesTouchesThrough(bool on) { passesTouchesThrough_ = on; }

    // The deepest view under the point (in this view's coordinates) that takes touches:
    // hidden views, views with alpha below 0.01, views with interaction off, views squashed
    // flat by their transform (a zero scale) and views running an animation that does not
    // allow interaction are skipped with their subtrees, as are
    // points outside a view (pointInside), so subviews sticking out are not reached there.
    // Later subviews are asked first.
    virtual UIViewRef hitTest(CGPoint point, const UIEventRef& event);
    virtual bool pointInside(CGPoint point, const UIEventRef& event);

    // ---- Coordinates ----
    // nullptr is the window. Views of different windows convert through the screen;
    // transforms are honoured.
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(const CGRect& rect, const UIView* view) const;
    CGRect convertRectFromView(const CGRect& rect, const UIView* view) const;
    CGPoint convertPointToView(CGPoint point, const UIViewRef& view) const { return convertPointToView(point, view.get()); }
    CGPoint convertPointFromView(CGPoint point, const UIViewRef& view) const {
        return convertPointFromView(point, view.get());
    }
    CGRect convertRectToView(const CGRect& rect, const UIViewRef& view) const { return convertRectToView(rect, view.get()); }
    CGRect convertRectFromView(const CGRect& rect, const UIViewRef& view) const {
        return convertRectFromView(rect, view.get());
    }

    // ---- Layout ----
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out now what is marked, from the highest marked ancestor down (see the top).
    void layoutIfNeeded();
    // The base applies a constraint solution that changed since the pass began (a subclass
    // that changes constraints in its own layoutSubviews calls it again afterwards).
    virtual void layoutSubviews();
    // Hooks run after this view's layoutSubviews (the red dot of a badge keeps its place);
    // one with the same name is replaced.
    void addPostLayoutHook(const std::string& name, std::function<void(UIView&)> hook);
    void removePostLayoutHook(const std::string& name);
    // Hooks run after every view's layoutSubviews.
    static platform::HookList<UIView&>& postLayoutHooks();
    // Hooks run for each view of a subtree that entered a window, before its didMoveToWindow.
    static platform::HookList<UIView&>& enteredWindowHooks();

    // The size that fits within `size` (by default the current size).
    virtual CGSize sizeThatFits(CGSize size) const;
    // Resizes to sizeThatFits(current size), keeping the origin.
    virtual void sizeToFit();
    // The size the content wants, UIViewNoIntrinsicMetric for an axis without one.
    virtual CGSize intrinsicContentSize() const;
    // Tells the layout engine the intrinsic size changed (and marks the superview).
    void invalidateIntrinsicContentSize();

    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(UIViewAutoresizing mask) { autoresizingMask_ = mask; }

    // Constraints are kept up to date before each layout pass: marked views get
    // updateConstraints, deepest first. New views start marked, so it runs once before their
    // first layout.
    void setNeedsUpdateConstraints();
    bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
    void updateConstraintsIfNeeded();
    virtual void updateConstraints() { needsUpdateConstraints_ = false; }

    // ---- Constraint-based layout (layout/UIView+Layout.cpp; see NSLayoutConstraint.h) ----
    // The constraints this view holds, in the order added; adding one held by another view
    // moves it here.
    void addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
    void addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    void removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
    void removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const;
    // YES by default: when the view takes part in a layout its frame holds as set (setting the
    // frame moves it); NO: its constraints place it.
    bool translatesAutoresizingMaskIntoConstraints() const;
    void setTranslatesAutoresizingMaskIntoConstraints(bool on);
    // How firmly the view keeps to its intrinsic size along an axis: not growing (hugging,
    // 250 by default) and not shrinking (compression resistance, 750).
    UILayoutPriority contentHuggingPriorityForAxis(UILayoutConstraintAxis axis) const;
    void setContentHuggingPriorityForAxis(UILayoutPriority priority, UILayoutConstraintAxis axis);
    UILayoutPriority contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis axis) const;
    void setContentCompressionResistancePriorityForAxis(UILayoutPriority priority, UILayoutConstraintAxis axis);
    // The first line's baseline, down from the top, for Baseline constraints; nullopt (the
    // default) puts the baseline at the bottom edge.
    virtual std::optional<CGFloat> firstBaselineOffsetFromTop() const { return std::nullopt; }
    // Scroll views answer true: constraints between the view and views inside it then measure
    // its content area (its right and bottom edges and centres are the content's; widths and
    // heights stay the frame's), and each solved content length is handed back here.
    virtual bool layoutMeasuresContentArea() const { return false; }
    virtual void contentSizeFromLayout(std::optional<CGFloat> width, std::optional<CGFloat> height) {
        (void)width;
        (void)height;
    }
    // The size the constraints of the view's subtree give it, pulled towards target at the
    // fitting-size priority (or at the given priority per axis: Required fixes that side).
    // Constraints are updated first; no frame changes.
    CGSize systemLayoutSizeFittingSize(CGSize target);
    CGSize systemLayoutSizeFittingSize(CGSize target, UILayoutPriority horizontalFittingPriority,
                                       UILayoutPriority verticalFittingPriority);
    // Guides owned by the view (UILayoutGuide.h).
    void addLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide);
    void removeLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide);
    const std::vector<std::shared_ptr<UILayoutGuide>>& layoutGuides() const;
    // The view's layout side, made on first use; nullptr before.
    platform::layout::ViewLayoutState& layoutState();
    platform::layout::ViewLayoutState* layoutStateIfAny() const { return layoutState_.get(); }

    // ---- Drawing ----
    // Every redraw request goes through here, the platform's own too (a size change under the
    // redraw content mode), so a view that caches drawing state may drop it first.
    virtual void setNeedsDisplay();
    void setNeedsDisplayInRect(const CGRect& rect);
    // Draws into the current context (y down, the view's bounds).
    virtual void drawRect(const CGRect& rect);

    // ---- Gestures ----
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Asked before a recogniser attached to this view begins; NO makes it fail.
    virtual bool gestureRecognizerShouldBegin(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    // Asked for a recogniser of another view (an ancestor) about to begin with a touch on this
    // view; YES makes it fail (a control keeps its own taps).
    virtual bool preventsGestureRecognizer(const UIGestureRecognizer& recognizer) const;

    // Resigns the first responder when it is this view or inside it; true when none is left
    // there. Forcing keeps text inputs from asking their delegates (platform::ForcedResignation).
    bool endEditing(bool force);

    // ---- Responder chain ----
    std::shared_ptr<UIResponder> nextResponder() const override;
    // The controller whose root view this is (the controller layer sets it); it comes before
    // the superview in the responder chain.
    void setOwningViewController(const std::shared_ptr<UIResponder>& controller) { owningController_ = controller; }
    std::shared_ptr<UIResponder> owningViewController() const { return owningController_.lock(); }

    // ---- Accessibility (test aids: the driver finds views by them) ----
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(const std::string& label) { accessibilityLabel_ = label; }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(const std::string& identifier) { accessibilityIdentifier_ = identifier; }
    bool isAccessibilityElement() const { return accessibilityElement_; }
    void setIsAccessibilityElement(bool on) { accessibilityElement_ = on; }

    // ---- Animation ----
    static void animateWithDuration(double duration, const std::function<void()>& animations);
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    const std::function<void(bool)>& completion);
    static void animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                    const std::function<void()>& animations,
                                    const std::function<void(bool)>& completion);
    // A spring: dampingRatio 1 settles without overshoot; velocity in whole changes per second.
    static void animateWithDuration(double duration, double delay, CGFloat dampingRatio, CGFloat velocity,
                                    UIViewAnimationOptions options, const std::function<void()>& animations,
                                    const std::function<void(bool)>& completion);
    // Changes inside take effect at once, without per-property animations; the view's layer
    // runs a transition (key "transition") of the duration that the renderer shows.
    static void transitionWithView(const UIViewRef& view, double duration, UIViewAnimationOptions options,
                                   const std::function<void()>& animations,
                                   const std::function<void(bool)>& completion);
    // Replaces fromView by toView in its superview (or, with ShowHideTransitionViews, hides
    // one and shows the other) under a transition of the superview.
    static void transitionFromView(const UIViewRef& fromView, const UIViewRef& toView, double duration,
                                   UIViewAnimationOptions options, const std::function<void(bool)>& completion);
    // The older begin/commit form: settings apply to the changes made until commit.
    static void beginAnimations(const std::string& animationID, const Value& context = Value());
    static void commitAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationRepeatCount(float count);
    static void setAnimationRepeatAutoreverses(bool on);
    static void setAnimationBeginsFromCurrentState(bool on);
    // The delegate hears willStart(animationID) and didStop(animationID) when set.
    static void setAnimationDelegate(const std::shared_ptr<NSObject>& delegate);
    static void setAnimationWillStartSelector(const SEL& selector);
    static void setAnimationDidStopSelector(const SEL& selector);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void performWithoutAnimation(const std::function<void()>& actions);
    // The pacing of an option set's curve (raw curve numbers other than 0...3 ease in and out).
    static CAMediaTimingFunctionRef timingFunctionForOptions(UIViewAnimationOptions options);

    // "<Class: 0x...; frame = (x y; w h); tag = n>", plus hidden and alpha when they matter.
    std::string description() const override;

    // ---- Platform internals ----
    void layerBoundsChanged(const CGRect& oldBounds) override;
    bool layerDraw() override;
    // The layout pass over this subtree (see the top); used by commits and layoutIfNeeded.
    static void layoutSubtree(UIView& root);
    // Runs layoutSubviews with the controller and post-layout hooks around it.
    void runLayoutSubviews();
    // Classes whose instances never draw (no drawRect of their own) skip the drawing pass.
    static void registerNonDrawingClass(const std::type_info& type);

protected:
    // Resizes subviews by their autoresizing masks for a change of this view's size.
    void resizeSubviewsWithOldSize(CGSize oldSize);

private:
    void insertSubviewInternal(const UIViewRef& view, std::size_t index);
    void moveSubviewLayer(const UIViewRef& view);
    bool drawsContent() const;
    static void notifyWillMoveToWindow(UIView& view, const std::shared_ptr<UIWindow>& window);
    static void notifyDidMoveToWindow(UIView& view);
    void tintChanged();
    // After a move: tells the subtree when the tint it inherits is no longer `before`.
    void inheritedTintMoved(const UIColorRef& before);

    mutable std::shared_ptr<CALayer> layer_;
    std::weak_ptr<UIView> superview_;
    std::vector<UIViewRef> subviews_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    std::weak_ptr<UIResponder> owningController_;
    std::vector<std::pair<std::string, std::function<void(UIView&)>>> postLayoutHooks_;
    UIColorRef backgroundColor_;
    UIColorRef tintColor_;
    double alpha_ = 1;
    long tag_ = 0;
    UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
    UIViewAutoresizing autoresizingMask_ = UIViewAutoresizingNone;
    std::string accessibilityLabel_;
    std::string accessibilityIdentifier_;
    std::shared_ptr<platform::layout::ViewLayoutState> layoutState_;
    bool fromNib_ = false;
    bool opaque_ = true;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;
    bool multipleTouchEnabled_ = false;
    bool passesTouchesThrough_ = false;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    bool needsUpdateConstraints_ = true;
    bool accessibilityElement_ = false;
};
