#pragma once
// The base of the two nickname and gender forms (profile completion after sign-up and the
// first-time "设置昵称" form): a name field, "男" and "女" buttons (the selected one is the
// choice) and a main button, in the content view.
//
// A nickname is at most 16 GB 18030 bytes (a Chinese character counts two), without emoji and
// without a leading blank. While typing, each change that leaves the text too long, starting
// with a space or holding emoji loses its last character (not while an input method composes);
// nothing from the emoji keyboard is taken. Checking a submitted nickname trims it first and
// stops at the first failure: empty ("昵称不能为空"), too long (cut from the end until it fits,
// no message; a strict form refuses any character other than a-z, A-Z, 0-9 or U+2E80 to
// U+FE4F here too), emoji ("昵称仅支持汉字、中英文、数字、标点符号"), no gender ("阁下没填性别！").
// The field takes the focus on the nickname's failures. The return key and a touch outside the
// field take the keyboard away.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/screens/KLBaseController.h"

class UIButton;

class KLNicknameFormController : public KLBaseController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kNicknameMaxBytes = 16;

    // Trims tabs and Unicode space separators (the full-width space too) from both ends; line
    // breaks stay.
    static std::string trimmedNickname(const std::string& text);
    // The text without its last character (a joined emoji sequence counts as one).
    static std::string withoutLastCharacter(const std::string& text);

    ~KLNicknameFormController() override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

    const UITextFieldRef& nameField() const { return nameField_; }
    const std::shared_ptr<UIButton>& maleBtn() const { return maleBtn_; }
    const std::shared_ptr<UIButton>& femaleBtn() const { return femaleBtn_; }

    // Both gender buttons deselected, then the tapped one selected.
    void changeGender(const std::shared_ptr<NSObject>& sender);

    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field, NSRange range,
                                                                                const std::string& string) override;
    std::optional<bool> textFieldShouldReturn(const UITextFieldRef& field) override;

protected:
    // Builds the form in the content view: the main button gets the title and the action, and
    // every change of the name field's text calls `changed` (which applies the typing rule).
    std::shared_ptr<UIButton> buildForm(const std::string& mainTitle, const SEL& action, const SEL& changed);
    void applyTypingRule();
    // The checks of a submitted nickname and gender (the field shows the trimmed text after);
    // false once one failed, with its effect shown.
    bool validateNickname(bool strictCharacters);
    // The gender code the server takes: 2 with the female button selected, else 1.
    int genderCode() const;
    // Saves the value through the current user under the property: a message in the answer is
    // shown as a toast and the form stays; none dismisses the form (animated), then `saved` runs.
    void saveThroughCurrentUser(const ValueDictionary& value, const std::string& property, std::function<void()> saved = {});

private:
    UITextFieldRef nameField_;
    std::shared_ptr<UIButton> maleBtn_;
    std::shared_ptr<UIButton> femaleBtn_;
};
