#pragma once
// The fixture of view-layer tests: the virtual clock (see VirtualClockTest) and a visible key
// window the size of the screen, plus fingers to touch it with. Header-only: it is used by
// the test programs that link the view layer.

#include <memory>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/uikit/events/TouchInjector.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "tests/support/VirtualClockTest.h"

namespace kelotest {

class UIKitTest : public VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        window = alloc<UIWindow>();
        window->initWithFrame(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        VirtualClockTest::TearDown();
    }

    // A plain view in the window.
    template <class T = UIView>
    std::shared_ptr<T> addView(const CGRect& frame, const UIViewRef& parent = nullptr) {
        auto view = alloc<T>();
        view->initWithFrame(frame);
        (parent ? parent : UIViewRef(window))->addSubview(view);
        return view;
    }
    // The end of a run-loop turn: layout and drawing of the tree.
    static void commit() { platform::commitViewTree(); }
    // The screen of another phone (points), and the key window the size of it; the settings
    // go back to the default after the test.
    void usePhoneScreen(CGSize size) {
        platform::settings().screenWidth = size.width;
        platform::settings().screenHeight = size.height;
        window->setFrame(UIScreen::mainScreen()->bounds());
    }

    std::shared_ptr<UIWindow> window;
    platform::TouchInjector fingers;
};

}  // namespace kelotest
