// The profile page base: the cover stretches when pulled and slides when scrolled, the bar and
// the floating arrow fade with the offset, and the status bar is light only while the screen
// shows near the top; leaving and releasing the screen restore it.

#include "shell/session/AccountTestFixture_test.h"

#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/pages/KLUserProfileBaseController.h"

namespace {

// Opens the page on the fixture's navigation stack, feeds chosen offsets to its scroll handler and
// reads the constraints, alphas and status bar style that result. openBase() has to come first,
// since it scripts the industries answer before the page is pushed and then lets the UI settle;
// scrollTo() works on the page it returns. The status bar style belongs to the whole application,
// so statusBar() reads it there and not from the page.
class ProfileBaseTest : public kelotest::AccountTest {
protected:
    std::shared_ptr<KLUserProfileBaseController> openBase() {
        answer("/User/getIndustries", R"({"code":0,"message":"","industries":[{"id":3,"name":"互联网"}]})");
        auto page = alloc<KLUserProfileBaseController>();
        page->init();
        nav->pushViewController(page, false);
        ui.settle();
        return page;
    }
    static UIStatusBarStyle statusBar() { return UIApplication::sharedApplication()->statusBarStyle(); }
    static void scrollTo(const std::shared_ptr<KLUserProfileBaseController>& page, CGFloat y) {
        // The offset is stored before the handler is called, so the handler finds the new value in
        // the table, and its effect can be checked without settling the UI.
        page->tableView()->setContentOffset(CGPointMake(0, y));
        page->scrollViewDidScroll(page->tableView());
    }
};

TEST_F(ProfileBaseTest, PullingStretchesTheCoverCentredAndScrollingSlidesIt) {
    auto page = openBase();
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width;
    scrollTo(page, -42);
    EXPECT_DOUBLE_EQ(page->coverImageHeightConstraint()->constant(), 252);
    // Half of the extra width hangs over each side. On a screen 375 wide the cover grows to 450,
    // so leading is -37.5, trailing is 37.5 and the middle stays at 187.5.
    EXPECT_DOUBLE_EQ(page->coverImageLeadingSpaceConstraint()->constant(), -(1.2 * w - w) / 2);
    EXPECT_DOUBLE_EQ(page->coverImageTrailingSpaceConstraint()->constant(), (1.2 * w - w) / 2);
    EXPECT_DOUBLE_EQ(page->coverImageTopSpaceConstraint()->constant(), -86);
    EXPECT_NEAR(page->coverImageView()->frame().size.width, 1.2 * w, 0.01);
    EXPECT_NEAR(CGRectGetMidX(page->coverImageView()->frame()), w / 2, 0.01) << "centred";

    scrollTo(page, 30);
    EXPECT_DOUBLE_EQ(page->coverImageTopSpaceConstraint()->constant(), -95);
    EXPECT_DOUBLE_EQ(page->coverImageHeightConstraint()->constant(), 252) << "its size stays";
}

TEST_F(ProfileBaseTest, BarArrowAndStatusBarFollowTheOffset) {
    auto page = openBase();
    EXPECT_TRUE(page->needScroll());
    EXPECT_DOUBLE_EQ(page->navigationBar()->alpha(), 0) << "transparent at the top";
    struct Case {
        CGFloat y, bar, arrow;
        UIStatusBarStyle status;
    } const cases[] = {{11, 0.1, 0.8, UIStatusBarStyleLightContent}, {22, 0.2, 0.6, UIStatusBarStyleLightContent},
                       {33, 0.3, 0.4, UIStatusBarStyleDefault}, {110, 1, -1, UIStatusBarStyleDefault}};
    // In these cases the bar's alpha is y / 110 and the arrow's is 1 - 2y / 110, so 22 gives 0.2
    // and 0.6. The status bar changes somewhere between 22 and 33.
    for (const Case& c : cases) {
        scrollTo(page, c.y);
        EXPECT_NEAR(page->navigationBar()->alpha(), c.bar, 1e-9) << c.y;
        // At 110 the formula gives -1. Both sides are raised to 0, so a negative alpha and one
        // already clamped to 0 pass alike.
        EXPECT_NEAR(std::max<CGFloat>(page->customBackButton()->alpha(), 0), std::max<CGFloat>(c.arrow, 0), 1e-9) << c.y;
        EXPECT_EQ(statusBar(), c.status) << c.y;
    }

    // Leaving restores the status bar; a screen left scrolled keeps its bar alpha.
    scrollTo(page, 11);
    auto next = alloc<KLBaseController>();
    next->init();
    nav->pushViewController(next, false);
    ui.settle();
    EXPECT_FALSE(page->needScroll());
    EXPECT_EQ(statusBar(), UIStatusBarStyleDefault);
    // This offset gave a light status bar while the page was showing, so the default style here
    // comes from its being hidden.
    scrollTo(page, 11);
    EXPECT_EQ(statusBar(), UIStatusBarStyleDefault) << "not light while hidden";
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_NEAR(page->navigationBar()->alpha(), 0.1, 1e-9);
    EXPECT_EQ(statusBar(), UIStatusBarStyleLightContent);

    // Released: the default again.
    nav->popViewControllerAnimated(false);
    ui.settle();
    // The local pointer owns the page too, so the pop alone cannot release it.
    page.reset();
    ui.settle();
    EXPECT_EQ(statusBar(), UIStatusBarStyleDefault);
}

TEST_F(ProfileBaseTest, IndustriesLoadOnceForSubclasses) {
    auto page = openBase();
    ASSERT_TRUE(waitForRequests("/User/getIndustries", 1));
    // A request that has arrived may still be unanswered, so the replies are settled before the
    // cache is read.
    settleReplies();
    ASSERT_EQ(page->industryCache().size(), 1u);
    EXPECT_EQ(peer.requestsTo("/V3/User/getIndustries").size(), 1u);
}

}  // namespace
