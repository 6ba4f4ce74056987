/*
 * Lets the user write the message that tells a chosen friend of an order, then reports the choice
 * to a delegate. The person must be set before the view loads, because viewDidLoad reads it once
 * to fill the photo and name. From then on the text view is the only source of state: each edit
 * comes back through the text delegate methods and updateConfirm, which decides whether the bar
 * button works. confirm packs person and text, dismisses the picker and calls the delegate last.
 */
#include "social/friends/KLFriendsNotifyMessageController.h"

#include "core/model/KLRealmUserInfo.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "social/friends/KLPersonLooks.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLFriendsNotifyMessageController) {}

namespace {

// Runs while static objects are initialised, so the scene can be found by name before any screen
// exists. The variable is never read; it only gives the registration a place to run. The inner
// lambda makes a new controller for each request.
[[maybe_unused]] const bool kKLFriendsNotifyMessageControllerStoryboardRegistered = [] {
    platform::registerStoryboard(KLFriendsNotifyMessageController::kStoryboardName)
        .scene(KLFriendsNotifyMessageController::kIdentifier, [] { return alloc<KLFriendsNotifyMessageController>(); });
    return true;
}();

constexpr CGFloat kNotifyPhotoSide = 50;

}  // namespace

void KLFriendsNotifyMessageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("通知拼友");
    confirmItem_ = alloc<KLBarButtonItem>();
    confirmItem_->initWithTitle("确认", 0, self<NSObject>(), SEL("confirm", &KLFriendsNotifyMessageController::confirm));
    setRightItem(confirmItem_);

    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    // Without a person the screen still builds: gender 0, an empty photo address and an empty name
    // are used.
    const std::int64_t gender = selectFriendInfo_ ? selectFriendInfo_->gender() : 0;
    photoView_ = alloc<UIImageView>();
    photoView_->initWithFrame(CGRectMake(15, 15, kNotifyPhotoSide, kNotifyPhotoSide));
    photoView_->setContentMode(UIViewContentModeScaleAspectFill);
    // Half of the 50-point side, 25, makes the photo a circle; the clipping below is what cuts the
    // image to it.
    photoView_->layer()->setCornerRadius(kNotifyPhotoSide / 2);
    photoView_->setClipsToBounds(true);
    content->addSubview(photoView_);
    KLPersonLooks::loadAvatar(photoView_, selectFriendInfo_ ? selectFriendInfo_->logourl() : std::string(), gender);

    nameLabel_ = alloc<UILabel>();
    // Starts 10 points right of the photo, at 75, and leaves 15 at the right edge: in a 320-point
    // view it is 230 wide and ends at 305.
    nameLabel_->initWithFrame(CGRectMake(15 + kNotifyPhotoSide + 10, 15, width - kNotifyPhotoSide - 40, kNotifyPhotoSide));
    nameLabel_->setFont(UIFont::systemFontOfSize(15));
    nameLabel_->setTextColor(KLPalette::rgb(51, 51, 51));
    nameLabel_->setText(selectFriendInfo_ ? selectFriendInfo_->name() : std::string());
    content->addSubview(nameLabel_);

    auto box = alloc<UIView>();
    box->initWithFrame(CGRectMake(10, 15 + kNotifyPhotoSide + 15, width - 20, 150));
    box->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    box->setBackgroundColor(UIColor::whiteColor());
    box->layer()->setCornerRadius(3);
    box->layer()->setBorderWidth(0.5);
    box->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
    // Keeps the text view, which fills the box, inside the rounded corners.
    box->setClipsToBounds(true);
    content->addSubview(box);

    textInput_ = alloc<KLTextInputView>();
    textInput_->initWithFrame(box->bounds());
    textInput_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    textInput_->setText(kDefaultMessage);
    // The same constant bounds the length in updateConfirm, so the two limits move together.
    textInput_->setMaxTextNumber(kMaxMessageLength);
    textInput_->setInputDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self<NSObject>()));
    box->addSubview(textInput_);
    // The default text was set before the delegate, so no edit has been reported yet and the
    // button's first state is worked out here.
    updateConfirm();
}

void KLFriendsNotifyMessageController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView(kPageName);
}

void KLFriendsNotifyMessageController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    // The text is focused once, when the screen first shows (a view off screen takes no focus).
    if (focused_) return;
    focused_ = true;
    textInput_->becomeFirstResponder();
}

void KLFriendsNotifyMessageController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(kPageName);
}

void KLFriendsNotifyMessageController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    if (textInput_) textInput_->resignFirstResponder();
    KLBaseController::touchesBegan(touches, event);
}

// Needs confirmItem_, which viewDidLoad therefore makes first. The length comes from
// NSString::length and not from the size of the std::string, which counts bytes: 200 Chinese
// characters take 600 bytes in UTF-8. Lengths 1 and 200 enable the button, 0 and 201 disable it;
// spaces count like other characters.
void KLFriendsNotifyMessageController::updateConfirm() {
    const std::size_t length = NSString::length(textInput_ ? textInput_->text() : std::string());
    confirmItem_->setEnable(length >= 1 && length <= static_cast<std::size_t>(kMaxMessageLength));
}

void KLFriendsNotifyMessageController::textViewDidChange(const UITextViewRef&) { updateConfirm(); }

std::optional<bool> KLFriendsNotifyMessageController::textViewShouldChangeTextInRangeReplacementText(const UITextViewRef&,
                                                                                                   NSRange,
                                                                                                   const std::string& text) {
    // Only a replacement that is exactly one line end is refused. Pasted text with line ends among
    // other characters goes in unchanged, and so does a deletion, whose replacement is empty.
    if (text != "\n") return true;
    textInput_->resignFirstResponder();
    return false;
}

void KLFriendsNotifyMessageController::confirm() {
    // confirm is public, so it checks the button's state itself and does not rely on the tap being
    // blocked.
    if (!confirmItem_ || !confirmItem_->enable()) return;
    textInput_->resignFirstResponder();
    ValueDictionary chosen;
    chosen.set("selectFriendInfo", Value(std::static_pointer_cast<NSObject>(selectFriendInfo_)));
    chosen.set("message", textInput_->text());
    // Held weakly: if the delegate is gone by the time the dismissal ends, the choice is dropped.
    std::weak_ptr<KLFriendsNotifyMessageControllerDelegate> delegate = delegate_;
    // The whole picker goes: the navigation controller it was presented in.
    auto nav = navigationController();
    // Without a navigation controller the screen dismisses itself.
    UIViewControllerRef presented = nav ? std::static_pointer_cast<UIViewController>(nav) : self<UIViewController>();
    // The picker stays alive until the delegate has heard the choice.
    presented->dismissViewControllerAnimated(true, [delegate, chosen, presented] {
        if (auto d = delegate.lock()) d->atFriend(chosen);
    });
}
