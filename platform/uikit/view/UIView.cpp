/*
 * Implements the base view as a node in two parallel trees: the list of subviews and the layers
 * behind them, which have to be kept in the same order. Geometry, visibility and opacity are
 * stored in the layer, so the view's accessors forward there, and a change of bounds comes back
 * through layerBoundsChanged to trigger autoresizing and layout. Tree changes go mostly through
 * insertSubviewInternal and removeFromSuperview, which fire "will" callbacks, relink both trees
 * and then fire "did" callbacks. Layout, constraint updates and display are only marked as needed
 * and wait for a later pass, unless layoutIfNeeded or updateConstraintsIfNeeded is called.
 * Callbacks may change the tree, so loops that call out generally walk a copy of the subview list.
 */
#include "platform/uikit/view/UIView.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <typeindex>
#include <unordered_set>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/uikit/events/GestureConstants.h"
#include "platform/uikit/events/UIGestureRecognizer.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/layout/LayoutEngine.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/ViewCommit.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(UIView) {
    cls.property("tag", &Self::tag, &Self::setTag);
    cls.property("hidden", &Self::isHidden, &Self::setHidden);
    cls.property("alpha", &Self::alpha, &Self::setAlpha);
    cls.property("userInteractionEnabled", &Self::isUserInteractionEnabled, &Self::setUserInteractionEnabled);
    cls.property("accessibilityLabel", &Self::accessibilityLabel, &Self::setAccessibilityLabel);
    cls.property("accessibilityIdentifier", &Self::accessibilityIdentifier, &Self::setAccessibilityIdentifier);
}

namespace {

// The set is allocated once and never freed, so classes can register during static initialization
// and query it during shutdown. UIView itself is in it from the start.
std::unordered_set<std::type_index>& nonDrawingClasses() {
    static auto* set = new std::unordered_set<std::type_index>{std::type_index(typeid(UIView))};
    return *set;
}

// One axis of an autoresizing step: the new origin and length of a subview for a change of
// its superview's length from oldLength by delta.
std::pair<CGFloat, CGFloat> resizeAxis(CGFloat origin, CGFloat length, CGFloat oldLength, CGFloat delta,
                                       bool flexibleStart, bool flexibleLength, bool flexibleEnd) {
    // Example: in a superview growing from 100 to 120, a subview at 10 with length 30 and a
    // flexible start and length has parts 10 and 30, total 40. The change of 20 splits into 5 and
    // 15, giving origin 15 and length 45, and the end margin stays 60.
    const int count = int(flexibleStart) + int(flexibleLength) + int(flexibleEnd);
    if (count == 0 || delta == 0) return {origin, length};
    const CGFloat startPart = flexibleStart ? std::max<CGFloat>(origin, 0) : 0;
    const CGFloat lengthPart = flexibleLength ? std::max<CGFloat>(length, 0) : 0;
    // A subview that overhangs its superview has a negative end margin. It counts as 0, since a
    // negative part would give it a share of the opposite sign and distort the others.
    const CGFloat endPart = flexibleEnd ? std::max<CGFloat>(oldLength - origin - length, 0) : 0;
    const CGFloat total = startPart + lengthPart + endPart;
    // The flexible parts share the change in proportion to their sizes (evenly when all are 0).
    auto share = [&](bool flexible, CGFloat part) -> CGFloat {
        if (!flexible) return 0;
        // With every flexible part at 0 there is no proportion to follow, and dividing by total
        // would fail. Each flexible part then takes an equal slice.
        return total > 0 ? delta * part / total : delta / count;
    };
    return {origin + share(flexibleStart, startPart), length + share(flexibleLength, lengthPart)};
}

UIColorRef systemTint() { return UIColor::colorWithRed(0, 122.0 / 255.0, 1, 1); }

// A view squashed flat by its transform (a zero scale) covers no area: no point of its
// superview maps back into it.
bool squashedFlat(const CALayer& layer) {
    const CATransform3D& t = layer.transform();
    if (!CATransform3DIsAffine(t)) return false;
    const CGAffineTransform a = CATransform3DGetAffineTransform(t);
    // The determinant is the factor by which the transform scales area. A scale of 0 by 1 gives 0
    // * 1 - 0 * 0 = 0, so the view counts as flat; a rotation gives 1. Transforms that aren't
    // affine are never reported as flat.
    return a.a * a.d - a.b * a.c == 0;
}

// A view leaving its window stops editing whatever its delegate says.
void endEditingInside(const UIView& view) {
    if (auto first = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder())) {
        // The forced state lasts for this scope only, so it has to be created before the resign
        // call and must outlive it.
        platform::ForcedResignation forced(true);
        if (first->isDescendantOfView(&view)) first->resignFirstResponder();
    }
}

}  // namespace

UIView::UIView() { platform::layout::ensureInstalled(); }

UIView::~UIView() {
    // The layer is shared and may outlive the view, while its owner is a plain pointer. Clearing
    // it keeps the layer from calling into a destroyed view.
    if (layer_) layer_->setOwner(nullptr);
}

// Registration covers this exact type and not its subclasses. It affects later drawsContent checks
// only: a layer already marked for display stays marked.
void UIView::registerNonDrawingClass(const std::type_info& type) { nonDrawingClasses().insert(std::type_index(type)); }

// Looks up the dynamic type, so a subclass counts as drawing until it is registered itself, even
// if its base class is registered.
bool UIView::drawsContent() const { return !nonDrawingClasses().contains(std::type_index(typeid(*this))); }

// ---- Creation ----------------------------------------------------------------------------------

void UIView::initWithFrame(const CGRect& frame) {
    // The layer is made here and not in the constructor, because during UIView's constructor
    // typeid(*this) still names UIView and drawsContent would give the wrong answer for a
    // subclass.
    layer();
    setFrame(frame);
}

void UIView::initFromNib(const CGRect& frame) {
    fromNib_ = true;
    layer();
    setFrame(frame);
}

std::shared_ptr<CALayer> UIView::makeBackingLayer() const { return alloc<CALayer>(); }

// Creates the layer on first use, so callers never see null. It is const because plain getters
// such as frame() may be the first to need the layer.
const std::shared_ptr<CALayer>& UIView::layer() const {
    if (!layer_) {
        auto made = makeBackingLayer();
        if (!made) made = alloc<CALayer>();
        made->setOwner(const_cast<UIView*>(this));
        made->setContentsScale(platform::settings().screenScale > 0 ? platform::settings().screenScale : 1);
        // layer_ is set before the calls below, so anything they lead to that asks for layer()
        // finds this one and does not build a second.
        layer_ = std::move(made);
        if (drawsContent()) layer_->setNeedsDisplay();
        platform::requestViewCommit();
    }
    return layer_;
}

// ---- Geometry ----------------------------------------------------------------------------------

CGRect UIView::frame() const { return layer()->frame(); }
void UIView::setFrame(const CGRect& frame) { layer()->setFrame(frame); }
CGRect UIView::bounds() const { return layer()->bounds(); }
void UIView::setBounds(const CGRect& bounds) { layer()->setBounds(bounds); }
CGPoint UIView::center() const { return layer()->position(); }
void UIView::setCenter(CGPoint center) { layer()->setPosition(center); }
CGAffineTransform UIView::transform() const { return layer()->affineTransform(); }
void UIView::setTransform(const CGAffineTransform& transform) { layer()->setAffineTransform(transform); }

void UIView::layerBoundsChanged(const CGRect& oldBounds) {
    const CGSize size = layer()->bounds().size;
    // A change of origin alone, as in scrolling, moves the content without resizing it, so it
    // needs neither layout nor autoresizing.
    if (size == oldBounds.size) return;
    setNeedsLayout();
    // Autoresizing runs at once, while the layout requested above waits. By the time
    // layoutSubviews runs, the subviews already have their autoresized frames.
    if (autoresizesSubviews_) resizeSubviewsWithOldSize(oldBounds.size);
    if (contentMode_ == UIViewContentModeRedraw) setNeedsDisplay();
}

// Expects the new size to be in bounds() already; oldSize supplies the previous margins. The two
// axes are worked out separately from the same frame.
void UIView::resizeSubviewsWithOldSize(CGSize oldSize) {
    const CGSize size = bounds().size;
    auto subs = subviews_;
    for (const auto& sub : subs) {
        const UIViewAutoresizing mask = sub->autoresizingMask_;
        if (mask == UIViewAutoresizingNone) continue;
        const CGRect f = sub->frame();
        auto [x, w] = resizeAxis(f.origin.x, f.size.width, oldSize.width, size.width - oldSize.width,
                                 mask & UIViewAutoresizingFlexibleLeftMargin, mask & UIViewAutoresizingFlexibleWidth,
                                 mask & UIViewAutoresizingFlexibleRightMargin);
        auto [y, h] = resizeAxis(f.origin.y, f.size.height, oldSize.height, size.height - oldSize.height,
                                 mask & UIViewAutoresizingFlexibleTopMargin, mask & UIViewAutoresizingFlexibleHeight,
                                 mask & UIViewAutoresizingFlexibleBottomMargin);
        const CGRect next = CGRectMake(x, y, w, h);
        // Skipping an unchanged frame avoids needless calls into the subview.
        if (next != f) sub->setFrame(next);
    }
}

// ---- Tree --------------------------------------------------------------------------------------

std::shared_ptr<UIWindow> UIView::window() const {
    // The window isn't cached; each call climbs the superview links. The result therefore changes
    // as soon as superview_ does, which notifyDidMoveToWindow relies on.
    for (auto v = superview(); v; v = v->superview()) {
        if (auto w = std::dynamic_pointer_cast<UIWindow>(v)) return w;
    }
    return nullptr;
}

// Goes from the top down: the view first, then the controller that owns it, then its subviews. It
// has to run before the links change, so that window() still gives the old window.
void UIView::notifyWillMoveToWindow(UIView& view, const std::shared_ptr<UIWindow>& window) {
    view.willMoveToWindow(window);
    if (auto controller = std::dynamic_pointer_cast<platform::ViewControllerHooks>(view.owningController_.lock())) {
        controller->rootViewWillMoveToWindow(window);
    }
    auto subs = view.subviews_;
    for (const auto& sub : subs) notifyWillMoveToWindow(*sub, window);
}

void UIView::notifyDidMoveToWindow(UIView& view) {
    // The hooks are for entering a window. When the view has just left one, window() is null here
    // and only the callbacks below run.
    if (view.window()) {
        auto& hooks = enteredWindowHooks();
        if (!hooks.empty()) hooks.run(view);
    }
    view.didMoveToWindow();
    if (auto controller = std::dynamic_pointer_cast<platform::ViewControllerHooks>(view.owningController_.lock())) {
        controller->rootViewDidMoveToWindow();
    }
    auto subs = view.subviews_;
    for (const auto& sub : subs) notifyDidMoveToWindow(*sub);
}

// Puts the layer where the subview list says it belongs, so the list has to be updated first. The
// place is found from the next subview's layer and not from an index, because layer() may also
// hold sublayers that belong to no subview. For subviews [A, B, C], B's layer goes directly below
// C's.
void UIView::moveSubviewLayer(const UIViewRef& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    const auto& sublayer = view->layer();
    if (it + 1 == subviews_.end()) {
        layer()->addSublayer(sublayer);
    } else {
        layer()->insertSublayerBelow(sublayer, (*(it + 1))->layer());
    }
}

void UIView::insertSubviewInternal(const UIViewRef& view, std::size_t index) {
    if (!view || view.get() == this) return;
    // Accepting an ancestor would close the superview chain into a loop, and the walks up it, as
    // in window(), would never end.
    if (isDescendantOfView(view.get())) {
        platform::logProblem("UIView: adding an ancestor as a subview is ignored");
        return;
    }
    auto me = self<UIView>();
    // Keeps the view alive while it is in neither list, since the old superview may have held the
    // last lasting reference.
    auto keep = view;
    auto old = view->superview();
    // Moving a view within the same superview is only a reordering: no move callbacks, tint update
    // or layout request follow.
    if (old.get() == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        const auto at = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // Taking the view out shifts everything after it down by one. Placing A below C in [A, B,
        // C] comes in with index 2; A was at 0, so the index becomes 1 and the result is [B, A,
        // C].
        if (at < index && index > 0) --index;
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
        moveSubviewLayer(view);
        return;
    }
    // The windows and the tint are read before anything moves, because all three are derived from
    // the superview chain and would give the new values afterwards.
    const auto oldWindow = view->window();
    const auto newWindow = this->window();
    const UIColorRef tintBefore = view->tintColor();
    if (old) old->willRemoveSubview(view);
    view->willMoveToSuperview(me);
    if (oldWindow != newWindow) notifyWillMoveToWindow(*view, newWindow);
    // Editing ends while the view is still linked into its old window. A move within one window
    // keeps the first responder.
    if (oldWindow && oldWindow != newWindow) endEditingInside(*view);
    if (old) {
        std::erase(old->subviews_, view);
        old->setNeedsLayout();
    }
    // The callbacks above may have changed the list, and addSubview passes an index past the end,
    // so the clamp belongs right before the insertion.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    // The list, this back link and the layer order must all agree before the notifications below,
    // which read the new superview and window.
    view->superview_ = me;
    moveSubviewLayer(view);
    platform::layout::viewDidMove(*view, old.get());
    if (oldWindow != newWindow) notifyDidMoveToWindow(*view);
    view->didMoveToSuperview();
    // Compares with the tint taken before the move, so tintColorDidChange fires only if the
    // inherited colour really differs.
    view->inheritedTintMoved(tintBefore);
    didAddSubview(view);
    view->setNeedsLayout();
    setNeedsLayout();
}

void UIView::addSubview(const UIViewRef& view) { insertSubviewInternal(view, subviews_.size() + 1); }

void UIView::insertSubviewAtIndex(const UIViewRef& view, std::size_t index) { insertSubviewInternal(view, index); }

void UIView::insertSubviewBelowSubview(const UIViewRef& view, const UIViewRef& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // A sibling that isn't a subview here gives no position, so the view goes on top.
    if (it == subviews_.end()) {
        addSubview(view);
        return;
    }
    // The insertion takes a view that is already here out of the list first.
    insertSubviewInternal(view, static_cast<std::size_t>(it - subviews_.begin()));
}

void UIView::insertSubviewAboveSubview(const UIViewRef& view, const UIViewRef& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) {
        addSubview(view);
        return;
    }
    // Placing A above B in [A, B, C] passes index 2, which the insertion lowers to 1 once A is
    // taken out, giving [B, A, C].
    insertSubviewInternal(view, static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void UIView::removeFromSuperview() {
    auto old = superview();
    if (!old) {
        // Without a superview the layer may still have been added to some other layer directly, so
        // it is detached all the same.
        layer()->removeFromSuperlayer();
        return;
    }
    // Besides being passed to the callbacks, this reference keeps the view alive: erasing it from
    // the old superview's list could otherwise destroy it halfway through this method.
    auto me = self<UIView>();
    const auto oldWindow = window();
    const UIColorRef tintBefore = tintColor();
    old->willRemoveSubview(me);
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWillMoveToWindow(*this, nullptr);
    endEditingInside(*this);
    std::erase(old->subviews_, me);
    superview_.reset();
    layer()->removeFromSuperlayer();
    platform::layout::viewDidMove(*this, old.get());
    // Runs after superview_ is reset, so window() is null and the hooks for entering a window are
    // skipped.
    if (oldWindow) notifyDidMoveToWindow(*this);
    didMoveToSuperview();
    inheritedTintMoved(tintBefore);
    old->setNeedsLayout();
}

void UIView::bringSubviewToFront(const UIViewRef& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.push_back(view);
    // Adding the layer again moves it to the top, above any sublayers that belong to no subview as
    // well.
    layer()->addSublayer(view->layer());
}

void UIView::sendSubviewToBack(const UIViewRef& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), view);
    // Index 0 puts the layer beneath every other sublayer, including those that belong to no
    // subview.
    layer()->insertSublayerAtIndex(view->layer(), 0);
}

void UIView::exchangeSubviewAtIndexWithSubviewAtIndex(std::size_t index1, std::size_t index2) {
    if (index1 >= subviews_.size() || index2 >= subviews_.size() || index1 == index2) return;
    std::swap(subviews_[index1], subviews_[index2]);
    // Swap the two layers' places among the sublayers too.
    const auto& subs = layer()->sublayers();
    auto a = subviews_[index2]->layer();  // was at index1
    auto b = subviews_[index1]->layer();
    auto ia = std::find(subs.begin(), subs.end(), a);
    auto ib = std::find(subs.begin(), subs.end(), b);
    if (ia == subs.end() || ib == subs.end()) return;
    // Positions are kept as indexes, since removing and inserting layers would invalidate the
    // iterators.
    std::size_t la = static_cast<std::size_t>(ia - subs.begin());
    std::size_t lb = static_cast<std::size_t>(ib - subs.begin());
    if (la > lb) {
        std::swap(la, lb);
        std::swap(a, b);
    }
    // With la < lb, the higher layer moves first. For [p, a, q, b], la is 1 and lb is 3: moving b
    // to 1 gives [p, b, a, q], then taking a out and inserting it at 3 gives [p, b, q, a]. The
    // layers in between keep their places.
    b->removeFromSuperlayer();
    layer()->insertSublayerAtIndex(b, la);
    a->removeFromSuperlayer();
    layer()->insertSublayerAtIndex(a, lb);
}

// A view counts as its own descendant, which is why insertSubviewInternal and the editing checks
// need no separate test for equality.
bool UIView::isDescendantOfView(const UIView* view) const {
    if (!view) return false;
    if (view == this) return true;
    for (auto v = superview(); v; v = v->superview()) {
        if (v.get() == view) return true;
    }
    return false;
}

// Searches depth first, starting with the view itself, so with duplicate tags the first match in
// that order wins.
UIViewRef UIView::viewWithTag(long tag) const {
    if (tag_ == tag) return std::const_pointer_cast<UIView>(self<UIView>());
    for (const auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

// ---- Look --------------------------------------------------------------------------------------

bool UIView::isHidden() const { return layer()->isHidden(); }
void UIView::setHidden(bool hidden) { layer()->setHidden(hidden); }

CGFloat UIView::alpha() const {
    const float opacity = layer()->opacity();
    // The layer holds a float, so 0.1 read back as a double would be about 0.1000000015. While the
    // stored alpha still rounds to the layer's opacity, the exact value is returned; if the
    // opacity was changed on the layer itself, the layer's value wins.
    return static_cast<float>(alpha_) == opacity ? alpha_ : static_cast<CGFloat>(opacity);
}

void UIView::setAlpha(CGFloat alpha) {
    if (std::isnan(alpha)) return;  // ignored, as the layer ignores such an opacity
    alpha_ = alpha;
    layer()->setOpacity(static_cast<float>(alpha));
}

UIColorRef UIView::backgroundColor() const {
    const auto& color = layer()->backgroundColor();
    if (!color) return nullptr;
    // Returns the caller's own colour object as long as the layer still shows an equal colour. If
    // the layer's colour was set directly, a new object is made from it.
    if (backgroundColor_ && CGColorEqualToColor(backgroundColor_->CGColor(), color)) return backgroundColor_;
    return UIColor::colorWithCGColor(color);
}

void UIView::setBackgroundColor(UIColorRef color) {
    backgroundColor_ = color;
    layer()->setBackgroundColor(color ? color->CGColor() : nullptr);
}

bool UIView::clipsToBounds() const { return layer()->masksToBounds(); }
void UIView::setClipsToBounds(bool clips) { layer()->setMasksToBounds(clips); }

UIColorRef UIView::tintColor() const {
    if (tintColor_) return tintColor_;
    // The nearest ancestor with a tint of its own decides, and the system tint applies when there
    // is none, so the result is never null.
    if (auto s = superview()) return s->tintColor();
    return systemTint();
}

void UIView::setTintColor(UIColorRef color) {
    platform::noteAppearancePropertySet(*this, "tintColor");
    // A null colour makes the view inherit its tint again.
    tintColor_ = std::move(color);
    tintChanged();
}

void UIView::inheritedTintMoved(const UIColorRef& before) {
    if (tintColor_) return;
    const UIColorRef now = tintColor();
    if (!now->isEqual(before.get())) tintChanged();
}

void UIView::tintChanged() {
    tintColorDidChange();
    auto subs = subviews_;
    for (const auto& sub : subs) {
        // A subview with its own tint shields its whole subtree, because everything below it
        // inherits from there.
        if (!sub->tintColor_) sub->tintChanged();
    }
}

CGFloat UIView::contentScaleFactor() const { return layer()->contentsScale(); }
void UIView::setContentScaleFactor(CGFloat scale) { layer()->setContentsScale(scale); }

// ---- Hit testing -------------------------------------------------------------------------------

UIViewRef UIView::hitTest(CGPoint point, const UIEventRef& event) {
    if (isHidden() || !userInteractionEnabled_ || alpha() < platform::gesture::kMinimumHitAlpha) return nullptr;
    if (layer()->hasInteractionBlockingAnimation() || squashedFlat(*layer())) return nullptr;
    // A point outside this view ends the search, so by default a subview's part that sticks out of
    // its superview can't be hit.
    if (!pointInside(point, event)) return nullptr;
    auto subs = subviews_;
    // Later subviews lie on top, so the search runs backwards and the topmost hit wins.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const CGPoint local = (*it)->layer()->convertPointFromSuperlayer(point);
        if (auto hit = (*it)->hitTest(local, event)) return hit;
    }
    // Only its subviews take touches; a point inside one that takes none passes on too.
    if (passesTouchesThrough_) return nullptr;
    return self<UIView>();
}

bool UIView::pointInside(CGPoint point, const UIEventRef& event) {
    // Such a view claims the points its subviews claim, even outside its own bounds; otherwise
    // hitTest would stop here before asking them. Hidden subviews count too, but hitTest rejects
    // them later.
    if (passesTouchesThrough_) {
        auto subs = subviews_;
        for (const auto& sub : subs) {
            if (sub->pointInside(sub->layer()->convertPointFromSuperlayer(point), event)) return true;
        }
        return false;
    }
    return CGRectContainsPoint(bounds(), point);
}

// ---- Coordinates -------------------------------------------------------------------------------

namespace {

// The layer a conversion "to nil" means: the window's, or the root of a detached tree.
const CALayer* targetLayer(const UIView& from, const UIView* view) {
    if (view) return view->layer().get();
    if (auto w = from.window()) return w->layer().get();
    return nullptr;
}

}  // namespace

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
    return layer()->convertPointToLayer(point, targetLayer(*this, view));
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
    return layer()->convertPointFromLayer(point, targetLayer(*this, view));
}

CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
    return layer()->convertRectToLayer(rect, targetLayer(*this, view));
}

CGRect UIView::convertRectFromView(const CGRect& rect, const UIView* view) const {
    return layer()->convertRectFromLayer(rect, targetLayer(*this, view));
}

// ---- Layout ------------------------------------------------------------------------------------

void UIView::setNeedsLayout() {
    needsLayout_ = true;
    platform::requestViewCommit();
    if (const auto* context = platform::AnimationEngine::currentViewContext(); context && context->markedForLayout) {
        // Records the view for the current animation context. There is no check for duplicates, so
        // a view marked twice is listed twice.
        context->markedForLayout->push_back(self<UIView>());
    }
}

void UIView::layoutIfNeeded() {
    UIViewRef root = self<UIView>();
    if (!root) return;
    // Climbs only through an unbroken run of superviews that need layout, since their layout may
    // still move this view. The first one that doesn't need it ends the climb, even if one further
    // up does.
    for (auto up = root->superview(); up && up->needsLayout_; up = up->superview()) root = up;
    // The engine solves before the walk below, so layoutSubviews runs with its results available.
    if (auto* engine = platform::viewLayoutEngine()) engine->updateAndSolve(*root);
    layoutSubtree(*root);
}

void UIView::layoutSubtree(UIView& view) {
    auto keep = view.self<UIView>();
    if (view.needsLayout_) {
        // Cleared before the layout runs, so a setNeedsLayout call made during layoutSubviews is
        // kept for a later pass and not lost.
        view.needsLayout_ = false;
        view.runLayoutSubviews();
    }
    // The walk goes on below views that need no layout, because a descendant may be marked while
    // its superview is not. Superviews come first, so subviews are laid out with their final size.
    auto subs = view.subviews_;
    for (const auto& sub : subs) {
        // An earlier layout in this loop may have removed or moved this subview; it is then no
        // longer this view's to lay out.
        if (sub->superview_.lock().get() == &view) layoutSubtree(*sub);
    }
}

void UIView::runLayoutSubviews() {
    auto controller = std::dynamic_pointer_cast<platform::ViewControllerHooks>(owningController_.lock());
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (!postLayoutHooks_.empty()) {
        // Runs over a copy, since a hook may add or remove hooks on this view.
        auto hooks = postLayoutHooks_;
        for (auto& [name, hook] : hooks) hook(*this);
    }
    auto& global = postLayoutHooks();
    if (!global.empty()) global.run(*this);
    if (controller) controller->viewDidLayoutSubviews();
}

void UIView::addPostLayoutHook(const std::string& name, std::function<void(UIView&)> hook) {
    // A name holds one hook at most. Adding it again replaces the old one and puts it last in the
    // order; an empty function just removes it.
    removePostLayoutHook(name);
    if (hook) postLayoutHooks_.emplace_back(name, std::move(hook));
}

void UIView::removePostLayoutHook(const std::string& name) {
    std::erase_if(postLayoutHooks_, [&](const auto& entry) { return entry.first == name; });
}

platform::HookList<UIView&>& UIView::postLayoutHooks() {
    static auto* hooks = new platform::HookList<UIView&>();
    return *hooks;
}

platform::HookList<UIView&>& UIView::enteredWindowHooks() {
    static auto* hooks = new platform::HookList<UIView&>();
    return *hooks;
}

// Returns the current size, so sizeToFit changes nothing in size until a subclass overrides this.
CGSize UIView::sizeThatFits(CGSize) const { return bounds().size; }

void UIView::sizeToFit() {
    const CGRect f = frame();
    const CGSize size = sizeThatFits(bounds().size);
    setFrame({f.origin, size});
}

CGSize UIView::intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric}; }

void UIView::invalidateIntrinsicContentSize() {
    if (auto* engine = platform::viewLayoutEngine()) engine->intrinsicContentSizeChanged(*this);
    // The superview may place its subviews by their intrinsic size, so it has to lay out again.
    if (auto s = superview()) s->setNeedsLayout();
}

void UIView::setNeedsUpdateConstraints() {
    needsUpdateConstraints_ = true;
    platform::requestViewCommit();
}

void UIView::updateConstraintsIfNeeded() {
    auto subs = subviews_;
    // Subviews go first, so a view updates its constraints after those below it have done so.
    for (const auto& sub : subs) sub->updateConstraintsIfNeeded();
    if (needsUpdateConstraints_) {
        // Cleared first, so a request made during the update stays pending.
        needsUpdateConstraints_ = false;
        // A controller's root view: the controller updates them (and by default asks the view).
        if (auto controller = std::dynamic_pointer_cast<platform::ViewControllerHooks>(owningController_.lock())) {
            controller->updateViewConstraints();
        } else {
            updateConstraints();
        }
    }
}

// ---- Drawing -----------------------------------------------------------------------------------

void UIView::setNeedsDisplay() {
    if (drawsContent()) layer()->setNeedsDisplay();
}

// The rectangle is ignored: the whole view is marked for display.
void UIView::setNeedsDisplayInRect(const CGRect&) { setNeedsDisplay(); }

namespace {
// Set by the base drawRect: the drawing at hand reached it (main thread only).
bool g_baseDrawRectReached = false;
}  // namespace

void UIView::drawRect(const CGRect&) { g_baseDrawRectReached = true; }

// Returns true if an override handled drawRect without reaching the base version. The flag is
// shared by all views, so it is reset just before each drawing. An override that calls the base
// drawRect also gives false.
bool UIView::layerDraw() {
    g_baseDrawRectReached = false;
    drawRect(bounds());
    return !g_baseDrawRectReached;
}

// ---- Gestures ----------------------------------------------------------------------------------

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer belongs to one view at a time, so it leaves its old view's list before joining
    // this one.
    if (auto old = recognizer->view(); old && old.get() != this) old->removeGestureRecognizer(recognizer);
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end()) return;
    recognizers_.push_back(recognizer);
    recognizer->attachToView(self<UIView>());
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    // The argument may be a reference to the very list element erased next, so this copy is used
    // afterwards and keeps the recognizer alive.
    auto keep = *it;
    recognizers_.erase(it);
    keep->attachToView(nullptr);
}

bool UIView::gestureRecognizerShouldBegin(const std::shared_ptr<UIGestureRecognizer>&) { return true; }

bool UIView::preventsGestureRecognizer(const UIGestureRecognizer&) const { return false; }

// True means nothing in this view is being edited any more, including when nothing was. Without
// force the first responder may refuse to resign, and the result is then false.
bool UIView::endEditing(bool force) {
    auto first = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
    if (!first || !first->isDescendantOfView(this)) return true;
    platform::ForcedResignation forced(force);
    first->resignFirstResponder();
    return !first->isFirstResponder();
}

std::string UIView::description() const {
    const CGRect f = frame();
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string out = "<" + className() + ": " + address + "; frame = (" + platform::formatCGFloat(f.origin.x) + " " +
                      platform::formatCGFloat(f.origin.y) + "; " + platform::formatCGFloat(f.size.width) + " " +
                      platform::formatCGFloat(f.size.height) + ")";
    // Tag, hidden and alpha appear only when they differ from 0, NO and 1, which keeps the usual
    // description short.
    if (tag_ != 0) out += "; tag = " + std::to_string(tag_);
    if (isHidden()) out += "; hidden = YES";
    if (alpha() != 1) out += "; alpha = " + platform::formatCGFloat(alpha());
    return out + ">";
}

// ---- Responder chain ---------------------------------------------------------------------------

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    // An owning controller comes between its root view and that view's superview, so it sees
    // events before the views above do.
    if (auto controller = owningController_.lock()) return controller;
    return superview();
}
