#pragma once
// The fixture of view-layer tests: the virtual clock (see VirtualClockTest) and a visible key
// window the size of the screen, plus fingers to touch it with. Header-only: it is used by
// the test programs that link the view layer.

#include <memory>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/controls/UILabel.h"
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
    // Whether a label draws all of its text in its bounds: no "…", no line left out.
    static ::testing::AssertionResult showsWholeText(const UILabel& label) {
        auto drawn = label.textLayoutInRect(label.bounds());
        if (!drawn) return ::testing::AssertionFailure() << "no text";
        for (const auto& line : drawn->layout->lines()) {
            if (line.truncated) return ::testing::AssertionFailure() << "\"" << label.text() << "\" ends in \"…\"";
        }
        if (drawn->layout->visibleRange().length < drawn->layout->length())
            return ::testing::AssertionFailure() << "\"" << label.text() << "\" shows " << drawn->layout->visibleRange().length << " of "
                                                 << drawn->layout->length() << " characters";
        if (drawn->layout->size().height > label.bounds().size.height + 0.5)
            return ::testing::AssertionFailure() << "\"" << label.text() << "\" needs " << drawn->layout->size().height << " pt of "
                                                 << label.bounds().size.height;
        return ::testing::AssertionSuccess();
    }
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
