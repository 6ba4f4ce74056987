/*
 * Passes events from outside the app on to the shared application, the touch injector, the scroll
 * views or the navigation stack, and keeps no state of its own between calls.
 */
#include "platform/host/AppEvents.h"

#include <memory>

#include "platform/host/ControllerPath.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/events/TouchInjector.h"
#include "platform/uikit/scroll/UIScrollView.h"

namespace platform {

void sendAppEvent(AppEvent event) {
    auto app = UIApplication::sharedApplication();
    switch (event) {
        case AppEvent::Background: app->enterBackground(); break;
        case AppEvent::Foreground: app->enterForeground(); break;
        case AppEvent::Terminate:
            app->enterBackground();
            app->terminate();
            break;
        case AppEvent::MemoryWarning: app->receiveMemoryWarning(); break;
    }
}

void shakeDevice() { TouchInjector::shake(); }

bool tapStatusBar() { return UIScrollView::scrollVisibleScrollViewToTop(); }

bool goBack() {
    auto nav = controllerPath().navigation;
    // A stack of one has only its root, so sizes 0 and 1 answer false before anything is popped.
    if (!nav || nav->viewControllers().size() < 2) return false;
    // Only the stack's own top goes back; a controller presented over it keeps its place.
    if (controllerPath().top != nav->topViewController()) return false;
    // A null result is passed on as false.
    return nav->goBackAnimated(true) != nullptr;
}

}  // namespace platform
