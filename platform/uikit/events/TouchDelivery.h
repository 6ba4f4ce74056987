#pragma once
// How touches reach recognisers and views.
//
// A touch belongs to the window and the view that the hit test found at touch-down. For each
// event the window first hands its changing touches to the recognisers of that view and its
// ancestors (those enabled, not finished with the current gesture, and whose delegate accepts
// the touch), deepest first; then to the views, phase by phase, unless a recogniser holds the
// phase back (delaysTouchesBegan / delaysTouchesEnded while it is still Possible) or took the
// touch (cancelsTouchesInView on recognition: the view hears touchesCancelled if it had heard
// the touch begin). Held phases follow once no recogniser holds them. Recognisers that ended or
// failed start again (reset) once their fingers are up; one still Possible with no finger down
// that is not waiting for more fails then.

#include <functional>
#include <memory>

#include "platform/uikit/events/UIGestureRecognizer.h"

class UIWindow;

namespace platform {

class TouchDelivery {
public:
    // The event's touches of this window (UIWindow::sendEvent).
    static void deliver(const std::shared_ptr<UIWindow>& window, const UIEventRef& event);
    // An event from the screen: through the application's sendEvent when an application is
    // installed, else straight to the windows.
    static void dispatch(const UIEventRef& event);
    // Sends the event to each window that has changing touches in it (the end of the
    // application's sendEvent).
    static void sendToWindows(const UIEventRef& event);
    // The application installs its sendEvent here (cleared with the other state between tests).
    static void setApplicationSender(std::function<void(const UIEventRef&)> sender);

    // A recogniser asks for a state (UIGestureRecognizer::setState).
    static void requestState(UIGestureRecognizer& recognizer, UIGestureRecognizerState state);
    // A recogniser was disabled or taken off its view: the gesture stops.
    static void stopRecognizer(UIGestureRecognizer& recognizer);

    // Whether a recogniser takes part in the current gesture.
    static bool isActive(const UIGestureRecognizer& recognizer);
};

}  // namespace platform
