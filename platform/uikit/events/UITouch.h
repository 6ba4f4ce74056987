#pragma once
// One finger on the screen, from touch-down to lift. A touch keeps its hit-test view and
// window for its whole life, even when the finger leaves the view.

#include <memory>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/events/UIResponder.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum UITouchPhase {
    UITouchPhaseBegan,
    UITouchPhaseMoved,
    UITouchPhaseStationary,
    UITouchPhaseEnded,
    UITouchPhaseCancelled,
};

namespace platform {
class TouchDelivery;
class TouchDeliveryImpl;
}

class UITouch : public NSObject {
public:
    // Where the finger is, in the view's coordinates (nullptr: the touch's window).
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    CGPoint previousLocationInView(const std::shared_ptr<UIView>& view) const;
    const std::shared_ptr<UIView>& view() const { return view_; }
    const std::shared_ptr<UIWindow>& window() const { return window_; }
    UITouchPhase phase() const { return phase_; }
    // 1 for a single tap, 2 for the second of a double tap, ...
    std::size_t tapCount() const { return tapCount_; }
    // Seconds on the animation clock (CACurrentMediaTime) of the last change.
    double timestamp() const { return timestamp_; }
    // The recognisers that receive this touch.
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const;

    // ---- For the event source (the touch injector, the host) ----
    // In the window's coordinates.
    CGPoint windowLocation() const { return location_; }
    void setPhase(UITouchPhase phase) { phase_ = phase; }
    void setTapCount(std::size_t count) { tapCount_ = count; }
    void setTimestamp(double t) { timestamp_ = t; }
    void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }
    void setView(std::shared_ptr<UIView> view) { view_ = std::move(view); }
    // Moves the finger: the old location becomes the previous one.
    void moveTo(CGPoint windowLocation);
    void setInitialLocation(CGPoint windowLocation) { location_ = previous_ = windowLocation; }

private:
    friend class platform::TouchDelivery;
    friend class platform::TouchDeliveryImpl;
    CGPoint location_{};
    CGPoint previous_{};
    UITouchPhase phase_ = UITouchPhaseBegan;
    std::size_t tapCount_ = 1;
    double timestamp_ = 0;
    std::shared_ptr<UIView> view_;
    std::shared_ptr<UIWindow> window_;

    // Delivery to the view (see the window's event delivery).
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
    std::vector<UITouchPhase> held_;   // phases the view has not been told yet
    bool viewBegan_ = false;          // the view heard touchesBegan
    bool viewCancelled_ = false;      // a recogniser took the touch from the view
    bool viewDone_ = false;           // the view heard its end or cancellation
};

// An event: the touches changing now among all touches on the screen.
enum UIEventType {
    UIEventTypeTouches,
    UIEventTypeMotion,
    UIEventTypeRemoteControl,
    UIEventTypePresses,
};

class UIEvent : public NSObject {
public:
    UIEvent(UIEventType type, UIEventSubtype subtype, double timestamp) : type_(type), subtype_(subtype), timestamp_(timestamp) {}

    UIEventType type() const { return type_; }
    UIEventSubtype subtype() const { return subtype_; }
    double timestamp() const { return timestamp_; }
    // Every touch on the screen while the event is delivered, the changing ones among them.
    const UITouchSet& allTouches() const { return touches_; }
    UITouchSet touchesForView(const std::shared_ptr<UIView>& view) const;
    UITouchSet touchesForWindow(const std::shared_ptr<UIWindow>& window) const;
    UITouchSet touchesForGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) const;

    // For the event source.
    void setAllTouches(UITouchSet touches) { touches_ = std::move(touches); }
    void setTimestamp(double t) { timestamp_ = t; }

private:
    UIEventType type_;
    UIEventSubtype subtype_;
    double timestamp_;
    UITouchSet touches_;
};
