#pragma once
// The app's bottom sheet of actions: an optional grey title row (the controller's title), an
// optional block of explanatory text, one full-width row per action and a separate cancel row
// at the bottom, 5 points under the last action (rows are 0.5 apart). It is a base screen shown
// over the whole window by the in-window presenter (UIViewController+ModalPresent), which
// slides it up over a dimmed backdrop.
//
// Tapping an action runs its handler with the action and leaves the sheet up: the handler does
// its work, then closes the sheet through the presenter. Only the cancel row closes the sheet by
// itself, after running cancelAction. Taps outside the rows do nothing. On iOS 8 and later a
// light blur lies behind the action and cancel rows and shows through the gaps.
//
//     auto call = alloc<KLActionSheetAction>();
//     call->initWithTitleAndAction("打电话", [](const KLActionSheetActionRef&) { ...; dismiss });
//     auto sheet = alloc<KLActionSheetController>();
//     sheet->initWithTitleActions("选择操作", {call});
//     UIViewController_ModalPresent::presentModalController(root, sheet);

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "ui/screens/KLBaseController.h"

class UIButton;
class UILabel;
class UIVisualEffectView;
class KLActionSheetAction;
using KLActionSheetActionRef = std::shared_ptr<KLActionSheetAction>;

class KLActionSheetAction : public NSObject {
public:
    using Handler = std::function<void(const KLActionSheetActionRef& action)>;

    void initWithTitleAndAction(std::string title, Handler handler);
    // Runs the handler with this action; nothing without one.
    void invoke();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // The row's text in the accent orange.
    bool highlight() const { return highlight_; }
    void setHighlight(bool highlight) { highlight_ = highlight; }
    const Handler& handler() const { return handler_; }

private:
    std::string title_;
    Handler handler_;
    bool highlight_ = false;
};

class KLActionSheetController : public KLBaseController {
public:
    static constexpr CGFloat kRowHeight = 50;
    static constexpr CGFloat kCancelGap = 5;
    static constexpr CGFloat kRowGap = 0.5;

    // An empty title gives no title row; nil actions are left out.
    void initWithTitleActions(const std::string& title, std::vector<KLActionSheetActionRef> actions);

    const std::vector<KLActionSheetActionRef>& actions() const { return actions_; }
    const std::optional<std::string>& content() const { return content_; }
    // Set before the view loads; later it changes nothing on screen.
    void setContent(std::optional<std::string> content) { content_ = std::move(content); }
    const std::optional<std::string>& cancelTxt() const { return cancelTxt_; }
    // Retitles the cancel row at once ("取消" when empty or unset).
    void setCancelTxt(std::optional<std::string> text);
    const std::function<void()>& cancelAction() const { return cancelAction_; }
    void setCancelAction(std::function<void()> action) { cancelAction_ = std::move(action); }

    // Runs cancelAction, then closes the sheet through the presenter.
    void cancel();

    const std::shared_ptr<UIButton>& cancelBtn() const { return cancelBtn_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIVisualEffectView>& background() const { return background_; }
    // The action rows, top to bottom.
    const std::vector<std::shared_ptr<UIButton>>& actionButtons() const { return actionButtons_; }

    void viewDidLoad() override;

private:
    std::string cancelTitle() const;
    std::shared_ptr<UIButton> makeRow(const std::string& title, const UIColorRef& titleColor);

    std::vector<KLActionSheetActionRef> actions_;
    std::optional<std::string> content_;
    std::optional<std::string> cancelTxt_;
    std::function<void()> cancelAction_;
    std::shared_ptr<UIButton> cancelBtn_;
    std::shared_ptr<UILabel> contentLabel_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIVisualEffectView> background_;
    std::vector<std::shared_ptr<UIButton>> actionButtons_;
};
using KLActionSheetControllerRef = std::shared_ptr<KLActionSheetController>;
