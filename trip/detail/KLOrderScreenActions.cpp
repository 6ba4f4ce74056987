/*
 * Carries out the menu actions that the order screens share, as free functions that take the ride,
 * the screen or a navigation stack from the caller. Blocking runs in two steps: showBlockAlert
 * only asks, and the delegate must call blockUser once the user confirms. The other functions
 * build a screen, hand it the ride and push it, and do nothing when there is no stack to push on.
 */
#include "trip/detail/KLOrderScreenActions.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "core/api/KLPhpClient.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "shell/links/KLLinks.h"
#include "shell/routing/KLURLHandler.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderRoles.h"
#include "trip/riding/KLOrderRouteController.h"
#include "ui/KLAlertView.h"
#include "ui/overlays/KLNotifyView.h"

namespace KLOrderScreenActions {

std::string partyCid(const Json& ride, const char* key) {
    const Json* party = platform::jsonMember(ride, key);
    return party && party->is_object() ? platform::stringValue(*party, "cid").value_or("") : std::string();
}

// The delegate gets its answer for every alert through one method, so the tag must differ from
// those of the caller's other alerts.
void showBlockAlert(const std::shared_ptr<KLAlertDelegate>& delegate, long tag) {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTag(tag);
    alert->setTitleImageName(std::string("icon_notice_mask"));
    alert->setContent(std::string(kBlockAlertText));
    alert->setCancelText(std::string("取消"));
    alert->setConfirmText(std::string("确定"));
    alert->setAlertDelegate(delegate);
    alert->show();
}

void blockUser(const std::shared_ptr<KLOrderInfoBaseController>& screen, const std::string& otherCid) {
    auto user = GlobalObj::userInfoEntity();
    ValueDictionary params;
    params.set("user_cid", Value(user ? user->cid : std::string()));
    params.set("black_user_cids", Value(otherCid));
    // The reply may come after the screen was left; a weak reference doesn't keep it alive until
    // then.
    std::weak_ptr<KLOrderInfoBaseController> weak = screen;
    KLPhpClient::request(kBlockPath, params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        const std::string message = reply && reply->is_object() ? platform::stringValue(*reply, "message").value_or("") : std::string();
        // Only the server's yes marks the other party blocked; anything else just says why.
        if (!KLPhpClient::replyHasCode(reply, 0)) {
            if (!message.empty()) KLNotifyView::showMessage(message);
            else if (error) KLNotifyView::showMessage(error->localizedDescription());
            return;
        }
        if (!message.empty()) KLNotifyView::showMessage(message);
        auto me = weak.lock();
        if (!me) return;
        // Changes a copy and hands it back whole through setOrderInfos. The checks come first
        // because operator[] on a mutable JSON object adds a missing key, which would create a
        // "ride" holding nothing but "black_state".
        Json infos = me->orderInfos();
        if (infos.is_object() && infos.contains("ride") && infos["ride"].is_object()) {
            infos["ride"]["black_state"] = 1;
            me->setOrderInfos(infos);
        }
    });
}

// A null screen is ignored, so a caller may pass on a screen that could not be made.
void pushOnRoot(const UIViewControllerRef& screen, const std::shared_ptr<UINavigationController>& fallback) {
    auto navigation = KLURLHandler::rootNavigationController();
    if (!navigation) navigation = fallback;
    if (navigation && screen) navigation->pushViewController(screen, true);
}

void openComplaint(const Json& ride, long role, const std::shared_ptr<UINavigationController>& fallback) {
    // The id goes from text back to a 64-bit number; a ride without an id gives 0, as strtoll does
    // for empty text.
    pushOnRoot(KLLinks::complaintForm({.rideId = static_cast<std::int64_t>(std::strtoll(KLOrderRoles::rideIdText(ride).c_str(), nullptr, 10)),
                                       .role = role,
                                       .filed = platform::boolValue(ride, "feedback_state")}),
               fallback);
}

void openRouteMap(const Json& ride, const std::shared_ptr<UINavigationController>& navigation) {
    if (!navigation) return;
    auto route = alloc<KLOrderRouteController>();
    route->init();
    // The ride is set before the push, so the map has it when it appears.
    route->setOrder(ride);
    navigation->pushViewController(route, true);
}

}  // namespace KLOrderScreenActions
