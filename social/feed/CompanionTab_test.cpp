// The companion tab: the login prompt in place of the strip, the pages and "我的动态" while
// logged out; a login that brings them back and refreshes the city feed once; a logout that
// makes a new prompt; the pages' order, the layout and "我的动态".

#include "social/feed/KLCompanionController.h"

#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/session/KLLoginView.h"
#include "social/feed/KLPostListController.h"
#include "social/feed/SocialFeedTest_test.h"
#include "social/publish/KLTopicController.h"
#include "ui/KLSegementControl.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// Holds the tab inside a navigation controller in the test window, with the feed, event and
// category requests answered, so that a test only has to log in or out and look. The order of
// login() and showTab() chooses the case: login first gives the pages, showTab alone gives the
// login prompt.
class CompanionTabTest : public socialtest::SocialFeedTest {
protected:
    void SetUp() override {
        SocialFeedTest::SetUp();
        answer("/Post/searchPosts", socialtest::postPage(2));
        answer("/Menu/getSysEventList", Json{{"code", 0}, {"list", Json::array()}});
        answer("/Post/getPostCategories", Json{{"code", 0}, {"list", Json::array()}});
    }
    void showTab() {
        tab = alloc<KLCompanionController>();
        tab->init();
        auto navigation = alloc<KLBaseNavigationController>();
        navigation->initWithRootViewController(tab);
        nav = navigation;
        window->setRootViewController(nav);
        // The UI is run on both sides of settle(), so that views changed by what arrives there are
        // up to date before a test looks.
        ui.settle();
        settle();
        ui.settle();
    }
    void settleAll() {
        ui.settle();
        settle();
        ui.settle();
    }
    // True only with both the strip and the pages visible; false means that at least one of them
    // is hidden.
    bool pagesShown() const { return !tab->segementControl()->isHidden() && !tab->controllerCollection()->isHidden(); }
    std::string rightItem() const {
        auto item = tab->navigationItem()->rightBarButtonItem();
        return item ? item->title() : "<none>";
    }
    // The city feed's requests ("sameCity") and the nearby feed's.
    static std::size_t feedRequests(const char* filter) {
        // Adds 1 for each form sent so far whose filter_by matches. The count grows through a
        // test, so later checks compare with a running total.
        std::size_t count = 0;
        for (const auto& form : sent("/Post/searchPosts")) count += text(form["filter_by"]) == filter;
        return count;
    }

    std::shared_ptr<KLCompanionController> tab;
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(CompanionTabTest, PagesTitlesAndLayout) {
    login();
    showTab();
    EXPECT_EQ(tab->tabBarItem()->title(), "结伴");
    EXPECT_EQ(tab->navigationItem()->title(), "可洛结伴");
    EXPECT_TRUE(shows("可洛结伴"));
    EXPECT_EQ(tab->segementControl()->titles(), (std::vector<std::string>{"同城", "附近", "主题"}));
    ASSERT_EQ(tab->controllers().size(), 3u);
    auto city = std::dynamic_pointer_cast<KLPostListController>(tab->controllers()[0]);
    auto nearby = std::dynamic_pointer_cast<KLPostListController>(tab->controllers()[1]);
    ASSERT_TRUE(city && nearby);
    EXPECT_EQ(city, tab->sameaCityActivityVc());
    EXPECT_EQ(city->type(), 0);
    EXPECT_EQ(nearby->type(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLTopicController>(tab->controllers()[2]));
    // 667 - 115 = 552 is the height left for the content. The strip takes the first 45, so the
    // pages are 552 - 45 = 507 high and end where the content ends.
    EXPECT_EQ(tab->contentView()->frame().size.height, 667 - 115);
    EXPECT_EQ(tab->segementControl()->frame(), CGRectMake(0, 0, 375, 45));
    EXPECT_EQ(tab->controllerCollection()->frame().origin.y, 45);
    EXPECT_EQ(CGRectGetMaxY(tab->controllerCollection()->frame()), 667 - 115);
    EXPECT_TRUE(pagesShown());
    EXPECT_FALSE(tab->loginView());
    EXPECT_EQ(rightItem(), "我的动态");
    EXPECT_EQ(tab->navigationItem()->rightBarButtonItem()->style(), UIBarButtonItemStyleDone);

    // Called directly in place of a tap; the new screen goes onto nav, so it is looked for as the
    // top controller after settling.
    tab->myActivities();
    settleAll();
    auto mine = std::dynamic_pointer_cast<KLMyPostListController>(nav->topViewController());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->title(), "我的动态");
}

TEST_F(CompanionTabTest, LoggedOutShowsThePromptAndAsksNothing) {
    showTab();
    ASSERT_TRUE(tab->loginView());
    EXPECT_TRUE(shows(KLCompanionController::kLoginTip));
    EXPECT_TRUE(tab->loginView()->tipImg()->isHidden());
    // subviews() runs from back to front, so the first one is what lies behind the rest.
    auto background = std::dynamic_pointer_cast<UIImageView>(tab->loginView()->subviews().front());
    ASSERT_TRUE(background) << "the picture lies behind the prompt's contents";
    EXPECT_EQ(background->frame(), tab->loginView()->bounds());
    EXPECT_EQ(tab->loginView()->frame(), tab->contentView()->bounds());
    EXPECT_FALSE(pagesShown());
    EXPECT_EQ(rightItem(), "<none>");
    // Hidden pages could still load in the background, so the requests are checked as well as the
    // views.
    EXPECT_TRUE(sent("/Post/searchPosts").empty());
    EXPECT_TRUE(sent("/Post/getPostCategories").empty());
    // Appearing again while still logged out keeps the one prompt.
    const auto prompt = tab->loginView();
    // Called by hand to act out a return to the tab. Comparing the pointers shows that the prompt
    // is kept and not rebuilt.
    tab->viewWillAppear(false);
    EXPECT_EQ(tab->loginView(), prompt);
}

TEST_F(CompanionTabTest, LoginAndLogoutSwitchTheTabAndRefreshTheCityFeedOnce) {
    showTab();
    // Holding the first prompt keeps it alive after the tab drops it. Its superview can then still
    // be asked for, and no new prompt can take its address, which the comparison after the logout
    // relies on.
    const auto firstPrompt = tab->loginView();
    ASSERT_TRUE(firstPrompt);

    login();  // posts the session change
    settleAll();
    EXPECT_FALSE(tab->loginView());
    EXPECT_FALSE(firstPrompt->superview());
    EXPECT_TRUE(pagesShown());
    EXPECT_EQ(rightItem(), "我的动态");
    EXPECT_EQ(feedRequests("sameCity"), 1u) << "one refresh of the city feed";
    EXPECT_EQ(feedRequests("nearby"), 0u) << "the nearby feed waits for its own load";
    EXPECT_EQ(tab->sameaCityActivityVc()->dataAdapter()->getPostsArray().size(), 2u);

    // A second login notice while the feed is loaded refreshes it again, once.
    NSNotificationCenter::defaultCenter()->postNotificationName(kAuthStateChangedNotification, nullptr);
    settleAll();
    // The total goes from 1 to 2: one request for the login and one for this notice.
    EXPECT_EQ(feedRequests("sameCity"), 2u);

    KLAuth::logoutCompletion(nullptr);
    settleAll();
    ASSERT_TRUE(tab->loginView());
    EXPECT_NE(tab->loginView(), firstPrompt) << "a new prompt after a logout";
    EXPECT_FALSE(pagesShown());
    EXPECT_EQ(rightItem(), "<none>");
    EXPECT_TRUE(shows(KLCompanionController::kLoginTip));
    // The total is still 2, so the switch back to the prompt came without another refresh.
    EXPECT_EQ(feedRequests("sameCity"), 2u) << "a logout asks nothing";
}

}  // namespace
