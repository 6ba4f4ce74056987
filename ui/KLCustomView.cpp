/*
 * Places a label, an icon and a button by frames computed once from the frame given at creation;
 * there is no layout step that follows a later change of size.
 */
#include "ui/KLCustomView.h"

#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/controls/UIView+Extension.h"

void KLCustomView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    mainViewWithFrame(frame);
}

void KLCustomView::mainViewWithFrame(const CGRect& frame) {
    const CGFloat width = frame.size.width;
    titleContentLab_ = alloc<UILabel>();
    titleContentLab_->initWithFrame(CGRectMake(0, 0, width - 20, 40));
    titleContentLab_->setTextColor(UIColor::colorWithRed(132.0 / 255, 132.0 / 255, 132.0 / 255, 1));
    titleContentLab_->setFont(UIFont::systemFontOfSize(15));
    titleContentLab_->setTextAlignment(NSTextAlignmentLeft);
    addSubview(titleContentLab_);
    iconImg_ = alloc<UIImageView>();
    // Measured from the label's right edge, so the label needs its frame first. At width 100 the
    // label ends at 80 and the icon spans 85 to 95; centred on y 20, it runs from 16 to 24.
    iconImg_->initWithFrame(CGRectMake(UIView_Extension::maxX(*titleContentLab_) + 5, 0, 10, 8));
    UIView_Extension::setCenterY(*iconImg_, UIView_Extension::centerY(*titleContentLab_));
    addSubview(iconImg_);
    custimBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    custimBtn_->setFrame(frame);
    addSubview(custimBtn_);
}
