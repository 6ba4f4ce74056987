/*
 * Builds the update dialog from a nib registered in code, then fits it to one version: a forced
 * update loses its cancel row, and the height grows with the description. The factory method sets
 * only the overall frame; layoutSubviews then places the buttons from the bottom up and gives the
 * label what remains. Both buttons report to the weakly held delegate through one method, with an
 * index and the download address.
 */
#include "shell/app/ZBUpdateVersionAlertView.h"

#include <cmath>

#include "core/util/Version.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(ZBUpdateVersionAlertView) {}

namespace {

// Used by the layout pass below as well as the nib, so a change here moves the views and alters
// the space left for the text.
constexpr CGFloat kUpdateDescriptionTop = 56;
constexpr CGFloat kUpdateButtonHeight = 40;
constexpr CGFloat kUpdateBottomMargin = 12;

// Title, a one-line description, the update button and the cancel row under it.
[[maybe_unused]] const bool kUpdateVersionNibRegistered = [] {
    platform::registerNib(ZBUpdateVersionAlertView::kNibName, [](const id&, const ValueDictionary&) {
        // Leaves 60 points of the screen width free: a 375-point screen gives a 315-point dialog.
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 60;
        auto view = alloc<ZBUpdateVersionAlertView>();
        view->initFromNib(CGRectMake(0, 0, width, ZBUpdateVersionAlertView::kNibHeight));
        view->setBackgroundColor(UIColor::whiteColor());
        auto title = alloc<UILabel>();
        title->initFromNib(CGRectMake(15, 20, width - 30, 24));
        title->setText("发现新版本");
        title->setTextAlignment(NSTextAlignmentCenter);
        title->setFont(UIFont::boldSystemFontOfSize(17));
        title->setTextColor(KLPalette::textMain());
        auto des = alloc<UILabel>();
        des->initFromNib(CGRectMake(20, kUpdateDescriptionTop, width - 40, ZBUpdateVersionAlertView::kLabelPlaceholderHeight));
        // Zero removes the line limit, so sizeThatFits can report the full wrapped height of a
        // long description.
        des->setNumberOfLines(0);
        des->setFont(UIFont::systemFontOfSize(14));
        des->setTextColor(KLPalette::textSecondary());
        auto update = UIButton::buttonWithType(UIButtonTypeCustom);
        // The y of 0 is only a start value for both buttons; layoutSubviews sets the real one from
        // the dialog's height.
        update->initFromNib(CGRectMake(20, 0, width - 40, kUpdateButtonHeight));
        update->setTitle("立即更新", UIControlStateNormal);
        update->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        update->setBackgroundColor(KLPalette::accent());
        update->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        auto cancel = UIButton::buttonWithType(UIButtonTypeCustom);
        cancel->initFromNib(CGRectMake(20, 0, width - 40, 30));
        cancel->setTitle("以后再说", UIControlStateNormal);
        cancel->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
        cancel->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        for (const UIViewRef& v : std::initializer_list<UIViewRef>{title, des, update, cancel}) view->addSubview(v);
        // The outlets have to be set before the view is returned, because the factory method uses
        // the label and both buttons without checking them.
        view->setOutlets(title, des, update, cancel);
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

void ZBUpdateVersionAlertView::setOutlets(std::shared_ptr<UILabel> title, std::shared_ptr<UILabel> des, std::shared_ptr<UIButton> update,
                                          std::shared_ptr<UIButton> cancel) {
    titleLabel_ = std::move(title);
    desLabel_ = std::move(des);
    updateButton_ = std::move(update);
    cancelButton_ = std::move(cancel);
}

std::shared_ptr<ZBUpdateVersionAlertView> ZBUpdateVersionAlertView::initWithVersionDelegate(
    const std::shared_ptr<Version>& version, const std::shared_ptr<ZBUpdateVersionAlertViewDelegate>& delegate) {
    auto objects = UINib::nibWithNibName(kNibName, nullptr)->instantiateWithOwner(nullptr, {});
    // The dialog must be the first top-level object of the nib; an empty list or another type
    // makes the method return null.
    auto view = objects.empty() ? nullptr : std::dynamic_pointer_cast<ZBUpdateVersionAlertView>(objects.front());
    if (!view) return nullptr;
    view->version_ = version;
    // Held weakly, since the controller passed here owns this view and a strong pointer back would
    // keep both alive.
    view->delegate_ = delegate;
    view->setTag(kTag);
    view->layer()->setCornerRadius(4);
    view->updateButton_->layer()->setCornerRadius(4);
    view->updateButton_->addTarget(view, SEL("btnAction", &ZBUpdateVersionAlertView::btnAction), UIControlEventTouchUpInside);
    view->cancelButton_->addTarget(view, SEL("cancelUpdate", &ZBUpdateVersionAlertView::cancelUpdate), UIControlEventTouchUpInside);
    CGRect frame = view->frame();
    if (version && version->isForceUpdate()) {
        view->cancelButton_->setHidden(true);
        // Must come before the height is worked out below, so that the hidden cancel row leaves no
        // gap at the bottom.
        frame.size.height -= kCancelRowHeight;
    }
    view->desLabel_->setText(version && version->content ? *version->content : std::string());
    // The huge height lets the text wrap at the label's width without a limit. Rounding up avoids
    // losing part of the last line to a fraction of a point.
    const CGFloat fitting = std::ceil(view->desLabel_->sizeThatFits(CGSizeMake(view->desLabel_->frame().size.width, 1e6)).height);
    // The nib height already contains one placeholder line, so that is swapped for the measured
    // text. With a 19-point placeholder, a 57-point text makes the dialog 38 points taller.
    frame.size.height = fitting + frame.size.height - kLabelPlaceholderHeight;
    view->setFrame(frame);
    // Needed even when the height stays the same, because the buttons still sit at their start
    // position.
    view->setNeedsLayout();
    return view;
}

void ZBUpdateVersionAlertView::layoutSubviews() {
    UIView::layoutSubviews();
    // Layout can run before setOutlets; the four outlets are set together, so testing one covers
    // the rest.
    if (!desLabel_) return;
    // The label takes what the dialog's height leaves between the title and the buttons.
    const CGFloat height = bounds().size.height;
    const CGFloat cancelRow = cancelButton_->isHidden() ? 0 : kCancelRowHeight;
    CGRect update = updateButton_->frame();
    // With a height of 300 and a 38-point cancel row, the update button starts at 300 - 12 - 38 -
    // 40 = 210 and ends at 250. The cancel button then spans 258 to 288, leaving the 12-point
    // margin, and the label gets 210 - 20 - 56 = 134. When cancel is hidden, the update button
    // moves down to 248.
    update.origin.y = height - kUpdateBottomMargin - cancelRow - kUpdateButtonHeight;
    updateButton_->setFrame(update);
    CGRect cancel = cancelButton_->frame();
    cancel.origin.y = CGRectGetMaxY(update) + 8;
    cancelButton_->setFrame(cancel);
    CGRect des = desLabel_->frame();
    // A dialog too low for its fixed parts would give a negative height, so it stops at 0.
    des.size.height = std::max<CGFloat>(0, update.origin.y - 20 - kUpdateDescriptionTop);
    desLabel_->setFrame(des);
}

void ZBUpdateVersionAlertView::tell(long index) {
    // The locked pointer keeps the delegate alive for the whole call, even if it closes the
    // dialog; if it is already gone, the press is ignored.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    delegate->ZBUpdateVersionAlertViewClickedButtonAtIndexDownloadUrl(self<ZBUpdateVersionAlertView>(), index,
                                                                     version_ ? version_->updateUrl : std::nullopt);
}

// Index 0 stands for cancel and 1 for update; the controller tells the buttons apart by this
// number alone, so both sides must agree on it.
void ZBUpdateVersionAlertView::cancelUpdate() { tell(0); }

void ZBUpdateVersionAlertView::btnAction() { tell(1); }
