#pragma once
// A one-off text entry on top of the keyboard (replying to a review, adding a tag): a white
// bar with a bordered text view, a grey placeholder, a "确定" button and, near the length limit,
// a count of the characters left (red below 0). A screen gives it a placeholder, a maximum
// and a delegate and presents it in itself: the bar enters the screen's navigation controller
// just under the bottom edge, focuses its text view and rides on the keyboard. It grows with
// the text from 45 up to 110 points, its bottom fixed. On "确定" the delegate gets the whole
// text and decides; it dismisses the bar when it accepts, and the bar goes down with the
// keyboard and leaves when that animation ends. Without a delegate "确定" simply ends the
// editing, which dismisses. Any end of editing dismisses.
//
// The maximum does not stop typing; 0 means none. A host outside a navigation controller gets
// no bar.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/text/UITextView.h"

class UIButton;
class UILabel;
class NSNotification;
class KLInputViewController;

class InputViewDelegate {
public:
    virtual ~InputViewDelegate() = default;
    virtual void InputViewFinished(const std::shared_ptr<KLInputViewController>& inputView, const std::string& text) = 0;
};

class KLInputViewController : public UIViewController, public UITextViewDelegate {
public:
    static constexpr CGFloat kBarHeight = 45;
    static constexpr CGFloat kMaximumTextHeight = 100;

    ~KLInputViewController() override;

    const std::string& placeHolder() const { return placeHolder_; }
    void setPlaceHolder(const std::string& placeHolder);
    std::int64_t maxLength() const { return maxLength_; }
    // Set before the view loads.
    void setMaxLength(std::int64_t maxLength) { maxLength_ = maxLength; }
    // Held weakly: the delegate is the screen that holds the bar.
    std::shared_ptr<InputViewDelegate> inputDelegate() const { return inputDelegate_.lock(); }
    void setInputDelegate(const std::shared_ptr<InputViewDelegate>& delegate) { inputDelegate_ = delegate; }
    UIViewControllerRef hostController() const { return hostController_.lock(); }

    void presentInController(const UIViewControllerRef& host);
    void dismiss();
    // The send button's action.
    void confirmed();

    const std::shared_ptr<UITextView>& inputTextView() const { return inputTextView_; }
    const std::shared_ptr<UILabel>& placeholderLabel() const { return placeholderLabel_; }
    const std::shared_ptr<UIButton>& sendButton() const { return sendButton_; }
    // Made when the text first comes near the maximum; nullptr before.
    const std::shared_ptr<UILabel>& lengthLabel() const { return lengthLabel_; }

    void viewDidLoad() override;
    void textViewDidChange(const UITextViewRef& textView) override;
    std::optional<bool> textViewShouldEndEditing(const UITextViewRef& textView) override;
    void keyboardWillChangeFrame(std::shared_ptr<NSNotification> notification);

private:
    void updateLengthLabel(std::int64_t length);
    void updateHeight();

    std::string placeHolder_;
    std::int64_t maxLength_ = 0;
    std::weak_ptr<InputViewDelegate> inputDelegate_;
    std::weak_ptr<UIViewController> hostController_;
    std::shared_ptr<UITextView> inputTextView_;
    std::shared_ptr<UILabel> placeholderLabel_;
    std::shared_ptr<UIButton> sendButton_;
    std::shared_ptr<UILabel> lengthLabel_;
    bool observingKeyboard_ = false;
};
