/*
 * Builds a sheet of full-width rows stacked in a panel at the bottom of the screen. The title and
 * actions are stored first, and loadView turns them into views once, so they must be set before
 * the view loads. Each action row calls its stored block, while the cancel row goes to the
 * modal-presentation helper.
 */
#include "ui/KLActionSheetController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/UIViewController+ModalPresent.h"

KELO_CLASS(KLActionSheetController) {}

namespace {

// The panel's grey background shows through these spaces between the white rows, so no line views
// are needed.
constexpr CGFloat kHairline = 0.5;

UIColorRef hairlineGrey() { return UIColor::colorWithWhite(236.0 / 255, 1); }

}  // namespace

std::shared_ptr<KLActionSheetAction> KLActionSheetAction::initWithTitle(std::string title,
                                                                        std::function<void()> action) {
    return alloc<KLActionSheetAction>(std::move(title), std::move(action));
}

std::shared_ptr<KLActionSheetController> KLActionSheetController::initWithTitle(
    std::string title, std::vector<KLActionSheetActionRef> actions) {
    auto sheet = alloc<KLActionSheetController>();
    sheet->init();
    sheet->setTitleAndActions(std::move(title), std::move(actions));
    return sheet;
}

void KLActionSheetController::setTitleAndActions(std::string title, std::vector<KLActionSheetActionRef> actions) {
    sheetTitle_ = std::move(title);
    // loadView calls through each action without a null check, so nulls have to go before the list
    // is stored.
    std::erase(actions, nullptr);
    actions_ = std::move(actions);
}

// Adds the row to panel_, so the panel must exist before the first call. The caller keeps track of
// y and attaches the tap action.
std::shared_ptr<UIButton> KLActionSheetController::rowButton(const std::string& title, CGFloat y, CGFloat width) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, y, width, kRowHeight));
    button->setBackgroundColor(UIColor::whiteColor());
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithWhite(0.2, 1), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    panel_->addSubview(button);
    return button;
}

void KLActionSheetController::loadView() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat width = screen.size.width;
    auto root = alloc<UIView>();
    root->initWithFrame(screen);
    root->setBackgroundColor(UIColor::clearColor());
    setView(root);

    // Rows from the top of the panel: the title, the actions (a hairline between rows), a grey
    // gap, then the cancel button.
    const std::size_t rows = actions_.size() + (sheetTitle_.empty() ? 0 : 1);
    // A title and three actions make 4 rows: 4 * 50.5 + 6 + 50 = 258 points, measured up from the
    // screen's lower edge. With no rows only the gap and the cancel button remain, 56 points.
    const CGFloat height = static_cast<CGFloat>(rows) * (kRowHeight + kHairline) + kCancelGap + kRowHeight;
    panel_ = alloc<UIView>();
    panel_->initWithFrame(CGRectMake(0, screen.size.height - height, width, height));
    panel_->setBackgroundColor(hairlineGrey());
    root->addSubview(panel_);

    CGFloat y = 0;
    if (!sheetTitle_.empty()) {
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(0, y, width, kRowHeight));
        label->setBackgroundColor(UIColor::whiteColor());
        label->setText(sheetTitle_);
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setFont(UIFont::systemFontOfSize(13));
        label->setTextColor(UIColor::colorWithWhite(0.6, 1));
        panel_->addSubview(label);
        y += kRowHeight + kHairline;
    }
    // The sheet owns the view tree and so the buttons with their blocks; a strong pointer in those
    // blocks would form a cycle and the sheet would never be freed.
    std::weak_ptr<KLActionSheetController> weak = weakSelf<KLActionSheetController>();
    for (const auto& action : actions_) {
        auto button = rowButton(action->title(), y, width);
        button->addAction(
            [weak, action](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                // Held while the block runs: the block may close the sheet and drop its last owner.
                auto keep = weak.lock();
                // An action may have been made with an empty function, and calling that would
                // throw, so such a row does nothing when tapped.
                if (keep && action->action()) action->action()();
            },
            UIControlEventTouchUpInside);
        y += kRowHeight + kHairline;
    }
    // The last row left a hairline after it, which the gap replaces. In the case of 4 rows y is
    // 202 here, and the button starts at 202 - 0.5 + 6 = 207.5.
    auto cancel = rowButton("取消", y - kHairline + kCancelGap, width);
    cancel->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto sheet = weak.lock()) UIViewController_ModalPresent::dismissModalController(sheet);
        },
        UIControlEventTouchUpInside);
}
