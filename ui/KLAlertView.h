#pragma once
// The app's one modal dialog: a white rounded card in the middle of the screen over a veil on
// the whole key window, holding a title (or a title image; given both, the image goes under
// the title), a body (plain text, attributed text or any view) and one or two buttons (cancel
// on the left, confirm on the right), plus optional full-width extra buttons.
//
// A screen fills the properties, sets a tag and a delegate and calls show; the alert manager
// puts it on screen (one dialog at a time, after the keyboard). A button slides the dialog
// away and tells the delegate 0 (cancel) or 1 (confirm); an extra button runs its action
// instead. The dialog is built at its first show: properties changed afterwards are not
// applied, and it can be shown again after it was closed.
//
// Width: half the screen, widened to the title (up to 230 + 30), the title image, a custom
// body or the body text (up to 230 + 40), and at least 80 % of the screen. A dialog with a
// plain body and neither title nor title image gets the title "提示".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;
class KLAlertView;

class KLAlertDelegate {
public:
    virtual ~KLAlertDelegate() = default;
    // index 0: the cancel button; 1: the confirm button.
    virtual void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) = 0;
};

// An extra full-width button: its title and the block it runs (given the action).
class KLAlertAction : public NSObject {
public:
    using Handler = std::function<void(const std::shared_ptr<KLAlertAction>& action)>;

    void initWithTitleAndAction(std::string title, Handler handler) {
        title_ = std::move(title);
        handler_ = std::move(handler);
    }
    const std::string& title() const { return title_; }
    const Handler& handler() const { return handler_; }
    // Runs the block with the action; nothing without one.
    void invoke();

private:
    std::string title_;
    Handler handler_;
};

class KLAlertView : public UIView {
public:
    static constexpr CGFloat kButtonHeight = 45;

    // Builds on the first call, then hands the dialog to the manager.
    void show();
    // The buttons' actions.
    void dismiss();
    void confirm();
    void dismissButton(std::shared_ptr<UIButton> button);

    // The properties (applied at the first show).
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<std::string>& titleImageName() const { return titleImageName_; }
    void setTitleImageName(std::optional<std::string> name) { titleImageName_ = std::move(name); }
    const std::optional<std::string>& content() const { return content_; }
    void setContent(std::optional<std::string> content) { content_ = std::move(content); }
    const NSAttributedStringRef& attributeContent() const { return attributeContent_; }
    void setAttributeContent(const NSAttributedStringRef& content) { attributeContent_ = content ? content->copy() : nullptr; }
    const UIViewRef& customContentView() const { return customContentView_; }
    void setCustomContentView(const UIViewRef& view) { customContentView_ = view; }
    const std::optional<std::string>& cancelText() const { return cancelText_; }
    void setCancelText(std::optional<std::string> text) { cancelText_ = std::move(text); }
    const std::optional<std::string>& confirmText() const { return confirmText_; }
    void setConfirmText(std::optional<std::string> text) { confirmText_ = std::move(text); }
    bool hideConfirm() const { return hideConfirm_; }
    void setHideConfirm(bool hide) { hideConfirm_ = hide; }
    const std::vector<std::shared_ptr<KLAlertAction>>& dismissActions() const { return dismissActions_; }
    void setDismissActions(std::vector<std::shared_ptr<KLAlertAction>> actions) { dismissActions_ = std::move(actions); }
    std::shared_ptr<KLAlertDelegate> alertDelegate() const { return alertDelegate_.lock(); }
    void setAlertDelegate(const std::shared_ptr<KLAlertDelegate>& delegate) { alertDelegate_ = delegate; }
    bool isVisible() const { return visible_; }

    // The parts, once built.
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& titleImageView() const { return titleImageView_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }
    const UIViewRef& horizontalLine() const { return horizontalLine_; }
    const UIViewRef& verticalLine() const { return verticalLine_; }
    const std::vector<std::shared_ptr<UIButton>>& dismissButtons() const { return dismissButtons_; }
    bool hasInit() const { return hasInit_; }

    void initViews();
    void layoutContents();

private:
    std::shared_ptr<UIButton> makeButton(const std::string& title, const UIColorRef& color);
    void closeWithIndex(long index);

    std::optional<std::string> title_;
    std::optional<std::string> titleImageName_;
    std::optional<std::string> content_;
    NSAttributedStringRef attributeContent_;
    UIViewRef customContentView_;
    std::optional<std::string> cancelText_;
    std::optional<std::string> confirmText_;
    bool hideConfirm_ = false;
    std::vector<std::shared_ptr<KLAlertAction>> dismissActions_;
    std::weak_ptr<KLAlertDelegate> alertDelegate_;
    bool visible_ = false;

    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> titleImageView_;
    std::shared_ptr<UILabel> contentLabel_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UIButton> confirmButton_;
    UIViewRef horizontalLine_;
    UIViewRef verticalLine_;
    std::vector<std::shared_ptr<UIButton>> dismissButtons_;
    bool hasInit_ = false;
};
