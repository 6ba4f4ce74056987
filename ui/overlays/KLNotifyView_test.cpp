// Toasts and loading boxes over the window, on the virtual clock: their boxes, where they sit,
// how one replaces another, the timed hide that a replacement cancels, and the layer that takes
// every touch while anything is up.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/base/RecentRecord.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIWindow.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLActivityIndicatorView.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// The expected positions rest on a window of 375 x 667, whose 40 % line lies at 266.8.
class KLNotifyViewTest : public kelotest::UIDriverTest {
protected:
    static std::shared_ptr<KLNotifyViewManager> manager() { return KLNotifyViewManager::defaultManager(); }
    // Returned by value, so a test can still look at a box after the manager has dropped it.
    static KLNotifyViewRef shown() { return manager()->displayAlert(); }
    // Reads the hidden flag of the layer, not of its window; the manager switches the two
    // together.
    bool layerUp() const { return !manager()->backgroundView()->isHidden(); }

    // A screen under the overlays: a title and a button that counts its taps.
    void addScreen() {
        window->setBackgroundColor(KLPalette::pageBackground());
        auto title = addView<UILabel>(CGRectMake(0, 64, 375, 44));
        title->setText("订单列表");
        title->setTextAlignment(NSTextAlignmentCenter);
        button = UIButton::buttonWithType(UIButtonTypeCustom);
        // The button spans 240 to 284 in height, across the line on which boxes are centred, so a
        // box sits right in front of it.
        button->setFrame(CGRectMake(100, 240, 175, 44));
        button->setBackgroundColor(KLPalette::accent());
        button->setTitle("提交", UIControlStateNormal);
        button->addAction([this](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++taps; },
                          UIControlEventTouchUpInside);
        window->addSubview(button);
    }

    std::shared_ptr<UIButton> button;
    int taps = 0;
};

TEST_F(KLNotifyViewTest, AToastIsWhiteTextOnADarkBoxOverTheWindowForTwoSeconds) {
    addScreen();
    KLNotifyView::showMessage("网络不给力哦");
    auto toast = shown();
    ASSERT_TRUE(toast);
    const auto& label = toast->messageLabel();
    EXPECT_EQ(label->text(), "网络不给力哦");
    EXPECT_TRUE(label->textColor()->isEqual(UIColor::whiteColor().get()));
    EXPECT_EQ(label->font()->pointSize(), 16);
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->textAlignment(), NSTextAlignmentCenter);
    // Measures the text again under the limits makeMessageLabel uses, so the expected sizes follow
    // the font and not fixed numbers.
    const CGRect text = label->textRectForBoundsLimitedToNumberOfLines(CGRectMake(0, 0, 375 - 60, 667), 0);
    EXPECT_EQ(label->frame(), CGRectMake(15, 15, text.size.width, text.size.height));
    // The 30 is the margin of 15 on both sides.
    EXPECT_EQ(toast->bounds().size, CGSizeMake(text.size.width + 30, text.size.height + 30));
    EXPECT_TRUE(toast->backgroundColor()->isEqual(UIColor::colorWithWhite(0.1, 0.65).get()));
    EXPECT_EQ(toast->layer()->cornerRadius(), 4);
    EXPECT_EQ(toast->showTime(), 2);
    EXPECT_EQ(toast->center(), CGPointMake(375 * 0.5, 667 * 0.4));
    EXPECT_EQ(manager()->backgroundView()->frame(), window->bounds());
    auto layerWindow = manager()->layerWindow();
    ASSERT_TRUE(layerWindow);
    EXPECT_EQ(layerWindow->frame(), window->frame());
    EXPECT_EQ(UIWindow::visibleWindows().back(), layerWindow) << "in front of every screen";
    EXPECT_EQ(UIWindow::keyWindow(), window) << "the screen's window keeps the keyboard and the key role";
    EXPECT_TRUE(shows("网络不给力哦"));
    check(ui.screenshot(kelotest::testOutputPath("ui", "toast-over-screen.png")));

    // 1.99 and then 0.02 more bracket the 2 s closely: the toast must be there just before its
    // time and gone just after.
    advance(1.99);
    EXPECT_TRUE(shows("网络不给力哦"));
    advance(0.02);
    EXPECT_FALSE(shows("网络不给力哦"));
    EXPECT_EQ(shown(), nullptr);
    EXPECT_FALSE(layerUp());
    // The local pointer keeps the toast alive, so this proves that it was taken out of the layer
    // and not merely released.
    EXPECT_EQ(toast->superview(), nullptr);
    EXPECT_TRUE(layerWindow->isHidden());
}

// A screen presented while a toast shows (the login screen after a phone-number change) comes
// up under the toast, which stays readable until its time is up.
TEST_F(KLNotifyViewTest, AScreenPresentedAfterTheToastStaysUnderIt) {
    auto root = alloc<UIViewController>();
    root->init();
    // Presenting needs a controller that is already in the window, hence a root before the toast
    // goes up.
    window->setRootViewController(root);
    ui.settle();
    KLNotifyView::showMessage("更换手机号成功！为保证账号安全，请重新登录。");
    auto cover = alloc<UIViewController>();
    cover->init();
    cover->view()->setBackgroundColor(UIColor::whiteColor());
    root->presentViewController(cover, true);
    ui.settle();
    ASSERT_EQ(root->presentedViewController(), cover);
    // Taken once and kept, because shown() is null by the time the same spot is tested again at
    // the end. (10, 10) lies in the toast's margin, outside its label.
    const CGPoint middle = shown()->convertPointToView(CGPointMake(10, 10), static_cast<const UIView*>(nullptr));
    EXPECT_TRUE(platform::UIDriver::isVisible(*shown()));
    EXPECT_EQ(UIWindow::hitTestScreen(middle, nullptr).first, manager()->layerWindow());
    EXPECT_TRUE(shows("更换手机号成功！为保证账号安全，请重新登录。"));
    check(ui.screenshot(kelotest::testOutputPath("ui", "toast-over-presented-screen.png")));
    // Longer than the whole show time, so it is enough however much of it has already passed.
    advance(2.01);
    EXPECT_FALSE(shows("更换手机号成功！为保证账号安全，请重新登录。"));
    // The same spot now belongs to the screen's window, as the hidden layer window no longer takes
    // part in hit testing.
    EXPECT_EQ(UIWindow::hitTestScreen(middle, nullptr).first, window);
}

TEST_F(KLNotifyViewTest, ALongTextWrapsAtTheWindowWidthLessSixtyAroundTheFortyPercentLine) {
    std::string text;
    // Six copies make 102 characters. At about 16 points each that is some 1630 points of text,
    // more than five lines of 315.
    for (int i = 0; i < 6; ++i) text += "您的订单已被车主抢单，请尽快支付。";
    KLNotifyView::showMessage(text);
    auto toast = shown();
    ASSERT_TRUE(toast);
    EXPECT_LE(toast->messageLabel()->frame().size.width, 375 - 60);
    // 19 characters of 16 points fill 304 of the 315, and a twentieth no longer fits; the slack of
    // 20 covers that remainder.
    EXPECT_GT(toast->messageLabel()->frame().size.width, 375 - 60 - 20) << "the lines fill the width";
    const CGFloat lineHeight = UIFont::systemFontOfSize(16)->lineHeight();
    EXPECT_GT(toast->frame().size.height, 3 * lineHeight) << "several lines";
    EXPECT_NEAR(CGRectGetMinY(toast->frame()) + toast->frame().size.height / 2, 667 * 0.4, 0.5);
    // Together with the next check this shows that the box reaches more than a line above and
    // below the 40 % line, so it is centred there and does not start or end there.
    EXPECT_LT(CGRectGetMinY(toast->frame()), 667 * 0.4 - lineHeight);
    EXPECT_GT(CGRectGetMaxY(toast->frame()), 667 * 0.4 + lineHeight);
}

TEST_F(KLNotifyViewTest, LoadingBoxes) {
    struct Case {
        const char* name;
        std::function<void()> show;
        bool label;
        bool clear;
    };
    // An empty message still counts as a message and gets a label; nullopt and the clear box are
    // the cases without one.
    const Case cases[] = {
        {"message", [] { KLNotifyView::showLoading(std::string("正在提交...")); }, true, false},
        {"empty message", [] { KLNotifyView::showLoading(std::string()); }, true, false},
        {"spinner alone", [] { KLNotifyView::showLoading(std::nullopt); }, false, false},
        {"clear", [] { KLNotifyView::showClearLoading(); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        // The cast gives null for a plain toast, so the assertion also checks the kind of box.
        auto box = std::dynamic_pointer_cast<KLNotifyLoadingView>(shown());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->showTime(), 999);
        EXPECT_EQ(box->layer()->cornerRadius(), 4);
        ASSERT_TRUE(box->indicator());
        EXPECT_TRUE(box->indicator()->isAnimating());
        EXPECT_EQ(box->indicator()->bounds().size, CGSizeMake(40, 40));
        EXPECT_TRUE(box->backgroundColor()->isEqual(
            (c.clear ? UIColor::clearColor() : UIColor::colorWithWhite(0.1, 0.65)).get()));
        EXPECT_EQ(box->center(), CGPointMake(375 * 0.5, 667 * 0.4));
        EXPECT_EQ(static_cast<bool>(box->messageLabel()), c.label);
        if (c.label) {
            const CGSize text = box->messageLabel()->frame().size;
            const CGFloat w = text.width + 30;
            // 75 is the spinner's 40 and the 35 of gaps around it.
            EXPECT_EQ(box->bounds().size, CGSizeMake(w, text.height + 75));
            // The spinner's centre lies at the margin of 15 plus half of its 40.
            EXPECT_EQ(box->indicator()->center(), CGPointMake(w / 2, 35));
            // 15 of margin, 40 of spinner and 5 of gap make 60.
            EXPECT_EQ(CGRectGetMinY(box->messageLabel()->frame()), 60) << "5 under the spinner";
            EXPECT_EQ(CGRectGetMidX(box->messageLabel()->frame()), w / 2);
        } else {
            EXPECT_EQ(box->bounds().size, CGSizeMake(70, 70));
            EXPECT_EQ(box->indicator()->center(), CGPointMake(35, 35));
        }
        // Ends each case with nothing up, and shows that hideLoading recognises all four boxes.
        KLNotifyView::hideLoading();
        EXPECT_EQ(shown(), nullptr);
        EXPECT_FALSE(layerUp());
    }
}

TEST_F(KLNotifyViewTest, TheClearSpinnerIsOrangeAndTheOtherWhite) {
    KLNotifyView::showClearLoading();
    // Kept in a local because the next show replaces this box; its spinner image can still be read
    // once it is off the screen.
    auto clear = std::dynamic_pointer_cast<KLNotifyLoadingView>(shown());
    KLNotifyView::showLoading(std::nullopt);
    auto white = std::dynamic_pointer_cast<KLNotifyLoadingView>(shown());
    ASSERT_TRUE(clear && white);
    auto topOfRing = [](const KLNotifyLoadingView& box) {
        const auto& image = box.indicator()->contentImage()->image();
        // The point (20, 3) is the middle of the 40-point spinner, 3 below its top edge. Pixels
        // are counted at the image's scale, so at scale 2 the one read is (40, 6).
        return platform::pixelAt(image->CGImage(), static_cast<int>(20 * image->scale()),
                                 static_cast<int>(3 * image->scale()));
    };
    const auto orange = topOfRing(*clear);
    EXPECT_EQ(orange.r, 255);
    EXPECT_NEAR(orange.g, 139, 3);
    EXPECT_NEAR(orange.b, 15, 3);
    const auto plain = topOfRing(*white);
    EXPECT_EQ(plain.r, 255);
    EXPECT_EQ(plain.g, 255);
    EXPECT_EQ(plain.b, 255);
}

TEST_F(KLNotifyViewTest, WhateverComesNextReplacesWhatIsUpAndGetsItsFullTime) {
    // A second toast within 2 s replaces the first and stays its own 2 s.
    KLNotifyView::showMessage("已发送");
    // The first toast is due to end at 2 s and the second, shown at 1 s, at 3 s. The clock then
    // stops at 2.5, between the two, and at 3.01, after both.
    advance(1);
    KLNotifyView::showMessage("已取消");
    EXPECT_FALSE(shows("已发送"));
    advance(1.5);
    EXPECT_TRUE(shows("已取消")) << "the first one's time does not end the second";
    advance(0.51);
    EXPECT_EQ(shown(), nullptr);
    // The replaced toast is listed too, because a text is recorded when it is shown and not when
    // its time is up.
    EXPECT_EQ(manager()->shownMessages(), (std::vector<std::string>{"已发送", "已取消"}));

    // A toast replaces a loading box; the caller's hideLoading then leaves the toast alone.
    KLNotifyView::showLoading(std::string("加载中"));
    KLNotifyView::showMessage("支付失败");
    EXPECT_FALSE(shows("加载中"));
    // Stands for a completion that reports its result first and ends the loading box afterwards.
    KLNotifyView::hideLoading();
    EXPECT_TRUE(shows("支付失败"));
    EXPECT_TRUE(layerUp());
    advance(2.01);
    EXPECT_FALSE(shows("支付失败"));

    // A loading box hidden after 3 s leaves no timed hide behind for the next one.
    KLNotifyView::showLoading(std::nullopt);
    advance(3);
    KLNotifyView::hideLoading();
    // The first box was due to end 999 s after its show. 3 and 995 bring the clock to 998 for the
    // second box, and the next 1.5 carry it past 999 while that box is up.
    advance(995);
    KLNotifyView::showLoading(std::nullopt);
    advance(1.5);
    KLNotifyView::showMessage("已保存");
    // Stops 0.1 s before the toast's end, so that the loading box below goes up with the toast's
    // timed hide still pending.
    advance(1.9);
    EXPECT_TRUE(shows("已保存"));
    KLNotifyView::showLoading(std::nullopt);
    // Passes the moment at which the replaced toast was due to end, which must not take the
    // loading box with it.
    advance(10);
    EXPECT_TRUE(shown()) << "the loading box stays";

    // hide removes anything; nothing shown keeps the layer hidden.
    KLNotifyView::hide();
    EXPECT_EQ(shown(), nullptr);
    // With nothing up, both kinds of hide have to leave the layer as it is.
    KLNotifyView::hide();
    KLNotifyView::hideLoading();
    EXPECT_FALSE(layerUp());
}

// A reply without a message draws no empty box, takes no touch and leaves a toast that is up
// its own time.
TEST_F(KLNotifyViewTest, ABlankTextIsNoToast) {
    addScreen();
    for (const char* blank : {"", " ", "\n", " \t\r\n "}) {
        SCOPED_TRACE(std::string("\"") + blank + "\"");
        KLNotifyView::showMessage(blank);
        EXPECT_EQ(shown(), nullptr);
        EXPECT_FALSE(layerUp());
        // One tap for each blank text, which gives the count of 4 checked after the loop.
        ui.tap(button);
    }
    EXPECT_EQ(taps, 4) << "the screen keeps its touches";
    KLNotifyView::showMessage("已保存");
    advance(1.5);
    // The blank text arrives 1.5 s into the toast. Had it replaced the toast, the text would be
    // gone at once; had it restarted the time, the toast would still be up at 2.01 s.
    KLNotifyView::showMessage("");
    EXPECT_TRUE(shows("已保存"));
    advance(0.51);
    EXPECT_EQ(shown(), nullptr);
    // None of the blank texts, nor the empty one just above, left an entry.
    EXPECT_EQ(manager()->shownMessages(), std::vector<std::string>{"已保存"});
    KLNotifyView::showMessage(" 好 ");
    ASSERT_TRUE(shown()) << "text with spaces around it is shown";
    // Blank characters matter for the test of emptiness alone; a text that passes it is shown
    // untrimmed.
    EXPECT_EQ(shown()->message(), " 好 ");
}

// A long session keeps the newest toasts' texts only, and still counts them all.
TEST_F(KLNotifyViewTest, TheRecordOfShownToastsKeepsTheNewest) {
    // Eight more than the record holds, so numbers 0 to 7 drop out and 8 is the oldest left,
    // whatever the limit is.
    const std::size_t kShown = platform::kRecentRecordKept + 8;
    // The clock does not move between the shows, so each toast replaces the one before it at once
    // and is still counted.
    for (std::size_t i = 0; i < kShown; ++i) KLNotifyView::showMessage("第" + std::to_string(i) + "条");
    const auto& kept = manager()->shownMessages();
    ASSERT_EQ(kept.size(), platform::kRecentRecordKept);
    EXPECT_EQ(kept.front(), "第8条");
    EXPECT_EQ(kept.back(), "第" + std::to_string(kShown - 1) + "条");
    EXPECT_EQ(manager()->shownCount(), kShown);
}

TEST_F(KLNotifyViewTest, ShowTimesThatAreNoLengthOfTime) {
    struct Case {
        double showTime;
        bool upAfterAnHour;
    };
    // The first three end at the next turn of the run loop, NaN included; the last two are more
    // than the timer can count and have to stay up.
    const Case cases[] = {
        {-5, false},
        {std::nan(""), false},
        {0, false},
        {1e300, true},
        {INFINITY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showTime);
        auto toast = alloc<KLNotifyView>();
        toast->initWithMessage("提示");
        // Has to follow initWithMessage, which sets the time to 2.
        toast->setShowTime(c.showTime);
        toast->show();
        // Checked before the clock moves: even a toast with no time left is up until the run loop
        // turns.
        EXPECT_EQ(shown(), toast);
        advance(3600);
        EXPECT_EQ(shown() == toast, c.upAfterAnHour);
        // Clears away the two toasts that outlast the hour; for the others there is nothing left
        // to remove.
        KLNotifyView::hide();
    }
}

TEST_F(KLNotifyViewTest, TheLayerTakesEveryTouchWhileABoxIsUp) {
    addScreen();
    // A first tap with nothing up proves that the button works, so a missing count later can be
    // put down to the layer.
    ui.tap(button);
    EXPECT_EQ(taps, 1);

    KLNotifyView::showLoading(std::string("正在提交..."));
    ui.settle();
    check(ui.screenshot(kelotest::testOutputPath("ui", "loading-over-screen.png")));
    ui.tap(button);
    ui.tap(CGPointMake(20, 600));
    EXPECT_EQ(taps, 1) << "nothing beneath the loading box responds";
    KLNotifyView::hideLoading();
    ui.tap(button);
    EXPECT_EQ(taps, 2);

    KLNotifyView::showMessage("请先登录");
    ui.tap(button);
    EXPECT_EQ(taps, 2) << "nor beneath a toast";
    EXPECT_TRUE(shows("请先登录")) << "a tap does not end the toast";
    // No slack is added here: once the full 2 s have gone by, the toast must be gone and the
    // button reachable.
    advance(2);
    ui.tap(button);
    EXPECT_EQ(taps, 3);
}

// Without a key window when the manager is first used, a show takes the size of the key
// window there is then.
class KLNotifyViewWithoutWindowTest : public kelotest::VirtualClockTest {};

TEST_F(KLNotifyViewWithoutWindowTest, AManagerMadeBeforeAnyWindowTakesTheKeyWindowsSizeAtTheShow) {
    // The first use runs init, which fits the layer to the screen because there is no key window
    // yet.
    auto manager = KLNotifyViewManager::defaultManager();
    EXPECT_TRUE(manager->layerWindow()->isHidden());
    auto window = alloc<UIWindow>();
    window->initWithFrame(CGRectMake(0, 0, 320, 480));
    // The key window appears after the manager, so its size can reach the layer just through the
    // attachLayer call that showNotify makes.
    window->makeKeyAndVisible();
    KLNotifyView::showMessage("已复制");
    EXPECT_EQ(manager->backgroundView()->superview(), manager->layerWindow());
    EXPECT_EQ(manager->layerWindow()->frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_FALSE(manager->layerWindow()->isHidden());
    EXPECT_EQ(manager->backgroundView()->frame(), CGRectMake(0, 0, 320, 480));
    // Half of 320 is 160 and 40 % of 480 is 192, so the centre too follows the new window and not
    // the size taken at init.
    EXPECT_EQ(manager->displayAlert()->center(), CGPointMake(160, 192));
    EXPECT_TRUE(platform::UIDriver::isVisible(*manager->displayAlert()));
}

}  // namespace
