/*
 * Sends the two route requests and sorts each reply into one outcome, from which the caller's
 * block and the message shown are chosen. Both requests share routeOutcome for the sorting and
 * showRouteMessage for the display. They differ only in which outcomes reach which block, so a
 * change to the sorting affects both. The block runs before the message is shown.
 */
#include "home/KLRouteRequestManager.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "home/RoutePublishParams.h"
#include "platform/foundation/values/JsonValue.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// DoneWithoutId stands apart from Refused because publishing treats it as a failure, while
// cancelling stays silent on it.
enum class RouteOutcome { Transport, NoAnswer, Refused, Done, DoneWithoutId };

// What a route reply is; `message` gets the text to show, if any.
RouteOutcome routeOutcome(const NSErrorPtr& error, const std::optional<Json>& reply, std::string& message) {
    // Tested first: with a transport error the reply isn't looked at.
    if (error) {
        message = error->localizedDescription();
        return RouteOutcome::Transport;
    }
    if (!reply || !reply->is_object() || !platform::containsKey(*reply, "code")) return RouteOutcome::NoAnswer;
    const auto code = ServerReply::code(*reply);
    // A code that is present but can't be read counts as a refusal, just like 218 or 1.
    if (!code || *code != 0) {
        if (platform::hasKey(*reply, "message")) message = ServerReply::message(*reply).value_or("");
        return RouteOutcome::Refused;
    }
    // An empty "route_id" text counts as absent too, so {"code":0,"route_id":""} gives
    // DoneWithoutId.
    return platform::hasKey(*reply, "route_id") ? RouteOutcome::Done : RouteOutcome::DoneWithoutId;
}

void showRouteMessage(const std::string& message) {
    if (!message.empty()) KLNotifyView::showMessage(message);
}

}  // namespace

void KLRouteRequestManager::addRouteWithPublishParamObject(const RoutePublishParams& params, RouteAdded success, Done failure) {
    KLPhpClient::request("/Route/addRoute", params.requestParameters(),
                         [success = std::move(success), failure = std::move(failure)](const NSErrorPtr& error,
                                                                                      const std::optional<Json>& reply) {
                             std::string message;
                             const RouteOutcome outcome = routeOutcome(error, reply, message);
                             if (outcome == RouteOutcome::Done) {
                                 // Done guarantees that the reply is an object with a "route_id",
                                 // which makes the unchecked access valid.
                                 if (success) success(Value::fromJson((*reply)["route_id"]));
                             } else if (failure) {
                                 failure();
                             }
                             showRouteMessage(message);
                         });
}

void KLRouteRequestManager::cancelRouteWithRouteId(const std::string& routeId, Done success, Done failure) {
    ValueDictionary params;
    // Without a user id the key is left out and the request still goes.
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    params.set("route_id", routeId);
    params.set("auto", 0);
    KLPhpClient::request("/Route/cancelRoute", params,
                         [success = std::move(success), failure = std::move(failure)](const NSErrorPtr& error,
                                                                                      const std::optional<Json>& reply) {
                             std::string message;
                             const RouteOutcome outcome = routeOutcome(error, reply, message);
                             // Two separate tests, not an if/else: Transport, NoAnswer and
                             // DoneWithoutId must pass both without running a block.
                             if (outcome == RouteOutcome::Refused && failure) failure();
                             if (outcome == RouteOutcome::Done && success) success();
                             showRouteMessage(message);
                         });
}
