/*
 * Runs the action panel of a waiting order: a row of fellow travellers, a carpool switch and
 * buttons for telling a friend, adding a thanks fee and leaving a message. The order has to be set
 * before the view loads, as initViews picks the buttons from it and updateViews then fits their
 * looks and the panel's height to it. Changes go out through updateOrderState and
 * updateVoiceRecordWithURL. Neither alters orderInfos_; their replies tell the waiting delegate,
 * or post a notification, that the order needs an update.
 */
#include "core/model/KLReplyMoney.h"
#include "trip/waiting/KLWaitingActionController.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include <algorithm>

#include "booking/KLFunctionView.h"
#include "booking/KLNumberChooseMetaData.h"
#include "chat/session/KLChatFriendSession.h"
#include "core/api/KLPhpClient.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "matching/KLSameWayRideListWrapperController.h"
#include "matching/KLSameWayView.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIScreen.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/KLHorizoneLayoutView.h"
#include "ui/KLPalette.h"
#include "ui/media/CustomButton.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/text/UITextField+Extention.h"

KELO_CLASS(KLWaitingActionController) {
    cls.readonly("panelHeight", &Self::panelHeight);
}

// Starts as a JSON null rather than a null pointer, so orderInfos_ can be dereferenced at once and
// is_null() means that no order is set.
KLWaitingActionController::KLWaitingActionController() : orderInfos_(std::make_shared<Json>()) {}

// Stores a copy and leaves the views as they are. A pointer got from rideRecord() belongs to the
// earlier copy, so do not keep one across this call.
void KLWaitingActionController::setOrderInfos(const Json& orderInfos) {
    orderInfos_ = std::make_shared<Json>(orderInfos);
}

void KLWaitingActionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    contentView()->setBackgroundColor(UIColor::whiteColor());
    initViews();
}

std::shared_ptr<CustomButton> KLWaitingActionController::actionButton(const char* title, const char* image) {
    // A third of the screen for each button, as the row holds at most three.
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width / 3;
    auto button = CustomButton::buttonWithFrame(CGRectMake(0, 0, width, 50), 0.6f, 0);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    button->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    return button;
}

// Stacks the three rows at 0, 80 and 130, ending at 200. updateViews moves the button row up when
// a row above it is hidden, so the offsets there depend on these heights.
void KLWaitingActionController::initViews() {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    samewayView_ = alloc<KLSameWayView>();
    samewayView_->initWithFrame(CGRectMake(0, 0, width, 80));
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("viewSameWay", &KLWaitingActionController::viewSameWay));
    samewayView_->addGestureRecognizer(tap);
    multiSwitch_ = alloc<KLMultiSwitchView>();
    multiSwitch_->initWithFrame(CGRectMake(0, 80, width, 50));
    multiSwitch_->setValueObserver(std::dynamic_pointer_cast<MultiSwithDelegate>(self<UIViewController>()));
    groupedActions_ = alloc<KLHorizoneLayoutView>();
    groupedActions_->initWithFrame(CGRectMake(0, 130, width, 70));
    for (const UIViewRef& v : std::vector<UIViewRef>{samewayView_, multiSwitch_, groupedActions_}) {
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        content->addSubview(v);
    }
    const Json* ride = platform::jsonMember(*orderInfos_, "ride");
    informFriendBtn_ = actionButton("通知拼友", "icon_notify_friends_grey");
    informFriendBtn_->addTarget(self<NSObject>(), SEL("informFriend", &KLWaitingActionController::informFriend), UIControlEventTouchUpInside);
    thanksFeeBtn_ = actionButton("感谢费", "b2_icon_cost");
    thanksFeeBtn_->addTarget(self<NSObject>(), SEL("addThanksFee", &KLWaitingActionController::addThanksFee), UIControlEventTouchUpInside);
    groupedActions_->addSubview(informFriendBtn_);
    groupedActions_->addSubview(thanksFeeBtn_);
    // A ride with pkg_info gets no message button. messageBtn_ then stays null, which updateViews
    // has to check.
    if (!(ride && platform::hasKey(*ride, "pkg_info"))) {
        messageBtn_ = actionButton("自由留言", "b2_icon_talk");
        messageBtn_->setImage(UIImage::imageNamed("b2_icon_talk_successful_press"), UIControlStateHighlighted);
        messageBtn_->addTarget(self<NSObject>(), SEL("modifyMessage", &KLWaitingActionController::modifyMessage), UIControlEventTouchUpInside);
        groupedActions_->addSubview(messageBtn_);
    }
    // A ride that is not a JSON object is passed as null, which leaves the panel at its full
    // height with the default titles.
    updateViews(ride && ride->is_object() ? ride : nullptr);
}

void KLWaitingActionController::updateViews(const Json* ride) {
    CGFloat height = kFullHeight;
    if (!orderInfos_->is_null()) {
        std::vector<std::string> avatars;
        // Entries that are not strings are dropped, and a missing list clears the avatars.
        if (const Json* imgs = platform::jsonMember(*orderInfos_, "same_way_user_imgs"); imgs && imgs->is_array()) {
            for (const Json& url : *imgs) {
                if (url.is_string()) avatars.push_back(url.get<std::string>());
            }
        }
        samewayView_->setAvatars(avatars);
    }
    if (!orderInfos_->is_null() && ride) {
        // The carpool switch stays only if all four conditions hold: no mride_price_info, at most
        // 3 people, a type of 6 or less and no pkg_info. A type 7 ride, for example, loses it.
        const bool switchStays = !platform::hasKey(*ride, "mride_price_info") && platform::intValue(*ride, "person_num") <= 3 &&
                                 platform::intValue(*ride, "type") <= 6 && !platform::hasKey(*ride, "pkg_info");
        if (!switchStays) {
            multiSwitch_->setHidden(true);
            CGRect row = groupedActions_->frame();
            // The button row takes the hidden switch's place, and the panel ends at 80 + 70 = 150.
            row.origin.y = 80;
            groupedActions_->setFrame(row);
            height = 150;
        }
        // pkg_info has also failed the test above, so the height is already 150 here. Without the
        // 80 points of the top row it becomes 70, just the button row, which moves to 0.
        if (platform::hasKey(*ride, "pkg_info")) {
            samewayView_->setHidden(true);
            CGRect row = groupedActions_->frame();
            row.origin.y = 0;
            groupedActions_->setFrame(row);
            height -= 80;
        }
        const auto fee = KLReplyMoney::thanksFee(*ride);
        // No fee, or a fee of 0, leaves the button with its default title and grey look.
        if (fee && *fee > 0) {
            char title[32];
            // Rounds to whole yuan for display: 12.6 shows as "13元".
            std::snprintf(title, sizeof title, "%.0f元", *fee);
            thanksFeeBtn_->setTitle(title, UIControlStateNormal);
            thanksFeeBtn_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
            thanksFeeBtn_->setImage(UIImage::imageNamed("b2_icon_cost_successful"), UIControlStateNormal);
        }
        const Json* voice = platform::jsonMember(*ride, "voice_msg");
        // Either a written comment or a recorded voice message is enough to light up the button.
        if (messageBtn_ && (platform::hasKey(*ride, "origin_initiator_comment") || (voice && platform::hasKey(*voice, "url")))) {
            messageBtn_->setImage(UIImage::imageNamed("b2_icon_talk_successful"), UIControlStateNormal);
            messageBtn_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        }
    }
    height_ = height;
    // Root view and content view get the same height; their position and width are left alone.
    CGRect frame = view()->frame();
    frame.size.height = height;
    view()->setFrame(frame);
    CGRect content = contentView()->frame();
    content.size.height = height;
    contentView()->setFrame(content);
}

// Gives null when the order has no ride or the ride is not an object, so callers must check it.
// The result points into orderInfos_ and lives no longer than that copy.
const Json* KLWaitingActionController::rideRecord() const {
    const Json* ride = platform::jsonMember(*orderInfos_, "ride");
    return ride && ride->is_object() ? ride : nullptr;
}

// Wraps the screen in a navigation controller of its own, since a modally presented screen does
// not join the presenter's stack.
void KLWaitingActionController::presentInNavigation(const UIViewControllerRef& root) {
    auto navigation = alloc<KLBaseNavigationController>();
    navigation->initWithRootViewController(root);
    presentViewController(navigation, true, nullptr);
}

void KLWaitingActionController::viewSameWay() {
    const Json* ride = rideRecord();
    if (!ride) return;
    const int type = platform::intValue(*ride, "type");
    // Types 21 and 7 have their own event names; other types are counted as intracity.
    UsageAnalytics::primary()->event(type == 21 ? "p_sameway_friends_nearbytravel"
                                     : type == 7 ? "p_sameway_friends_intercity"
                                                 : "p_sameway_friends_intracity");
    auto list = alloc<KLSameWayRideListWrapperController>();
    list->initWithLastRideEntity(RideEntity::fromDictionary(*ride));
    // Without a navigation controller the list is dropped again unseen.
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}

// Turning the switch on changes nothing on the server yet: it only asks, and alertDissmissedBy
// acts on the answer. Turning it off ends here without a request.
void KLWaitingActionController::multiSwithChanged(const std::shared_ptr<KLMultiSwitchView>& view) {
    if (orderInfos_->is_null() || !view || !view->swithInOn()) return;
    UsageAnalytics::primary()->event("p_rader_carpool");
    KLMultiSwitchView::showOfferAlert(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()));
}

void KLWaitingActionController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // Index 1 is the acceptance and is sent to the server. Any other answer sets the switch back,
    // as the order has not changed.
    if (index == 1) {
        updateOrderState(Json{{"multi_ride", 1}});
        return;
    }
    if (multiSwitch_) multiSwitch_->setSwitch(false);
}

void KLWaitingActionController::informFriend() {
    UsageAnalytics::primary()->event("p_rader_noticefriends");
    auto chooser = KLLinks::friendPicker(
        {.delegate = std::dynamic_pointer_cast<KLSelectFriendSegmentControllerDelegate>(self<UIViewController>())});
    // The picker can come back null, and then nothing is presented. The choice arrives in
    // selectedFriend.
    if (chooser) presentInNavigation(chooser);
}

void KLWaitingActionController::selectedFriend(const std::optional<ValueDictionary>& dic) {
    _informFriend(dic);
    UsageAnalytics::primary()->event("p_inform_friends_rader");
}

// Sends a chosen friend up to two chat messages in a session made for this purpose. Missing
// receiver fields become empty strings, and without a choice nothing is sent.
void KLWaitingActionController::_informFriend(const std::optional<ValueDictionary>& dic) {
    if (!dic) return;
    auto session = alloc<KLChatFriendSession>();
    session->init();
    auto user = GlobalObj::userInfoEntity();
    session->setSenderCID(user ? user->cid : std::string());
    session->setReceiverCID(KLFriendInfoValue(*dic, "cid").stringValue().value_or(""));
    session->setReceiverLogourl(KLFriendInfoValue(*dic, "logourl").stringValue().value_or(""));
    session->setReceiverName(KLFriendInfoValue(*dic, "name").stringValue().value_or(""));
    session->setReceiverGender(KLFriendInfoValue(*dic, "gender").integerValue());
    // The trip card first, the text after it.
    if (const Json* ride = rideRecord()) {
        session->setRideEntity(RideEntity::fromDictionary(*ride));
        // An end of the trip that is missing, or has no short address, goes to the card as an
        // absent value rather than an empty string.
        auto shortAddress = [ride](const char* end) -> std::optional<std::string> {
            const Json* place = platform::jsonMember(*ride, end);
            return place ? platform::stringValue(*place, "short_address") : std::nullopt;
        };
        const std::string card = KLChatFriendSession::rideInfoJson(KLOrderRoles::rideIdText(*ride), platform::stringValue(*ride, "plan_start_time"),
                                                                   shortAddress("from_poi"), shortAddress("to_poi"), std::string());
        session->sendMessage(card, 8, std::nullopt);
    }
    // Goes out even without a ride, when no card is sent. Just this message passes the success
    // text; the card passes none, so it is handed over once per friend.
    session->sendMessage((*dic)["message"].stringValue().value_or(""), 1, std::string("通知拼友成功"));
}

// Shows the fee chooser in the place of the keyboard. A hidden, empty-framed text field has the
// chooser as its input view, so making the field first responder brings the chooser up and
// resigning takes it down. The field must be in the view hierarchy before it can become first
// responder.
void KLWaitingActionController::addThanksFee() {
    UsageAnalytics::primary()->event("p_rader_addtips_city");
    thanksFeeField_ = alloc<UITextField>();
    thanksFeeField_->initWithFrame(CGRectZero);
    thanksFeeField_->setHidden(true);
    UITextField_Extention::setIsHiddenField(thanksFeeField_, true);
    contentView()->addSubview(thanksFeeField_);
    auto data = alloc<KLNumberChoosePriceMetaData>();
    // Without tip_info the metadata keeps its own initial values, and the chooser is still shown.
    if (const Json* tip = platform::jsonMember(*orderInfos_, "tip_info"); tip && tip->is_object()) {
        data->setMinNum(platform::integerValue(*tip, "min"));
        data->setMaxNum(platform::integerValue(*tip, "max"));
        data->setGranularity(platform::integerValue(*tip, "incrby"));
        data->setCurrentNum(platform::integerValue(*tip, "recommend_price"));
        if (const Json* ride = rideRecord()) {
            // Once a fee was added, the choice starts one step above it.
            const double paid = KLReplyMoney::thanksFee(*ride).value_or(0);
            // With a recommended 10, a step of 5 and 20 already paid, the choice starts at max(10,
            // 25) = 25; with nothing paid it starts at max(10, 5) = 10.
            const double start = std::max(static_cast<double>(data->currentNum()), paid + static_cast<double>(data->granularity()));
            // The maximum wins over the extra step: 98 paid with a step of 5 and a maximum of 100
            // gives 100, not 103.
            data->setCurrentNum(std::min(static_cast<std::int64_t>(start), data->maxNum()));
            // After a payment nothing below the starting choice can be selected, so a new fee does
            // not fall under the old one by way of this bound; otherwise the server's minimum
            // applies.
            data->setMinNumberCanSelect(paid > 0 ? data->currentNum() : data->minNum());
        }
        // Set after the adjustment above, so the suggested figure is the raised one.
        data->setSuggestNum(data->currentNum());
    }
    thanksFeeChooser_ = KLSettingChooseView::initWithNumberChooseMetaDataStyle(data, KLSettingChooseView::StyleThanksFee);
    if (thanksFeeChooser_) {
        thanksFeeChooser_->setDelegate(std::dynamic_pointer_cast<KLSettingChooseDelegate>(self<UIViewController>()));
        thanksFeeField_->setInputView(thanksFeeChooser_);
        thanksFeeChooser_->updateViewWithChooseMetaData(data);
    }
    thanksFeeField_->becomeFirstResponder();
}

void KLWaitingActionController::chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long) {
    // The server's fee rules may offer a figure below 0: no such fee is sent.
    if (view && KLReplyMoney::amount(static_cast<double>(view->currentNum())))
        updateOrderState(Json{{"tip_price", view->currentNum()}});
    // Done whether or not a fee was sent, so the chooser closes either way.
    if (thanksFeeField_) thanksFeeField_->resignFirstResponder();
}

// Closes the chooser and sends nothing.
void KLWaitingActionController::chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>&) {
    if (thanksFeeField_) thanksFeeField_->resignFirstResponder();
}

// Opens the message editor filled with the comment and voice message the ride already has. The
// result comes back through messageDidFinishedVoiceRecordDurationURL.
void KLWaitingActionController::modifyMessage() {
    UsageAnalytics::primary()->event("taxi_passenger_addnotes");
    const Json* ride = rideRecord();
    if (!ride) return;
    auto editor = alloc<KLLeaveMessageController>();
    editor->initWithRideTypeAsDriver(platform::integerValue(*ride, "type"), false);
    editor->setMsg(platform::stringValue(*ride, "origin_initiator_comment").value_or(""));
    // The callback below works with the recording's URL and ignores its data and duration.
    editor->setNeedGetURL(true);
    editor->setCanNotErase(true);
    if (const Json* voice = platform::jsonMember(*ride, "voice_msg"); voice && platform::hasKey(*voice, "url")) {
        editor->setVoiceURLDuration(platform::stringValue(*voice, "url"), platform::doubleValue(*voice, "duration_seconds"));
    }
    editor->setDelegate(std::dynamic_pointer_cast<KLMessageDelegate>(self<UIViewController>()));
    presentInNavigation(editor);
}

// Sends the text and the voice message as two separate requests without waiting in between, so
// their replies may arrive in either order. The text is sent even when empty, and a missing URL
// removes the stored recording.
void KLWaitingActionController::messageDidFinishedVoiceRecordDurationURL(const std::string& text, const std::optional<NSData>&, double,
                                                                         const std::optional<std::string>& url) {
    updateOrderState(Json{{"initiator_comment", text}});
    updateVoiceRecordWithURL(url);
}

// Sends changed fields of the ride to the server. Strings and integers keep their type, and other
// values go as their JSON text: a tip_price of 10 stays the integer 10, while true would become
// the string "true".
void KLWaitingActionController::updateOrderState(const Json& fields) {
    const Json* ride = rideRecord();
    ValueDictionary params;
    for (const auto& [key, value] : fields.items()) {
        if (value.is_string()) params.set(key, Value(value.get<std::string>()));
        else if (value.is_number_integer()) params.set(key, Value(static_cast<long long>(value.get<std::int64_t>())));
        else params.set(key, Value(value.dump()));
    }
    // These two are set after the loop, so they replace fields of the same name in the caller's
    // object. Without a ride the id is empty.
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    params.set("ride_id", Value(ride ? KLOrderRoles::rideIdText(*ride) : std::string()));
    // The reply can arrive after the panel is gone; a weak reference does not keep it alive until
    // then.
    std::weak_ptr<KLWaitingActionController> weak = weakSelf<KLWaitingActionController>();
    KLPhpClient::request(
        "/BookingPassenger/updateBookingRide", params,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            if (!me) return;
            // Neither the error nor the body is looked at, so the delegate is told on any reply
            // that reaches this callback.
            if (auto delegate = me->waitingDelegate()) delegate->orderInfoNeedsUpdate();
        },
        nullptr);
}

// Stores the recording's URL with the ride, or removes the stored one when the URL is missing or
// empty. The same test picks the path and decides whether a url parameter goes along, so the two
// must stay in step.
void KLWaitingActionController::updateVoiceRecordWithURL(const std::optional<std::string>& url) {
    const Json* ride = rideRecord();
    ValueDictionary params;
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    params.set("ride_id", Value(ride ? KLOrderRoles::rideIdText(*ride) : std::string()));
    if (url && !url->empty()) params.set("url", Value(*url));
    std::weak_ptr<KLWaitingActionController> weak = weakSelf<KLWaitingActionController>();
    KLPhpClient::request(
        url && !url->empty() ? "/BookingPassenger/setRideVoiceMessage" : "/BookingPassenger/removeRideVoiceMessage", params,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            // There is no early return here, unlike in updateOrderState: the notification is
            // posted even when the panel is gone, and its sender is then null, so an observer must
            // not rely on it.
            auto me = weak.lock();
            NSNotificationCenter::defaultCenter()->postNotificationName(kOrderNeedsUpdateNotification, me);
        },
        nullptr);
}
