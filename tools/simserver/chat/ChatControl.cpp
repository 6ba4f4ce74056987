// The chat's control calls (only with --control): a user's cid by phone, and a text sent as a
// user through the same checks and push as the app's send.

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

}  // namespace

void serveChatControl(ServerContext& ctx, httplib::Server& server, bool enabled) {
    using Handler = void (*)(ServerContext&, const Json&, httplib::Response&);
    const std::pair<const char*, Handler> entries[] = {{"/__sim/cid", controlCid}, {"/__sim/chat", controlChat}};
    for (const auto& [path, run] : entries) {
        server.Post(path, [&ctx, enabled, run = run](const httplib::Request& req, httplib::Response& res) {
            if (!enabled) return answerChatControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
            Json body = Json::parse(req.body.empty() ? std::string("{}") : req.body, nullptr, false);
            if (!body.is_object()) return answerChatControl(res, kCodeBadValue, "the body must be a JSON object");
            run(ctx, body, res);
        });
    }
}

}  // namespace simserver
