#pragma once
// The older, delegate-based location component kept beside the location service: its own
// system location manager (ten metres, a 50-metre filter), the last raw fix (WGS-84) and its
// conversion to BD-09 (stored as "%f" texts under "latitude" and "longitude" in the user
// defaults), the city and address of the converted point, and a paged place-hint search.
// Idle until startLocating; both coordinates are (0, 0) until a good fix and after a failure.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location/KLLocation.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/storage/NSCoder.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/location/CLLocationManager.h"
#include "platform/services/map/BMKMapManager.h"
#include "platform/services/map/BMKSearch.h"

// A city of the older component: its name and the map's id; archive keys "cityname" and "cityid".
class CityEntity : public NSObject, public NSCoding {
public:
    std::string cityName;
    std::uint64_t cityID = 0;

    void encodeWithCoder(NSCoder& coder) override;
    std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) override;
};

// Every call is optional.
class LocationDelegate {
public:
    virtual ~LocationDelegate() = default;
    virtual void locationCoordinate2D(CLLocationCoordinate2D coordinate) { (void)coordinate; }
    virtual void locatedCityInfo(const std::shared_ptr<CityEntity>& city) { (void)city; }
    virtual void locationAddressInfo(const std::optional<std::string>& address) { (void)address; }
    // nullopt: the delegate does not answer.
    virtual std::optional<bool> answersAdressInfoBack() const { return std::nullopt; }
    virtual void adressInfoBack(const std::optional<ValueDictionary>& info) { (void)info; }
    virtual void poiResultList(const std::vector<BMKPoiInfoRef>& places) { (void)places; }
};

class LocationManager : public NSObject,
                        public CLLocationManagerDelegate,
                        public BMKGeoCodeSearchDelegate,
                        public BMKPoiSearchDelegate {
public:
    static std::shared_ptr<LocationManager> sharedInstance();

    // Location services on and the app allowed to locate, always or while in use.
    static bool isLocationServiceOpen();

    void startLocating();
    void stopLocating();
    // Reverse-geocodes a BD-09 coordinate (both names do the same).
    void requestLocationAddressInfo(CLLocationCoordinate2D coordinate) { searchLocation(coordinate); }
    void adressInfoWithCoordinate(CLLocationCoordinate2D coordinate) { searchLocation(coordinate); }
    // Places of a keyword in a city: the first page of 10.
    void requestSearchPoiHints(const std::string& city, const std::string& keyword);

    // The last fix converted to BD-09; (0, 0) before a good fix and after a failure.
    CLLocationCoordinate2D coord_here() const { return here_; }
    // The last raw fix (WGS-84); (0, 0) likewise.
    CLLocationCoordinate2D coord_orginal() const { return original_; }
    std::shared_ptr<CityEntity> locatedCityInfo() const { return city_; }
    const std::optional<std::string>& locatedAddressInfo() const { return address_; }
    bool isLocationAbnormalWhenLocationServiceOpen() const { return abnormal_; }
    const std::string& searchCityName() const { return searchCityName_; }
    void setSearchCityName(std::string name) { searchCityName_ = std::move(name); }
    std::shared_ptr<LocationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<LocationDelegate>& delegate) { delegate_ = delegate; }
    const CLLocationManagerRef& systemManager() const { return manager_; }

    void locationManagerDidUpdateLocations(const CLLocationManagerRef& manager,
                                           const std::vector<CLLocationRef>& locations) override;
    void locationManagerDidFailWithError(const CLLocationManagerRef& manager, const NSErrorPtr& error) override;
    void onGetReverseGeoCodeResult(const std::shared_ptr<BMKGeoCodeSearch>& searcher,
                                   const std::shared_ptr<BMKReverseGeoCodeResult>& result,
                                   BMKSearchErrorCode error) override;
    void onGetPoiResult(const std::shared_ptr<BMKPoiSearch>& searcher, const std::shared_ptr<BMKPoiResult>& result,
                        BMKSearchErrorCode error) override;

    void init();

private:
    void convertWGS84ToBD09();
    void searchLocation(CLLocationCoordinate2D coordinate);
    void processLocateFailure();

    std::shared_ptr<BMKMapManager> mapManager_;
    CLLocationManagerRef manager_;
    std::shared_ptr<BMKGeoCodeSearch> geocoder_;
    std::shared_ptr<BMKPoiSearch> poiSearch_;
    std::weak_ptr<LocationDelegate> delegate_;
    CLLocationCoordinate2D original_{0, 0};
    CLLocationCoordinate2D here_{0, 0};
    std::shared_ptr<CityEntity> city_;
    std::optional<std::string> address_;
    std::string searchCityName_;
    bool abnormal_ = true;
};
