// The location service over the simulated device: launches with and without a stored place,
// fixes of both sources named after the nearest place, the restart cycle of the map SDK's
// service, the back-off after fixes that name no place, and the background switch.

#include "core/location/KLLocationService.h"
#include "map/MapPartsTest_test.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/location/CLLocationManager.h"
#include "platform/services/map/BMKLocationService.h"

namespace {

namespace km = kelotest::map;

class LocationEventCounter : public NSObject {
public:
    void fired() { ++count; }
    int count = 0;
};

class LocationServiceTest : public maptest::MapPartsTest {
protected:
    std::shared_ptr<KLLocationService> start() {
        auto service = KLLocationService::defaultService();
        counter = alloc<LocationEventCounter>();
        service->on(kLocationUpdatedEvent, counter, SEL("fired", &LocationEventCounter::fired));
        return service;
    }
    // The seconds until the restart timer fires (negative: none armed).
    static double untilRestart(const std::shared_ptr<KLLocationService>& service) {
        const auto& t = service->restartTimer();
        return t && t->isValid() ? t->fireDate().timeIntervalSinceNow() : -1;
    }
    std::shared_ptr<LocationEventCounter> counter;
};

TEST_F(LocationServiceTest, FirstLaunchNamesTheDevicePositionAfterTheNearestPlace) {
    km::putDeviceAt("天安门广场");
    auto service = start();
    EXPECT_EQ(service->currentLocation(), nullptr);
    advance(1);
    ASSERT_NE(service->currentLocation(), nullptr);
    auto here = service->currentLocation();
    EXPECT_EQ(here->short_address(), "天安门广场");
    EXPECT_EQ(here->city(), "北京市");
    EXPECT_FALSE(here->address().empty());
    EXPECT_TRUE(here->timestamp().has_value());
    EXPECT_GE(counter->count, 1);
    // The BD-09 position is the place's own (the device stood there in WGS-84).
    const auto at = km::placeAt("天安门广场");
    EXPECT_NEAR(here->coordinate().latitude, at.lat, 2e-4);
    EXPECT_NEAR(here->coordinate().longitude, at.lon, 2e-4);
    // Stored for the next launch.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->dataForKey(kCachedUserLocationKey).has_value());
}

TEST_F(LocationServiceTest, SecondLaunchStartsWithTheStoredPlaceAndAnUnreadableOneCountsAsNone) {
    auto stored = KLLocation::initWithCoordinate({39.915, 116.404});
    stored->setShort_address("旧地点");
    stored->setCity("北京市");
    stored->setBaiduCityId(131);
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(stored))), kCachedUserLocationKey);
    auto service = KLLocationService::defaultService();
    ASSERT_NE(service->currentLocation(), nullptr);
    EXPECT_EQ(service->currentLocation()->short_address(), "旧地点");
    EXPECT_EQ(service->currentLocation()->baiduCityId(), 0);  // not archived

    platform::resetAllSingletons();
    NSUserDefaults::standardUserDefaults()->setObject(Value(NSData("not an archive", 14)), kCachedUserLocationKey);
    EXPECT_EQ(KLLocationService::defaultService()->currentLocation(), nullptr);
}

TEST_F(LocationServiceTest, OfTwoQuickFixesOnlyTheSecondIsApplied) {
    kelotest::map::allowLocation(kCLAuthorizationStatusDenied);
    auto service = start();
    runUntilIdle();
    // Two map SDK fixes in one turn: the first one's geocode is dropped.
    for (const char* name : {"天安门广场", "国贸大厦"}) {
        const auto at = km::placeAt(name);
        auto fix = alloc<BMKUserLocation>();
        fix->setLocation(CLLocation::initWithLatitudeLongitude(at.lat, at.lon));
        service->didUpdateBMKUserLocation(fix);
    }
    advance(2);
    EXPECT_EQ(counter->count, 1);
    ASSERT_NE(service->currentLocation(), nullptr);
    EXPECT_EQ(service->currentLocation()->short_address(), "国贸大厦");
}

TEST_F(LocationServiceTest, TheMapServiceRestartsEveryTwoMinutes) {
    km::putDeviceAt("天安门广场");
    auto service = start();
    advance(1);
    auto sdk = service->mapLocationService();
    ASSERT_NE(sdk, nullptr);
    EXPECT_FALSE(sdk->isRunning());  // stopped after its fix
    const int starts = sdk->startCount();
    EXPECT_NEAR(untilRestart(service), 120, 1);
    advance(untilRestart(service) - 0.1);
    EXPECT_EQ(sdk->startCount(), starts);
    advance(0.2);
    EXPECT_EQ(sdk->startCount(), starts + 1);
    // The next fix stops it again and re-arms the timer.
    advance(1);
    EXPECT_FALSE(sdk->isRunning());
    EXPECT_NEAR(untilRestart(service), 119, 1);
}

TEST_F(LocationServiceTest, EmptyGeocodesBackOffFromFiveSecondsToTwoMinutesAndAResolvedFixResets) {
    km::putDeviceAt("天安门广场");
    auto service = start();
    advance(1);
    auto sdk = service->mapLocationService();
    ASSERT_NE(sdk, nullptr);
    ASSERT_NE(service->currentLocation(), nullptr);
    const int eventsBefore = counter->count;

    km::answerAll(km::answer(km::AnswerMode::Empty));
    advance(untilRestart(service) + 1);  // the two-minute restart: its fix geocodes to nothing
    // Each empty geocode in a row re-arms the one timer, doubling up to 120 s.
    for (double expected : {5.0, 10.0, 20.0, 40.0, 80.0, 120.0, 120.0}) {
        SCOPED_TRACE(expected);
        // Armed when the empty answer came, less than a second ago.
        EXPECT_NEAR(untilRestart(service), expected - 0.5, 0.5);
        EXPECT_FALSE(sdk->isRunning());
        const int starts = sdk->startCount();
        advance(untilRestart(service) - 0.05);
        EXPECT_EQ(sdk->startCount(), starts) << "started before the delay ended";
        advance(1);  // the restart, its fix and its (empty) geocode
        EXPECT_EQ(sdk->startCount(), starts + 1);
    }
    EXPECT_EQ(counter->count, eventsBefore);

    km::answerAll(km::answer(km::AnswerMode::Normal));
    advance(untilRestart(service) + 1);
    EXPECT_EQ(counter->count, eventsBefore + 1);
    EXPECT_NEAR(untilRestart(service), 120, 1);
    EXPECT_DOUBLE_EQ(service->nextEmptyRestartDelay(), 5);
}

TEST_F(LocationServiceTest, AnEmptyGeocodeOfASystemFixRestartsNothing) {
    km::answerAll(km::answer(km::AnswerMode::Empty));
    km::putDeviceAt("天安门广场");
    auto service = start();
    advance(1);
    EXPECT_EQ(service->currentLocation(), nullptr);
    EXPECT_EQ(counter->count, 0);
}

TEST_F(LocationServiceTest, DeniedLocationLeavesEverythingAsItWas) {
    kelotest::map::allowLocation(kCLAuthorizationStatusDenied);
    km::putDeviceAt("天安门广场");
    auto service = start();
    advance(200);
    EXPECT_EQ(service->currentLocation(), nullptr);
    EXPECT_EQ(service->mapLocationService(), nullptr);
    EXPECT_EQ(counter->count, 0);
}

TEST_F(LocationServiceTest, BackgroundWithWhenInUseWatchesNothingUntilTheForeground) {
    km::putDeviceAt("天安门广场");
    auto service = start();
    advance(1);
    auto sdk = service->mapLocationService();
    ASSERT_NE(sdk, nullptr);
    const int starts = sdk->startCount();
    ui.background();
    service->enterBackground();
    EXPECT_EQ(service->restartTimer(), nullptr);
    EXPECT_FALSE(service->systemManager()->isMonitoringSignificantLocationChanges());
    EXPECT_FALSE(sdk->isRunning());
    advance(300);
    EXPECT_EQ(sdk->startCount(), starts);
    ui.foreground();
    service->enterForeground();
    EXPECT_EQ(sdk->startCount(), starts + 1);
}

TEST_F(LocationServiceTest, ForegroundBeforeTheMapServiceExistsStartsNothing) {
    kelotest::map::allowLocation(kCLAuthorizationStatusNotDetermined);
    kelotest::map::answerPrompts(platform::location::AuthorizationAnswer::None);
    auto service = start();
    runUntilIdle();
    service->enterForeground();
    EXPECT_EQ(service->mapLocationService(), nullptr);
    // The answer to the prompt creates and starts it.
    kelotest::map::answerPrompts(platform::location::AuthorizationAnswer::WhenInUse);
    km::putDeviceAt("国贸大厦");
    advance(1);
    ASSERT_NE(service->currentLocation(), nullptr);
    ASSERT_NE(service->mapLocationService(), nullptr);
    EXPECT_EQ(service->currentLocation()->short_address(), "国贸大厦");
}

}  // namespace
