#pragma once
// Password change, step 2: the new password (6 to 16 ASCII letters and digits) goes to
// "/User/passwordModify" with the code step 1 accepted; success returns to the root of the
// settings stack. The session stays. The "Account" storyboard's "ResetPsw".

#include <memory>
#include <string>

#include "platform/uikit/text/UITextField.h"
#include "ui/screens/KLBaseController.h"

class UIButton;

class KLResetPswController : public KLBaseController {
public:
    const std::string& phone() const { return phone_; }
    void setPhone(const std::string& phone) { phone_ = phone; }
    const std::string& codeNum() const { return codeNum_; }
    void setCodeNum(const std::string& code) { codeNum_ = code; }

    const UITextFieldRef& phoneField() const { return phoneField_; }
    const UITextFieldRef& pswField() const { return pswField_; }
    const std::shared_ptr<UIButton>& sendBtn() const { return sendBtn_; }

    void viewDidLoad() override;
    void reset();
    // False after the table's toast (and focus).
    bool checkPswValid();

private:
    std::string phone_;
    std::string codeNum_;
    UITextFieldRef phoneField_;
    UITextFieldRef pswField_;
    std::shared_ptr<UIButton> sendBtn_;
};
