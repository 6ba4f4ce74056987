/*
 * Makes the bar for an earlier choice in code and registers it under a nib name, so that loading
 * the nib runs the factory here. The factory creates the view, then its subviews with empty
 * frames; layoutSubviews places them from the current bounds. The texts and the button's action
 * are left to whoever loads the bar.
 */
#include "social/friends/KLSelectedFriendView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLSelectedFriendView) {}

namespace {

constexpr CGFloat kSelectedCancelWidth = 72;

// Registration happens as a side effect of initializing this constant at program start; its value
// is never read.
[[maybe_unused]] const bool kKLSelectedFriendViewNibRegistered = [] {
    platform::registerNib(KLSelectedFriendView::kNibName, [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        auto view = alloc<KLSelectedFriendView>();
        view->initFromNib(CGRectMake(0, 0, 375, KLSelectedFriendView::kHeight));
        view->buildFromNib();
        return std::vector<std::shared_ptr<NSObject>>{view};
    });
    return true;
}();

}  // namespace

void KLSelectedFriendView::buildFromNib() {
    setBackgroundColor(UIColor::whiteColor());
    topLine_ = alloc<UIView>();
    topLine_->initFromNib(CGRectZero);
    topLine_->setBackgroundColor(KLPalette::rgb(216, 216, 216));
    addSubview(topLine_);
    titleLabel_ = alloc<UILabel>();
    titleLabel_->initFromNib(CGRectZero);
    titleLabel_->setFont(UIFont::systemFontOfSize(14));
    titleLabel_->setTextColor(KLPalette::rgb(51, 51, 51));
    addSubview(titleLabel_);
    descLabel_ = alloc<UILabel>();
    descLabel_->initFromNib(CGRectZero);
    descLabel_->setFont(UIFont::systemFontOfSize(12));
    descLabel_->setTextColor(KLPalette::rgb(179, 179, 179));
    addSubview(descLabel_);
    cancelBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    cancelBtn_->setTitle("取消选择", UIControlStateNormal);
    cancelBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    cancelBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    cancelBtn_->setBackgroundColor(KLPalette::accent());
    addSubview(cancelBtn_);
}

void KLSelectedFriendView::layoutSubviews() {
    UIView::layoutSubviews();
    // A layout pass before buildFromNib has no subviews to place.
    if (!titleLabel_) return;
    const CGSize size = bounds().size;
    topLine_->setFrame(CGRectMake(0, 0, size.width, 0.5));
    // At a width of 375 the text gets 263 and ends at 278; the button starts at 288, leaving a gap
    // of 10.
    const CGFloat textWidth = size.width - 15 - kSelectedCancelWidth - 25;
    titleLabel_->setFrame(CGRectMake(15, 10, textWidth, 20));
    descLabel_->setFrame(CGRectMake(15, 32, textWidth, 18));
    // In a bar 60 high the button sits at 15, centred.
    cancelBtn_->setFrame(CGRectMake(size.width - 15 - kSelectedCancelWidth, (size.height - 30) / 2, kSelectedCancelWidth, 30));
}
