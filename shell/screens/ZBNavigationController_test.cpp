// The navigation controller's left item: the back arrow after a -16 space, wired to the screen,
// and kind 2 leaving the left side empty without a back button.

#include <gtest/gtest.h>

#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/screens/ZBNavigationController.h"
#include "tests/support/UIKitTest.h"

namespace {

// Counts the calls of its action, so that a test can see whether the button really reaches its
// target.
class BackCounter : public UIViewController {
public:
    void back() { ++backs; }
    int backs = 0;
};

class ZBNavigationControllerTest : public kelotest::UIKitTest {};

// One screen goes through kinds 0, 1 and 2 in turn, so the empty list at the end shows that kind 2
// removes the cross left by kind 1.
TEST_F(ZBNavigationControllerTest, LeftItems) {
    auto screen = alloc<BackCounter>();
    screen->init();
    EXPECT_FALSE(ZBNavigationController::setNavigationBarLeftItem(0, nullptr, SEL("back", &BackCounter::back)));

    auto button = ZBNavigationController::setNavigationBarLeftItem(0, screen, SEL("back", &BackCounter::back));
    ASSERT_TRUE(button);
    const auto& items = screen->navigationItem()->leftBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->width(), -16);
    // The custom view is the holder around the button, not the button itself, so both frames are
    // checked.
    ASSERT_TRUE(items[1]->customView());
    EXPECT_EQ(items[1]->customView()->frame(), CGRectMake(0, 0, 44, 44));
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 44, 44));
    EXPECT_EQ(button->imageForState(UIControlStateNormal), UIImage::imageNamed("f5_icon_arrow_left"));
    EXPECT_EQ(button->imageForState(UIControlStateHighlighted), UIImage::imageNamed("f5_icon_arrow_left_press"));
    EXPECT_EQ(button->imageEdgeInsets().left, -1);
    EXPECT_TRUE(button->isExclusiveTouch());
    // Sends the event straight to the button's targets without a touch; the count going from 0 to
    // 1 shows that the action is wired to this event exactly once.
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->backs, 1);

    auto close = ZBNavigationController::setNavigationBarLeftItem(1, screen, SEL("back", &BackCounter::back));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->imageForState(UIControlStateNormal), UIImage::imageNamed("webview_icon_close"));
    EXPECT_EQ(close->imageEdgeInsets().left, -5);

    EXPECT_FALSE(ZBNavigationController::setNavigationBarLeftItem(2, screen, SEL("back", &BackCounter::back)));
    EXPECT_TRUE(screen->navigationItem()->leftBarButtonItems().empty());
    EXPECT_TRUE(screen->navigationItem()->hidesBackButton());
}

}  // namespace
