#pragma once
// Profile completion after a check-code login of an account without a nickname or gender: the
// user types a nickname (at most 16 GB 18030 bytes, no emoji, no leading space) and picks a
// gender; saving sends both through the current user ("/User/updateUserInfo") and closes the
// login stack. Going back ends the fresh session and returns to the login screen. The
// "Account" storyboard's "createAccount".

#include <memory>
#include <string>

#include "platform/uikit/text/UITextField.h"
#include "shell/screens/KLBaseController.h"

class UIButton;
class NSNotification;

class KLCreateAccountController : public KLBaseController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kNicknameMaxBytes = 16;

    ~KLCreateAccountController() override;
    void viewDidLoad() override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

    const UITextFieldRef& nameField() const { return nameField_; }
    const std::shared_ptr<UIButton>& maleBtn() const { return maleBtn_; }
    const std::shared_ptr<UIButton>& femaleBtn() const { return femaleBtn_; }
    const std::shared_ptr<UIButton>& saveBtn() const { return saveBtn_; }
    const std::string& checkCode() const { return checkCode_; }
    void setCheckCode(const std::string& code) { checkCode_ = code; }

    // Actions.
    void save();
    void changeGender(const std::shared_ptr<NSObject>& sender);
    void goBack() override;
    void textFieldChanged(const std::shared_ptr<NSNotification>& notification);
    // The nickname checks (the field's text trimmed first); false after the table's effect.
    bool validateInputs();

    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field, NSRange range,
                                                                                const std::string& string) override;
    std::optional<bool> textFieldShouldReturn(const UITextFieldRef& field) override;

    // Trims tabs and Unicode space separators (the full-width space too) from both ends; line
    // breaks stay.
    static std::string trimmedNickname(const std::string& text);

private:
    UITextFieldRef nameField_;
    std::shared_ptr<UIButton> maleBtn_;
    std::shared_ptr<UIButton> femaleBtn_;
    std::shared_ptr<UIButton> saveBtn_;
    std::string checkCode_;
};
