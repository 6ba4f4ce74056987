/*
 * Builds a sheet from the bottom up: a cancel row, the action rows above it, then an optional text
 * and title, with a blur behind on newer systems. Title, text and actions have to be set before
 * the view loads, because viewDidLoad() reads them once; the cancel text can still change later. A
 * tap on an action row runs its handler and leaves closing the sheet to it, while the cancel row
 * runs the cancel action and then dismisses the sheet.
 */
#include "ui/overlays/KLActionSheetController.h"

#include <limits>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIVisualEffectView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Extention.h"
#include "ui/UIViewController+ModalPresent.h"

KELO_CLASS(KLActionSheetController) {}

namespace {

// iOS 7.1's foundation version: the blur comes with the systems above it.
constexpr double kActionSheetIOS71Foundation = 1047.25;

}  // namespace

// ---- KLActionSheetAction ------------------------------------------------------------------

void KLActionSheetAction::initWithTitleAndAction(std::string title, Handler handler) {
    title_ = std::move(title);
    handler_ = std::move(handler);
}

void KLActionSheetAction::invoke() {
    // An action without a handler is allowed: its row shows and a tap does nothing.
    if (handler_) handler_(self<KLActionSheetAction>());
}

// ---- KLActionSheetController --------------------------------------------------------------

void KLActionSheetController::initWithTitleActions(const std::string& title, std::vector<KLActionSheetActionRef> actions) {
    init();
    setTitle(title);
    // Null entries go here, since viewDidLoad() uses the actions without a check.
    std::erase(actions, nullptr);
    actions_ = std::move(actions);
}

std::string KLActionSheetController::cancelTitle() const {
    return cancelTxt_ && !cancelTxt_->empty() ? *cancelTxt_ : std::string("取消");
}

void KLActionSheetController::setCancelTxt(std::optional<std::string> text) {
    cancelTxt_ = std::move(text);
    // Before the view loads there is no button; viewDidLoad() then picks up the stored text
    // through cancelTitle().
    if (cancelBtn_) cancelBtn_->setTitle(cancelTitle(), UIControlStateNormal);
}

void KLActionSheetController::cancel() {
    auto keep = self<KLActionSheetController>();  // the action may drop the sheet's last owner
    if (cancelAction_) cancelAction_();
    UIViewController_ModalPresent::dismissModalController(keep);
}

// Puts the row into the content view, so a caller can tie constraints to its neighbours right
// away. Size, place and tap action are left to the caller.
std::shared_ptr<UIButton> KLActionSheetController::makeRow(const std::string& title, const UIColorRef& titleColor) {
    auto row = UIButton::buttonWithType(UIButtonTypeCustom);
    row->setBackgroundColor(KLPalette::pageBackground());
    row->setTitle(title, UIControlStateNormal);
    row->setTitleColor(titleColor, UIControlStateNormal);
    contentView()->addSubview(row);
    return row;
}

void KLActionSheetController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(UIColor::clearColor());
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    // The sheet owns its buttons, so a button block that held the sheet strongly would form a
    // cycle and neither would be freed.
    std::weak_ptr<KLActionSheetController> weak = weakSelf<KLActionSheetController>();

    cancelBtn_ = makeRow(cancelTitle(), KLPalette::textMain());
    cb::make(cancelBtn_, [&](cb::Maker& m) {
        m.bottom().leading().trailing().equalTo(content);
        m.height().equalTo(kRowHeight);
    });
    cancelBtn_->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto sheet = weak.lock()) sheet->cancel();
        },
        UIControlEventTouchUpInside);

    // Rows from the last action up, each above the one before.
    UIViewRef below = cancelBtn_;
    // Sized up front because the loop fills it from the end; entry i stays the button of action i.
    actionButtons_.assign(actions_.size(), nullptr);
    // With actions A and B, B goes first, kCancelGap above the cancel row, and A follows kRowGap
    // above B. Testing before the decrement keeps the unsigned index from wrapping below 0, and an
    // empty list makes no rows.
    for (std::size_t i = actions_.size(); i-- > 0;) {
        const auto& action = actions_[i];
        auto row = makeRow(action->title(), action->highlight() ? KLPalette::accent() : KLPalette::textMain());
        const CGFloat gap = below == cancelBtn_ ? kCancelGap : kRowGap;
        cb::make(row, [&](cb::Maker& m) {
            m.leading().trailing().equalTo(content);
            m.height().equalTo(kRowHeight);
            m.bottom().equalTo(cb::attr(below).top()).offset(-gap);
        });
        row->addAction(
            [weak, action](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                // Held while the handler runs: it may close the sheet and drop its last owner.
                auto keep = weak.lock();
                if (keep) action->invoke();
            },
            UIControlEventTouchUpInside);
        actionButtons_[i] = row;
        below = row;
    }
    const UIViewRef topRow = below;
    // Without actions the title's lower neighbour is the cancel row, hence the cancel gap.
    const CGFloat titleGap = actions_.empty() ? kCancelGap : kRowGap;

    UIViewRef aboveRows = topRow;
    CGFloat aboveGap = titleGap;
    if (content_) {
        contentLabel_ = alloc<UILabel>();
        contentLabel_->initWithFrame(CGRectMake(0, 0, screenWidth, 0));
        contentLabel_->setFont(UIFont::systemFontOfSize(12));
        contentLabel_->setTextColor(KLPalette::textSecondary());
        contentLabel_->setTextAlignment(NSTextAlignmentLeft);
        contentLabel_->setBackgroundColor(KLPalette::pageBackground());
        contentLabel_->setNumberOfLines(0);
        UILabel_Extention::setTextEdgeInsets(*contentLabel_, UIEdgeInsetsMake(20, 35, 18, 35));
        contentLabel_->setText(*content_);
        // Measured at full width with no height limit, so font, insets and text have to be set
        // before this line.
        const CGFloat height = contentLabel_->sizeThatFits(CGSizeMake(screenWidth, std::numeric_limits<CGFloat>::max())).height;
        content->addSubview(contentLabel_);
        cb::make(contentLabel_, [&](cb::Maker& m) {
            m.leading().trailing().equalTo(content);
            m.bottom().equalTo(cb::attr(topRow).top()).offset(-kRowGap);
            m.height().equalTo(height);
        });
        aboveRows = contentLabel_;
        // The title then sits directly on the text, without a gap.
        aboveGap = 0;
    }
    if (!title().empty()) {
        titleLabel_ = alloc<UILabel>();
        titleLabel_->initWithFrame(CGRectMake(0, 0, screenWidth, kRowHeight));
        titleLabel_->setFont(UIFont::systemFontOfSize(12));
        titleLabel_->setTextColor(KLPalette::textSecondary());
        titleLabel_->setTextAlignment(NSTextAlignmentCenter);
        titleLabel_->setBackgroundColor(KLPalette::pageBackground());
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setText(title());
        content->addSubview(titleLabel_);
        cb::make(titleLabel_, [&](cb::Maker& m) {
            m.leading().trailing().equalTo(content);
            m.height().equalTo(kRowHeight);
            m.bottom().equalTo(cb::attr(aboveRows).top()).offset(-aboveGap);
        });
    }

    if (platform::settings().foundationVersionNumber > kActionSheetIOS71Foundation) {
        background_ = alloc<UIVisualEffectView>();
        background_->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleLight));
        // Index 0 puts the blur behind the content view, whose clear background lets it show
        // between the rows.
        view()->insertSubviewAtIndex(background_, 0);
        const CGFloat height = titleGap + kRowHeight * static_cast<CGFloat>(actions_.size()) + kRowHeight;
        cb::make(background_, [&](cb::Maker& m) {
            m.leading().trailing().bottom().equalTo(view());
            m.height().equalTo(height);
        });
    }
}
