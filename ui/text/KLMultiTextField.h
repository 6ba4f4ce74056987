#pragma once
// A white box for a few lines of free text: a text view with a placeholder while it is empty,
// an optional counter (length in orange, "/" and the maximum in grey) that holds the text to
// its maximum, an optional refusal of emoji and of a leading space, and an optional "收起"
// button that closes the keyboard, shown (fading in over 0.5 s) while editing. The delegate
// hears every change the user makes, once, after the field's own checks.
//
// The checks run only with a maximum (above 0): a change that leaves the text one character
// over it loses that character again (as the delete key takes it); a paste that leaves it
// further over is cut to the maximum at once, the excess taken just before the caret (the end
// of what was pasted) in whole characters, so the text may end a unit short; an emoji that is
// not allowed, or a leading space, is deleted again at the caret. Lengths are UTF-16 units.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class KLMultiTextField;

class KLMultiTextFieldDelegate {
public:
    virtual ~KLMultiTextFieldDelegate() = default;
    virtual void multiTextFieldDidChanged(const std::shared_ptr<KLMultiTextField>& field) { (void)field; }
};

class KLMultiTextField : public UIView, public UITextViewDelegate {
public:
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    // In code: no checks, the delegate is not told.
    void setText(const std::string& text);
    std::string text() const;
    std::int64_t maxTextLength() const { return maxTextLength_; }
    // 0 or less: no maximum, no counter, no checks.
    void setMaxTextLength(std::int64_t max);
    std::string placeHolder() const;
    void setPlaceHolder(const std::string& placeHolder);
    UIColorRef placeHolderColor() const;
    void setPlaceHolderColor(UIColorRef color);
    UIColorRef textColor() const;
    void setTextColor(UIColorRef color);
    UIFontRef font() const;
    // The placeholder takes the font too.
    void setFont(UIFontRef font);
    bool emojiEnable() const { return emojiEnable_; }
    void setEmojiEnable(bool enable) { emojiEnable_ = enable; }
    bool keyboardControlEnable() const { return keyboardControlEnable_; }
    void setKeyboardControlEnable(bool enable) { keyboardControlEnable_ = enable; }
    std::shared_ptr<KLMultiTextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLMultiTextFieldDelegate>& delegate) { delegate_ = delegate; }

    // The "收起" button's action: ends editing in the field.
    void endEditingAction();

    const std::shared_ptr<UITextView>& textView() const { return textView_; }
    const std::shared_ptr<UILabel>& placeHolderLabel() const { return placeHolderLabel_; }
    const std::shared_ptr<UILabel>& lengthLabel() const { return lengthLabel_; }
    const std::shared_ptr<UIButton>& controlButton() const { return controlButton_; }

    void textViewDidChange(const UITextViewRef& textView) override;
    void textViewDidBeginEditing(const UITextViewRef& textView) override;
    void textViewDidEndEditing(const UITextViewRef& textView) override;

private:
    void build();
    void updatePlaceholder();
    void updateCounter();
    // Takes whole characters before the caret until the text is back at the maximum.
    void cutToMaximumBeforeCaret();

    std::shared_ptr<UITextView> textView_;
    std::shared_ptr<UILabel> placeHolderLabel_;
    std::shared_ptr<UILabel> lengthLabel_;
    std::shared_ptr<UIButton> controlButton_;
    std::int64_t maxTextLength_ = 0;
    bool emojiEnable_ = false;
    bool keyboardControlEnable_ = false;
    // Set while the field deletes on its own: that edit comes back through textViewDidChange.
    bool correcting_ = false;
    std::weak_ptr<KLMultiTextFieldDelegate> delegate_;
};
