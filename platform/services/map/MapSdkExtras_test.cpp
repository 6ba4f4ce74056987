/*
 * Exercises the map services as an app would use them: location fixes, the offline city index,
 * panoramas, hand-overs to other map apps, the driver's commands and the settings applied at the
 * start. The fixture launches an app on a virtual clock; a test then arranges the simulated device
 * and world, and reads the outcome from recording delegates or plain getters. Callbacks are let
 * through with runUntilIdle or advance, so where those calls stand decides what an expectation
 * sees.
 */
#include <gtest/gtest.h>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/services/map/BMKLocationService.h"
#include "platform/services/map/BMKMapManager.h"
#include "platform/services/map/BMKOfflineMap.h"
#include "platform/services/map/BMKOpenRoute.h"
#include "platform/services/map/BaiduPanorama.h"
#include "platform/services/map/CoordinateConversion.h"
#include "platform/services/map/MapKit.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/MapTest.h"
#include "tests/support/VirtualClockTest.h"

namespace {

namespace km = kelotest::map;

// Keeps fixes and error codes in order of arrival, so that a test can check both how many came and
// which came last.
class RecordingMapLocationDelegate : public BMKLocationServiceDelegate {
public:
    void didUpdateBMKUserLocation(const BMKUserLocationRef& u) override { fixes.push_back(u->location()->coordinate()); }
    void didFailToLocateUserWithError(const NSErrorPtr& e) override { errors.push_back(e->code()); }
    std::vector<CLLocationCoordinate2D> fixes;
    std::vector<long> errors;
};

class MapSdkTest : public kelotest::VirtualClockTest {
protected:
    // The base set-up runs first, so that the app is launched with the virtual clock already in
    // place.
    void SetUp() override {
        VirtualClockTest::SetUp();
        app = platform::launchApplication("", "");
    }
    UIApplicationRef app;
};

// Goes through three starts: the first is denied, the second delivers a fix, and the third
// delivers a fix and then meets a failure. That is why startCount ends at 3.
TEST_F(MapSdkTest, TheLocationServiceDeliversTheDeviceInBd09) {
    auto service = alloc<BMKLocationService>()->init();
    auto delegate = std::make_shared<RecordingMapLocationDelegate>();
    service->setDelegate(delegate);
    service->startUserLocationService();
    runUntilIdle();
    EXPECT_EQ(delegate->errors, std::vector<long>{kCLErrorDenied}) << "no permission yet";
    // Stopped before permission is given, so the fix below belongs to a new start and not to the
    // refused one.
    service->stopUserLocationService();
    km::allowLocation();
    km::putDeviceAt("北京西站");
    service->startUserLocationService();
    runUntilIdle();
    ASSERT_EQ(delegate->fixes.size(), 1u);
    const auto station = km::placeAt("北京西站");
    // The tolerance of 1e-7 degrees is about a centimetre on the ground, leaving room for rounding
    // in the coordinate conversion but not for a wrong coordinate system.
    EXPECT_NEAR(delegate->fixes[0].latitude, station.lat, 1e-7);
    EXPECT_NEAR(delegate->fixes[0].longitude, station.lon, 1e-7);
    // Stopped: no more fixes; a failure while running is reported.
    service->stopUserLocationService();
    // The device moves while the service is stopped, which must not add to the one fix already
    // recorded.
    km::putDeviceAt("国贸大厦");
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 1u);
    service->startUserLocationService();
    // The failure comes before the callbacks are let through, yet the fix of this start is still
    // expected beside the error.
    platform::location::fail();
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 2u);
    // The list still holds the earlier denial, so the last entry is the one to look at.
    EXPECT_EQ(delegate->errors.back(), kCLErrorLocationUnknown);
    EXPECT_EQ(service->startCount(), 3);
    EXPECT_TRUE(service->isRunning());
}

TEST_F(MapSdkTest, TheOfflineIndexKnowsTheMapsCityNames) {
    auto offline = alloc<BMKOfflineMap>();
    auto records = offline->searchCity("北京市");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0]->cityName, "北京市");
    EXPECT_EQ(records[0]->cityID, 2037);
    // A name without its ending 市 finds the full city name, and exactly one record.
    auto shenzhen = offline->searchCity("深圳");
    ASSERT_EQ(shenzhen.size(), 1u);
    EXPECT_EQ(shenzhen[0]->cityName, "深圳市");
    EXPECT_TRUE(offline->searchCity("火星市").empty());
    EXPECT_TRUE(offline->searchCity("").empty());
}

// Checks the one-off query in each mode first, then the events of a view that succeeds and
// afterwards fails at the same point.
TEST_F(MapSdkTest, PanoramasByTheWorldOrAsTold) {
    // A point on a street with street views near the station.
    const auto hit = platform::map::nearestRoad(*platform::map::MapWorld::shared(), km::placeAt("北京西站"), 500, true);
    // Must stop the test here, as the hit is read on the next line.
    ASSERT_TRUE(hit);
    // The foot lies on the road itself, so a query there does not depend on how far the station is
    // from the street.
    const auto street = hit->projection.foot;
    struct Case {
        platform::map::PanoramaMode mode;
        km::GeoPoint at;
        bool expected;
    };
    // Auto lets the world decide; Yes and No override it, which the sea with Yes and the good
    // street with No show.
    const Case cases[] = {
        {platform::map::PanoramaMode::Auto, street, true},
        {platform::map::PanoramaMode::Auto, {31.0, 124.0}, false},          // the sea
        {platform::map::PanoramaMode::Auto, km::placeAt("扬州站"), false},  // a city without street views
        {platform::map::PanoramaMode::Yes, {31.0, 124.0}, true},
        {platform::map::PanoramaMode::No, street, false},
    };
    for (const auto& c : cases) {
        platform::map::setPanoramaMode(c.mode);
        EXPECT_EQ(BaiduPanoDataFetcher::requestPanoramaInfoWithLonLat(c.at.lon, c.at.lat)->hasPanorama, c.expected);
    }
    // The last case left the mode at No, with which the view below would fail to load.
    platform::map::setPanoramaMode(platform::map::PanoramaMode::Auto);
    struct Events : BaiduPanoramaViewDelegate {
        void panoramaWillLoad(const std::shared_ptr<BaiduPanoramaView>&) override { events.push_back("will"); }
        void panoramaDidLoadDescreption(const std::shared_ptr<BaiduPanoramaView>&, const std::string&) override {
            events.push_back("loaded");
        }
        void panoramaLoadFailedError(const std::shared_ptr<BaiduPanoramaView>&, const NSErrorPtr&) override {
            events.push_back("failed");
        }
        std::vector<std::string> events;
    };
    auto events = std::make_shared<Events>();
    auto view = alloc<BaiduPanoramaView>();
    view->initWithFrameKey(CGRectMake(0, 0, 300, 300), "key");
    view->setDelegate(events);
    view->setPanoramaWithLonLat(street.lon, street.lat);
    runUntilIdle();
    // Letting pending work run brings only the announcement; the panorama itself needs time to
    // pass, which the next line supplies.
    EXPECT_EQ(events->events, std::vector<std::string>{"will"});
    advance(1);
    EXPECT_EQ(events->events, (std::vector<std::string>{"will", "loaded"}));
    EXPECT_TRUE(view->isLoaded());
    EXPECT_FALSE(view->streetName().empty());
    // The same point is asked for again, so only the mode can explain the failure. A failed load
    // also has to clear the loaded state of the first one.
    platform::map::setPanoramaMode(platform::map::PanoramaMode::No);
    view->setPanoramaWithLonLat(street.lon, street.lat);
    advance(1);
    EXPECT_EQ(events->events.back(), "failed");
    EXPECT_FALSE(view->isLoaded());
}

// Refused attempts come first and leave no record; then one route and one set of directions go
// through and must be listed in that order.
TEST_F(MapSdkTest, HandOversAreRecordedInOrder) {
    auto option = alloc<BMKOpenDrivingRouteOption>();
    // The option has neither a start nor an end yet.
    EXPECT_EQ(BMKOpenRoute::openBaiduMapDrivingRoute(option), BMK_OPEN_WRONG_PARAM);
    option->startPoint = alloc<BMKPlanNode>();
    option->endPoint = alloc<BMKPlanNode>();
    option->startPoint->pt = {39.9, 116.4};
    option->endPoint->pt = {39.91, 116.41};
    option->endPoint->name = "国贸大厦";
    option->appScheme = "navigationMapBack://com.kelorusomi.kelo";
    // Without the app and without the web: refused.
    EXPECT_EQ(BMKOpenRoute::openBaiduMapDrivingRoute(option), BMK_OPEN_NOT_SUPPORT);
    // From here the device claims to open this scheme, so the unchanged option is accepted.
    platform::setCanOpenURLScheme("baidumap", true);
    EXPECT_EQ(BMKOpenRoute::openBaiduMapDrivingRoute(option), BMK_OPEN_NO_ERROR);
    ValueDictionary options;
    options.set(MKLaunchOptionsDirectionsModeKey, MKLaunchOptionsDirectionsModeDriving);
    options.set(MKLaunchOptionsShowsTrafficKey, true);
    auto to = MKMapItem::initWithPlacemark(MKPlacemark::initWithCoordinate({39.9, 116.4}, std::nullopt));
    to->setName("国贸大厦");
    EXPECT_TRUE(MKMapItem::openMapsWithItems({MKMapItem::mapItemForCurrentLocation(), to}, options));
    const auto h = km::handovers();
    // Two refused calls and two accepted ones were made, so a count of 2 shows that refusals are
    // not recorded. It also guards the indexing below.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].kind, "baidumap.route");
    // Latitude comes first, with six decimals.
    EXPECT_EQ(h[0].details["to"].stringValue(), "39.910000,116.410000");
    EXPECT_EQ(h[0].details["appScheme"].stringValue(), "navigationMapBack://com.kelorusomi.kelo");
    EXPECT_EQ(h[1].kind, "maps.directions");
    EXPECT_NE(h[1].text.find("MKLaunchOptionsDirectionsModeDriving"), std::string::npos);
    EXPECT_TRUE(BMKMapManager().start("key", nullptr));
    EXPECT_FALSE(BMKMapManager().start("", nullptr));
}

// Runs commands by name and checks their effect through the same getters the services offer. Later
// commands build on the state left by earlier ones.
TEST_F(MapSdkTest, TheDriversCommands) {
    auto run = [](const std::string& name, const std::vector<std::string>& args) {
        return platform::runDriverCommand(name, args);
    };
    EXPECT_FALSE(run("location.at", {"天安门广场"}).error);
    auto fix = platform::location::position();
    ASSERT_TRUE(fix);
    // The simulated device holds WGS-84 coordinates while the places are in BD-09, so the fix is
    // converted before the two are compared.
    const auto bd = platform::map::wgs84ToBd09(fix->coordinate);
    const auto square = km::placeAt("天安门广场");
    EXPECT_NEAR(bd.latitude, square.lat, 1e-7);
    EXPECT_NEAR(bd.longitude, square.lon, 1e-7);
    EXPECT_TRUE(run("location.at", {"不存在的地方"}).error);
    EXPECT_FALSE(run("location.fix", {"31.2", "121.4", "25"}).error);
    // The optional third argument of the command is the accuracy.
    EXPECT_DOUBLE_EQ(platform::location::position()->accuracy, 25);
    // A latitude of 91 lies beyond the pole and must be refused.
    EXPECT_TRUE(run("location.fix", {"91", "0"}).error);
    EXPECT_FALSE(run("location.auth", {"always"}).error);
    EXPECT_EQ(platform::location::authorizationStatus(), kCLAuthorizationStatusAuthorizedAlways);
    EXPECT_TRUE(run("location.auth", {"maybe"}).error);
    EXPECT_FALSE(run("location.answer", {"denied"}).error);
    EXPECT_FALSE(run("location.services", {"off"}).error);
    EXPECT_FALSE(platform::location::servicesEnabled());
    EXPECT_FALSE(run("location.path", {"北京西站", "国贸大厦", "60"}).error);
    EXPECT_TRUE(platform::location::playingPath());
    EXPECT_FALSE(run("map.search", {"hold"}).error);
    EXPECT_EQ(platform::map::defaultAnswer().mode, platform::map::AnswerMode::Hold);
    // Releasing also puts the answer mode back to Normal, undoing the hold above.
    EXPECT_FALSE(run("map.search", {"release"}).error);
    EXPECT_EQ(platform::map::defaultAnswer().mode, platform::map::AnswerMode::Normal);
    EXPECT_FALSE(run("map.latency", {"0.5"}).error);
    EXPECT_DOUBLE_EQ(platform::map::searchLatency(), 0.5);
    EXPECT_FALSE(run("map.panorama", {"no"}).error);
    EXPECT_EQ(platform::map::panoramaMode(), platform::map::PanoramaMode::No);
    EXPECT_EQ(run("map.handovers", {}).output, "none\n");
    EXPECT_TRUE(run("map.tappoi", {"天安门广场"}).error) << "no map view shows";
}

// The fixture has already launched the app, so the settings are written first and the boot hooks
// run again to pick them up.
TEST_F(MapSdkTest, SettingsOfTheRunApplyAtTheStart) {
    platform::settings().serviceSettings["location.start"] = "国贸大厦";
    platform::settings().serviceSettings["location.answer"] = "wheninuse";
    platform::settings().serviceSettings["map.latency"] = "0.4";
    platform::runBootHooks();
    ASSERT_TRUE(platform::location::position());
    EXPECT_EQ(platform::location::authorizationAnswer(), platform::location::AuthorizationAnswer::WhenInUse);
    EXPECT_DOUBLE_EQ(platform::map::searchLatency(), 0.4);
    // The settings check what they are given.
    auto result = platform::loadSettings({"--map.latency", "soon", "--location.authorization", "wheninuse"},
                                         [](const std::string&) { return std::nullopt; });
    // One unusable value gives one error naming its setting, and the valid setting beside it is
    // still stored.
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_NE(result.errors[0].find("map.latency"), std::string::npos);
    EXPECT_EQ(platform::serviceSetting("location.authorization"), "wheninuse");
}

}  // namespace
