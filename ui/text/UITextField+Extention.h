#pragma once
// Three extras for any text field, without subclassing:
//
// Maximum length. setMaxLength puts a length wrapper in front of the field's delegate (the
// delegate set before or after stays behind it and hears every call). Typing is refused when
// the text would pass the maximum, except deletions and replacements holding "\n"; while an
// input method composes, anything goes, and when the composition is committed the text is cut
// back to the maximum at a whole composed character (an emoji is never split, so the text may
// end a unit or more short of it). Lengths are UTF-16 units.
//
// Hidden field. A field marked hidden serves only to bring up an input view (a picker): while
// it is focused a dimming veil (white 0.1 at alpha 0.4) covers the key window, fading in over
// 0.25 s; a tap on the veil ends the editing and the veil fades out over 0.25 s. The keyboard
// or input view stays above it.
//
// Password eye. showSecureAccessory puts a 45 x 45 eye button on the right; a tap shows or
// hides the text, the orange eye (selected) meaning the text is visible.
//
// State lives in associated values under "__TextField_Max_Length", "__TextField_Max_DELEGATE",
// "__TextField_Hidden_Field" and "__TextField_Hidden_Field_MASK".

#include <cstdint>
#include <memory>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/text/UITextField.h"

class UIButton;

namespace UITextField_Extention {

// The maximum read when none was set.
inline constexpr std::int64_t kUnsetMaxLength = 2147483647;

void setMaxLength(const UITextFieldRef& field, std::int64_t maxLength);
std::int64_t maxLength(const UITextFieldRef& field);
void setIsHiddenField(const UITextFieldRef& field, bool hidden);
bool isHiddenField(const UITextFieldRef& field);
// The veil of a hidden field, once it was focused; nullptr before.
UIViewRef hiddenFieldMask(const UITextFieldRef& field);
void showSecureAccessory(const UITextFieldRef& field);
// The eye's action: flips the secure entry; the eye is selected exactly when the text shows.
void changeSecure(const UITextFieldRef& field, const std::shared_ptr<UIButton>& eye);

}  // namespace UITextField_Extention

// Forwards every delegate call to the passthrough delegate (held weakly, as a field holds its
// delegate); questions it does not answer, or asked without one, are answered yes.
class UITextFieldDelegateWrap : public NSObject, public UITextFieldDelegateInterposer {
public:
    UITextFieldDelegateRef passthroughDelegate() const override { return passthrough_.lock(); }
    void setPassthroughDelegate(const UITextFieldDelegateRef& delegate) override { passthrough_ = delegate; }

    std::optional<bool> textFieldShouldBeginEditing(const UITextFieldRef& field) override;
    void textFieldDidBeginEditing(const UITextFieldRef& field) override;
    std::optional<bool> textFieldShouldEndEditing(const UITextFieldRef& field) override;
    void textFieldDidEndEditing(const UITextFieldRef& field) override;
    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field,
                                                                                NSRange range,
                                                                                const std::string& string) override;
    std::optional<bool> textFieldShouldClear(const UITextFieldRef& field) override;
    std::optional<bool> textFieldShouldReturn(const UITextFieldRef& field) override;
    // The field's editing-changed action.
    virtual void textFieldDidChanged(const UITextFieldRef& field) { (void)field; }

private:
    std::weak_ptr<UITextFieldDelegate> passthrough_;
};

class UITextFieldLengthDelegateWrap : public UITextFieldDelegateWrap {
public:
    std::int64_t maxLength() const { return maxLength_; }
    void setMaxLength(std::int64_t maxLength) { maxLength_ = maxLength; }

    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field,
                                                                                NSRange range,
                                                                                const std::string& string) override;
    void textFieldDidChanged(const UITextFieldRef& field) override;

private:
    std::int64_t maxLength_ = UITextField_Extention::kUnsetMaxLength;
};
