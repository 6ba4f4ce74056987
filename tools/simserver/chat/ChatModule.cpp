#include "tools/simserver/chat/ChatModule.h"

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// "msg_type", "message", "media_info", "friend_cid", "ride_id", "id_type": the message is kept
// for the friend; the reply's "timestamp" is the server's time of it.
Reply sendChatMsg(ServerContext& ctx, ApiRequest& r) {
    auto style = parseInteger(r.param("msg_type"));
    if (!style || *style < 1 || *style > 20) return Reply::fail(kCodeBadValue, "消息类型不正确");
    const std::string message = r.param("message");
    if (message.empty()) return Reply::fail(kCodeBadValue, "不能发送空信息");
    auto receiver = ctx.world.userByCid(r.param("friend_cid"));
    if (!receiver) return Reply::fail(kCodeNoAccount, "用户不存在");
    const double now = ctx.clock.now();
    const std::string stamp = Clock::compactTime(now);
    Json record = {{"msg_type", *style},     {"message", message},      {"media_info", r.param("media_info")},
                   {"sender_cid", r.user->cid}, {"ride_id", r.param("ride_id")}, {"id_type", r.param("id_type")},
                   {"timestamp", stamp}};
    if (!ctx.world.database().run("INSERT INTO chat_messages (sender_id, receiver_id, record, created) VALUES (?, ?, ?, ?)",
                                  {r.user->id, receiver->id, record.dump(), now})) {
        return Reply::fail(500, "服务器开小差了，请稍后再试");
    }
    return Reply::ok("发送成功", {{"timestamp", stamp}});
}

}  // namespace

void registerChatRoutes(ServerContext& ctx) {
    ctx.router.add("V3/Chat/sendChatMsg", Access::User, [&ctx](ApiRequest& r) { return sendChatMsg(ctx, r); });
}

}  // namespace simserver
