#include "platform/host/AppEvents.h"

#include <memory>

#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

namespace {

constexpr const char* kWillResignActive = "UIApplicationWillResignActiveNotification";
constexpr const char* kDidEnterBackground = "UIApplicationDidEnterBackgroundNotification";
constexpr const char* kWillEnterForeground = "UIApplicationWillEnterForegroundNotification";
constexpr const char* kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
constexpr const char* kWillTerminate = "UIApplicationWillTerminateNotification";
constexpr const char* kDidReceiveMemoryWarning = "UIApplicationDidReceiveMemoryWarningNotification";

struct State {
    AppEventHandler handler;
    bool background = false;
};

State& state() {
    static State s;
    static const bool registered = [] {
        onEveryUIKitReset([] { state() = State(); });
        return true;
    }();
    (void)registered;
    return s;
}

void post(const char* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr); }

void postNotifications(AppEvent event) {
    State& s = state();
    switch (event) {
        case AppEvent::Background:
            if (s.background) return;
            s.background = true;
            post(kWillResignActive);
            post(kDidEnterBackground);
            break;
        case AppEvent::Foreground:
            if (!s.background) return;
            s.background = false;
            post(kWillEnterForeground);
            post(kDidBecomeActive);
            break;
        case AppEvent::Terminate:
            postNotifications(AppEvent::Background);
            post(kWillTerminate);
            break;
        case AppEvent::MemoryWarning: post(kDidReceiveMemoryWarning); break;
    }
}

}  // namespace

void setAppEventHandler(AppEventHandler handler) { state().handler = std::move(handler); }

void sendAppEvent(AppEvent event) {
    if (auto handler = state().handler) {
        handler(event);
    } else {
        postNotifications(event);
    }
}

void shakeDevice() {
    std::shared_ptr<UIResponder> target = UIResponder::currentFirstResponder();
    if (!target) target = UIWindow::keyWindow();
    if (!target) return;
    auto event = std::make_shared<UIEvent>(UIEventTypeMotion, UIEventSubtypeMotionShake, CACurrentMediaTime());
    target->motionBegan(UIEventSubtypeMotionShake, event);
    target->motionEnded(UIEventSubtypeMotionShake, event);
}

}  // namespace platform
