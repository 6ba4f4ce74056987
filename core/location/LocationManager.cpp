/*
 * Runs a system location manager and reports to a weakly held delegate. A usable fix is converted
 * to BD-09, written to the user defaults, reported and then reverse-geocoded; the geocoder's
 * answer sets the city and address and is reported in turn. A failed or zero fix resets both
 * coordinates and reports a null city and no address. Place hints are a separate path that shares
 * only the delegate. Both searches take this object as their delegate per request and drop it when
 * an answer arrives.
 */
#include "core/location/LocationManager.h"

#include "core/api/KLBundleSettings.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/map/CoordinateConversion.h"

KELO_CLASS(CityEntity) {}

void CityEntity::encodeWithCoder(NSCoder& coder) {
    coder.encodeObject(Value(cityName), "cityname");
    // The coder takes a signed number, so the unsigned id is cast here and cast back in
    // initWithCoder; ids above the signed maximum survive the round trip.
    coder.encodeInt64(static_cast<std::int64_t>(cityID), "cityid");
}

std::shared_ptr<NSObject> CityEntity::initWithCoder(NSCoder& coder) {
    // A name that yields no string is read as empty.
    cityName = coder.decodeObjectForKey("cityname").stringValue().value_or("");
    cityID = static_cast<std::uint64_t>(coder.decodeInt64ForKey("cityid"));
    return self();
}

// init() has to run before any other use, since the manager and both searches are called without
// null checks.
std::shared_ptr<LocationManager> LocationManager::sharedInstance() {
    return platform::Singleton<LocationManager>::shared([] {
        auto manager = alloc<LocationManager>();
        manager->init();
        return manager;
    });
}

// A permission not asked for yet counts as not open, just like a denied or restricted one.
bool LocationManager::isLocationServiceOpen() {
    if (!CLLocationManager::locationServicesEnabled()) return false;
    const CLAuthorizationStatus status = CLLocationManager::authorizationStatus();
    return status == kCLAuthorizationStatusAuthorizedAlways || status == kCLAuthorizationStatusAuthorizedWhenInUse;
}

void LocationManager::init() {
    mapManager_ = alloc<BMKMapManager>();
    // Started first, as the map SDK's searches depend on it.
    mapManager_->start(KLBundleSettings::mapServiceKey(), nullptr);
    manager_ = alloc<CLLocationManager>()->init();
    manager_->setDelegate(self<LocationManager>());
    manager_->setDesiredAccuracy(kCLLocationAccuracyNearestTenMeters);
    // Small movements bring no new fix, which limits how often the conversion, the defaults write
    // and the geocode run.
    manager_->setDistanceFilter(50);
    geocoder_ = alloc<BMKGeoCodeSearch>();
    poiSearch_ = alloc<BMKPoiSearch>();
}

void LocationManager::startLocating() {
    // Stopping first makes the restart deliver a fresh initial fix; starting a manager that
    // already runs would not.
    manager_->stopUpdatingLocation();
    if (platform::settings().foundationVersionNumber > 1047.25) {
        manager_->requestWhenInUseAuthorization();
        manager_->requestAlwaysAuthorization();
    }
    manager_->startUpdatingLocation();
}

void LocationManager::stopLocating() { manager_->stopUpdatingLocation(); }

void LocationManager::locationManagerDidUpdateLocations(const CLLocationManagerRef&, const std::vector<CLLocationRef>&) {
    auto location = manager_->location();
    // A fix on the equator or the prime meridian is no fix.
    if (!location || location->coordinate().latitude == 0 || location->coordinate().longitude == 0) {
        // One zero is enough: (0, 116.4) is treated as a failure just like (0, 0).
        processLocateFailure();
        return;
    }
    // Has to be set before the conversion, which reads it instead of taking a parameter.
    original_ = location->coordinate();
    convertWGS84ToBD09();
    // Cleared last, so a delegate that asks for the flag inside locationCoordinate2D still sees
    // the previous state.
    abnormal_ = false;
}

void LocationManager::locationManagerDidFailWithError(const CLLocationManagerRef&, const NSErrorPtr&) { processLocateFailure(); }

// The stored texts carry six decimals, so 39.9087654 is kept as "39.908765", while here_ and the
// delegate get the full value.
void LocationManager::convertWGS84ToBD09() {
    here_ = BMKCoorDictionaryDecode(BMKConvertBaiduCoorFrom(original_, BMK_COORDTYPE_GPS));
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(NSString::stringWithFormat("%f", {here_.latitude})), "latitude");
    defaults->setObject(Value(NSString::stringWithFormat("%f", {here_.longitude})), "longitude");
    if (auto d = delegate()) d->locationCoordinate2D(here_);
    searchLocation(here_);
}

// The public address requests come here too, so asking about some other coordinate also replaces
// city_ and address_, while original_ and here_ stay. The delegate is set each time because the
// answer clears it.
void LocationManager::searchLocation(CLLocationCoordinate2D coordinate) {
    geocoder_->setDelegate(self<LocationManager>());
    auto option = alloc<BMKReverseGeoCodeOption>();
    option->reverseGeoPoint = coordinate;
    geocoder_->reverseGeoCode(option);
}

void LocationManager::requestSearchPoiHints(const std::string& city, const std::string& keyword) {
    poiSearch_->setDelegate(self<LocationManager>());
    auto option = alloc<BMKCitySearchOption>();
    option->city = city;
    option->keyword = keyword;
    option->pageIndex = 0;
    option->pageCapacity = 10;
    poiSearch_->poiSearchInCity(option);
}

void LocationManager::onGetReverseGeoCodeResult(const std::shared_ptr<BMKGeoCodeSearch>&,
                                                const std::shared_ptr<BMKReverseGeoCodeResult>& result,
                                                BMKSearchErrorCode error) {
    geocoder_->setDelegate(nullptr);
    if (error != BMK_SEARCH_NO_ERROR || !result) {
        city_.reset();
    } else {
        // Only the name is filled in; cityID stays 0.
        city_ = alloc<CityEntity>();
        city_->cityName = result->addressDetail.city;
    }
    auto d = delegate();
    if (d) d->locatedCityInfo(city_);
    // A geocode can succeed without nearby places: the city is then set but there is no address.
    const bool places = error == BMK_SEARCH_NO_ERROR && result && !result->poiList.empty();
    // Both nullopt and false skip this callback. A delegate that says true is called even without
    // places, and then gets nullopt.
    if (d && d->answersAdressInfoBack().value_or(false)) {
        std::optional<ValueDictionary> info;
        if (places) {
            const auto& first = *result->poiList.front();
            info.emplace();
            info->set("adress", first.name);
            info->set("longAdress", first.address);
            info->set("latitude", NSString::stringWithFormat("%f", {first.pt.latitude}));
            info->set("longitude", NSString::stringWithFormat("%f", {first.pt.longitude}));
        }
        d->adressInfoBack(info);
    }
    if (places) {
        // Joined without separators: "海淀区", "中关村大街" and "图书馆" give "海淀区中关村大街图书馆".
        address_ = result->addressDetail.district + result->addressDetail.streetName + result->poiList.front()->name;
        if (d) d->locationAddressInfo(address_);
    } else {
        // Only the stored address is dropped here; locationAddressInfo is not called.
        address_.reset();
    }
}

void LocationManager::onGetPoiResult(const std::shared_ptr<BMKPoiSearch>&, const std::shared_ptr<BMKPoiResult>& result,
                                     BMKSearchErrorCode) {
    // A null result reaches the delegate as an empty list, so it gets an answer either way.
    std::vector<BMKPoiInfoRef> places;
    if (result) places = result->poiInfoList;
    if (auto d = delegate()) d->poiResultList(places);
    poiSearch_->setDelegate(nullptr);
}

// The delegate is told before the coordinates are reset, so inside its callbacks coord_here()
// still gives the old point. city_, address_ and the stored texts keep their last values.
void LocationManager::processLocateFailure() {
    if (auto d = delegate()) {
        d->locatedCityInfo(nullptr);
        d->locationAddressInfo(std::nullopt);
    }
    original_ = {0, 0};
    here_ = {0, 0};
    abnormal_ = true;
}
