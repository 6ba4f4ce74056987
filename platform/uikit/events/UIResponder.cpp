/*
 * Holds the one first-responder slot and passes unhandled touches and motions along nextResponder.
 * The slot is a weak reference in a function-local static, shared with the application responder
 * provider, so a destroyed holder simply leaves it empty. The role changes hands in
 * becomeFirstResponder, which makes the old holder resign before it stores the new one. A separate
 * flag, set for the lifetime of a ForcedResignation, marks resignations that are forced.
 */
#include "platform/uikit/events/UIResponder.h"

#include <functional>

#include "platform/uikit/view/ViewCommit.h"

namespace {

struct ResponderState {
    std::weak_ptr<UIResponder> first;
    platform::ApplicationResponderProvider application;
};

// The first call also registers a hook that replaces the state at every UIKit reset, so neither
// the holder nor the provider outlives one.
ResponderState& responderState() {
    static ResponderState s;
    static const bool registered = [] {
        platform::onEveryUIKitReset([] { responderState() = ResponderState(); });
        return true;
    }();
    (void)registered;
    return s;
}

}  // namespace

bool UIResponder::isFirstResponder() const {
    auto first = responderState().first.lock();
    return first && first.get() == this;
}

bool UIResponder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    // Checked before the current holder is asked for anything, so a responder that cannot take the
    // role never costs the holder its own.
    if (!canBecomeFirstResponder()) return false;
    if (auto current = responderState().first.lock()) {
        if (!current->canResignFirstResponder()) return false;
        if (!current->resignFirstResponder()) return false;
    }
    responderState().first = self<UIResponder>();
    return true;
}

bool UIResponder::resignFirstResponder() {
    // Only the holder empties the slot; for any other responder this changes nothing and still
    // returns true.
    if (isFirstResponder()) responderState().first.reset();
    return true;
}

void UIResponder::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    // The call is virtual, so an override ends the journey unless it calls the base. At the end of
    // the chain the touches are dropped.
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(const UITouchSet& touches, const UIEventRef& event) {
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(const UITouchSet& touches, const UIEventRef& event) {
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

void UIResponder::motionBegan(UIEventSubtype motion, const UIEventRef& event) {
    if (auto next = nextResponder()) next->motionBegan(motion, event);
}

void UIResponder::motionEnded(UIEventSubtype motion, const UIEventRef& event) {
    if (auto next = nextResponder()) next->motionEnded(motion, event);
}

void UIResponder::motionCancelled(UIEventSubtype motion, const UIEventRef& event) {
    if (auto next = nextResponder()) next->motionCancelled(motion, event);
}

bool UIResponder::canPerformAction(const SEL& action, const std::shared_ptr<NSObject>&) const {
    return action.canInvoke(*this);
}

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return responderState().first.lock(); }

std::shared_ptr<UIResponder> UIResponder::targetForAction(const std::shared_ptr<UIResponder>& start, const SEL& action,
                                                          const std::shared_ptr<NSObject>& sender) {
    // Bounds the walk: a chain that loops back on itself ends in nullptr after 10000 steps instead
    // of hanging.
    int guard = 0;
    for (auto r = start; r && guard < 10000; r = r->nextResponder(), ++guard) {
        if (r->canPerformAction(action, sender)) return r;
    }
    return nullptr;
}

namespace platform {

void setApplicationResponderProvider(ApplicationResponderProvider provider) {
    responderState().application = std::move(provider);
}

std::shared_ptr<UIResponder> applicationResponder() {
    // Calling an empty std::function would throw, so without a provider the chain just ends here.
    return responderState().application ? responderState().application() : nullptr;
}

namespace {
bool forcedResignation = false;
}  // namespace

bool isResignationForced() { return forcedResignation; }

ForcedResignation::ForcedResignation(bool force) : previous_(forcedResignation) {
    // A nested ForcedResignation(false) inside a forced one stays forced. The destructor restores
    // the saved value, so the objects must be destroyed in reverse order of creation, as scopes
    // do.
    forcedResignation = previous_ || force;
}

ForcedResignation::~ForcedResignation() { forcedResignation = previous_; }

}  // namespace platform
