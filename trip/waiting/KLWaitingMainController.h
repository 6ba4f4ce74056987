#pragma once
// The content of a passenger's waiting same-city order (goods deliveries too): the map of the
// notified drivers over the waiting actions panel, the floating notice and ad panel on top and,
// while no thanks fee was added ("price" equals "suggest_price"), an orange strip at the
// bottom of the map inviting one. The panel gets the order's "ad_entity" and, for a goods
// delivery with a message, the notice {"content": "initiator_comment"}. The map takes the
// height the actions panel (200, 150 or 70 points) leaves. A change the actions panel got
// accepted reloads the order screen; this content shows one snapshot of the order.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "trip/waiting/KLWaitingActionController.h"
#include "ui/screens/KLBaseController.h"

class KLFloatingAdsController;
class KLWaitingMapController;

inline constexpr const char* kThanksFeeInvitation = "想要提高抢单速度吗？马上加点感谢费试试吧";

class KLWaitingMainController : public KLBaseController, public KLOrderInfoChild, public WaitingActionDelegate {
public:
    KLWaitingMainController();

    const Json& orderInfos() const { return *orderInfos_; }
    void setOrderInfos(const Json& orderInfos) override;
    void orderInfoNeedsUpdate() override;

    void initSubControllers();
    void layoutSubControllers();
    // A new actions panel from the current order information, laid out again.
    void reloadControllers();

    const std::shared_ptr<KLWaitingMapController>& routeController() const { return routeController_; }
    const std::shared_ptr<KLWaitingActionController>& actionController() const { return actionController_; }
    const std::shared_ptr<KLFloatingAdsController>& adsController() const { return adsController_; }
    // The thanks-fee strip; nullptr when not shown.
    const UIViewRef& tipMask() const { return tipMask_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void addChild(const std::shared_ptr<KLBaseController>& child);
    std::shared_ptr<KLWaitingActionController> makeActionController();

    std::shared_ptr<Json> orderInfos_;
    std::shared_ptr<KLWaitingMapController> routeController_;
    std::shared_ptr<KLWaitingActionController> actionController_;
    std::shared_ptr<KLFloatingAdsController> adsController_;
    UIViewRef tipMask_;
};
