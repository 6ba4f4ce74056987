/*
 * Acts on order pushes according to their type number, with the small tables at the top choosing
 * the branch. A received offer of a new order updates the counters and shows the banner; other
 * types announce the ride id and may reload the home information. Type 102 goes further: it
 * requests a ride summary, shows it in a pop-up, and lands on the passenger's page when the pop-up
 * is dismissed. A tapped notification goes straight to a driver, route or passenger page.
 * Callbacks that run later hold the handler weakly, and popups_ ties each pop-up to its ride.
 */
#include "app/push/KLOrderHandler.h"

#include "app/start/AppScreens.h"
#include "matching/KLRouteSearchingListController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/SimpleRideEntity.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/util/NSDictionary+Nullable.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/graphics/UIColor.h"
#include "platform/services/push/PushService.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/extras/StatusBarBanner.h"
#include "shell/links/KLLinks.h"
#include "shell/push/KLOrderPushEvents.h"
#include "app/push/AttentionView.h"
#include "shell/push/KLDriverPushInfo.h"
#include "shell/push/PushPayload.h"

namespace {

constexpr double kOrderHandlerBannerSeconds = 2.5;

// A type added here also needs a text in bannerTextForPushType, or its banner is shown empty, and
// a case in countNewOrder if it is to be counted.
bool orderHandlerIsNewOrderType(int type) {
    switch (type) {
        case 109: case 114: case 321: case 322: case 323: case 324: case 325: return true;
        default: return false;
    }
}

// These are the new-order types plus five more that concern the driver. 327 is missing because it
// opens a route rather than a ride; openNotification tests for it separately and sends the
// remaining types to the passenger page.
bool orderHandlerIsDriverLanding(int type) {
    switch (type) {
        case 2: case 105: case 106: case 107: case 109: case 114: case 116:
        case 321: case 322: case 323: case 324: case 325: return true;
        default: return false;
    }
}

bool orderHandlerRefreshesHome(int type) {
    switch (type) {
        case 1: case 2: case 102: case 103: case 105: case 106: return true;
        default: return false;
    }
}

}  // namespace

std::shared_ptr<KLOrderHandler> KLOrderHandler::standarHandler() {
    auto handler = platform::Singleton<KLOrderHandler>::shared();
    // The banner is made on first access. receiveNotification uses notification_ without a null
    // check, so the handler should be obtained through this method.
    if (!handler->notification_) handler->makeBanner();
    return handler;
}

void KLOrderHandler::makeBanner() {
    notification_ = alloc<StatusBarBanner>();
    notification_->setLabelBackgroundColor(UIColor::colorWithRed(255 / 255.0, 139 / 255.0, 15 / 255.0, 1));
    notification_->setLabelTextColor(UIColor::whiteColor());
}

long KLOrderHandler::fromTypeForPushType(int type) {
    switch (type) {
        case 109: return 1;
        case 114: return 2;
        case 322: return 7;
        case 323: return 8;
        case 324: return 9;
        case 325: return 22;
        // 0 stands for no from-type, and goDriverLandPage then leaves the field unset. 321 falls
        // here although it is a new-order type, while 322 gives 7.
        default: return 0;
    }
}

std::string KLOrderHandler::bannerTextForPushType(int type) {
    switch (type) {
        case 109: return "您有新的上班顺路订单";
        case 114: return "您有新的下班顺路订单";
        case 321: return "您有新的关注订单";
        case 322: return "您有新的城际顺路订单";
        case 323: return "您有新的市内临时订单";
        case 324: return "您有新的拼车1+1订单可供合拼";
        case 325: return "您有新的周边游顺路订单";
        default: return {};
    }
}

void KLOrderHandler::countNewOrder(int type, const ValueDictionary& extras) {
    auto counters = KLDriverPushInfo::sharedInfo();
    switch (type) {
        case 109: counters->setWorkCount(counters->workCount() + 1); break;
        case 114: counters->setHomeCount(counters->homeCount() + 1); break;
        case 321: counters->pushFollow(extras); break;
        case 322: case 323: case 325:
            // These types are counted per route, so a message without "r" changes no counter,
            // though its banner still appears.
            if (auto route = KLPushPayload::text(extras["r"])) counters->increaseRouteSearchCountByRouteId(*route);
            break;
        default: break;
    }
}

void KLOrderHandler::receiveNotification(const ValueDictionary& payload, const std::string& type) {
    const int t = KLPushPayload::typeValue(type);
    ValueDictionary extras;
    // When "extras" is absent or no dictionary, the local copy stays empty and the lookups below
    // find nothing.
    if (NSDictionary_Nullable::hasKey(payload, "extras") && payload["extras"].dictionary()) {
        extras = *payload["extras"].dictionary();
    }
    const auto pushId = KLPushPayload::text(extras["pushId"]);
    const std::string insertId = KLPushPayload::text(extras["i"]).value_or("");

    if (orderHandlerIsNewOrderType(t)) {
        // The banner is the handler's: its tap handler must not hold the handler in turn.
        std::weak_ptr<KLOrderHandler> weak = weakSelf<KLOrderHandler>();
        std::weak_ptr<StatusBarBanner> banner = notification_;
        // Set again for each offer and before the message is displayed, so that a tap opens the
        // order being announced. Without a pushId the tap just dismisses the banner.
        notification_->setTapHandler([weak, banner, pushId, t, insertId] {
            auto me = weak.lock();
            if (me && pushId) me->goDriverLandPage(*pushId, t, insertId);
            if (auto shown = banner.lock()) shown->dismiss(false);
        });
        countNewOrder(t, extras);
        notification_->displayMessage(bannerTextForPushType(t), kOrderHandlerBannerSeconds);
        return;
    }
    // The remaining steps are all about one ride, so without its id nothing is emitted, reloaded
    // or requested.
    if (!pushId) return;
    KLOrderPushEvents::shared()->emit(*pushId);
    if (orderHandlerRefreshesHome(t)) KLHomeInfo::sharedInfo()->sync();
    if (t == 102) requestGrabbedSummary(*pushId);
}

void KLOrderHandler::requestGrabbedSummary(const std::string& rideId) {
    ValueDictionary params;
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    params.set("ride_id", Value(rideId));
    std::weak_ptr<KLOrderHandler> weak = weakSelf<KLOrderHandler>();
    KLPhpClient::request("/BookingPassenger/getSimpeRideInfo", params,
                         [weak, rideId](const NSErrorPtr&, const std::optional<Json>& reply) {
                             auto me = weak.lock();
                             if (!me || !reply || !KLPhpClient::replyHasCode(*reply, 0)) return;
                             if (!NSDictionary_Nullable::hasKey(*reply, "rideInfo")) return;
                             me->showGrabbedPopup((*reply)["rideInfo"], rideId);
                         });
}

std::vector<std::pair<std::shared_ptr<KLAlertView>, std::string>> KLOrderHandler::shownPopups() const {
    std::vector<std::pair<std::shared_ptr<KLAlertView>, std::string>> live;
    for (const auto& [weak, rideId] : popups_) {
        // Pop-ups already gone are skipped but not removed, as the method is const. The pointers
        // returned keep the others alive for as long as the caller holds them.
        if (auto alert = weak.lock()) live.emplace_back(alert, rideId);
    }
    return live;
}

bool KLOrderHandler::showGrabbedPopup(const Json& rideInfo, const std::string& rideId) {
    if (!rideInfo.is_object()) return false;
    auto entity = SimpleRideEntity::fromDictionary(rideInfo);
    if (!entity) return false;
    auto objects = loadNibNamed(nullptr, kAttentionXibName, nullptr);
    // The first object of the nib must be an AttentionView. Failing here leaves popups_ untouched
    // and nothing on screen.
    auto content = objects.empty() ? nullptr : std::dynamic_pointer_cast<AttentionView>(objects.front());
    if (!content) return false;
    content->setRideEntity(entity);
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setCustomContentView(content);
    // With the confirm button hidden, the cancel button is the one left, so it carries the payment
    // text.
    alert->setCancelText(std::string("去支付"));
    alert->setHideConfirm(true);
    alert->setAlertDelegate(self<KLOrderHandler>());
    // Expired entries are cleared whenever a new one is added, which keeps pop-ups that went away
    // unanswered from piling up.
    std::erase_if(popups_, [](const auto& entry) { return entry.first.expired(); });
    // Entered before show(), so that a dismissal finds its ride. The reference is weak: the list
    // does not keep the pop-up alive.
    popups_.emplace_back(alert, rideId);
    alert->show();
    return true;
}

void KLOrderHandler::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long) {
    auto it = std::find_if(popups_.begin(), popups_.end(),
                           [&alert](const auto& entry) { return entry.first.lock() == alert; });
    // The null test matters because an expired entry also locks to null and would match a null
    // alert.
    if (!alert || it == popups_.end()) return;
    // Copied before the erase, which destroys the stored string. Erasing before landing also means
    // a second call for the same pop-up does nothing.
    const std::string rideId = it->second;
    popups_.erase(it);
    goPassengerLandPage(rideId, 102);
}

void KLOrderHandler::openNotification(const ValueDictionary& payload, const std::string& type) {
    PushService::handleRemoteNotification(payload);
    const int t = KLPushPayload::typeValue(type);
    const auto parts = KLPushPayload::splitE(payload["e"]);
    // "88;109" gives ride "88". With fewer than two parts the id stays empty, and the ride pages
    // below then decline to open.
    const std::string rideId = parts.size() >= 2 ? parts[0] : std::string();
    const std::string insertId = KLPushPayload::text(payload["i"]).value_or("");
    const std::string routeId = KLPushPayload::text(payload["r"]).value_or("");
    const long rideType = payload["rideType"].intValue();
    if (orderHandlerIsDriverLanding(t)) {
        goDriverLandPage(rideId, t, insertId);
    } else if (t == 327) {
        goDriverRouteLandPage(routeId, 327, rideType);
    } else {
        goPassengerLandPage(rideId, t);
    }
}

void KLOrderHandler::goPassengerLandPage(const std::string& rideId, int) {
    // An order page without a ride would show nothing.
    if (rideId.empty()) return;
    if (auto page = KLLinks::orderScreen({.rideId = rideId, .role = 1})) KLPushPayload::land(page);
}

void KLOrderHandler::goDriverLandPage(const std::string& rideId, int notifyType, const std::string& insertId) {
    if (rideId.empty()) return;
    KLOrderLink link{.rideId = rideId, .role = 2};
    // For type 109 the link has role 2 and from-type 1. For 324 it has from-type 9 and also
    // carries the insert id, which the other types leave out.
    if (const long from = fromTypeForPushType(notifyType)) link.fromType = from;
    if (notifyType == 324) link.insert = insertId;
    if (auto page = KLLinks::orderScreen(link)) KLPushPayload::land(page);
}

void KLOrderHandler::goDriverRouteLandPage(const std::string& routeId, int, long rideType) {
    // The list needs both the route and its ride type, so a missing route or a type of 0 opens
    // nothing.
    if (routeId.empty() || rideType == 0) return;
    auto list = AppScreens::make<KLRouteSearchingListController>();
    if (!list) return;
    // Both values are set before landing, so the controller has them by the time it is presented.
    list->setValueForKey(Value(routeId), "routeId");
    list->setValueForKey(Value(static_cast<std::int64_t>(rideType)), "type");
    KLPushPayload::land(list);
}
