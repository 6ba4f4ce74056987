/*
 * Builds the presenter for a ride type and carries a passenger's booking from the price request to
 * the steps that follow a confirmed ride. A form's views are read into a booking info, which goes
 * out first for a price and later as the booking itself. The reply then leads to an alert, the
 * phone check, or the order screen with the friend notice and the voice note. The booking steps
 * are static and take the presenter weakly, so a booking on its way finishes without its form.
 * Shared state is small: the price serial, the stored booking block and a check code waiting to be
 * taken.
 */
#include "booking/KLBaseBookProxy.h"

#include <nlohmann/json.hpp>

#include "booking/KLAddressView.h"
#include "booking/KLBookHost.h"
#include "booking/KLBookRequest.h"
#include "booking/KLBookingWebPages.h"
#include "booking/KLCityBookFormController.h"
#include "booking/KLConfirmBookView.h"
#include "booking/KLDatePickerModel.h"
#include "booking/KLFunctionView.h"
#include "booking/KLInterCityProxy.h"
#include "booking/KLLeaveMessageController.h"
#include "booking/KLPriceView.h"
#include "booking/KLSameCityOnWorkProxy.h"
#include "booking/KLTimeView.h"
#include "booking/KLTourismProxy.h"
#include "booking/KLTransportProxy.h"
#include "booking/KLUserDefaults.h"
#include "chat/session/KLChatFriendSession.h"
#include "core/api/KLPhpClient.h"
#include "core/api/ServerReply.h"
#include "core/location/KLLocationService.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/MapPointEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/SysAdEventEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/links/KLLinks.h"
#include "shell/routing/KLAdView.h"
#include "shell/routing/KLURLHandler.h"
#include "shell/session/KLAccountFlow.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// Null and empty texts show nothing, so callers pass a server message on without checking it.
void bookToast(const std::optional<std::string>& text) {
    if (text && !text->empty()) KLNotifyView::showMessage(*text);
}

// A reply without a status has no message, which matches the callers' reading of a missing status
// as code 0.
std::optional<std::string> statusMessage(const ErrorEntityPtr& status) {
    return status ? status->message() : std::nullopt;
}

// A value that is not a string comes back as empty text, so callers have just one "missing" case
// to test.
std::string friendDicText(const ValueDictionary& dic, std::string_view key) {
    const Value value = KLFriendInfoValue(dic, key);
    if (auto text = value.stringValue()) return *text;
    return {};
}

}  // namespace

// ---- Factory ------------------------------------------------------------------------------

std::shared_ptr<KLBaseBookProxy> KLBaseBookProxy::proxyWithRideType(std::int64_t rideType,
                                                                    const std::shared_ptr<KLBaseController>& relatedController) {
    // An unlisted ride type returns null before anything is set up, so callers must check the
    // result. Type 7, for example, gives a KLInterCityProxy, while type 4 gives none.
    std::shared_ptr<KLBaseBookProxy> proxy;
    switch (rideType) {
        case 1: proxy = alloc<KLSameCityOnWorkProxy>(); break;
        case 2: proxy = alloc<KLSameCityOffWorkProxy>(); break;
        case 3: proxy = alloc<KLSameCityOtherProxy>(); break;
        case 7: proxy = alloc<KLInterCityProxy>(); break;
        case 21: proxy = alloc<KLTourismProxy>(); break;
        case 22: proxy = alloc<KLTransportProxy>(); break;
        default: return nullptr;
    }
    proxy->setRideType(rideType);
    proxy->setRelatedController(relatedController);
    // The cast yields null both for a missing controller and for one that is no KLBookHost; the
    // proxy then has neither ride. The two rides are read once, here, so a ride the host changes
    // later has to be set on the proxy again.
    if (const auto* host = dynamic_cast<const KLBookHost*>(relatedController.get())) {
        proxy->setRebookRideEntity(host->rebookRideEntity());
        proxy->setSameRideEntity(host->sameRideEntity());
    }
    return proxy;
}

// ---- Price --------------------------------------------------------------------------------

void KLBaseBookProxy::p_sendPriceRequestWithBookInfo(const KLBookInfoRef& info, Action start, Action end,
                                                     PriceAction success, Action unsupport) {
    // This return comes before the serial moves and before start runs. An incomplete form
    // therefore triggers no action at all, and a request already on its way stays the newest one.
    if (!info || !info->startLocation || !info->endLocation) return;
    // Say requests 4 and 5 are both out. The reply to 4 finds priceSerial_ at 5 and returns
    // without running end; the reply to 5 runs end and its outcome. Start has then run twice and
    // end once, so the two actions must set a state and not count calls.
    const std::uint64_t serial = ++priceSerial_;
    if (start) start();
    auto me = self<KLBaseBookProxy>();
    KLBookRequest::sendPriceRequestWithBookInfo(
        *info, rideType_,
        [me, serial, end, success, unsupport](const HTTPRequestOperationPtr&, const PriceEntityRef& price,
                                              const ErrorEntityPtr& status) {
            if (!me || serial != me->priceSerial_) return;  // an older request's reply
            if (end) end();
            // A reply without a status counts as success; the price itself is still checked below.
            const std::int32_t code = status ? status->code() : 0;
            if (code != 0) {
                // The unsupported action runs in addition to the message, so the form changes its
                // state and the user also reads the reason.
                if (code == KLBookingReplyUnsupportedArea && unsupport) unsupport();
                bookToast(statusMessage(status));
                return;
            }
            // Code 0 without a price ends the calculating state but leaves the form's earlier
            // price in place and shows nothing.
            if (price && success) success(price);
        },
        [me, serial, end](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            // Failures obey the same serial rule: an outdated request that fails must neither stop
            // the newer one's calculating state nor show its error.
            if (!me || serial != me->priceSerial_) return;
            if (end) end();
            if (error) bookToast(error->localizedDescription());
        });
}

// ---- Booking ------------------------------------------------------------------------------

void KLBaseBookProxy::p_sendBookRequestWithBookInfo(const KLBookInfoRef& info, Action start, Action end,
                                                    const std::optional<ValueDictionary>& informFriendDic) {
    if (!info) return;
    // The block below is stored in this presenter, so a strong pointer inside it would form a
    // cycle and the presenter would never be freed.
    std::weak_ptr<KLBaseBookProxy> weak = self<KLBaseBookProxy>();
    // Copied out because the block may still have to send when the presenter can no longer be
    // asked.
    const std::int64_t rideType = rideType_;
    // The block keeps the same info object for both sends. The first call passes no code and
    // leaves a code already in the info untouched; the call after the phone check writes the new
    // code and changes nothing else. A new booking replaces the stored block, so just the latest
    // one can be repeated.
    blockBookRequest_ = [weak, rideType, info, start, end, informFriendDic](const std::optional<std::string>& code) {
        if (code) info->checkCode = code;
        sendBooking(weak, rideType, info, start, end, informFriendDic);
    };
    blockBookRequest_(std::nullopt);
}

// Being static, this runs without a presenter. The weak pointer is resolved when the reply
// arrives, not when the request leaves, so closing the form in between costs the steps that need
// the presenter but not the booking.
void KLBaseBookProxy::sendBooking(const std::weak_ptr<KLBaseBookProxy>& presenter, std::int64_t rideType,
                                  const KLBookInfoRef& info, const Action& start, const Action& end,
                                  const std::optional<ValueDictionary>& friends) {
    UsageAnalytics::primary()->event("taxi_passenger_order");
    if (start) start();
    KLBookRequest::sendBookRequestWithBookInfo(
        *info, rideType,
        [presenter, info, end, friends](const HTTPRequestOperationPtr&, const RideInfoEntityRef& reply,
                                        const ErrorEntityPtr& status) {
            // End runs before the code is looked at, so the loading state is over on each path,
            // before an alert or another screen appears.
            if (end) end();
            const std::int32_t code = status ? status->code() : 0;
            auto me = presenter.lock();
            if (code == KLBookingReplyRefused) {
                auto alert = alloc<KLAlertView>();
                alert->initWithFrame(CGRectZero);
                alert->setTitle(std::string("无法预约"));
                alert->setContent(statusMessage(status).value_or(""));
                alert->setCancelText(std::string("知道了"));
                alert->setConfirmText(std::string("查看订单"));
                // The tag is how alertDissmissedBy recognises this alert among others that may
                // report to the same delegate.
                alert->setTag(kRefusedAlertTag);
                alert->setAlertDelegate(me);
                alert->show();
                return;
            }
            if (code != 0) {
                bookToast(statusMessage(status));
                // The message is shown first and stays the only reaction when the presenter is
                // gone, because there is then no delegate to receive the code.
                if (code == KLBookingReplyPhoneCheck && me) me->openPhoneCheck();
                return;
            }
            // The ride may be null here although the booking was accepted; bookingSucceeded deals
            // with that case.
            bookingSucceeded(presenter, info, friends, reply ? reply->ride : nullptr, statusMessage(status));
        },
        [end](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            if (end) end();
            if (error) bookToast(error->localizedDescription());
        });
}

// The order matters. Steps that need no ride come first, so they also happen when the reply lacks
// one; the navigation, the friend notice and the voice note all need the ride's id and come after
// the check.
void KLBaseBookProxy::bookingSucceeded(const std::weak_ptr<KLBaseBookProxy>& presenter, const KLBookInfoRef& info,
                                       const std::optional<ValueDictionary>& friends, const std::shared_ptr<RideEntity>& ride,
                                       const std::optional<std::string>& message) {
    UsageAnalytics::primary()->event("taxi_passenger_order_success");
    // A goods delivery booked from a commute form is no commute: its count (none) is not kept.
    if ((info->rideType == KLRideTypeToWork || info->rideType == KLRideTypeFromWork) &&
        info->rideCategory != KLRideCategoryGoods && info->personCount >= 1) {
        // The guard above keeps a count of 0 from replacing a usable stored value. A commute
        // booked for 2 stores 2; a goods booking made from the same form leaves the earlier
        // number.
        KLUserDefaults::sharedUserDefaults()->setLastOnOffWorkPersonCount(info->personCount);
    }
    bookToast(message);
    // A key that was never set reads as 0, so the report goes out only after something has stored
    // 1.
    if (NSUserDefaults::standardUserDefaults()->integerForKey("customReport") == 1) {
        ApplicationUtils::updateCurrentInfo(std::string("action_confirm_book"));
    }
    // An id of 0 is treated like a missing ride, since neither the order screen nor the note could
    // refer to it. The user has already seen the message and stays on the current screen.
    if (!ride || ride->_id == 0) {
        platform::log::warn("booking: the server confirmed a booking without its ride");
        return;
    }
    const auto rideId = static_cast<std::int32_t>(ride->_id);
    auto entry = KLLinks::orderScreen({.rideId = std::to_string(rideId), .role = 1});
    if (auto root = KLURLHandler::rootNavigationController(); root && entry) {
        // The whole stack is replaced in one step: [home, form, picker] becomes [home, order], so
        // going back from the order leads home and not to the form just sent. An empty stack
        // becomes [order]. Without an order screen the stack is left alone, yet the notice and the
        // note are still sent.
        std::vector<UIViewControllerRef> stack;
        if (!root->viewControllers().empty()) stack.push_back(root->viewControllers().front());
        stack.push_back(entry);
        root->setViewControllers(stack, true);
    }
    p_notifyFriendWithDict(friends, ride);
    auto me = presenter.lock();
    // The presenter is handed over weakly, so an upload that takes a while does not keep it alive.
    p_updateVoiceRecordWithBookInfo(*info, rideId, me ? std::weak_ptr<NSObject>(me) : std::weak_ptr<NSObject>());
}

// Needs the host's navigation controller. If the host is closed or stands outside one, nothing
// opens and the stored booking block stays where it is.
void KLBaseBookProxy::openPhoneCheck() {
    auto navigation = hostNavigation();
    if (!navigation) return;
    auto board = UIStoryboard::storyboardWithName(KLCheckCodeController::kStoryboardName, nullptr);
    // The cast covers both a missing storyboard and a scene of another class; either gives null,
    // and the check below ends the attempt.
    auto screen = std::dynamic_pointer_cast<KLCheckCodeController>(board ? board->instantiateViewControllerWithIdentifier(KLCheckCodeController::kSceneIdentifier)
                                                                         : nullptr);
    if (!screen) return;
    screen->setTitle("验证手机");
    screen->setType(kCheckCodeTypeBooking);
    screen->setCheckDelegate(self<KLBaseBookProxy>());
    navigation->pushViewController(screen, true);
}

void KLBaseBookProxy::checkCodeFinished(const std::shared_ptr<KLCheckCodeController>&, const std::string& code) {
    auto keep = self<KLBaseBookProxy>();  // the pop below takes the host and its form away
    // This copy is separate from the resend below, which gets the code as its argument. It stays
    // until p_takeCheckCode moves it into the next booking info.
    checkCode_ = code;
    if (auto root = KLURLHandler::rootNavigationController()) root->popToRootViewControllerAnimated(true);
    if (!blockBookRequest_) return;
    // The block is taken out and the member cleared before the call, so one phone check sends at
    // most one booking. A second call of this method would find no block and only pop the screens.
    // The explicit null is needed because a moved-from std::function is left in an unspecified
    // state.
    auto resend = std::move(blockBookRequest_);
    blockBookRequest_ = nullptr;
    resend(code);
}

void KLBaseBookProxy::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // Only index 1 of the refusal alert leads to the first screen. With another answer the form
    // stays as the user filled it.
    if (!alert || alert->tag() != kRefusedAlertTag || index != 1) return;
    if (auto root = KLURLHandler::rootNavigationController()) root->popToRootViewControllerAnimated(true);
}

// ---- Banner -------------------------------------------------------------------------------

void KLBaseBookProxy::p_sendAdRequestWithSuccess(AdSuccess success, Action failure) {
    // An error, a code other than 0, a list that is missing or no array, and an empty list all end
    // in failure, so success always receives a real first element. The order of the tests matters:
    // reading an absent key from a const nlohmann object is undefined, so contains comes before
    // the index.
    KLBookRequest::sendAdRequestWithRideType(rideType_, [success, failure](const NSErrorPtr& error, const std::optional<Json>& reply) {
        if (!error && reply && ServerReply::code(reply) == 0 && reply->contains("list") && (*reply)["list"].is_array() &&
            !(*reply)["list"].empty()) {
            if (success) success((*reply)["list"][0]);
            return;
        }
        if (failure) failure();
    });
}

// ---- After the booking ----------------------------------------------------------------------

void KLBaseBookProxy::p_notifyFriendWithDict(const std::optional<ValueDictionary>& dict, const std::shared_ptr<RideEntity>& ride) {
    if (!dict || !ride) return;
    const std::string friendCid = friendDicText(*dict, "cid");
    if (friendCid.empty()) return;  // no friend chosen: nobody to tell
    auto session = alloc<KLChatFriendSession>();
    session->init();
    // The loaded user entity is preferred; the login's cid steps in while that entity is missing
    // or has no cid.
    if (auto user = GlobalObj::userInfoEntity(); user && !user->cid.empty()) session->setSenderCID(user->cid);
    else session->setSenderCID(KLAuth::userCid().value_or(""));
    session->setReceiverCID(friendCid);
    session->setReceiverLogourl(friendDicText(*dict, "logourl"));
    session->setReceiverName(friendDicText(*dict, "name"));
    session->setReceiverGender(KLFriendInfoValue(*dict, "gender").integerValue());
    session->setRideEntity(ride);
    std::optional<std::string> inserted;
    // An absent key leaves the value unset, while a key whose value is not a string gives empty
    // text. The key comes from p_inviteFriendDic, where it holds the id of the driver's ride, so
    // an ordinary friend notice goes without it.
    if (dict->contains("insertID")) inserted = (*dict)["insertID"].stringValue().value_or("");
    // A ride without one of its points still produces a card; that address is simply passed as
    // unset.
    const std::string card = KLChatFriendSession::rideInfoJson(
        std::to_string(static_cast<std::int32_t>(ride->_id)), ride->plan_start_time,
        ride->from_poi ? std::optional<std::string>(ride->from_poi->short_address) : std::nullopt,
        ride->to_poi ? std::optional<std::string>(ride->to_poi->short_address) : std::nullopt, inserted);
    // The card goes first, so the friend sees the trip before the words about it. The success
    // notice is given to the second message alone, so it is requested once for the pair.
    session->sendMessage(card, KLChatMessageStyleTripCard, std::nullopt);
    session->sendMessage((*dict)["message"].stringValue().value_or(""), KLChatMessageStyleText, std::string("通知拼友成功"));
}

void KLBaseBookProxy::p_updateVoiceRecordWithBookInfo(const KLBookInfo& info, std::int32_t rideID,
                                                      const std::weak_ptr<NSObject>& sender) {
    // A note that already has an address wins over a recording and needs no upload. An empty
    // address counts as none and falls through to the recording; with neither, no request is sent.
    if (info.voiceURL && !info.voiceURL->empty()) {
        p_updateVoiceRecordWithURL(info.voiceURL, rideID, info.needSetPersonal, sender);
        return;
    }
    if (!info.voiceRecord) return;
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("duration_seconds", std::int64_t{info.durationCount});
    params.set("data", *info.voiceRecord);
    // Copied because info is only a reference and may be gone by the time the upload answers.
    const bool needSetPersonal = info.needSetPersonal;
    KLPhpClient::upload(
        kUploadVoiceMessagePath, params,
        [rideID, needSetPersonal, sender](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // Only a stored note can be attached: a reply without its address is a failed upload.
            if (error || !reply || ServerReply::code(reply) != 0) return;
            // An address that is absent or no string turns into empty text here, so the next line
            // has a single case to refuse.
            const auto url = reply->contains("url") && (*reply)["url"].is_string() ? (*reply)["url"].get<std::string>() : "";
            if (url.empty()) return;
            p_updateVoiceRecordWithURL(url, rideID, needSetPersonal, sender);
        },
        KLPhpClient::UploadAMR);
}

// The optional decides between two requests: with a url the note is set on the ride, without one
// the ride's note is removed. Passing no url is therefore an action of its own and not a way to
// skip the call.
void KLBaseBookProxy::p_updateVoiceRecordWithURL(const std::optional<std::string>& url, std::int32_t rideID,
                                                 bool needSetPersonal, const std::weak_ptr<NSObject>& sender) {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("ride_id", std::int64_t{rideID});
    if (url) params.set("url", *url);
    KLPhpClient::request(
        url ? kSetRideVoiceMessagePath : kRemoveRideVoiceMessagePath, params,
        [sender](const NSErrorPtr&, const std::optional<Json>&) {
            // The sender is resolved when the reply arrives; if it is gone by then, the
            // notification is posted with a null object.
            NSNotificationCenter::defaultCenter()->postNotificationName(kSetNeedsUpdateNotification, sender.lock());
        },
        [](const NSErrorPtr&, const std::optional<Json>&) { KLNotifyView::showMessage("语音留言设置失败"); });
    // The personal note is requested at once, without waiting for the ride's reply, so either can
    // succeed without the other. A removal never touches it. Its failure is silent, while its
    // success syncs the current user.
    if (!needSetPersonal || !url) return;
    ValueDictionary personal;
    personal.set("user_cid", KLAuth::userCid().value_or(""));
    personal.set("url", *url);
    KLPhpClient::request(kSetPersonalVoiceMessagePath, personal,
                         [](const NSErrorPtr&, const std::optional<Json>&) { KLUser::currentUser()->sync(); }, nullptr);
}

KLLocationRef KLBaseBookProxy::p_mapPoint2Location(const std::shared_ptr<MapPointEntity>& point) {
    // The result is never null, which p_ridePlaces relies on when it sets the city name without a
    // check.
    if (!point) return KLLocation::initWithCoordinate(CLLocationCoordinate2DMake(0, 0));
    auto location = KLLocation::initWithCoordinate(point->coordinate());
    location->setAddress(point->long_address);
    location->setShort_address(point->short_address);
    // Without a city the point keeps its coordinate and addresses, and the city fields stay as the
    // new location has them.
    if (point->city) {
        location->setCity(point->city->city_name);
        location->setBaiduCityId(point->city->baidu_city_id);
    }
    return location;
}

// ---- Shared pieces of the presenters ------------------------------------------------------

std::shared_ptr<UINavigationController> KLBaseBookProxy::hostNavigation() const {
    // The host is held weakly, so this gives null once the form is closed, and callers have to
    // expect that.
    auto host = relatedController();
    return host ? host->navigationController() : nullptr;
}

void KLBaseBookProxy::p_push(const std::shared_ptr<UIViewController>& screen) const {
    if (auto navigation = hostNavigation(); navigation && screen) navigation->pushViewController(screen, true);
}

void KLBaseBookProxy::p_presentInNavigation(const std::shared_ptr<UIViewController>& root) const {
    auto host = relatedController();
    if (!host || !root) return;
    auto navigation = alloc<KLBaseNavigationController>();
    navigation->initWithRootViewController(root);
    host->presentViewController(navigation, true, nullptr);
}

void KLBaseBookProxy::p_openLocationPicker(const std::shared_ptr<KLAddressView>& view) const {
    if (!view) return;
    // With neither side selected this stays null, and the picker opens without a default place.
    KLLocationRef at;
    if (view->selectedAddressType() == KLAddressView::AddressStart) at = view->startLocation();
    else if (view->selectedAddressType() == KLAddressView::AddressEnd) at = view->endLocation();
    auto picker = alloc<KLLocateSearchController>();
    picker->init();
    picker->setDefaultLocation(at);
    picker->setSearchDelegate(view);
    p_push(picker);
}

void KLBaseBookProxy::p_openWebPage(const std::string& path) const { KLBookingWebPages::open(hostNavigation(), path); }

bool KLBaseBookProxy::p_checkCurrentLocation() {
    auto service = KLLocationService::defaultService();
    // A known location is enough by itself; the authorisation is only looked at to choose which
    // explanation to show.
    if (service->currentLocation()) return true;
    // The comparison relies on CoreLocation's order: not determined 0, restricted 1, denied 2,
    // always 3, when in use 4. Denied (2) gets the alert; when in use (4) is authorised but has no
    // fix yet, so it gets the toast.
    if (service->authorizationStatus() < kCLAuthorizationStatusAuthorizedAlways) {
        auto alert = alloc<KLAlertView>();
        alert->initWithFrame(CGRectZero);
        alert->setContent(ApplicationUtils::alertMessageWithLocation());
        alert->show();
    } else {
        KLNotifyView::showMessage(kNoGPSFixMessage);
    }
    return false;
}

bool KLBaseBookProxy::p_checkLoggedIn() const {
    if (KLAuth::isLoggedIn()) return true;
    auto host = relatedController();
    auto board = UIStoryboard::storyboardWithName(KLAccountFlow::kStoryboardName, nullptr);
    auto login = board ? board->instantiateInitialViewController() : nullptr;
    if (host && login) host->presentViewController(login, true, nullptr);
    // False also after the login screen was opened: the caller's action stops here and is not
    // resumed from this method after the login.
    return false;
}

void KLBaseBookProxy::p_bookUnderLoading(const KLBookInfoRef& info, const std::shared_ptr<KLFunctionView>& functionView) {
    auto host = relatedController();
    // Only the view is captured, and weakly. When the phone check has closed the form and the
    // booking is sent again, both actions find no view and do nothing.
    std::weak_ptr<UIView> content = host ? host->contentView() : nullptr;
    p_sendBookRequestWithBookInfo(
        info,
        [content] {
            if (auto view = content.lock()) UIView_Loading::showLoading(view);
        },
        [content] {
            if (auto view = content.lock()) UIView_Loading::hideLoading(view);
        },
        functionView ? functionView->informFriendDic() : std::nullopt);
}

void KLBaseBookProxy::p_fillFunctionChoices(KLBookInfo& info, const std::shared_ptr<KLFunctionView>& functionView,
                                            bool withRecording) {
    if (!functionView) return;
    info.initiatorComment = functionView->initiatorComment();
    info.informFriendDic = functionView->informFriendDic();
    // Without withRecording the info keeps whatever recording it already had; the other choices
    // are overwritten in either case.
    if (withRecording) info.voiceRecord = functionView->voiceMessage();
    info.durationCount = static_cast<std::int32_t>(functionView->duration());
    info.voiceURL = functionView->voiceURL();
    info.needSetPersonal = functionView->needSetPersonal();
}

void KLBaseBookProxy::p_sendFormPriceRequest(const KLBookInfoRef& info, const UIViewRef& container,
                                             const std::shared_ptr<KLConfirmBookView>& confirm,
                                             const std::shared_ptr<KLPriceView>& price, Action after) {
    std::weak_ptr<UIView> weakContainer = container;
    std::weak_ptr<KLConfirmBookView> weakConfirm = confirm;
    std::weak_ptr<KLPriceView> weakPrice = price;
    // Hidden before the request method checks its input. If an end is missing, start never runs
    // and the panel stays hidden, so a form without both places offers nothing to confirm.
    if (container) container->setHidden(true);
    p_sendPriceRequestWithBookInfo(
        info,
        [weakContainer, weakConfirm] {
            if (auto view = weakContainer.lock()) view->setHidden(false);
            if (auto button = weakConfirm.lock()) button->startLoading();
        },
        [weakConfirm] {
            if (auto button = weakConfirm.lock()) button->stopLoading();
        },
        [weakConfirm, weakPrice, after](const PriceEntityRef& entity) {
            auto panel = weakPrice.lock();
            // A price is an answer for a served area: the not-served state of an earlier
            // reply ends, and the booking can be confirmed again.
            if (panel && panel->isUnsupported()) panel->setIsUnsupported(false);
            if (auto button = weakConfirm.lock()) button->setHidden(false);
            // The price is set before `after` runs, because `after` may read the panel: the city
            // form's callback looks at its tip rules.
            if (panel) panel->setPriceEntity(entity);
            if (after) after();
        },
        [weakConfirm, weakPrice] {
            // The button stays hidden until a later request brings a price. Other codes and
            // network errors do not come here, so they leave the panel and the button's visibility
            // as they were.
            if (auto panel = weakPrice.lock()) panel->setIsUnsupported(true);
            if (auto button = weakConfirm.lock()) button->setHidden(true);
        });
}

void KLBaseBookProxy::p_configureFunctionView(const std::shared_ptr<KLFunctionView>& functionView,
                                              const std::shared_ptr<KLPriceView>& priceView, std::function<bool()> multiRide,
                                              std::function<bool()> roundway, bool needShowLeaveMessage) {
    if (!functionView) return;
    functionView->setHidden(true);
    functionView->setNeedShowLeaveMessage(needShowLeaveMessage);
    // The blocks below are stored in the function bar. Holding the bar itself strongly would be a
    // cycle, and holding the presenter or the panel would tie their lives to it.
    std::weak_ptr<KLBaseBookProxy> weak = self<KLBaseBookProxy>();
    std::weak_ptr<KLFunctionView> weakBar = functionView;
    std::weak_ptr<KLPriceView> weakPrice = priceView;
    functionView->setBlockThanksFeeSetted([weakBar, weakPrice, multiRide, roundway](double fee) {
        auto bar = weakBar.lock();
        auto panel = weakPrice.lock();
        if (!panel) return;
        panel->setThanksfee(fee);
        // The fee is read back from the panel instead of reusing the argument, so the bar shows
        // the value the panel really holds.
        if (bar) bar->updateThanksFee(static_cast<long>(panel->thanksfee()));
        // The flags are asked for at each fee change, so a later switch of the form counts. A form
        // without one of these choices passes no function, which means false.
        panel->updatePriceWithMultiRide(multiRide ? multiRide() : false, roundway ? roundway() : false);
    });
    functionView->setBlockAtFriendsTouched([weak, weakBar] {
        auto me = weak.lock();
        auto bar = weakBar.lock();
        if (!me || !bar) return;
        auto chooser = KLLinks::friendPicker({.delegate = bar, .selected = bar->informFriendDic()});
        if (chooser) me->p_presentInNavigation(chooser);
    });
    functionView->setBlockThanksFeeTouched([weak, weakBar, weakPrice] {
        auto me = weak.lock();
        auto bar = weakBar.lock();
        if (me && bar) bar->showPickerWithType(me->rideType(), weakPrice.lock());
    });
    functionView->setBlockSetMessageTouched([weak, weakBar] {
        auto me = weak.lock();
        auto bar = weakBar.lock();
        if (!me || !bar) return;
        auto editor = alloc<KLLeaveMessageController>();
        editor->initWithRideTypeAsDriver(me->rideType(), false);
        editor->setMsg(bar->initiatorComment().value_or(""));
        // A recording on the bar goes to the editor as data; the address is used only when there
        // is no recording. With neither, the second call opens the editor with no note.
        if (!bar->voiceMessage() && bar->voiceURL()) editor->setVoiceURLDuration(bar->voiceURL(), bar->duration());
        else editor->setVoiceDuration(bar->voiceMessage(), bar->duration());
        editor->setDelegate(bar);
        me->p_presentInNavigation(editor);
    });
}

void KLBaseBookProxy::p_configureAdView(const std::shared_ptr<KLAdView>& adView, std::function<void(CGFloat height)> setHeight) {
    if (!adView) return;
    std::weak_ptr<KLAdView> weakAd = adView;
    std::weak_ptr<KLBaseBookProxy> weak = self<KLBaseBookProxy>();
    // The height is set only once an ad has arrived, so without one the form keeps the layout it
    // had. The null failure action makes a failed request silent.
    p_sendAdRequestWithSuccess(
        [weakAd, setHeight](const Json& ad) {
            auto view = weakAd.lock();
            if (!view) return;
            view->setAdEntity(SysAdEventEntity::fromDictionary(ad));
            if (setHeight) setHeight(50);
        },
        nullptr);
    adView->setBlockAdTouched([weak](const std::shared_ptr<UIViewController>& page) {
        if (auto me = weak.lock()) me->p_push(page);
    });
}

std::string KLBaseBookProxy::p_freshPlanStartTime(const RideEntity& ride) {
    // The advance comes from the ride's own type, but the replacement is calculated for
    // KLRideTypeOtherSameCity whatever that type is. With an advance of 30 minutes at 10:00, a
    // departure at 11:00 is kept and one at 10:10 is replaced.
    auto rules = KLDatePickerModel::modelWithRideType(ride.type);
    if (KLPlanTimeIsAhead(ride.plan_start_time, rules->minutesInAdvance())) return ride.plan_start_time;
    return rules->calculatePlanStartTimeByRideType(KLRideTypeOtherSameCity);
}

std::pair<KLLocationRef, KLLocationRef> KLBaseBookProxy::p_ridePlaces(const RideEntity& ride) {
    auto start = p_mapPoint2Location(ride.from_poi);
    auto end = p_mapPoint2Location(ride.to_poi);
    // The name is set for each end from that end's own point, and is empty when the point or its
    // city is missing.
    start->setKeloCityName(ride.from_poi && ride.from_poi->city ? ride.from_poi->city->city_name : std::string());
    end->setKeloCityName(ride.to_poi && ride.to_poi->city ? ride.to_poi->city->city_name : std::string());
    return {start, end};
}

ValueDictionary KLBaseBookProxy::p_inviteFriendDic(const RideEntity& ride) {
    auto driver = alloc<KLRealmUserInfo>();
    driver->init();
    driver->setEntityWithUserInfoEntity(ride.driver_user_info);
    ValueDictionary dic;
    dic.set("selectFriendInfo", Value(std::static_pointer_cast<NSObject>(driver)));
    // p_notifyFriendWithDict reads this id back and puts it into the trip card, next to the id of
    // the newly booked ride.
    dic.set("insertID", std::to_string(ride._id));
    dic.set("message", kInviteDriverMessage);
    return dic;
}

KLBookInfoRef KLBaseBookProxy::p_cityFormBookInfo(const KLCityBookFormController& form) {
    auto info = alloc<KLBookInfo>();
    const auto& persons = form.personCountView();
    info->startLocation = form.addressView()->startLocation();
    info->endLocation = form.addressView()->endLocation();
    info->personCount = persons->personCount();
    info->thanksFee = form.priceView()->thanksfee();
    info->rideType = rideType_;
    // The category and isMultiRide below come from the same switch and have to agree, so change
    // them together.
    info->rideCategory = persons->isMultiRide() ? KLRideCategoryMultiRide : KLRideCategoryPlain;
    info->planStartTime = form.timeView()->planStartTime();
    // Without a price the suggestion is 0, so an info can be built before the first price has
    // arrived.
    info->suggestPrice = form.priceView()->priceEntity() ? form.priceView()->priceEntity()->suggest_price : 0;
    info->timeType = form.timeView()->timeType();
    // Building an info uses up the waiting code: a second call in a row gets none. That makes this
    // method more than a plain read of the form.
    info->checkCode = p_takeCheckCode();
    info->isMultiRide = persons->isMultiRide();
    p_fillFunctionChoices(*info, form.functionView(), true);
    return info;
}

void KLBaseBookProxy::p_sendCityFormPriceRequest(const KLBookInfoRef& info, const std::shared_ptr<KLCityBookFormController>& form) {
    if (!form) return;
    std::weak_ptr<KLCityBookFormController> weakForm = form;
    p_sendFormPriceRequest(info, form->containerView(), form->confirmBookView(), form->priceView(), [weakForm] {
        auto ui = weakForm.lock();
        if (!ui) return;
        // All four conditions are checked again after each price. With the time and both ends set
        // but no person count, the bar is hidden, even if an earlier price had shown it.
        const bool complete = ui->priceView()->tipInfoEntity() && ui->timeView()->isTimeSetted() &&
                              ui->addressView()->isAllAddressSetted() && ui->personCountView()->isPersonCountSetted();
        ui->functionView()->setHidden(!complete);
    });
}

void KLBaseBookProxy::p_fillFormFromRide(RideEntity& ride, const std::shared_ptr<KLTimeView>& timeView,
                                         const std::shared_ptr<KLAddressView>& addressView,
                                         const std::shared_ptr<KLPersonCountView>& personCountView,
                                         const std::shared_ptr<KLFunctionView>& functionView,
                                         const std::shared_ptr<KLPriceView>& priceView) {
    // This writes into the caller's ride, so a stale departure is replaced there too, and the time
    // view below receives the corrected value.
    ride.plan_start_time = p_freshPlanStartTime(ride);
    const auto [start, end] = p_ridePlaces(ride);
    addressView->setStartLocation(start);
    addressView->setEndLocation(end);
    functionView->setInitiatorComment(ride.origin_initiator_comment);
    priceView->setThanksfee(ride.thanksFee());
    // Must follow the line above, since the bar takes its fee from the panel.
    functionView->updateThanksFee(static_cast<long>(priceView->thanksfee()));
    if (personCountView) {
        personCountView->setPersonCount(ride.person_num);
        // The ride counts as shared when it carries a multi-ride price; the flag is derived from
        // that alone.
        personCountView->setIsMultiRide(ride.mride_price_info != nullptr);
    }
    timeView->setPlanStartTime(ride.plan_start_time);
    timeView->setTimeType(ride.time_type);
    p_fillVoiceFromRide(ride, functionView);
}

void KLBaseBookProxy::p_fillVoiceFromRide(const RideEntity& ride, const std::shared_ptr<KLFunctionView>& functionView) {
    const bool hasVoice = ride.voice_msg && !ride.voice_msg->url.empty();
    // Both values are written each time, so a ride without a note clears one left on the bar from
    // before. A note with an empty address counts as no address.
    functionView->setVoiceURL(hasVoice ? std::optional<std::string>(ride.voice_msg->url) : std::nullopt);
    functionView->setDuration(ride.voice_msg ? ride.voice_msg->duration_seconds : 0);
}
