// The chat's control calls (only with --control): a user's cid by phone, a text sent as a
// user through the same checks and push as the app's send, and a backlog waiting for its
// receiver.

#include <cstdint>
#include <string>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tools/simserver/chat/ChatModule.h"
#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/World.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

void answerChatControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

void controlCid(ServerContext& ctx, const Json& body, httplib::Response& res) {
    auto user = ctx.world.userByPhone(body.value("phone", ""));
    if (!user) return answerChatControl(res, kCodeNoAccount, "no user has that phone number");
    answerChatControl(res, kCodeOk, "ok", {{"cid", user->cid}});
}

void controlChat(ServerContext& ctx, const Json& body, httplib::Response& res) {
    auto from = ctx.world.userByPhone(body.value("from", ""));
    auto to = ctx.world.userByPhone(body.value("to", ""));
    if (!from || !to) return answerChatControl(res, kCodeNoAccount, "no user has that phone number");
    const Reply reply = sendChatMessage(ctx, *from, {to->cid, "1", body.value("text", ""), "", "", ""});
    Json out = reply.data;
    answerChatControl(res, reply.code, reply.message, out);
}

// The largest backlog the control writes: room for every size a run tries.
constexpr std::int64_t kBacklogMaxCount = 1000000;

// The text of a backlog's i-th message: "第i条", then "：" and a phrase repeated, made up with
// dots to `bytes` bytes (a bound below the number's own bytes leaves the number alone).
std::string backlogText(std::int64_t i, std::size_t bytes) {
    static const std::string kPhrase = "路上有点堵，";
    std::string text = "第" + std::to_string(i) + "条";
    if (text.size() >= bytes) return text;
    text += "：";
    while (text.size() + kPhrase.size() <= bytes) text += kPhrase;
    text.append(bytes > text.size() ? bytes - text.size() : 0, '.');
    return text;
}

// {"from", "to", "count", "bytes"?}: COUNT texts from one phone's user to the other's, sent now
// and waiting for the receiver's fetch, stored in one transaction. Neither a send's checks nor
// its pushes: like the scenario's "chat_messages", it is a world's state, not a user's act.
void controlBacklog(ServerContext& ctx, const Json& body, httplib::Response& res) {
    auto from = ctx.world.userByPhone(body.value("from", ""));
    auto to = ctx.world.userByPhone(body.value("to", ""));
    if (!from || !to || from->id == to->id) return answerChatControl(res, kCodeNoAccount, "\"from\" and \"to\" are two users' phones");
    const Json count = body.value("count", Json());
    const Json bytes = body.value("bytes", Json(0));
    if (!count.is_number_integer() || count.get<std::int64_t>() < 1 || count.get<std::int64_t>() > kBacklogMaxCount)
        return answerChatControl(res, kCodeBadValue, "count is 1-" + std::to_string(kBacklogMaxCount));
    if (!bytes.is_number_integer() || bytes.get<std::int64_t>() < 0 ||
        bytes.get<std::int64_t>() > static_cast<std::int64_t>(kChatTextMaxBytes))
        return answerChatControl(res, kCodeBadValue, "bytes is 0-" + std::to_string(kChatTextMaxBytes));
    const double now = ctx.clock.now();
    const std::string stamp = Clock::compactTime(now);
    auto& db = ctx.world.database();
    auto guard = db.lock();
    if (!db.exec("SAVEPOINT backlog")) return answerChatControl(res, 500, db.lastError());
    for (std::int64_t i = 1; i <= count.get<std::int64_t>(); ++i) {
        const Json record = {{"msg_type", 1}, {"message", backlogText(i, bytes.get<std::size_t>())}, {"media_info", ""},
                             {"sender_cid", from->cid}, {"ride_id", ""}, {"id_type", ""}, {"timestamp", stamp}};
        if (!db.run("INSERT INTO chat_messages (sender_id, receiver_id, record, created) VALUES (?, ?, ?, ?)",
                    {from->id, to->id, record.dump(), now})) {
            const std::string error = db.lastError();
            db.exec("ROLLBACK TO backlog");
            db.exec("RELEASE backlog");
            return answerChatControl(res, 500, error);
        }
    }
    if (!db.exec("RELEASE backlog")) return answerChatControl(res, 500, db.lastError());
    answerChatControl(res, kCodeOk, "ok", {{"count", count}});
}

}  // namespace

void serveChatControl(ServerContext& ctx, httplib::Server& server, bool enabled) {
    using Handler = void (*)(ServerContext&, const Json&, httplib::Response&);
    const std::pair<const char*, Handler> entries[] = {
        {"/__sim/cid", controlCid}, {"/__sim/chat", controlChat}, {"/__sim/backlog", controlBacklog}};
    for (const auto& [path, run] : entries) {
        server.Post(path, [&ctx, enabled, run = run](const httplib::Request& req, httplib::Response& res) {
            if (!enabled) return answerChatControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
            Json body = Json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
            if (!body.is_object()) return answerChatControl(res, kCodeBadValue, "the body must be a JSON object");
            run(ctx, body, res);
        });
    }
    serveNoticeControl(ctx, server, enabled);
}

}  // namespace simserver
