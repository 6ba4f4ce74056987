// Scripts reach the payment page the way the order page's pay bar opens it: "pay.page RIDE"
// reads the order ("/BookingDriver/getRideOrderDetail") and pushes "支付" for it, the order
// page under it (if any) as the one told PayFinished, which marks it for a reload.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/RideEntity.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "shell/links/KLLinks.h"
#include "shell/routing/KLURLHandler.h"
#include "trip/KLOrderInfoBaseController.h"

namespace {

// The pages' listeners live as long as the run: the payment page holds its listener weakly.
std::vector<std::shared_ptr<NSObject>>& payPageListeners() {
    static std::vector<std::shared_ptr<NSObject>> listeners;
    return listeners;
}

platform::DriverCommandResult payPageHook(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty()) return platform::DriverCommandResult::failed("pay.page expects a ride id");
    if (!KLAuth::isLoggedIn()) return platform::DriverCommandResult::failed("pay.page: nobody is logged in");
    ValueDictionary params;
    params.set("ride_id", args[0]);
    params.set("user_cid", KLAuth::userCid().value_or(""));
    KLPhpClient::request("/BookingDriver/getRideOrderDetail", params, [](const NSErrorPtr& error, const std::optional<Json>& reply) {
        if (error || !reply || !reply->is_object() || !reply->contains("ride")) return;
        auto ride = RideEntity::fromDictionary((*reply)["ride"]);
        auto navigation = KLURLHandler::rootNavigationController();
        if (!ride || !navigation) return;
        std::weak_ptr<KLOrderInfoBaseController> order =
            std::dynamic_pointer_cast<KLOrderInfoBaseController>(navigation->topViewController());
        auto paid = [order] {
            if (auto page = order.lock()) page->setNeedsUpdate();
        };
        std::shared_ptr<NSObject> listener;
        auto page = KLLinks::payPage({.ride = ride, .paid = paid, .listener = &listener});
        if (!page) return;
        payPageListeners().push_back(listener);
        navigation->pushViewController(page, true);
    });
    return platform::DriverCommandResult::done("asked for ride " + args[0]);
}

[[maybe_unused]] const bool kPayPageHookRegistered = platform::registerBootHook("PayPage.hooks", 0, [] {
    platform::registerDriverCommand("pay.page", "pay.page RIDE_ID", payPageHook);
});

}  // namespace
