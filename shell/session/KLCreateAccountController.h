#pragma once
// Profile completion after a check-code login of an account without a nickname or gender: the
// user types a nickname and picks a gender (KLNicknameFormController's rules); saving sends
// both through the current user ("/User/updateUserInfo") and closes the login stack. Going back
// by any way (the back item, the edge swipe, Escape) ends the fresh session and returns to the
// login screen. The "Account" storyboard's "createAccount".

#include <memory>
#include <string>

#include "shell/session/KLNicknameFormController.h"

class NSNotification;

class KLCreateAccountController : public KLNicknameFormController {
public:
    void viewDidLoad() override;

    const std::shared_ptr<UIButton>& saveBtn() const { return saveBtn_; }
    const std::string& checkCode() const { return checkCode_; }
    void setCheckCode(const std::string& code) { checkCode_ = code; }

    // Actions.
    void save();
    // Any way back logs out; the login screen shows.
    void willGoBack() override;
    void textFieldChanged(const std::shared_ptr<NSNotification>& notification);
    // The nickname checks (the field's text trimmed first); false after the failure's effect.
    bool validateInputs();

private:
    std::shared_ptr<UIButton> saveBtn_;
    std::string checkCode_;
};
