#pragma once
// Pushes. The push service's stand-in in the app reaches the server over a long poll keyed by
// the device token that "/System/updateDeviceInfo" registered:
//
//     GET /push/poll?device_token=TOKEN&after=SEQ&wait=SECONDS
//
// answers at once when the device has pushes after SEQ, else when one arrives or after WAIT
// seconds (default 25, at most 30) with none. Pushes stay queued, so a poll after a
// reconnection gets what it missed. See tools/simserver/README.md for the reply.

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
