/*
 * Drives one banner per test on a clock that the test moves by hand, and checks whether it is up,
 * which text it carries and when it goes. Many checks stand just before or just after a boundary,
 * and those that follow a slide out allow 0.01 seconds more than kSlideDuration so that the
 * completion has run. Taps go through simulated fingers at screen points, so they also cover the
 * area that the banner's window takes.
 */
#include "platform/uikit/extras/StatusBarBanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIWindow.h"
#include "tests/support/UIKitTest.h"

namespace {

class StatusBarBannerTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        banner = alloc<StatusBarBanner>();
    }
    void TearDown() override {
        banner.reset();
        UIKitTest::TearDown();
    }
    // The window is null until the first display, so it is tested before isHidden is asked.
    bool up() const { return banner->isShowing() && banner->window() && !banner->window()->isHidden(); }
    // Taps wait for the slide in to end.
    void tapBanner() {
        advance(StatusBarBanner::kSlideDuration);
        commit();
        fingers.tap(CGPointMake(100, 10));
    }
    StatusBarBannerRef banner;
};

TEST_F(StatusBarBannerTest, AMessageStaysForItsDurationThenSlidesAway) {
    EXPECT_FALSE(banner->isShowing());
    EXPECT_EQ(banner->message(), "");
    banner->displayMessage("您有新的上班顺路订单", 2.5);
    ASSERT_TRUE(up());
    EXPECT_EQ(banner->message(), "您有新的上班顺路订单");
    EXPECT_EQ(banner->window()->windowLevel(), StatusBarBanner::kWindowLevel);
    EXPECT_GT(banner->window()->windowLevel(), UIWindowLevelStatusBar);
    EXPECT_EQ(banner->window()->frame(), CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 20));
    // The app's key window stays key.
    EXPECT_TRUE(window->isKeyWindow());
    // The slide in is still running, but the frame holds its final value from the start.
    EXPECT_EQ(banner->label()->frame().origin.y, 0);

    // Stops just short of the end at 2.5 seconds; the next step passes it, at 2.51.
    advance(2.49);
    EXPECT_TRUE(up());
    advance(0.02);  // the slide out begins
    advance(StatusBarBanner::kSlideDuration + 0.01);
    EXPECT_FALSE(banner->isShowing());
    EXPECT_TRUE(banner->window()->isHidden());
    // It shows again from the top.
    banner->displayMessage("again", 1);
    EXPECT_TRUE(up());
    EXPECT_EQ(banner->message(), "again");
}

TEST_F(StatusBarBannerTest, ANewMessageReplacesTheTextAndGetsItsFullDuration) {
    banner->displayMessage("first", 2.5);
    advance(2.0);
    // Sent at 2.0, so it ends at 4.5, where the first message would have ended at 2.5. The checks
    // that follow stand at 3.0 and 4.49.
    banner->displayMessage("second", 2.5);
    EXPECT_EQ(banner->message(), "second");
    // The first message's end passes without effect.
    advance(1.0);
    EXPECT_TRUE(up());
    advance(1.49);
    EXPECT_TRUE(up());
    advance(0.02 + StatusBarBanner::kSlideDuration + 0.01);
    EXPECT_FALSE(banner->isShowing());

    // A message during the slide out keeps the banner up.
    banner->displayMessage("third", 1);
    // Halfway through the slide out, at 1.125 seconds. The 0.25 seconds after the next message
    // pass the moment at which that slide out would have hidden the window.
    advance(1.0 + StatusBarBanner::kSlideDuration / 2);
    banner->displayMessage("fourth", 1);
    advance(StatusBarBanner::kSlideDuration);
    EXPECT_TRUE(up());
    EXPECT_EQ(banner->message(), "fourth");
}

TEST_F(StatusBarBannerTest, OddDurations) {
    // The delay becomes 0, so the timer and the slide out of 0.25 seconds both fit into the 0.26
    // seconds allowed.
    banner->displayMessage("nan", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(up());
    advance(StatusBarBanner::kSlideDuration + 0.01);
    EXPECT_FALSE(banner->isShowing());

    banner->displayMessage("negative", -3);
    advance(StatusBarBanner::kSlideDuration + 0.01);
    EXPECT_FALSE(banner->isShowing());

    banner->displayMessage("forever", std::numeric_limits<double>::infinity());
    advance(3600);
    EXPECT_TRUE(up());
    banner->dismiss(false);
    EXPECT_FALSE(banner->isShowing());
    EXPECT_TRUE(banner->window()->isHidden());
}

TEST_F(StatusBarBannerTest, DismissAnimatedOrAtOnce) {
    banner->dismiss();  // nothing up: nothing happens
    EXPECT_FALSE(banner->isShowing());
    // dismiss returns before any view is made.
    EXPECT_EQ(banner->window(), nullptr);

    banner->displayMessage("a", 2.5);
    banner->dismiss(true);
    EXPECT_TRUE(banner->isShowing());  // sliding out
    advance(StatusBarBanner::kSlideDuration + 0.01);
    EXPECT_FALSE(banner->isShowing());
    // The timed end of the dismissed message finds nothing to do, even after a new one.
    banner->displayMessage("b", 5);
    // "b" starts at 0.26, so this reaches 3.26: past 2.5, when the timer of "a" fires, and before
    // 5.26, when "b" ends.
    advance(3);
    EXPECT_TRUE(up());

    banner->dismiss(false);
    EXPECT_FALSE(up());
}

TEST_F(StatusBarBannerTest, TapsRunTheNewestHandlerOrDismiss) {
    int first = 0;
    int second = 0;
    banner->displayMessage("one", 2.5);
    banner->setTapHandler([&] { ++first; });
    banner->displayMessage("two", 2.5);
    // Dismisses without animation, so isShowing is already false right after the tap.
    banner->setTapHandler([this, &second] {
        ++second;
        banner->dismiss(false);
    });
    tapBanner();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(banner->isShowing());

    // A tap outside the banner reaches the app's window, not the banner.
    banner->displayMessage("three", 2.5);
    commit();
    // y 200 is far below the banner's window, which is 20 points high.
    fingers.tap(CGPointMake(100, 200));
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(up());

    // Without a handler a tap takes the banner away.
    banner->setTapHandler(nullptr);
    // About half a second of the 2.5 passes up to the last check, so it is the tap that ends the
    // banner and not its timer.
    tapBanner();
    advance(StatusBarBanner::kSlideDuration + 0.01);
    EXPECT_FALSE(banner->isShowing());
}

TEST_F(StatusBarBannerTest, StyleAppliesToTheLabelBeforeAndAfterItIsMade) {
    banner->setLabelBackgroundColor(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1));
    banner->displayMessage("styled", 2.5);
    EXPECT_TRUE(banner->label()->backgroundColor()->isEqual(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1).get()));
    // No text colour has been set, so the default stands beside the chosen background.
    EXPECT_TRUE(banner->label()->textColor()->isEqual(UIColor::whiteColor().get()));
    banner->setLabelTextColor(UIColor::redColor());
    banner->setLabelFont(UIFont::boldSystemFontOfSize(14));
    EXPECT_TRUE(banner->label()->textColor()->isEqual(UIColor::redColor().get()));
    EXPECT_EQ(banner->label()->font()->pointSize(), 14);
}

}  // namespace
