#pragma once
// A bordered box for free text (a message, a review, a signature): a text view with a grey
// placeholder while it is empty and, in the lower right corner, the length over the maximum
// (the length orange, red once it passes the maximum). Typing past the maximum is not stopped:
// screens read maxTextNumber and check the length themselves. Blank text (spaces, line ends)
// typed at the very start or end of the text is refused; a deletion never is. The text view's
// change events go on to the input delegate: the change question (after this view's own rule)
// and textViewDidChange, nothing else.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/UIView.h"

class UILabel;

class KLTextInputView : public UIView, public UITextViewDelegate {
public:
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    std::string placeHolder() const;
    void setPlaceHolder(const std::string& placeHolder);
    std::int64_t maxTextNumber() const { return maxTextNumber_; }
    void setMaxTextNumber(std::int64_t max);
    std::int64_t minTextNumber() const { return minTextNumber_; }
    void setMinTextNumber(std::int64_t min) { minTextNumber_ = min; }
    std::string text() const;
    void setText(const std::string& text);
    std::shared_ptr<UITextViewDelegate> inputDelegate() const { return inputDelegate_.lock(); }
    void setInputDelegate(const std::shared_ptr<UITextViewDelegate>& delegate) { inputDelegate_ = delegate; }

    // The editor's.
    bool isFirstResponder() const;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    const std::shared_ptr<UILabel>& placeholderLabel() const { return placeholderLabel_; }
    const std::shared_ptr<UILabel>& textNumberlabel() const { return textNumberlabel_; }
    const std::shared_ptr<UITextView>& textInputView() const { return textInputView_; }

    void updateConstraints() override;
    void textViewDidChange(const UITextViewRef& textView) override;
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView, NSRange range,
                                                                       const std::string& text) override;

private:
    void initViews();
    void refreshTextLength();

    std::shared_ptr<UILabel> placeholderLabel_;
    std::shared_ptr<UILabel> textNumberlabel_;
    std::shared_ptr<UITextView> textInputView_;
    std::int64_t maxTextNumber_ = 0;
    std::int64_t minTextNumber_ = 0;
    std::weak_ptr<UITextViewDelegate> inputDelegate_;
};
