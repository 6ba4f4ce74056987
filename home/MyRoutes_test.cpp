// A driver's routes: the published route's row (badge, departure, places with the city for
// intercity routes, searching or expired, the red dot of new orders) and the commute cards of
// "我的路线".

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/BasicRouteEntity.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "home/KLMyRouteCell.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/push/KLDriverPushInfo.h"
#include "shell/routing/KLWebViewController.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIDriverTest.h"
#include "ui/UIView+Reddot.h"

namespace {

// Rows are parsed from server-shaped JSON, so a test also covers the keys the entity reads, not
// just the cell.
std::shared_ptr<BasicRouteEntity> routeOf(const nlohmann::json& json) { return BasicRouteEntity::fromDictionary(json, nullptr); }

// The row is the last top-level object of its nib. An empty nib, or a last object of another
// class, gives null, so a caller asserts before use.
std::shared_ptr<KLMyRouteCell> routeRow() {
    auto objects = loadNibNamed(nullptr, "KLMyRouteCell", nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLMyRouteCell>(objects.back());
}

class MyRoutesTest : public kelotest::UIDriverTest {};

TEST_F(MyRoutesTest, ThePublishedRouteRow) {
    struct Row {
        int type;
        long long timeout;
        const char* badge;
        const char* start;
        const char* end;
        const char* state;
    };
    // The state follows timeout: 1 is still searching, while 0 and -5 are expired. Type 1 shares
    // the badge of type 3, and of these rows just type 7 puts the city in front of each place.
    const Row rows[] = {
        {3, 1, "市内", "天安门广场", "北京西站", "持续寻找中···"},
        {3, 0, "市内", "天安门广场", "北京西站", "已超时过期"},
        {7, 3600, "城际", "北京 天安门广场", "天津 天津站", "持续寻找中···"},
        {21, -5, "周边游", "天安门广场", "北京西站", "已超时过期"},
        {1, 600, "市内", "天安门广场", "北京西站", "持续寻找中···"},
    };
    // One cell serves all rows, as a recycled table row would, so a text left over from the
    // preceding route shows up as a mismatch.
    auto cell = routeRow();
    ASSERT_TRUE(cell);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.timeout));
        // The end's city changes along with its place for type 7. The two labels then carry
        // different cities, which shows that each takes the city of its own point.
        const bool intercity = row.type == 7;
        auto route = routeOf({{"id", 12},
                              {"route_type", row.type},
                              {"plan_start_time", "20160728083000"},
                              {"timeout", row.timeout},
                              {"start_point", {{"short_address", "天安门广场"}, {"city", {{"city_name", "北京"}}}}},
                              {"end_point", {{"short_address", intercity ? "天津站" : "北京西站"}, {"city", {{"city_name", intercity ? "天津" : "北京"}}}}}});
        ASSERT_TRUE(route);
        cell->configWithRouteEntity(route);
        EXPECT_EQ(cell->rideTypeLabel->text(), row.badge);
        EXPECT_EQ(cell->startTimeLabel->text(), ApplicationUtils::staticDateFormatWithTimeString("20160728083000"));
        EXPECT_EQ(cell->startAddressLabel->text(), row.start);
        EXPECT_EQ(cell->endAddressLabel->text(), row.end);
        EXPECT_EQ(cell->searchingLabel->text(), row.state);
        // The state reads whole at the right, beside the departure.
        auto drawn = cell->searchingLabel->textLayoutInRect(cell->searchingLabel->bounds());
        // front() below needs at least one line, so an empty layout has to stop the test here.
        ASSERT_TRUE(drawn && !drawn->layout->lines().empty());
        EXPECT_FALSE(drawn->layout->lines().front().truncated);
        // The edges may touch: the departure's right edge can equal the state's left edge but not
        // pass it.
        EXPECT_LE(CGRectGetMaxX(cell->startTimeLabel->frame()), CGRectGetMinX(cell->searchingLabel->frame()));
    }
    // The badge's grey and its insets come with the nib.
    EXPECT_TRUE(cell->rideTypeLabel->backgroundColor()->isEqual(UIColor::colorWithRed(216.0 / 255, 216.0 / 255, 216.0 / 255, 1).get()));
    EXPECT_DOUBLE_EQ(cell->rideTypeLabel->layer()->cornerRadius(), 4);

    // The red dot follows the new-order pushes of the route.
    auto pushes = KLDriverPushInfo::sharedInfo();
    // The route's id is the number 12, while the pushes count under the text "12"; the row has to
    // bring the two together.
    auto route = routeOf({{"id", 12}, {"route_type", 3}, {"plan_start_time", "20160728083000"}, {"timeout", 60}});
    cell->configWithRouteEntity(route);
    // The baseline with nothing counted for route 12, so the dot seen later comes from the
    // increase.
    EXPECT_FALSE(UIView_Reddot::showReddot(cell->searchingLabel));
    pushes->increaseRouteSearchCountByRouteId("12");
    pushes->increaseRouteSearchCountByRouteId("13");
    // The row is configured again after the counts change, because the test expects the dot to be
    // brought up to date by configuring.
    cell->configWithRouteEntity(route);
    EXPECT_TRUE(UIView_Reddot::showReddot(cell->searchingLabel));
    // Route 13 keeps its count here, so a dot driven by the total over all routes would still show
    // below.
    pushes->clearRouteSearchCountByRouteId("12");
    cell->configWithRouteEntity(route);
    EXPECT_FALSE(UIView_Reddot::showReddot(cell->searchingLabel)) << "another route's orders are not this one's";

    // No route: the row forgets it and keeps what it shows.
    cell->configWithRouteEntity(nullptr);
    EXPECT_FALSE(cell->route());
    // The last route had a timeout of 60, so the text that stays is the searching one.
    EXPECT_EQ(cell->searchingLabel->text(), "持续寻找中···");
}

TEST_F(MyRoutesTest, TheCommuteCardsFollowTheProfile) {
    KLAuth::saveSession("1001", "t");
    // The profile's cid equals the session's, 1001. The two times and two points given here are
    // all that the cards below are compared with.
    KLUser::currentUser()->refreshWithEntities(ValueDictionary{
        {"cid", "1001"},
        {"user_profile_info", ValueDictionary{{"onwork_time", "08:30"}, {"offwork_time", "18:00"},
                                              {"living_point", ValueDictionary{{"short_address", "望京"}}},
                                              {"working_point", ValueDictionary{{"short_address", "国贸"}}}}}});
    auto navigation = kelotest::makePlainNavigation();
    window->setRootViewController(navigation);
    // The controller is made in code and not by a storyboard, so init has to be called by hand
    // before it is pushed.
    auto routes = alloc<KLMyRountTabLeController>();
    routes->init();
    navigation->pushViewController(routes, false);
    ui.settle();
    EXPECT_TRUE(shows("我的路线"));
    EXPECT_TRUE(shows("编辑"));
    EXPECT_TRUE(shows("上班接单"));
    EXPECT_TRUE(shows("下班接单"));
    struct Card {
        NSInteger section;
        const char* time;
        const char* start;
        const char* end;
    };
    // The second card is the way home: offwork_time replaces onwork_time and the same two points
    // change places.
    const Card cards[] = {{0, "出发时间:08:30", "望京", "国贸"}, {1, "出发时间:18:00", "国贸", "望京"}};
    for (const Card& card : cards) {
        SCOPED_TRACE(card.section);
        // The cell is asked of the controller itself, so the check does not depend on which
        // sections the table has on screen.
        auto cell = std::dynamic_pointer_cast<KLRouteCell>(
            routes->tableViewCellForRowAtIndexPath(routes->tableView(), NSIndexPath::indexPathForRowInSection(0, card.section)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->timeLab->text(), card.time);
        EXPECT_EQ(cell->startLab->text(), card.start);
        EXPECT_EQ(cell->endLab->text(), card.end);
    }
    // The profile changes: the cards show it when the screen comes back.
    KLUser::currentUser()->refreshWithEntities(
        ValueDictionary{{"user_profile_info", ValueDictionary{{"onwork_time", "07:45"}}}});
    // Called by hand to stand for a return to the screen; the controller stays on the stack all
    // along.
    routes->viewWillAppear(false);
    ui.settle();
    // The refresh carried onwork_time alone, so 07:45 is the one new text to look for.
    EXPECT_TRUE(shows("出发时间:07:45"));

    // The bottom button explains a temporary other route on the operator's page.
    EXPECT_EQ(routes->otherRouteButton()->titleForState(UIControlStateNormal), " 临时走其他路线，怎么办？");
    check(ui.tap(UIViewRef(routes->otherRouteButton())));
    ui.settle();
    auto page = std::dynamic_pointer_cast<KLWebViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    // The path alone is matched, which leaves the host and the query free to differ between
    // environments.
    EXPECT_NE(page->webUrl().find("/static/h5/zhuanche/vidadu/html/tmproute.html"), std::string::npos);
}

}  // namespace
