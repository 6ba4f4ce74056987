/*
 * Turns the touches a view receives into control events and calls the matching entries of a target
 * list. The touch handlers update the tracking, inside and highlight flags first and then send, so
 * an action already sees the new state. Sending walks a copy of the list and reaches a block
 * directly, or a target through sendAction, which searches the responder chain when the target is
 * nil. The setters for enabled, selected and highlighted report through stateDidChange and ask for
 * layout, but only when the value really changes.
 */
#include "platform/uikit/events/UIControl.h"

#include <algorithm>
#include <bit>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/events/GestureConstants.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/events/UITouch.h"

KELO_CLASS(UIControl) {
    cls.property("enabled", &Self::isEnabled, &Self::setEnabled);
    cls.property("selected", &Self::isSelected, &Self::setSelected);
    cls.property("highlighted", &Self::isHighlighted, &Self::setHighlighted);
}

UIControl::UIControl() {
    // The static initialiser runs once, so the class is registered by the first control built and
    // not again by later ones.
    static const bool registered = [] {
        UIView::registerNonDrawingClass(typeid(UIControl));
        return true;
    }();
    (void)registered;
}

void UIControl::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) {
        tracking_ = false;
        if (highlighted_) {
            // Cleared directly rather than through setHighlighted, so that disabling a highlighted
            // control reports one state change and not two.
            highlighted_ = false;
        }
    }
    stateDidChange();
    setNeedsLayout();
}

void UIControl::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
    setNeedsLayout();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
    setNeedsLayout();
}

UIControlState UIControl::state() const {
    // The bits combine: a disabled, selected control gives 2 | 4 = 6.
    UIControlState s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) {
    horizontalAlignment_ = a;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment a) {
    verticalAlignment_ = a;
    setNeedsLayout();
}

// ---- Targets -----------------------------------------------------------------------------------

void UIControl::addTarget(const std::shared_ptr<NSObject>& target, const SEL& action, UIControlEvents events) {
    if (!action || events == 0) return;
    for (auto& e : entries_) {
        if (e.block) continue;
        // A nil target is matched by its flag. An entry whose weak target has died also has no
        // object, and must not be mistaken for a nil-target entry.
        const bool sameTarget = target ? e.targetAction.isTarget(target.get()) : e.nilTarget;
        if (sameTarget && e.targetAction.action() == action) {
            e.events |= events;
            return;
        }
    }
    Entry entry;
    entry.targetAction = TargetAction(target, action, TargetAction::Hold::Weak);
    entry.nilTarget = !target;
    entry.events = events;
    entries_.push_back(std::move(entry));
}

void UIControl::removeTarget(const NSObject* target, const SEL& action, UIControlEvents events) {
    for (auto& e : entries_) {
        if (e.block) continue;
        // A null target lets every entry through, nil-target ones included. Block entries are
        // skipped above, so they cannot be removed here.
        if (target && !e.targetAction.isTarget(target)) continue;
        if (action && !(e.targetAction.action() == action)) continue;
        // An entry for TouchDown and TouchUpInside (0x41) that loses TouchDown (0x01) keeps 0x40
        // and stays in the list.
        e.events &= ~events;
    }
    std::erase_if(entries_, [](const Entry& e) { return e.events == 0; });
}

void UIControl::addAction(Action action, UIControlEvents events) {
    if (!action || events == 0) return;
    Entry entry;
    entry.block = std::move(action);
    entry.events = events;
    entries_.push_back(std::move(entry));
}

std::vector<std::shared_ptr<NSObject>> UIControl::allTargets() const {
    std::vector<std::shared_ptr<NSObject>> out;
    bool nilListed = false;
    for (const auto& e : entries_) {
        if (e.block) continue;
        if (e.nilTarget) {
            if (!nilListed) out.push_back(nullptr);
            nilListed = true;
            continue;
        }
        auto t = e.targetAction.target();
        // Targets that have died are left out, and one registered for several actions is listed
        // once.
        if (t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

UIControlEvents UIControl::allControlEvents() const {
    UIControlEvents all = 0;
    // Counts block entries too, and entries whose target has since died.
    for (const auto& e : entries_) all |= e.events;
    return all;
}

std::vector<std::string> UIControl::actionsForTargetForControlEvent(const NSObject* target, UIControlEvents event) const {
    std::vector<std::string> out;
    for (const auto& e : entries_) {
        // The event may be a mask of several bits; one shared bit is enough to match.
        if (e.block || !(e.events & event)) continue;
        const bool match = target ? e.targetAction.isTarget(target) : e.nilTarget;
        if (match) out.push_back(e.targetAction.action().name());
    }
    return out;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) { sendActionsForControlEvents(events, nullptr); }

void UIControl::sendActionsForControlEvents(UIControlEvents events, const UIEventRef& event) {
    if (events == 0) return;
    // Holds a reference to the control, so it outlives an action that drops the last other one.
    auto me = self<UIControl>();
    // Actions may add or remove targets while this runs. Working on a copy keeps the loop valid,
    // and such changes take effect from the next send.
    auto entries = entries_;
    std::vector<bool> sent(entries.size(), false);
    for (UIControlEvents bits = events; bits != 0; bits &= bits - 1) {
        // Isolates the lowest set bit, which the loop step then clears. For 0x24 the passes are
        // 0x04 (TouchDragInside) and then 0x20 (TouchDragExit).
        const UIControlEvents bit = bits & (~bits + 1);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (sent[i] || !(entries[i].events & bit)) continue;
            // Marked before the call, so an entry registered for both bits runs only on the first.
            // An entry whose target has died is marked as well, but calls nothing.
            sent[i] = true;
            const Entry& e = entries[i];
            if (e.block) {
                e.block(me, event);
            } else if (e.nilTarget) {
                sendAction(e.targetAction.action(), nullptr, event);
            } else if (auto target = e.targetAction.target()) {
                sendAction(e.targetAction.action(), target, event);
            }
        }
    }
}

// The event is not passed on: the action receives only the control. With a nil target and no
// responder that answers the action, nothing happens.
void UIControl::sendAction(const SEL& action, const std::shared_ptr<NSObject>& target, const UIEventRef&) {
    auto me = self<UIControl>();
    if (target) {
        action.invoke(*target, Value(me));
        return;
    }
    auto start = UIResponder::currentFirstResponder();
    if (!start) start = me;
    if (auto responder = UIResponder::targetForAction(start, action, me)) action.invoke(*responder, Value(me));
}

// ---- Tracking ----------------------------------------------------------------------------------

bool UIControl::beginTrackingWithTouch(const std::shared_ptr<UITouch>&, const UIEventRef&) { return true; }
bool UIControl::continueTrackingWithTouch(const std::shared_ptr<UITouch>&, const UIEventRef&) { return true; }
void UIControl::endTrackingWithTouch(const std::shared_ptr<UITouch>&, const UIEventRef&) {}
void UIControl::cancelTrackingWithEvent(const UIEventRef&) {}

bool UIControl::isInsideTrackingArea(CGPoint point) const {
    const double m = platform::gesture::kControlTrackingMargin;
    // The negative inset enlarges the rectangle. With a margin of 70, a control of 100 by 40 at
    // origin 0 accepts x from -70 to 170 and y from -70 to 110.
    return CGRectContainsPoint(CGRectInset(bounds(), -m, -m), point);
}

void UIControl::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    if (!enabled_ || touches.empty()) return;
    // Only the first touch of the set is followed.
    const auto& touch = touches.front();
    touchInside_ = true;
    setHighlighted(true);
    // A false result ends only the tracking callbacks; TouchDown is still sent, and later moves
    // and the lift still report their events.
    tracking_ = beginTrackingWithTouch(touch, event);
    UIControlEvents events = UIControlEventTouchDown;
    if (touch->tapCount() > 1) events |= UIControlEventTouchDownRepeat;
    sendActionsForControlEvents(events, event);
}

void UIControl::touchesMoved(const UITouchSet& touches, const UIEventRef& event) {
    if (!enabled_ || touches.empty()) return;
    const auto& touch = touches.front();
    const bool inside = isInsideTrackingArea(touch->locationInView(self<UIView>()));
    // The old value must be read before it is replaced, since enter and exit are found by
    // comparing the two.
    const bool was = touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    // Once this turns false it stays false until a new touch begins.
    if (tracking_) tracking_ = continueTrackingWithTouch(touch, event);
    UIControlEvents events = inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    // Leaving the area sends TouchDragOutside and TouchDragExit together (0x08 | 0x20 = 0x28), so
    // a target registered for both is called once.
    if (inside != was) events |= inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    sendActionsForControlEvents(events, event);
}

void UIControl::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    if (touches.empty()) return;
    const auto& touch = touches.front();
    // Measured again from where the finger lifts, not taken from the last move.
    const bool inside = isInsideTrackingArea(touch->locationInView(self<UIView>()));
    if (tracking_) endTrackingWithTouch(touch, event);
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    // Checked only after the flags are reset, so a control disabled during the touch still drops
    // its highlight but sends no event.
    if (!enabled_) return;
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
}

void UIControl::touchesCancelled(const UITouchSet&, const UIEventRef& event) {
    // Called before tracking_ is cleared, so an override still sees the control as tracking.
    if (tracking_) cancelTrackingWithEvent(event);
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    if (enabled_) sendActionsForControlEvents(UIControlEventTouchCancel, event);
}

UIViewRef UIControl::hitTest(CGPoint point, const UIEventRef& event) {
    // Returning null here also hides the control's subviews from touches, as the base search is
    // not run.
    if (!enabled_) return nullptr;
    return UIView::hitTest(point, event);
}

bool UIControl::preventsGestureRecognizer(const UIGestureRecognizer& recognizer) const {
    auto* tap = dynamic_cast<const UITapGestureRecognizer*>(&recognizer);
    // Double taps and taps with several fingers are not held back, and neither is any other kind
    // of recogniser.
    if (!tap || tap->numberOfTapsRequired() != 1 || tap->numberOfTouchesRequired() != 1) return false;
    auto view = recognizer.view();
    // A recogniser on the control itself is let through; only one on a view further up gives way,
    // and only while the control is enabled.
    return view && view.get() != this && isDescendantOfView(view.get()) && enabled_;
}
