/*
 * Queues pushes for a user's devices and hands them out over a long poll. sendPush stores a push
 * through the world and then signals; a handler blocked in the feed wakes, queries its own
 * device's queue again and either answers or goes back to waiting. The queue lives in the world,
 * while the signal only says that something changed.
 */
#include "tools/simserver/push/PushModule.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

double monotonicSeconds() {
    using namespace std::chrono;
    // steady_clock does not jump when the wall clock is set; its zero point is arbitrary, so only
    // differences between two readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void answerFeed(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

Reply channelMsgGet(ServerContext& ctx, ApiRequest& r) {
    return Reply::ok("成功", {{"list", ctx.world.takeChannelMessages(r.user->id)}});
}

}  // namespace

int sendPush(ServerContext& ctx, std::int64_t userId, const std::string& kind, const Json& payload) {
    const int devices = ctx.world.pushToUser(userId, kind, payload);
    // Signalled after the push is queued, because a woken poll looks in the queue at once.
    if (devices > 0) ctx.pushSignal.notify();
    return devices;
}

void registerPushRoutes(ServerContext& ctx) {
    ctx.router.add("V3/Channel/channelMsgGet", Access::User, [&ctx](ApiRequest& r) { return channelMsgGet(ctx, r); });
    ctx.router.acceptDataControlSignature("V3/Channel/channelMsgGet");
}

void servePushFeed(ServerContext& ctx, httplib::Server& server) {
    server.Get("/push/poll", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string device = req.get_param_value("device_token");
        if (device.empty()) return answerFeed(res, kCodeMissingParameter, "缺少参数device_token");
        const auto after = req.has_param("after") ? parseInteger(req.get_param_value("after")) : std::optional<long long>(0);
        if (!after || *after < 0) return answerFeed(res, kCodeBadValue, "after 需为非负整数");
        double wait = kPushPollDefaultWait;
        if (req.has_param("wait")) {
            auto w = parseInteger(req.get_param_value("wait"));
            if (!w || *w < 0) return answerFeed(res, kCodeBadValue, "wait 需为非负整数");
            // A longer wait is cut, not refused: 90 becomes 30. With 0 the loop looks once and
            // answers.
            wait = std::min<double>(static_cast<double>(*w), kPushPollMaxWait);
        }
        // A poll after SEQ acknowledges every push up to SEQ: a push is handed out once, also
        // to a device that comes back after a relaunch.
        ctx.world.acknowledgePushes(device, *after);
        // A device that has seen numbers this world never gave (the world was reset) starts
        // over from the newest one: "last" tells it so.
        if (const std::int64_t newest = ctx.world.lastPushSeq(); *after > newest) {
            return answerFeed(res, kCodeOk, "ok", {{"messages", Json::array()}, {"last", newest}});
        }
        // Fixed once, so wake-ups caused by pushes to other devices do not lengthen the wait.
        const double deadline = monotonicSeconds() + wait;
        for (;;) {
            // Read before the queue: a push landing between the query and the wait then has a
            // newer generation than `seen` and is not slept through.
            const std::uint64_t seen = ctx.pushSignal.generation();
            // A device no request has named yet simply has nothing queued.
            auto messages = ctx.world.pushesForDevice(device, *after).value_or(std::vector<PushMessage>{});
            const double left = deadline - monotonicSeconds();
            if (!messages.empty() || left <= 0 || ctx.pushSignal.stopped()) {
                Json list = Json::array();
                // With no messages "last" repeats the device's own number; after 7 with pushes 8
                // and 9 it is 9.
                std::int64_t last = *after;
                for (const auto& m : messages) {
                    list.push_back({{"seq", m.seq}, {"kind", m.kind}, {"payload", m.payload}, {"time", m.time}});
                    last = std::max(last, m.seq);
                }
                return answerFeed(res, kCodeOk, "ok", {{"messages", list}, {"last", last}});
            }
            ctx.pushSignal.waitAfter(seen, left);
        }
    });
}

}  // namespace simserver
