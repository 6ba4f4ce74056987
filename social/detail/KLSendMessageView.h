#pragma once
// The post detail's bottom bars and its "大家也想去" title row.
//
// KLSendMessageView (nib "KLSendMessageView", 55 pt high) is either collapsed, showing the
// grey message button and, while showContactBtn, the orange greeting button "打招呼" (without
// it the message button widens to equal margins across the screen), or open for typing, showing
// the growing text field and the send button. Reading sendBtn() applies the current mode, and so
// does every layout pass; the send button stays visible as long as the bar is open, text or not.
//
// KLPostMessageView builds its own grey bar: a growing field and, while showSendBtn, the orange
// "打招呼" button made on first use, 125 × 40 at the right.
//
// Both tell their delegate of a send press (sendBtnPressed) and run sendBtnTouched on sendAction.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/view/UIView.h"

class GrowingTextView;
class UIButton;
class UILabel;

class KLSendMessageViewDelegate {
public:
    virtual ~KLSendMessageViewDelegate() = default;
    virtual void messageViewDidPressSendButton(const std::shared_ptr<UIView>& view, const id& sender) {
        (void)view, (void)sender;
    }
};

class KLSendMessageView : public UIView {
public:
    static constexpr const char* kNibName = "KLSendMessageView";
    static constexpr CGFloat kBarHeight = 55;
    // The bar as the nib makes it.
    static std::shared_ptr<KLSendMessageView> loadFromNib();

    void awakeFromNib() override;
    void setupView();
    void layoutSubviews() override;

    std::weak_ptr<GrowingTextView> textField;
    std::weak_ptr<UIButton> contactBtn;
    std::weak_ptr<UIButton> sendMsgBtn;
    // Applies the current mode, then gives the send button.
    std::shared_ptr<UIButton> sendBtn();
    void setSendBtnOutlet(const std::shared_ptr<UIButton>& button) { sendBtn_ = button; }

    bool showSendMsgBtn = true;
    bool showContactBtn = true;
    bool isMyFriend = false;

    std::function<void()> sendBtnTouched;
    std::function<void()> contactBtnTouched;
    std::function<void()> popBtnTouched;
    std::weak_ptr<KLSendMessageViewDelegate> delegate;

    std::string textInput() const;
    void setTextInput(const std::string& text);
    bool hasInputText() const { return !textInput().empty(); }
    void clearText();
    bool isInputFirstResponder() const;
    void resignInputFirstResponder();
    void readyToSendMessage();
    void enterSendState();
    void exitSendState();
    void sendBtnPressed(const id& sender);
    void sendAction();
    void contactAction();
    void popAction();
    void popKeyBoard();
    void hideKeyBoard();

private:
    void applyMode();
    std::weak_ptr<UIButton> sendBtn_;
};

class KLPostMessageView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;
    void layoutSubviews() override;

    std::shared_ptr<GrowingTextView> textField;
    // Made on first use.
    std::shared_ptr<UIButton> sendBtn();
    bool showSendBtn = false;
    std::function<void()> sendBtnTouched;
    std::weak_ptr<KLSendMessageViewDelegate> delegate;

    std::string textInput() const;
    void setTextInput(const std::string& text);
    bool hasInputText() const { return !textInput().empty(); }
    void clearText();
    bool isInputFirstResponder() const;
    void resignInputFirstResponder();
    void readyToSendMessage();
    void enterSendState();
    void exitSendState();
    void sendBtnPressed(const id& sender);
    void sendAction();

private:
    void setupView();
    std::shared_ptr<UIButton> sendBtn_;
};

// A title row with a right-hand text (nib "KLShowMoreCell").
class KLShowMoreCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLShowMoreCell";
    std::weak_ptr<UILabel> leftLabel;
    std::weak_ptr<UILabel> rightLabel;
    // Flag 1: the right text in the darker grey; any other flag the lighter one.
    void configCellWithLeftTitleAndRightContentAndRightClourFlag(const std::string& left, const std::string& right,
                                                                 long flag);
};
