/*
 * Shows one line of status text beside a refresh button, both placed by hand in layoutSubviews.
 * initWithFrame has to run first, because the other two methods use the label and button it
 * creates. The button gets no target here, so the owner attaches one through refreshButton().
 */
#include "trip/riding/KLOrderStatusNotice.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLOrderStatusNotice) {}

namespace {

constexpr CGFloat kStatusNoticeButtonWidth = 90;
constexpr CGFloat kStatusNoticeButtonHeight = 40;

}  // namespace

void KLOrderStatusNotice::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    stateLabel_ = alloc<UILabel>();
    stateLabel_->initWithFrame(CGRectZero);
    stateLabel_->setFont(UIFont::systemFontOfSize(15));
    stateLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
    addSubview(stateLabel_);
    refreshButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    refreshButton_->setTitle("刷新", UIControlStateNormal);
    refreshButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    refreshButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    refreshButton_->setBackgroundColor(KLPalette::accent());
    refreshButton_->layer()->setCornerRadius(4);
    refreshButton_->setClipsToBounds(true);
    addSubview(refreshButton_);
}

void KLOrderStatusNotice::showStatusOfRide(const Json& ride) {
    stateLabel_->setText(KLOrderRoles::hasStatus(ride, "offride") ? "已下车" : "订单状态未知");
    // The new text may need another height, and layoutSubviews measures it again.
    setNeedsLayout();
}

void KLOrderStatusNotice::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    // An 80-high view puts the 40-high button at 20. In a view only 30 high the top stays at 0 and
    // the button shrinks to 30.
    const CGFloat buttonTop = std::max<CGFloat>(0, (b.size.height - kStatusNoticeButtonHeight) / 2);
    refreshButton_->setFrame(CGRectMake(b.size.width - 15 - kStatusNoticeButtonWidth, buttonTop, kStatusNoticeButtonWidth,
                                        std::min(kStatusNoticeButtonHeight, b.size.height)));
    // The 45 is three gaps of 15: left edge, between text and button, right edge. At a width of
    // 375 the text spans 15 to 255 and the button starts at 270.
    const CGFloat textWidth = std::max<CGFloat>(0, b.size.width - 45 - kStatusNoticeButtonWidth);
    const CGFloat textHeight = stateLabel_->sizeThatFits(CGSizeMake(textWidth, b.size.height)).height;
    stateLabel_->setFrame(CGRectMake(15, (b.size.height - textHeight) / 2, textWidth, textHeight));
}
