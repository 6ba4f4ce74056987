#pragma once
// The home screens' paths: the home information of "/User/getUserHomeInfo" (counts, ads, the
// driver's state, from the world), the carousel and banner events of "/Menu/getSysEventList",
// the startup pages, and the driver's consent to booking rides. Advertisements come from the
// world's ads table (scenario key "ads"); their image and page addresses may begin with
// "{{WEB}}", the web host's base address.

#include <string>

#include <nlohmann/json.hpp>

namespace simserver {

struct ServerContext;

// Every text of the value with a leading "{{WEB}}" put at the web host's base address.
nlohmann::json withWebBase(const ServerContext& context, nlohmann::json value);

void registerHomeRoutes(ServerContext& context);

}  // namespace simserver
