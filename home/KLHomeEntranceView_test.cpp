// The entrance grid: where the entrances come from, how they lie on the pages, what a tap does,
// and which cell gets a red dot.

#include <gtest/gtest.h>

#include "core/store/KLCommonConfigsManager.h"
#include "home/KLHomeEntranceView.h"

#include <nlohmann/json.hpp>
#include "core/session/KLUser.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "shell/links/KLLinks.h"
#include "tests/support/UIDriverTest.h"

namespace {

// All four keys are filled in, since leaving one out would yield no entrance. The image does not
// begin with "http", so it names a resource.
std::shared_ptr<KLEntrance> entrance(const std::string& text, const std::string& url, bool enable = true) {
    return KLEntrance::fromDictionary(Json{{"text", text}, {"image_url", "icon_entrance_orders"}, {"url", url}, {"enable", enable}});
}

class KLHomeEntranceViewTest : public kelotest::UIDriverTest {
protected:
    // The base fixture is set up first, since window and ui belong to it. The grid lies in the
    // root of a navigation controller so that a pushed screen can be counted as a second entry.
    void SetUp() override {
        UIDriverTest::SetUp();
        navigation = alloc<UINavigationController>();
        auto root = alloc<UIViewController>();
        navigation->initWithRootViewController(root);
        window->setRootViewController(navigation);
        grid = alloc<KLHomeEntranceView>();
        grid->initWithFrame(CGRectMake(0, 100, 375, KLHomeEntranceView::kHomeGridHeight));
        root->view()->addSubview(grid);
        ui.settle();
    }
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<KLHomeEntranceView> grid;
};

TEST_F(KLHomeEntranceViewTest, EntrancesFromTheConfigurationElseTheResourceList) {
    // No stored configuration: the app's list.
    auto passenger = KLEntrance::entrancesForKey("home_page_config_p");
    // The counts and positions here mirror the app's resource list, so a change to that list needs
    // a change here too.
    ASSERT_EQ(passenger.size(), 5u);
    EXPECT_EQ(passenger[3]->url, "kelorusomi://booking?type=7");
    EXPECT_EQ(passenger[4]->url, "kelorusomi://search?type=22&role=1");
    auto driver = KLEntrance::entrancesForKey("home_page_config_d");
    ASSERT_EQ(driver.size(), 6u);
    EXPECT_EQ(driver[2]->url, "kelorusomi://follow?type=5");
    EXPECT_TRUE(KLEntrance::entrancesForKey("no_such_key").empty());
    // An element without one of the four keys is skipped.
    EXPECT_FALSE(KLEntrance::fromDictionary(Json{{"text", "半个"}, {"url", "kelorusomi://coupon"}, {"enable", true}}));
}

TEST_F(KLHomeEntranceViewTest, PagesOfSixAndTheirPlaces) {
    struct Row {
        std::size_t count;
        long pages;
        bool indicatorShown;
    };
    // Pages are the count divided by six, rounded up, but at least one: 0 and 6 give 1, 7 gives 2,
    // 13 gives 3. The rows share one grid, so each load must also replace the list before it.
    for (const Row& row : {Row{0, 1, false}, Row{6, 1, false}, Row{7, 2, true}, Row{13, 3, true}}) {
        SCOPED_TRACE(row.count);
        std::vector<std::shared_ptr<KLEntrance>> list;
        for (std::size_t i = 0; i < row.count; ++i) list.push_back(entrance("入口" + std::to_string(i), "kelorusomi://coupon"));
        grid->loadEntrances(list);
        ui.settle();
        EXPECT_EQ(grid->pageControl()->numberOfPages(), row.pages);
        EXPECT_EQ(platform::UIDriver::isVisible(*grid->pageControl()), row.indicatorShown);
    }
    // A cell is 375/3 = 125 wide and 221/2 = 110.5 high, both exact in binary, so comparing for
    // equality works. Item 4 has column 4 mod 3 = 1, so x = 125, and row 4 div 3 = 1, so y =
    // 110.5. Item 12 is on page 12 div 6 = 2, so x = 2 * 375 = 750.
    const CGSize size = CGSizeMake(375, 221);
    // The fifth lies in the second row, middle column; the seventh at the top left of page two.
    EXPECT_TRUE(CGRectEqualToRect(KLHomeEntranceLayout::itemFrame(4, size), CGRectMake(125, 110.5, 125, 110.5)));
    EXPECT_TRUE(CGRectEqualToRect(KLHomeEntranceLayout::itemFrame(6, size), CGRectMake(375, 0, 125, 110.5)));
    EXPECT_TRUE(CGRectEqualToRect(KLHomeEntranceLayout::itemFrame(12, size), CGRectMake(750, 0, 125, 110.5)));
}

TEST_F(KLHomeEntranceViewTest, TapsAndRedDots) {
    // A plain controller takes the address screen's place; it only has to be counted on the
    // navigation stack.
    KLLinks::table().commuteAddressEditor.install([](const auto&) -> UIViewControllerRef { return alloc<UIViewController>(); });
    // The order matters: six entrances fill page one and the seventh falls on page two, while the
    // first and third links both contain "orderlist?type=1". The lookups at the end depend on
    // both.
    grid->loadEntrances({entrance("上班接单", "kelorusomi://orderlist?type=1"), entrance("停用", "kelorusomi://coupon", false),
                         entrance("带参数", "kelorusomi://orderlist?type=1&selectedIndex=1"),
                         entrance("网页", "http://127.0.0.1:1/a"), entrance("电话", "tel:10086"), entrance("五", "kelorusomi://coupon"),
                         entrance("关注", "kelorusomi://follow?type=5")});
    ui.settle();
    // Addresses incomplete: the exact commute link opens the address screen instead.
    platform::resetSystemOpenedURLs();
    ui.tap(platform::ViewQuery::text("上班接单"));
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(platform::systemOpenedURLs().empty());
    navigation->popViewControllerAnimated(false);
    ui.tap(platform::ViewQuery::text("停用"));
    // The addresses are still incomplete, but the extra parameter makes this differ from the exact
    // commute link, so it is opened directly.
    ui.tap(platform::ViewQuery::text("带参数"));
    ui.tap(platform::ViewQuery::text("网页"));
    ui.tap(platform::ViewQuery::text("电话"));
    ui.settle();
    EXPECT_EQ(platform::systemOpenedURLs(),
              (std::vector<std::string>{"kelorusomi://orderlist?type=1&selectedIndex=1", "http://127.0.0.1:1/a"}))
        << "a disabled entrance and a link of another scheme do nothing";

    // Red dots go to the first matching cell on screen only.
    EXPECT_EQ(grid->cellForPath("orderlist?type=1"), grid->cellForPath("orderlist?type=1"));
    // The comparison above would also hold for two null pointers; this rules that out before the
    // cell is dereferenced.
    ASSERT_TRUE(grid->cellForPath("orderlist?type=1"));
    EXPECT_EQ(grid->cellForPath("orderlist?type=1")->textLabel()->text(), "上班接单");
    EXPECT_FALSE(grid->cellForPath("follow?type=5")) << "on page two, not on screen";
    // No entrance has this link, unlike the one before, which exists but has no cell on screen.
    EXPECT_FALSE(grid->cellForPath("orderlist?type=2"));
}

}  // namespace
