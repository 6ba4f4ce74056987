#pragma once
// The responder chain: objects that can take touches, motions and the first-responder role.
//
// Touches a responder does not handle go to its next responder (a view's controller when the
// view is its root view, else the superview; a window's next is the application, then its
// delegate when that is a responder). One responder at a time is the first responder.

#include <memory>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"

class UIEvent;
class UITouch;
class UIView;
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;
using UIEventRef = std::shared_ptr<UIEvent>;

enum UIEventSubtype {
    UIEventSubtypeNone = 0,
    UIEventSubtypeMotionShake = 1,
};

class UIResponder : public NSObject {
public:
    // The next responder in the chain; nullptr at its end.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    bool isFirstResponder() const;
    virtual bool canBecomeFirstResponder() const { return false; }
    // Takes the role when canBecomeFirstResponder allows and the current first responder lets
    // go of it (canResignFirstResponder, then its resignFirstResponder). Overrides call the
    // base first.
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();

    // By default each passes the touches to the next responder.
    virtual void touchesBegan(const UITouchSet& touches, const UIEventRef& event);
    virtual void touchesMoved(const UITouchSet& touches, const UIEventRef& event);
    virtual void touchesEnded(const UITouchSet& touches, const UIEventRef& event);
    virtual void touchesCancelled(const UITouchSet& touches, const UIEventRef& event);
    // Motions (a shake) go to the first responder, then along the chain.
    virtual void motionBegan(UIEventSubtype motion, const UIEventRef& event);
    virtual void motionEnded(UIEventSubtype motion, const UIEventRef& event);
    virtual void motionCancelled(UIEventSubtype motion, const UIEventRef& event);

    // Whether the responder answers an edit-menu or nil-targeted action: by default, whether
    // the selector reaches a member of this object.
    virtual bool canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const;

    // Text input (the keyboard layer reads these).
    virtual std::shared_ptr<UIView> inputView() const { return nullptr; }
    virtual std::shared_ptr<UIView> inputAccessoryView() const { return nullptr; }
    virtual void reloadInputViews() {}

    // The first responder of the application, if any.
    static std::shared_ptr<UIResponder> currentFirstResponder();
    // The first responder along the chain from `start` that can perform the action.
    static std::shared_ptr<UIResponder> targetForAction(const std::shared_ptr<UIResponder>& start, const SEL& action,
                                                        const std::shared_ptr<NSObject>& sender);
};

namespace platform {
// The responder after every window (the application); the application layer installs it.
using ApplicationResponderProvider = std::function<std::shared_ptr<UIResponder>()>;
void setApplicationResponderProvider(ApplicationResponderProvider provider);
std::shared_ptr<UIResponder> applicationResponder();

// True while a forced resignation runs (UIView::endEditing(true)): text inputs then stop
// editing without asking their delegates.
bool isResignationForced();
class ForcedResignation {
public:
    explicit ForcedResignation(bool force);
    ~ForcedResignation();
    ForcedResignation(const ForcedResignation&) = delete;
    ForcedResignation& operator=(const ForcedResignation&) = delete;

private:
    bool previous_;
};
}  // namespace platform
