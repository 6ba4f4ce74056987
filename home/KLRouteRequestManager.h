#pragma once
// The route requests: publishing a driver's route ("/Route/addRoute") and cancelling one
// ("/Route/cancelRoute"). Replies come on the main thread.
//
// Publishing runs exactly one block for every outcome: success (with the reply's "route_id"
// as it came, a number or a text) only for code 0 with a "route_id"; failure for a transport
// error, no reply, a reply without "code", a non-zero code, or code 0 without "route_id".
// A transport error is shown as its description, a refusal as the server's "message" when it
// sent one; nothing else is shown.
//
// Cancelling runs the failure block for a non-zero code and the success block for code 0 with
// a "route_id"; a transport error (shown), no reply, no "code", or code 0 without "route_id"
// run neither.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/values/Value.h"

class RoutePublishParams;

class KLRouteRequestManager {
public:
    using RouteAdded = std::function<void(const Value& routeId)>;
    using Done = std::function<void()>;

    static void addRouteWithPublishParamObject(const RoutePublishParams& params, RouteAdded success, Done failure);
    static void cancelRouteWithRouteId(const std::string& routeId, Done success, Done failure);
};
