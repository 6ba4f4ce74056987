/*
 * Lists and deletes the tags kept for users in the user_tags table, and fills that table from a
 * scenario. Both request handlers first make sure that the caller names themselves, then work on
 * the table through the world's database. Reading may look at another user's tags, while deleting
 * is bound to the caller's own id.
 */
#include "tools/simserver/user/UserTags.h"

#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Returns the refusal to send, or nullopt when the caller may go on. Each handler calls it before
// anything else.
std::optional<Reply> refuseOtherCaller(const ApiRequest& r) {
    if (!r.has("user_cid") || r.param("user_cid").empty()) return Reply::fail(kCodeBadValue, "缺少参数user_cid");
    if (r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    return std::nullopt;
}

Reply getUserTags(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = refuseOtherCaller(r)) return *refusal;
    if (r.param("sort_by") != "approve_desc") return Reply::fail(kCodeBadValue, "sort_by不支持");
    // A missing "query_cid" does not fall back to the caller; it gets the same answer as an
    // unknown user.
    auto queried = r.param("query_cid").empty() ? std::nullopt : ctx.world.userByCid(r.param("query_cid"));
    if (!queried) return Reply::fail(kCodeNoAccount, "用户不存在");
    // Equal counts are ordered by rowid: with counts 5, 3 and 3, the row with the lower rowid of
    // the two 3s comes second.
    auto rows = ctx.world.database().query("SELECT tag, count FROM user_tags WHERE user_id = ? ORDER BY count DESC, rowid ASC",
                                           {queried->id});
    if (!rows) return Reply::fail(500, "服务器繁忙");
    Json tags = Json::array();
    for (const DbRow& row : *rows) tags.push_back({{"name", row.text("tag")}, {"approve_count", row.integer("count")}});
    return Reply::okWithoutMessage({{"tags", tags}});
}

Reply deleteUserTag(ServerContext& ctx, ApiRequest& r) {
    if (auto refusal = refuseOtherCaller(r)) return *refusal;
    const std::string tag = r.param("tags");
    Database& db = ctx.world.database();
    // Held until the return, so that the existence check and the delete act as one step. Without
    // it two requests could both find the tag and both report a deletion.
    auto guard = db.lock();
    if (tag.empty() || !db.first("SELECT 1 FROM user_tags WHERE user_id = ? AND tag = ?", {r.user->id, tag}))
        return Reply::fail(kCodeBadValue, "tags不是您的标签");
    if (!db.run("DELETE FROM user_tags WHERE user_id = ? AND tag = ?", {r.user->id, tag})) return Reply::fail(500, "服务器繁忙");
    return Reply::ok("删除成功");
}

}  // namespace

// nullopt means success, which includes a scenario without the list; otherwise the text says which
// entry failed. Entries before the failing one have already been written, and this function does
// not take them back.
std::optional<std::string> loadUserTags(World& world, const Json& scenario) {
    if (!scenario.contains("user_tags")) return std::nullopt;
    const Json& list = scenario["user_tags"];
    if (!list.is_array()) return std::string("\"user_tags\" is not a list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        const std::string where = "user_tags[" + std::to_string(i) + "]";
        // The types are tested before the values are read, because get() throws on a value of
        // another type.
        if (!entry.is_object() || !entry.contains("user") || !entry["user"].is_string() || !entry.contains("tag") ||
            !entry["tag"].is_string() || entry["tag"].get<std::string>().empty() || !entry.contains("count") ||
            !entry["count"].is_number_integer() || entry["count"].get<long long>() < 1) {
            return where + " needs a \"user\" phone, a \"tag\" text and a whole \"count\" of at least 1";
        }
        auto user = world.userByPhone(entry["user"].get<std::string>());
        if (!user) return where + ": \"user\" names no user";
        if (!world.database().run("INSERT OR REPLACE INTO user_tags (user_id, tag, count) VALUES (?, ?, ?)",
                                  {user->id, entry["tag"].get<std::string>(), entry["count"].get<std::int64_t>()})) {
            return where + " cannot be stored";
        }
    }
    return std::nullopt;
}

void registerUserTagRoutes(ServerContext& ctx) {
    ctx.router.add("/User/getUserTags", Access::User, [&ctx](ApiRequest& r) { return getUserTags(ctx, r); });
    ctx.router.add("/User/deleteUserTag", Access::User, [&ctx](ApiRequest& r) { return deleteUserTag(ctx, r); });
}

}  // namespace simserver
