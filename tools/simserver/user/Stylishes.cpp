/*
 * Keeps the style options in the world's "stylishes" setting and serves them to logged-in users.
 * Loading a scenario checks and stores its list; a request later reads that setting and falls back
 * to a built-in table when no array is stored.
 */
#include "tools/simserver/user/Stylishes.h"

#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Ids run on across the types: type 1 takes 1 to 6, type 2 starts at 7 and type 3 ends at 18.
Json defaultStylishes() {
    const char* const texts[3][6] = {{"文艺", "运动", "宅", "吃货", "旅行", "摄影"},
                                     {"早起", "夜猫", "守时", "随和", "健谈", "安静"},
                                     {"音乐", "电影", "读书", "游戏", "户外", "美食"}};
    Json list = Json::array();
    int id = 1;
    for (int type = 1; type <= 3; ++type)
        for (const char* text : texts[type - 1]) list.push_back({{"id", id++}, {"type", type}, {"content", text}});
    return list;
}

}  // namespace

Json stylishOptions(World& world) {
    if (auto stored = world.setting("stylishes"); stored && stored->is_array()) return *stored;
    return defaultStylishes();
}

// An absent key is no error and leaves the setting alone. An empty list is stored as it is, and
// then replaces the defaults with no options.
std::optional<std::string> loadStylishes(World& world, const Json& scenario) {
    if (!scenario.contains("stylishes")) return std::nullopt;
    const Json& list = scenario["stylishes"];
    if (!list.is_array()) return std::string("\"stylishes\" is not a list");
    Json options = Json::array();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        // Each contains() must come before its lookup, since indexing a const object by a missing
        // key is undefined in nlohmann::json.
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() || !entry.contains("type") ||
            !entry["type"].is_number_integer() || !entry.contains("content") || !entry["content"].is_string()) {
            return "stylishes[" + std::to_string(i) + "] needs a whole \"id\" and \"type\" and a \"content\"";
        }
        // Only the three known keys are copied, so extras in the scenario never reach a client.
        options.push_back({{"id", entry["id"]}, {"type", entry["type"]}, {"content", entry["content"]}});
    }
    // Stored after the whole list has passed, so one bad entry changes nothing.
    if (!world.setSetting("stylishes", options)) return std::string("stylishes cannot be stored");
    return std::nullopt;
}

void registerStylishRoutes(ServerContext& ctx) {
    ctx.router.add("V3/User/getStylishList", Access::User, [&ctx](ApiRequest& r) {
        if (!r.has("user_cid") || r.param("user_cid").empty()) return Reply::fail(kCodeBadValue, "缺少参数user_cid");
        if (r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
        return Reply::ok("成功", {{"list", stylishOptions(ctx.world)}});
    });
}

}  // namespace simserver
