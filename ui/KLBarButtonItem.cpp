/*
 * Wraps a button or a custom view in a bar item and later routes title, enabling and red dot to
 * the button kept in realButton_. Title and image items fill that pointer; custom-view items leave
 * it empty, so later calls fall back to the bar item or touch no button. The style has to be
 * recorded at creation, because setEnable reads it back to decide whether the layer needs
 * repainting.
 */
#include "ui/KLBarButtonItem.h"

#include "platform/uikit/controls/UIButton.h"
#include "ui/KLCustomView.h"
#include "ui/UIView+Reddot.h"

namespace {

UIColorRef barButtonAccent() { return UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1); }
UIColorRef barButtonDisabledGrey() { return UIColor::colorWithRed(216.0 / 255, 216.0 / 255, 216.0 / 255, 1); }

}  // namespace

void KLBarButtonItem::initWithTitle(const std::string& title, long style, const std::shared_ptr<NSObject>& target,
                                    const SEL& action) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->setExclusiveTouch(true);
    if (style == kFilledStyle) {
        button->setContentEdgeInsets(UIEdgeInsetsMake(4, 10, 4, 10));
        // Replaces the 15-point font set above. Font and insets must both be in place before
        // sizeToFit, which measures them.
        button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        button->layer()->setBorderColor(barButtonAccent()->CGColor());
        button->layer()->setBorderWidth(1);
        button->layer()->setBackgroundColor(barButtonAccent()->CGColor());
        button->layer()->setCornerRadius(4);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setTitleColor(barButtonDisabledGrey(), UIControlStateDisabled);
    }
    button->sizeToFit();
    // The qualified call is needed: this class's own initWithCustomView takes four arguments and
    // hides the inherited one.
    UIBarButtonItem::initWithCustomView(button);
    realButton_ = button;
    setStyle(static_cast<UIBarButtonItemStyle>(style));
    if (target && action) button->addTarget(target, action, UIControlEventTouchUpInside);
}

void KLBarButtonItem::initWithImage(const std::shared_ptr<UIImage>& image, long, const std::shared_ptr<NSObject>& target,
                                    const SEL& action) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setImage(image, UIControlStateNormal);
    button->sizeToFit();
    UIBarButtonItem::initWithCustomView(button);
    realButton_ = button;
    if (target && action) button->addTarget(target, action, UIControlEventTouchUpInside);
}

void KLBarButtonItem::initWithCustomView(const std::shared_ptr<KLCustomView>& view, long style,
                                         const std::shared_ptr<NSObject>& target, const SEL& action) {
    UIBarButtonItem::initWithCustomView(view);
    customview_ = view;
    setStyle(static_cast<UIBarButtonItemStyle>(style));
    // With a null view there is no inner button to wire, and going on would dereference it.
    if (!view) return;
    view->custimBtn()->setExclusiveTouch(true);
    if (target && action) view->custimBtn()->addTarget(target, action, UIControlEventTouchUpInside);
}

void KLBarButtonItem::setEnable(bool enable) {
    enable_ = enable;
    if (!realButton_) return;
    realButton_->setEnabled(enable);
    if (style() != kFilledStyle) return;
    // Layer colours do not follow the control state as the title colour does, so fill and border
    // are switched by hand. The disabled border uses the same grey 216 as the disabled title.
    const UIColorRef fill = enable ? barButtonAccent() : UIColor::whiteColor();
    realButton_->layer()->setBorderColor(enable ? barButtonAccent()->CGColor() : barButtonDisabledGrey()->CGColor());
    realButton_->layer()->setBackgroundColor(fill->CGColor());
}

bool KLBarButtonItem::isEnabled() const { return realButton_ && realButton_->isEnabled(); }

void KLBarButtonItem::setTitle(const std::string& title) {
    if (realButton_) {
        realButton_->setTitle(title, UIControlStateNormal);
        // Without this the button would keep the width measured for the old title.
        realButton_->sizeToFit();
    } else {
        UIBarButtonItem::setTitle(title);
    }
}

std::string KLBarButtonItem::title() const {
    return realButton_ ? realButton_->titleForState(UIControlStateNormal) : UIBarButtonItem::title();
}

void KLBarButtonItem::setShowReddot(bool show) {
    if (realButton_) UIView_Reddot::setShowReddot(realButton_, show);
}

bool KLBarButtonItem::showReddot() const { return realButton_ && UIView_Reddot::showReddot(realButton_); }
