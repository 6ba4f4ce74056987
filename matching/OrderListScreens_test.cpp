// The order list screen and the list screens built on it: the first load on the first
// appearance, the empty view and its link, distances from the driver's reference points, row
// heights, the opened order, the push counts, a reload asked while loading; the 1+1, followed,
// intercity, scene and nearby lists with their own adapters, cells and opened screens; and the
// two paged containers.

#include "core/model/MapPointEntity.h"
#include "matching/KLOrderListController.h"
#include "shell/links/LinkRecorder_test.h"

#include "core/model/MultiRideEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "home/KLRoutePublishView.h"
#include "matching/KLAttentionOrderListController.h"
#include "matching/KLBookOrderTableViewCell.h"
#include "matching/KLDriverRouteCell.h"
#include "matching/KLInterCityRideListController.h"
#include "matching/KLListWrapperControllers.h"
#include "matching/KLMultiRideListController.h"
#include "matching/KLOrderAddressView.h"
#include "matching/KLOrderListAdapter.h"
#include "matching/KLPassengerOrderListControllers.h"
#include "matching/KLRouteListController.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/KeyValueCoding.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLOrderEntry.h"
#include "shell/push/KLDriverPushInfo.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLLoginView.h"
#include "ui/KLLabel.h"
#include "ui/KLSegementControl.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/overlays/KLActivityIndicatorView.h"

namespace {

using matchingtest::listReply;
using matchingtest::rgbOf;
using matchingtest::rideItem;

// Each test builds a list, puts it on screen with show() and waits with loaded() before it reads
// rows. Rows, heights and taps are asked of the list's own table methods, so the answers do not
// depend on what is scrolled into view.
class OrderListScreensTest : public matchingtest::MatchingTest {
protected:
    void SetUp() override {
        matchingtest::MatchingTest::SetUp();
        // Makes a tapped order open a KLOrderEntry, which keeps the values it was given for the
        // tests to read. It comes after the base set-up and is needed before any row is tapped.
        links.installOrderEntry();
    }
    kelotest::LinkRecorder links;

    // Starts a new navigation stack for each screen and returns without waiting, so a test can
    // still act while the first load is running.
    template <class T>
    std::shared_ptr<T> show(const std::shared_ptr<T>& screen) {
        nav = showNavigation();
        push(nav, screen);
        return screen;
    }
    // The type is set before the list is shown because the first request already depends on it:
    // type 3 asks the nearby list, 1 and 2 the commute list.
    std::shared_ptr<KLOrderListController> plainList(std::int64_t type) {
        auto list = alloc<KLOrderListController>();
        list->init();
        list->setType(type);
        return list;
    }
    // The cell of a row as the table makes it.
    template <class Cell = KLBookOrderTableViewCell>
    std::shared_ptr<Cell> row(const std::shared_ptr<KLOrderListController>& list, NSInteger index, NSInteger section = 0) {
        // Null when the row's cell is of another class, so callers check the result before using
        // it where the class is in question.
        return std::dynamic_pointer_cast<Cell>(
            list->tableViewCellForRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRowInSection(index, section)));
    }
    CGFloat heightOf(const std::shared_ptr<KLOrderListController>& list, NSInteger index) {
        // A list that gives no height yields -1, a value no expected height can equal.
        return list->tableViewHeightForRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRowInSection(index, 0)).value_or(-1);
    }
    // Returns null when the tap opened nothing or some other screen. Before the call the list has
    // to be on nav's stack, as the result is read from its top.
    std::shared_ptr<KLOrderEntry> tapRow(const std::shared_ptr<KLOrderListController>& list, NSInteger index) {
        list->tableViewDidSelectRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRowInSection(index, 0));
        ui.settle();
        return std::dynamic_pointer_cast<KLOrderEntry>(nav->topViewController());
    }
    void loaded() {
        settle();
        ui.settle();
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(OrderListScreensTest, TheFirstAppearanceLoadsOnceAndTheSpinnerGoes) {
    answer("/BookingDriver/getBookingRideList", listReply({rideItem(1), rideItem(2)}));
    auto list = show(plainList(1));
    loaded();
    ASSERT_EQ(sent("/BookingDriver/getBookingRideList").size(), 1u);
    EXPECT_EQ(text(sent("/BookingDriver/getBookingRideList")[0]["page"]), "1");
    // The list's own type travels as ride_type; the page count starts at 1.
    EXPECT_EQ(text(sent("/BookingDriver/getBookingRideList")[0]["ride_type"]), "1");
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    // The spinner is dropped altogether after the load and not merely hidden.
    EXPECT_EQ(list->firstLoading(), nullptr);
    EXPECT_TRUE(list->canLoadMore());
    // Away and back: nothing asked again.
    auto other = alloc<KLBaseController>();
    // Covering the list and uncovering it makes it appear a second time. The request count must
    // stay at 1, as only the first appearance loads.
    other->init();
    push(nav, other);
    nav->popViewControllerAnimated(false);
    loaded();
    EXPECT_EQ(sent("/BookingDriver/getBookingRideList").size(), 1u);
    auto reports = UsageAnalytics::primary()->reports();
    // The page is reported under a name that ends in the list's type, here 1.
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const auto& r) { return r.name == "OrderList_1"; }));
}

TEST_F(OrderListScreensTest, AnEmptyNearbyListLinksAnUncertifiedDriverToCertification) {
    struct Case {
        std::int64_t type;
        int verified;
        std::string tip;
        bool link;
        // Cases that leave this out get a successful reply with an empty list; only the last case
        // sets its own.
        Json reply = listReply({});
    };
    // The link needs both conditions, the nearby type and an uncertified driver. The first row has
    // both, and each of the next two lacks one of them.
    const std::vector<Case> cases = {
        {3, 1, "订单被抢光了，下次要快哦", true},
        {3, 3, "订单被抢光了，下次要快哦", false},
        {1, 1, "马上公开行程，让乘客也能找到你", false},
        // A successful reply with nothing in it is an empty list too, not a failure to report.
        {1, 1, "马上公开行程，让乘客也能找到你", false, Json{{"code", 0}, {"message", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.verified) + " " + c.reply.dump());
        net().clearLog();
        login("d-1", "tok", ValueDictionary{{"driverinfo", ValueDictionary{{"allVerified", c.verified}}}});
        // Valid for one request, so a case cannot be served by the answer of the case before it.
        answer(c.type == 3 ? "/BookingDriver/getNearbyBookingRideList" : "/BookingDriver/getBookingRideList", c.reply).times(1);
        // The toast manager is shared by all cases, so the count is compared with its value before
        // the load and not with zero.
        const std::size_t toasts = KLNotifyViewManager::defaultManager()->shownCount();
        auto list = show(plainList(c.type));
        loaded();
        ASSERT_TRUE(list->emptyView());
        EXPECT_FALSE(list->emptyView()->isHidden());
        EXPECT_EQ(list->emptyView()->tipLabel()->text(), c.tip);
        EXPECT_EQ(!list->emptyView()->linkBtn()->isHidden(), c.link);
        EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownCount(), toasts) << "no toast";
    }
}

TEST_F(OrderListScreensTest, RowsComeAndGoWithTheEmptyViewAndAReloadAskedWhileLoadingEnds) {
    answer("/BookingDriver/getBookingRideList", listReply({rideItem(1)})).times(1);
    auto list = show(plainList(2));
    loaded();
    // The empty view does not exist until a load first comes back without rows; afterwards it is
    // kept and only hidden or shown.
    ASSERT_FALSE(list->emptyView());
    // A pull-down that empties the list shows the empty view; rows bring it down again.
    answer("/BookingDriver/getBookingRideList", listReply({})).times(1);
    list->startRefreshing();
    loaded();
    ASSERT_TRUE(list->emptyView());
    EXPECT_FALSE(list->emptyView()->isHidden());
    // Two pull-downs while one is loading: the second is answered too, with the later rows.
    auto& held = answer("/BookingDriver/getBookingRideList", listReply({rideItem(5)})).times(1).hold();
    list->startRefreshing();
    // Waits until the held request is really out: the first load, the emptying pull-down and this
    // one make three. Only then is the next pull-down one that falls into a running load.
    ASSERT_TRUE(runUntil([&] { return sent("/BookingDriver/getBookingRideList").size() == 3; }));
    list->startRefreshing();
    // Added after the held request has taken its own answer, so these two rows can only go to the
    // reload.
    answer("/BookingDriver/getBookingRideList", listReply({rideItem(6), rideItem(7)})).times(1);
    held.release();
    loaded();
    // The pull-down made while loading is neither lost nor sent at once: it becomes the fourth
    // request after the release, and its two rows replace the single row of the held reply.
    EXPECT_EQ(sent("/BookingDriver/getBookingRideList").size(), 4u);
    EXPECT_FALSE(list->dataAdapter()->isLoading());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(list->emptyView()->isHidden());
}

TEST_F(OrderListScreensTest, DistancesRunFromTheDriversReferencePoints) {
    // The device stands exactly on the order's start, which gives the nearby list its 0.0km.
    placeDevice(31.2300, 121.4700);
    const ValueDictionary home{{"latitude", "31.200000"}, {"longitude", "121.450000"}, {"short_address", "家"}};
    const ValueDictionary work{{"latitude", "31.240000"}, {"longitude", "121.500000"}, {"short_address", "公司"}};
    struct Case {
        std::int64_t type;
        bool withProfile;
        std::string start;  // "" hidden
        std::string end;
        bool business;
    };
    // The order starts at (31.23, 121.47) and ends at (31.24, 121.50) with a business area.
    const std::vector<Case> cases = {
        {1, false, "", "", false},
        {1, true, "5.6km", "0.0km", false},
        {2, true, "4.5km", "10.0km", false},
        {3, true, "0.0km", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.withProfile ? " with home and work" : " without"));
        // The record stays empty in the case without a profile. With neither home nor work to
        // measure from, both distances have to be hidden instead of showing a zero.
        ValueDictionary record;
        if (c.withProfile) record.set("user_profile_info", ValueDictionary{{"living_point", home}, {"working_point", work}});
        // The driver without a profile logs in under another id than the one with it.
        login(c.withProfile ? "d-2" : "d-3", "tok", record);
        answer(c.type == 3 ? "/BookingDriver/getNearbyBookingRideList" : "/BookingDriver/getBookingRideList", listReply({rideItem(1)}))
            .times(1);
        auto list = show(plainList(c.type));
        loaded();
        auto cell = row(list, 0);
        ASSERT_TRUE(cell);
        // A hidden label counts as empty whatever text it still holds, because cells may keep old
        // text while hidden.
        EXPECT_EQ(cell->startAddrDistance()->isHidden() ? std::string() : cell->startAddrDistance()->text(), c.start);
        EXPECT_EQ(cell->endAddrDistance()->isHidden() ? std::string() : cell->endAddrDistance()->text(), c.end);
        EXPECT_EQ(!cell->businessAddrBtn()->isHidden(), c.business);
    }
}

TEST_F(OrderListScreensTest, HeightsTheOpenedOrderAndThePushCounts) {
    // Both counts start above zero, so the test can see that opening the list of type 1 clears the
    // work count and leaves the home count alone.
    KLDriverPushInfo::sharedInfo()->setWorkCount(4);
    KLDriverPushInfo::sharedInfo()->setHomeCount(3);
    // The first id is 2^32 + 5, so an id cut to 32 bits would open order 5. The other two rows
    // each have one reason to be taller: a price text and a taken status.
    answer("/BookingDriver/getBookingRideList",
           listReply({rideItem(4294967301LL), rideItem(2, "new", {{"priceText", "含感谢费5元"}}), rideItem(3, "replied")}));
    auto list = show(plainList(1));
    loaded();
    EXPECT_EQ(KLDriverPushInfo::sharedInfo()->workCount(), 0);
    EXPECT_EQ(KLDriverPushInfo::sharedInfo()->homeCount(), 3);
    EXPECT_EQ(heightOf(list, 0), 134);
    EXPECT_EQ(heightOf(list, 1), 161);
    EXPECT_EQ(heightOf(list, 2), 161);
    // Only three rows exist, so index 9 finds no order and must get the plain height instead of
    // reading past the end.
    EXPECT_EQ(heightOf(list, 9), 134) << "a row without an item";
    auto entry = tapRow(list, 0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->rid(), "4294967301");
    // Role 2 is what the driver's lists pass on; the passengers' list further down passes 1. The
    // from type here is the list's own type.
    EXPECT_EQ(entry->role(), 2);
    EXPECT_EQ(entry->fromType(), 1);
}

TEST_F(OrderListScreensTest, TheOnePlusOneListCarriesTheRideInProgress) {
    placeDevice(31.2300, 121.4700);
    auto ride = RideEntity::fromDictionary(Json::parse(R"({"id": 4294967301, "type": 3,
        "from_poi": {"latitude": "31.230000", "longitude": "121.480000"}, "to_poi": {"latitude": "31.250000", "longitude": "121.500000"}})"));
    auto list = alloc<KLMultiRideListController>();
    list->init();
    // Set before the list is shown, since the first request has to carry this ride's id.
    list->setRideItem(ride);
    answer("/BookingDriver/getMultiRideList", listReply({rideItem(7)}));
    show(list);
    loaded();
    EXPECT_EQ(list->title(), "拼车1+1订单");
    ASSERT_EQ(sent("/BookingDriver/getMultiRideList").size(), 1u);
    EXPECT_EQ(text(sent("/BookingDriver/getMultiRideList")[0]["last_ride_id"]), "4294967301");
    auto cell = row(list, 0);
    // Distances run from the ride in progress and not from the device: start to start differs by
    // 0.01 degrees of longitude and end to end by 0.01 degrees of latitude, 1.1km each. From the
    // device the start would read 0.0km.
    EXPECT_EQ(cell->startAddrDistance()->text(), "1.1km");
    EXPECT_EQ(cell->endAddrDistance()->text(), "1.1km");
    EXPECT_TRUE(cell->businessAddrBtn()->isHidden());
    auto entry = tapRow(list, 0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->fromType(), 6);
    // The opened order learns which ride it would join, by its full 64-bit id and by the line
    // between that ride's two points.
    EXPECT_EQ(entry->insert(), "4294967301");
    ASSERT_TRUE(entry->accessoryLine() && entry->accessoryLine()->from_poi);
    EXPECT_EQ(entry->accessoryLine()->to_poi->latitude, "31.250000");

    // Opened by its link, without a ride: no "last_ride_id", distances to where the device is.
    net().clearLog();
    auto byLink = alloc<KLMultiRideListController>();
    byLink->init();
    show(byLink);
    loaded();
    ASSERT_EQ(sent("/BookingDriver/getMultiRideList").size(), 1u);
    // The key must be absent, not sent empty.
    EXPECT_FALSE(sent("/BookingDriver/getMultiRideList")[0].contains("last_ride_id"));
    EXPECT_EQ(row(byLink, 0)->startAddrDistance()->text(), "0.0km");
    // The rules page.
    byLink->multiRule();
    ui.settle();
    auto web = std::dynamic_pointer_cast<KLWebViewController>(nav->topViewController());
    ASSERT_TRUE(web);
    // Only the path is compared, so the test does not depend on the host in front of it.
    EXPECT_NE(web->webUrl().find("/static/h5/zhuanche/duopin/rule.html"), std::string::npos);
}

TEST_F(OrderListScreensTest, FollowedOrdersEmptyThePushesAndLinkTheRulesOnce) {
    // One waiting push, so that the empty list of follows checked below is the work of the screen.
    KLDriverPushInfo::sharedInfo()->pushFollow({{"rid", "1"}});
    answer("/BookingDriver/getWatchedRideOrderList", listReply({}));
    auto list = alloc<KLAttentionOrderListController>();
    list->init();
    show(list);
    loaded();
    EXPECT_EQ(list->title(), "关注订单");
    EXPECT_TRUE(KLDriverPushInfo::sharedInfo()->follows().empty());
    ASSERT_TRUE(list->emptyView());
    EXPECT_EQ(list->emptyView()->tipLabel()->text(), "还没有关注的订单哦");
    EXPECT_EQ(list->emptyView()->linkBtn()->titleForState(UIControlStateNormal), "关注规则说明");
    // Two more reloads of a list that is already showing its empty view. If each of them wired the
    // link again, a single tap would open the rules several times.
    list->reloadData();
    list->reloadData();
    EXPECT_EQ(list->emptyView()->linkBtn()->allTargets().size(), 1u) << "wired once";
    // Calls the handler directly; the link's wiring is covered by the target count above.
    list->waterBtnClick();
    ui.settle();
    auto web = std::dynamic_pointer_cast<KLWebViewController>(nav->topViewController());
    ASSERT_TRUE(web);
    EXPECT_NE(web->webUrl().find("/static/h5/zhuanche/follow/"), std::string::npos);
}

TEST_F(OrderListScreensTest, PassengersSeeOtherPassengersOrdersWithTheirStatus) {
    struct Case {
        const char* name;
        Json item;
        std::string label;
        // Only "white" is matched exactly, with all three parts at 1. "orange" merely demands that
        // the colour is not white.
        std::string labelColour;  // text
        bool bottom;
        CGFloat height;
    };
    const Json driver = {{"cid", "d-9"}, {"name", "王师傅"}, {"driverinfo", {{"cartypename", "大众"}}}};
    // The first two differ in multi_ride_join alone, which turns 已成行 into 可加入. The taken intercity
    // order is open to join without that key, and the new order has no driver, so it lacks the
    // bottom line and keeps the height of 134 despite its price text.
    const std::vector<Case> cases = {
        {"paid 1+1 still joinable", rideItem(1, "paid", {{"mride_price_info", Json::object()}, {"multi_ride_join", 1}, {"driver_user_info", driver}}),
         "可加入", "white", true, 161},
        {"paid 1+1 not joinable, same city", rideItem(2, "paid", {{"mride_price_info", Json::object()}, {"driver_user_info", driver}}),
         "已成行", "orange", true, 161},
        {"taken intercity", rideItem(3, "replied", {{"type", 7}, {"driver_user_info", driver}}), "可加入", "white", true, 161},
        {"new", rideItem(4, "new", {{"priceText", "含感谢费5元"}}), "待抢单", "orange", false, 134},
    };
    // All cases go into one reply, so a case's position is also its row number.
    std::vector<Json> items;
    for (const auto& c : cases) items.push_back(c.item);
    answer("/BookingPassenger/getNearbyRideList", listReply(items));
    auto list = alloc<KLNearbyPassengerOrderListController>();
    list->init();
    show(list);
    loaded();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto cell = row(list, static_cast<NSInteger>(i));
        EXPECT_EQ(cell->priceLable()->text(), cases[i].label);
        CGFloat r = 0, g = 0, b = 0, a = 0;
        cell->priceLable()->textColor()->getRed(&r, &g, &b, &a);
        EXPECT_EQ(cases[i].labelColour == "white", r == 1 && g == 1 && b == 1);
        EXPECT_EQ(!cell->bottomView()->isHidden(), cases[i].bottom);
        // The driver's name and car type are put together in one label, which is read only where
        // the bottom line is shown.
        if (cases[i].bottom) {
            EXPECT_EQ(cell->priceTextLabel()->text(), "王师傅 大众");
        }
        EXPECT_EQ(rgbOf(cell->nameLable()->textColor()), "102,102,102") << "always the takeable look";
        EXPECT_EQ(heightOf(list, static_cast<NSInteger>(i)), cases[i].height);
    }
    // Passengers open the order in role 1, and no ride of their own is handed along.
    auto entry = tapRow(list, 3);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->role(), 1);
    EXPECT_TRUE(entry->fromRide().is_null());
}

TEST_F(OrderListScreensTest, SceneAndNearbyRouteListsOpenTheDriversRoutePage) {
    // The route starts 0.01 degrees of longitude away from here, which is the 1.1km expected
    // below.
    placeDevice(30.2500, 120.1500);
    const Json route = {{"route_info", {{"id", 88}, {"create_time", "20160727160000"}, {"plan_start_time", "20160728090000"},
                                        {"start_point", {{"latitude", "30.250000"}, {"longitude", "120.160000"}, {"short_address", "起点"}}},
                                        {"end_point", {{"latitude", "30.300000"}, {"longitude", "120.100000"}, {"short_address", "灵隐寺"},
                                                       {"business", ""}}}}},
                        {"driver_user_info", {{"cid", "d-1"}, {"name", "王师傅"}, {"gender", 1}}}};
    // Stays valid for more than one request, because both kinds of list ask the same path and
    // differ only in route_type.
    answer("/Route/searchRouteList", listReply({route}));
    for (const bool scene : {true, false}) {
        SCOPED_TRACE(scene ? "scene" : "nearby");
        std::shared_ptr<KLOrderListController> list;
        if (scene) list = alloc<KLSceneDriverRouteListController>();
        else list = alloc<KLNearbyDriverRouteListController>();
        list->init();
        show(list);
        loaded();
        // back() picks the latest request, as the log still holds the first list's one in the
        // second round.
        EXPECT_EQ(text(sent("/Route/searchRouteList").back()["route_type"]), scene ? "21" : "3");
        auto cell = row<KLDriverRouteCell>(list, 0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->addressView()->startDistanceLabel()->text(), "1.1km");
        // An empty business area: the scene list leaves the end alone, the nearby one hands it on.
        EXPECT_EQ(cell->addressView()->endBusinessBtn()->isHidden(), scene);
        EXPECT_EQ(cell->descriptionLabel()->isHidden(), scene);
        EXPECT_EQ(heightOf(list, 0), 161);
        list->tableViewDidSelectRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
        ui.settle();
        auto page = nav->topViewController();
        ASSERT_TRUE(page);
        // The page is known here only by its class name and its keys, so the route id is read by
        // key and not through its own type.
        EXPECT_EQ(page->className(), "KLDriverRouteInfoController");
        EXPECT_EQ(text(page->valueForKey("routeId")), "88");
    }
}

TEST_F(OrderListScreensTest, SceneOrdersAndTheContainers) {
    // Both orders have a status beyond "new", but only the first names a driver. The heights below
    // show that the driver counts and not the status.
    answer("/BookingDriver/getTourismRideList",
           listReply({rideItem(1, "replied", {{"driver_user_info", {{"cid", "d-1"}, {"name", "王"}}}}), rideItem(2, "paid")}));
    answer("/Route/searchRouteList", listReply({}));
    auto wrapper = alloc<KLSceneListWrapperController>();
    // The role has to be given at creation; with 2 the page is reported under the name
    // "DriverSceneList".
    wrapper->initWithRole(2);
    show(wrapper);
    ASSERT_EQ(wrapper->controllers().size(), 2u);
    EXPECT_EQ(wrapper->controllers()[0]->title(), "车主");
    EXPECT_EQ(wrapper->controllers()[1]->title(), "乘客");
    // Logged out: the prompt covers the pages; logged in: it goes.
    ASSERT_TRUE(wrapper->loginView());
    // Logging in does not take the prompt away in this test until the wrapper is asked to look
    // again, which the next call does.
    login();
    wrapper->showLoginViewIfNeeded();
    EXPECT_FALSE(wrapper->loginView());
    auto reports = UsageAnalytics::primary()->reports();
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const auto& r) { return r.name == "DriverSceneList"; }));

    auto passengers = std::dynamic_pointer_cast<KLScenePassengerOrderListController>(wrapper->controllers()[1]);
    ASSERT_TRUE(passengers);
    EXPECT_EQ(passengers->role(), 2);
    // The second page has not been opened, so its view is made by hand before the refresh; the
    // rows are read from that view's table.
    passengers->view();
    passengers->startRefreshing();
    loaded();
    EXPECT_EQ(heightOf(passengers, 0), 161) << "taken, with a driver";
    EXPECT_EQ(heightOf(passengers, 1), 134) << "no driver, whatever its status";
    // Orders opened from the scene carry 21, the same number the scene's route list sends as its
    // route_type.
    EXPECT_EQ(row(passengers, 0)->orderFromType(), 21);

    auto nearby = alloc<KLPassengerNearbyOrderController>();
    // The two pages exist as soon as the container is initialised; it is never put on screen in
    // this test.
    nearby->init();
    EXPECT_EQ(nearby->title(), "附近出发的拼友");
    ASSERT_EQ(nearby->controllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLNearbyDriverRouteListController>(nearby->controllers()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<KLNearbyPassengerOrderListController>(nearby->controllers()[1]));
}

TEST_F(OrderListScreensTest, TheNearbyPagesCarryTheirBookingBars) {
    login();
    answer("/Route/searchRouteList", listReply({}));
    answer("/BookingPassenger/getNearbyRideList", listReply({}));
    auto nearby = alloc<KLPassengerNearbyOrderController>();
    nearby->init();
    show(nearby);
    loaded();
    // Drivers' routes come first and passengers' orders second, each with a text of its own on the
    // booking bar.
    struct Page {
        long index;
        const char* text;
    } const pages[] = {{0, "马上下单，推送给更多车主"}, {1, "马上下单，邀请更多车主接单"}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.text);
        // The page chosen as a user does, by its title: the second page's cell is made as the
        // pages scroll.
        check(ui.tap(ViewQuery::text(page.index == 0 ? "车主" : "乘客")));
        ui.settle();
        // Fetched only after the page was chosen and settled, as the second page's header may not
        // exist before that.
        auto bar = std::dynamic_pointer_cast<KLRoutePublishForTipView>(nearby->headerOfPage(page.index));
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->tipLabel()->text(), page.text);
        EXPECT_TRUE(shows(page.text)) << screenTexts();
        // Across the page's top with its button inside it, the list under it to the page's bottom.
        const CGRect cell = bar->superview()->bounds();
        // The bar's height is taken from the bar itself, so only its position and full width are
        // fixed here; the list's frame below is worked out from the same height.
        EXPECT_EQ(bar->frame(), CGRectMake(0, 0, cell.size.width, bar->frame().size.height));
        EXPECT_LE(CGRectGetMaxX(bar->publishBtn()->frame()), cell.size.width);
        // The button's left edge lies in the right half of the bar, and the check above keeps its
        // right edge inside.
        EXPECT_GT(bar->publishBtn()->frame().origin.x, cell.size.width / 2);
        auto screen = std::dynamic_pointer_cast<KLOrderListController>(nearby->controllers()[static_cast<std::size_t>(page.index)]);
        ASSERT_TRUE(screen);
        const CGRect list = screen->view()->frame();
        EXPECT_EQ(list, CGRectMake(0, bar->frame().size.height, cell.size.width, cell.size.height - bar->frame().size.height));
        EXPECT_EQ(screen->tableView()->frame().size.width, cell.size.width) << "the list's own table has its size";
        // Its button opens the booking form of an other same-city trip.
        bar->publishBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        ui.settle();
        auto form = nav->topViewController();
        ASSERT_NE(form, nearby);
        EXPECT_EQ(form->className(), "KLProxyChooseController");
        // Compared as a 64-bit integer value, since the form is reached only by key.
        EXPECT_EQ(form->valueForKey("type"), Value(std::int64_t{3}));
        // Back to the container, or the next round would look for the page titles while the form
        // covers them.
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

}  // namespace
