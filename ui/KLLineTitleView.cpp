/*
 * Builds a centred title with a hairline on either side, held together by constraints alone, so
 * the lines shorten or lengthen as the title changes.
 */
#include "ui/KLLineTitleView.h"

#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"

void KLLineTitleView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    intiSubViews();
}

void KLLineTitleView::intiSubViews() {
    auto me = self<UIView>();
    titleLabel_ = alloc<UILabel>();
    titleLabel_->init();
    titleLabel_->setFont(UIFont::systemFontOfSize(13));
    titleLabel_->setTextColor(UIColor::colorWithRed(163.0 / 255, 162.0 / 255, 161.0 / 255, 1));
    addSubview(titleLabel_);
    // Views are added before they are constrained, since a constraint to another view needs a
    // common ancestor.
    cb::make(titleLabel_, [&](cb::Maker& m) { m.center().equalTo(me); });
    const UIColorRef lineColor = UIColor::colorWithRed(236.0 / 255, 236.0 / 255, 236.0 / 255, 1);
    auto left = alloc<UIView>();
    left->init();
    left->setBackgroundColor(lineColor);
    addSubview(left);
    cb::make(left, [&](cb::Maker& m) {
        m.height().equalTo(0.5);
        m.centerY().equalTo(me);
        m.leading().equalTo(me).offset(15);
        m.trailing().equalTo(cb::attr(titleLabel_).leading()).offset(-15);
    });
    auto right = alloc<UIView>();
    right->init();
    right->setBackgroundColor(lineColor);
    addSubview(right);
    cb::make(right, [&](cb::Maker& m) {
        m.height().equalTo(0.5);
        m.centerY().equalTo(me);
        m.leading().equalTo(cb::attr(titleLabel_).trailing()).offset(15);
        m.trailing().equalTo(me).offset(-15);
    });
}

// Needs initWithFrame to have run, as the label is created there.
void KLLineTitleView::setTitle(const std::string& title) { titleLabel_->setText(title); }
