#pragma once
// A bottom action sheet: an optional title, one row per action and a cancel button "取消",
// over the lower edge of the screen. It is shown as an overlay (presentModalController of
// UIViewController+ModalPresent) and closed with dismissModalController: the cancel button
// closes it without running any action; an action's row runs its block only (the block closes
// the sheet when it wants to).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/controllers/UIViewController.h"

class UIButton;

class KLActionSheetAction : public NSObject {
public:
    static std::shared_ptr<KLActionSheetAction> initWithTitle(std::string title, std::function<void()> action);

    const std::string& title() const { return title_; }
    const std::function<void()>& action() const { return action_; }

    KLActionSheetAction(std::string title, std::function<void()> action)
        : title_(std::move(title)), action_(std::move(action)) {}

private:
    std::string title_;
    std::function<void()> action_;
};
using KLActionSheetActionRef = std::shared_ptr<KLActionSheetAction>;

class KLActionSheetController : public UIViewController {
public:
    // Nil actions are left out.
    static std::shared_ptr<KLActionSheetController> initWithTitle(std::string title,
                                                                  std::vector<KLActionSheetActionRef> actions);

    const std::string& sheetTitle() const { return sheetTitle_; }
    const std::vector<KLActionSheetActionRef>& actions() const { return actions_; }
    // The panel at the bottom that holds the rows (the rest of the view is clear).
    UIViewRef panel() const { return panel_; }

    void loadView() override;

    static constexpr CGFloat kRowHeight = 50;
    static constexpr CGFloat kCancelGap = 6;

protected:
    // For sheets of a subclass made with alloc: the title and the rows (nil actions left out),
    // as initWithTitle sets them.
    void setTitleAndActions(std::string title, std::vector<KLActionSheetActionRef> actions);

private:
    std::shared_ptr<UIButton> rowButton(const std::string& title, CGFloat y, CGFloat width);

    std::string sheetTitle_;
    std::vector<KLActionSheetActionRef> actions_;
    UIViewRef panel_;
};
using KLActionSheetControllerRef = std::shared_ptr<KLActionSheetController>;
