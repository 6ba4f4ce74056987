#pragma once
// The base of the booking presenters: the factory by ride type and the road every kind of
// booking shares.
//
// - Factory: 1 KLSameCityOnWorkProxy, 2 KLSameCityOffWorkProxy, 3 KLSameCityOtherProxy,
//   7 KLInterCityProxy, 21 KLTourismProxy, 22 KLTransportProxy, anything else none. The host
//   (a KLBookHost) lends the ride to book again and the driver's ride of an invitation.
// - Price: nothing without both ends; else start, the request, then end and success (code 0),
//   or the unsupported action (1534) and the server's message (any other code), or the
//   error's description. Requests are numbered: only the reply to the newest runs any action,
//   so the calculating state lasts until the newest answers and an outdated price never
//   reaches the form (its booking would send it).
// - Booking: "taxi_passenger_order", start, the request; end, then by code: 1523 the
//   "无法预约" alert ("知道了" / "查看订单", which pops to the first screen); 212 the message and
//   the phone check ("验证手机", type 3), whose code sends the same booking once more; any
//   other code the message. Success: "taxi_passenger_order_success", the commute person count
//   (ride type 1 or 2, not goods, at least one person), the message, the order entry of the
//   new ride in place of everything above the first screen, the friend notice and the voice
//   note. The notice and the note go with the request (they are the booking's), so they are
//   sent even when the form was closed meanwhile, which the phone check always does; the
//   phone check and the alert's answer need the presenter and its host.
// - Voice note of the new ride: a note already on the server is attached; a recorded one is
//   uploaded first ("/System/uploadVoiceMessage") and attached only when the upload answers
//   code 0 with an address: any other outcome sends nothing more and shows nothing.
//
// Blocks hold the presenter weakly, except the price request's, which keep it until the
// reply. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "booking/KLBookFormPresenter.h"
#include "booking/KLBookInfo.h"
#include "booking/PriceEntity.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"
#include "shell/session/KLCheckCodeController.h"
#include "ui/KLAlertView.h"

class KLAddressView;
class KLAdView;
class KLBaseController;
class KLCityBookFormController;
class KLConfirmBookView;
class KLFunctionView;
class KLPersonCountView;
class KLPriceView;
class KLTimeView;
class MapPointEntity;
class RideEntity;
class UINavigationController;
class UIViewController;

inline constexpr const char* kUploadVoiceMessagePath = "/System/uploadVoiceMessage";
inline constexpr const char* kSetRideVoiceMessagePath = "/BookingPassenger/setRideVoiceMessage";
inline constexpr const char* kRemoveRideVoiceMessagePath = "/BookingPassenger/removeRideVoiceMessage";
inline constexpr const char* kSetPersonalVoiceMessagePath = "/User/setVoiceMessage";
inline constexpr const char* kSetNeedsUpdateNotification = "Notification_setNeedsUpdate";
inline constexpr const char* kInviteDriverMessage = "你好，我的行程与您非常顺路，是否可以捎上我？";
inline constexpr const char* kNoGPSFixMessage = "正在获取GPS信息，在wifi或者4G环境下能获得更好的体验";

class KLBaseBookProxy : public NSObject, public KLBookFormPresenter, public KLAlertDelegate, public CheckCodeDelegate {
public:
    using Action = std::function<void()>;
    using PriceAction = std::function<void(const PriceEntityRef& price)>;
    using AdSuccess = std::function<void(const Json& ad)>;
    // The stored booking: sends it, with the code in its booking info when one is given.
    using BookRequest = std::function<void(const std::optional<std::string>& checkCode)>;
    static constexpr long kRefusedAlertTag = 100;

    static std::shared_ptr<KLBaseBookProxy> proxyWithRideType(std::int64_t rideType,
                                                              const std::shared_ptr<KLBaseController>& relatedController);

    std::int64_t rideType() const { return rideType_; }
    void setRideType(std::int64_t type) { rideType_ = type; }
    const std::optional<std::string>& checkCode() const { return checkCode_; }
    void setCheckCode(std::optional<std::string> code) { checkCode_ = std::move(code); }
    const std::shared_ptr<RideEntity>& rebookRideEntity() const { return rebookRideEntity_; }
    void setRebookRideEntity(std::shared_ptr<RideEntity> ride) { rebookRideEntity_ = std::move(ride); }
    const std::shared_ptr<RideEntity>& sameRideEntity() const { return sameRideEntity_; }
    void setSameRideEntity(std::shared_ptr<RideEntity> ride) { sameRideEntity_ = std::move(ride); }
    std::shared_ptr<KLBaseController> relatedController() const { return relatedController_.lock(); }
    void setRelatedController(const std::shared_ptr<KLBaseController>& host) { relatedController_ = host; }
    const BookRequest& blockBookRequest() const { return blockBookRequest_; }

    void p_sendPriceRequestWithBookInfo(const KLBookInfoRef& info, Action start, Action end, PriceAction success,
                                        Action unsupport);
    void p_sendBookRequestWithBookInfo(const KLBookInfoRef& info, Action start, Action end,
                                       const std::optional<ValueDictionary>& informFriendDic);
    void p_sendAdRequestWithSuccess(AdSuccess success, Action failure);
    // The trip card and the friend dictionary's "message" to the chosen friend ("通知拼友成功").
    static void p_notifyFriendWithDict(const std::optional<ValueDictionary>& dict, const std::shared_ptr<RideEntity>& ride);
    // The update notice names the sender while it lives.
    static void p_updateVoiceRecordWithBookInfo(const KLBookInfo& info, std::int32_t rideID,
                                                const std::weak_ptr<NSObject>& sender = {});
    static void p_updateVoiceRecordWithURL(const std::optional<std::string>& url, std::int32_t rideID, bool needSetPersonal,
                                           const std::weak_ptr<NSObject>& sender = {});
    // A point missing gives a location at (0, 0) without addresses.
    static KLLocationRef p_mapPoint2Location(const std::shared_ptr<MapPointEntity>& point);

    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void checkCodeFinished(const std::shared_ptr<KLCheckCodeController>& controller, const std::string& code) override;

protected:
    // ---- Pieces the concrete presenters share ----
    std::shared_ptr<UINavigationController> hostNavigation() const;
    // Pushes on the host's navigation controller, animated.
    void p_push(const std::shared_ptr<UIViewController>& screen) const;
    // Presents the screen over the host inside a KLBaseNavigationController, animated.
    void p_presentInNavigation(const std::shared_ptr<UIViewController>& root) const;
    // The location picker for the side of the address pair that was touched (at that side's
    // place), the pair as its delegate.
    void p_openLocationPicker(const std::shared_ptr<KLAddressView>& view) const;
    // An operator page ("/h5/zhuanche/..." under the web host's "static") on the host.
    void p_openWebPage(const std::string& path) const;
    // Confirm's first step: with no current location, the location-switch alert (not
    // authorised) or the no-fix toast, and false.
    static bool p_checkCurrentLocation();
    // Not logged in: the login screen over the host, and false.
    bool p_checkLoggedIn() const;
    // The booking under the host's loading overlay, with the function bar's friends.
    void p_bookUnderLoading(const KLBookInfoRef& info, const std::shared_ptr<KLFunctionView>& functionView);
    // The check code waiting for the next booking info; taking it clears it.
    std::optional<std::string> p_takeCheckCode() { return std::exchange(checkCode_, std::nullopt); }
    // The function bar's message, friends and voice note into the booking info.
    static void p_fillFunctionChoices(KLBookInfo& info, const std::shared_ptr<KLFunctionView>& functionView, bool withRecording);
    // The price request of a form: the bottom panel hidden first and shown when the request
    // leaves, the confirm button calculating until the reply; a price goes to the panel (and
    // ends the not-served state), then `after` runs; 1534 turns the panel not served and hides
    // the confirm button.
    void p_sendFormPriceRequest(const KLBookInfoRef& info, const UIViewRef& container,
                                const std::shared_ptr<KLConfirmBookView>& confirm, const std::shared_ptr<KLPriceView>& price,
                                Action after);
    // The function bar's columns: fee (the panel and the bar show it; the panel redraws with
    // the flags of the moment), friends (the chooser), fee chooser, message (the editor).
    void p_configureFunctionView(const std::shared_ptr<KLFunctionView>& functionView,
                                 const std::shared_ptr<KLPriceView>& priceView, std::function<bool()> multiRide,
                                 std::function<bool()> roundway, bool needShowLeaveMessage);
    // The banner: the first ad of the ride type's list at 50 points; a tap pushes its page.
    void p_configureAdView(const std::shared_ptr<KLAdView>& adView, std::function<void(CGFloat height)> setHeight);
    // The booking info of a same-city or intercity form (its ends as the address pair holds them).
    KLBookInfoRef p_cityFormBookInfo(const KLCityBookFormController& form);
    // The price request of a same-city or intercity form; the function bar shows after a price
    // with thanks-fee rules while the time, both ends and the persons are set.
    void p_sendCityFormPriceRequest(const KLBookInfoRef& info, const std::shared_ptr<KLCityBookFormController>& form);
    // A form filled from a ride booked again: a stale departure replaced by the default, both
    // ends with their city names, the message, the thanks fee, the persons and the 1+1 choice
    // (when the form has a person count), the departure and its time type, the voice note.
    static void p_fillFormFromRide(RideEntity& ride, const std::shared_ptr<KLTimeView>& timeView,
                                   const std::shared_ptr<KLAddressView>& addressView,
                                   const std::shared_ptr<KLPersonCountView>& personCountView,
                                   const std::shared_ptr<KLFunctionView>& functionView,
                                   const std::shared_ptr<KLPriceView>& priceView);
    // The voice note of an earlier ride onto the function bar (its address and length).
    static void p_fillVoiceFromRide(const RideEntity& ride, const std::shared_ptr<KLFunctionView>& functionView);
    // A ride's departure when it still lies the rules' advance ahead, else the general default.
    static std::string p_freshPlanStartTime(const RideEntity& ride);
    // Start and end of an earlier ride, with their own city names.
    static std::pair<KLLocationRef, KLLocationRef> p_ridePlaces(const RideEntity& ride);
    // The friend dictionary of an invitation of the ride's driver.
    static ValueDictionary p_inviteFriendDic(const RideEntity& ride);

private:
    static void sendBooking(const std::weak_ptr<KLBaseBookProxy>& presenter, std::int64_t rideType, const KLBookInfoRef& info,
                            const Action& start, const Action& end, const std::optional<ValueDictionary>& friends);
    static void bookingSucceeded(const std::weak_ptr<KLBaseBookProxy>& presenter, const KLBookInfoRef& info,
                                 const std::optional<ValueDictionary>& friends, const std::shared_ptr<RideEntity>& ride,
                                 const std::optional<std::string>& message);
    void openPhoneCheck();

    std::int64_t rideType_ = 0;
    std::optional<std::string> checkCode_;
    std::shared_ptr<RideEntity> rebookRideEntity_;
    std::shared_ptr<RideEntity> sameRideEntity_;
    std::weak_ptr<KLBaseController> relatedController_;
    BookRequest blockBookRequest_;
    std::uint64_t priceSerial_ = 0;
};
using KLBaseBookProxyRef = std::shared_ptr<KLBaseBookProxy>;
