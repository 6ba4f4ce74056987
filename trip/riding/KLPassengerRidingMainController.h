#pragma once
// The content of a passenger's taken or paid order: the order route map over the pay and
// boarding bar (80 points), the floating notice, voice and ad panel over both and, while the
// order qualifies (a status with actions, no "mride_price_info", at most 3 persons, type 6 or
// lower, no "pkg_info"), the 1+1 switch at the foot of the map. Flipping it on asks first; "确认" accepts the offer
// and reloads the order screen, anything else turns it off again; flipping it off does
// nothing. A paid order whose planned start is less than 30 minutes ahead (or past) shows the
// map's position button. The bar's reload requests go to the order screen.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "trip/riding/KLMultiSwitchView.h"
#include "trip/riding/KLPassengerRidingActionController.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLFloatingAdsController;
class KLOrderRouteController;

class KLPassengerRidingMainController : public KLBaseController,
                                        public KLOrderInfoChild,
                                        public RidingActionDelegate,
                                        public MultiSwithDelegate,
                                        public KLAlertDelegate {
public:
    static constexpr double kActionHeight = 80;
    static constexpr double kPositionLeadSeconds = 1800;

    KLPassengerRidingMainController();

    const Json& orderInfos() const { return *orderInfos_; }
    void setOrderInfos(const Json& orderInfos) override;

    void orderInfoNeedsUpdate() override;
    void multiSwithChanged(const std::shared_ptr<KLMultiSwitchView>& view) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void layoutSubControllers();

    // Whether a ride may take the 1+1 offer.
    static bool offersMultiRide(const Json& ride);

    const std::shared_ptr<KLOrderRouteController>& routeController() const { return routeController_; }
    const std::shared_ptr<KLPassengerRidingActionController>& actionController() const { return actionController_; }
    const std::shared_ptr<KLMultiSwitchView>& switchView() const { return switchView_; }
    const std::shared_ptr<KLFloatingAdsController>& adsController() const { return adsController_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void addChild(const std::shared_ptr<KLBaseController>& child);

    std::shared_ptr<Json> orderInfos_;
    std::shared_ptr<KLOrderRouteController> routeController_;
    std::shared_ptr<KLPassengerRidingActionController> actionController_;
    std::shared_ptr<KLMultiSwitchView> switchView_;
    std::shared_ptr<KLFloatingAdsController> adsController_;
};
