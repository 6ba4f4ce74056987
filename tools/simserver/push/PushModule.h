#pragma once
// Pushes. The push service's stand-in in the app reaches the server over a long poll keyed by
// the device token that "/System/updateDeviceInfo" registered:
//
//     GET /push/poll?device_token=TOKEN&after=SEQ&wait=SECONDS
//
// answers at once when the device has pushes after SEQ, else when one arrives or after WAIT
// seconds (default 25, at most 30) with none. Pushes stay queued until a poll acknowledges
// them by asking for what comes after them, so a poll after a reconnection gets what it missed
// and a device is never handed a push twice. An "after" beyond the newest push number the world
// gave (a reset world) answers at once with none and that number as "last", from which the
// device goes on. See tools/simserver/README.md for the reply.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

inline constexpr double kPushPollDefaultWait = 25;
inline constexpr double kPushPollMaxWait = 30;

// Queues a push ("message": a custom message, "notification": a tapped notification's
// payload) for every device of the user and wakes their polls; the number of devices.
int sendPush(ServerContext& context, std::int64_t userId, const std::string& kind, const nlohmann::json& payload);

void registerPushRoutes(ServerContext& context);
void servePushFeed(ServerContext& context, httplib::Server& server);

}  // namespace simserver
