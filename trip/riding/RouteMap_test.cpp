// The order route map: the dashed legs and distance texts for each display choice and line, the
// other party's last position with its caption, the position button's place and toasts, and
// the navigation chooser; and the waiting map of notified drivers: one request per page, late
// replies, the drawn drivers and the selected start at zoom 17.

#include <gtest/gtest.h>

#include <cmath>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "map/KLMapObject.h"
#include "map/KLMapPaopaoView.h"
#include "map/KLMapPoint.h"
#include "map/KLMapRoute.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/MapTest.h"
#include "trip/riding/KLOrderRouteController.h"
#include "trip/waiting/KLWaitingMapController.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::kMe;
using triptest::kOther;

// Coordinates go in as strings with four decimals, so 30.05 becomes "30.0500", and the same name
// fills both address fields. Two places in this file therefore differ only if they are at least
// 0.0001 degrees apart.
Json place(double lat, double lon, const char* name = "") {
    char la[32], lo[32];
    std::snprintf(la, sizeof la, "%.4f", lat);
    std::snprintf(lo, sizeof lo, "%.4f", lon);
    return {{"latitude", la}, {"longitude", lo}, {"short_address", name}, {"long_address", name}};
}

// Gives a timestamp that lies the given number of seconds before now, so captions that speak of
// elapsed time stay true whenever the test runs.
std::string agoText(double seconds) {
    return NSDate_Stringfied::stringWithFormatter(NSDate::date().dateByAddingTimeInterval(-seconds), "yyyyMMddHHmmss");
}

// Opens the route page on a real navigation stack and reads the map points back as short texts,
// which lets the tests below compare whole tables of expected strings. Location permission is
// granted in SetUp, before a page can ask for a position.
class RouteMapTest : public triptest::TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        kelotest::map::allowLocation();
    }
    // An order from (30.0, 120.0) to (30.1, 120.1) placed by the logged-in passenger.
    static Json order(const Json& changes = Json::object()) {
        // The passenger is the logged-in user unless a change replaces initiator_user_cid. A
        // change given as null removes its key, which is different from sending the key with a
        // null value; other changes replace the whole top-level value. A null changes object has
        // no items, so the base order comes back as it is.
        Json o = {{"id", 8812}, {"initiator_user_cid", kMe}, {"from_poi", place(30.0, 120.0, "起点")}, {"to_poi", place(30.1, 120.1, "终点")}};
        for (const auto& [k, v] : changes.items()) {
            if (v.is_null()) o.erase(k);
            else o[k] = v;
        }
        return o;
    }
    // Sets the order and the three choices before the push, so they are in place when the page
    // comes on screen. With the defaults no extra leg is asked for and no line is given.
    std::shared_ptr<KLOrderRouteController> openMap(const Json& o, long current = 0, long home = 0, long work = 0,
                                                   std::shared_ptr<MapLineEntity> line = nullptr) {
        auto page = alloc<KLOrderRouteController>();
        page->init();
        page->setOrder(o);
        page->setShowCurrent(current);
        page->setShowHome(home);
        page->setShowWork(work);
        page->setAccessoryLine(line);
        pushNow(page);
        return page;
    }
    // Stores an archived location as the cached user position, so a page can know where the user
    // is without a live fix. It has to run before the page opens, and after the cached key was
    // cleared, or the position would be lost.
    static void standAt(double lat, double lon) {
        auto here = KLLocation::initWithCoordinate({lat, lon});
        NSUserDefaults::standardUserDefaults()->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(here))),
                                                          kCachedUserLocationKey);
    }
    // Gives the distance text only if the callout is of the navigation kind and its label is
    // visible. An empty result covers a missing callout, a missing label, a hidden label and an
    // empty text alike. The point itself must not be null here, unlike in at().
    static std::string details(const KLMapPointRef& p) {
        auto callout = std::dynamic_pointer_cast<KLMapNavigationPaopaoView>(p->paopaoView());
        return callout && callout->detailsLabel() && !callout->detailsLabel()->isHidden() ? callout->detailsLabel()->text() : std::string();
    }
    // Two decimals are enough to tell the test places apart, and a missing point reads "none", so
    // one string comparison checks both presence and position.
    static std::string at(const KLMapPointRef& p) {
        if (!p) return "none";
        char text[64];
        std::snprintf(text, sizeof text, "%.2f,%.2f", p->coordinate().latitude, p->coordinate().longitude);
        return text;
    }
};

TEST_F(RouteMapTest, LegsAndDistancesFollowTheChoicesAndTheLine) {
    // Home lies 0.05 degrees before the start on both axes and work 0.1 degrees past the end. Both
    // belong to the user and not to the order, so setting them once serves every row.
    KLUser::currentUser()->refreshWithEntities(
        {{"user_profile_info", Value::fromJson(Json{{"living_point", place(30.05, 120.05)}, {"working_point", place(30.2, 120.2)}})}});
    // This line starts and ends further out than home and work do, so the coordinates of a leg
    // show whether it came from the line or from the user's places.
    auto line = std::make_shared<MapLineEntity>();
    line->from_poi = MapPointEntity::fromDictionary(place(29.9, 119.9));
    line->to_poi = MapPointEntity::fromDictionary(place(30.3, 120.3));
    // The two lines of a shared ride sit at latitudes 31 and 32, so picking the viewer's own line
    // instead of the other ride's would show at once in the expected strings.
    const Json otherLine = {{"from_poi", place(31.0, 121.0)}, {"to_poi", place(31.1, 121.1)}};
    const Json myLine = {{"from_poi", place(32.0, 122.0)}, {"to_poi", place(32.1, 122.1)}};
    struct Row {
        const char* label;
        // Decides whether a cached position at (30.0, 120.2) exists when the page opens.
        bool located;
        // In the rows, 1 asks for a leg before the start and 2 for one after the end; 0 and 3 give
        // neither.
        long current, home, work;
        std::shared_ptr<MapLineEntity> line;
        Json changes;
        // The first two are the outer ends of the extra legs as at() prints them, the last two the
        // distance texts as details() reads them, with "" for no visible text.
        std::string before, after, startText, endText;
    };
    // The distance adds the latitude and longitude differences and turns the sum into kilometres
    // at about 111.32 per degree. From (30.0, 120.2) to the start that is 0.2 degrees, 22.26 km,
    // shown as 22.3. Home to the start is 0.05 + 0.05 = 0.1 degrees, shown as 11.1. With a line,
    // the legs run to the line's ends but the texts still measure home and work: 29.90,119.90
    // would have given 22.3, yet 11.1 stays. In the 1+1 rows the other ride's line is used even
    // where a line was passed in, and ride ids match as numbers or strings.
    const std::vector<Row> rows = {
        {"nothing asked", true, 0, 0, 0, nullptr, {}, "none", "none", "", ""},
        {"from here to the start", true, 1, 0, 0, nullptr, {}, "30.00,120.20", "none", "距离我22.3km", ""},
        {"here, without a fix yet", false, 1, 0, 0, nullptr, {}, "none", "none", "", ""},
        {"home to the start, the end to work", true, 0, 1, 2, nullptr, {}, "30.05,120.05", "30.20,120.20", "距离我家11.1km",
         "距离我公司22.3km"},
        {"home after here on the same side", true, 1, 1, 0, nullptr, {}, "30.05,120.05", "none", "距离我家11.1km", ""},
        {"the line's legs, the distances kept", true, 0, 1, 2, line, {}, "29.90,119.90", "30.30,120.30", "距离我家11.1km",
         "距离我公司22.3km"},
        {"a choice that is neither", true, 3, 0, 0, nullptr, {}, "none", "none", "", ""},
        {"1+1, this order first: the second's line", true, 0, 0, 0, line,
         {{"multi_ride", {{"ride_id1", 8812}, {"ride_id2", 9001}, {"map_line1", myLine}, {"map_line2", otherLine}}}},
         "31.00,121.00", "31.10,121.10", "", ""},
        {"1+1, this order second: the first's line", true, 0, 0, 0, nullptr,
         {{"multi_ride", {{"ride_id1", "9001"}, {"ride_id2", 8812}, {"map_line1", otherLine}, {"map_line2", myLine}}}},
         "31.00,121.00", "31.10,121.10", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The page of the row before has to leave the stack first, so that the next one takes the
        // shared map afresh.
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        KLLocationService::defaultService();
        // A position held by the service would outlive the cached key, so the service is dropped
        // as well. Without both steps the row without a fix could still find the place of the row
        // before it.
        platform::Singleton<KLLocationService>::reset();
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kCachedUserLocationKey);
        if (row.located) standAt(30.0, 120.2);
        auto page = openMap(order(row.changes), row.current, row.home, row.work, row.line);
        auto route = page->route();
        // The lines below go through the route without checking it, so a missing route has to end
        // the test here.
        ASSERT_TRUE(route);
        EXPECT_EQ(at(route->beforeStart()), row.before);
        EXPECT_EQ(at(route->afterEnd()), row.after);
        EXPECT_EQ(details(route->start()), row.startText);
        EXPECT_EQ(details(route->end()), row.endText);
        // The small icons mark the outer ends of the legs, and can be checked only in rows that
        // have such a leg.
        if (route->beforeStart()) {
            EXPECT_EQ(route->beforeStart()->backImage(), UIImage::imageNamed("icon_map_start_small"));
        }
        if (route->afterEnd()) {
            EXPECT_EQ(route->afterEnd()->backImage(), UIImage::imageNamed("icon_map_end_small"));
        }
        // The map object is shared by the map pages, so the route it holds must be the very one
        // this page built, not an equal copy or the one of the row before.
        EXPECT_EQ(KLMapObject::shareInstance()->mapRoute(), route);
        EXPECT_FALSE(page->navigationButton()->isHidden());
        EXPECT_EQ(page->title(), "路线地图");
    }
    // The formula itself, and a shown distance rounded to one decimal.
    EXPECT_NEAR(ApplicationUtils::distanceByKmBetweenA({30.0, 120.0}, {30.1, 120.1}), 0.2 * M_PI / 180 * 6378.138, 1e-9);
}

// The viewer is the passenger when the order's initiator is the logged-in user, and then sees the
// driver's position; otherwise the viewer sees the passenger's. The button follows the same side
// in its icon, its usage event and its toast.
TEST_F(RouteMapTest, TheOtherPartysLastPositionAndTheButtonThatShowsIt) {
    struct Row {
        const char* label;
        Json changes;
        bool passengerViews;
        const char* image;  // "" no point
        std::string caption;
    };
    // 7300 seconds are 2 hours, 1 minute and 40 seconds, so the caption says two hours with 100
    // seconds to spare on one side and almost an hour on the other. 30 seconds read as "just now".
    // When both positions are present, only the other party's is drawn. A position without a time
    // still gets its point but no caption, while a longitude of 0 removes the point even though
    // the latitude is valid.
    const std::vector<Row> rows = {
        {"the driver seen two hours ago",
         {{"driver_last_active_lat", 30.05}, {"driver_last_active_lon", 120.05}, {"driver_last_active_time", agoText(7300)}},
         true, "icon_car_owner", "车主2小时前在此"},
        {"both seen: the passenger's",
         {{"driver_last_active_lat", 30.05}, {"driver_last_active_lon", 120.05}, {"driver_last_active_time", agoText(7300)},
          {"passenger_last_active_lat", 30.02}, {"passenger_last_active_lon", 120.02}, {"passenger_last_active_time", agoText(30)}},
         false, "icon_people", "乘客刚刚在此"},
        {"a position without its time", {{"driver_last_active_lat", 30.05}, {"driver_last_active_lon", 120.05}}, true,
         "icon_car_owner", ""},
        {"a zero longitude counts as none", {{"driver_last_active_lat", 30.05}, {"driver_last_active_lon", 0}}, true, "", ""},
        {"no position", {}, false, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        settleNow();
        // The events are compared as a whole list after the tap, so reports left from the row
        // before would make the comparison fail.
        UsageAnalytics::primary()->clearReports();
        KLNotifyView::hide();
        Json changes = row.changes;
        // Works on a copy because the rows are const. In the row without any changes this Json is
        // null, and the assignment by key turns it into an object.
        if (!row.passengerViews) changes["initiator_user_cid"] = kOther;
        auto page = openMap(order(changes));
        EXPECT_EQ(page->viewerIsPassenger(), row.passengerViews);
        auto point = page->userPoint();
        // An empty image name stands for no point, so its first character is the terminating zero.
        EXPECT_EQ(static_cast<bool>(point), row.image[0] != 0);
        if (point) {
            EXPECT_EQ(point->backImage(), UIImage::imageNamed(row.image));
            // The reuse identifier equals the image name, so views for drivers and passengers are
            // kept apart when the map reuses them.
            EXPECT_EQ(point->reuseIndentify(), row.image);
        }
        EXPECT_EQ(page->captionText(), row.caption);
        // The button: hidden until shown, 15 in and 10 above the navigation button.
        auto button = page->positionBtn();
        EXPECT_TRUE(button->isHidden());
        page->setHidePostion(false);
        EXPECT_FALSE(button->isHidden());
        EXPECT_EQ(button->imageForState(UIControlStateNormal),
                  UIImage::imageNamed(row.passengerViews ? "icon_driver" : "icon_passenger"));
        // The button's frame is compared in the page's coordinates, so the navigation button's
        // bounds are converted to them first. This local nav hides the fixture's navigation
        // controller for the rest of the loop body.
        const CGRect nav = page->navigationButton()->convertRectToView(page->navigationButton()->bounds(), page->view());
        EXPECT_EQ(button->frame().origin.x, 15);
        EXPECT_EQ(CGRectGetMaxY(button->frame()), nav.origin.y - 10);
        // Counted before the tap, because a tap that finds a point must select it without adding a
        // toast.
        const auto toasts = KLNotifyViewManager::defaultManager()->shownMessages().size();
        check(ui.tap(UIViewRef(button)));
        EXPECT_EQ(UsageAnalytics::primary()->events(),
                  (std::vector<std::string>{row.passengerViews ? "p_map_location" : "d_map_location"}));
        if (point) {
            // Tapping selects the other party's point alone: the list must hold exactly that
            // annotation, so an earlier selection may not remain beside it.
            EXPECT_EQ(KLMapObject::shareInstance()->mapView()->selectedAnnotations(), (std::vector<BMKAnnotationRef>{point}));
            EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().size(), toasts);
        } else {
            // With nobody to show, the tap explains itself instead. The wording depends on the
            // viewer: a passenger is told to contact the driver, a driver to contact the
            // passenger.
            EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(),
                      row.passengerViews ? "暂时未获取到对方的位置，若您准备好出发了，尽快联络车主吧!"
                                         : "暂时未获取到对方的位置，若您已到达起点附近，尽快联络乘客吧!");
        }
    }
}

TEST_F(RouteMapTest, WithoutAnOrderThereIsNoRouteAndTheNavigationOffersStartAndEnd) {
    // A null order leaves the page usable but bare: no route, no point for the other party and no
    // navigation button, since there is nowhere to navigate to.
    auto empty = openMap(Json());
    EXPECT_FALSE(empty->route());
    EXPECT_FALSE(empty->userPoint());
    EXPECT_TRUE(empty->navigationButton()->isHidden());
    nav->popToRootViewControllerAnimated(false);
    settleNow();

    auto page = openMap(order());
    // The action is called directly, so this test covers the choosers and not the button's touch
    // handling.
    page->navigationAction();
    ui.settle();
    EXPECT_TRUE(shows("请选择要导航的地点"));
    EXPECT_TRUE(shows("起点"));
    EXPECT_TRUE(shows("终点"));
    // Navigation takes two choices in a row. Picking the place must close the first chooser before
    // the one for the navigation opens, which the two title checks below confirm.
    tap("终点");
    ui.settle();
    EXPECT_TRUE(shows("请选择导航"));
    EXPECT_FALSE(shows("请选择要导航的地点"));
}

// Opens the waiting map with a ride, while the answers to its driver request are set by each test
// before the page is pushed.
class WaitingMapTest : public triptest::TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        kelotest::map::allowLocation();
    }
    // A null start leaves the key out of the driver altogether. Gender 1 leads to the male icon
    // and 2 to the female one, as the first test checks.
    static Json driver(const char* cid, const Json& start, int gender = 1) {
        Json d = {{"user_cid", cid}, {"name", std::string("车主") + cid}, {"gender", gender}};
        if (!start.is_null()) d["driver_start_point"] = start;
        return d;
    }
    // The ride is set before the push because showing the page is what sends the request for its
    // drivers.
    std::shared_ptr<KLWaitingMapController> openMap(const Json& ride) {
        auto page = alloc<KLWaitingMapController>();
        page->init();
        page->setRide(ride);
        pushNow(page);
        return page;
    }
};

TEST_F(WaitingMapTest, TheNotifiedDriversAreAskedOncePerPageAndDrawnAtTheirStarts) {
    // The answer must be registered before the page opens. Drivers 2 and 3 have a start and differ
    // in gender, and driver 4 has none, so three received drivers give two drawn ones.
    answer("BookingPassenger/getRideDrivers",
           Json{{"code", 0},
                {"drivers", {driver("2", place(30.01, 120.01)), driver("3", place(30.02, 120.02), 2), driver("4", Json())}}});
    const Json ride = triptest::ride({{"from_poi", place(30.0, 120.0)}, {"to_poi", place(30.1, 120.1)}});
    auto page = openMap(ride);
    auto asked = sent("getRideDrivers");
    // Stops here unless exactly one request went out, as the parameters below are read from the
    // first.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(param(asked[0], "user_cid"), kMe);
    EXPECT_EQ(param(asked[0], "ride_id"), "8812");
    EXPECT_EQ(param(asked[0], "page"), "1");
    EXPECT_EQ(param(asked[0], "page_size"), "20");
    // Two drawn: the one without a start is left out.
    ASSERT_EQ(page->driverPoints().size(), 2u);
    // The points keep the order of the reply, so index 0 is driver 2 and index 1 is driver 3.
    EXPECT_EQ(page->driverPoints()[0]->backImage(), UIImage::imageNamed("icon_radar_male"));
    EXPECT_EQ(page->driverPoints()[1]->backImage(), UIImage::imageNamed("icon_radar_female"));
    EXPECT_NEAR(page->driverPoints()[1]->coordinate().latitude, 30.02, 1e-9);
    // The start is selected, centred, at zoom 17.
    auto map = KLMapObject::shareInstance()->mapView();
    ASSERT_EQ(page->routePoints().size(), 2u);
    // The start has an annotation type of its own, while the end is told apart by its icon. The
    // start comes first in the list.
    EXPECT_TRUE(std::dynamic_pointer_cast<KLUserStartAnnotation>(page->routePoints()[0]));
    EXPECT_EQ(page->routePoints()[1]->backImage(), UIImage::imageNamed("icon_end"));
    EXPECT_EQ(map->selectedAnnotations(), (std::vector<BMKAnnotationRef>{page->routePoints()[0]}));
    EXPECT_NEAR(map->centerCoordinate().latitude, 30.0, 1e-6);
    EXPECT_EQ(map->zoomLevel(), 17);
    // Shown again: no second request.
    auto cover = alloc<KLBaseController>();
    // A plain page laid over the map and taken off again makes the waiting page appear a second
    // time without rebuilding it.
    cover->init();
    pushNow(cover);
    nav->popViewControllerAnimated(false);
    settleNow();
    EXPECT_EQ(sent("getRideDrivers").size(), 1u);
    EXPECT_EQ(page->driverPoints().size(), 2u);
}

TEST_F(WaitingMapTest, ALateReplyIsDrawnWhenThePageHoldsTheMapAgain) {
    // The reply is held back until release(), so the test decides which page is on top when it
    // arrives. The answer is kept by reference because it has to be released later.
    auto& held = answer("BookingPassenger/getRideDrivers", Json{{"code", 0}, {"drivers", {driver("2", place(30.01, 120.01))}}}).hold();
    auto page = openMap(triptest::ride({{"from_poi", place(30.0, 120.0)}, {"to_poi", place(30.1, 120.1)}}));
    // Another map page takes the map before the reply comes.
    auto other = alloc<KLWaitingMapController>();
    // This page gets no ride; it is there only to take over the shared map.
    other->init();
    pushNow(other);
    held.release();
    settleNow();
    // The reply is stored even though the page is covered, but nothing is drawn, since its points
    // would land on a map that another page is using.
    ASSERT_TRUE(page->nearbyDrivers());
    EXPECT_TRUE(page->driverPoints().empty());
    nav->popViewControllerAnimated(false);
    settleNow();
    // On return the stored driver is drawn, one point for the one driver received.
    EXPECT_EQ(page->driverPoints().size(), 1u);
}

TEST_F(WaitingMapTest, MissingDriversAskAgainAndMissingPlacesDrawNothing) {
    // A successful reply without the drivers key leaves the page with no list at all, so it asks
    // again the next time it appears.
    answer("BookingPassenger/getRideDrivers", Json{{"code", 0}});
    // Only an end: it is the one selected.
    auto page = openMap(triptest::ride({{"from_poi", nullptr}, {"to_poi", place(30.1, 120.1)}}));
    EXPECT_FALSE(page->nearbyDrivers());
    ASSERT_EQ(page->routePoints().size(), 1u);
    EXPECT_EQ(KLMapObject::shareInstance()->mapView()->selectedAnnotations(), (std::vector<BMKAnnotationRef>{page->routePoints()[0]}));
    auto cover = alloc<KLBaseController>();
    cover->init();
    pushNow(cover);
    nav->popViewControllerAnimated(false);
    settleNow();
    // One request from opening the page and one from its return after the cover was popped.
    EXPECT_EQ(sent("getRideDrivers").size(), 2u);
    // No places: nothing added or selected; an empty list is kept and not asked again.
    nav->popToRootViewControllerAnimated(false);
    settleNow();
    net().reset();
    net().install();
    answer("BookingPassenger/getRideDrivers", Json{{"code", 0}, {"drivers", Json::array()}});
    auto bare = openMap(triptest::ride({{"from_poi", nullptr}, {"to_poi", nullptr}}));
    EXPECT_TRUE(bare->routePoints().empty());
    // An empty list is a real answer and differs from a missing one: the value is present and
    // holds no drivers.
    ASSERT_TRUE(bare->nearbyDrivers());
    EXPECT_TRUE(bare->nearbyDrivers()->empty());
    // A refused request: the server's message as a toast.
    nav->popToRootViewControllerAnimated(false);
    settleNow();
    // The failure carries its own text, and the page must show that text unchanged as the latest
    // toast.
    refuse("BookingPassenger/getRideDrivers", 216, "无权查看该订单");
    openMap(triptest::ride());
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "无权查看该订单");
}

}  // namespace
