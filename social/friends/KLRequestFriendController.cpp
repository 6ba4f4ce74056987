/*
 * Runs a form that sends one friend request and hands a single result code to its delegate once it
 * has been dismissed. The person and the optional opening text have to be set before the view
 * loads, because viewDidLoad derives the draft key and the first text from them. Edits only
 * refresh the send button. A sent request, an existing friendship and a cancel each drop the draft
 * and end in close(), while another failure leaves the form and its draft keeper in place.
 */
#include "social/friends/KLRequestFriendController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/ChatUserEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/session/KLFriendManger.h"
#include "ui/KLBarButtonItem.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLTypedTextKeeper.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLRequestFriendController) {}

namespace {

// Initialising this constant is what registers the scene, so removing it as unused would leave the
// storyboard without this form.
[[maybe_unused]] const bool kKLRequestFriendControllerStoryboardRegistered = [] {
    platform::registerStoryboard("Friend").scene("KLRequestFriendController", [] { return alloc<KLRequestFriendController>(); });
    return true;
}();

constexpr const char* kRequestFriendDefaultText = "我们很顺路，加个好友一起拼车吧！";
constexpr int kRequestFriendAlreadyFriends = 212;

}  // namespace

void KLRequestFriendController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // A title given before the view loads wins over the default.
    if (title().empty()) setTitle("好友申请");
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("clickCancelBtn", &KLRequestFriendController::clickCancelBtn));
    sendButton_ = alloc<KLBarButtonItem>();
    sendButton_->initWithTitle("发送", 2, self<NSObject>(), SEL("clickSendBtn", &KLRequestFriendController::clickSendBtn));
    setRightItem(sendButton_);

    const CGRect bounds = contentView()->bounds();
    auto background = alloc<UIView>();
    background->initWithFrame(CGRectMake(10, 10, bounds.size.width - 20, 150));
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    background->setBackgroundColor(UIColor::whiteColor());
    background->layer()->setCornerRadius(3);
    background->setClipsToBounds(true);
    background->layer()->setBorderWidth(0.5);
    background->layer()->setBorderColor(UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1)->CGColor());
    contentView()->addSubview(background);

    textInput_ = alloc<KLTextInputView>();
    textInput_->initWithFrame(background->bounds());
    textInput_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    textInput_->setMaxTextNumber(kMaxRequestLength);
    // The form owns the keeper and the keeper holds this callback, so a strong capture would keep
    // both alive for good.
    std::weak_ptr<KLRequestFriendController> weak = self<KLRequestFriendController>();
    draftKeeper_ = KLTypedTextKeeper::keeperWithKey(draftKey(userInfo_ ? userInfo_->cid : std::string()), [weak] {
        auto me = weak.lock();
        return me && me->textInput_ ? me->textInput_->text() : std::string();
    });
    // Only a missing value moves on to the next choice. With no draft, a caller's empty string
    // opens an empty box with sending disabled, not the default text.
    textInput_->setText(draftKeeper_->keptText().value_or(descriptionStr_.value_or(kRequestFriendDefaultText)));
    textInput_->setInputDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self<NSObject>()));
    background->addSubview(textInput_);
    updateSendButton();
    textInput_->becomeFirstResponder();
}

std::string KLRequestFriendController::draftKey(const std::string& cid) { return "FriendRequest_" + cid + "_Input_Draft"; }

void KLRequestFriendController::updateSendButton() {
    // This is the NSString length, not the byte count: 67 Chinese characters take 201 bytes in
    // UTF-8 and would already fail a limit of 200 on size(). Spaces count as text, since nothing
    // is trimmed.
    const std::size_t length = NSString::length(textInput_ ? textInput_->text() : std::string());
    sendButton_->setEnable(length >= 1 && length <= static_cast<std::size_t>(kMaxRequestLength));
}

void KLRequestFriendController::textViewDidChange(const UITextViewRef&) { updateSendButton(); }

std::optional<bool> KLRequestFriendController::textViewShouldChangeTextInRangeReplacementText(const UITextViewRef&, NSRange,
                                                                                            const std::string& text) {
    // The return key closes the keyboard instead of adding a line. Only a lone newline is caught;
    // a pasted text with a newline among other characters goes in.
    if (text != "\n") return true;
    textInput_->resignFirstResponder();
    return false;
}

void KLRequestFriendController::clickSendBtn() {
    // A second tap right away must not post the request again. The plain failure branch sets the
    // button again by the length of the text.
    sendButton_->setEnable(false);
    ValueDictionary params;
    // Without a logged-in user the key is left out, while friend_cid is sent even when it is
    // empty.
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    params.set("friend_cid", userInfo_ ? userInfo_->cid : std::string());
    params.set("comment", textInput_->text());
    if (draftKeeper_) draftKeeper_->keep();  // the app may be ended while it is on its way
    std::weak_ptr<KLRequestFriendController> weak = self<KLRequestFriendController>();
    KLPhpClient::request(
        "/User/requestFriend", params,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            // If the form is gone when the reply comes, the draft, the local list and the delegate
            // are left untouched.
            auto me = weak.lock();
            if (!me) return;
            me->sendButton_->setEnable(true);
            me->resultType_ = 2;
            // Answered: nothing is kept from here on, whatever happens to the closing form.
            if (me->draftKeeper_) me->draftKeeper_->drop();
            me->draftKeeper_.reset();
            // The person is kept as asked, with the phone and last ride the form was given.
            auto entry = std::make_shared<ChatUserEntity>();
            entry->user_info = me->userInfo_;
            if (me->userInfo_) entry->phone = me->userInfo_->phone;
            entry->last_ride_time = me->lastRideTime_;
            KLFriendManger::addorUpdateLocalMyAddFriends(entry);
            KLNotifyView::showMessage("好友申请已发送");
            me->close();
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            // The server reports an existing friendship through the failure callback, so this code
            // has to be checked before showFailure, or the user would see an error for it.
            if (KLPhpClient::replyHasCode(reply, kRequestFriendAlreadyFriends)) {
                KLFriendManger::getServerMyFriendsListToLocal();
                me->resultType_ = 1;
                if (me->draftKeeper_) me->draftKeeper_->drop();
                me->draftKeeper_.reset();
                me->close();
                return;
            }
            KLPhpClient::showFailure(error, reply);
            me->updateSendButton();
        });
}

void KLRequestFriendController::clickCancelBtn() {
    // resultType_ is left as it is, so a cancel before any answer reports the initial 0.
    if (draftKeeper_) draftKeeper_->drop();
    draftKeeper_.reset();
    close();
}

void KLRequestFriendController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    if (textInput_) textInput_->resignFirstResponder();
    KLBaseController::touchesBegan(touches, event);
}

// The completion runs after the dismissal, when the form may already be destroyed, so it takes the
// result by value and the delegate weakly instead of the form itself. A delegate that has died is
// skipped.
void KLRequestFriendController::close() {
    textInput_->resignFirstResponder();
    std::weak_ptr<KLRequestFriendControllerDelegate> delegate = delegate_;
    const long result = resultType_;
    dismissViewControllerAnimated(true, [delegate, result] {
        if (auto d = delegate.lock()) d->addFriendResult(result);
    });
}
