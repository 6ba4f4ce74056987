// The driver's route page: loading and its refusals, the factories (round trip, one way,
// expired), the header's addresses, the map's route built once and handed over on every
// appearance, the floating panel's parts; its invite bar (titles by ride and role, chat,
// profile, invite) and the route invite screen's two messages.

#include "matching/KLDriverRouteInfoController.h"

#include "booking/KLProxyChooseController.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "map/KLMapObject.h"
#include "map/KLMapPoint.h"
#include "matching/KLDriverRouteBasicInfoController.h"
#include "matching/KLDriverRouteInviteController.h"
#include "matching/KLDriverRouteMapController.h"
#include "matching/KLDriverRoutePublishingMainController.h"
#include "matching/KLInviteDriverView.h"
#include "matching/KLOrderAddressView.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/links/LinkRecorder_test.h"
#include "ui/overlays/KLFloatingAdsController.h"
#include "ui/text/KLTextInputView.h"

namespace {

// Builds a place as the server sends it. Coordinates travel as text, and std::to_string writes six
// decimals, so 39.98 becomes "39.980000". The long address is city and name joined without a
// space, so a label reading "北京 中关村" was not copied from it.
Json routePagePlace(const std::string& name, double lat, double lon, const std::string& city = "北京") {
    return {{"latitude", std::to_string(lat)}, {"longitude", std::to_string(lon)}, {"short_address", name},
            {"long_address", city + name}, {"city", {{"city_name", city}}}, {"business", ""}};
}

// Builds the "info" part of a route reply. The three parameters are what the tests vary: the route
// type, the return time (empty for none) and the timeout, where 0 or less makes an expired page.
// Tests that need more change or erase keys in the returned Json.
Json routePageInfo(long type = 3, const std::string& returnTime = "", long timeout = 600) {
    Json route = {{"id", 88},
                  {"route_type", type},
                  {"plan_start_time", "20160728083000"},
                  {"plan_return_time", returnTime},
                  {"start_point", routePagePlace("中关村", 39.98, 116.31)},
                  {"end_point", routePagePlace("国贸", 39.91, 116.46)},
                  {"timeout", timeout},
                  {"initiator_comment", ""}};
    // The driver's details come back in later checks: "d-9" as the chat partner and profile, the
    // name and phone on the card, the image address as the avatar.
    Json driver = {{"cid", "d-9"},
                   {"name", "王师傅"},
                   {"phone", "13800000002"},
                   {"gender", "1"},
                   {"img_url", "http://img.test/d9.png"},
                   {"car_info", {{"cartypename", "大众朗逸"}, {"carplate", "京A12345"}, {"carcolor", 1}}}};
    return {{"route_info", route}, {"driver_user_info", driver}};
}

// The passenger's own ride, with addresses that differ from the route's so a check can tell which
// of the two a label shows. The id is 2^32 + 5: cut to 32 bits it would turn into 5, and the
// invitation test expects all its digits.
Json routePageMyRide() {
    return {{"id", 4294967301LL},
            {"type", 3},
            {"plan_start_time", "20160728080000"},
            {"fate_score", 7},
            {"fate_url", "http://fate.test/7"},
            {"from_poi", routePagePlace("五道口", 39.99, 116.33)},
            {"to_poi", routePagePlace("大望路", 39.90, 116.47)}};
}

// The dictionary is dereferenced unchecked, so the Json must be an object; open() tests for that
// before calling. Returning by value lets the result outlive the temporary Value.
ValueDictionary routePageDictionary(const Json& json) { return *Value::fromJson(json).dictionary(); }

// Fixture that logs in passenger "p-1" and opens route pages on one navigation controller. The
// static helpers walk from a page through its factory to the part under test, and give null where
// a link is missing, so a test can assert on the part before using it.
class RoutePageTest : public matchingtest::MatchingTest {
protected:
    // The base set-up runs first, since login and the navigation build on it. The user entity gets
    // the same cid as the login, the one the route request is expected to carry as user_cid.
    void SetUp() override {
        MatchingTest::SetUp();
        login("p-1", "tok-p1");
        auto me = std::make_shared<UserInfoEntity>();
        me->cid = "p-1";
        me->name = "小红";
        GlobalObj::setUserInfoEntity(me);
        nav = showNavigation();
    }
    // Stores the role in the user defaults, 2 for a driver and 1 otherwise. Tests call it before
    // opening the page, so that the bar is built with the role in place.
    static void setDriverRole(bool driver) {
        NSUserDefaults::standardUserDefaults()->setInteger(driver ? 2 : 1, "role_type");
    }
    // Opens a page for the id and waits for its request and its views. The id and the ride are set
    // before the push, because showing the page starts the loading. A default Json is null, not an
    // object, so leaving out fromRide sets no ride at all.
    std::shared_ptr<KLDriverRouteInfoController> open(const std::string& routeId, const Json& fromRide = Json()) {
        auto page = alloc<KLDriverRouteInfoController>();
        page->init();
        page->setRouteId(routeId);
        if (fromRide.is_object()) page->setFromRide(routePageDictionary(fromRide));
        push(nav, page);
        settle();
        ui.settle();
        return page;
    }
    // Opens route 88 with a successful reply. The answer is registered before the page opens, or
    // the request would find none. The ad sits beside "info" at the top level of the reply, not
    // inside it, and its key is left out when no ad is given.
    std::shared_ptr<KLDriverRouteInfoController> openRoute(const Json& info, const Json& fromRide = Json(), Json ad = Json()) {
        Json reply = {{"code", 0}, {"message", ""}, {"info", info}};
        if (!ad.is_null()) reply["ad_entity"] = ad;
        answer("/Route/getRouteInfo", reply);
        return open("88", fromRide);
    }
    // Null both when the page has no factory and when the factory's content controller is of
    // another class.
    static std::shared_ptr<KLDriverRoutePublishingMainController> mainOf(const std::shared_ptr<KLDriverRouteInfoController>& page) {
        return page->factory() ? std::dynamic_pointer_cast<KLDriverRoutePublishingMainController>(page->factory()->contentController())
                               : nullptr;
    }
    static std::shared_ptr<KLDriverRouteBasicInfoView> headerOf(const std::shared_ptr<KLDriverRouteInfoController>& page) {
        auto header = page->factory() ? std::dynamic_pointer_cast<KLDriverRouteBasicInfoController>(page->factory()->headerController())
                                      : nullptr;
        return header ? header->infoView() : nullptr;
    }
    // Goes through mainOf(), so a page without a factory gives null here too.
    static std::shared_ptr<KLDriverRouteInviteController> barOf(const std::shared_ptr<KLDriverRouteInfoController>& page) {
        auto main = mainOf(page);
        return main ? main->inviteController() : nullptr;
    }
    std::shared_ptr<UINavigationController> nav;
};

// An empty id stops the page before any request: it sets its title, shows the toast and never gets
// a factory.
TEST_F(RoutePageTest, WithoutARouteIdItToastsAndAsksNothing) {
    auto page = open("");
    EXPECT_EQ(page->title(), "路线详情");
    EXPECT_EQ(toasts().back(), "缺少路线ID，请检查参数传递");
    EXPECT_TRUE(sent("/Route/getRouteInfo").empty());
    EXPECT_FALSE(page->factory());
}

// A code of 0 is not enough to build the page: the reply also needs info and a timeout that is
// neither missing nor an empty string. In these cases, as with a refusal, no factory is made and
// no toast appears, not even the refusal's own message.
TEST_F(RoutePageTest, RepliesThatCannotBuildThePageLeaveItEmptyAndSilent) {
    Json noTimeout = routePageInfo();
    noTimeout["route_info"].erase("timeout");
    Json emptyTimeout = routePageInfo();
    emptyTimeout["route_info"]["timeout"] = "";
    struct Case {
        const char* what;
        std::string reply;
    } cases[] = {
        {"code 0 without info", R"({"code":0,"message":""})"},
        {"no timeout", Json({{"code", 0}, {"info", noTimeout}}).dump()},
        {"an empty timeout", Json({{"code", 0}, {"info", emptyTimeout}}).dump()},
        {"a refusal", R"({"code":215,"message":"路线不存在"})"},
    };
    // Runs each reply on a fresh network stub, so that sent() holds this case's request alone and
    // the count of one is meaningful.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net().reset();
        net().install();
        answer("/Route/getRouteInfo", c.reply);
        // Toasts are compared by count before and after, so any shown earlier do not matter.
        const std::size_t toastCount = toasts().size();
        auto page = open("88");
        const auto forms = sent("/Route/getRouteInfo");
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(text(forms[0]["route_id"]), "88");
        EXPECT_EQ(text(forms[0]["user_cid"]), "p-1");
        EXPECT_FALSE(page->factory());
        // The title view comes with the factory; without one the page keeps its plain text title.
        EXPECT_FALSE(page->navigationItem()->titleView());
        EXPECT_EQ(page->title(), "路线详情");
        EXPECT_EQ(toasts().size(), toastCount);
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

// Traces how type, return time and timeout pick the page's shape. Type 21 with a return time gets
// the tall 107-point header and the title "往返程"; the same type with an empty one falls back to 62
// points and a date title. Timeouts of 0 and -5 both give the cancelled factory, and type 7 puts
// the city before the address.
TEST_F(RoutePageTest, TheFactoryShapesTheHeaderAndTitleByRoute) {
    struct Case {
        long type;
        std::string returnTime;
        long timeout;
        bool expired;
        CGFloat headerHeight;
        bool timeRows;
        std::string title;
        std::string start;
    } cases[] = {
        {21, "20160729180000", 600, false, 107, true, "往返程", "中关村"},
        {21, "", 600, false, 62, false, "", "中关村"},
        {3, "", 0, true, 62, false, "", "中关村"},
        {3, "", -5, true, 62, false, "", "中关村"},
        {7, "", 600, false, 62, false, "", "北京 中关村"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + c.returnTime + "/" + std::to_string(c.timeout));
        auto page = openRoute(routePageInfo(c.type, c.returnTime, c.timeout));
        ASSERT_TRUE(page->factory());
        // The cast gives null for any other factory, so the comparison also fails when a live
        // route is treated as expired.
        EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<KLDriverRouteCancelledFactory>(page->factory())), c.expired);
        // The main view starts where the header ends and reaches the bottom of the content, so a
        // change in header height must move and resize the main view as well.
        EXPECT_EQ(page->headView()->frame().size.height, c.headerHeight);
        EXPECT_EQ(page->mainView()->frame().origin.y, c.headerHeight);
        EXPECT_EQ(CGRectGetMaxY(page->mainView()->frame()), page->contentView()->bounds().size.height);
        auto title = std::dynamic_pointer_cast<UILabel>(page->navigationItem()->titleView());
        ASSERT_TRUE(title);
        // An empty title in the table stands for the formatted start time. It is computed with the
        // same formatter the page is compared against, which keeps the test free of a fixed date
        // text.
        const std::string expectedTitle = c.title.empty() ? ApplicationUtils::staticDateFormatWithTimeString("20160728083000") : c.title;
        EXPECT_EQ(title->text(), expectedTitle);
        auto header = headerOf(page);
        ASSERT_TRUE(header);
        // The header view's own headerHeight() is above zero just for the case with time rows; it
        // is not the 62 or 107 of the frame checked above.
        EXPECT_EQ(header->headerHeight() > 0, c.timeRows);
        if (c.timeRows) {
            EXPECT_EQ(header->planEndTimeLabel()->text(), ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(c.returnTime));
        }
        EXPECT_EQ(header->addressView()->startAddressLabel()->text(), c.start);
        // For type 7 the end gets its city as the start does: "北京 国贸" instead of "国贸".
        EXPECT_EQ(header->addressView()->endAddressLabel()->text(), c.type == 7 ? "北京 国贸" : "国贸");
        EXPECT_EQ(header->planStartTimeTagLabel()->layer()->borderWidth(), 0.5);
        EXPECT_EQ(matchingtest::rgbOf(UIColor::colorWithCGColor(header->planStartTimeTagLabel()->layer()->borderColor())), "179,179,179");
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

// Page and factory point at each other: the page owns the factory, and the factory can name its
// page. If both links owned, neither object would ever be freed, so weak pointers watch the two
// after the page is left.
TEST_F(RoutePageTest, ALeftRoutePageIsFreedWithItsFactory) {
    std::weak_ptr<KLDriverRouteInfoController> gone;
    std::weak_ptr<KLRouteInfoFactory> factoryGone;
    {
        // The inner block matters: this local pointer would itself keep the page alive, so it has
        // to end before the weak pointers are checked.
        auto page = openRoute(routePageInfo());
        ASSERT_TRUE(page->factory());
        EXPECT_EQ(page->factory()->page(), page);
        gone = page;
        factoryGone = page->factory();
        // After the pop both queues are drained, so that pending work still holding the page can
        // let go of it.
        nav->popViewControllerAnimated(false);
        settle();
        ui.settle();
    }
    EXPECT_TRUE(gone.expired()) << "the factory must not keep the page";
    EXPECT_TRUE(factoryGone.expired());
}

// The base class works without a page and gives null for the title and both controllers. Its
// 65-point header differs from the 62 and 107 seen on real routes, so a factory that forgets to
// override the height shows up.
TEST_F(RoutePageTest, TheBaseFactoryAnswersTheDefaults) {
    KLRouteInfoFactory factory;
    EXPECT_EQ(factory.heightForHeader(), 65);
    EXPECT_FALSE(factory.titleLabel());
    EXPECT_FALSE(factory.headerController());
    EXPECT_FALSE(factory.contentController());
}

// Follows three optional extras from the reply to the panel: the comment becomes
// message()["content"], the route's voice_msg becomes voiceMsg(), and the reply's ad_entity
// becomes ads().
TEST_F(RoutePageTest, TheFloatingPanelTakesTheAdTheVoiceNoteAndTheComment) {
    Json info = routePageInfo();
    info["route_info"]["initiator_comment"] = "走三环，可带小件行李";
    info["route_info"]["voice_msg"] = {{"url", "http://voice.test/1.amr"}, {"duration_seconds", 6}};
    auto page = openRoute(info, Json(), {{"image_url", "http://ad.test/a.png"}, {"ad_url", "https://ad.test/"}});
    auto main = mainOf(page);
    ASSERT_TRUE(main);
    auto panel = main->floatingController();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->message()["content"], "走三环，可带小件行李");
    EXPECT_EQ(panel->voiceMsg()["url"], "http://voice.test/1.amr");
    EXPECT_EQ(panel->ads()["image_url"], "http://ad.test/a.png");
    // The panel lies over the map and the bar; the bar is the bottom 163 points.
    EXPECT_EQ(main->contentView()->subviews().back(), panel->view());
    // Map and bar share the height without overlap. In a view 600 points high the bar would start
    // at y 437 and the map would be 437 high.
    EXPECT_EQ(main->inviteController()->view()->frame().size.height, 163);
    EXPECT_EQ(CGRectGetMaxY(main->inviteController()->view()->frame()), main->view()->bounds().size.height);
    EXPECT_EQ(main->mapController()->view()->frame().size.height, main->view()->bounds().size.height - 163);
    nav->popViewControllerAnimated(false);
    ui.settle();

    // Without a comment the message is an empty record; without a voice note or an ad, none.
    auto plain = openRoute(routePageInfo());
    auto bare = mainOf(plain)->floatingController();
    EXPECT_TRUE(bare->message().is_object());
    EXPECT_TRUE(bare->message().empty());
    // Passes for a null value as well as for a record without the key, so the test does not fix
    // which of the two the panel holds.
    EXPECT_FALSE(bare->voiceMsg().is_object() && bare->voiceMsg().contains("url"));
    EXPECT_FALSE(bare->ads().is_object() && bare->ads().contains("image_url"));
}

// On both phone sizes the route's two ends show on the map below the floating panel; a later
// layout pass of the same size leaves a map the user moved where it is.
TEST_F(RoutePageTest, TheMapFitsTheWholeRouteBelowTheFloatingPanel) {
    // The screen size is set before the page opens, so the first layout, and with it the map's
    // first fit, already uses that size.
    for (const CGSize size : {CGSizeMake(375, 667), CGSizeMake(320, 568)}) {
        SCOPED_TRACE(size.width);
        usePhoneScreen(size);
        // A route mostly from north to south, as the panel covers the map's top.
        Json info = routePageInfo();
        // The ends lie 0.09 degrees apart in latitude but 0.03 in longitude. A tall route like
        // that needs the height below the panel, which makes an end hidden under it likely if the
        // fit ignores the panel.
        info["route_info"]["start_point"] = routePagePlace("中关村广场", 39.99, 116.36);
        info["route_info"]["end_point"] = routePagePlace("天安门广场", 39.90, 116.39);
        info["route_info"]["initiator_comment"] = "周末去天安门，可带两人";
        auto page = openRoute(info);
        advance(1);
        ui.settle();
        auto main = mainOf(page);
        ASSERT_TRUE(main);
        auto map = KLMapObject::shareInstance()->existingMapView();
        ASSERT_TRUE(map);
        const UIViewRef panel = main->floatingController()->view();
        // The panel's bottom is converted into the map's coordinates, the same space the route's
        // points are converted to below; without that the two y values could not be compared.
        const CGFloat panelBottom = CGRectGetMaxY(panel->convertRectToView(panel->bounds(), map));
        // A panel that ends above the map's top would cover nothing, and the comparisons with its
        // bottom would prove nothing.
        ASSERT_GT(panelBottom, 0);
        const auto route = main->mapController()->mapRoute();
        for (const auto& end : {route->start(), route->end()}) {
            const CGPoint at = map->convertCoordinateToPointToView(end->coordinate(), map);
            EXPECT_GT(at.y, panelBottom) << end->short_address();
            EXPECT_LT(at.y, map->bounds().size.height) << end->short_address();
            EXPECT_GT(at.x, 0) << end->short_address();
            EXPECT_LT(at.x, map->bounds().size.width) << end->short_address();
        }
        // Stands for the user dragging the map. setNeedsLayout is needed because layoutIfNeeded
        // does nothing on a view with no pending layout, and the check would then pass without a
        // second pass having run.
        map->setCenterCoordinate({39.95, 116.40}, false);
        main->view()->setNeedsLayout();
        main->view()->layoutIfNeeded();
        EXPECT_NEAR(map->centerCoordinate().latitude, 39.95, 1e-9) << "the user's move stays";
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

// Without a ride the route has just its own start and end. With one, the ride's departure goes
// before the start and its destination after the end, giving four stops: 五道口, 中关村, 国贸, 大望路.
TEST_F(RoutePageTest, TheMapRouteIsBuiltOnceAndHandedOverOnEveryAppearance) {
    auto alone = openRoute(routePageInfo());
    auto map = mainOf(alone)->mapController();
    ASSERT_TRUE(map->mapRoute());
    EXPECT_FALSE(map->mapRoute()->beforeStart());
    EXPECT_FALSE(map->mapRoute()->afterEnd());
    EXPECT_EQ(map->mapRoute()->start()->short_address(), "中关村");
    nav->popViewControllerAnimated(false);
    ui.settle();

    auto page = openRoute(routePageInfo(), routePageMyRide());
    map = mainOf(page)->mapController();
    auto route = map->mapRoute();
    ASSERT_TRUE(route);
    ASSERT_TRUE(route->beforeStart());
    ASSERT_TRUE(route->afterEnd());
    EXPECT_EQ(route->beforeStart()->reuseIndentify(), "route_start_associated");
    EXPECT_EQ(route->afterEnd()->reuseIndentify(), "route_end_associated");
    EXPECT_EQ(route->beforeStart()->short_address(), "五道口");
    EXPECT_TRUE(route->beforeStart()->backImage());
    // The shared map object holds the very route object the controller built, so the comparison is
    // by identity, not by content.
    EXPECT_EQ(KLMapObject::shareInstance()->mapRoute(), route);

    // Another screen clears the map; coming back hands the same route over again.
    auto other = alloc<KLBaseController>();
    other->init();
    push(nav, other);
    // Clearing empties the shared map object but leaves the controller's own pointer alone. That
    // pointer is what lets the page restore its route on return.
    KLMapObject::shareInstance()->clearMap();
    EXPECT_FALSE(KLMapObject::shareInstance()->mapRoute());
    nav->popViewControllerAnimated(false);
    ui.settle();
    // Equal pointers show that the second appearance did not build a new route.
    EXPECT_EQ(map->mapRoute(), route);
    EXPECT_EQ(KLMapObject::shareInstance()->mapRoute(), route);

    // Navigation first asks which end to go to. Choosing one closes the question; what happens
    // after the choice is not checked here.
    map->navigationAction();
    ui.settle();
    EXPECT_TRUE(shows("请选择要导航的地点"));
    EXPECT_TRUE(shows("起点"));
    tap("终点");
    ui.settle();
    EXPECT_FALSE(shows("请选择要导航的地点"));
}

// Expects exactly one begin and one end, in that order, for a page opened and then left.
TEST_F(RoutePageTest, ThePageViewIsLoggedWhileOnScreen) {
    UsageAnalytics::primary()->clearReports();
    openRoute(routePageInfo());
    nav->popViewControllerAnimated(false);
    ui.settle();
    std::vector<std::pair<UsageAnalytics::Kind, std::string>> pages;
    // Other screens may report as well, so the list is narrowed to this page's name before it is
    // counted.
    for (const auto& report : UsageAnalytics::primary()->reports())
        if (report.name == "RouteInfo") pages.emplace_back(report.kind, report.name);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].first, UsageAnalytics::Kind::PageBegin);
    EXPECT_EQ(pages[1].first, UsageAnalytics::Kind::PageEnd);
}

// ---- The invite bar ----

TEST_F(RoutePageTest, TheBarsTitleAndGrabLabelFollowTheRideAndTheRole) {
    struct Case {
        bool withRide;
        bool driver;
        std::string title;
    } cases[] = {
        {true, false, "邀请车主接单"},
        {true, true, "邀请车主接单"},
        {false, false, "邀请车主接单"},
        {false, true, "联系车主"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.withRide ? "ride " : "no ride ") + (c.driver ? "driver" : "passenger"));
        setDriverRole(c.driver);
        auto page = openRoute(routePageInfo(), c.withRide ? routePageMyRide() : Json());
        auto bar = barOf(page);
        ASSERT_TRUE(bar);
        auto card = bar->driverView();
        ASSERT_TRUE(card);
        EXPECT_EQ(card->intviteDriverBtn()->titleForState(UIControlStateNormal), c.title);
        // The highlighted title is checked too, so that the words do not change while the button
        // is pressed.
        EXPECT_EQ(card->intviteDriverBtn()->titleForState(UIControlStateHighlighted), c.title);
        EXPECT_EQ(card->driverGrabLabel()->text(), "顺路车主");
        // The label keeps its text in every case and is merely hidden without a ride, so checking
        // the text alone would not show whether the user sees it.
        EXPECT_EQ(card->driverGrabLabel()->isHidden(), !c.withRide);
        EXPECT_EQ(card->nameLabel()->text(), "王师傅");
        EXPECT_EQ(card->phoneNum(), "13800000002");
        EXPECT_FALSE(bar->view()->clipsToBounds());
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

// The booking type comes from the return time, not from the route's own type, which is 21 in all
// three cases. A missing or an empty return time books type 3; "20160729180000" books type 21 and
// is passed on.
TEST_F(RoutePageTest, APassengerWithoutARideBooksTheRoutesTrip) {
    setDriverRole(false);
    struct Case {
        const char* what;
        Json returnTime;
        long type;
    } cases[] = {
        {"no return time", nullptr, 3},
        {"an empty return time", "", 21},
        {"a return time", "20160729180000", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json info = routePageInfo(21);
        // A null in the table means the key is absent from the reply, which is a different input
        // from an empty string.
        if (c.returnTime.is_null()) {
            info["route_info"].erase("plan_return_time");
        } else {
            info["route_info"]["plan_return_time"] = c.returnTime;
        }
        auto page = openRoute(info);
        // Cleared after the page has opened, so the exact list of events below holds what the
        // button press logged and nothing from loading.
        UsageAnalytics::primary()->clearReports();
        barOf(page)->inviteDriver();
        ui.settle();
        auto host = std::dynamic_pointer_cast<KLProxyChooseController>(nav->topViewController());
        ASSERT_TRUE(host);
        EXPECT_EQ(host->type(), c.type);
        auto ride = host->sameRideEntity();
        // The ride handed to the booking screen is made from the route: its start time, both
        // places and driver, with one person.
        ASSERT_TRUE(ride);
        EXPECT_EQ(ride->plan_start_time, "20160728083000");
        EXPECT_EQ(ride->from_poi->short_address, "中关村");
        EXPECT_EQ(ride->to_poi->short_address, "国贸");
        EXPECT_EQ(ride->person_num, 1);
        ASSERT_TRUE(ride->driver_user_info);
        EXPECT_EQ(ride->driver_user_info->logoUrl, "http://img.test/d9.png");
        // The price info is present for type 3 and null for type 21. The return time is read just
        // for type 21, as the null in the first case could not be read as a string.
        EXPECT_EQ(static_cast<bool>(ride->mride_price_info), c.type == 3);
        if (c.type == 21) {
            EXPECT_EQ(ride->tourism_info->plan_return_time, c.returnTime.get<std::string>());
        }
        EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>{"p_nearby_outside_invite_driver"});
        // Two screens, the route page and the booking screen, lie above the root here, so a single
        // pop would leave the page on the stack for the next case.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// For a driver without a ride the same inviteDriver() call opens a chat instead of a booking.
TEST_F(RoutePageTest, ADriverWithoutARideChatsAndAnOpenChatIsReused) {
    // The chat is the chat feature's screen: what the bar asks of it.
    kelotest::LinkRecorder links;
    links.installScreens();
    setDriverRole(true);
    auto page = openRoute(routePageInfo());
    UsageAnalytics::primary()->clearReports();
    barOf(page)->inviteDriver();
    ui.settle();
    ASSERT_EQ(links.chats.size(), 1u);
    auto chat = nav->topViewController();
    EXPECT_EQ(chat, links.last());
    const KLChatLink& link = links.chats.back();
    EXPECT_EQ(link.otherCid, "d-9");
    EXPECT_EQ(link.otherName, "王师傅");
    EXPECT_EQ(link.otherAvatar, "http://img.test/d9.png");
    EXPECT_EQ(link.otherPhone, "13800000002");
    // With no ride, the chat is tied to the route: its id 88 is the trip id, and the id type says
    // so. The fate score is 0, where a ride like the one in routePageMyRide() carries 7.
    EXPECT_EQ(link.tripId, "88");
    EXPECT_EQ(link.idType, "route");
    EXPECT_EQ(link.fateScore, 0);
    EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>{"taxi_driver_chat"});

    // From that chat to the route page again: chatting goes back to the chat, no second one.
    auto again = openRoute(routePageInfo());
    // The stack now runs route page, chat, route page. Going back to the chat removes the top
    // page, so the depth drops; pushing a second chat would raise it.
    const std::size_t depth = nav->viewControllers().size();
    barOf(again)->chatWithDriver();
    ui.settle();
    EXPECT_EQ(nav->topViewController(), chat);
    EXPECT_LT(nav->viewControllers().size(), depth);
    EXPECT_EQ(links.chats.size(), 1u);
}

// The recorder catches the profile link in place of the real screen. The link has to carry the
// driver's cid from the reply, not the logged-in user's.
TEST_F(RoutePageTest, TheDriversProfileOpensWithoutARole) {
    kelotest::LinkRecorder links;
    links.install();
    auto page = openRoute(routePageInfo());
    barOf(page)->viewDriverInfo();
    ui.settle();
    ASSERT_EQ(links.profiles.size(), 1u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_EQ(links.profiles.back().cid, "d-9");
    EXPECT_TRUE(links.profiles.back().ignoreRole);
}

// Pressing the button with a ride sends nothing yet: it logs the event and presents a screen with
// the text filled in. Sending from there posts two chat messages to the driver, the card as type 8
// and the text as type 1, and then closes the screen.
TEST_F(RoutePageTest, WithMyRideTheInvitationSendsMyRideCardThenTheText) {
    answer("V3/Chat/sendChatMsg", R"({"code":0,"message":"","create_time":"20160727164200"})");
    auto page = openRoute(routePageInfo(), routePageMyRide());
    UsageAnalytics::primary()->clearReports();
    barOf(page)->inviteDriver();
    ui.settle();
    EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>{"p_invitedriver_send"});
    // The screen is presented in a navigation controller of its own, so it is found through the
    // presented controller and not on top of nav.
    auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(presented);
    auto screen = std::dynamic_pointer_cast<KLDriverRouteInviteDetailController>(presented->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->textInputView()->text(), "您好，我的行程与您非常顺路，是否可以接上我？");
    EXPECT_EQ(screen->extraDescriptionLabel()->text(), "发送邀请后，您的订单信息将会通知给车主，车主可自行决定是否同时把您接上。");
    EXPECT_TRUE(screen->sendBtn()->isEnabled());
    screen->clickInviteDriver();
    settle();
    ui.settle();
    // Inviting from a route page must leave the passenger's own ride unchanged on the server.
    EXPECT_TRUE(sent("/BookingPassenger/updateBookingRide").empty());
    const auto messages = sent("V3/Chat/sendChatMsg");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(text(messages[0]["friend_cid"]), "d-9");
    EXPECT_EQ(text(messages[0]["msg_type"]), "8");
    // The card travels as JSON text inside the form's message field, so it is parsed once more.
    // Its ids are strings, which keeps 4294967301 whole, and insert_ride_id is "0".
    const Json card = Json::parse(text(messages[0]["message"]));
    EXPECT_EQ(card["ride_id"], "4294967301");
    EXPECT_EQ(card["insert_ride_id"], "0");
    EXPECT_EQ(card["start_address"], "五道口");
    EXPECT_EQ(card["end_address"], "大望路");
    EXPECT_EQ(text(messages[1]["msg_type"]), "1");
    EXPECT_EQ(text(messages[1]["message"]), "您好，我的行程与您非常顺路，是否可以接上我？");
    EXPECT_FALSE(nav->presentedViewController());
}

// On both phone sizes the invite screen's summary keeps my ride's addresses, dots included,
// inside its white box: in line with the time icon and as far in on the right as the ride tag.
TEST_F(RoutePageTest, TheRouteInviteScreenShowsMyRideInsideItsBox) {
    // The box leaves 20 points of the screen's width free, so it is 355 wide on the larger phone
    // and 300 on the smaller. A fixed width that fits one size fails on the other.
    for (const CGSize size : {CGSizeMake(375, 667), CGSizeMake(320, 568)}) {
        SCOPED_TRACE(size.width);
        usePhoneScreen(size);
        auto page = openRoute(routePageInfo(), routePageMyRide());
        barOf(page)->inviteDriver();
        ui.settle();
        auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
        ASSERT_TRUE(presented);
        auto screen = std::dynamic_pointer_cast<KLDriverRouteInviteDetailController>(presented->topViewController());
        ASSERT_TRUE(screen);
        const UIViewRef box = screen->coreView();
        const CGRect boxFrame = box->frame();
        EXPECT_DOUBLE_EQ(boxFrame.size.width, size.width - 20);
        const CGRect address = screen->addressView()->frame();
        // The address view lies directly in the box, so its frame is in the box's coordinates and
        // its bottom can be compared with the box's height.
        EXPECT_EQ(screen->addressView()->superview(), box);
        EXPECT_DOUBLE_EQ(address.origin.x, screen->timeTypeImageView()->frame().origin.x);
        EXPECT_GT(address.origin.x, 0);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(address), CGRectGetMaxX(screen->rideTypeTagImageView()->frame()));
        EXPECT_LE(CGRectGetMaxY(address), boxFrame.size.height);
        EXPECT_EQ(screen->addressView()->startAddressLabel()->text(), "五道口");
        EXPECT_EQ(screen->addressView()->endAddressLabel()->text(), "大望路");
        // The presented screen is closed before the page beneath it is popped, so the next size
        // starts from the bare root.
        nav->dismissViewControllerAnimated(false, nullptr);
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

// A ride alone is not enough to invite: with no driver set there is nobody to address, so neither
// the card nor the text goes out. The screen is pushed here, not presented, and staying on top
// shows that it did not close as if the sending had worked.
TEST_F(RoutePageTest, TheRouteInviteScreenWithoutADriverSendsNothing) {
    auto screen = alloc<KLDriverRouteInviteDetailController>();
    screen->init();
    screen->setMyRideEntity(RideEntity::fromDictionary(routePageMyRide()));
    push(nav, screen);
    screen->clickInviteDriver();
    settle();
    EXPECT_TRUE(sent("V3/Chat/sendChatMsg").empty());
    EXPECT_EQ(nav->topViewController(), screen);
}

}  // namespace
