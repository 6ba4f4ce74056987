#pragma once
// The province and city list, "/Common/getProvinceCityList": the records of the app's map data
// (resources/map/cities.json, the one source of the list, the map's city index and the map
// generator) in the file's order, with the fields the client reads: "id", "city_name",
// "city_ename", "province_name", "province_ename", "hot" and "baidu_city_id". A scenario that
// gives its own "cities" replaces them.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace simserver {

struct ServerContext;

// The list of the file; nullopt (and the reason) when it cannot be read.
std::optional<nlohmann::json> loadCityList(const std::string& citiesJsonPath, std::string* error = nullptr);

void registerCityRoutes(ServerContext& context);

}  // namespace simserver
