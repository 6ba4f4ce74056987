/*
 * Builds a dialog from optional parts (title, image, content, extra buttons) and sizes itself to
 * fit them. The first show creates the subviews in initViews, which ends with layoutContents; then
 * the manager puts the dialog on screen. Cancel and confirm close it through closeWithIndex and
 * report to the delegate, while an extra button closes it and runs its own action instead.
 * dismissButtons_ and dismissActions_ run in parallel, so a button's position finds its action.
 */
#include "ui/KLAlertView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLAlertManager.h"

namespace {

constexpr CGFloat kAlertViewTextWidth = 230;

UIColorRef alertViewAccent() { return UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1); }
UIColorRef alertViewSeparatorGrey() { return UIColor::colorWithRed(245.0 / 255, 245.0 / 255, 245.0 / 255, 1); }

// Measures the label wrapped at the text width with no limit on height. It serves to choose the
// dialog's width and the title's height; the content's height is measured again at the final
// width.
CGSize alertViewFitting(const UILabel& label) {
    return label.sizeThatFits(CGSizeMake(kAlertViewTextWidth, std::numeric_limits<CGFloat>::max()));
}

}  // namespace

void KLAlertAction::invoke() {
    // Passes the action itself to the handler. An action without a handler is allowed and does
    // nothing.
    if (handler_) handler_(self<KLAlertAction>());
}

void KLAlertView::show() {
    // Must come before showAlert: the manager centres the dialog, which needs the size that
    // layoutContents sets. Later shows reuse the same subviews.
    if (!hasInit_) initViews();
    KLAlertManager::defaultManager()->showAlert(self<KLAlertView>());
    // Set even when the manager holds the dialog back for the keyboard, so it means asked for, not
    // yet seen.
    visible_ = true;
}

// The index tells the delegate which button closed the dialog: 0 for cancel, 1 for confirm.
// visible_ is already false when the delegate is called, and the call does not wait for the
// slide's completion.
void KLAlertView::closeWithIndex(long index) {
    auto me = self<KLAlertView>();
    KLAlertManager::defaultManager()->dismissAlert(me);
    visible_ = false;
    if (auto delegate = alertDelegate()) delegate->alertDissmissedBy(me, index);
}

void KLAlertView::dismiss() { closeWithIndex(0); }

void KLAlertView::confirm() { closeWithIndex(1); }

void KLAlertView::dismissButton(std::shared_ptr<UIButton> button) {
    auto me = self<KLAlertView>();
    KLAlertManager::defaultManager()->dismissAlert(me);
    visible_ = false;
    // The dialog is closed by now, whatever the search gives. A button that is not in the list, or
    // one whose action is null, therefore just closes it.
    auto it = std::find(dismissButtons_.begin(), dismissButtons_.end(), button);
    if (it == dismissButtons_.end()) return;
    const auto index = static_cast<std::size_t>(it - dismissButtons_.begin());
    if (index < dismissActions_.size() && dismissActions_[index]) dismissActions_[index]->invoke();
}

// Gives the button no frame; layoutContents places it.
std::shared_ptr<UIButton> KLAlertView::makeButton(const std::string& title, const UIColorRef& color) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setBackgroundColor(UIColor::whiteColor());
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(color, UIControlStateNormal);
    addSubview(button);
    return button;
}

void KLAlertView::initViews() {
    setBackgroundColor(UIColor::whiteColor());
    layer()->setCornerRadius(4);
    layer()->setShadowColor(UIColor::blackColor()->CGColor());
    layer()->setShadowOpacity(0.5);
    layer()->setShadowRadius(0.5);
    layer()->setShadowOffset(CGSizeMake(0, 0));

    // The default title is for plain content alone. Attributed or custom content without a title
    // gets none, and a set image name, even an empty one, also prevents it.
    if (!title_ && !titleImageName_ && content_) title_ = "提示";
    if (title_) {
        titleLabel_ = alloc<UILabel>();
        titleLabel_->init();
        titleLabel_->setTextAlignment(NSTextAlignmentCenter);
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(18));
        titleLabel_->setTextColor(alertViewAccent());
        titleLabel_->setText(*title_);
        addSubview(titleLabel_);
    }
    if (titleImageName_ && !titleImageName_->empty()) {
        titleImageView_ = alloc<UIImageView>();
        titleImageView_->initWithImage(UIImage::imageNamed(*titleImageName_));
        titleImageView_->setContentMode(UIViewContentModeScaleAspectFit);
        addSubview(titleImageView_);
    }
    // One kind of content is shown: a custom view wins over attributed text, and attributed text
    // over plain text.
    if (customContentView_) {
        addSubview(customContentView_);
    } else if (attributeContent_ || content_) {
        contentLabel_ = alloc<UILabel>();
        contentLabel_->init();
        contentLabel_->setNumberOfLines(0);
        // Attributed text carries its own font and colour, so these are set for plain text only.
        if (attributeContent_) {
            contentLabel_->setAttributedText(attributeContent_);
        } else {
            contentLabel_->setFont(UIFont::systemFontOfSize(15));
            contentLabel_->setTextColor(UIColor::darkGrayColor());
            contentLabel_->setText(*content_);
        }
        addSubview(contentLabel_);
    }

    // Both standard buttons are created even when confirm will be hidden, since layoutContents
    // uses them without a null check.
    cancelButton_ = makeButton(cancelText_.value_or("取消"), alertViewAccent());
    cancelButton_->addTarget(self<NSObject>(), SEL("dismiss", &KLAlertView::dismiss), UIControlEventTouchUpInside);
    confirmButton_ = makeButton(confirmText_.value_or("确认"), alertViewAccent());
    confirmButton_->addTarget(self<NSObject>(), SEL("confirm", &KLAlertView::confirm), UIControlEventTouchUpInside);
    if (!dismissActions_.empty()) {
        // A null action still gets a button, with an empty title, to keep the two lists at the
        // same positions.
        for (const auto& action : dismissActions_) {
            // The extra buttons have no colour of their own: a readable dark grey on the white.
            auto button = makeButton(action ? action->title() : std::string(),
                                     UIColor::colorWithRed(51.0 / 255, 51.0 / 255, 51.0 / 255, 1));
            button->addTarget(self<NSObject>(), SEL("dismissButton:", &KLAlertView::dismissButton),
                              UIControlEventTouchUpInside);
            dismissButtons_.push_back(button);
        }
        // Extra buttons take the place of confirm; cancel stays as the last row.
        hideConfirm_ = true;
    }

    horizontalLine_ = alloc<UIView>();
    horizontalLine_->init();
    horizontalLine_->setBackgroundColor(alertViewSeparatorGrey());
    addSubview(horizontalLine_);
    verticalLine_ = alloc<UIView>();
    verticalLine_->init();
    verticalLine_->setBackgroundColor(alertViewSeparatorGrey());
    addSubview(verticalLine_);
    auto me = self<UIView>();
    // The lines are tied to the dialog's lower edge, so they follow whatever height layoutContents
    // ends with: one lies on top of the bottom button row, the other splits that row in the
    // middle.
    cb::make(horizontalLine_, [&](cb::Maker& m) {
        m.left().right().equalTo(me);
        m.height().equalTo(0.5);
        m.bottom().equalTo(me).offset(-kButtonHeight);
    });
    cb::make(verticalLine_, [&](cb::Maker& m) {
        m.width().equalTo(0.5);
        m.centerX().equalTo(me);
        m.top().equalTo(cb::attr(horizontalLine_).bottom());
        m.bottom().equalTo(me);
    });
    hasInit_ = true;
    layoutContents();
}

// Works in two passes: first the width from the widest part, then the parts from top to bottom
// with y as the next free position. The views must have been created by initViews.
void KLAlertView::layoutContents() {
    const CGFloat screen = UIScreen::mainScreen()->bounds().size.width;
    CGFloat width = screen * 0.5;
    if (titleLabel_) {
        width = std::max(width, alertViewFitting(*titleLabel_).width + 30);
    }
    if (titleImageView_) width = std::max(width, titleImageView_->frame().size.width);
    if (customContentView_) {
        width = std::max(width, customContentView_->bounds().size.width);
    } else if (contentLabel_) {
        width = std::max(width, alertViewFitting(*contentLabel_).width + 40);
    }
    // This lower limit usually decides. On a 375-point screen it is 300, while content 230 wide
    // asks for 230 + 40 = 270; a custom view 320 wide makes the dialog 320. There is no upper
    // limit.
    width = std::max(width, screen * 0.8);

    CGFloat y = 20;
    if (titleLabel_) {
        // As tall as the title's line needs (at least 20), so that its glyphs are not cut.
        const CGFloat titleHeight = std::max<CGFloat>(20, std::ceil(alertViewFitting(*titleLabel_).height));
        titleLabel_->setFrame(CGRectMake(15, 15, width - 30, titleHeight));
        // With a title 22 points high the label covers 15 to 37, and the next part starts at 57.
        // Without a title it starts at 20.
        y = CGRectGetMaxY(titleLabel_->frame()) + 20;
    }
    if (titleImageView_) {
        // Alone it takes the top band; given with a title it goes under the title.
        const CGSize size = titleImageView_->frame().size;
        titleImageView_->setFrame(CGRectMake((width - size.width) / 2, y, size.width, size.height));
        y = CGRectGetMaxY(titleImageView_->frame()) + 15;
    }
    if (customContentView_) {
        const CGSize size = customContentView_->bounds().size;
        customContentView_->setFrame(CGRectMake((width - size.width) / 2, y, size.width, size.height));
        y = CGRectGetMaxY(customContentView_->frame()) + 15;
    } else if (contentLabel_) {
        // Measured again because the final width can differ from the one used above: in a
        // 300-point dialog the text wraps at 260, which may take fewer lines than at 230.
        const CGSize fitted =
            contentLabel_->sizeThatFits(CGSizeMake(width - 40, std::numeric_limits<CGFloat>::max()));
        contentLabel_->setFrame(CGRectMake((width - fitted.width) / 2, y, width - 40, fitted.height + 15));
        y = CGRectGetMaxY(contentLabel_->frame()) + 15;
    }
    for (const auto& button : dismissButtons_) {
        button->setFrame(CGRectMake(4, y, width - 8, kButtonHeight));
        y += kButtonHeight;
    }
    // Cancel alone fills the row. Otherwise the two share it: at a width of 300 cancel covers 4 to
    // 150 and confirm 150 to 296, meeting at the vertical line. Both branches set the hidden
    // flags, so a repeated layout can go either way.
    if (hideConfirm_) {
        cancelButton_->setFrame(CGRectMake(4, y, width - 8, kButtonHeight));
        confirmButton_->setHidden(true);
        verticalLine_->setHidden(true);
    } else {
        cancelButton_->setFrame(CGRectMake(4, y, width / 2 - 4, kButtonHeight));
        confirmButton_->setFrame(CGRectMake(width / 2, y, width / 2 - 4, kButtonHeight));
        confirmButton_->setHidden(false);
        verticalLine_->setHidden(false);
    }
    // The bottom button row starts at y, so the height ends exactly below it. The origin is left
    // at zero because the manager sets the centre afterwards.
    setFrame(CGRectMake(0, 0, width, y + kButtonHeight));
}
