#pragma once
// A six-box password entry (nib "KLAccountPasswordInputView", built in code), which no screen
// uses: a hidden number-pad field; six 40-point squares and one dot per entered character.
// Typed text is cut to 6 characters; `show` raises the view and focuses the field; the buttons
// report cancel (tag 100) or OK with the text.

#include <memory>
#include <string>

#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class NSNotification;

class KLInputViewDelegate {
public:
    virtual ~KLInputViewDelegate() = default;
    virtual void inputViewCancel() {}
    virtual void inputViewOK(const std::string& text) { (void)text; }
};

class KLAccountPasswordInputView : public UIView, public UITextFieldDelegate {
public:
    static constexpr std::size_t kLength = 6;
    static constexpr long kCancelTag = 100;

    ~KLAccountPasswordInputView() override;
    // Loaded from its nib, centred in `host` at y 150; `host` is remembered weakly.
    static std::shared_ptr<KLAccountPasswordInputView> initWithView(const UIViewRef& host);

    void show();
    void btnClick(const std::shared_ptr<UIButton>& sender);
    void textChanged(const std::shared_ptr<NSNotification>& notification);
    // Stores nothing: redraws when the length differs from the kept text's.
    void setString(const std::string& text);
    const std::string& string() const { return string_; }
    void setDelegate(const std::shared_ptr<KLInputViewDelegate>& delegate) { delegate_ = delegate; }

    static CGRect boxRect(std::size_t index);
    static CGRect dotRect(std::size_t index);
    void drawRect(const CGRect& rect) override;

    std::shared_ptr<UITextField> field;
    std::weak_ptr<UILabel> AccountLabel;
    std::weak_ptr<UILabel> moneyLabel;
    std::size_t redraws() const { return redraws_; }

private:
    std::weak_ptr<UIView> host_;
    std::weak_ptr<KLInputViewDelegate> delegate_;
    std::string string_;
    std::size_t redraws_ = 0;
};
