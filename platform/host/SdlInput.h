#pragma once
// The window's input as the app sees it. Works on SDL events alone (no window needed), so it
// can be fed made-up events.
//
// - The left mouse button is one finger: press, drag and release become a touch's began,
//   moved and ended at the pointer (window coordinates divided by the window's scale give
//   screen points), through hit testing like any touch. Losing the window's focus cancels it.
//   A click on the status bar is a tap on the status bar (AppEvents.h), and a click on a command
//   of the edit menu's bubble chooses it; neither is a touch.
// - The wheel drags what can be dragged under the pointer (the nearest view there with an
//   enabled pan gesture recogniser, as scroll views have): a finger goes down at the pointer,
//   moves 40 points per notch (wheel up moves it down, as pulling the content down does), and
//   lifts once the wheel has rested for 0.15 s, held still long enough to leave no fling.
// - Ctrl with the wheel pinches what can be pinched under the pointer (the nearest view there
//   with an enabled pinch gesture recogniser, as the map has): two fingers go down 100 points
//   apart on either side of the pointer, each notch up spreads them by a tenth (down brings
//   them together), and they lift once the wheel has rested for 0.15 s.
// - Typing goes to the first responder's text input (TextInput.h): text input events insert
//   text (or commit the composition), editing events set the composition (marked text),
//   Backspace deletes and Return inserts "\n" unless a composition is in progress.
// - Escape goes back (the back button of the navigation stack on top). Keys with Ctrl: B sends
//   the app to the background, F brings it back, M warns of low memory, S shakes the phone.
// - Closing the window (or quitting) asks the host to end the app.

#include <optional>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/events/TouchInjector.h"

union SDL_Event;

namespace platform {

class SdlInput {
public:
    enum class Outcome {
        Ignored,  // nothing the app sees
        Handled,  // the app may have changed
        Quit,     // the window was closed
    };

    // Window coordinates per screen point (1 or 2).
    void setWindowScale(double scale) { scale_ = scale > 0 ? scale : 1; }
    double windowScale() const { return scale_; }

    Outcome handle(const SDL_Event& event);
    // Lifts the wheel's finger once the wheel rested; call at least by nextDeadline().
    bool tick(double now);
    // When tick() has work next (monotonic seconds), if at all.
    std::optional<double> nextDeadline() const;
    // Whether typing has somewhere to go.
    bool wantsTextInput() const;

    // Screen points of a window position.
    CGPoint screenPoint(double windowX, double windowY) const { return {windowX / scale_, windowY / scale_}; }

    static constexpr double kWheelStep = 40;
    static constexpr double kWheelRest = 0.15;
    static constexpr double kPinchStart = 100;
    static constexpr double kPinchStep = 1.1;

private:
    Outcome wheel(CGPoint at, double dx, double dy);
    Outcome pinchWheel(CGPoint at, double dy);
    Outcome key(const SDL_Event& event);
    void noteCtrl(const SDL_Event& event);

    double scale_ = 1;
    TouchInjector fingers_;
    std::optional<TouchInjector::Finger> mouse_;
    std::optional<TouchInjector::Finger> wheel_;
    CGPoint wheelAt_{};  // where the wheel's finger is
    double lastWheel_ = 0;
    std::optional<std::pair<TouchInjector::Finger, TouchInjector::Finger>> pinch_;
    CGPoint pinchAt_{};
    double pinchSpread_ = kPinchStart;
    bool composing_ = false;
    bool ctrlHeld_ = false;
    bool statusBarPress_ = false;
    std::optional<std::string> menuPress_;
};

}  // namespace platform
