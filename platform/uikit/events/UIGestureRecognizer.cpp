/*
 * Holds what gesture recognisers have in common: the list of targets and blocks, the links to
 * other recognisers, and the geometry of the followed touches. It does not change the state
 * itself; setState(), disabling and detaching hand over to TouchDelivery, a friend with access to
 * the private fields. Locations are kept in window coordinates and converted when asked for, from
 * the touches still down or else from the last stored place.
 */
#include "platform/uikit/events/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/events/TouchDelivery.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(UIGestureRecognizer) {}

UIGestureRecognizer::UIGestureRecognizer() = default;
UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::initWithTarget(const std::shared_ptr<NSObject>& target, const SEL& action) {
    if (target || action) addTarget(target, action);
}

void UIGestureRecognizer::addTarget(const std::shared_ptr<NSObject>& target, const SEL& action) {
    if (!action) return;
    for (const auto& t : targets_) {
        // Skips a pair that is already registered, which would otherwise be called twice. Blocks
        // are passed over, as their targetAction is empty.
        if (!t.block && t.targetAction.isTarget(target.get()) && t.targetAction.action() == action) return;
    }
    targets_.push_back({TargetAction(target, action, TargetAction::Hold::Weak), nullptr});
}

void UIGestureRecognizer::removeTarget(const NSObject* target, const SEL& action) {
    std::erase_if(targets_, [&](const Target& t) {
        // Blocks have no target or selector to match, so they stay even when both arguments are
        // null.
        if (t.block) return false;
        if (target && !t.targetAction.isTarget(target)) return false;
        return !action || t.targetAction.action() == action;
    });
}

void UIGestureRecognizer::addAction(Action action) {
    if (action) targets_.push_back({TargetAction(), std::move(action)});
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // enabled_ is already false here, so code run by the stop sees the recogniser as disabled.
    if (!enabled) platform::TouchDelivery::stopRecognizer(*this);
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const UIGestureRecognizerRef& other) {
    // A recogniser waiting for its own failure could never recognise.
    if (!other || other.get() == this) return;
    failureRequirements_.push_back(other);
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) { platform::TouchDelivery::requestState(*this, state); }

void UIGestureRecognizer::ignoreTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef&) {
    std::erase(touches_, touch);
}

void UIGestureRecognizer::attachToView(const std::shared_ptr<UIView>& view) {
    // Runs before view_ is replaced, so view() still gives the old view during the stop. Going
    // straight from one view to another stops nothing.
    if (view_.lock() && !view) platform::TouchDelivery::stopRecognizer(*this);
    view_ = view;
}

double UIGestureRecognizer::eventTime(const UIEventRef& event) {
    return event ? event->timestamp() : CACurrentMediaTime();
}

CGPoint UIGestureRecognizer::centroid(const UITouchSet& touches) {
    // Avoids dividing by zero. Touches at (0, 0) and (10, 20) give (5, 10).
    if (touches.empty()) return {};
    CGPoint sum{};
    for (const auto& t : touches) {
        sum.x += t->windowLocation().x;
        sum.y += t->windowLocation().y;
    }
    return {sum.x / touches.size(), sum.y / touches.size()};
}

CGPoint UIGestureRecognizer::windowPointInView(CGPoint point, const std::shared_ptr<UIView>& view) const {
    std::shared_ptr<UIWindow> window = touches_.empty() ? lastWindow_.lock() : touches_.front()->window();
    if (!window) {
        if (auto own = view_.lock()) window = own->window();
    }
    // With no window to convert from, the point is returned unchanged.
    if (!view || !window || view.get() == window.get()) return point;
    return view->convertPointFromView(point, window.get());
}

CGPoint UIGestureRecognizer::locationInView(const std::shared_ptr<UIView>& view) const {
    return windowPointInView(touches_.empty() ? lastLocation_ : centroid(touches_), view);
}

CGPoint UIGestureRecognizer::locationOfTouchInView(std::size_t index, const std::shared_ptr<UIView>& view) const {
    // An index past the end gives the centre of the touches.
    if (index >= touches_.size()) return locationInView(view);
    return windowPointInView(touches_[index]->windowLocation(), view);
}

std::string UIGestureRecognizer::description() const {
    // Indexed by the state's value, so the order must follow the enum. Recognized shares its value
    // with Ended and prints as that.
    static const char* names[] = {"Possible", "Began", "Changed", "Ended", "Cancelled", "Failed"};
    return "<" + className() + ": state " + names[state_] + ">";
}
