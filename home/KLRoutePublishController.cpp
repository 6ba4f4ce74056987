/*
 * Builds the publishing form in code, collects a route from its field views and sends it.
 * configViews creates the views once and relayout places them, a second time when a banner
 * arrives. A tap on the button passes through checkPublishInfo, the certification test, publish,
 * routeParams and sendRoute in that order; an accepted route then goes on to the order list and
 * the two voice steps. Derived forms swap the fields through virtual hooks, so the time and
 * address views may be null and are tested before use, while the message row and the button come
 * from configViews itself.
 */
#include "home/KLRoutePublishController.h"

#include <nlohmann/json.hpp>

#include "booking/KLAddressView.h"
#include "booking/KLTimeView.h"
#include "core/api/KLPhpClient.h"
#include "core/location/KLLocationService.h"
#include "core/model/SysAdEventEntity.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/ScreenOpening.h"
#include "home/KLMessageLeaveView.h"
#include "home/KLRouteRequestManager.h"
#include "home/RoutePublishParams.h"
#include "map/KLLocateSearchController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLScreenNames.h"
#include "shell/routing/KLAdView.h"
#include "ui/controls/UIButton+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"

KELO_CLASS(KLRoutePublishController) {}

namespace {

constexpr CGFloat kRouteFormBlockTop = 10;
constexpr CGFloat kRouteFormButtonGap = 25;

UIColorRef routeFormOrange() { return UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1); }

// The constant exists for its initialiser, which registers the scene's factory during static
// initialisation; the value itself is not read.
[[maybe_unused]] const bool kRoutePublishSceneRegistered = [] {
    platform::registerStoryboard(kKLBookDriverHomeScenes).scene("KLRoutePublishController", [] {
        return alloc<KLRoutePublishController>();
    });
    return true;
}();

// Without a user id this gives an empty string, so requests built with it still carry the
// "user_cid" key.
std::string routeFormCid() { return KLAuth::userCid().value_or(""); }

}  // namespace

void KLRoutePublishController::initFromStoryboard() {
    KLBaseController::initFromStoryboard();
    // Has to be set before the view loads, as configViews picks the default time by type. The call
    // writes 3 each time, so a derived form with another type must set its own after calling this.
    type_ = 3;
}

void KLRoutePublishController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // The row is created in here, so it can be hidden only afterwards.
    configViews();
    messageLeaveView_->setHidden(true);
}

void KLRoutePublishController::viewDidAppear(bool animated) {
    // This also runs on each return to the form, for example from a pushed location picker, so a
    // visible row is asked for its hint again.
    KLBaseController::viewDidAppear(animated);
    // A row shown while the form was built gets its hint once the form is on screen.
    if (messageLeaveView_ && !messageLeaveView_->isHidden()) messageLeaveView_->showPopoverView();
}

// ---- The scene ----

void KLRoutePublishController::buildFields(const UIViewRef& block) {
    // The width comes from the block, which is why configViews gives the block its frame before
    // calling this.
    const CGFloat width = block->bounds().size.width;
    timeView_ = alloc<KLTimeView>();
    timeView_->initWithFrame(CGRectMake(0, 0, width, kRowHeight));
    timeView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    block->addSubview(timeView_);
    addressView_ = alloc<KLAddressView>();
    addressView_->initWithFrame(CGRectMake(0, kRowHeight, width, 2 * kRowHeight));
    addressView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    block->addSubview(addressView_);
}

// Three rows of 45 make 135: the time field from 0 to 45 and the address pair from 45 to 135. The
// message row starts at this height, so a form that builds other fields must return the height
// they really take, or the row overlaps them or leaves a gap.
CGFloat KLRoutePublishController::fieldsHeight() const { return 3 * kRowHeight; }

UIViewRef KLRoutePublishController::lineAnchor() const { return timeView_; }

// For another type the empty name makes publish skip the analytics call.
std::string KLRoutePublishController::publishEvent() const { return type_ == 3 ? "d_release_route_other" : ""; }

// Places everything from adHeight_, so it can be run again whenever that changes. With the base
// fields and no banner the block starts at 10, is 180 high and ends at 190, which puts the button
// at 215. With a 50 point banner the block starts at 60 and the button at 265. The block and the
// button must exist already.
void KLRoutePublishController::relayout() {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    if (adView_) adView_->setFrame(CGRectMake(0, 0, width, adHeight_));
    const CGFloat blockTop = adHeight_ + kRouteFormBlockTop;
    // Room for the message row is always included, so the button does not jump when the row shows
    // or hides.
    block_->setFrame(CGRectMake(0, blockTop, width, fieldsHeight() + kRowHeight));
    if (line_) {
        if (auto anchor = lineAnchor()) {
            // The anchor lies inside the block but the line is a child of the content view, so the
            // position is converted. The block must have its new frame by now: with no banner the
            // time field's lower edge, 45, becomes 55 here.
            const CGRect under = anchor->convertRectToView(anchor->bounds(), content);
            line_->setFrame(CGRectMake(20, CGRectGetMaxY(under), width - 40, 0.5));
        }
    }
    publishBtn_->setFrame(CGRectMake(15, CGRectGetMaxY(block_->frame()) + kRouteFormButtonGap, width - 30, kRowHeight));
}

void KLRoutePublishController::configViews() {
    auto content = contentView();
    content->setBackgroundColor(UIColor::colorWithRed(245.0 / 255, 245.0 / 255, 245.0 / 255, 1));
    const CGFloat width = content->bounds().size.width;

    adView_ = alloc<KLAdView>();
    // Zero height until an ad has been accepted, so an empty slot takes no room.
    adView_->initWithFrame(CGRectMake(0, 0, width, 0));
    adView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(adView_);

    block_ = alloc<UIView>();
    block_->initWithFrame(CGRectMake(0, kRouteFormBlockTop, width, fieldsHeight() + kRowHeight));
    block_->setBackgroundColor(UIColor::whiteColor());
    block_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(block_);
    buildFields(block_);

    // The form owns the views that keep these blocks. A strong capture would make a cycle and the
    // form would never be released.
    std::weak_ptr<KLRoutePublishController> weak = weakSelf<KLRoutePublishController>();
    // 1. The departure: the type's picker without the time-type row; every change may show the
    // message row; a fresh form shows the type's default time.
    if (timeView_) {
        timeView_->setBlockTimeTouched([weak] {
            if (auto self = weak.lock()) self->timeView_->showPickerWithRideType(self->type_, false);
        });
        timeView_->setBlockTimeChanged([weak] {
            if (auto self = weak.lock()) self->showMessageLeaveViewIfNeeded();
        });
        timeView_->updateDefaultPlanTimeWithType(type_);
    }
    // 2. The line under the time field.
    if (lineAnchor()) {
        line_ = alloc<UIView>();
        line_->initWithFrame(CGRectZero);
        line_->setBackgroundColor(UIColor::colorWithRed(236.0 / 255, 236.0 / 255, 236.0 / 255, 1));
        line_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        content->addSubview(line_);
    }
    // 3, 4. The two places: the picker opens at the start; the start is the device's place.
    if (addressView_) {
        addressView_->setBlockAddressTouched([weak] {
            // The address view is the picker's delegate, so a chosen place goes to it and not to
            // the form, which reacts through the location block below.
            if (auto self = weak.lock()) self->pushLocatePicker(self->addressView_->startLocation(), self->addressView_);
        });
        addressView_->setBlockLocationChanged([weak] {
            if (auto self = weak.lock()) self->showMessageLeaveViewIfNeeded();
        });
        // Only an empty start is filled; one that is already set stays.
        if (!addressView_->startLocation()) addressView_->setStartLocation(KLLocationService::defaultService()->currentLocation());
    }
    // 5. The message row.
    messageLeaveView_ = alloc<KLMessageLeaveView>();
    messageLeaveView_->initWithFrame(CGRectMake(0, fieldsHeight(), width, kRowHeight));
    messageLeaveView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    block_->addSubview(messageLeaveView_);
    messageLeaveView_->setBlockMessageLeaveTouch([weak] {
        if (auto self = weak.lock()) self->openMessageEditor();
    });
    // 6. The publish button.
    publishBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    publishBtn_->setBackgroundColor(routeFormOrange());
    publishBtn_->setTitle("公开行程", UIControlStateNormal);
    publishBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    publishBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    publishBtn_->layer()->setCornerRadius(4);
    publishBtn_->setClipsToBounds(true);
    publishBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    publishBtn_->addTarget(self<NSObject>(), SEL("publishRoute", &KLRoutePublishController::publishRoute),
                           UIControlEventTouchUpInside);
    content->addSubview(publishBtn_);
    // Must come after all the views are made, since relayout uses the block and the button without
    // a test, and the line has had an empty frame until now.
    relayout();
    // 7. The banner.
    configureAdView();
}

void KLRoutePublishController::pushLocatePicker(const std::shared_ptr<KLLocation>& at,
                                                const std::shared_ptr<LocateSearchDelegate>& delegate) {
    auto picker = alloc<KLLocateSearchController>();
    picker->init();
    // Set before the push, so the picker has its place when its view loads. Without a place the
    // picker is left as init made it.
    if (at) picker->setDefaultLocation(at);
    picker->setSearchDelegate(delegate);
    if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

// ---- The banner ----

ValueDictionary KLRoutePublishController::adParams() const {
    ValueDictionary params;
    params.set("role", 2);
    // Without a user the key is left out altogether, unlike the route requests, which send an
    // empty one.
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    params.set("ad_type", "driver_search");
    return params;
}

// Needs adView_ to exist. The reply may come after the form has gone, so both blocks hold it
// weakly and do nothing then.
void KLRoutePublishController::configureAdView() {
    std::weak_ptr<KLRoutePublishController> weak = weakSelf<KLRoutePublishController>();
    KLPhpClient::request("/Menu/getSysEventList", adParams(), [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto self = weak.lock();
        // Each early return here leaves adHeight_ at 0 and the layout as it was. The code is
        // compared as an optional, so a reply without a code is not taken for success.
        if (!self || error || !reply || ServerReply::code(*reply) != std::optional<std::int32_t>(0)) return;
        const Json* list = platform::jsonMember(*reply, "list");
        if (!list || !list->is_array() || list->empty()) return;
        // Only the first entry is tried; if it cannot be read, the later ones are not looked at.
        auto ad = SysAdEventEntity::fromDictionary(list->front(), nullptr);
        if (!ad) return;
        self->adView_->setAdEntity(ad);
        // The height must change before relayout, which reads it to move the block, the line and
        // the button down by 50.
        self->adHeight_ = kAdSlotHeight;
        self->relayout();
    });
    adView_->setBlockAdTouched([weak](const std::shared_ptr<UIViewController>& page) {
        auto self = weak.lock();
        if (!self || !page) return;
        if (auto navigation = self->navigationController()) navigation->pushViewController(page, true);
    });
}

// ---- The message row ----

bool KLRoutePublishController::hasCompleteNecessaryInfo() const {
    // A form lacking either view gets false here, so it has to override this for its message row
    // to appear.
    return timeView_ && timeView_->isTimeSetted() && addressView_ && addressView_->isAllAddressSetted();
}

void KLRoutePublishController::showMessageLeaveViewIfNeeded() {
    // The time and address blocks are installed before the row is created, so a default filled in
    // during configViews may arrive here with no row yet.
    if (!messageLeaveView_) return;
    const bool complete = hasCompleteNecessaryInfo();
    // Works in both directions: a form that becomes incomplete again loses its row.
    messageLeaveView_->setHidden(!complete);
    if (complete) messageLeaveView_->showPopoverView();
}

void KLRoutePublishController::openMessageEditor() {
    // The editor starts from what the row holds and has the row as its delegate. The form keeps no
    // copy of the message; routeParams reads it from the row when publishing.
    auto editor = KLLinks::messageEditor({.rideType = type_,
                                          .asDriver = true,
                                          .message = messageLeaveView_->message().value_or(""),
                                          .voice = messageLeaveView_->voiceMessage(),
                                          .voiceDuration = messageLeaveView_->duration(),
                                          .delegate = messageLeaveView_});
    if (!editor) return;
    // The editor gets a navigation controller of its own because it is presented over the form,
    // not pushed on the form's stack.
    auto navigation = alloc<KLBaseNavigationController>();
    navigation->initWithRootViewController(editor);
    presentViewController(navigation, true, nullptr);
}

// ---- Publishing ----

bool KLRoutePublishController::checkPublishInfo() {
    // Stops at the first field that fails, the time before the addresses, so the driver is asked
    // for one thing at a time. A view the form lacks counts as filled here, the opposite of
    // hasCompleteNecessaryInfo.
    if (timeView_ && !timeView_->checkAndSetTime()) return false;
    if (addressView_ && !addressView_->checkAndSetAddress()) return false;
    return true;
}

void KLRoutePublishController::publishRoute() {
    // Comes before the certification test, so an uncertified driver sees the prompt only once the
    // fields are filled.
    if (!checkPublishInfo()) return;
    // The information of the current user only (it is dropped when the session changes).
    if (KLHomeInfo::sharedInfo()->valueForKey("driver_allVerified").integerValue() == 3) {
        publish();
    } else {
        showGoDriverValidateAlert();
    }
}

void showNotCertifiedPublishAlert(const std::shared_ptr<KLAlertDelegate>& delegate, long tag) {
    auto alert = alloc<KLAlertView>();
    alert->setTitle("无法公开行程");
    alert->setContent("您还未完成车主认证，无法公开行程哦");
    alert->setCancelText("取消");
    alert->setConfirmText("立即认证");
    // The tag comes back with the alert, so a delegate serving several alerts can tell this one
    // apart.
    alert->setTag(tag);
    alert->setAlertDelegate(delegate);
    alert->show();
}

void KLRoutePublishController::showGoDriverValidateAlert() {
    // The form is an alert delegate through its second base class, so the pointer is cast across
    // from NSObject; the result shares ownership with the form.
    showNotCertifiedPublishAlert(std::dynamic_pointer_cast<KLAlertDelegate>(self<NSObject>()), kNotCertifiedAlertTag);
}

void KLRoutePublishController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // Index 1 is the confirm button, "立即认证", which leads to the driver's settings. Other indexes,
    // and alerts with another tag, do nothing here.
    if (!alert || index != 1 || alert->tag() != kNotCertifiedAlertTag) return;
    ApplicationUtils::gotoDriverInfoSettingInCurrentViewController(self<UIViewController>());
}

// Gathers the form into one new object. sendRoute keeps that object until the reply, so the voice
// note uploaded later is taken from it and not read again from the row.
std::shared_ptr<RoutePublishParams> KLRoutePublishController::routeParams() const {
    auto params = alloc<RoutePublishParams>();
    params->user_cid = routeFormCid();
    params->route_type = type_;
    params->initiator_comment = messageLeaveView_->message();
    params->voiceRecord = messageLeaveView_->voiceMessage();
    params->durationCount = static_cast<std::int32_t>(messageLeaveView_->duration());
    params->needSetPersonal = messageLeaveView_->needSetPersonal();
    if (timeView_) params->plan_start_time = timeView_->planStartTime();
    if (addressView_) {
        // A place that is not set is skipped, leaving the params' own initial value.
        if (auto start = addressView_->startLocation()) params->setStartLocation(*start);
        if (auto end = addressView_->endLocation()) params->setEndLocation(*end);
    }
    return params;
}

// Does no checking of its own: publishRoute has tested the fields and the certification before it
// gets here, and a direct call would bypass both.
void KLRoutePublishController::publish() {
    // Logged before the server has its say: a refused publication counts too.
    if (const std::string event = publishEvent(); !event.empty()) UsageAnalytics::primary()->event(event);
    sendRoute(routeParams());
}

void KLRoutePublishController::sendRoute(const std::shared_ptr<RoutePublishParams>& params) {
    UIButton_Loading::showLoading(publishBtn_, std::string("发布中···"));
    // Held strongly by both handlers, so the form outlives the request and the voice steps still
    // run if the driver has left the screen.
    auto self = this->self<KLRoutePublishController>();
    KLRouteRequestManager::addRouteWithPublishParamObject(
        *params,
        [self, params](const Value& routeId) {
            UIButton_Loading::stopLoading(self->publishBtn_);
            // The hook runs before the order list is pushed, so a derived form can still act while
            // it is on top.
            self->routePublished();
            ValueDictionary arguments;
            arguments.set("type", static_cast<std::int64_t>(self->type_));
            arguments.set("routeId", routeId.stringValue().value_or(""));
            auto page = ScreenOpening::controllerOfClass(KLScreenNames::kRouteSearchingList, arguments);
            // Without a navigation controller or a page nothing is pushed, but the voice step
            // below runs all the same.
            if (auto navigation = self->navigationController(); navigation && page) navigation->pushViewController(page, true);
            self->p_updateVoiceRecordWithBookInfoRouteId(params, routeId.integerValue());
        },
        [self] { UIButton_Loading::stopLoading(self->publishBtn_); });
}

// ---- The voice note ----

void KLRoutePublishController::p_updateVoiceRecordWithBookInfoRouteId(const std::shared_ptr<RoutePublishParams>& params,
                                                                        std::int64_t routeId) {
    // A route without a recording ends here, and no further request is made.
    if (!params || !params->voiceRecord) return;
    ValueDictionary upload;
    upload.set("user_cid", routeFormCid());
    upload.set("duration_seconds", params->durationCount);
    upload.set("data", *params->voiceRecord);
    auto self = this->self<KLRoutePublishController>();
    // Copied out so that the reply handler needs only the flag and not the whole params object
    // with its recording.
    const bool personal = params->needSetPersonal;
    KLPhpClient::upload(
        "/System/uploadVoiceMessage", upload,
        [self, routeId, personal](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // A failed upload, or one that names no address, attaches nothing and says nothing.
            if (error || !reply || ServerReply::code(*reply) != std::optional<std::int32_t>(0)) return;
            // Catches a reply with no "url" key; an empty address is caught at the start of the
            // next method.
            if (!platform::hasKey(*reply, "url")) return;
            self->p_updateVoiceRecordWithURLRouteIdNeedSetPersonal(platform::stringValue(*reply, "url"), routeId, personal);
        },
        KLPhpClient::UploadAMR);
}

void KLRoutePublishController::p_updateVoiceRecordWithURLRouteIdNeedSetPersonal(const std::optional<std::string>& url,
                                                                                  std::int64_t routeId, bool needSetPersonal) {
    if (!url || url->empty()) return;
    auto self = this->self<KLRoutePublishController>();
    ValueDictionary attach;
    attach.set("user_cid", routeFormCid());
    attach.set("route_id", routeId);
    attach.set("url", *url);
    // The attach and the personal voice request below are independent: neither waits for the
    // other, so the personal voice can be set even when the attach fails.
    KLPhpClient::request(
        "/Route/setVoiceMessage", attach,
        [self](const NSErrorPtr&, const std::optional<Json>&) {
            // Sent with the form as its object, so observers can tell which form it came from.
            NSNotificationCenter::defaultCenter()->postNotificationName(kRouteVoiceAttachedNotification, self);
        },
        [](const NSErrorPtr&, const std::optional<Json>&) { KLNotifyView::showMessage("语音留言设置失败"); });
    if (!needSetPersonal) return;
    ValueDictionary personal;
    personal.set("user_cid", routeFormCid());
    personal.set("url", *url);
    // On success the current user is synced so that the new personal voice is picked up. The
    // failure handler is null, so a failure here shows no message, unlike a failed attach.
    KLPhpClient::request(
        "/User/setVoiceMessage", personal, [](const NSErrorPtr&, const std::optional<Json>&) { KLUser::currentUser()->sync(); },
        nullptr);
}
