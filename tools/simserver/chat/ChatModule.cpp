#include "tools/simserver/chat/ChatModule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/push/PushModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// A JSON object whose members are all strings; a null Json for anything else.
Json stringObject(const std::string& text) {
    Json body = Json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Json();
    for (const auto& [key, value] : body.items()) {
        if (!value.is_string()) return Json();
    }
    return body;
}

std::optional<double> chatCoordinate(const Json& body, const char* key, double limit) {
    const std::string text = body.value(key, "");
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < -limit || value > limit) return std::nullopt;
    return value;
}

bool shareRide(ServerContext& ctx, std::int64_t a, std::int64_t b) {
    return ctx.world.database()
        .first("SELECT id FROM rides WHERE (passenger_id = ? AND driver_id = ?) OR (passenger_id = ? AND driver_id = ?) LIMIT 1",
               {a, b, b, a})
        .has_value();
}

// Whether "ride_id"/"id_type" (or a trip body's ride) names a ride or route of either user.
bool namesTheirRideOrRoute(ServerContext& ctx, const std::string& rideId, const std::string& idType, std::int64_t a,
                           std::int64_t b) {
    auto id = parseInteger(rideId);
    if (!id) return false;
    if (idType == "route") {
        auto route = ctx.world.route(*id);
        return route && (route->userId == a || route->userId == b);
    }
    std::int64_t passenger = 0, driver = 0;
    if (!ctx.world.ride(*id, &passenger, &driver)) return false;
    return passenger == a || passenger == b || driver == a || driver == b;
}

// The other user named by "friend_cid", or a refusal.
std::optional<User> chatFriend(ServerContext& ctx, const ApiRequest& r, Reply& refusal) {
    auto other = ctx.world.userByCid(r.param("friend_cid"));
    if (!other || other->id == r.user->id) {
        refusal = Reply::fail(kCodeNoAccount, "用户不存在");
        return std::nullopt;
    }
    return other;
}

bool namesAnotherUser(const ApiRequest& r) {
    for (const char* key : {"user_cid", "cid"}) {
        if (r.has(key) && !r.param(key).empty() && r.param(key) != r.user->cid) return true;
    }
    return false;
}

}  // namespace

Reply sendChatMessage(ServerContext& ctx, const User& sender, const ChatSend& m) {
    auto receiver = ctx.world.userByCid(m.friendCid);
    if (!receiver || receiver->id == sender.id) return Reply::fail(kCodeNoAccount, "用户不存在");
    auto style = parseInteger(m.msgType);
    if (!style || (*style != 1 && *style != 4 && *style != 8)) return Reply::fail(kCodeBadValue, "消息类型不正确");
    const std::string& message = m.message;
    Json body;
    std::string bodyRide;
    if (*style == 1) {
        if (message.size() > kChatTextMaxBytes) return Reply::fail(kCodeBadValue, "消息太长了");
    } else {
        body = stringObject(message);
        if (body.is_null()) return Reply::fail(kCodeBadValue, "消息内容不正确");
        if (*style == 4) {
            if (!chatCoordinate(body, "latitude", 90) || !chatCoordinate(body, "longitude", 180))
                return Reply::fail(kCodeBadValue, "位置不正确");
        } else {
            bodyRide = body.value("ride_id", "");
            auto rideId = parseInteger(bodyRide);
            std::int64_t passenger = 0, driver = 0;
            if (!rideId || !ctx.world.ride(*rideId, &passenger, &driver)) return Reply::fail(kCodeBadValue, "订单不存在");
            if (passenger != sender.id && driver != sender.id) return Reply::fail(kCodeForbidden, "无权操作");
        }
    }
    if (ctx.world.isBlacklisted(receiver->id, sender.id)) return Reply::fail(kCodeChatBlacklisted, "对方已将你拉黑，消息发送失败");
    const std::string idType = m.idType.empty() ? "ride" : m.idType;
    const bool related = ctx.world.isFriend(sender.id, receiver->id) || shareRide(ctx, sender.id, receiver->id) ||
                         namesTheirRideOrRoute(ctx, m.rideId, idType, sender.id, receiver->id) ||
                         (!bodyRide.empty() && namesTheirRideOrRoute(ctx, bodyRide, "ride", sender.id, receiver->id));
    if (!related) return Reply::fail(kCodeChatNotFriends, "你们还不是好友，加为好友后才能继续聊天，点击添加好友");

    const double now = ctx.clock.now();
    const std::string stamp = Clock::compactTime(now);
    Json record = {{"msg_type", *style},       {"message", message},          {"media_info", m.mediaInfo},
                   {"sender_cid", sender.cid}, {"ride_id", m.rideId}, {"id_type", m.idType},
                   {"timestamp", stamp}};
    if (!ctx.world.database().run("INSERT INTO chat_messages (sender_id, receiver_id, record, created) VALUES (?, ?, ?, ?)",
                                  {sender.id, receiver->id, record.dump(), now})) {
        return Reply::fail(500, "服务器开小差了，请稍后再试");
    }
    sendPush(ctx, receiver->id, "message",
             {{"content", sender.name + "：" + chatThumbnail(static_cast<int>(*style), body, message)},
              {"extras", {{"pushInfoType", kChatPushType}, {"sender", sender.cid}}}});
    return Reply::ok("发送成功", {{"timestamp", stamp}});
}

namespace {

Reply sendChatMsg(ServerContext& ctx, ApiRequest& r) {
    if (namesAnotherUser(r)) return Reply::fail(kCodeForbidden, "无权操作");
    return sendChatMessage(ctx, *r.user, {r.param("friend_cid"), r.param("msg_type"), r.param("message"), r.param("media_info"),
                                          r.param("ride_id"), r.param("id_type")});
}

// A page of a streamed reply: at most this many messages, and no more once its text reaches
// the bytes below (a page of the longest texts drains in seconds on a slow link).
constexpr std::size_t kHandedPage = 256;
constexpr std::size_t kHandedPageBytes = 64 * 1024;

// The messages of a page none of whose bytes left, handed out again.
void giveBack(Database& db, const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return;
    auto guard = db.lock();
    if (!db.exec("SAVEPOINT giving_back")) return;
    for (const std::int64_t id : ids) db.run("UPDATE chat_messages SET record = json_remove(record, '$.handed') WHERE id = ?", {id});
    db.exec("RELEASE giving_back");
}

// The conversations (receiver, sender) whose reply is being written: one reply at a time takes
// a conversation's messages, so two fetches never hand out its pages in turns.
class StreamingConversations {
public:
    using Pair = std::pair<std::int64_t, std::int64_t>;
    // Whether the pair was free and is now this reply's.
    bool claim(Pair pair) {
        std::lock_guard lock(mutex_);
        return streaming_.insert(pair).second;
    }
    void release(Pair pair) {
        std::lock_guard lock(mutex_);
        streaming_.erase(pair);
    }

private:
    std::mutex mutex_;
    std::set<Pair> streaming_;
};

Reply receiveChatMsg(ServerContext& ctx, const std::shared_ptr<StreamingConversations>& streaming, ApiRequest& r) {
    if (namesAnotherUser(r)) return Reply::fail(kCodeForbidden, "无权操作");
    Reply refusal;
    auto other = chatFriend(ctx, r, refusal);
    if (!other) return refusal;
    // A backlog may be far longer than a reply built whole before its first byte could be sent
    // in the client's time-out: the list is written page by page as it is read, after the
    // reply's head, and each page is marked handed out as it is written. When the reply is cut,
    // the messages none of whose bytes left are handed out again by the next fetch; the ones
    // that may have reached the client are its, as any message handed out once (the operator
    // hands a message out once, and the client asks for no message again).
    Reply reply = Reply::ok("成功", {{"msg_list", Json::array()}});
    std::string head = reply.body();
    head.resize(head.size() - 2);  // without "]}"
    // While another reply of the conversation is being written, this one answers at once what
    // that one will not take: nothing, as it takes every message that waits until its last page.
    reply.stream = [&ctx, streaming, head, sender = other->id, receiver = r.user->id](const Reply::Write& write) {
        const StreamingConversations::Pair pair{receiver, sender};
        if (!streaming->claim(pair)) return write(head).whole && write("]}").whole;
        struct Release {
            StreamingConversations& streaming;
            StreamingConversations::Pair pair;
            ~Release() { streaming.release(pair); }
        } release{*streaming, pair};
        if (!write(head).whole) return false;
        auto& db = ctx.world.database();
        std::int64_t after = 0;
        bool first = true;
        for (;;) {
            std::vector<std::int64_t> ids;
            std::vector<std::size_t> starts;  // where each message's text begins in the page
            std::string page;
            {
                // One lock over a page's read and mark: a message is handed out once, also when
                // fetches of the conversation run at the same moment. The page is marked in one
                // transaction (a savepoint, so a caller's own may hold it).
                auto guard = db.lock();
                if (!db.exec("SAVEPOINT handing")) return false;
                auto undo = [&db] {
                    db.exec("ROLLBACK TO handing");
                    db.exec("RELEASE handing");
                    return false;
                };
                auto rows = db.query(
                    "SELECT id, record FROM chat_messages WHERE receiver_id = ? AND sender_id = ? AND "
                    "json_extract(record, '$.handed') IS NULL AND id > ? ORDER BY id LIMIT ?",
                    {receiver, sender, after, static_cast<std::int64_t>(kHandedPage)});
                if (!rows) return undo();
                for (const auto& row : *rows) {
                    ids.push_back(row.integer("id"));
                    starts.push_back(page.size());
                    Json record = Json::parse(row.text("record"), nullptr, false);
                    if (record.is_object()) {
                        const Json item = {{"message", record.value("message", "")},
                                           {"msg_type", record.value("msg_type", 1)},
                                           {"timestamp", record.value("timestamp", "")}};
                        if (!first) page += ',';
                        first = false;
                        page += item.dump(-1, ' ', false, Json::error_handler_t::replace);
                    }
                    if (page.size() >= kHandedPageBytes) break;
                }
                // Every message of the conversation waiting between the page's first and last is
                // the page's.
                if (!ids.empty() && !db.run("UPDATE chat_messages SET record = json_set(record, '$.handed', 1) WHERE receiver_id = ? "
                                            "AND sender_id = ? AND json_extract(record, '$.handed') IS NULL AND id >= ? AND id <= ?",
                                            {receiver, sender, ids.front(), ids.back()}))
                    return undo();
                if (!db.exec("RELEASE handing")) return undo();
            }
            if (ids.empty()) break;
            after = ids.back();
            if (page.empty()) continue;
            if (const Reply::Written written = write(page); !written.whole) {
                const auto unsent = std::lower_bound(starts.begin(), starts.end(), written.reached);
                giveBack(db, std::vector<std::int64_t>(ids.begin() + (unsent - starts.begin()), ids.end()));
                return false;
            }
        }
        return write("]}").whole;
    };
    return reply;
}

}  // namespace

std::string chatThumbnail(int style, const Json& body, const std::string& text) {
    if (style == 4) {
        std::string place = body.is_object() ? body.value("short_address", "") : "";
        if (place.empty() && body.is_object()) place = body.value("long_address", "");
        return "[分享位置：" + place + "]";
    }
    if (style == 8) {
        std::string when;
        if (body.is_object()) {
            if (auto at = Clock::parseCompactTime(body.value("plan_start_time", ""))) {
                const std::string t = Clock::compactTime(*at);
                when = std::to_string(std::stoi(t.substr(4, 2))) + "月" + std::to_string(std::stoi(t.substr(6, 2))) + "日" +
                       t.substr(8, 2) + ":" + t.substr(10, 2);
            }
        }
        return "[发送订单：" + when + "出发]";
    }
    return text;
}

void registerChatRoutes(ServerContext& ctx) {
    ctx.router.add("V3/Chat/sendChatMsg", Access::User, [&ctx](ApiRequest& r) { return sendChatMsg(ctx, r); });
    auto streaming = std::make_shared<StreamingConversations>();
    ctx.router.add("V3/Chat/receiveChatMsg", Access::User,
                   [&ctx, streaming](ApiRequest& r) { return receiveChatMsg(ctx, streaming, r); });
    registerNoticeRoutes(ctx);
}

}  // namespace simserver
