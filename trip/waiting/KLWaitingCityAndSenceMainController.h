#pragma once
// The content of a passenger's waiting intercity or tourism order, under the route header: the
// large countdown (KLCityTripTimeView, from "count_down" and "orign_count_down") above the
// waiting actions panel, with the floating notice and ad panel over both. The panel gets the
// order's "ad_entity" and, for a goods delivery ("pkg_info") with a message, the notice
// {"content": "initiator_comment"}; no voice note. The time view takes the height the actions
// panel leaves. A change accepted by the actions panel reloads the order screen.
//
// At zero the countdown shows "00分00秒" and nothing else changes until the order is reloaded
// (the server has then cancelled it).

#include <memory>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "trip/waiting/KLWaitingActionController.h"
#include "ui/screens/KLBaseController.h"

class KLCityTripTimeView;
class KLFloatingAdsController;

class KLWaitingCityAndSenceMainController : public KLBaseController,
                                            public KLOrderInfoChild,
                                            public WaitingActionDelegate {
public:
    KLWaitingCityAndSenceMainController();

    const Json& orderInfos() const { return *orderInfos_; }
    void setOrderInfos(const Json& orderInfos) override;
    void orderInfoNeedsUpdate() override;

    const std::shared_ptr<KLCityTripTimeView>& tripTimeView() const { return tripTimeView_; }
    const std::shared_ptr<KLWaitingActionController>& actionController() const { return actionController_; }
    const std::shared_ptr<KLFloatingAdsController>& adsController() const { return adsController_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<Json> orderInfos_;
    std::shared_ptr<KLCityTripTimeView> tripTimeView_;
    std::shared_ptr<KLWaitingActionController> actionController_;
    std::shared_ptr<KLFloatingAdsController> adsController_;
};
