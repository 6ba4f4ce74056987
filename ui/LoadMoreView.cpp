/*
 * Builds the footer's label once and then drives everything from the state number: a change picks
 * the text, starts, stops or drops the spinner, and finally measures the text and places both
 * parts around the centre. The label must exist first, because the spinner is positioned from it
 * and every state change measures it. The spinner comes and goes: it is made on demand and
 * released at the end of the list, so a later loading state gets a new one.
 */
#include "ui/LoadMoreView.h"

#include <cmath>

#include "core/util/ApplicationUtils.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/controls/UIView+Extension.h"

void LoadMoreView::initWithFrameWithLoadMoreViewStyle(const CGRect& frame, long style) {
    initWithFrame(frame);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    setBackgroundColor(UIColor::clearColor());
    tipLabel_ = alloc<UILabel>();
    // The 90-point width is provisional, until the first state change fits the label to its text.
    tipLabel_->initWithFrame(CGRectMake((frame.size.width - 90) / 2, style != 0 ? 15 : 0, 90, 20));
    tipLabel_->setFont(UIFont::boldSystemFontOfSize(13));
    tipLabel_->setTextColor(UIColor::colorWithRed(179.0 / 255, 179.0 / 255, 179.0 / 255, 1));
    tipLabel_->setShadowColor(UIColor::clearColor());
    tipLabel_->setShadowOffset(CGSizeMake(0, 1));
    tipLabel_->setBackgroundColor(UIColor::clearColor());
    tipLabel_->setTextAlignment(NSTextAlignmentCenter);
    tipLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(tipLabel_);
}

std::shared_ptr<UIActivityIndicatorView> LoadMoreView::getActivityView() {
    if (!activityView_) {
        activityView_ = alloc<UIActivityIndicatorView>();
        activityView_->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
        // 30 to the left is the spinner's width of 20 plus the gap of 10.
        activityView_->setFrame(CGRectMake(UIView_Extension::x(*tipLabel_) - 30, 15, 20, 20));
        addSubview(activityView_);
    }
    return activityView_;
}

void LoadMoreView::changeLoadMoreState(long state) {
    switch (state) {
        case 0:
            tipLabel_->setText("松开载入更多...");
            break;
        case 1:
            tipLabel_->setText("上拉载入更多...");
            // The getter creates the spinner if needed, so this state leaves one in place even
            // before any loading.
            getActivityView()->stopAnimating();
            break;
        case 2:
            tipLabel_->setText("正在载入更多...");
            getActivityView()->startAnimating();
            break;
        case 3:
            tipLabel_->setText("已经到底啦");
            // The member is tested directly, since the getter would create a spinner only to
            // remove it.
            if (activityView_) {
                activityView_->removeFromSuperview();
                activityView_.reset();
            }
            break;
        default:
            break;
    }
    // The text keeps its own width, centred, with the spinner 10 points to its left.
    const CGFloat textWidth =
        ApplicationUtils::CGSizeWithSize(CGSizeMake(0, UIView_Extension::height(*tipLabel_)), tipLabel_->text(),
                                         static_cast<int>(tipLabel_->font()->pointSize()))
            .width;
    // The width is set before the position that depends on it, and the spinner follows last. In a
    // 375-point view a 95-point text starts at 140 and a 20-point spinner at 140 - 20 - 10 = 110.
    UIView_Extension::setWidth(*tipLabel_, textWidth);
    UIView_Extension::setX(*tipLabel_, (UIView_Extension::width(*this) - textWidth) / 2);
    if (activityView_) {
        UIView_Extension::setX(*activityView_, UIView_Extension::x(*tipLabel_) - UIView_Extension::width(*activityView_) - 10);
    }
    state_ = state;
}
