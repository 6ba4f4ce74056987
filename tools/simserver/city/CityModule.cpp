/*
 * Serves the province and city list from the map's city file, cut down to the fields the client
 * reads. The file is read once, when the routes are registered, and the handler shares that one
 * unchanging copy between requests. The world is asked on every request, so a scenario loaded
 * later takes effect at once.
 */
#include "tools/simserver/city/CityModule.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

// The fields of a city record the client reads; the map's own fields stay in the file.
constexpr const char* kCityRecordFields[] = {"id",          "city_name", "city_ename",   "province_name",
                                             "province_ename", "hot",     "baidu_city_id"};

}  // namespace

std::optional<nlohmann::json> loadCityList(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto file = nlohmann::json::parse(text.str(), nullptr, false);
    // A file that did not open, malformed JSON and a top level other than an array all end here,
    // as parsing throws no exceptions.
    if (!in || !file.is_array()) {
        if (error) *error = path + " cannot be read as a list of cities";
        return std::nullopt;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto& city : file) {
        if (!city.is_object()) continue;
        nlohmann::json record = nlohmann::json::object();
        for (const char* field : kCityRecordFields)
            if (city.contains(field)) record[field] = city[field];
        list.push_back(std::move(record));
    }
    return list;
}

void registerCityRoutes(ServerContext& ctx) {
    std::string error;
    auto fromFile = loadCityList(ctx.resourcesFolder + "/map/cities.json", &error);
    if (!fromFile && ctx.log) ctx.log("cities: " + error);
    // Without a readable file the server still starts and answers an empty list.
    auto list = std::make_shared<const nlohmann::json>(fromFile.value_or(nlohmann::json::array()));
    ctx.router.add("/Common/getProvinceCityList", Access::OptionalUser, [&ctx, list](ApiRequest&) {
        auto scenario = ctx.world.cities();
        return Reply::ok("成功", {{"list", scenario.empty() ? *list : scenario}});
    });
}

}  // namespace simserver
