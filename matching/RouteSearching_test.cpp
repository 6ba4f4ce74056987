// The route searching page and the route search wrapper: the route's header, the initiator
// row, the footer and the empty view by route type, distances from the route's ends, cancelling
// the search (with and without a route record), and the wrapper's tabs by type, its role and
// tab checks and its login cover.

#include "matching/KLRouteSearchingListController.h"
#include "shell/links/LinkRecorder_test.h"

#include "booking/KLSceneTableController.h"
#include "core/model/BasicRouteEntity.h"
#include "matching/KLBookOrderTableViewCell.h"
#include "matching/KLBookOrderWraperController.h"
#include "matching/KLDriverRoutePublishingHeaderView.h"
#include "matching/KLInitiatorView.h"
#include "matching/KLInterCityRideListController.h"
#include "matching/KLListWrapperControllers.h"
#include "matching/KLOrderAddressView.h"
#include "matching/KLOrderListAdapter.h"
#include "matching/KLRouteSearchWrapController.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISegmentedControl.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/links/KLOrderEntry.h"
#include "shell/session/KLLoginView.h"
#include "ui/controls/KLBookOrderWatermarkView.h"

namespace {

using matchingtest::listReply;
using matchingtest::rideItem;

// Builds a driver's route record as the server would send it. The defaults describe a one-way
// route inside one city with an empty initiator comment, so a test passes in extra only the fields
// it depends on.
Json routeInfo(std::int64_t type, Json extra = Json::object()) {
    Json route = {{"id", 4242},
                  {"route_type", type},
                  {"plan_start_time", "20160728083000"},
                  {"plan_return_time", ""},
                  {"initiator_comment", ""},
                  {"timeout", 3600},
                  {"start_point", {{"latitude", "31.200000"}, {"longitude", "121.450000"}, {"short_address", "徐家汇"},
                                   {"city", {{"city_name", "上海"}}}}},
                  {"end_point", {{"latitude", "31.240000"}, {"longitude", "121.500000"}, {"short_address", "陆家嘴"},
                                 {"city", {{"city_name", "上海"}}}}}};
    // Extra replaces whole top-level values and does not merge into nested ones: {"id", 5151}
    // turns 4242 into 5151, but a new start_point would have to bring its coordinates, address and
    // city again.
    for (const auto& [key, value] : extra.items()) route[key] = value;
    return route;
}

// Puts the route beside the order list in one reply, because the page takes both its rows and its
// header from getRideListByRoute.
Json routeReply(const std::vector<Json>& items, const Json& route) {
    Json reply = listReply(items);
    reply["route_info"] = route;
    return reply;
}

class RouteSearchingTest : public matchingtest::MatchingTest {
protected:
    kelotest::LinkRecorder links;
    // The base set-up has to run first. The analytics reports are cleared last, so whatever
    // setting up and logging in recorded cannot be taken for an event of the page under test.
    void SetUp() override {
        MatchingTest::SetUp();
        links.installOrderEntry();
        login("d-5", "tok-5");
        UsageAnalytics::primary()->clearReports();
    }
    // Type and route id are set before the push, so that the page's first request can already
    // carry them. The stack ends up three deep: the navigation root, a plain screen titled "发布",
    // then the page.
    std::shared_ptr<KLRouteSearchingListController> page(std::int64_t type, const std::string& routeId = "4242") {
        auto screen = alloc<KLRouteSearchingListController>();
        screen->init();
        screen->setType(type);
        screen->setRouteId(routeId);
        nav = showNavigation();
        auto middle = alloc<KLBaseController>();
        middle->init();
        // The title lets a test tell a pop by one screen, which lands here, from a return to the
        // root.
        middle->setTitle("发布");
        push(nav, middle);
        push(nav, screen);
        return screen;
    }
    // Waits until the adapter is idle and the page has left its first-load state, then lets the
    // remaining work and the layout finish. ASSERT_TRUE returns from this helper only, so after a
    // timeout the calling test still runs on.
    void loaded(const std::shared_ptr<KLRouteSearchingListController>& screen) {
        ASSERT_TRUE(runUntil([&] { return !screen->dataAdapter()->isLoading() && !screen->firstLoading(); }));
        settle();
        ui.settle();
    }
    // Asks the page itself for the cell, so it does not matter whether the row is on screen.
    // Orders sit in section 1 when the initiator row takes section 0, otherwise in section 0. The
    // result is null if the cell is of another class.
    std::shared_ptr<KLBookOrderTableViewCell> orderCell(const std::shared_ptr<KLRouteSearchingListController>& screen, NSInteger row) {
        const NSInteger section = screen->hasInitiator() ? 1 : 0;
        return std::dynamic_pointer_cast<KLBookOrderTableViewCell>(screen->tableViewCellForRowAtIndexPath(
            screen->tableView(), NSIndexPath::indexPathForRowInSection(row, section)));
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(RouteSearchingTest, TheFooterAndTheBroaderListFollowTheRouteType) {
    // One case per route type: the footer's title, the event its button reports, the class of the
    // screen it opens and the type that screen must have. A wrapperType of 0 is never compared,
    // since those rows open the order hall instead of the wrapper.
    struct Row {
        std::int64_t type;
        const char* title;
        const char* event;
        const char* opened;
        long wrapperType;
    };
    // The type is not always handed on unchanged: 7 opens the wrapper as 7, while 21 opens it as
    // 22. Types 3 and 1 share one title, event and destination.
    const std::vector<Row> rows = {
        {3, "查看附近订单", "d_blank_nearbyorder", "KLBookOrderWraperController", 0},
        {1, "查看附近订单", "d_blank_nearbyorder", "KLBookOrderWraperController", 0},
        {7, "全部城际订单", "d_blank_intercityorder", "KLRouteSearchWrapController", 7},
        {21, "全部周边游订单", "d_blank_travelorder", "KLRouteSearchWrapController", 22},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title + std::string(" ") + std::to_string(row.type));
        // Each row starts with fresh network rules and requests; otherwise sent(...).front()
        // further down would still find the first row's request with route_type 3.
        net().reset();
        net().install();
        net().on("POST", "*User/userInfoGet*").reply(200, R"({"code":1,"message":"no"})");
        // Newer rules are asked first: the lists the broader screens load, then this page's.
        answer("/BookingDriver/get*", listReply({}));
        answer("/BookingPassenger/get*", listReply({}));
        // Good for one reply only. If the screen opened by the footer asks the same path, it falls
        // through to the empty list of the wildcard rule.
        answer("/BookingDriver/getRideListByRoute", routeReply({rideItem(1)}, routeInfo(row.type))).times(1);
        auto screen = page(row.type);
        loaded(screen);
        EXPECT_EQ(screen->title(), "行程发布中");
        const auto form = sent("/BookingDriver/getRideListByRoute").front();
        EXPECT_EQ(text(form["route_id"]), "4242");
        EXPECT_EQ(text(form["route_type"]), std::to_string(row.type));
        // The route has neither a comment nor a voice note, so there is no initiator section and
        // the orders are the only one.
        EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
        auto footer = screen->tableView()->tableFooterView();
        ASSERT_TRUE(footer);
        EXPECT_EQ(footer->frame().size.height, KLRouteSearchingListController::kFooterHeight);
        // Relies on the button being the first subview of the footer.
        auto button = std::dynamic_pointer_cast<UIButton>(footer->subviews().front());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->titleForState(UIControlStateNormal), row.title);
        EXPECT_EQ(button->frame().size.width, 140);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        ui.settle();
        auto top = nav->topViewController();
        EXPECT_EQ(top->className(), row.opened);
        // Only one of the two casts succeeds for a given row, so each kind of destination gets its
        // own checks. The class name compared above ensures that at least the expected screen was
        // opened.
        if (auto hall = std::dynamic_pointer_cast<KLBookOrderWraperController>(top)) {
            // The hall is opened with type 3 even when the route's type is 1.
            EXPECT_EQ(hall->type(), 3);
        }
        if (auto wrapper = std::dynamic_pointer_cast<KLRouteSearchWrapController>(top)) {
            EXPECT_EQ(wrapper->type(), row.wrapperType);
            // The wrapper opens on its second tab, the list of all orders, and not on the
            // publishing form.
            EXPECT_EQ(wrapper->currentTab(), 1);
        }
        EXPECT_EQ(UsageAnalytics::primary()->events().back(), row.event);
        // The first two rows expect the same event name, so a report left over from one could hide
        // a missing report in the next.
        UsageAnalytics::primary()->clearReports();
    }
}

// With no orders the footer is gone and its link moves into the empty view. Both passes use type
// 7, once without and once with an initiator comment, because the comment row pushes the empty
// view further down.
TEST_F(RouteSearchingTest, AnEmptyResultShowsTheEmptyViewBelowTheHeaderWithItsLink) {
    for (bool initiator : {false, true}) {
        SCOPED_TRACE(initiator ? "with a comment" : "without");
        net().reset();
        net().install();
        net().on("POST", "*User/userInfoGet*").reply(200, R"({"code":1,"message":"no"})");
        answer("/BookingDriver/getRideListByRoute",
               routeReply({}, routeInfo(7, initiator ? Json{{"initiator_comment", "顺路带人"}} : Json::object())));
        auto screen = page(7);
        loaded(screen);
        EXPECT_FALSE(screen->tableView()->tableFooterView());
        auto empty = screen->emptyView();
        ASSERT_TRUE(empty);
        EXPECT_FALSE(empty->isHidden());
        EXPECT_EQ(empty->tipLabel()->text(), "暂无订单，系统会持续搜索至出发时间，\n乘客也有可能主动联系您哦");
        auto header = screen->headerView();
        // The expected top is the header's bottom edge, plus the height of the initiator view when
        // there is one, so that the empty view covers neither.
        CGFloat top = CGRectGetMaxY(header->frame());
        if (initiator) top += screen->initiatorView()->getViewHeight();
        EXPECT_EQ(empty->frame().origin.y, top);
        EXPECT_FALSE(empty->linkBtn()->isHidden());
        EXPECT_EQ(empty->linkBtn()->titleForState(UIControlStateNormal), "全部城际订单");
        // Intercity: the city before each short address.
        EXPECT_EQ(header->addressView()->startAddressLabel()->text(), "上海 徐家汇");
        EXPECT_EQ(header->addressView()->endAddressLabel()->text(), "上海 陆家嘴");
    }
}

// Tests the header alone, loaded from its nib and configured directly with routes, without a page
// or a request.
TEST_F(RouteSearchingTest, TheHeaderShowsOneWayAndRoundTripRoutes) {
    auto header = KLDriverRoutePublishingHeaderView::loadFromNib();
    ASSERT_TRUE(header);
    // The nib view needs a real size before layoutIfNeeded, as label positions are compared below.
    header->setFrame(CGRectMake(0, 0, 375, KLDriverRoutePublishingHeaderView::kHeight));
    EXPECT_EQ(header->planStartTimeTagLabel()->text(), "去程");
    EXPECT_EQ(header->planEndTimeTagLabel()->text(), "返程");
    EXPECT_DOUBLE_EQ(header->planStartTimeTagLabel()->layer()->borderWidth(), 0.5);

    // Type 21 together with a return time makes a round trip: both times, their tags and the
    // dividing line are visible, and the start time keeps a leading of 10 after its tag.
    auto roundTrip = BasicRouteEntity::fromDictionary(routeInfo(21, {{"plan_return_time", "20160729180000"}}));
    header->configWithRoute(roundTrip);
    header->layoutIfNeeded();
    EXPECT_FALSE(header->planEndTimeLabel()->isHidden());
    EXPECT_FALSE(header->planStartTimeTagLabel()->isHidden());
    EXPECT_FALSE(header->vLineView()->isHidden());
    EXPECT_EQ(header->planStartTimeLeading(), 10);
    EXPECT_FALSE(header->planEndTimeLabel()->text().empty());
    EXPECT_EQ(header->addressView()->startAddressLabel()->text(), "徐家汇");

    // Type 21 without a return, and a same-city route: one way.
    for (std::int64_t type : {21, 3}) {
        // The same header is configured again on purpose: a one-way route must undo everything the
        // round trip turned on, as it would when a refresh brings a different route.
        header->configWithRoute(BasicRouteEntity::fromDictionary(routeInfo(type)));
        header->layoutIfNeeded();
        EXPECT_TRUE(header->planEndTimeLabel()->isHidden());
        EXPECT_TRUE(header->planEndTimeTagLabel()->isHidden());
        EXPECT_TRUE(header->planStartTimeTagLabel()->isHidden());
        EXPECT_TRUE(header->vLineView()->isHidden());
        // Hiding the tag is not enough, since a hidden label still takes part in layout. Its text
        // is emptied and the leading drops from 10 to 0, which lets the start time begin at x 15.
        EXPECT_EQ(header->planStartTimeTagLabel()->text(), "");
        EXPECT_EQ(header->planStartTimeLeading(), 0);
        EXPECT_EQ(header->planStartTimeLabel()->frame().origin.x, 15);
    }
    // The rotation: a quarter turn every 1.25 s, 99999 times, one animation kept.
    header->startLoadingImageViewAnimation();
    // Started twice, as repeated refreshes might do; the fixed key makes the second animation
    // replace the first instead of adding to it.
    header->startLoadingImageViewAnimation();
    auto turn = std::dynamic_pointer_cast<CABasicAnimation>(header->loadingImageView()->layer()->animationForKey("loadingImageView"));
    ASSERT_TRUE(turn);
    EXPECT_DOUBLE_EQ(turn->duration(), 1.25);
    EXPECT_FLOAT_EQ(turn->repeatCount(), 99999);
    // Cumulative repeats start from where the last one ended. Without this the image would jump
    // back after every quarter turn; with it, four repeats make one full turn in 5 seconds.
    EXPECT_TRUE(turn->isCumulative());
}

// Follows the initiator row through its states: expanded at first, collapsed by selecting the row,
// expanded again from the view's own button, and finally present for a voice note without any
// text.
TEST_F(RouteSearchingTest, TheInitiatorRowCollapsesAndExpands) {
    answer("/BookingDriver/getRideListByRoute", routeReply({rideItem(1)}, routeInfo(3, {{"initiator_comment", "下午顺路"}})));
    auto screen = page(3);
    loaded(screen);
    ASSERT_TRUE(screen->hasInitiator());
    auto table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    const auto first = NSIndexPath::indexPathForRowInSection(0, 0);
    // The height comes back as an optional; value_or(0) turns a missing answer into 0, which then
    // fails against the view's real height.
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, first).value_or(0), screen->initiatorView()->getViewHeight());
    EXPECT_TRUE(shows("下午顺路")) << screenTexts();
    // Selecting the row does not open anything; it toggles the message, and the row height has to
    // follow.
    screen->tableViewDidSelectRowAtIndexPath(table, first);
    ui.settle();
    EXPECT_FALSE(screen->isShowingMessage());
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, first).value_or(0), KLRouteSearchingListController::kCollapsedRowHeight);
    // The initiator view's own drop-down button expands it again.
    screen->initiatorView()->clickMessageShowView();
    ui.settle();
    EXPECT_TRUE(screen->isShowingMessage());
    // A voice note alone also makes the row.
    net().reset();
    // The next reply leaves initiator_comment empty, so voice_msg is the only thing in the new
    // route that can call for the row.
    net().install();
    answer("/BookingDriver/getRideListByRoute",
           routeReply({rideItem(1)}, routeInfo(3, {{"voice_msg", {{"url", "http://127.0.0.1:1/v.amr"}, {"duration_seconds", 4}}}})));
    screen->startRefreshing();
    loaded(screen);
    EXPECT_TRUE(screen->hasInitiator());
}

TEST_F(RouteSearchingTest, DistancesRunFromTheRoutesEnds) {
    Json noEnd = rideItem(2);
    // An order without a destination: its start distance must still show, while the end distance
    // is hidden instead of showing a made-up value.
    noEnd.erase("to_poi");
    answer("/BookingDriver/getRideListByRoute", routeReply({rideItem(1), noEnd}, routeInfo(3)));
    auto screen = page(3);
    loaded(screen);
    // The order runs (31.23, 121.47) → (31.24, 121.50); the route (31.20, 121.45) → (31.24, 121.50).
    auto cell = orderCell(screen, 0);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->startAddrDistance()->isHidden());
    EXPECT_EQ(cell->startAddrDistance()->text(), "5.6km");
    // Order and route both end at (31.24, 121.50), so the distance is zero and is still shown,
    // unlike the missing one in the next row.
    EXPECT_EQ(cell->endAddrDistance()->text(), "0.0km");
    EXPECT_TRUE(cell->businessAddrBtn()->isHidden()) << "never the business area here";
    auto second = orderCell(screen, 1);
    EXPECT_FALSE(second->startAddrDistance()->isHidden());
    EXPECT_TRUE(second->endAddrDistance()->isHidden());
    // An opened order carries the route as its accessory line.
    screen->tableViewDidSelectRowAtIndexPath(screen->tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
    ui.settle();
    auto entry = std::dynamic_pointer_cast<KLOrderEntry>(nav->topViewController());
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->accessoryLine());
    EXPECT_EQ(entry->accessoryLine()->from_poi->short_address, "徐家汇");
    EXPECT_EQ(entry->accessoryLine()->to_poi->short_address, "陆家嘴");
}

// A reply with a non-zero code shows its message as a toast but replaces nothing: the row and the
// route from the earlier good reply stay in place.
TEST_F(RouteSearchingTest, AFailedRefreshKeepsTheRowsAndTheRoute) {
    answer("/BookingDriver/getRideListByRoute", routeReply({rideItem(1)}, routeInfo(3))).times(1);
    auto screen = page(3);
    loaded(screen);
    // The first rule has been used up by the initial load, so the refresh gets this error.
    answer("/BookingDriver/getRideListByRoute", Json{{"code", 215}, {"message", "路线不存在"}});
    screen->startRefreshing();
    loaded(screen);
    EXPECT_EQ(toasts().back(), "路线不存在");
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    ASSERT_TRUE(screen->route());
    EXPECT_EQ(screen->route()->_id, 4242);
}

TEST_F(RouteSearchingTest, CancellingTheSearch) {
    // The record's id differs from the 4242 the page is opened with, which shows which of the two
    // the cancel request sends.
    answer("/BookingDriver/getRideListByRoute", routeReply({rideItem(1)}, routeInfo(3, {{"id", 5151}})));
    answer("/Route/cancelRoute", Json{{"code", 0}, {"message", ""}, {"route_id", 5151}});
    auto screen = page(3, "4242");
    loaded(screen);
    // This only raises the confirmation; the request waits for the "确认取消" button.
    screen->cancelRoute();
    ui.settle();
    EXPECT_TRUE(shows("取消搜索"));
    EXPECT_TRUE(shows("若在搜索状态中，一旦有订单符合您的路线，我们会第一时间推送给你"));
    // Declining must send nothing. The settle that follows gives a wrongly sent request time to
    // appear before the check.
    tap("再等等");
    settle();
    EXPECT_TRUE(sent("/Route/cancelRoute").empty());
    screen->cancelRoute();
    ui.settle();
    tap("确认取消");
    ASSERT_TRUE(runUntil([&] { return sent("/Route/cancelRoute").size() == 1; }));
    settle();
    ui.settle();
    // The route record's id wins over the opener's.
    EXPECT_EQ(text(sent("/Route/cancelRoute").front()["route_id"]), "5151");
    // A successful cancel pops one screen only, unlike the back arrow, which goes to the root.
    EXPECT_EQ(nav->topViewController()->title(), "发布") << "back on the screen that pushed it";
}

// When the first load fails there is no route record to take an id from, so the id given by the
// opener has to serve.
TEST_F(RouteSearchingTest, ACancelBeforeTheFirstGoodRefreshSendsTheOpenersId) {
    answer("/BookingDriver/getRideListByRoute", Json{{"code", 1}, {"message", "稍后再试"}});
    answer("/Route/cancelRoute", Json{{"code", 0}, {"message", ""}, {"route_id", 4242}});
    auto screen = page(3, "4242");
    loaded(screen);
    EXPECT_FALSE(screen->route());
    // Calls the alert's handler directly, without showing the alert. Button index 1 is the
    // confirming one, as the request that follows shows.
    screen->alertDissmissedBy(nullptr, 1);
    ASSERT_TRUE(runUntil([&] { return sent("/Route/cancelRoute").size() == 1; }));
    EXPECT_EQ(text(sent("/Route/cancelRoute").front()["route_id"]), "4242");
    settle();
}

// The page sits third in the stack, so going back must skip the "发布" screen too and leave a single
// controller.
TEST_F(RouteSearchingTest, TheBackArrowReturnsToTheRoot) {
    answer("/BookingDriver/getRideListByRoute", routeReply({}, routeInfo(3)));
    auto screen = page(3);
    loaded(screen);
    screen->goBack();
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// ---- The wrapper

class RouteSearchWrapTest : public matchingtest::MatchingTest {
protected:
    // Wildcard rules give every list a tab may load an empty reply. No login happens here, because
    // one test needs the logged-out state; the others log in themselves.
    void SetUp() override {
        MatchingTest::SetUp();
        answer("/BookingDriver/get*", listReply({}));
        answer("/Route/*", listReply({}));
        answer("/BookingPassenger/get*", listReply({}));
        answer("*Banner*", Json{{"code", 0}, {"list", Json::array()}});
    }
    // Pushes a wrapper and waits for it to settle. The defaults mean "not given": role 0 leaves
    // the role untouched and a negative tab uses the plain init. Type and role are set before the
    // push, so they are in place when the tabs are built.
    std::shared_ptr<KLRouteSearchWrapController> wrapper(long type, long role = 0, long tab = -1) {
        auto screen = alloc<KLRouteSearchWrapController>();
        if (tab >= 0) screen->initWithCurrentTab(tab);
        else screen->init();
        screen->setType(type);
        // The role goes in by key, the same path that the range checks in
        // RoleAndTabOutsideTheirRanges exercise.
        if (role) screen->setValueForKey(Value(static_cast<std::int64_t>(role)), "role");
        nav = showNavigation();
        push(nav, screen);
        settle();
        ui.settle();
        return screen;
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(RouteSearchWrapTest, TabsByType) {
    // Needed before any tab can be checked: while logged out the wrapper shows its login cover and
    // shownController() is null.
    login("d-5", "tok-5");
    {
        auto screen = wrapper(8);
        EXPECT_EQ(screen->title(), "发布市内行程");
        EXPECT_FALSE(screen->segmentedControl());
        // With a single controller there is nothing to switch between, hence no segmented control
        // above.
        ASSERT_EQ(screen->controllers().size(), 1u);
        EXPECT_EQ(screen->shownController(), screen->controllers()[0]);
        EXPECT_EQ(screen->shownController()->className(), "KLRoutePublishController");
    }
    {
        // From the searching page: tab 1 and type 7 show the intercity orders first.
        auto screen = wrapper(7, 0, 1);
        ASSERT_TRUE(screen->segmentedControl());
        EXPECT_EQ(screen->segmentedControl()->numberOfSegments(), 2);
        EXPECT_EQ(screen->segmentedControl()->titleForSegmentAtIndex(1), "全部订单");
        EXPECT_EQ(screen->segmentedControl()->selectedSegmentIndex(), 1);
        EXPECT_EQ(screen->segmentedControl()->frame().size, CGSizeMake(180, 30));
        EXPECT_TRUE(std::dynamic_pointer_cast<KLInterCityRideListController>(screen->shownController()));
        screen->segmentedControl()->setSelectedSegmentIndex(0);
        // Setting the index from code does not send the control's action in UIKit, so the handler
        // is called by hand.
        screen->segmentedControlIndexDidChanged(screen->segmentedControl());
        // Runs a little past the switch animation; the old tab's controller is expected to be gone
        // only once that has ended.
        advance(KLRouteSearchWrapController::kSwitchSeconds + 0.1);
        ui.settle();
        EXPECT_EQ(screen->shownController()->className(), "KLInterCityRoutePublishController");
        EXPECT_EQ(screen->childViewControllers().size(), 1u) << "the old tab left";
    }
    {
        // A passenger's tourism search: the scene list in role 1, the container on "乘客".
        auto screen = wrapper(22, 1);
        ASSERT_EQ(screen->controllers().size(), 2u);
        auto scenes = std::dynamic_pointer_cast<KLSceneTableController>(screen->controllers()[0]);
        ASSERT_TRUE(scenes);
        EXPECT_EQ(scenes->role(), 1);
        auto all = std::dynamic_pointer_cast<KLSceneListWrapperController>(screen->controllers()[1]);
        ASSERT_TRUE(all);
        EXPECT_EQ(all->role(), 1);
        // Role 1 must reach both tabs: the scene list takes it as its role, and the container also
        // selects its first segment from it.
        EXPECT_EQ(all->selectedIndex(), 0);
        EXPECT_EQ(screen->segmentedControl()->titleForSegmentAtIndex(0), "发布行程");
        EXPECT_EQ(screen->segmentedControl()->titleForSegmentAtIndex(1), "全部行程");
    }
}

// The tab shown fits the wrapper's content: the list pages of "全部行程" end at its bottom, not
// a bar's height below the screen.
TEST_F(RouteSearchWrapTest, TheShownTabEndsAtTheBottomOfTheContent) {
    login("p-5", "tok-5");
    auto screen = wrapper(22, 1, 1);
    auto all = std::dynamic_pointer_cast<KLSceneListWrapperController>(screen->shownController());
    ASSERT_TRUE(all);
    ASSERT_TRUE(all->controllerCollection());
    const auto content = screen->contentView();
    // The collection lies inside the child's own view, so its bounds are converted to the
    // wrapper's content coordinates before the bottom edges are compared.
    const CGRect pages = all->controllerCollection()->convertRectToView(all->controllerCollection()->bounds(), content);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(pages), CGRectGetMaxY(content->bounds()));
}

// Out-of-range input falls back to a usable value instead of being kept: a role other than 1 or 2
// becomes 2, and a tab beyond the last one shows an existing tab.
TEST_F(RouteSearchWrapTest, RoleAndTabOutsideTheirRanges) {
    login("d-5", "tok-5");
    struct Row {
        long set;
        long role;
    };
    for (const Row& row : std::vector<Row>{{1, 1}, {2, 2}, {0, 2}, {3, 2}, {-1, 2}, {50, 2}}) {
        // A new screen for each value, so that a rejected role cannot pass by leaving the previous
        // row's role in place.
        auto screen = alloc<KLRouteSearchWrapController>();
        screen->init();
        screen->setValueForKey(Value(static_cast<std::int64_t>(row.set)), "role");
        EXPECT_EQ(screen->role(), row.role) << row.set;
    }
    // A same-city screen has one tab: tab 1 shows it.
    auto screen = wrapper(3, 0, 1);
    ASSERT_TRUE(screen->shownController());
    EXPECT_EQ(screen->shownController(), screen->controllers()[0]);
    // "line" is taken and kept.
    screen->setValueForKey(Value("a-b"), "line");
    EXPECT_EQ(screen->line(), "a-b");
}

TEST_F(RouteSearchWrapTest, LoggedOutTheCoverStaysAndTheSwitchDoesNothingUntilALogin) {
    auto screen = wrapper(7);
    auto cover = screen->loginView();
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->superview(), screen->contentView());
    // The cover stops 50 points above the bottom of the content.
    EXPECT_EQ(CGRectGetMaxY(cover->frame()), screen->contentView()->bounds().size.height - 50);
    EXPECT_FALSE(screen->shownController());
    // The control moves to segment 1, yet no tab may appear while the cover is up.
    screen->segmentedControl()->setSelectedSegmentIndex(1);
    screen->segmentedControlIndexDidChanged(screen->segmentedControl());
    ui.settle();
    EXPECT_FALSE(screen->shownController());
    // A login removes the cover and shows the current tab, and the switch works.
    login("d-5", "tok-5");
    // The notification is what tells the open wrapper about the login; it is posted by hand after
    // the session has changed.
    NSNotificationCenter::defaultCenter()->postNotificationName(kAuthStateChangedNotification, nullptr);
    advance(KLRouteSearchWrapController::kSwitchSeconds + 0.1);
        ui.settle();
    EXPECT_FALSE(screen->loginView());
    ASSERT_TRUE(screen->shownController());
    // The first tab appears although segment 1 was picked while logged out: the ignored switch did
    // not change the current tab, so the list has to be chosen again below.
    EXPECT_EQ(screen->shownController()->className(), "KLInterCityRoutePublishController");
    screen->segmentedControl()->setSelectedSegmentIndex(1);
    screen->segmentedControlIndexDidChanged(screen->segmentedControl());
    advance(KLRouteSearchWrapController::kSwitchSeconds + 0.1);
        ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLInterCityRideListController>(screen->shownController()));
}

}  // namespace
