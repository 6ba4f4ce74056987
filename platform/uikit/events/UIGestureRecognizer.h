#pragma once
// Gesture recognisers. A recogniser attached to a view receives the touches that begin on
// that view or inside it before the view does, and turns them into a discrete gesture (a tap:
// Possible -> Recognized) or a continuous one (a pan: Possible -> Began -> Changed... ->
// Ended), or Failed. Its targets hear every state from Began on (actions take the recogniser
// as their argument); targets are not kept alive. Delivery rules (see TouchDelivery.h):
// - cancelsTouchesInView (YES): when it recognises, the views lose the touches
//   (touchesCancelled);
// - delaysTouchesBegan (NO): while it is Possible, the views do not hear the touches begin;
// - delaysTouchesEnded (YES): while it is Possible, the views do not hear them end;
// - requireGestureRecognizerToFail: it may only recognise once the other one failed (it waits
//   while the other is still deciding, and fails when the other recognises);
// - two recognisers of the same touches do not both recognise unless a delegate allows it.
// Thresholds are in GestureConstants.h.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/events/UITouch.h"

class UIView;
class UIGestureRecognizer;
using UIGestureRecognizerRef = std::shared_ptr<UIGestureRecognizer>;

enum UIGestureRecognizerState {
    UIGestureRecognizerStatePossible,
    UIGestureRecognizerStateBegan,
    UIGestureRecognizerStateChanged,
    UIGestureRecognizerStateEnded,
    UIGestureRecognizerStateCancelled,
    UIGestureRecognizerStateFailed,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    // nullopt: not answered (counts as YES, or NO for the failure requirements).
    virtual std::optional<bool> gestureRecognizerShouldBegin(const UIGestureRecognizerRef&) { return std::nullopt; }
    virtual std::optional<bool> gestureRecognizerShouldReceiveTouch(const UIGestureRecognizerRef&,
                                                                   const std::shared_ptr<UITouch>&) {
        return std::nullopt;
    }
    virtual std::optional<bool> gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        const UIGestureRecognizerRef&, const UIGestureRecognizerRef&) {
        return std::nullopt;
    }
    virtual std::optional<bool> gestureRecognizerShouldRequireFailureOfGestureRecognizer(const UIGestureRecognizerRef&,
                                                                                        const UIGestureRecognizerRef&) {
        return std::nullopt;
    }
    virtual std::optional<bool> gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(
        const UIGestureRecognizerRef&, const UIGestureRecognizerRef&) {
        return std::nullopt;
    }
};

namespace platform {
class TouchDelivery;
class TouchDeliveryImpl;
}

class UIGestureRecognizer : public NSObject {
public:
    using Action = std::function<void(const UIGestureRecognizerRef&)>;

    UIGestureRecognizer();
    ~UIGestureRecognizer() override;

    // Two-phase: alloc<UITapGestureRecognizer>()->initWithTarget(target, action).
    void initWithTarget(const std::shared_ptr<NSObject>& target, const SEL& action);
    void addTarget(const std::shared_ptr<NSObject>& target, const SEL& action);
    // A null target removes the action from every target; a null action every action of it.
    void removeTarget(const NSObject* target, const SEL& action);
    // A block called like a target's action (for platform code and tests).
    void addAction(Action action);

    UIGestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    // Disabling stops a gesture in progress (Cancelled, or Failed before it began).
    void setEnabled(bool enabled);
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool on) { delaysTouchesBegan_ = on; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool on) { delaysTouchesEnded_ = on; }
    void requireGestureRecognizerToFail(const UIGestureRecognizerRef& other);

    // The centre of the touches (their last place once lifted), in the view's coordinates
    // (nullptr: the window's).
    virtual CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    CGPoint locationOfTouchInView(std::size_t index, const std::shared_ptr<UIView>& view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }

    // ---- For subclasses ----
    // Moves the state machine; the delivery rules above decide what actually happens.
    void setState(UIGestureRecognizerState state);
    virtual void touchesBegan(const UITouchSet& touches, const UIEventRef& event) { (void)touches, (void)event; }
    virtual void touchesMoved(const UITouchSet& touches, const UIEventRef& event) { (void)touches, (void)event; }
    virtual void touchesEnded(const UITouchSet& touches, const UIEventRef& event) { (void)touches, (void)event; }
    virtual void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) { (void)touches, (void)event; }
    // Back to the start, after a gesture ended or failed.
    virtual void reset() {}
    virtual bool canPreventGestureRecognizer(const UIGestureRecognizer& other) const { (void)other; return true; }
    virtual bool canBePreventedByGestureRecognizer(const UIGestureRecognizer& other) const { (void)other; return true; }
    virtual bool shouldRequireFailureOfGestureRecognizer(const UIGestureRecognizer& other) const { (void)other; return false; }
    virtual bool shouldBeRequiredToFailByGestureRecognizer(const UIGestureRecognizer& other) const { (void)other; return false; }
    // Still deciding though no finger is down (a tap waiting for its next tap).
    virtual bool isAwaitingMoreTouches() const { return false; }
    // Stops following a touch (it no longer counts for this recogniser).
    void ignoreTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event);
    // The fingers down now, as this recogniser follows them.
    const UITouchSet& trackedTouches() const { return touches_; }

    // ---- Platform ----
    void attachToView(const std::shared_ptr<UIView>& view);
    std::string description() const override;

protected:
    // Began or Changed: the recogniser is following a gesture.
    static bool isRunning(UIGestureRecognizerState s) {
        return s == UIGestureRecognizerStateBegan || s == UIGestureRecognizerStateChanged;
    }
    // The event's time, or now when there is no event.
    static double eventTime(const UIEventRef& event);
    // The centre of the given touches in window coordinates.
    static CGPoint centroid(const UITouchSet& touches);
    // A window point in a view's coordinates (nullptr: the window's).
    CGPoint windowPointInView(CGPoint point, const std::shared_ptr<UIView>& view) const;

private:
    friend class platform::TouchDelivery;
    friend class platform::TouchDeliveryImpl;

    struct Target {
        TargetAction targetAction;
        Action block;
    };
    std::vector<Target> targets_;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> failureRequirements_;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    std::optional<UIGestureRecognizerState> pending_;  // a recognition waiting for others to fail
    UITouchSet touches_;                               // down now
    UITouchSet gestureTouches_;                        // every touch of this gesture
    CGPoint lastLocation_{};                           // window coordinates
    std::weak_ptr<UIWindow> lastWindow_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
};
