#pragma once
// The service's list of provinces and cities. Made at launch; loading reads the documents
// folder's "originCityList.json" on a background queue and hands the list to the main thread;
// a file younger than a day is the list, an older or missing one is asked for again
// ("/Common/getProvinceCityList"), and the reply replaces the file and is announced with
// "getProvinceCityListSuccess". A failed request leaves the list as it was; the next manager
// (made by sharedManager once 60 s have passed since the failure) loads again.
//
// From the list come, on first request and again after the list was replaced: the hot cities,
// provinces by initial letter, cities by province and cities by initial letter. It translates
// the map's city names and ids to the service's and back. Records are the server's JSON objects
// as received. Main thread, but for the file's reading.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"

class BMKOfflineMap;

inline constexpr const char* kProvinceCityListSuccessNotification = "getProvinceCityListSuccess";
inline constexpr const char* kOriginCityListFileName = "originCityList.json";
inline constexpr const char* kProvinceCityListPath = "/Common/getProvinceCityList";

class KLCityManagner : public NSObject {
public:
    using Records = std::vector<Json>;

    // Made on first use; a manager whose request failed is replaced once kRetryAfterFailure has
    // passed since (until then it is the one handed out, and asks nothing).
    static std::shared_ptr<KLCityManagner> sharedManager();
    static constexpr double kRetryAfterFailure = 60;
    // A file modified less than this many seconds ago is used without asking the server.
    static constexpr double kFileFreshSeconds = 86400;

    // Starts loading (sharedManager does it for a new manager); returns at once.
    void loadCities();

    // The list in file or reply order; nullptr until loaded.
    std::shared_ptr<const Records> originCityList() const { return list_; }
    // A copy of the list's records (empty without a list).
    Records allCities() const;
    // Derived collections; nullopt while there is no list.
    std::optional<Records> hotCities();
    std::optional<std::map<std::string, std::vector<std::string>>> provincesSortedByLetter();
    std::optional<std::map<std::string, Records>> citiesSortedByProvince();
    std::optional<std::map<std::string, Records>> citiesSortedByLetter();

    // The map's city id of a city name (the offline index's exact name, else the first record
    // whose non-empty "city_name" begins the name), 0 when none.
    int findBaiduCityIdByCity(const std::string& name);
    // The "city_name" of the first record with the map's city id.
    std::optional<std::string> findKeloCityNameByBaiduCityId(int baiduCityId) const;
    // The service's name of a map city name without its "市"; the name unchanged when unknown.
    std::string findKeloCityNameByBaiduCity(const std::string& name);
    static std::string removeCitySuffix(const std::string& name);
    // A record's text field ("" when missing or not text) and whole-number field (a number or
    // numeric text; 0 otherwise).
    static std::string recordText(const Json& record, const char* key);
    static long long recordInteger(const Json& record, const char* key);
    // "province|city" of a record; nullopt for none.
    static std::optional<std::string> homeTownOfCity(const std::optional<Json>& record);

    // The documents folder's city file.
    static std::string cityFilePath();
    // Whether the last request of this manager failed (and when, on the clock).
    std::optional<double> failedAt() const { return failedAt_; }

    KLCityManagner();
    ~KLCityManagner() override;

private:
    void setList(std::shared_ptr<const Records> list);
    void requestList();

    std::shared_ptr<const Records> list_;
    std::optional<Records> hot_;
    std::optional<std::map<std::string, std::vector<std::string>>> provincesByLetter_;
    std::optional<std::map<std::string, Records>> citiesByProvince_;
    std::optional<std::map<std::string, Records>> citiesByLetter_;
    std::shared_ptr<BMKOfflineMap> offlineMap_;
    std::optional<double> failedAt_;
};

// Start and end addresses of orders, routes and points, with the city in front for intercity
// rides (type 7): "北京 天安门广场".
class RideEntity;
class RideItemInfoEntity;
class BasicRouteEntity;
class MapPointEntity;

namespace KLCityManagner_Formatter {
std::string formatAddressWithAddress(const std::string& address, const std::string& city, long type);
std::string startAddressOfRideEntity(const RideEntity& ride);
std::string endAddressOfRideEntity(const RideEntity& ride);
std::string startAddressOfRideItemEntity(const RideItemInfoEntity& item);
std::string endAddressOfRideItemEntity(const RideItemInfoEntity& item);
std::string startAddressOfBasicRouteEntity(const BasicRouteEntity& route);
std::string endAddressOfBasicRouteEntity(const BasicRouteEntity& route);
std::string startAddressOfMapPointEntity(const MapPointEntity* point, long type);
std::string endAddressOfMapPointEntity(const MapPointEntity* point, long type);
}  // namespace KLCityManagner_Formatter
