#pragma once
// The one login screen: quick login with the number and an SMS check code (the default; the
// server registers a number it does not know), or login with number and password, switched
// by the mode button with a card flip that empties both secret fields. A quick login of an
// account without a name or gender goes on to profile completion ("createAccount"); any other
// login dismisses the login stack and refreshes the friends list. The agreement notice's two
// links open the web page host inside the login stack. The root of the "Account" storyboard.

#include <memory>
#include <string>

#include "platform/uikit/text/UITextView.h"
#include "shell/session/KLCheckCodeController.h"

class KLValidateLoginController : public KLCheckCodeController, public UITextViewDelegate {
public:
    // The agreement notice and its two links (under the web host).
    static constexpr const char* kPromptText =
        "温馨提示：未注册可洛拼车账号的手机号，登录时将自动注册可洛拼车，且代表您已同意《用户协议》和《拼车合乘协议》";
    static constexpr const char* kUserAgreementPath = "/static/h5/zhuanche/contract.html";
    static constexpr const char* kRideAgreementPath = "/static/h5/zhuanche/hecheng_contract.html";

    void viewDidLoad() override;

    bool isQuickLogin() const { return isQuickLogin_; }
    const std::shared_ptr<UIView>& checkCodeView() const { return codePanel(); }
    const std::shared_ptr<UIView>& passWordView() const { return passWordView_; }
    const std::shared_ptr<UIButton>& loginStateBtn() const { return loginStateBtn_; }
    const UITextFieldRef& passWordTF() const { return passWordTF_; }
    const UITextViewRef& promptTView() const { return promptTView_; }

    // Actions.
    void checkAndLogin();
    void changeLoginState();
    void leftBtnClick();

    std::optional<bool> textFieldShouldReturn(const UITextFieldRef& field) override;
    std::optional<bool> textViewShouldInteractWithURLInRange(const UITextViewRef& textView,
                                                            const std::shared_ptr<NSURL>& url, NSRange range) override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

    // Inner steps.
    void loadPromptView();
    // The password login's input checks; false after a toast and a focus.
    bool validateInputs();
    void goLogin();
    void goCreatAccount();
    void resignKeyboard();

protected:
    void buildScene() override;
    std::string mainButtonTitle() const override { return "验证并登录"; }

private:
    void loginEnded();
    void loginSucceeded();

    std::shared_ptr<UIView> passWordView_;
    std::shared_ptr<UIButton> loginStateBtn_;
    UITextFieldRef passWordTF_;
    UITextViewRef promptTView_;
    bool isQuickLogin_ = true;
};
