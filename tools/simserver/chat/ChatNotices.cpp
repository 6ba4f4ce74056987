// The operator's notices and quick phrases.
//
//   "/User/getSystemMessages", "V3/User/getSystemMessages"  ("user_cid", "page" from 1,
//       "page_size" 1-100, "sys_type" 1 broadcast or 2 activity): "sysbMessages", that page of
//       the type's notices, newest first, with the keys of the app's notice record
//   "V3/User/getQuickChatList" ("user_cid"): "list" of {"content"}, the server phrases
//   "/__sim/notice" {"type", "title", "text", "url"?, "image_url"?}: publishes a notice and
//       pushes 121 (broadcast) or 126 (activity) to every user's devices
//
// A "user_cid" of another user than the session's: 216; a bad page, size or type: 215.

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tools/simserver/chat/ChatModule.h"
#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/push/PushModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

constexpr long long kNoticePageSizeLimit = 100;

// A missing or empty "user_cid" counts as the session's own user, so only a filled one that
// differs is a mismatch. r.user is read without a check, so this must be called from routes
// registered with Access::User, as both callers here are.
bool noticeCallerMismatch(const ApiRequest& r) {
    return r.has("user_cid") && !r.param("user_cid").empty() && r.param("user_cid") != r.user->cid;
}

// Each parameter is judged before the query is built: the page and size become LIMIT and OFFSET,
// so a zero or negative one must not get that far. A page size above the limit is refused, not cut
// down to it.
Reply systemMessages(ServerContext& ctx, ApiRequest& r) {
    if (noticeCallerMismatch(r)) return Reply::fail(kCodeForbidden, "无权操作");
    auto page = parseInteger(r.param("page"));
    auto size = parseInteger(r.param("page_size"));
    auto type = parseInteger(r.param("sys_type"));
    if (!page || *page < 1) return Reply::fail(kCodeBadValue, "页码不正确");
    if (!size || *size < 1 || *size > kNoticePageSizeLimit) return Reply::fail(kCodeBadValue, "每页条数不正确");
    if (!type || (*type != kNoticeBroadcast && *type != kNoticeActivity)) return Reply::fail(kCodeBadValue, "消息类型不正确");
    // The id settles ties between notices of the same creation time, so the order is fixed and
    // pages do not overlap while no notice is added. Page 3 with a size of 20 gives LIMIT 20
    // OFFSET 40, the 41st to 60th newest.
    auto rows = ctx.world.database().query(
        "SELECT id, sys_type, title, text, url, image_url, created FROM notices WHERE sys_type = ? ORDER BY created DESC, id DESC "
        "LIMIT ? OFFSET ?",
        {static_cast<std::int64_t>(*type), static_cast<std::int64_t>(*size), static_cast<std::int64_t>((*page - 1) * *size)});
    // No rows object means the query failed. A page past the last notice is an empty result
    // instead, and answers success with an empty list.
    if (!rows) return Reply::fail(500, "服务器开小差了，请稍后再试");
    Json list = Json::array();
    for (const auto& row : *rows) {
        // "media_info" is a fixed empty text, since a notice row carries none. The creation time
        // is kept as a number for sorting and turned into the compact text form only here.
        list.push_back({{"id", row.integer("id")},
                        {"msg_type", row.integer("sys_type")},
                        {"title", row.text("title")},
                        {"text", row.text("text")},
                        {"url", row.text("url")},
                        {"image_url", row.text("image_url")},
                        {"media_info", ""},
                        {"create_time", Clock::compactTime(row.real("created"))}});
    }
    return Reply::ok("成功", {{"sysbMessages", list}});
}

Reply quickChatList(ServerContext& ctx, ApiRequest& r) {
    if (noticeCallerMismatch(r)) return Reply::fail(kCodeForbidden, "无权操作");
    // "ord" is the phrase's index in the scenario's list, written by loadChatScenarioParts, so the
    // phrases come out in the order they were given.
    auto rows = ctx.world.database().query("SELECT content FROM phrases WHERE kind = ? ORDER BY ord", {std::string(kQuickChatPhraseKind)});
    if (!rows) return Reply::fail(500, "服务器开小差了，请稍后再试");
    Json list = Json::array();
    for (const auto& row : *rows) list.push_back({{"content", row.text("content")}});
    return Reply::ok("成功", {{"list", list}});
}

// The result is told by "code" in the body; the HTTP status changes only when the control
// interface is off. The body is taken by value, and "code" and "message" are written last, so they
// win over keys of the same name.
void answerNoticeControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

}  // namespace

// Stores first and pushes afterwards, so a user who opens the list on receiving the push finds the
// notice there. An id means the notice was stored; it says nothing of how many devices were
// reached.
std::optional<std::int64_t> publishNotice(ServerContext& ctx, int type, const std::string& title, const std::string& text,
                                          const std::string& url, const std::string& imageUrl) {
    if (type != kNoticeBroadcast && type != kNoticeActivity) return std::nullopt;
    auto& db = ctx.world.database();
    // The date is the server's own clock, which the control can move, so a notice published after
    // an advance of a day sorts a day later.
    if (!db.run("INSERT INTO notices (sys_type, title, text, url, image_url, created) VALUES (?, ?, ?, ?, ?, ?)",
                {static_cast<std::int64_t>(type), title, text, url, imageUrl, ctx.clock.now()}))
        return std::nullopt;
    // Read straight after the insert, before any other statement could store a row and change the
    // last id.
    const std::int64_t id = db.lastInsertId();
    auto users = db.query("SELECT id FROM users ORDER BY id");
    const int pushType = type == kNoticeBroadcast ? kNoticeBroadcastPush : kNoticeActivityPush;
    // A failed user query counts as no users: the notice is already stored, so its id is still
    // returned. value_or gives a vector of its own, which lives until the loop ends.
    for (const auto& row : users.value_or(std::vector<DbRow>{})) {
        sendPush(ctx, row.integer("id"), "message",
                 {{"title", title}, {"content", text}, {"extras", {{"pushInfoType", pushType}, {"url", url}}}});
    }
    return id;
}

void registerNoticeRoutes(ServerContext& ctx) {
    // Each handler holds a reference to the context, which must therefore outlive the router's use
    // of it.
    for (const char* path : {"/User/getSystemMessages", "V3/User/getSystemMessages"})
        ctx.router.add(path, Access::User, [&ctx](ApiRequest& r) { return systemMessages(ctx, r); });
    ctx.router.add("V3/User/getQuickChatList", Access::User, [&ctx](ApiRequest& r) { return quickChatList(ctx, r); });
}

// Notices and chat messages are added to what the world holds, while quick phrases replace the
// earlier ones. The first bad entry ends the load with a text that names its index, such as
// "notices[2]". No transaction is opened here, so undoing the rows already stored is up to the
// caller.
std::optional<std::string> loadChatScenarioParts(World& world, const Json& scenario) {
    auto& db = world.database();
    if (scenario.contains("notices")) {
        const Json& notices = scenario["notices"];
        if (!notices.is_array()) return std::string("\"notices\" is not a list");
        for (std::size_t i = 0; i < notices.size(); ++i) {
            const Json& n = notices[i];
            const std::string at = "notices[" + std::to_string(i) + "]";
            if (!n.is_object() || !n.contains("type") || !n["type"].is_number_integer()) return at + " needs a whole \"type\"";
            const int type = n["type"].get<int>();
            if (type != kNoticeBroadcast && type != kNoticeActivity) return at + ": \"type\" is 1 or 2";
            // Notices without a time all get the same default date; the id then decides, so the
            // last one in the scenario is listed first.
            auto created = Clock::parseCompactTime(n.value("create_time", "20160101000000"));
            if (!created) return at + ": \"create_time\" is not yyyyMMddHHmmss";
            if (!db.run("INSERT INTO notices (sys_type, title, text, url, image_url, created) VALUES (?, ?, ?, ?, ?, ?)",
                        {static_cast<std::int64_t>(type), n.value("title", ""), n.value("text", ""), n.value("url", ""),
                         n.value("image_url", ""), *created}))
                return at + " cannot be stored";
        }
    }
    if (scenario.contains("chat_messages")) {
        // Messages already sent: {"from": phone, "to": phone, "msg_type" 1, 4 or 8, "message",
        // "timestamp" yyyyMMddHHmmss, "handed" (already fetched by the receiver; default no)}.
        const Json& messages = scenario["chat_messages"];
        if (!messages.is_array()) return std::string("\"chat_messages\" is not a list");
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const Json& m = messages[i];
            const std::string at = "chat_messages[" + std::to_string(i) + "]";
            if (!m.is_object()) return at + " is not an object";
            // Both phones are looked up in the world, so the scenario's users must be stored
            // before this part is loaded.
            auto from = world.userByPhone(m.value("from", ""));
            auto to = world.userByPhone(m.value("to", ""));
            if (!from || !to || from->id == to->id) return at + " needs \"from\" and \"to\", two users' phones";
            // A missing or non-integer "msg_type" is read as 1, a text; a whole number other than
            // 1, 4 or 8 is an error.
            const int style = m.contains("msg_type") && m["msg_type"].is_number_integer() ? m["msg_type"].get<int>() : 1;
            if (style != 1 && style != 4 && style != 8) return at + ": \"msg_type\" is 1, 4 or 8";
            if (!m.contains("message") || !m["message"].is_string()) return at + " needs a text \"message\"";
            // The time is kept twice: as the given text inside the record and as a parsed number
            // in the "created" column.
            const std::string stamp = m.value("timestamp", "20160101000000");
            auto created = Clock::parseCompactTime(stamp);
            if (!created) return at + ": \"timestamp\" is not yyyyMMddHHmmss";
            Json record = {{"msg_type", style}, {"message", m["message"]}, {"media_info", ""}, {"sender_cid", from->cid},
                           {"ride_id", ""}, {"id_type", ""}, {"timestamp", stamp}};
            // The key is written only for a message already fetched; a record without it still
            // waits for the receiver.
            if (m.value("handed", false)) record["handed"] = 1;
            if (!db.run("INSERT INTO chat_messages (sender_id, receiver_id, record, created) VALUES (?, ?, ?, ?)",
                        {from->id, to->id, record.dump(), *created}))
                return at + " cannot be stored";
        }
    }
    if (scenario.contains("quick_chats")) {
        const Json& phrases = scenario["quick_chats"];
        if (!phrases.is_array()) return std::string("\"quick_chats\" is not a list");
        // The old phrases go first, so an empty list leaves the server with no phrases, while a
        // scenario without the key keeps those it has.
        if (!db.run("DELETE FROM phrases WHERE kind = ?", {std::string(kQuickChatPhraseKind)})) return std::string("quick_chats cannot be stored");
        for (std::size_t i = 0; i < phrases.size(); ++i) {
            if (!phrases[i].is_string()) return "quick_chats[" + std::to_string(i) + "] is not a text";
            if (!db.run("INSERT INTO phrases (kind, ord, content) VALUES (?, ?, ?)",
                        {std::string(kQuickChatPhraseKind), static_cast<std::int64_t>(i), phrases[i].get<std::string>()}))
                return std::string("quick_chats cannot be stored");
        }
    }
    return std::nullopt;
}

// The path is registered even when the control is off, so that a caller is told how to turn it on.
void serveNoticeControl(ServerContext& ctx, httplib::Server& server, bool enabled) {
    server.Post("/__sim/notice", [&ctx, enabled](const httplib::Request& req, httplib::Response& res) {
        if (!enabled) return answerNoticeControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
        // An empty body is read as {}. Parsing with exceptions off turns malformed text into a
        // discarded value, which is no object, so the check below catches both bad JSON and JSON
        // of another kind.
        Json body = Json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
        if (!body.is_object()) return answerNoticeControl(res, kCodeBadValue, "the body must be a JSON object");
        // The type is taken as a text here, such as "2", whereas a scenario's notice gives a whole
        // number.
        auto type = parseInteger(body.value("type", ""));
        if (!type || (*type != kNoticeBroadcast && *type != kNoticeActivity))
            return answerNoticeControl(res, kCodeBadValue, "type must be 1 (broadcast) or 2 (activity)");
        auto id = publishNotice(ctx, static_cast<int>(*type), body.value("title", ""), body.value("text", ""), body.value("url", ""),
                                body.value("image_url", ""));
        // The type was checked above, so no id can only mean that the insert failed.
        if (!id) return answerNoticeControl(res, 500, "the notice was not stored");
        answerNoticeControl(res, kCodeOk, "ok", {{"id", *id}});
    });
}

}  // namespace simserver
