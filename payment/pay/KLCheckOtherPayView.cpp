/*
 * Builds a white bar with a centred label and a thin line along its bottom edge, and passes a tap
 * on it to a stored block. Label, line and tap recognizer are set up in initWithFrame; after that
 * the autoresizing masks keep the first two fitted to the bar.
 */
#include "payment/pay/KLCheckOtherPayView.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLCheckOtherPayView) {}

void KLCheckOtherPayView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    setClipsToBounds(true);
    label_ = alloc<UILabel>();
    label_->initWithFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    label_->setText("其他支付方式");
    label_->setFont(UIFont::systemFontOfSize(14));
    label_->setTextColor(KLPalette::accent());
    label_->setBackgroundColor(UIColor::clearColor());
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(label_);
    auto line = ApplicationUtils::addLineWithFram(CGRectMake(0, frame.size.height - 0.5, frame.size.width, 0.5), self<UIView>());
    // The flexible top margin keeps the line at the bottom edge when the bar's height changes.
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self(), SEL("tapped", &KLCheckOtherPayView::tapped));
    addGestureRecognizer(tap);
}

void KLCheckOtherPayView::tapped() {
    // The block is optional: until one is set, a tap does nothing.
    if (tapBlock_) tapBlock_();
}
