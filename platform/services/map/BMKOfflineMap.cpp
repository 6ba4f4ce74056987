/*
 * Finds cities by a part of their name in a list read from a JSON resource in the bundle. The
 * first search with a text loads the list into a shared object, and later searches only read it,
 * copying each match into a new record.
 */
#include "platform/services/map/BMKOfflineMap.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/values/NSData.h"

namespace {

struct OfflineCityIndex : NSObject {
    std::vector<std::pair<std::string, int>> cities;  // map name, map id
    bool loaded = false;
};

const OfflineCityIndex& offlineCityIndex() {
    auto index = platform::Singleton<OfflineCityIndex>::shared();
    if (index->loaded) return *index;
    // Set before reading, so a failed load is logged once and not tried again; searches then find
    // nothing.
    index->loaded = true;
    auto path = NSBundle::mainBundle()->pathForResource("cities", "json", "map");
    auto data = path ? NSData::dataWithContentsOfFile(*path) : std::nullopt;
    // Parsing without exceptions turns bad text into a value that is no array, so a missing file
    // and a malformed one share the branch below.
    const auto json = data ? nlohmann::json::parse(data->string(), nullptr, false) : nlohmann::json();
    if (!json.is_array()) {
        platform::logProblem("map: the offline city index cannot be read");
        return *index;
    }
    for (const auto& c : json) {
        if (!c.is_object() || !c.contains("map_name") || !c.contains("baidu_city_id")) continue;
        // Types are checked first because get would throw on a mismatch; a bad entry is skipped
        // alone.
        if (!c["map_name"].is_string() || !c["baidu_city_id"].is_number_integer()) continue;
        index->cities.emplace_back(c["map_name"].get<std::string>(), c["baidu_city_id"].get<int>());
    }
    return *index;
}

}  // namespace

std::vector<BMKOLSearchRecordRef> BMKOfflineMap::searchCity(const std::string& name) {
    std::vector<BMKOLSearchRecordRef> exact, partial;
    // An empty text would otherwise match every name.
    if (name.empty()) return {};
    for (const auto& [cityName, id] : offlineCityIndex().cities) {
        if (cityName.find(name) == std::string::npos) continue;
        auto record = alloc<BMKOLSearchRecord>();
        record->cityName = cityName;
        record->cityID = id;
        (cityName == name ? exact : partial).push_back(record);
    }
    // Searching "A" among "AB", "A", "CA" gives "A", "AB", "CA".
    exact.insert(exact.end(), partial.begin(), partial.end());
    return exact;
}
