#pragma once
// The add screen "添加常用语": a text view of one phrase with a "n/30" counter (UTF-16 units).
// A space or a line break is refused as the first character; past 30 the text is cut to 30
// (never inside a character) and the keyboard closes, unless isFromQuickAdding, where the text
// stays and "保存" answers "常用语最多只能输入30个字符哦". "保存" is on while there is text: shown
// alone it stores the text as typed and closes with "添加成功!"; pushed, it hands the text
// trimmed of spaces and tabs to the delegate.

#include <memory>
#include <string>

#include "platform/uikit/text/UITextView.h"
#include "ui/screens/KLBaseController.h"

class KLBarButtonItem;
class KLCommonMsgAddViewController;
class UILabel;
class UIView;

class KLCommonMsgAddViewControllerDelegate {
public:
    virtual ~KLCommonMsgAddViewControllerDelegate() = default;
    virtual void didSaveMsgMessage(const std::shared_ptr<KLCommonMsgAddViewController>& screen, const std::string& phrase) {
        (void)screen, (void)phrase;
    }
};

class KLCommonMsgAddViewController : public KLBaseController, public UITextViewDelegate {
public:
    // Two-phase creation: pre-filled with the text (plain init: empty).
    std::shared_ptr<KLCommonMsgAddViewController> initWithChatMsg(const std::string& text);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

    const std::string& chatMsg() const { return chatMsg_; }
    bool isFromQuickAdding() const { return isFromQuickAdding_; }
    void setIsFromQuickAdding(bool fromQuickAdding) { isFromQuickAdding_ = fromQuickAdding; }
    std::shared_ptr<KLCommonMsgAddViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLCommonMsgAddViewControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const UITextViewRef& textView() const { return textView_; }
    const std::shared_ptr<UILabel>& charactorLimitLabel() const { return charactorLimitLabel_; }
    const std::shared_ptr<KLBarButtonItem>& saveItem() const { return saveItem_; }

    void saveHandler();
    void backHandler();
    void updateLimitLabel(const UITextViewRef& textView);

    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView, NSRange range,
                                                                      const std::string& text) override;
    void textViewDidChange(const UITextViewRef& textView) override;

private:
    bool aloneInItsStack() const;

    std::string chatMsg_;
    bool isFromQuickAdding_ = false;
    std::weak_ptr<KLCommonMsgAddViewControllerDelegate> delegate_;
    std::shared_ptr<UIView> containerView_;
    UITextViewRef textView_;
    std::shared_ptr<UILabel> charactorLimitLabel_;
    std::shared_ptr<KLBarButtonItem> saveItem_;
};
