// The older location component: idle until started, a fix converted, stored and named, failures
// (the equator, the prime meridian, the device failing) clearing it, and the city record's
// archive.

#include "core/location/LocationManager.h"
#include "map/MapPartsTest_test.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/location/SimulatedDevice.h"
#include "platform/services/map/CoordinateConversion.h"

namespace {

namespace km = kelotest::map;

// Appends every delegate callback to a list of its own kind, so a test can count the calls and
// look at the latest one. Null cities and missing addresses are kept too, because that is how a
// failure shows up here.
class LocationManagerRecorder : public LocationDelegate {
public:
    void locationCoordinate2D(CLLocationCoordinate2D c) override { coordinates.push_back(c); }
    void locatedCityInfo(const std::shared_ptr<CityEntity>& city) override { cities.push_back(city); }
    void locationAddressInfo(const std::optional<std::string>& address) override { addresses.push_back(address); }
    std::optional<bool> answersAdressInfoBack() const override { return true; }
    void adressInfoBack(const std::optional<ValueDictionary>& info) override { infos.push_back(info); }
    std::vector<CLLocationCoordinate2D> coordinates;
    std::vector<std::shared_ptr<CityEntity>> cities;
    std::vector<std::optional<std::string>> addresses;
    std::vector<std::optional<ValueDictionary>> infos;
};

class LocationManagerTest : public maptest::MapPartsTest {
protected:
    // Only attaches a new recorder; locating begins when the test itself calls startLocating,
    // which lets a test look at the idle state first.
    std::shared_ptr<LocationManager> start() {
        auto manager = LocationManager::sharedInstance();
        recorder = std::make_shared<LocationManagerRecorder>();
        manager->setDelegate(recorder);
        return manager;
    }
    std::shared_ptr<LocationManagerRecorder> recorder;
};

TEST_F(LocationManagerTest, IdleUntilStartedThenAFixIsConvertedStoredAndNamed) {
    km::putDeviceAt("外滩");
    auto manager = start();
    // Time passes with the device in place, so the zeros and the empty recorder below show that
    // nothing was requested, not that a fix was still on its way.
    advance(1);
    EXPECT_EQ(manager->coord_here().latitude, 0);
    EXPECT_EQ(manager->coord_orginal().longitude, 0);
    EXPECT_TRUE(manager->isLocationAbnormalWhenLocationServiceOpen());
    EXPECT_TRUE(recorder->coordinates.empty());

    manager->startLocating();
    advance(1);
    ASSERT_EQ(recorder->coordinates.size(), 1u);
    EXPECT_FALSE(manager->isLocationAbnormalWhenLocationServiceOpen());
    const auto at = km::placeAt("外滩");
    // The place's position is in the map's system while the device reports WGS-84, so this match
    // holds only if the fix was converted. The tolerance is about a metre.
    EXPECT_NEAR(manager->coord_here().latitude, at.lat, 1e-5);
    EXPECT_NEAR(manager->coord_here().longitude, at.lon, 1e-5);
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The defaults hold the coordinates as text with six decimals, so the expected value is
    // formatted the same way instead of comparing numbers.
    EXPECT_EQ(defaults->stringForKey("latitude"), NSString::stringWithFormat("%f", {manager->coord_here().latitude}));
    EXPECT_EQ(defaults->stringForKey("longitude"), NSString::stringWithFormat("%f", {manager->coord_here().longitude}));
    ASSERT_FALSE(recorder->cities.empty());
    ASSERT_NE(recorder->cities.back(), nullptr);
    EXPECT_EQ(recorder->cities.back()->cityName, "上海市");
    ASSERT_FALSE(recorder->infos.empty());
    ASSERT_TRUE(recorder->infos.back().has_value());
    EXPECT_EQ((*recorder->infos.back())["adress"], Value("外滩"));
    ASSERT_TRUE(manager->locatedAddressInfo().has_value());
    EXPECT_NE(manager->locatedAddressInfo()->find("外滩"), std::string::npos);
}

TEST_F(LocationManagerTest, AFixComesOnlyAfterFiftyMetresOfMovement) {
    const auto at = km::placeAt("外滩");
    // The place is given in BD-09 and the simulated device takes WGS-84, hence the conversion
    // back.
    const CLLocationCoordinate2D from = platform::map::bd09ToWgs84({at.lat, at.lon});
    platform::location::moveTo(from);
    auto manager = start();
    manager->startLocating();
    advance(1);
    ASSERT_EQ(recorder->coordinates.size(), 1u);
    // Northwards from the last fix: 49 m brings nothing, 51 m a new fix.
    const auto north = [&](double metres) {
        // Metres become degrees of latitude at 111195 m per degree: 49 m is about 0.000441 and 51
        // m about 0.000459. The longitude stays put, so no correction for latitude is needed.
        return CLLocationCoordinate2D{from.latitude + metres / 111195.0, from.longitude};
    };
    // Checks the steps with the simulator's own distance; an error under 0.2 m keeps 49 below the
    // fifty-metre limit and 51 above it.
    ASSERT_NEAR(platform::location::greatCircleDistance(from, north(49)), 49, 0.2);
    ASSERT_NEAR(platform::location::greatCircleDistance(from, north(51)), 51, 0.2);
    platform::location::moveTo(north(49));
    advance(1);
    EXPECT_EQ(recorder->coordinates.size(), 1u);
    // Only 2 m from the device's previous position but 51 m from the last fix, so the new fix
    // shows that movement is measured from the last fix.
    platform::location::moveTo(north(51));
    advance(1);
    EXPECT_EQ(recorder->coordinates.size(), 2u);
}

TEST_F(LocationManagerTest, FixesOnTheEquatorOrThePrimeMeridianAndDeviceFailuresClearEverything) {
    struct Case {
        const char* name;
        CLLocationCoordinate2D wgs;
        bool fail;
    };
    // A coordinate of exactly 0 on either axis counts as a failed fix. The last row's position
    // goes unused, since its flag makes the device fail instead of move.
    const Case cases[] = {
        {"equator", {0, 121.47}, false},
        {"prime meridian", {31.23, 0}, false},
        {"device failure", {31.23, 121.47}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets fresh singletons and, through start(), an empty recorder, so results of
        // the round before cannot meet its checks.
        platform::resetAllSingletons();
        kelotest::map::allowLocation();
        km::putDeviceAt("外滩");
        auto manager = start();
        manager->startLocating();
        advance(1);
        // A good fix has to come first: the coordinates are zero before any fix, so without it the
        // checks below would pass with nothing cleared.
        ASSERT_FALSE(manager->isLocationAbnormalWhenLocationServiceOpen());
        if (c.fail) platform::location::fail();
        else platform::location::moveTo(c.wgs);
        advance(1);
        EXPECT_TRUE(manager->isLocationAbnormalWhenLocationServiceOpen());
        EXPECT_EQ(manager->coord_here().latitude, 0);
        EXPECT_EQ(manager->coord_here().longitude, 0);
        EXPECT_EQ(manager->coord_orginal().latitude, 0);
        ASSERT_FALSE(recorder->cities.empty());
        // The good fix left its own entries earlier in the lists, so only the last ones tell of
        // the failure.
        EXPECT_EQ(recorder->cities.back(), nullptr);
        ASSERT_FALSE(recorder->addresses.empty());
        EXPECT_EQ(recorder->addresses.back(), std::nullopt);
    }
}

TEST_F(LocationManagerTest, LocationServiceIsOpenOnlyWhenAllowed) {
    struct Case {
        bool services;
        CLAuthorizationStatus status;
        bool open;
    };
    // The last row has full authorization with the services switched off, which shows that
    // permission alone is not enough.
    const Case cases[] = {
        {true, kCLAuthorizationStatusAuthorizedAlways, true},     {true, kCLAuthorizationStatusAuthorizedWhenInUse, true},
        {true, kCLAuthorizationStatusNotDetermined, false},       {true, kCLAuthorizationStatusRestricted, false},
        {true, kCLAuthorizationStatusDenied, false},              {false, kCLAuthorizationStatusAuthorizedAlways, false},
    };
    for (const Case& c : cases) {
        platform::location::setServicesEnabled(c.services);
        platform::location::setAuthorizationStatus(c.status);
        EXPECT_EQ(LocationManager::isLocationServiceOpen(), c.open) << c.services << " " << c.status;
    }
}

TEST_F(LocationManagerTest, ACityRecordComesBackFromItsArchive) {
    auto city = alloc<CityEntity>();
    city->cityName = "上海市";
    city->cityID = 289;
    // The typed read gives null when the archive yields anything but a city record, so that is
    // asserted before the fields are read.
    auto back = NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(Value(city)))
                    .object<CityEntity>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->cityName, "上海市");
    EXPECT_EQ(back->cityID, 289u);
}

}  // namespace
