// The homes: the order sorting and the active order window, the sections by orders, login and
// folding, the driver's banner by status, the container's role and settings icon, and the boot
// ad shown once per ad.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/store/KLVersionUpdateManager.h"
#include "home/KLBaseHomeController.h"
#include "home/KLDriverHomeController.h"
#include "home/KLHomeController.h"
#include "home/KLPassengerHomeController.h"
#include "home/KLPopUpAdsController.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "shell/links/KLTripRow.h"
#include "tests/support/HeldReplies.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLSwitchControl.h"
#include "ui/controls/KLCarouselView.h"
#include "ui/UIViewController+ModalPresent.h"

namespace {

// Builds one entry of the order list. The start time is written as text without fractions, so it
// is exact only to the second. Every order gets the id "1", and a test that must tell orders apart
// sets its own ids afterwards.
ValueDictionary order(const char* status, double fromNow, bool taken = false) {
    ValueDictionary o{{"id", "1"}, {"status", status},
                      {"plan_start_time", platform::stringFromDate(NSDate::date().dateByAddingTimeInterval(fromNow), "yyyyMMddHHmmss")}};
    if (taken) o.set("driver_user_info", ValueDictionary{{"name", "老李"}});
    return o;
}

// The homes with their orders set directly.
class PassengerHomeProbe : public KLPassengerHomeController {
public:
    // Replaces the whole list without a request, so each call starts from exactly the orders
    // given.
    void setOrders(std::vector<ValueDictionary> orders) { orders_ = std::move(orders); }
};
// The driver's twin of the probe above. Both are needed because the two homes answer
// hasActiveOrder by different rules.
class DriverHomeProbe : public KLDriverHomeController {
public:
    void setOrders(std::vector<ValueDictionary> orders) { orders_ = std::move(orders); }
};

// The homes' order rows are the trip's cells, registered by nib name; this program does not
// link trip, so stand-in rows of those names take the orders (their content is the trip's to test).
class TripRowStandIn : public UITableViewCell, public KLTripRow {
public:
    // Ignores the order it is given, so the tests here can check how many rows there are but not
    // what an order row shows.
    void configWithRideItem(const ValueDictionary&, int, bool) override {}
};

const char* const kTripRowNibs[] = {KLTripRow::kNibWithCarInfo, KLTripRow::kNibWithoutCarInfo};

// Gives each test a scripted server with harmless default answers and the nibs that order rows
// need. A test overrides an answer by calling peer.answer again for the same path before it sets
// off the request.
class HomeScreensTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        for (const char* nib : kTripRowNibs) {
            // A nib somebody else registered is left in place and not noted in ownedNibs, so
            // TearDown removes only what this fixture added.
            if (platform::nibExists(nib)) continue;
            ownedNibs.push_back(nib);
            // Compared as std::string because nib is a plain char pointer, and == on two pointers
            // would compare addresses. The result is captured by value since the loader runs
            // later, when this loop's variables are gone.
            const bool withCarInfo = std::string(nib) == KLTripRow::kNibWithCarInfo;
            platform::registerNib(nib, [withCarInfo](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
                auto row = alloc<TripRowStandIn>();
                row->initFromNib(CGRectMake(0, 0, 375, KLTripRow::heightIfHasCarInfo(withCarInfo)));
                return std::vector<std::shared_ptr<NSObject>>{row};
            });
        }
        // Loading is reset before the client is pointed at this test's peer, so the reset cannot
        // undo what the next lines set up.
        platform::resetURLLoading();
        // The time given with the host lies 1e8 past the wall clock, far beyond the length of a
        // test run.
        KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
        // With an empty info there is no order count and no boot ad, and the event list below is
        // empty too. A home that refreshes on appearing therefore gets a valid reply even in tests
        // that never mention these paths.
        peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{}})");
        peer.answer("/V3/Menu/getSysEventList", 200, R"({"code":0,"list":[]})");
    }
    // Loading is reset while the peer still exists, since members are destroyed only after
    // TearDown. The base class is torn down last, the reverse of SetUp.
    void TearDown() override {
        platform::resetURLLoading();
        for (const char* nib : ownedNibs) platform::unregisterNib(nib);
        UIDriverTest::TearDown();
    }
    // Waits until the home information's refresh came back.
    void settleHome() { ASSERT_TRUE(runUntil([] { return !KLHomeInfo::sharedInfo()->isUpdating(); })); ui.settle(); }

    kelotest::ScriptedPeer peer;
    // Holds bare pointers, which is fine because they come from kTripRowNibs, whose names live as
    // long as the program.
    std::vector<const char*> ownedNibs;
};

TEST_F(HomeScreensTest, OrderSortingAndTheActiveWindow) {
    std::vector<ValueDictionary> list = {order("onride", -600), order("new", 7200), order("replied", 9000), order("paid", 3600),
                                         order("replied", 100)};
    // The ids become the positions in the unsorted list, so the sorted ids spell out the new
    // order. Expected is 4, 2 (replied, at 100 and 9000 seconds), then 3, 1 (paid at 3600, new at
    // 7200), then 0, which is last although it starts earliest.
    for (std::size_t i = 0; i < list.size(); ++i) list[i].set("id", std::to_string(i));
    std::vector<std::string> ids;
    for (const auto& o : KLBaseHomeController::sortedOrders(list)) ids.push_back(*o["id"].stringValue());
    EXPECT_EQ(ids, (std::vector<std::string>{"4", "2", "3", "1", "0"})) << "answered first, on the road last, else by start";

    struct Row {
        const char* status;
        double fromNow;
        bool passenger, driver;
    };
    // For "new" and "paid" the window is less than an hour to either side of now: 3599 seconds is
    // inside, 3600 outside. A "replied" order is active even a day ahead, "onride" is not active
    // at all, and a "new" order counts for the passenger but not for the driver.
    const Row rows[] = {
        {"new", 3599, true, false},  {"new", 3600, false, false},  {"new", -3599, true, false},
        {"paid", 3599, true, true},  {"paid", 3600, false, false}, {"paid", -3600, false, false},
        {"replied", 86400, true, true}, {"onride", 0, false, false},
    };
    auto passenger = alloc<PassengerHomeProbe>();
    auto driver = alloc<DriverHomeProbe>();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.status) + " " + std::to_string(row.fromNow));
        // The order is built anew for each row, so its start is measured from the moment of the
        // check. Near the limits of the window a few seconds would change the answer.
        passenger->setOrders({order(row.status, row.fromNow)});
        driver->setOrders({order(row.status, row.fromNow)});
        EXPECT_EQ(passenger->hasActiveOrder(), row.passenger);
        EXPECT_EQ(driver->hasActiveOrder(), row.driver);
    }
    passenger->setOrders({});
    EXPECT_FALSE(passenger->hasActiveOrder());
}

TEST_F(HomeScreensTest, TheDriversBannerByStatus) {
    struct Row {
        long status;
        const char* text;
    };
    // Status 3 has an empty text. The unlisted values 8 and -1 get the same text as 5, which shows
    // that the appeal text is also the fallback for unknown statuses.
    const Row rows[] = {{0, "您还不能抢单，马上去认证！"}, {1, "您的认证正在审核中"}, {2, "您没有通过车主认证，请调整后重新提交"},
                        {3, ""}, {4, "驾驶证即将过期"}, {5, "账号异常！点击这里进行申诉"}, {6, "申诉提交成功！等待处理中"},
                        {7, "小可洛给您反馈了，赶紧看看"}, {11, "申诉失败！"}, {8, "账号异常！点击这里进行申诉"},
                        {-1, "账号异常！点击这里进行申诉"}};
    for (const Row& row : rows) EXPECT_EQ(KLDriverHomeController::authString(row.status), row.text) << row.status;

    struct Info {
        const char* info;
        const char* driverinfo;
        long status;
    };
    // Without account trouble driver_allVerified passes through: absent gives 0, 1 gives 1, 3
    // gives 3. On top of 3, rep_driver_lic_enable turns the status into 4, driver_account_status 2
    // into 5, and a complaint with state 1 turns that 5 into 6.
    const Info infos[] = {
        {R"({})", R"({})", 0},
        {R"({"driver_allVerified":1})", R"({})", 1},
        {R"({"driver_allVerified":3})", R"({})", 3},
        {R"({"driver_allVerified":3})", R"({"rep_driver_lic_enable":1})", 4},
        {R"({"driver_allVerified":3,"driver_account_status":2})", R"({})", 5},
        {R"({"driver_allVerified":3,"driver_account_status":2,"driver_complaint":{"state":1}})", R"({})", 6},
    };
    KLAuth::saveSession("1001", "t");  // the driver's record is a logged-in user's
    auto driver = alloc<KLDriverHomeController>();
    for (const Info& row : infos) {
        SCOPED_TRACE(row.info);
        // The status draws on two sources: the user's driverinfo, set here directly, and the home
        // information, which has to come through the peer. Both are replaced in each pass so that
        // nothing of the previous row remains.
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"driverinfo", Value::fromJson(Json::parse(row.driverinfo))}});
        peer.answer("/V3/User/getUserHomeInfo", 200, Json{{"code", 0}, {"info", Json::parse(row.info)}}.dump());
        KLHomeInfo::sharedInfo()->sync();
        // sync only starts the request. Without this wait authStatus would still be judged by the
        // previous row's information.
        settleHome();
        EXPECT_EQ(driver->authStatus(), row.status);
    }
}

TEST_F(HomeScreensTest, PassengerSectionsByOrdersLoginAndFolding) {
    KLAuth::saveSession("1001", "t");
    KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "1001"}});
    auto navigation = alloc<UINavigationController>();
    auto home = alloc<KLPassengerHomeController>();
    navigation->initWithRootViewController(home);
    window->setRootViewController(navigation);
    struct Row {
        std::vector<ValueDictionary> orders;
        bool expand;
        std::vector<NSInteger> rows;  // sections 0 to 4
    };
    // Section 1 holds the orders when one is active: one order makes 2 rows, three make 3 folded
    // and 5 unfolded, the last being the fold row. With no active order section 1 is empty and
    // section 4 has one row plus one per order, so 1 for none and 3 for two.
    const Row rows[] = {
        {{}, false, {1, 0, 1, 0, 1}},
        {{order("replied", 600)}, false, {1, 2, 1, 0, 0}},
        {{order("replied", 600), order("new", 7200), order("paid", 9000)}, false, {1, 3, 1, 0, 0}},
        {{order("replied", 600), order("new", 7200), order("paid", 9000)}, true, {1, 5, 1, 0, 0}},
        {{order("new", 7200), order("paid", 9000)}, false, {1, 0, 1, 0, 3}},
    };
    // All rows run on the same controller, so the unfolded state carries over from one to the
    // next. The fourth row unfolds the list, and the fifth has no active order, hence nothing to
    // fold.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.orders.size());
        ValueArray list;
        for (const auto& o : row.orders) list.push_back(Value(o));
        // The order count travels in the home information and the orders in a second reply. Both
        // answers must be in place before viewWillAppear sets off the refresh.
        peer.answer("/V3/User/getUserHomeInfo", 200,
                    Json{{"code", 0}, {"info", {{"passenger_todo_count_v3", row.orders.size()}}}}.dump());
        peer.answer("/V3/BookingPassenger/getBookingRideList", 200, Json{{"code", 0}, {"list", Value(list).toJson()}}.dump());
        home->viewWillAppear(false);
        settleHome();
        // settleHome covers the home information only, so the order fetch needs its own wait.
        // Between the third and fourth rows the size stays 3 and the wait passes at once, which
        // does no harm because the two lists are alike. A wait that runs out shows in the counts
        // below.
        runUntil([&] { return row.orders.empty() || (home->orders() && home->orders()->size() == row.orders.size()); });
        if (row.expand != home->expand() && home->hasActiveOrder()) {
            // tap gives a true value when it fails, hence ASSERT_FALSE around a tap that must
            // succeed.
            ASSERT_FALSE(ui.tap(platform::ViewQuery::text("展开")));
            ui.settle();
        }
        auto table = home->tableView();
        std::vector<NSInteger> counts;
        for (NSInteger s = 0; s < 5; ++s) counts.push_back(table->numberOfRowsInSection(s));
        EXPECT_EQ(counts, row.rows);
        if (row.expand) {
            // Row 4 of section 1 is the last of the five rows: three orders lie between the first
            // row and this one.
            auto fold = home->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(4, 1));
            EXPECT_EQ(fold->textLabel()->text(), "收起");
        }
    }
    // The first order waits for a driver: the app is told so (once the last refresh's fetch is in).
    EXPECT_TRUE(runUntil([] { return KLHomeInfo::sharedInfo()->hasWaitingOrder(); }));

    // Logged out: no nearby row, no header above the grid, the title row leads to the login.
    KLAuth::logoutCompletion(nullptr);
    // The last row's answer still carried an order count of 2, so it is replaced before the
    // logged-out home refreshes.
    peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{}})");
    home->viewWillAppear(false);
    settleHome();
    EXPECT_EQ(home->tableView()->numberOfRowsInSection(0), 0);
    // Cleared just before the tap, so the comparison below proves that this tap opened the login
    // and nothing else.
    platform::resetSystemOpenedURLs();
    ASSERT_FALSE(ui.tap(platform::ViewQuery::text("我的订单")));
    ui.settle();
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"kelorusomi://login"});
}

// Two refreshes of the passenger home whose order fetches cross: the older fetch, held back,
// lands after the newer one (or after a refresh that found no order at all) and is dropped.
TEST_F(HomeScreensTest, TheHomeShowsTheOrdersOfItsNewestFetch) {
    KLAuth::saveSession("1001", "t");
    auto navigation = alloc<UINavigationController>();
    auto home = alloc<KLPassengerHomeController>();
    navigation->initWithRootViewController(home);
    window->setRootViewController(navigation);
    // The refresh set off by showing the home has to end first. Otherwise it could take the
    // replies meant for the two refreshes under test.
    settleHome();
    auto ordersOf = [](const ValueDictionary& order) {
        return Json{{"code", 0}, {"list", Value(ValueArray{Value(order)}).toJson()}}.dump();
    };
    // The ids set below tell the fetches apart: 11 comes from the held, older one and 22 from the
    // newer one.
    ValueDictionary older = order("new", 7200), newer = order("paid", 9000);
    older.set("id", "11");
    newer.set("id", "22");
    const std::string withOrder = Json{{"code", 0}, {"info", {{"passenger_todo_count_v3", 1}}}}.dump();
    for (const bool newerHasOrders : {true, false}) {
        SCOPED_TRACE(newerHasOrders ? "the newer fetch lands first" : "the newer refresh finds no order");
        // Built anew in each pass, so a reply held in one case cannot reach into the next.
        kelotest::HeldReplies held(peer.baseURL());
        peer.answer("/V3/User/getUserHomeInfo", 200, withOrder);
        peer.answer("/V3/BookingPassenger/getBookingRideList", 200, ordersOf(newer));
        // The hold takes the first request for the list and keeps back its reply with order 11. A
        // later request gets the peer's own answer with order 22.
        auto& late = held.hold("/V3/BookingPassenger/getBookingRideList", ordersOf(older));
        home->viewWillAppear(false);
        settleHome();
        // The first fetch must have reached the hold before the second refresh starts. If the
        // newer fetch were caught instead, the two would swap roles.
        ASSERT_TRUE(runUntil([&] { return late.hitCount() == 1; })) << "the first fetch is on its way";
        // Without a count the second refresh asks for no orders, so the held fetch is the only one
        // still open when it ends.
        if (!newerHasOrders) peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{}})");
        home->startRefreshing();  // pulled
        settleHome();
        // In the first case the newer orders must be on the home before the older reply is let go.
        // In the second there is no fetch to wait for and the condition holds at once.
        ASSERT_TRUE(runUntil([&] { return !newerHasOrders || (home->orders() && !home->orders()->empty()); }));
        late.release();
        // The late reply has to be delivered before the checks. While it is still under way they
        // would pass without showing that it is dropped.
        ASSERT_TRUE(held.land());
        ui.settle();
        if (newerHasOrders) {
            ASSERT_TRUE(home->orders());
            ASSERT_EQ(home->orders()->size(), 1u);
            EXPECT_EQ(home->orders()->front()["id"], Value("22"));
        } else {
            // No list and an empty list both count as no orders.
            EXPECT_FALSE(home->orders() && !home->orders()->empty());
        }
    }
}

TEST_F(HomeScreensTest, TheContainersRoleAndItsSettingIcon) {
    struct Row {
        bool loggedIn;
        std::optional<Value> stored;
        long index;
        bool settingShown;
        long storedAfter;  // 0: unchanged absent
    };
    // Only a logged-in user with a stored 2 gets the driver's home: index 0, settings shown, 2
    // kept. Every other case falls back to the passenger's, index 1, and writes 1 to the defaults,
    // even over a stored 2 when logged out or over text that is no number.
    const Row rows[] = {
        {false, std::nullopt, 1, false, 1},
        {false, Value(2), 1, false, 1},
        {true, std::nullopt, 1, false, 1},
        {true, Value(2), 0, true, 2},
        {true, Value(1), 1, false, 1},
        {true, Value("junk"), 1, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.loggedIn) + " " + (row.stored ? row.stored->description() : "none"));
        auto defaults = NSUserDefaults::standardUserDefaults();
        // The defaults outlive each pass, and the previous controller wrote its role there, so the
        // key is removed before the row's value is set.
        defaults->removeObjectForKey(kHomeRoleTypeKey);
        if (row.stored) defaults->setObject(*row.stored, kHomeRoleTypeKey);
        if (row.loggedIn) KLAuth::saveSession("1001", "t");
        else KLAuth::logoutCompletion(nullptr);
        // A new container for each row, created after the defaults and the login are in place,
        // because it picks its role from them when it comes on screen.
        auto home = alloc<KLHomeController>();
        window->setRootViewController(home);
        ui.settle();
        EXPECT_EQ(home->switchControl()->selectedIndex(), row.index);
        EXPECT_EQ(!home->settingButton()->isHidden(), row.settingShown);
        EXPECT_EQ(defaults->objectForKey(kHomeRoleTypeKey).integerValue(), row.storedAfter);
        // The home of the other role must not stay behind as a second child.
        EXPECT_EQ(home->childViewControllers().size(), 1u);
    }

    struct Icon {
        const char* profile;
        bool custom;
    };
    // Only the first profile counts as not custom. The second differs from it in push_days alone
    // and the third in message_push_state alone, so a single difference is enough. An empty
    // profile counts as custom too.
    const Icon icons[] = {
        {R"({"message_push_state":1,"push_days":254,"push_time_preference":0,"push_voice":1,"push_watched":1})", false},
        {R"({"message_push_state":1,"push_days":127,"push_time_preference":0,"push_voice":1,"push_watched":1})", true},
        {R"({"message_push_state":0,"push_days":254,"push_time_preference":0,"push_voice":1,"push_watched":1})", true},
        {R"({})", true},
    };
    for (const Icon& icon : icons) EXPECT_EQ(KLHomeController::isCustomSetting(Value::fromJson(Json::parse(icon.profile))), icon.custom);
}

// Pulling the list down fades the container's switch, settings and advertisement buttons out
// over 60 points; scrolling up fades the container's bar in over the carousel's height.
TEST_F(HomeScreensTest, TheControlsFadeOverSixtyPointsOfPull) {
    KLAuth::saveSession("1001", "t");
    auto home = alloc<KLHomeController>();
    window->setRootViewController(home);
    ui.settle();
    ASSERT_EQ(home->childViewControllers().size(), 1u);
    // The fade is driven by the list inside the container, so the child is needed as well. The
    // base type suffices, whichever role is shown.
    auto list = std::dynamic_pointer_cast<KLBaseHomeController>(home->childViewControllers().front());
    ASSERT_TRUE(list);
    const UIViewRef controls[] = {home->switchControl(), home->settingButton(), home->popoverButton()};
    // The expected alpha is 1 + offset / 60: at -30 it is 0.5, at -59 it is 1/60, and at -60 it
    // reaches 0.
    struct Row {
        CGFloat offset;
        CGFloat alpha;
    } const rows[] = {{0, 1}, {-30, 0.5}, {-59, 1.0 / 60}, {-60, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        // The alphas are checked right after this call with no settling in between, so the
        // container has to follow the scroll at once.
        list->tableView()->setContentOffset(CGPointMake(0, row.offset));
        for (const UIViewRef& control : controls) {
            ASSERT_TRUE(control);
            EXPECT_NEAR(control->alpha(), row.alpha, 1e-9);
        }
    }
    ASSERT_TRUE(list->adCarousel());
    const CGFloat carousel = list->adCarousel()->bounds().size.height;
    // With a height of 0 the offset below would be 0 as well, and half of the way could not be
    // told from its start.
    ASSERT_GT(carousel, 0);
    list->tableView()->setContentOffset(CGPointMake(0, carousel / 2));
    EXPECT_NEAR(home->navigationBar()->alpha(), 0.5, 1e-9);
}

// The shown home reaches down to the tab bar: the first child, laid out before the first
// layout pass, as well as the one a role switch brings.
TEST_F(HomeScreensTest, TheShownHomeReachesTheTabBar) {
    KLAuth::saveSession("1001", "t");
    // With no stored role the container starts with the passenger's home, which the first
    // expectFilled relies on.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(kHomeRoleTypeKey);
    auto home = alloc<KLHomeController>();
    auto other = alloc<UIViewController>();
    auto tabs = alloc<UITabBarController>();
    tabs->setViewControllers({home, other});
    auto navigation = alloc<UINavigationController>();
    // The tabs sit inside a navigation controller whose bar is hidden, as nothing may take room
    // above the home: its top edge is expected at 0 in the window.
    navigation->initWithRootViewController(tabs);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    ui.settle();
    // The ASSERT inside leaves only this lambda, so the test goes on to the driver's home even
    // when the passenger's check fails.
    auto expectFilled = [&](const char* role) {
        SCOPED_TRACE(role);
        ASSERT_EQ(home->childViewControllers().size(), 1u);
        const UIViewRef child = home->childViewControllers().front()->view();
        const CGRect content = home->contentView()->bounds();
        EXPECT_EQ(child->frame().size.width, content.size.width);
        // The home ends where the tab bar starts: no band between them, nothing of it under the bar.
        const CGRect inWindow = child->convertRectToView(child->bounds(), nullptr);
        // The home and the tab bar have different parents, so their frames cannot be compared
        // directly. Both are converted to window coordinates first.
        const CGRect bar = tabs->tabBar()->convertRectToView(tabs->tabBar()->bounds(), nullptr);
        EXPECT_EQ(CGRectGetMaxY(inWindow), CGRectGetMinY(bar));
        EXPECT_EQ(CGRectGetMinY(inWindow), 0);
    };
    expectFilled("passenger, the first child");
    // Index 0 is the driver's side. The settling afterwards lets the new child be laid out before
    // it is measured.
    home->switchControl()->setSelectedIndex(0);
    ui.settle();
    expectFilled("driver, after the switch");
}

TEST_F(HomeScreensTest, TheBootAdFingerprint) {
    const Value ad = Value::fromJson(Json::parse(R"({"title":"周末","description":"八折","ad_url":"http://a","image_url":"http://i"})"));
    const std::string print = KLHomeController::bootAdFingerprint(ad);
    // The length and the upper case are part of the contract, because the home stores this text to
    // recognise an ad it has already shown.
    EXPECT_EQ(print.size(), 32u);
    EXPECT_EQ(print, NSString::uppercaseString(print));
    // Each field counts; an absent one is "(null)".
    for (const char* key : {"title", "description", "ad_url", "image_url"}) {
        Value changed = ad;
        changed.dictionary()->set(key, Value("别的"));
        EXPECT_NE(KLHomeController::bootAdFingerprint(changed), print) << key;
    }
    Value missing = ad;
    missing.dictionary()->erase("ad_url");
    Value nullText = ad;
    nullText.dictionary()->set("ad_url", Value("(null)"));
    EXPECT_EQ(KLHomeController::bootAdFingerprint(missing), KLHomeController::bootAdFingerprint(nullText));
}

// The carousel keeps its page and its timer while the events stay the same (in any key
// order); a change of any field shows the new events from the first page.
TEST_F(HomeScreensTest, TheCarouselReloadsOnlyWhenItsEventsChange) {
    auto navigation = kelotest::makePlainNavigation();
    auto home = alloc<KLPassengerHomeController>();
    navigation->pushViewController(home, false);
    window->setRootViewController(navigation);
    ui.settle();
    // Showing the home may already have asked for events. Counting from here lets reload wait for
    // its own request rather than an earlier one.
    std::size_t asked = peer.requestsTo("/V3/Menu/getSysEventList").size();
    // Answers the next carousel request with the list text.
    auto reload = [&](const std::string& reply) {
        peer.answer("/V3/Menu/getSysEventList", 200, reply);
        home->reloadEventList();
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo("/V3/Menu/getSysEventList").size() > asked; }));
        asked = peer.requestsTo("/V3/Menu/getSysEventList").size();
        // The request count rises when the peer is asked, before the home has handled the reply.
        // This pause gives the reply time to arrive and be applied.
        kelotest::pumpMainLoop(0.1);
        ui.settle();
    };
    const std::string events =
        R"({"code":0,"list":[{"id":1,"image_url":"http://img/1.png","url":"kelorusomi://home"},)"
        R"({"id":2,"image_url":"http://img/2.png","url":"http://kelo.test/e2"}]})";
    reload(events);
    auto carousel = home->adCarousel();
    ASSERT_TRUE(home->banners());
    EXPECT_EQ(home->numberOfPage(carousel), 2);
    // Moves off the first page, because a carousel that restarts there could not be told from one
    // that was left alone.
    carousel->scrollNext();
    ui.settle();
    ASSERT_EQ(carousel->pageControl()->currentPage(), 1);
    auto timer = carousel->turningTimer();

    struct Row {
        const char* name;
        std::string reply;
        bool reloads;
        long pages;
    };
    // A refusal (code 1) keeps the two pages even though its list is empty, while a success
    // without a list clears the carousel to 0 pages. The changed image address keeps 2 pages but
    // still counts as a new list.
    const Row rows[] = {
        {"the same events", events, false, 2},
        {"the same events, keys in another order",
         R"({"code":0,"list":[{"url":"kelorusomi://home","image_url":"http://img/1.png","id":1},)"
         R"({"image_url":"http://img/2.png","id":2,"url":"http://kelo.test/e2"}]})",
         false, 2},
        {"a field changed",
         R"({"code":0,"list":[{"id":1,"image_url":"http://img/1.png","url":"kelorusomi://home"},)"
         R"({"id":2,"image_url":"http://img/2b.png","url":"http://kelo.test/e2"}]})",
         true, 2},
        {"a refusal", R"({"code":1,"list":[]})", false, 2},
        {"no list", R"({"code":0})", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // On the second page, so that a reload shows.
        for (int i = 0; i < 3 && carousel->pageControl()->currentPage() != 1; ++i) {
            carousel->scrollNext();
            ui.settle();
        }
        const long pageBefore = carousel->pageControl()->currentPage();
        // Page and timer are read after the scrolling and just before the reload, so a difference
        // found afterwards comes from the reload. The timer is compared by identity: a restarted
        // one would be another object.
        timer = carousel->turningTimer();
        reload(row.reply);
        EXPECT_EQ(home->numberOfPage(carousel), row.pages);
        if (row.reloads) {
            EXPECT_EQ(carousel->pageControl()->currentPage(), 0) << "from the first page";
        } else {
            EXPECT_EQ(carousel->pageControl()->currentPage(), pageBefore);
            EXPECT_EQ(carousel->turningTimer(), timer) << "the timer goes on";
        }
    }
}

// The boot ad pops up by itself only on screen, and only once the version check found the app
// current; the button shows it all the same.
TEST_F(HomeScreensTest, TheBootAdNeverPopsUpOffScreenOrBeforeTheVersionCheck) {
    peer.answer("/V3/User/getUserHomeInfo", 200,
                Json{{"code", 0},
                     {"info", {{"boot_ad", {{"title", "周末"}, {"description", "八折"}, {"ad_url", "http://kelo.test/ad"},
                                            {"image_url", peer.url("/images/boot.png")}}}}}}
                    .dump());
    // The picture fails to load, yet the ad is expected later on: the pop-up waits for the
    // download to end, not to succeed.
    peer.answer("/images/boot.png", 404, "");
    // A version this low is no update for the app, so the check finds it current.
    peer.answer("/V3/Common/getVersion", 200, R"({"code":0,"version":"0.0.1"})");
    auto navigation = kelotest::makePlainNavigation();
    auto home = alloc<KLHomeController>();
    navigation->pushViewController(home, false);
    window->setRootViewController(navigation);
    // The pop-up is looked for on the navigation controller, which presents it. The cast gives
    // null both when nothing is presented and when it is some other controller.
    auto popUp = [&] { return std::dynamic_pointer_cast<KLPopUpAdsController>(UIViewController_ModalPresent::modalPresentedController(navigation)); };
    auto stored = [] { return NSUserDefaults::standardUserDefaults()->objectForKey(kHomeBootAdKey); };
    auto settleAll = [&] {
        kelotest::pumpMainLoop(0.2);
        ui.settle();
    };
    ui.settle();
    settleHome();
    // The ad is known and its button appears, but with no version check done the pop-up stays
    // away. Nothing is stored either, so the ad still counts as unseen.
    home->checkPopover();
    settleAll();
    EXPECT_FALSE(home->popoverButton()->isHidden());
    EXPECT_FALSE(popUp()) << "no version check yet";
    EXPECT_TRUE(stored().isNil());

    auto versions = KLVersionUpdateManager::sharedManager();
    bool checked = false;
    versions->checkVersion([&](const auto&) { checked = true; });
    ASSERT_TRUE(runUntil([&] { return checked; }));
    ASSERT_TRUE(versions->hasChecked());

    // Covered by another screen: an update of the information presents nothing, nor does a
    // download that ends after the home went off screen.
    home->presentPopoverAds();
    // Pushed right after presentPopoverAds, before the main loop runs again, so the picture's
    // download ends with the home already covered.
    auto other = alloc<KLBaseController>();
    other->init();
    navigation->pushViewController(other, false);
    ui.settle();
    // The second way to a pop-up: the information is updated while the other screen is on top.
    KLHomeInfo::sharedInfo()->sync();
    settleHome();
    settleAll();
    EXPECT_FALSE(popUp());
    EXPECT_TRUE(stored().isNil());

    // Back on screen: the new ad shows once.
    navigation->popViewControllerAnimated(false);
    settleAll();
    ASSERT_TRUE(popUp());
    // The print is stored only when the ad really shows. Until here the key was absent, which is
    // why the two suppressed attempts did not use the ad up.
    EXPECT_EQ(stored().stringValue(), std::optional<std::string>(KLHomeController::bootAdFingerprint(KLHomeInfo::sharedInfo()->valueForKey("boot_ad"))));
    // The first pop-up is dismissed so that one found after the next update would have to be new.
    UIViewController_ModalPresent::dismissModalController(navigation, false);
    ui.settle();
    KLHomeInfo::sharedInfo()->sync();
    settleHome();
    settleAll();
    EXPECT_FALSE(popUp()) << "the same ad, already seen";
}

// On a first launch the picture may come before the version check's answer: the pop-up waits
// for that answer instead of being dropped for the launch.
TEST_F(HomeScreensTest, TheBootAdWaitsForAVersionCheckUnderWay) {
    peer.answer("/V3/User/getUserHomeInfo", 200,
                Json{{"code", 0}, {"info", {{"boot_ad", {{"title", "首单"}, {"image_url", peer.url("/images/first.png")}}}}}}.dump());
    peer.answer("/images/first.png", 404, "");
    auto navigation = kelotest::makePlainNavigation();
    auto home = alloc<KLHomeController>();
    navigation->pushViewController(home, false);
    window->setRootViewController(navigation);
    auto popUp = [&] { return std::dynamic_pointer_cast<KLPopUpAdsController>(UIViewController_ModalPresent::modalPresentedController(navigation)); };
    ui.settle();
    settleHome();

    // The first reply finds the app current and the waiting ad shows. The second is an error, so
    // the ad is dropped and its print is not stored.
    struct Case {
        const char* reply;
        bool shows;
    } const cases[] = {{R"({"code":0,"version":"0.0.1"})", true}, {R"({"code":3,"message":"维护中"})", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The stored print and the checked flag both outlive a pass, the latter in a shared
        // manager. Both are reset so that each case begins like a first launch.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kHomeBootAdKey);
        auto versions = KLVersionUpdateManager::sharedManager();
        versions->setHasChecked(false);
        kelotest::HeldReplies held(peer.baseURL());
        auto& check = held.hold("/V3/Common/getVersion", c.reply);
        const auto asked = peer.requestsTo("/images/first.png").size();
        bool answered = false;
        // The check has to be under way before the ad is asked for. The hold keeps its answer back
        // until the picture is done.
        versions->checkVersion([&](const auto&) { answered = true; });
        home->presentPopoverAds();
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo("/images/first.png").size() > asked; }));
        // The picture's request has only reached the peer at this point. After this pause its
        // reply is in too, and the version answer is all the pop-up still waits for.
        kelotest::pumpMainLoop(0.2);
        ui.settle();
        EXPECT_FALSE(popUp()) << "the check has not answered";
        check.release();
        ASSERT_TRUE(held.land());
        // The manager's callback must have run by the time the reply has landed, otherwise the
        // checks below would look too early.
        ASSERT_TRUE(answered);
        ui.settle();
        EXPECT_EQ(popUp() != nullptr, c.shows);
        EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(kHomeBootAdKey).isNil(), !c.shows);
        // A pop-up left over from the first case would be found by the second, which expects none.
        if (popUp()) UIViewController_ModalPresent::dismissModalController(navigation, false);
        ui.settle();
    }
}

}  // namespace
