// Loading overlays: the spinner box with and without a message, one box per view, touches
// while it is up and after; and the older HUD set: its styles, its countdown, its dot ring and
// the action sheet that closes on a tap above it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/JRIndicatorView.h"
#include "ui/UIView+Loading.h"
#include "ui/ZBActionSheet.h"
#include "ui/ZBNotificationAlertView.h"
#include "ui/overlays/KLActivityIndicatorView.h"

namespace {

// The host view starts 64 points down and is 603 high, so it ends at 667, the window height the
// toast checks count on. Positions of boxes inside it are in its own coordinates.
class LoadingTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        host = addView(CGRectMake(0, 64, 375, 603));
    }
    UIViewRef host;
};

TEST_F(LoadingTest, TheSpinnerBoxAloneAndWithAMessage) {
    UIView_Loading::showLoading(host);
    auto box = UIView_Loading::loadingView(host);
    ASSERT_TRUE(box);
    // Centred in the host: the origin is (157.5, 271.5).
    EXPECT_EQ(box->frame(), CGRectMake((375 - 60) / 2.0, (603 - 60) / 2.0, 60, 60));
    EXPECT_FALSE(box->backgroundColor()) << "no box colour without a message";
    EXPECT_EQ(box->layer()->cornerRadius(), 4);
    auto spinner = std::dynamic_pointer_cast<KLActivityIndicatorView>(box->viewWithTag(UIView_Loading::kLoadingSpinnerTag));
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->frame(), CGRectMake(10, 10, 40, 40));
    EXPECT_TRUE(spinner->isAnimating());
    // The call without a touch argument blocks the host while the box is up.
    EXPECT_FALSE(host->isUserInteractionEnabled());

    // Shown again without hiding first, so this also exercises replacing a box that is still up.
    // The old pointer is stale from here and is fetched anew.
    UIView_Loading::showLoading(host, "正在提交");
    box = UIView_Loading::loadingView(host);
    std::vector<std::shared_ptr<UILabel>> labels;
    for (const auto& sub : box->subviews()) {
        if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) labels.push_back(label);
    }
    ASSERT_EQ(labels.size(), 1u);
    const CGSize text = labels[0]->frame().size;
    // The extra height of 35 is 15 above the spinner, 5 between spinner and text and 15 below the
    // text; the 40 is the spinner itself. The width leaves 15 on each side of the text.
    EXPECT_EQ(box->bounds().size, CGSizeMake(text.width + 30, text.height + 40 + 35)) << "30 wider, 35 taller";
    EXPECT_EQ(box->center(), CGPointMake(187.5, 301.5));
    EXPECT_TRUE(box->backgroundColor()->isEqual(UIColor::colorWithWhite(0.1, 0.65).get()));
    spinner = std::dynamic_pointer_cast<KLActivityIndicatorView>(box->viewWithTag(UIView_Loading::kLoadingSpinnerTag));
    EXPECT_EQ(spinner->frame().origin.y, 15);
    EXPECT_EQ(labels[0]->frame().origin.y, 15 + 40 + 5);
    EXPECT_NEAR(CGRectGetMidX(labels[0]->frame()), box->bounds().size.width / 2, 1e-9);
    check(ui.screenshot(kelotest::testOutputPath("ui", "loading-box.png")));

    std::size_t boxes = 0;
    // viewWithTag also searches below each subview, so a box counts through the spinner inside it.
    // A box left over from the first call would make this 2.
    for (const auto& sub : host->subviews()) boxes += sub->viewWithTag(UIView_Loading::kLoadingSpinnerTag) != nullptr;
    EXPECT_EQ(boxes, 1u) << "showing again replaces the box";

    UIView_Loading::showLoading(host, "");
    EXPECT_FALSE(UIView_Loading::loadingView(host)->backgroundColor()) << "an empty message: the plain box";
}

// Hiding does not restore an earlier setting: the host starts with touches off and still ends with
// them on. Code that needs a view to stay disabled has to disable it again afterwards.
TEST_F(LoadingTest, HidingTurnsTouchesOnWhateverTheyWereBefore) {
    host->setUserInteractionEnabled(false);
    UIView_Loading::showLoadingTouchEnable(host, true);
    EXPECT_TRUE(host->isUserInteractionEnabled());
    // A second call while the box is up applies its own flag, so the last caller decides.
    UIView_Loading::showLoadingTouchEnable(host, false);
    EXPECT_FALSE(host->isUserInteractionEnabled());
    UIView_Loading::hideLoading(host);
    EXPECT_TRUE(host->isUserInteractionEnabled());
    EXPECT_FALSE(UIView_Loading::loadingView(host));
    for (const auto& sub : host->subviews()) EXPECT_FALSE(sub->viewWithTag(UIView_Loading::kLoadingSpinnerTag));

    auto other = addView(CGRectMake(0, 0, 10, 10));
    other->setUserInteractionEnabled(false);
    UIView_Loading::hideLoading(other);
    EXPECT_TRUE(other->isUserInteractionEnabled()) << "no box: only the touches";
}

TEST_F(LoadingTest, TheOlderHudStyles) {
    struct Case {
        long style;
        bool toast;
        const char* picture;  // the picture shown, if any
        const char* text;     // the text shown
        bool parentTouches;
    };
    // Styles 0, 1, 4 and 5 are toasts, which go on the window and leave on their own; 2 and 3 are
    // progress boxes, which go in the host and stay until unset. Style 3 shows no text although
    // one is passed.
    const Case cases[] = {
        {0, true, "toast_error", "操作失败", true},
        {4, true, "toast_error", "操作失败", true},
        {5, true, "toast_success", "操作失败", true},
        {1, true, nullptr, "操作失败", true},
        {2, false, "progress_rotate", "操作失败", false},
        {3, false, "progress_bar_roate", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // The host starts with the opposite of the expected value, so the later check passes only
        // if the call really set it.
        host->setUserInteractionEnabled(!c.parentTouches);
        ZBNotificationAlertView::setZBNotificationAlertView("操作失败", host, c.style);
        // Toasts and progress boxes are held in two separate shared views, so the right one must
        // be asked for.
        auto view = c.toast ? ZBNotificationAlertView::noticeView() : ZBNotificationAlertView::postView();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->superview(), c.toast ? UIViewRef(window) : host);
        EXPECT_EQ(host->isUserInteractionEnabled(), c.parentTouches);
        std::string picture, text;
        for (const auto& sub : view->subviews()) {
            if (auto image = std::dynamic_pointer_cast<UIImageView>(sub)) picture = image->shownImageName();
            if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) text = label->text();
        }
        EXPECT_EQ(picture, c.picture ? c.picture : "");
        EXPECT_EQ(text, c.text ? c.text : "");
        if (c.toast) {
            EXPECT_EQ(view->frame().size.width, 120) << "a short text: the narrowest toast";
            EXPECT_EQ(view->leftSecond(), 2);
        } else {
            // The box is 100 square, centred across at 137.5, with its top 30 points above two
            // fifths of the height: 241.2 - 30 = 211.2.
            EXPECT_EQ(view->frame(), CGRectMake((375 - 100) / 2.0, 603 * 2 / 5.0 - 30, 100, 100));
            ZBNotificationAlertView::unSetZBNotificationAlertView();
            EXPECT_FALSE(view->superview());
            EXPECT_TRUE(host->isUserInteractionEnabled());
        }
        // Longer than the 2 seconds of a short toast, so the shared toast view has left the window
        // before the next case uses it.
        advance(5);
    }
    // The toast view still exists from the earlier cases, so an unknown style is proved by its
    // staying without a superview.
    ZBNotificationAlertView::setZBNotificationAlertView("x", host, 9);  // no such style: nothing
    EXPECT_FALSE(ZBNotificationAlertView::noticeView()->superview());
}

TEST_F(LoadingTest, TheToastCountsDownInHalfSeconds) {
    ZBNotificationAlertView::setZBNotificationAlertView("请输入正确的手机号码", host, 1);
    auto toast = ZBNotificationAlertView::noticeView();
    ASSERT_TRUE(toast->superview());
    advance(1.5);
    // A short toast starts at 2 seconds, and three steps of 0.5 leave 0.5.
    EXPECT_FLOAT_EQ(toast->leftSecond(), 0.5f);
    EXPECT_TRUE(toast->superview());
    // Touches are turned off by hand so that the check below shows the toast's end turning them
    // on.
    window->setUserInteractionEnabled(false);
    advance(0.5);
    EXPECT_FALSE(toast->superview()) << "gone after 2 s";
    EXPECT_TRUE(window->isUserInteractionEnabled()) << "the screen takes touches again";

    // A long text: three lines' time, left-aligned, 250 wide.
    ZBNotificationAlertView::setZBNotificationAlertView(std::string(40, 'w') + "很长很长的提示文字需要两行才能放下", host, 0);
    EXPECT_EQ(toast->frame().size.width, 250);
    // The longer text gets 3.5 seconds instead of 2. The toast must survive 3 seconds and go with
    // the next half, which the two advances below pin down.
    EXPECT_FLOAT_EQ(toast->leftSecond(), 3.5f);
    advance(3);
    EXPECT_TRUE(toast->superview());
    advance(0.5);
    EXPECT_FALSE(toast->superview());

    // While the keyboard is up toasts stand 100 points higher.
    ZBNotificationAlertView::listenKeyboard();
    // The shown notification raises later toasts and the will-hide one lowers them again. Both
    // toasts carry the same text, so their heights match and the middles differ by the shift
    // alone: 233.5 against 333.5.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIKeyboardDidShowNotification, nullptr);
    ZBNotificationAlertView::setZBNotificationAlertView("好", host, 1);
    const CGFloat raised = CGRectGetMidY(toast->frame());
    NSNotificationCenter::defaultCenter()->postNotificationName(UIKeyboardWillHideNotification, nullptr);
    ZBNotificationAlertView::setZBNotificationAlertView("好", host, 1);
    EXPECT_NEAR(CGRectGetMidY(toast->frame()) - raised, 100, 1e-9);
    EXPECT_NEAR(CGRectGetMidY(toast->frame()), 667 / 2.0, 1e-9);
}

TEST_F(LoadingTest, TheDotRingTurnsItsBrightnessRound) {
    auto ring = JRIndicatorView::sharedInstance();
    EXPECT_EQ(ring->frame(), CGRectMake(0, 0, 35, 35));
    ASSERT_EQ(ring->sviews().size(), 10u);
    // Dots on a ring of 15 points about the centre, the first at 45 degrees.
    EXPECT_NEAR(ring->sviews()[0]->center().x, 17.5 + 15 * std::cos(M_PI / 4), 1e-9);
    EXPECT_NEAR(ring->sviews()[0]->center().y, 17.5 + 15 * std::sin(M_PI / 4), 1e-9);
    EXPECT_EQ(ring->sviews()[0]->frame().size, CGSizeMake(5, 5));
    ring->startAnimating();
    // The second start must not add a timer: with two running, the tags would move two places in a
    // tenth of a second and the checks below would fail.
    ring->startAnimating();
    EXPECT_FALSE(ring->isHidden());
    advance(0.1);
    // After one step dot i has the tag i - 1 (wrapping) and the alpha (tag - 1 + 1) / 10.
    for (std::size_t i = 0; i < 10; ++i) {
        // Adding 9 modulo 10 is a step back by one that never goes negative: dot 0 gets tag 9 and
        // alpha 0.9, dot 1 gets tag 0 and alpha 0.
        const long tag = (static_cast<long>(i) + 9) % 10;
        EXPECT_EQ(ring->sviews()[i]->tag(), tag);
        EXPECT_NEAR(ring->sviews()[i]->alpha(), tag / 10.0, 1e-9);
    }
    advance(0.1);
    EXPECT_EQ(ring->sviews()[0]->tag(), 8) << "one step each tenth of a second, one timer";
    ring->stopAnimating();
    EXPECT_TRUE(ring->isHidden());
    advance(1);
    EXPECT_EQ(ring->sviews()[0]->tag(), 8);

    ring->setNumOfObjects(4);
    // Both counts matter: the list must be rebuilt and the ten old dots must also leave the view.
    EXPECT_EQ(ring->sviews().size(), 4u);
    EXPECT_EQ(ring->subviews().size(), 4u);
}

TEST_F(LoadingTest, TheActionSheetClosesOnATapAboveIt) {
    auto sheet = alloc<ZBActionSheet>();
    sheet->initWithTitle("选择操作", nullptr, "取消", {}, {"拍照"});
    sheet->showInView(host);
    ui.settle();
    ASSERT_TRUE(sheet->isVisible());
    // The sheet's top edge is converted to window coordinates, which taps use, and 5 points below
    // it is just inside the sheet.
    ui.tap(CGPointMake(187, CGRectGetMinY(sheet->convertRectToView(sheet->bounds(), nullptr)) + 5));
    EXPECT_TRUE(sheet->isVisible()) << "a tap on the sheet is no tap above it";
    // The same column but near the top of the screen, well clear of the sheet. Settling lets the
    // closing finish before visibility is read.
    ui.tap(CGPointMake(187, 100));
    ui.settle();
    EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
