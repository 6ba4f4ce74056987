#pragma once
// The content of an order seen by a driver: the order route map and, at its foot, one of
//
//   "new"                      the grab button "抢单" (10 inside a 60-point strip); a 1+1 grab
//                              (the detail brought "insert_ride_info" with its passenger, type
//                              6 or lower) reads "1+1抢单(与<name>合拼)" in white
//   the viewer's own order     the driver's riding actions (80 points under the map); a paid
//                              order starting in under 30 minutes (or past) shows the map's
//                              position button
//   a status with no actions   the status notice ("offride", a word the app does not know):
//                              its state and "刷新", which reloads the order screen
//   anything else              a disabled notice "他人已抢，下次要快哦" ("订单已取消，下次要快哦"
//                              when cancelled) beside "关注Ta" or "已关注" (light grey)
//
// and the floating panel over everything, its notice the ride's "priceText" (with the review
// award rules as its "url"), "；" and the passenger's comment, plus the voice note and the ad.
// The map's legs follow the from-type: 3 or 4 from the driver's position; 2 from the company to
// the start and from the end home; 1 from home to the start and from the end to the company.
//
// "抢单" asks with the grab confirmation (125 high and the 1+1 texts for an insert ride of type
// 6 or lower, else 110) and "确认" sends "/BookingDriver/bidBookingRide" (type 7:
// ".../bidBookingInterCityRide") with "user_cid", "ride_id", "from_type" (always, 0 included)
// and "last_ride_id" (the insert ride, when set). On 0 the order screen reloads and the stack
// becomes the first screen and the order screen; a refusal shows the server's message and
// changes nothing. The button stays usable while the request runs.
//
// Following sends "/BookingDriver/addWatchedPassenger": 0 reloads and toasts "关注成功", else
// the message (or the error). Unfollowing ("/BookingDriver/removeWatchedPassenger") reloads
// and toasts "取消关注成功" only on 0; another reply shows its message, a lost link nothing.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLDriverRidingActionController;
class KLFloatingAdsController;
class KLOrderRouteController;
class MapLineEntity;
class UIButton;

class KLDriverRidingMainController : public KLBaseController, public KLOrderInfoChild, public KLAlertDelegate {
public:
    static constexpr CGFloat kActionHeight = 80;
    static constexpr double kPositionLeadSeconds = 1800;

    KLDriverRidingMainController();

    const Json& orderInfos() const { return *orderInfos_; }
    void setOrderInfos(const Json& orderInfos) override;
    const std::string& insert() const { return insert_; }
    void setInsert(const std::string& insert) override { insert_ = insert; }
    long fromType() const { return fromType_; }
    void setFromType(long fromType) override { fromType_ = fromType; }
    const std::shared_ptr<MapLineEntity>& accessoryLine() const { return accessoryLine_; }
    void setAccessoryLine(const std::shared_ptr<MapLineEntity>& line) override { accessoryLine_ = line; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void reloadSubControllers();
    void cleanSubControllers();
    void layoutSubcontrollers();

    void bidOrder();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void followUser();
    void addWatchedList();
    void unfollowUser();

    // The grab request's path and parameters for the order as it stands.
    std::string grabPath() const;
    ValueDictionary grabParams() const;
    // Whether the grab is a 1+1 grab for the dialog (insert set, type 6 or lower).
    bool multiGrab() const;
    // The floating panel's message for a ride.
    static Json panelMessage(const Json& ride);

    const std::shared_ptr<KLOrderRouteController>& routeController() const { return routeController_; }
    const std::shared_ptr<UIView>& bidContainer() const { return bidContainer_; }
    const std::shared_ptr<KLDriverRidingActionController>& actionController() const { return actionController_; }
    const std::shared_ptr<KLFloatingAdsController>& adsController() const { return adsController_; }

private:
    const Json* rideRecord() const;
    void addChild(const UIViewControllerRef& child);
    void reloadOrderScreen();
    // The follow requests' parameters; none without the passenger.
    std::optional<ValueDictionary> watchParams() const;
    void buildBidButton(const Json& ride);
    void buildTakenNotice(const Json& ride);
    void buildStatusNotice(const Json& ride);

    std::shared_ptr<Json> orderInfos_;
    std::string insert_;
    long fromType_ = 0;
    std::shared_ptr<MapLineEntity> accessoryLine_;
    std::shared_ptr<KLOrderRouteController> routeController_;
    std::shared_ptr<UIView> bidContainer_;
    std::shared_ptr<KLDriverRidingActionController> actionController_;
    std::shared_ptr<KLFloatingAdsController> adsController_;
};
