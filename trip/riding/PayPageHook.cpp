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
#include "payment/pay/KLPayChooseViewController.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "shell/routing/KLURLHandler.h"
#include "trip/KLOrderInfoBaseController.h"

namespace {

class PayPageOrderLink : public NSObject, public PayControllerDelegate {
public:
    std::weak_ptr<KLOrderInfoBaseController> order;
    void PayFinished() override {
        if (auto page = order.lock()) page->setNeedsUpdate();
    }
};

// The links live as long as the run: the payment page holds its delegate weakly.
std::vector<std::shared_ptr<PayPageOrderLink>>& payPageLinks() {
    static std::vector<std::shared_ptr<PayPageOrderLink>> links;
    return links;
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
        auto link = alloc<PayPageOrderLink>();
        link->order = std::dynamic_pointer_cast<KLOrderInfoBaseController>(navigation->topViewController());
        payPageLinks().push_back(link);
        auto page = alloc<KLPayChooseViewController>();
        page->init();
        page->setRideEntity(ride);
        page->setPayDelegate(link);
        navigation->pushViewController(page, true);
    });
    return platform::DriverCommandResult::done("asked for ride " + args[0]);
}

[[maybe_unused]] const bool kPayPageHookRegistered = platform::registerBootHook("PayPage.hooks", 0, [] {
    platform::registerDriverCommand("pay.page", "pay.page RIDE_ID", payPageHook);
});

}  // namespace
