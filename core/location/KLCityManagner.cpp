/*
 * Loads a list of city records, answers lookups from it and builds display addresses. A new
 * manager reads its file in the background, publishes the records on the main thread and asks the
 * server when the file is stale or unusable; file and reply both enter through setList. The
 * grouped collections are built from that list when first asked for and dropped whenever it is
 * replaced. City names are translated by way of the map's city id, with the offline map index
 * asked before the list. The formatter functions at the end use none of this state.
 */
#include <nlohmann/json.hpp>

#include "core/location/KLCityManagner.h"

#include <algorithm>
#include <cctype>

#include "core/api/KLPhpClient.h"
#include "core/model/BasicRouteEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSData.h"
#include "platform/services/map/BMKOfflineMap.h"

namespace {

// The shared slot: the manager handed out now.
struct CityManagerSlot : NSObject {
    std::shared_ptr<KLCityManagner> manager;
};

std::string cityRecordText(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// Accepts the forms a number may arrive in: 12 gives 12, 12.9 gives 12, "12" and "12abc" give 12.
// Text without leading digits, a missing field, null and booleans give 0, so a caller can't tell
// these from a real 0.
long long cityRecordInteger(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) return 0;
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number()) return static_cast<long long>(it->get<double>());
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str(), &end, 10);
        return end != s.c_str() ? v : 0;
    }
    return 0;
}

// The upper-cased first character of a pinyin text (its first byte: pinyin is ASCII).
std::string cityLetter(const std::string& pinyin) {
    // An empty text stays empty here, since substr(0, 1) of "" is ""; "beijing" gives "B".
    std::string letter = pinyin.substr(0, 1);
    for (auto& c : letter) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return letter;
}

}  // namespace

KLCityManagner::KLCityManagner() = default;
KLCityManagner::~KLCityManagner() = default;

std::shared_ptr<KLCityManagner> KLCityManagner::sharedManager() {
    // The singleton is the slot, not the manager, so that a failed manager can be exchanged for a
    // new one. Code that still holds the old pointer keeps the old manager and its list.
    auto slot = platform::Singleton<CityManagerSlot>::shared();
    const double now = NSDate::date().timeIntervalSince1970();
    // A failed manager stays until its pause is over: no request storm while offline.
    if (!slot->manager || (slot->manager->failedAt_ && now - *slot->manager->failedAt_ >= kRetryAfterFailure)) {
        // The new manager starts without a list and without a failure time. With a failure at
        // second 1000, calls up to 1059 get the old manager and the first call from 1060 on makes
        // this one.
        auto manager = alloc<KLCityManagner>();
        manager->offlineMap_ = alloc<BMKOfflineMap>();
        slot->manager = manager;
        manager->loadCities();
    }
    return slot->manager;
}

std::string KLCityManagner::cityFilePath() { return NSHomeDirectory() + "/Documents/" + kOriginCityListFileName; }

void KLCityManagner::loadCities() {
    // Weak, so that a pending read doesn't keep a replaced manager alive; the main-thread step
    // checks it again before touching any member.
    std::weak_ptr<KLCityManagner> weak = self<KLCityManagner>();
    const std::string path = cityFilePath();
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND, 0), [weak, path] {
        std::shared_ptr<const Records> parsed;
        std::optional<double> modified;
        // A file that is missing, isn't JSON or isn't an array leaves parsed null, which leads to
        // a request below. The modification date is read only for a usable list.
        if (auto data = NSData::dataWithContentsOfFile(path)) {
            auto json = platform::parseJson(data->string());
            if (json && json->is_array()) {
                parsed = std::make_shared<const Records>(json->begin(), json->end());
                if (auto attributes = NSFileManager::defaultManager()->attributesOfItemAtPath(path))
                    if (auto date = (*attributes)[NSFileModificationDate].date()) modified = date->timeIntervalSince1970();
            }
        }
        // The list reaches the main thread whole; readers there never see it half made.
        dispatch_async(dispatch_get_main_queue(), [weak, parsed, modified] {
            auto me = weak.lock();
            if (!me) return;
            // A stale list is set too, so lookups have something to work with while the request
            // runs.
            if (parsed) me->setList(parsed);
            // The difference is negative for a file written in the past: one hour old gives -3600,
            // which is above -86400 and fresh; two days old gives -172800 and asks the server. A
            // file without a readable date is asked for again as well.
            const bool fresh = parsed && modified && *modified - NSDate::date().timeIntervalSince1970() > -kFileFreshSeconds;
            if (!fresh) me->requestList();
        });
    });
}

void KLCityManagner::requestList() {
    std::weak_ptr<KLCityManagner> weak = self<KLCityManagner>();
    // Shared by both callbacks, so a reply without a usable list starts the same pause as a failed
    // request. It only notes the time; list_ and the file stay untouched.
    auto failed = [weak](const NSErrorPtr&, const std::optional<Json>&) {
        if (auto me = weak.lock()) me->failedAt_ = NSDate::date().timeIntervalSince1970();
    };
    KLPhpClient::request(
        kProvinceCityListPath, {},
        [weak, failed](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            // A reply without a list is no list: the file stays as it is.
            const Json* list = reply && reply->is_object() && reply->contains("list") ? &(*reply)["list"] : nullptr;
            // An empty array passes this test and replaces the old list; only a missing or
            // non-array "list" counts as a failure.
            if (!list || !list->is_array()) {
                failed(error, reply);
                return;
            }
            me->failedAt_.reset();
            // Set before the notification is posted, so observers that read the manager at once
            // get the new records.
            me->setList(std::make_shared<const Records>(list->begin(), list->end()));
            // Only the bare array is saved, not the reply around it, because loadCities accepts
            // nothing but an array at the top level. Writing also renews the modification date
            // from which the file's freshness is counted.
            NSData::fromString(list->dump(4)).writeToFile(cityFilePath(), true);
            NSNotificationCenter::defaultCenter()->postNotificationName(kProvinceCityListSuccessNotification, nullptr);
        },
        failed);
}

// The one place where list_ changes. The old list is not altered, only let go, so a caller holding
// the pointer from originCityList can go on reading it. A new derived collection needs its reset
// here, or it would keep serving the old records.
void KLCityManagner::setList(std::shared_ptr<const Records> list) {
    list_ = std::move(list);
    // What was made from the old list goes; it is made again from the new one when asked.
    hot_.reset();
    provincesByLetter_.reset();
    citiesByProvince_.reset();
    citiesByLetter_.reset();
}

// Copies every record; originCityList shares the list without copying.
KLCityManagner::Records KLCityManagner::allCities() const { return list_ ? *list_ : Records{}; }

// nullopt means that there is no list yet, an empty result that no record is hot. The selection is
// made once and kept until setList; callers get a copy. Since the flag is read as an integer, both
// 1 and "1" count.
std::optional<KLCityManagner::Records> KLCityManagner::hotCities() {
    if (!list_) return std::nullopt;
    if (!hot_) {
        hot_.emplace();
        for (const auto& r : *list_)
            if (r.is_object() && cityRecordInteger(r, "hot") == 1) hot_->push_back(r);
    }
    return hot_;
}

// Groups province names under the letter of their pinyin. The map keeps the letters sorted, while
// the names under a letter stay in list order.
std::optional<std::map<std::string, std::vector<std::string>>> KLCityManagner::provincesSortedByLetter() {
    if (!list_) return std::nullopt;
    if (!provincesByLetter_) {
        provincesByLetter_.emplace();
        for (const auto& r : *list_) {
            if (!r.is_object()) continue;
            const std::string pinyin = cityRecordText(r, "province_ename");
            // Without pinyin there is no letter to file the province under, so the record is left
            // out.
            if (pinyin.empty()) continue;
            auto& names = (*provincesByLetter_)[cityLetter(pinyin)];
            const std::string name = cityRecordText(r, "province_name");
            // The list has a record for each city, so a province comes up repeatedly. Two records
            // of "guangdong" still give a single name under "G".
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    return provincesByLetter_;
}

// Keeps whole records, in list order within a province. Records without a province name are left
// out rather than gathered under an empty key.
std::optional<std::map<std::string, KLCityManagner::Records>> KLCityManagner::citiesSortedByProvince() {
    if (!list_) return std::nullopt;
    if (!citiesByProvince_) {
        citiesByProvince_.emplace();
        for (const auto& r : *list_) {
            if (!r.is_object()) continue;
            const std::string province = cityRecordText(r, "province_name");
            if (!province.empty()) (*citiesByProvince_)[province].push_back(r);
        }
    }
    return citiesByProvince_;
}

// Groups like provincesSortedByLetter, but by the city's own pinyin and with whole records, so
// nothing is merged: two cities with the same letter both appear.
std::optional<std::map<std::string, KLCityManagner::Records>> KLCityManagner::citiesSortedByLetter() {
    if (!list_) return std::nullopt;
    if (!citiesByLetter_) {
        citiesByLetter_.emplace();
        for (const auto& r : *list_) {
            if (!r.is_object()) continue;
            const std::string pinyin = cityRecordText(r, "city_ename");
            if (!pinyin.empty()) (*citiesByLetter_)[cityLetter(pinyin)].push_back(r);
        }
    }
    return citiesByLetter_;
}

// Tries the map's offline index, then the loaded list. Before the list has arrived the index alone
// decides, so the same name may give 0 first and an id later.
int KLCityManagner::findBaiduCityIdByCity(const std::string& name) {
    // A manager not made by sharedManager has no index yet.
    if (!offlineMap_) offlineMap_ = alloc<BMKOfflineMap>();
    for (const auto& record : offlineMap_->searchCity(name))
        if (record->cityName == name) return record->cityID;
    if (list_) {
        for (const auto& r : *list_) {
            if (!r.is_object()) continue;
            const std::string cityName = cityRecordText(r, "city_name");
            // An empty name would begin every name: such records are skipped.
            if (cityName.empty()) continue;
            // rfind with position 0 tests only the start: "北京市" matches a record named "北京". The
            // first match in list order wins, even if a longer name follows.
            if (name.rfind(cityName, 0) == 0) return static_cast<int>(cityRecordInteger(r, "baidu_city_id"));
        }
    }
    return 0;
}

// Scans the list in order and compares ids as integers, so an id sent as text matches too. A
// matching record without a name gives "", not nullopt.
std::optional<std::string> KLCityManagner::findKeloCityNameByBaiduCityId(int baiduCityId) const {
    if (!list_) return std::nullopt;
    for (const auto& r : *list_)
        if (r.is_object() && cityRecordInteger(r, "baidu_city_id") == baiduCityId) return cityRecordText(r, "city_name");
    return std::nullopt;
}

std::string KLCityManagner::findKeloCityNameByBaiduCity(const std::string& name) {
    const int id = findBaiduCityIdByCity(name);
    // 0 has to stop here: a record without "baidu_city_id" also reads as 0 and would be taken for
    // a match.
    if (id == 0) return name;
    // An id that the list doesn't know falls back to the given name, which still loses its suffix:
    // "北京市" becomes "北京". With id 0 above it stays "北京市".
    return removeCitySuffix(findKeloCityNameByBaiduCityId(id).value_or(name));
}

std::string KLCityManagner::removeCitySuffix(const std::string& name) {
    static const std::string kSuffix = "市";
    // Sizes are in bytes, and the size test comes first so that the subtraction can't wrap below
    // zero for a short name. Only one suffix is removed.
    if (name.size() >= kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        return name.substr(0, name.size() - kSuffix.size());
    return name;
}

// The object check lets callers pass any JSON value, such as an odd element of the list.
std::string KLCityManagner::recordText(const Json& record, const char* key) {
    return record.is_object() ? cityRecordText(record, key) : std::string();
}

long long KLCityManagner::recordInteger(const Json& record, const char* key) {
    return record.is_object() ? cityRecordInteger(record, key) : 0;
}

std::optional<std::string> KLCityManagner::homeTownOfCity(const std::optional<Json>& record) {
    if (!record || !record->is_object()) return std::nullopt;
    // The bar is written even when a field is missing, so a record with only the city "深圳" gives
    // "|深圳".
    return cityRecordText(*record, "province_name") + "|" + cityRecordText(*record, "city_name");
}

namespace KLCityManagner_Formatter {

namespace {
// A missing point or a point without a city gives "", which formatAddressWithAddress takes as no
// city to put in front.
std::string pointCity(const MapPointEntity* point) { return point && point->city ? point->city->city_name : std::string(); }
std::string pointName(const MapPointEntity* point) { return point ? point->short_address : std::string(); }
}  // namespace

std::string formatAddressWithAddress(const std::string& address, const std::string& city, long type) {
    if (!city.empty() && type == 7) return city + " " + address;
    return address;
}

std::string startAddressOfRideEntity(const RideEntity& ride) {
    return formatAddressWithAddress(pointName(ride.from_poi.get()), pointCity(ride.from_poi.get()), static_cast<long>(ride.type));
}
std::string endAddressOfRideEntity(const RideEntity& ride) {
    return formatAddressWithAddress(pointName(ride.to_poi.get()), pointCity(ride.to_poi.get()), static_cast<long>(ride.type));
}
std::string startAddressOfRideItemEntity(const RideItemInfoEntity& item) {
    return formatAddressWithAddress(pointName(item.from_poi.get()), pointCity(item.from_poi.get()), static_cast<long>(item.type));
}
std::string endAddressOfRideItemEntity(const RideItemInfoEntity& item) {
    return formatAddressWithAddress(pointName(item.to_poi.get()), pointCity(item.to_poi.get()), static_cast<long>(item.type));
}
std::string startAddressOfBasicRouteEntity(const BasicRouteEntity& route) {
    return formatAddressWithAddress(pointName(route.start_point.get()), pointCity(route.start_point.get()),
                                    static_cast<long>(route.route_type));
}
std::string endAddressOfBasicRouteEntity(const BasicRouteEntity& route) {
    return formatAddressWithAddress(pointName(route.end_point.get()), pointCity(route.end_point.get()),
                                    static_cast<long>(route.route_type));
}
// A bare point has no ride type of its own, so the caller passes it; the start and end versions
// give the same text.
std::string startAddressOfMapPointEntity(const MapPointEntity* point, long type) {
    return formatAddressWithAddress(pointName(point), pointCity(point), type);
}
std::string endAddressOfMapPointEntity(const MapPointEntity* point, long type) {
    return formatAddressWithAddress(pointName(point), pointCity(point), type);
}

}  // namespace KLCityManagner_Formatter
