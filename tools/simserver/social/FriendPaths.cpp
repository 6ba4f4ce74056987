#include "tools/simserver/social/FriendPaths.h"

#include <httplib.h>

#include <algorithm>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/push/PushModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// The creation time of the last ride the two shared, "" when none.
std::string lastSharedRide(ServerContext& ctx, std::int64_t a, std::int64_t b) {
    auto row = ctx.world.database().first(
        "SELECT record FROM rides WHERE (passenger_id = ? AND driver_id = ?) OR (passenger_id = ? AND driver_id = ?) "
        "ORDER BY id DESC LIMIT 1",
        {a, b, b, a});
    if (!row) return "";
    const Json record = Json::parse(row->text("record"), nullptr, false);
    return record.is_object() && record.contains("create_time") && record["create_time"].is_string()
               ? record["create_time"].get<std::string>()
               : std::string();
}

// The requester of a pending request to `target`, or nullopt.
std::optional<User> pendingRequester(ServerContext& ctx, const std::string& cid, std::int64_t target) {
    auto requester = ctx.world.userByCid(cid);
    if (!requester) return std::nullopt;
    if (!ctx.world.database().first("SELECT 1 AS x FROM friend_requests WHERE requester_id = ? AND target_id = ?",
                                    {requester->id, target}))
        return std::nullopt;
    return requester;
}

Reply getFriends(ServerContext& ctx, ApiRequest& r) {
    Json friends = Json::array();
    const auto list = ctx.world.friendsOf(r.user->id);
    for (const User& f : list) friends.push_back(partnerRecord(ctx, f, r.user->id));
    // "1" for an empty list: the client sends "1" while it holds no friend, so it then finds
    // nothing new and stops asking.
    const std::string stamp = list.empty() ? "1" : r.user->friendsStamp.empty() ? "0" : r.user->friendsStamp;
    return Reply::ok("", {{"timestamp", stamp}, {"friends", friends}});
}

Reply removeFriend(ServerContext& ctx, ApiRequest& r) {
    const std::string cid = r.param("friend_cid");
    if (cid.empty()) return Reply::fail(kCodeBadValue, "参数无效：friend_cid");
    auto other = ctx.world.userByCid(cid);
    if (!other || !ctx.world.isFriend(r.user->id, other->id)) return Reply::fail(kCodeBadValue, "对方不是您的好友");
    if (!ctx.world.removeFriends(r.user->id, other->id)) return Reply::fail(500, "服务器繁忙");
    return Reply::ok("删除成功");
}

Reply requestFriend(ServerContext& ctx, ApiRequest& r) {
    auto other = ctx.world.userByCid(r.param("friend_cid"));
    if (!other || other->id == r.user->id) return Reply::fail(kCodeBadValue, "用户不存在");
    const std::string comment = r.param("comment");
    if (!isValidUtf8(comment) || utf16Length(comment) > kFriendRequestCommentMax)
        return Reply::fail(kCodeBadValue, "验证信息不能超过200字");
    if (ctx.world.isFriend(r.user->id, other->id)) return Reply::fail(kCodeAlreadyFriends, "你们已经是好友了");
    ctx.world.database().run(
        "INSERT INTO friend_requests (requester_id, target_id, comment, created) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(requester_id, target_id) DO UPDATE SET comment = excluded.comment, created = excluded.created",
        {r.user->id, other->id, comment, ctx.clock.now()});
    sendPush(ctx, other->id, "message",
             {{"content", r.user->name + "请求添加您为好友"}, {"extras", {{"pushInfoType", 701}, {"sender", r.user->cid}}}});
    return Reply::ok("成功");
}

Reply getFriendAddedRequest(ServerContext& ctx, ApiRequest& r) {
    long long size = 20;
    if (r.has("page_size")) {
        auto asked = parseInteger(r.param("page_size"));
        if (!asked || *asked < 1 || *asked > kFriendRequestPageMax) return Reply::fail(kCodeBadValue, "分页参数无效");
        size = *asked;
    }
    Json requests = Json::array();
    auto rows = ctx.world.database().query(
        "SELECT requester_id, comment FROM friend_requests WHERE target_id = ? ORDER BY created DESC, requester_id DESC LIMIT ?",
        {r.user->id, static_cast<std::int64_t>(size)});
    for (const auto& row : rows.value_or(std::vector<DbRow>{})) {
        auto requester = ctx.world.userById(row.integer("requester_id"));
        if (!requester) continue;
        requests.push_back({{"user_info", partnerRecord(ctx, *requester, r.user->id)}, {"comment", row.text("comment")}});
    }
    return Reply::ok("", {{"requests", requests}});
}

Reply handleFriendAddedRequest(ServerContext& ctx, ApiRequest& r) {
    auto op = parseInteger(r.param("op"));
    if (!op || (*op != 1 && *op != 2)) return Reply::fail(kCodeBadValue, "操作无效");
    auto requester = pendingRequester(ctx, r.param("friend_cid"), r.user->id);
    if (!requester) return Reply::fail(kCodeBadValue, "没有这条好友申请");
    ctx.world.database().run("DELETE FROM friend_requests WHERE (requester_id = ? AND target_id = ?) OR (requester_id = ? AND target_id = ?)",
                             {requester->id, r.user->id, r.user->id, requester->id});
    if (*op == 1) {
        ctx.world.addFriends(r.user->id, requester->id);
        sendPush(ctx, requester->id, "message",
                 {{"content", r.user->name + "已同意添加您为好友"}, {"extras", {{"pushInfoType", 702}, {"sender", r.user->cid}}}});
    }
    return Reply::ok("成功");
}

void answerFriendControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

Json requestsWhere(ServerContext& ctx, const char* mine, const char* theirs, std::int64_t userId) {
    Json out = Json::array();
    auto rows = ctx.world.database().query(std::string("SELECT ") + theirs + " AS other, comment FROM friend_requests WHERE " + mine +
                                               " = ? ORDER BY created DESC",
                                           {userId});
    for (const auto& row : rows.value_or(std::vector<DbRow>{})) {
        if (auto other = ctx.world.userById(row.integer("other"))) out.push_back({{"cid", other->cid}, {"comment", row.text("comment")}});
    }
    return out;
}

// People who shared a ride with the caller, newest ride first; never the caller, a friend or a
// user the caller blocked.
Reply getRecommendedFriends(ServerContext& ctx, ApiRequest& r) {
    auto page = r.has("page") ? parseInteger(r.param("page")) : std::optional<long long>(1);
    auto size = r.has("page_size") ? parseInteger(r.param("page_size")) : std::optional<long long>(20);
    if (!page || *page < 1 || !size || *size < 1 || *size > kFriendRequestPageMax) return Reply::fail(kCodeBadValue, "分页参数无效");
    const std::int64_t me = r.user->id;
    auto rows = ctx.world.database().query(
        "SELECT passenger_id, driver_id FROM rides WHERE (passenger_id = ? AND driver_id > 0) OR driver_id = ? ORDER BY id DESC",
        {me, me});
    std::vector<std::int64_t> people;
    for (const auto& row : rows.value_or(std::vector<DbRow>{})) {
        const std::int64_t other = row.integer("passenger_id") == me ? row.integer("driver_id") : row.integer("passenger_id");
        if (other <= 0 || other == me || std::find(people.begin(), people.end(), other) != people.end()) continue;
        if (ctx.world.isFriend(me, other) || ctx.world.isBlacklisted(me, other)) continue;
        people.push_back(other);
    }
    Json friends = Json::array();
    const auto first = static_cast<std::size_t>((*page - 1) * *size);
    for (std::size_t i = first; i < people.size() && i < first + static_cast<std::size_t>(*size); ++i) {
        if (auto person = ctx.world.userById(people[i])) friends.push_back(partnerRecord(ctx, *person, me));
    }
    return Reply::ok("", {{"friends", friends}});
}

}  // namespace

Json partnerRecord(ServerContext& ctx, const User& person, std::int64_t viewer) {
    const Json simple = ctx.world.simpleUserRecord(person);
    Json info = Json::object();
    for (const char* key : {"cid", "name", "gender", "logourl", "driver_state", "stats"}) info[key] = simple[key];
    Json record = {{"user_info", info}};
    const std::string ride = lastSharedRide(ctx, viewer, person.id);
    if (!ride.empty()) record["last_ride_time"] = ride;
    if (ctx.world.isFriend(viewer, person.id)) {
        if (auto cipher = desEncryptBase64(person.phone, ctx.secrets.phoneKey)) record["phone"] = *cipher;
    }
    return record;
}

void registerFriendRoutes(ServerContext& ctx) {
    ctx.router.add("/User/getFriends", Access::User, [&ctx](ApiRequest& r) { return getFriends(ctx, r); });
    ctx.router.add("/User/removeFriend", Access::User, [&ctx](ApiRequest& r) { return removeFriend(ctx, r); });
    ctx.router.add("/User/requestFriend", Access::User, [&ctx](ApiRequest& r) { return requestFriend(ctx, r); });
    ctx.router.add("/User/getFriendAddedRequest", Access::User, [&ctx](ApiRequest& r) { return getFriendAddedRequest(ctx, r); });
    ctx.router.add("/User/getRecommendedFriends", Access::User, [&ctx](ApiRequest& r) { return getRecommendedFriends(ctx, r); });
    ctx.router.add("/User/handleFriendAddedRequest", Access::User,
                   [&ctx](ApiRequest& r) { return handleFriendAddedRequest(ctx, r); });
}

void serveFriendControl(ServerContext& ctx, httplib::Server& server, bool control) {
    server.Get("/__sim/friends", [&ctx, control](const httplib::Request& req, httplib::Response& res) {
        if (!control) return answerFriendControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
        auto user = ctx.world.userByPhone(req.get_param_value("phone"));
        if (!user) return answerFriendControl(res, kCodeNoAccount, "no user with that phone");
        Json friends = Json::array();
        const auto list = ctx.world.friendsOf(user->id);
        for (const User& f : list) friends.push_back(partnerRecord(ctx, f, user->id));
        answerFriendControl(res, kCodeOk, "ok",
                            {{"friends", friends},
                             {"requests", requestsWhere(ctx, "target_id", "requester_id", user->id)},
                             {"sent", requestsWhere(ctx, "requester_id", "target_id", user->id)},
                             {"timestamp", list.empty() ? "1" : user->friendsStamp}});
    });
}

}  // namespace simserver
