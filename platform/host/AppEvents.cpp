#include "platform/host/AppEvents.h"

#include <memory>

#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIWindow.h"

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

void shakeDevice() {
    std::shared_ptr<UIResponder> target = UIResponder::currentFirstResponder();
    if (!target) target = UIWindow::keyWindow();
    if (!target) return;
    auto event = std::make_shared<UIEvent>(UIEventTypeMotion, UIEventSubtypeMotionShake, CACurrentMediaTime());
    target->motionBegan(UIEventSubtypeMotionShake, event);
    target->motionEnded(UIEventSubtypeMotionShake, event);
}

bool tapStatusBar() { return UIScrollView::scrollVisibleScrollViewToTop(); }

}  // namespace platform
