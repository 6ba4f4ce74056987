/*
 * Builds the heading strip in a single pass: one multi-purpose label is made, styled and added
 * when the frame is set.
 */
#include "ratings/KLFeedBackHeaderView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(KLFeedBackHeaderView) {}

void KLFeedBackHeaderView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    titleLabel_ = alloc<UILabel>();
    titleLabel_->initWithFrame(CGRectMake(15, 0, frame.size.width - 30, frame.size.height));
    titleLabel_->setFont(UIFont::systemFontOfSize(14));
    titleLabel_->setTextColor(UIColor::colorWithWhite(0.4, 1));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setText("有什么不爽请告诉我们");
    // The label follows later size changes in both directions, so the 15 point side margins hold
    // without a layout method.
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(titleLabel_);
}
