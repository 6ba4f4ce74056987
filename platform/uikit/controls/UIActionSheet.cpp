/*
 * Builds a modal column of buttons and runs its arrival and removal. Adding a button appends an
 * entry whose position is its index; restyle then places the views in two rounded groups by role,
 * and layoutSubviews stacks them. Showing makes a new dimmed area, puts the sheet in it and slides
 * it up. A tap goes through buttonTapped to dismissWithClickedButtonIndex, which slides the sheet
 * down and removes both. visible_ gates showing, taps and dismissal, and turns false when a
 * dismissal begins, not when its animation ends.
 */
#include "platform/uikit/controls/UIActionSheet.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(UIActionSheet) {}

namespace {

constexpr CGFloat kSheetTitlePadding = 14;
constexpr CGFloat kCornerRadius = 4;

// The frame stays zero until layoutSubviews sets it. Clipping makes the square rows follow the
// rounded corners.
UIViewRef makeSheetGroup() {
    auto group = alloc<UIView>();
    group->initWithFrame(CGRectZero);
    group->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    group->layer()->setCornerRadius(kCornerRadius);
    group->setClipsToBounds(true);
    return group;
}

}  // namespace

void UIActionSheet::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    group_ = makeSheetGroup();
    cancelGroup_ = makeSheetGroup();
    addSubview(group_);
    addSubview(cancelGroup_);
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextColor(UIColor::colorWithWhite(0.56, 1));
    label->setTextAlignment(NSTextAlignmentCenter);
    // Zero means no line limit, so a long title wraps and titleHeight grows with it.
    label->setNumberOfLines(0);
    titleLabel_ = label;
    group_->addSubview(label);
}

void UIActionSheet::initWithTitle(const std::string& title, const std::shared_ptr<UIActionSheetDelegate>& delegate,
                                  const std::optional<std::string>& cancelButtonTitle,
                                  const std::optional<std::string>& destructiveButtonTitle,
                                  const std::vector<std::string>& otherButtonTitles) {
    if (!group_) initWithFrame(CGRectZero);
    delegate_ = delegate;
    setTitle(title);
    // Each index is stored only after addButtonWithTitle has returned, so the restyle inside that
    // call still treats the new button as an ordinary one. The restyle at the end of this method
    // gives it its role, which for the cancel button includes the move to cancelGroup_.
    if (destructiveButtonTitle) destructiveIndex_ = addButtonWithTitle(*destructiveButtonTitle);
    for (const auto& other : otherButtonTitles) addButtonWithTitle(other);
    if (cancelButtonTitle) cancelIndex_ = addButtonWithTitle(*cancelButtonTitle);
    restyle();
}

void UIActionSheet::setTitle(const std::string& title) {
    title_ = title;
    if (titleLabel_) titleLabel_->setText(title);
    setNeedsLayout();
}

long UIActionSheet::addButtonWithTitle(const std::string& title) {
    // A null group_ means the views were not built yet, so a button can be added before any init
    // call.
    if (!group_) initWithFrame(CGRectZero);
    makeButton(title);
    restyle();
    setNeedsLayout();
    return numberOfButtons() - 1;
}

void UIActionSheet::makeButton(const std::string& title) {
    // The index is read before the push, so it equals the slot the entry is about to take. The tap
    // action keeps it by value, so entries must not be reordered or removed without rebuilding the
    // actions.
    const long index = numberOfButtons();
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(title, UIControlStateNormal);
    button->setAccessibilityLabel(title);
    // The sheet owns the button and the button owns its action, so a strong capture here would be
    // a cycle that keeps the sheet alive.
    std::weak_ptr<UIActionSheet> weak = weakSelf<UIActionSheet>();
    button->addAction(
        [weak, index](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto sheet = weak.lock()) sheet->buttonTapped(index);
        },
        UIControlEventTouchUpInside);
    auto separator = alloc<UIView>();
    separator->initWithFrame(CGRectZero);
    separator->setBackgroundColor(UIColor::colorWithWhite(0.8, 1));
    buttons_.push_back({title, button, separator});
}

// The cancel button sits alone in the lower group; colours and fonts follow the roles.
void UIActionSheet::restyle() {
    for (long i = 0; i < numberOfButtons(); ++i) {
        const Button& b = buttons_[static_cast<std::size_t>(i)];
        UIViewRef home = i == cancelIndex_ ? cancelGroup_ : group_;
        // Reparenting only on a change makes repeated calls harmless to the subview order.
        if (b.view->superview() != home) home->addSubview(b.view);
        if (b.separator->superview() != home) home->addSubview(b.separator);
        UIColorRef color = i == destructiveIndex_ ? UIColor::colorWithRed(1, 0.23, 0.19, 1)
                                                  : UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
        b.view->setTitleColor(color, UIControlStateNormal);
        b.view->titleLabel()->setFont(i == cancelIndex_ ? UIFont::boldSystemFontOfSize(20) : UIFont::systemFontOfSize(20));
    }
}

std::string UIActionSheet::buttonTitleAtIndex(long index) const {
    // The check comes before the cast because a negative index would turn into a huge size_t.
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)].title;
}

long UIActionSheet::firstOtherButtonIndex() const {
    for (long i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    }
    return -1;
}

std::shared_ptr<UIButton> UIActionSheet::buttonAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return nullptr;
    return buttons_[static_cast<std::size_t>(index)].view;
}

// ---- Geometry -----------------------------------------------------------------------------------

CGFloat UIActionSheet::titleHeight(CGFloat width) const {
    if (title_.empty() || !titleLabel_) return 0;
    // The label gets the same width here as in layoutSubviews: for a sheet 320 wide, 320 - 16 - 28
    // = 276. If the two differ, the title may wrap to more lines than its height allows for.
    const CGFloat textWidth = std::max<CGFloat>(width - 2 * kMargin - 2 * kSheetTitlePadding, 1);
    return titleLabel_->sizeThatFits(CGSizeMake(textWidth, 0)).height + 2 * kSheetTitlePadding;
}

// Must agree with the stacking in layoutSubviews. With no title, two ordinary buttons and a cancel
// button: 8 + 2 * 44 for the group, 8 + 44 for cancel and 8 below give 156.
CGSize UIActionSheet::sizeThatFits(CGSize size) const {
    const long inGroup = numberOfButtons() - (cancelIndex_ >= 0 ? 1 : 0);
    CGFloat height = kMargin + titleHeight(size.width) + kRowHeight * static_cast<CGFloat>(inGroup);
    if (cancelIndex_ >= 0) height += kMargin + kRowHeight;
    return CGSizeMake(size.width, height + kMargin);
}

void UIActionSheet::layoutSubviews() {
    UIView::layoutSubviews();
    if (!group_) return;
    const CGRect b = bounds();
    const CGFloat width = std::max<CGFloat>(b.size.width - 2 * kMargin, 0);
    const CGFloat top = titleHeight(b.size.width);
    titleLabel_->setHidden(top == 0);
    titleLabel_->setFrame(CGRectMake(kSheetTitlePadding, 0, std::max<CGFloat>(width - 2 * kSheetTitlePadding, 0), top));
    // Rows start under the title, so with a title even the first button has rowY above 0 and gets
    // a line; without one it starts at 0 and gets none.
    CGFloat y = top;
    for (long i = 0; i < numberOfButtons(); ++i) {
        const Button& button = buttons_[static_cast<std::size_t>(i)];
        const bool cancel = i == cancelIndex_;
        // Frames are relative to the group, and cancel is alone in its own, so it sits at 0 and
        // does not advance y. A button added after cancel therefore leaves no gap in the upper
        // group.
        const CGFloat rowY = cancel ? 0 : y;
        button.view->setFrame(CGRectMake(0, rowY, width, kRowHeight));
        // A line above every row but the first of its group.
        button.separator->setHidden(cancel || rowY == 0);
        button.separator->setFrame(CGRectMake(0, rowY, width, 0.5));
        if (!cancel) y += kRowHeight;
    }
    group_->setHidden(y == 0);
    group_->setFrame(CGRectMake(kMargin, kMargin, width, y));
    cancelGroup_->setHidden(cancelIndex_ < 0);
    // The gap between the groups is added only when the upper one has some height.
    cancelGroup_->setFrame(CGRectMake(kMargin, kMargin + y + (y > 0 ? kMargin : 0), width, kRowHeight));
}

// ---- Showing ------------------------------------------------------------------------------------

void UIActionSheet::showInView(const UIViewRef& view) {
    if (visible_) return;
    if (!view) {
        platform::logProblem("UIActionSheet: showInView without a view");
        return;
    }
    if (!group_) initWithFrame(CGRectZero);
    UIViewRef host = view->window() ? UIViewRef(view->window()) : view;
    auto me = self<UIActionSheet>();
    if (auto d = delegate()) d->willPresentActionSheet(me);
    visible_ = true;

    auto dimming = alloc<UIView>();
    const CGRect area = host->bounds();
    dimming->initWithFrame(area);
    dimming->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    dimming->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    dimming_ = dimming;
    host->addSubview(dimming);
    const CGSize size = sizeThatFits(area.size);
    // The flexible top margin keeps the sheet at the bottom edge when the dimmed area changes
    // height.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    // Starts just below the visible area: with an area 480 high and a sheet of 156, y goes from
    // 480 to 324.
    setFrame(CGRectMake(0, area.size.height, area.size.width, size.height));
    dimming->addSubview(me);
    // Places the rows before the animation starts, so that only the sheet's own frame has to move.
    layoutIfNeeded();

    dimming->setAlpha(0);
    std::weak_ptr<UIActionSheet> weak = me;
    UIView::animateWithDuration(
        kAnimationDuration,
        [&] {
            dimming->setAlpha(1);
            setFrame(CGRectMake(0, area.size.height - size.height, area.size.width, size.height));
        },
        [weak](bool) {
            // The weak capture lets a sheet be destroyed during the rise. didPresent is skipped if
            // the sheet is gone or no longer visible by then.
            auto sheet = weak.lock();
            if (!sheet || !sheet->visible_) return;
            if (auto d = sheet->delegate()) d->didPresentActionSheet(sheet);
        });
}

void UIActionSheet::buttonTapped(long index) {
    // Drops taps that land while the sheet is sliding away.
    if (!visible_) return;
    auto me = self<UIActionSheet>();
    if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(me, index);
    // If the delegate already dismissed the sheet from its click callback, this call returns at
    // once and no second dismissal is reported.
    dismissWithClickedButtonIndex(index, true);
}

void UIActionSheet::dismissWithClickedButtonIndex(long buttonIndex, bool animated) {
    if (!visible_) return;
    auto me = self<UIActionSheet>();
    if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(me, buttonIndex);
    // Cleared before finish can run, so the sheet can be shown again during the slide or from
    // didDismiss. dimming_ is released for the same reason: a new showing stores its own area
    // there, while finish holds on to the old one.
    visible_ = false;
    UIViewRef dimming = dimming_.lock();
    dimming_.reset();
    // Holding the sheet strongly keeps it alive until the animation ends and didDismiss is sent,
    // even if the caller has let go of it.
    auto finish = [me, dimming, buttonIndex](bool) {
        // Shown again meanwhile: the sheet now lives in another dimmed area.
        if (me->superview() == dimming) me->removeFromSuperview();
        // The old area goes in either case, even when the sheet has moved on to a new one.
        if (dimming) dimming->removeFromSuperview();
        if (auto d = me->delegate()) d->actionSheetDidDismissWithButtonIndex(me, buttonIndex);
    };
    if (!animated || !dimming) {
        finish(true);
        return;
    }
    const CGRect f = frame();
    UIView::animateWithDuration(
        kAnimationDuration,
        [&] {
            dimming->setAlpha(0);
            // Only y changes, down to the bottom edge where showInView started the slide.
            setFrame(CGRectMake(f.origin.x, dimming->bounds().size.height, f.size.width, f.size.height));
        },
        finish);
}
