/*
 * Runs a login screen whose flag isQuickLogin_ decides which panel shows, which input checks run
 * and which KLAuth request is sent. The views made in buildScene have to exist before viewDidLoad
 * wires them up. The main button goes through checkAndLogin to goCreatAccount or goLogin, while
 * the return key of the password field reaches goLogin directly. Both requests show a loading
 * state and lock the mode button, and their replies come back through a weak pointer. Whatever the
 * outcome, a reply that still finds the controller ends in loginEnded, which lifts that lock.
 */
#include "shell/session/KLValidateLoginController.h"

#include "core/api/KLServerConfig.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/KLMobilePhoneDetector.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLFriendManger.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/controls/UIButton+Loading.h"
#include "ui/controls/UIView+FlipTransition.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/UITextField+Extention.h"

KELO_CLASS(KLValidateLoginController) {}

namespace {

constexpr const char* kValidateLoginQuickTitle = "手机号快捷登录";
constexpr const char* kValidateLoginPasswordTitle = "密码登录";

// The UTF-16 range of a part of the notice.
NSRange validateLoginRangeOf(const std::string& text, const std::string& part) {
    // find counts UTF-8 bytes while attributed strings count UTF-16 units, so the text before the
    // match and the part are both measured again with NSString::length. For "《用户协议》" in the
    // notice, byte 117 becomes location 39 with length 6. A part that is not found gives an empty
    // range at 0.
    const auto at = text.find(part);
    if (at == std::string::npos) return NSMakeRange(0, 0);
    return NSMakeRange(NSString::length(text.substr(0, at)), NSString::length(part));
}

}  // namespace

// The base scene has to be built first, because this step reads the frame of its code panel and
// moves its two buttons.
void KLValidateLoginController::buildScene() {
    KLCheckCodeController::buildScene();
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    const CGRect panel = codePanel()->frame();
    // The password panel takes the exact frame of the code panel, so the flip between them happens
    // in place.
    passWordView_ = alloc<UIView>();
    passWordView_->initWithFrame(panel);
    passWordView_->setBackgroundColor(UIColor::whiteColor());
    passWordView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The field's frame is relative to its panel, which is why it starts at 0, 0 and not at the
    // panel's origin.
    passWordTF_ = KLAccountScene::makeField(CGRectMake(0, 0, panel.size.width, panel.size.height), "请输入密码", "password");
    passWordTF_->setSecureTextEntry(true);
    passWordView_->addSubview(passWordTF_);
    content->addSubview(passWordView_);

    loginStateBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // The button ends 15 points from the right edge: at width 375 it runs from x 240 to 360. The
    // flexible left margin keeps that gap when the width changes.
    loginStateBtn_->initWithFrame(CGRectMake(width - 135, 110, 120, 20));
    loginStateBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    loginStateBtn_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    loginStateBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    loginStateBtn_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentRight);
    content->addSubview(loginStateBtn_);

    // The base's buttons move down to make room: the mode button fills y 110 to 130, the main
    // button starts at 140, the upload button at 200 and the notice at 236.
    CGRect main = registerButton()->frame();
    main.origin.y = 140;
    registerButton()->setFrame(main);
    CGRect upload = uploadBtn()->frame();
    upload.origin.y = 200;
    uploadBtn()->setFrame(upload);

    promptTView_ = alloc<UITextView>();
    promptTView_->initWithFrame(CGRectMake(15, 236, width - 30, 70));
    promptTView_->setBackgroundColor(UIColor::clearColor());
    promptTView_->setEditable(false);
    // Links in a text view react to taps only while it is selectable and not editable, so both
    // settings are needed for the agreement links.
    promptTView_->setSelectable(true);
    promptTView_->setScrollEnabled(false);
    promptTView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(promptTView_);
}

void KLValidateLoginController::viewDidLoad() {
    KLCheckCodeController::viewDidLoad();
    loadPromptView();
    setType(kCheckCodeTypeLogin);

    auto target = self<NSObject>();
    auto cancel = alloc<KLBarButtonItem>();
    cancel->initWithTitle("取消", 0, target, SEL("leftBtnClick", &KLValidateLoginController::leftBtnClick));
    setLeftItem(cancel);

    // Flag, title, panels and mode button must all describe the same mode. The mode button carries
    // the name of the other mode, the one a tap leads to. The main button needs no title here,
    // since mainButtonTitle already supplies the quick login text.
    navigationItem()->setTitle(kValidateLoginQuickTitle);
    isQuickLogin_ = true;
    codePanel()->setHidden(false);
    passWordView_->setHidden(true);
    loginStateBtn_->setTitle(kValidateLoginPasswordTitle, UIControlStateNormal);

    // The login button logs in; the base's check is not its action here.
    registerButton()->removeTarget(this, SEL(), UIControlEventTouchUpInside);
    // The removal with an empty selector covers every action of this target for the event, so this
    // action may only be added after it.
    registerButton()->addTarget(target, SEL("checkAndLogin:", &KLValidateLoginController::checkAndLogin),
                                UIControlEventTouchUpInside);
    loginStateBtn_->addTarget(target, SEL("changeLoginState:", &KLValidateLoginController::changeLoginState),
                              UIControlEventTouchUpInside);

    UITextField_Extention::setMaxLength(codeField(), 6);
    phoneField()->setClearButtonMode(UITextFieldViewModeWhileEditing);
    passWordTF_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    UITextField_Extention::showSecureAccessory(passWordTF_);
    UITextField_Extention::setMaxLength(phoneField(), 11);
    // This cap is what holds the upper end of the 6 to 16 characters named in the toast;
    // validateInputs tests just the lower end.
    UITextField_Extention::setMaxLength(passWordTF_, 16);
    auto fieldDelegate = std::dynamic_pointer_cast<UITextFieldDelegate>(target);
    phoneField()->setDelegate(fieldDelegate);
    codeField()->setDelegate(fieldDelegate);
    passWordTF_->setDelegate(fieldDelegate);
    passWordTF_->setReturnKeyType(UIReturnKeyDone);
}

// Fills the notice with grey text and puts a link on each agreement's name. Taps arrive in
// textViewShouldInteractWithURLInRange, because the controller becomes the text view's delegate
// here.
void KLValidateLoginController::loadPromptView() {
    const std::string text = kPromptText;
    ValueDictionary base;
    base.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(14)));
    base.set(NSForegroundColorAttributeName, Value(UIColor::colorWithRed(0.4, 0.4, 0.4, 1)));
    auto notice = NSMutableAttributedString::attributedStringWithString(text, base);
    const std::string web = KLServerConfig::WebHost();
    notice->addAttribute(NSLinkAttributeName, Value(web + kUserAgreementPath), validateLoginRangeOf(text, "《用户协议》"));
    notice->addAttribute(NSLinkAttributeName, Value(web + kRideAgreementPath), validateLoginRangeOf(text, "《拼车合乘协议》"));
    promptTView_->setAttributedText(notice);
    ValueDictionary links;
    // Links are drawn with the text view's own link attributes, so the orange has to be set there
    // and not in the base attributes.
    links.set(NSForegroundColorAttributeName, Value(UIColor::colorWithRed(1.0, 0.5450980392156862, 0.058823529411764705, 1)));
    promptTView_->setLinkTextAttributes(links);
    promptTView_->setDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self<NSObject>()));
}

std::optional<bool> KLValidateLoginController::textViewShouldInteractWithURLInRange(const UITextViewRef&,
                                                                                   const std::shared_ptr<NSURL>& url,
                                                                                   NSRange) {
    if (!url) return false;
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    auto page = board ? board->instantiateInitialViewController() : nullptr;
    if (page) {
        // The page gets its address by key before the push, so the value is already there when its
        // view loads.
        page->setValueForKey(Value(url->absoluteString()), "webUrl");
        if (auto navigation = navigationController()) navigation->pushViewController(page, true);
    }
    // False on every path keeps the text view from opening the link itself; the page pushed above
    // takes its place.
    return false;
}

void KLValidateLoginController::leftBtnClick() {
    resignKeyboard();
    dismissViewControllerAnimated(true);
}

void KLValidateLoginController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    resignKeyboard();
    KLCheckCodeController::touchesBegan(touches, event);
}

// Asks all three fields, so callers need not know which one has the focus.
void KLValidateLoginController::resignKeyboard() {
    passWordTF_->resignFirstResponder();
    codeField()->resignFirstResponder();
    phoneField()->resignFirstResponder();
}

// Looks for empty fields only and moves the focus to the first one, without a toast. In quick mode
// the code must be filled as well, in password mode the password; goLogin then runs the stricter
// checks.
void KLValidateLoginController::checkAndLogin() {
    if (phoneField()->text().empty()) {
        phoneField()->becomeFirstResponder();
        return;
    }
    if (isQuickLogin_) {
        if (codeField()->text().empty()) {
            codeField()->becomeFirstResponder();
            return;
        }
        goCreatAccount();
        return;
    }
    if (passWordTF_->text().empty()) {
        passWordTF_->becomeFirstResponder();
        return;
    }
    goLogin();
}

// All conditions are worked out while the table is built, and the first failed row in table order
// gives the toast and the focus. The order matters: an empty password also fails the length test,
// as 0 is less than 6, so its own row must come earlier for the fitting message.
bool KLValidateLoginController::validateInputs() {
    const std::string phone = phoneField()->text();
    const std::string password = passWordTF_->text();
    struct Check {
        bool failed;
        const char* toast;
        UITextFieldRef field;
    };
    const Check checks[] = {
        {phone.empty(), "请输入手机号", phoneField()},
        {!KLMobilePhoneDetector::checkText(phone), "您输入的手机号格式不对哦！", phoneField()},
        {password.empty(), "请输入密码", passWordTF_},
        {!ApplicationUtils::is09az(password), "密码不能含有非法字符！", passWordTF_},
        {NSString::length(password) < 6, "请输入6-16位字母或数字", passWordTF_},
    };
    for (const auto& check : checks) {
        if (!check.failed) continue;
        KLNotifyView::showMessage(check.toast);
        check.field->becomeFirstResponder();
        return false;
    }
    return true;
}

// Repeats the empty checks through validateInputs because the return key gets here without
// checkAndLogin. Nothing is locked until they pass, so a refused input leaves the buttons usable.
void KLValidateLoginController::goLogin() {
    if (!validateInputs()) return;
    UIButton_Loading::showLoading(registerButton(), std::string("登录中..."));
    loginStateBtn_->setEnabled(false);
    resignKeyboard();
    const std::string phone = encrypt(phoneField()->text()).value_or("");
    const std::string password = encrypt(passWordTF_->text()).value_or("");
    // A weak pointer lets the controller go away while the request runs; a late reply then does
    // nothing.
    std::weak_ptr<KLValidateLoginController> weak = weakSelf<KLValidateLoginController>();
    KLAuth::loginWithPassword(phone, password, [weak](const KLAuth::Failure& error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
            if (auto message = (*error)["message"].stringValue()) KLNotifyView::showMessage(*message);
        } else {
            self->loginSucceeded();
        }
        self->loginEnded();
    });
}

// Sends the quick login with the check code, for known and new numbers alike. A failure shows its
// message if it has one, and a reply with neither error nor info shows nothing.
void KLValidateLoginController::goCreatAccount() {
    UIButton_Loading::showLoading(registerButton(), std::string("登录中..."));
    loginStateBtn_->setEnabled(false);
    const std::string phone = encrypt(phoneField()->text()).value_or("");
    std::weak_ptr<KLValidateLoginController> weak = weakSelf<KLValidateLoginController>();
    KLAuth::loginWithCheckCode(phone, codeField()->text(),
                               [weak](const KLAuth::Failure& error, const std::optional<ValueDictionary>& info) {
                                   auto self = weak.lock();
                                   if (!self) return;
                                   if (error || !info) {
                                       if (error) {
                                           if (auto message = (*error)["message"].stringValue()) {
                                               KLNotifyView::showMessage(*message);
                                           }
                                       }
                                   } else {
                                       const Value& name = (*info)["name"];
                                       const bool named = name.stringValue() && !name.stringValue()->empty();
                                       // For gender only the presence of the key counts. A name
                                       // "小可" with gender 0 is complete, while an empty name with
                                       // gender 1 leads to "createAccount".
                                       if (named && info->contains("gender")) {
                                           self->loginSucceeded();
                                       } else {
                                           auto board = self->storyboard();
                                           // A controller that has no storyboard of its own falls
                                           // back to loading it by name.
                                           if (!board) board = UIStoryboard::storyboardWithName(kStoryboardName, nullptr);
                                           auto next = board ? board->instantiateViewControllerWithIdentifier("createAccount") : nullptr;
                                           auto navigation = self->navigationController();
                                           if (next && navigation) navigation->pushViewController(next, true);
                                       }
                                   }
                                   // Also runs after the push, so the buttons work again if the
                                   // user comes back from profile completion.
                                   self->loginEnded();
                               });
}

void KLValidateLoginController::loginSucceeded() {
    dismissViewControllerAnimated(true);
    KLFriendManger::getServerMyFriendsListToLocal();
}

void KLValidateLoginController::loginEnded() {
    UIButton_Loading::stopLoading(registerButton());
    loginStateBtn_->setEnabled(true);
}

void KLValidateLoginController::changeLoginState() {
    // The flag flips first and everything below reads the new value. From quick mode, the title
    // becomes "密码登录", the mode button "手机号快捷登录", the main button "登录", and the code panel flips to
    // the password panel.
    isQuickLogin_ = !isQuickLogin_;
    loginStateBtn_->setEnabled(false);
    navigationItem()->setTitle(isQuickLogin_ ? kValidateLoginQuickTitle : kValidateLoginPasswordTitle);
    loginStateBtn_->setTitle(isQuickLogin_ ? kValidateLoginPasswordTitle : kValidateLoginQuickTitle, UIControlStateNormal);
    registerButton()->setTitle(isQuickLogin_ ? "验证并登录" : "登录", UIControlStateNormal);
    auto from = isQuickLogin_ ? passWordView_ : codePanel();
    auto to = isQuickLogin_ ? codePanel() : passWordView_;
    std::weak_ptr<KLValidateLoginController> weak = weakSelf<KLValidateLoginController>();
    // The mode button stays disabled until this completion runs, so a second tap cannot start
    // another flip during the first. The phone number is kept for the new mode.
    UIView_FlipTransition::flipTransitionFromView(from, to, true, 0.5f, [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->passWordTF_->setText("");
        self->codeField()->setText("");
        self->passWordTF_->resignFirstResponder();
        self->codeField()->resignFirstResponder();
        self->loginStateBtn_->setEnabled(true);
    });
}

std::optional<bool> KLValidateLoginController::textFieldShouldReturn(const UITextFieldRef& field) {
    // Only the password field in password mode submits. A number of the wrong format gets the
    // focus back without a toast; every other field just returns true.
    if (!isQuickLogin_ && field == passWordTF_) {
        if (KLMobilePhoneDetector::checkText(phoneField()->text())) {
            goLogin();
        } else {
            phoneField()->becomeFirstResponder();
        }
    }
    return true;
}
