#pragma once
// The order pushes. While the app runs: a push about an order emits the ride id on
// KLOrderPushEvents (open order screens of that ride reload), refreshes the home information
// for the pushes that change a waiting order, and for 102 shows the driver who grabbed the order in a pop-up
// with "去支付"; new orders offered to a driver (109, 114, 321 to 325) are counted and shown
// in the status-bar banner. A tapped notification lands on the order's page in the passenger or
// driver role, or on a published route's list. Main thread only.
//
// Each grabbed-order pop-up keeps its own ride id, so its button lands on the ride it shows.

#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "app/push/NotificationHandler.h"
#include "ui/KLAlertView.h"

class StatusBarBanner;

class KLOrderHandler : public NSObject, public NotificationHandler, public KLAlertDelegate {
public:
    static std::shared_ptr<KLOrderHandler> standarHandler();

    void receiveNotification(const ValueDictionary& payload, const std::string& type) override;
    void openNotification(const ValueDictionary& payload, const std::string& type) override;

    void goPassengerLandPage(const std::string& rideId, int notifyType);
    void goDriverLandPage(const std::string& rideId, int notifyType, const std::string& insertId);
    void goDriverRouteLandPage(const std::string& routeId, int notifyType, long rideType);

    // The pop-up's one button.
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    const std::shared_ptr<StatusBarBanner>& notification() const { return notification_; }
    // The from-type the driver's order page gets for a push type (0: none).
    static long fromTypeForPushType(int type);
    // The banner text of a new-order type ("" for the others).
    static std::string bannerTextForPushType(int type);
    // The grabbed-order pop-ups not yet answered (a pop-up replaced by another dialog is
    // dropped), with their rides.
    std::vector<std::pair<std::shared_ptr<KLAlertView>, std::string>> shownPopups() const;

    // Builds and shows the grabbed-order pop-up of a "rideInfo" object; false when the object
    // is no ride summary.
    bool showGrabbedPopup(const Json& rideInfo, const std::string& rideId);

private:
    void makeBanner();
    void countNewOrder(int type, const ValueDictionary& extras);
    void requestGrabbedSummary(const std::string& rideId);

    std::shared_ptr<StatusBarBanner> notification_;
    std::vector<std::pair<std::weak_ptr<KLAlertView>, std::string>> popups_;
};
