#pragma once
// The passenger's booking host (storyboard "NewBookPassenger", scene "KLProxyChooseController"):
// one screen for every kind of booking. By the ride type it embeds a form with its presenter
// (the presenter factory of KLBaseBookProxy, this host as its related controller), sets the
// title and the rule button, and opens the fare rules:
//
//   type      form (presenter)                                      rule button
//   1, 2, 3   KLSameCityController (to work, from work, other);     "计费规则"
//             KLTransportController (goods, kept under the type)    "规则说明" when the
//             when the ride booked again has a goods part                ride has goods
//   7         KLInterCityController                                 "计费规则"
//   21        KLTourismController                                   "计费规则"
//   22        KLTransportController ("p_express" is logged)         "规则说明"
//   other     none (4 to 6 still have their title)                  none
//
// Title: "重新预约" when booking a ride again, "邀请%@接单" with the driver's name for an
// invitation, else by type ("上班约车", "下班约车", "其他预约", "城际约车", "周边游约车",
// "物急送"; 4, 5, 6 as 1, 2, 3; others empty). The rule pages: the goods rules
// (".../shunlu/sls.html") under the goods button, the intercity billing for type 7, else the
// general billing. A link sets only the type (the router's allow-list). The page view
// "PassengerSetting_%d" runs while the host is shown. The host keeps no form or presenter of
// its own: the form is its child and owns its presenter.

#include <memory>
#include <string>

#include "booking/KLBookHost.h"
#include "ui/screens/KLBaseController.h"

class RideEntity;
class SceneEntity;

class KLProxyChooseController : public KLBaseController, public KLBookHost {
public:
    // navigationItemType values.
    enum : long { kFareRuleButton = 0, kGoodsRuleButton = 1, kNoRuleButton = -1 };

    long type() const { return type_; }
    void setType(long value) { type_ = value; }
    std::shared_ptr<SceneEntity> sceneEntity() const override { return sceneEntity_; }
    void setSceneEntity(std::shared_ptr<SceneEntity> scene) { sceneEntity_ = std::move(scene); }
    std::shared_ptr<RideEntity> rebookRideEntity() const override { return rebookRideEntity_; }
    void setRebookRideEntity(std::shared_ptr<RideEntity> ride) { rebookRideEntity_ = std::move(ride); }
    std::shared_ptr<RideEntity> sameRideEntity() const override { return sameRideEntity_; }
    void setSameRideEntity(std::shared_ptr<RideEntity> ride) { sameRideEntity_ = std::move(ride); }
    KLBookInfoRef transportSetting() const override { return transportSetting_; }
    void setTransportSetting(const KLBookInfoRef& setting) override { transportSetting_ = setting; }
    void setNavigationItemTypeNumber(long type) override { setNavigationItemType(type); }
    long navigationItemType() const { return navigationItemType_; }
    // Stores the value and rebuilds the rule button.
    void setNavigationItemType(long type);

    // The title for the current state.
    std::string p_navigationTitle() const;
    // The rule button's action: the rule page.
    void checkCostRule();
    // The embedded form, or nullptr.
    std::shared_ptr<UIViewController> form() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void chooseForm();

    long type_ = 1;
    std::shared_ptr<SceneEntity> sceneEntity_;
    std::shared_ptr<RideEntity> rebookRideEntity_;
    std::shared_ptr<RideEntity> sameRideEntity_;
    KLBookInfoRef transportSetting_;
    long navigationItemType_ = kNoRuleButton;
};
using KLProxyChooseControllerRef = std::shared_ptr<KLProxyChooseController>;
