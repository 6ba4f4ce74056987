/*
 * Runs the exchange of phone number and SMS code behind the account screens. Button taps validate
 * the number, send a request that holds the controller weakly, and return to a matching "Finished"
 * method, which ends the loading state and reads the reply's "code". The wait between codes is
 * kept as an absolute deadline in expiredTime_: startPeriod sets it, and checkTime draws it and
 * reschedules itself every second while time remains. retry_ counts the periods started for the
 * current number and, with the time left, decides when the upstream SMS button appears. A sent
 * upstream SMS ends in a delayed goNext, the same path as the main button.
 */
#include <nlohmann/json.hpp>

#include "shell/session/KLCheckCodeController.h"

#include <cmath>

#include "core/api/KLBundleSettings.h"
#include "core/api/KLPhpClient.h"
#include "core/api/NSString+Encoding.h"
#include "core/session/KLUser.h"
#include "core/store/CommonConfigsEntity.h"
#include "core/store/KLCommonConfigsManager.h"
#include "core/util/KLMobilePhoneDetector.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSObject+Perform.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/controls/UIButton+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/UITextField+Extention.h"

KELO_CLASS(KLCheckCodeController) { cls.property("type", &Self::type, &Self::setType); }

namespace {

constexpr const char* kCheckCodeAccountKeySetting = "KeloAccountCipherKey";
constexpr const char* kCheckCodeBadPhone = "请输入正确的电话号码";

// Usable means only that the reply is an object with a "code", whatever its value. Refusals with a
// non-zero code pass too and go to hanlderError; for anything else the callers fall back to the
// transport error.
bool checkCodeUsable(const std::optional<Json>& reply) {
    return reply && reply->is_object() && platform::hasKey(*reply, "code");
}

}  // namespace

std::optional<std::string> KLCheckCodeController::encrypt(const std::string& text) {
    return NSString_Encoding::DESEncryptWithKey(text, KLBundleSettings::infoString(kCheckCodeAccountKeySetting));
}

std::string KLCheckCodeController::encryptedPhone() const { return encrypt(phoneField_->text()).value_or(""); }

KLCheckCodeController::~KLCheckCodeController() {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    // Without a selector this drops every delayed call on the controller: the goNext queued after
    // an upstream SMS as well as the checkTime tick, which is the only one cancelCountdown names.
    cancelPreviousPerformRequestsWithTarget(this);
}

UITextFieldRef KLAccountScene::makeField(const CGRect& frame, const std::string& placeholder,
                                                const std::string& identifier) {
    auto field = alloc<UITextField>();
    field->initWithFrame(frame);
    field->setPlaceholder(placeholder);
    field->setFont(UIFont::systemFontOfSize(15));
    field->setTextColor(KLPalette::textMain());
    field->setBackgroundColor(UIColor::whiteColor());
    field->setAccessibilityIdentifier(identifier);
    // The empty 15-point left view indents the text; the mode set below keeps the indent while the
    // field is being edited as well as when it is idle.
    auto pad = alloc<UIView>();
    pad->initWithFrame(CGRectMake(0, 0, 15, frame.size.height));
    field->setLeftView(pad);
    field->setLeftViewMode(UITextFieldViewModeAlways);
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return field;
}

std::shared_ptr<UIButton> KLAccountScene::makeMainButton(const CGRect& frame, const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initWithFrame(frame);
    button->setBackgroundColor(KLPalette::accent());
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return button;
}

// The views are members private to this class, so an override has to call this version for the
// fields and buttons that viewDidLoad uses to exist. Frames are computed from the content width at
// load time, and the autoresizing masks adapt them afterwards.
void KLCheckCodeController::buildScene() {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    phoneField_ = KLAccountScene::makeField(CGRectMake(0, 15, width, 44), "请输入手机号", "phone");
    phoneField_->setKeyboardType(UIKeyboardTypeNumberPad);
    content->addSubview(phoneField_);

    codePanel_ = alloc<UIView>();
    codePanel_->initWithFrame(CGRectMake(0, 60, width, 44));
    codePanel_->setBackgroundColor(UIColor::whiteColor());
    codePanel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The field and the button share the panel's width. At 320 points the field ends at 210 and
    // the button spans 215 to 310, leaving 10 points at the right edge.
    codeField_ = KLAccountScene::makeField(CGRectMake(0, 0, width - 110, 44), "请输入验证码", "code");
    codeField_->setKeyboardType(UIKeyboardTypeNumberPad);
    codePanel_->addSubview(codeField_);
    codeButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    codeButton_->initWithFrame(CGRectMake(width - 105, 7, 95, 30));
    // The flexible left margin keeps the button at the right edge while the field beside it, whose
    // width is flexible, takes up the change in width.
    codeButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    codeButton_->setTitle("获取验证码", UIControlStateNormal);
    codeButton_->setAccessibilityIdentifier("getCode");
    codeButton_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    // This colour shows during the countdown, when checkTime disables the button.
    codeButton_->setTitleColor(KLPalette::textPlaceholder(), UIControlStateDisabled);
    codeButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    codeButton_->layer()->setBorderWidth(1);
    codeButton_->layer()->setBorderColor(KLPalette::accent()->CGColor());
    codeButton_->layer()->setCornerRadius(4);
    codePanel_->addSubview(codeButton_);
    content->addSubview(codePanel_);

    // mainButtonTitle is virtual and is called during loading, not construction, so a subclass's
    // title is the one used.
    registerButton_ = KLAccountScene::makeMainButton(CGRectMake(15, 130, width - 30, 44), mainButtonTitle());
    registerButton_->setAccessibilityIdentifier("main");
    content->addSubview(registerButton_);

    uploadBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // Centred: at a width of 320 the button starts at 60. Flexible margins on both sides keep it
    // centred when the width changes.
    uploadBtn_->initWithFrame(CGRectMake((width - 200) / 2, 190, 200, 24));
    uploadBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    uploadBtn_->setTitle("收不到验证码？发短信验证", UIControlStateNormal);
    uploadBtn_->setAccessibilityIdentifier("upload");
    uploadBtn_->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    uploadBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    content->addSubview(uploadBtn_);
}

void KLCheckCodeController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // Has to come before the lines below, which dereference the views it creates.
    buildScene();
    auto target = self<NSObject>();
    codeButton_->addTarget(target, SEL("getCode:", &KLCheckCodeController::getCode), UIControlEventTouchUpInside);
    registerButton_->addTarget(target, SEL("goNext:", &KLCheckCodeController::goNext), UIControlEventTouchUpInside);
    uploadBtn_->addTarget(target, SEL("getUpload:", &KLCheckCodeController::getUpload), UIControlEventTouchUpInside);
    phoneField_->addTarget(target, SEL("phoneChanged:", &KLCheckCodeController::phoneChanged), UIControlEventEditingChanged);

    registerButton_->layer()->setCornerRadius(4);
    // Stays hidden until checkTime finds a running period with less than 30 seconds left.
    uploadBtn_->setHidden(true);
    uploadBtn_->layer()->setBorderWidth(1);
    uploadBtn_->layer()->setBorderColor(UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1)->CGColor());
    uploadBtn_->layer()->setCornerRadius(12);
    phoneField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    UITextField_Extention::setMaxLength(phoneField_, 11);
    UITextField_Extention::setMaxLength(codeField_, 5);
    if (type_ == kCheckCodeTypeBooking) {
        // Only a number the phone check accepts is given and fixed; otherwise the user types one.
        const Value phone = KLUser::currentUser()->valueForProperty("phone");
        if (auto text = phone.stringValue(); text && KLMobilePhoneDetector::checkText(*text)) {
            phoneField_->setText(*text);
            phoneField_->setEnabled(false);
        }
    }
    NSNotificationCenter::defaultCenter()->addObserver(
        self<NSObject>(), SEL("textDidChange:", &KLCheckCodeController::textDidChange), UITextFieldTextDidChangeNotification,
        nullptr);
}

void KLCheckCodeController::textDidChange(const std::shared_ptr<NSNotification>& notification) {
    // Typing, pasting and the clear button all end here; the editing-changed action covers
    // what the platform sends as an action.
    if (notification && notification->object() == phoneField_) phoneChanged();
}

void KLCheckCodeController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // Leaving the screen stops the tick but keeps the deadline, so the countdown resumes at the
    // right figure: left at 40 seconds and reopened 15 seconds later, it goes on from about 25.
    checkTime();
}

void KLCheckCodeController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    cancelCountdown();
}

void KLCheckCodeController::cancelCountdown() {
    cancelPreviousPerformRequestsWithTarget(this, SEL("checkTime"), Value());
    countdownPending_ = false;
}

void KLCheckCodeController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    phoneField_->resignFirstResponder();
    codeField_->resignFirstResponder();
    KLBaseController::touchesBegan(touches, event);
}

// Forgets the wait when the user switches to another number. Texts that fail the check are
// ignored, so deleting a digit and typing it again keeps the countdown, as prePhone_ still holds
// the same number. The first valid number is only recorded, because there is nothing to compare it
// with.
void KLCheckCodeController::phoneChanged() {
    const std::string text = phoneField_->text();
    if (!KLMobilePhoneDetector::checkText(text)) return;
    if (!prePhone_.empty() && prePhone_ != text) {
        retry_ = 0;
        expiredTime_ = 0;
        uploadBtn_->setHidden(true);
        // No code has gone to this number yet.
        codeButton_->setTitle("获取验证码", UIControlStateNormal);
        cancelCountdown();
        // With the deadline at 0 the remaining time is negative, so this run enables the code
        // button and restores its border at once.
        checkTime();
    }
    prePhone_ = text;
}

// Brings the code button in line with the deadline. It can be called at any moment, since it
// recomputes the remaining time from the clock instead of decrementing a counter; a late tick
// therefore causes no drift.
void KLCheckCodeController::checkTime() {
    countdownPending_ = false;
    // Lets the method run before buildScene has created the button.
    if (!codeButton_) return;
    const double remaining = expiredTime_ - NSDate::date().timeIntervalSince1970();
    const bool counting = remaining > 0;
    codeButton_->layer()->setBorderColor((counting ? KLPalette::textPlaceholder() : KLPalette::accent())->CGColor());
    if (counting) {
        codeButton_->setEnabled(false);
        // The cast drops the fraction, so 59.8 seconds shows as 59 and the last half second as 0.
        // The title is set for the disabled state only, which leaves the normal title in place for
        // when the button is enabled again.
        codeButton_->setTitle("获取(" + std::to_string(static_cast<int>(remaining)) + ")", UIControlStateDisabled);
        // One pending run at a time.
        cancelPreviousPerformRequestsWithTarget(this, SEL("checkTime"), Value());
        performSelectorWithObjectAfterDelay(self<NSObject>(), SEL("checkTime", &KLCheckCodeController::checkTime), Value(), 1);
        countdownPending_ = true;
        // Nothing in this method hides the button again; that is left to phoneChanged and goNext.
        // After goNext hides it, a later tick in the same period brings it back.
        if (remaining < 30 && retry_ >= 1) uploadBtn_->setHidden(false);
    } else {
        codeButton_->setEnabled(true);
        // The title asks for another code only if a period has started for this number;
        // phoneChanged clears retry_ on a switch of number.
        if (retry_ >= 1) codeButton_->setTitle("重新获取", UIControlStateNormal);
    }
}

// Only moves the deadline and counts the period; the button does not change until checkTime runs.
void KLCheckCodeController::startPeriod() {
    expiredTime_ = NSDate::date().timeIntervalSince1970() + kCodePeriod;
    ++retry_;
}

// Being static, it can serve a failure callback that outlives its screen. With neither a usable
// message nor an error it shows nothing.
void KLCheckCodeController::showReplyFailure(const NSErrorPtr& error, const std::optional<Json>& reply) {
    if (reply && reply->is_object() && platform::hasKey(*reply, "message")) {
        if (auto message = ServerReply::message(*reply)) {
            KLNotifyView::showMessage(*message);
            return;
        }
    }
    if (error) KLNotifyView::showMessage(error->localizedDescription());
}

void KLCheckCodeController::getCode() {
    const std::string phone = phoneField_->text();
    if (phone.empty() || !KLMobilePhoneDetector::checkText(phone)) {
        KLNotifyView::showMessage(kCheckCodeBadPhone);
        phoneField_->becomeFirstResponder();
        return;
    }
    UIButton_Loading::showLoading(codeButton_, std::string("获取..."));
    phoneField_->resignFirstResponder();
    ValueDictionary params;
    params.set("mpno", encryptedPhone());
    params.set("type", type_);
    std::weak_ptr<KLCheckCodeController> weak = weakSelf<KLCheckCodeController>();
    KLPhpClient::request("/User/sendCode", params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        // If the screen is gone by the time the reply arrives, the reply is dropped.
        if (auto self = weak.lock()) self->sendCodeFinished(error, reply);
    });
}

void KLCheckCodeController::sendCodeFinished(const NSErrorPtr& error, const std::optional<Json>& reply) {
    if (checkCodeUsable(reply)) {
        if (platform::intValue(*reply, "code") != 0) {
            hanlderError(*reply);
        } else {
            startPeriod();
            if (platform::hasKey(*reply, "message")) {
                if (auto message = ServerReply::message(*reply)) KLNotifyView::showMessage(*message);
            }
        }
        // Runs after the code has been judged, because code 0 and code 212 both move the deadline
        // through startPeriod and the countdown has to start from the new value. With other codes
        // the deadline is untouched.
        checkTime();
    } else if (error) {
        KLNotifyView::showMessage(error->localizedDescription());
    }
    // Placed after all the branches so that the loading state ends even when there is neither a
    // usable reply nor an error.
    UIButton_Loading::stopLoading(codeButton_);
}

// Shared by the send, check and upload replies, so a 212 from any of them sets a new deadline and
// raises retry_. The message is shown whatever the code is.
void KLCheckCodeController::hanlderError(const Json& reply) {
    if (platform::hasKey(reply, "message")) {
        if (auto message = ServerReply::message(reply)) KLNotifyView::showMessage(*message);
    }
    // 212: a code went out less than a minute ago; the wait starts as if this one had.
    if (platform::intValue(reply, "code") == 212) startPeriod();
}

void KLCheckCodeController::goNext() {
    // Undoes the disabling done in uploadFinished, as this method is also the delayed step that
    // follows a sent upstream SMS.
    uploadBtn_->setEnabled(true);
    if (phoneField_->text().empty()) {
        phoneField_->becomeFirstResponder();
        return;
    }
    const std::string code = codeField_->text();
    if (code.empty()) {
        codeField_->becomeFirstResponder();
        return;
    }
    auto me = std::static_pointer_cast<KLCheckCodeController>(self<UIViewController>());
    // Booking returns before the loading state is shown, since no reply would come to end it.
    if (type_ == kCheckCodeTypeBooking) {
        if (auto delegate = checkDelegate()) delegate->checkCodeFinished(me, code);
        return;
    }
    UIButton_Loading::showLoading(registerButton_, std::string("验证中..."));
    uploadBtn_->setHidden(true);
    ValueDictionary params;
    params.set("mpno", encryptedPhone());
    params.set("type", type_);
    params.set("checkcode", code);
    std::weak_ptr<KLCheckCodeController> weak = weakSelf<KLCheckCodeController>();
    // The code is captured by value, so the delegate receives the one the server checked even if
    // the field is edited while the request runs.
    KLPhpClient::request("/User/checkCode", params, [weak, code](const NSErrorPtr& error, const std::optional<Json>& reply) {
        if (auto self = weak.lock()) self->checkFinished(code, error, reply);
    });
}

void KLCheckCodeController::checkFinished(const std::string& code, const NSErrorPtr& error, const std::optional<Json>& reply) {
    UIButton_Loading::stopLoading(registerButton_);
    if (checkCodeUsable(reply)) {
        if (platform::intValue(*reply, "code") != 0) {
            hanlderError(*reply);
        } else if (auto delegate = checkDelegate()) {
            delegate->checkCodeFinished(std::static_pointer_cast<KLCheckCodeController>(self<UIViewController>()), code);
        }
    } else if (error) {
        KLNotifyView::showMessage(error->localizedDescription());
    }
}

void KLCheckCodeController::getUpload() {
    const std::string phone = phoneField_->text();
    if (phone.empty() || !KLMobilePhoneDetector::checkText(phone)) {
        KLNotifyView::showMessage(kCheckCodeBadPhone);
        phoneField_->becomeFirstResponder();
        return;
    }
    if (phoneField_->isFirstResponder()) codeField_->becomeFirstResponder();
    UIButton_Loading::showLoading(uploadBtn_, std::string());
    ValueDictionary params;
    params.set("mpno", encryptedPhone());
    params.set("type", type_);
    std::weak_ptr<KLCheckCodeController> weak = weakSelf<KLCheckCodeController>();
    KLPhpClient::request("/User/generateUploadCheckCode", params,
                         [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             if (auto self = weak.lock()) self->uploadFinished(error, reply);
                         });
}

void KLCheckCodeController::uploadFinished(const NSErrorPtr& error, const std::optional<Json>& reply) {
    UIButton_Loading::stopLoading(uploadBtn_);
    if (!checkCodeUsable(reply)) {
        if (error) KLNotifyView::showMessage(error->localizedDescription());
        return;
    }
    if (platform::intValue(*reply, "code") != 0) {
        hanlderError(*reply);
        return;
    }
    const std::optional<std::string> body =
        platform::hasKey(*reply, "sms_message") ? platform::stringValue(*reply, "sms_message") : std::nullopt;
    // Both conditions are needed: a device able to send texts and a message body from the server.
    // If either fails, the same toast is shown and the upload button stays enabled.
    if (!MFMessageComposeViewController::canSendText() || !body) {
        KLNotifyView::showMessage("您的设备暂时不支持上行短信验证");
        return;
    }
    // Blocks a second composer while this one is in use. goNext enables the button again after a
    // sent message, and the composer's callback does so for any other result.
    uploadBtn_->setEnabled(false);
    auto composer = alloc<MFMessageComposeViewController>();
    composer->init();
    composer->setBody(*body);
    composer->setRecipients({platform::stringValue(*reply, "upload_phone").value_or("")});
    composer->setMessageComposeDelegate(std::dynamic_pointer_cast<MFMessageComposeViewControllerDelegate>(self<NSObject>()));
    const std::string checkCode = platform::stringValue(*reply, "check_code").value_or("");
    std::weak_ptr<KLCheckCodeController> weak = weakSelf<KLCheckCodeController>();
    presentViewController(composer, true, [weak, checkCode] {
        // The delayed goNext takes its code from the field, not from an argument, so the server's
        // code has to be placed there for the automatic check.
        if (auto self = weak.lock()) self->codeField_->setText(checkCode);
    });
}

void KLCheckCodeController::messageComposeViewControllerDidFinishWithResult(
    const std::shared_ptr<MFMessageComposeViewController>& controller, MessageComposeResult result) {
    if (result == MessageComposeResultSent) {
        double wait = kUploadDefaultWait;
        // A positive setting replaces the default of 8 seconds; dividing by 1000 turns it into
        // seconds, so 5000 waits 5. A missing configuration or a value of 0 or less keeps the
        // default.
        if (auto configs = KLCommonConfigsManager::sharedInstance()->configs()) {
            if (configs->upload_sms_delay > 0) wait = static_cast<double>(configs->upload_sms_delay / 1000);
        }
        // The delay starts now, not when the composer has closed. Cancelling the countdown does
        // not affect this call, because it is queued under another selector.
        performSelectorWithObjectAfterDelay(self<NSObject>(), SEL("goNext:", &KLCheckCodeController::goNext), Value(), wait);
        std::weak_ptr<KLCheckCodeController> weak = weakSelf<KLCheckCodeController>();
        if (controller) {
            controller->dismissViewControllerAnimated(true, [weak] {
                // Shown once the composer is gone, so the user sees the wait on the main button;
                // checkFinished ends the loading state when the check's reply arrives.
                if (auto self = weak.lock()) UIButton_Loading::showLoading(self->registerButton_, std::string("等待验证"));
            });
        }
        return;
    }
    // A cancelled or failed message queues no check, so the button has to be enabled here for
    // another try.
    uploadBtn_->setEnabled(true);
    if (controller) controller->dismissViewControllerAnimated(true);
}

void KLCheckCodeController::goBack() { KLBaseController::goBack(); }

void KLCheckCodeController::goLogin() { performSegueWithIdentifier("login", nullptr); }
