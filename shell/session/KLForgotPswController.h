#pragma once
// Password change, step 1: the logged-in user proves by SMS check code (type 5) that the
// account's number is theirs; the number is the current user's and cannot be edited. An
// accepted code pushes step 2 ("ResetPsw") with the number and the code. The "Account"
// storyboard's "forgotPsw".

#include <string>

#include "shell/session/KLCheckCodeController.h"

class KLForgotPswController : public KLCheckCodeController {
public:
    static constexpr const char* kSceneIdentifier = "forgotPsw";
    const std::string& phone() const { return phone_; }
    void setPhone(const std::string& phone) { phone_ = phone; }

    void viewDidLoad() override;
    void goNext() override;

private:
    void checked(const NSErrorPtr& error, const std::optional<Json>& reply, const std::string& phone, const std::string& code);

    std::string phone_;
};
