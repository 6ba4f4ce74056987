/*
 * Turns bar button items into views and draws the plain ones, along with back buttons that have no
 * item. A button copies the item's title, image and enabled state when it is made, so later
 * changes to those need a new button. The item itself is held weakly, and while it lives its text
 * attributes are looked up afresh for both measuring and drawing, which keeps the two on the same
 * font.
 */
#include "platform/uikit/controllers/BarItemButton.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"

namespace platform {

namespace {
constexpr CGFloat kBackChevronWidth = 13;
}  // namespace

std::shared_ptr<BarItemButton> BarItemButton::forItem(const std::shared_ptr<UIBarButtonItem>& item) {
    auto button = alloc<BarItemButton>();
    button->initWithFrame(CGRectZero);
    button->item_ = item;
    button->title_ = item->title();
    button->image_ = item->image();
    button->setEnabled(item->isEnabled());
    button->setAccessibilityLabel(item->title());
    // The action holds the item weakly, so the button does not keep it alive and a tap after it
    // has gone does nothing.
    std::weak_ptr<UIBarButtonItem> weak = item;
    button->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto i = weak.lock()) i->sendAction();
        },
        UIControlEventTouchUpInside);
    return button;
}

// Callers must expect null, both for a null item and for a space without a custom view. A custom
// view wins over everything else.
UIViewRef BarItemButton::viewForItem(const std::shared_ptr<UIBarButtonItem>& item) {
    if (!item) return nullptr;
    if (item->customView()) return item->customView();
    return item->isSpace() ? nullptr : forItem(item);
}

// No item and no action are attached here, so the caller has to add what a tap does.
std::shared_ptr<BarItemButton> BarItemButton::backButton(const std::string& title) {
    auto button = alloc<BarItemButton>();
    button->initWithFrame(CGRectZero);
    button->title_ = title;
    button->back_ = true;
    button->setAccessibilityLabel(title);
    return button;
}

namespace {
// An empty set for the state falls back to the normal set as a whole; the two are not merged. Font
// and colour are then filled in separately where missing, so an item's own colour beats the
// disabled grey and the tint.
ValueDictionary titleAttributes(const std::shared_ptr<UIBarButtonItem>& item, UIControlState state, UIColorRef tint) {
    ValueDictionary attributes;
    if (item) attributes = item->titleTextAttributesForState(state);
    if (item && attributes.empty() && state != UIControlStateNormal) {
        attributes = item->titleTextAttributesForState(UIControlStateNormal);
    }
    if (!attributes.contains(NSFontAttributeName)) {
        const bool done = item && item->style() == UIBarButtonItemStyleDone;
        attributes.set(NSFontAttributeName, done ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17));
    }
    if (!attributes.contains(NSForegroundColorAttributeName)) {
        attributes.set(NSForegroundColorAttributeName,
                       (state & UIControlStateDisabled) ? UIColor::colorWithWhite(0.7, 1) : tint);
    }
    return attributes;
}
}  // namespace

// A title 40.2 wide gives 41, or 54 with the back chevron's 13. An image button takes the image's
// own size instead of the 44 height.
CGSize BarItemButton::sizeThatFits(CGSize) const {
    if (image_) return image_->size();
    const NSAttributedString text(title_, titleAttributes(item_.lock(), state(), tintColor()));
    const CGSize s = text.size();
    return CGSizeMake(std::ceil(s.width) + (back_ ? kBackChevronWidth : 0), 44);
}

void BarItemButton::drawRect(const CGRect&) {
    const CGRect b = bounds();
    const UIColorRef tint = item_.lock() && item_.lock()->tintColor() ? item_.lock()->tintColor() : tintColor();
    if (image_) {
        const CGSize s = image_->size();
        image_->drawInRect(CGRectMake((b.size.width - s.width) / 2, (b.size.height - s.height) / 2, s.width, s.height));
        return;
    }
    // The highlight grey is passed in place of the tint, so it gives way to a colour set by the
    // item and to the disabled grey.
    const NSAttributedString text(back_ ? "\u2039" + title_ : title_,
                                  titleAttributes(item_.lock(), state(), isHighlighted() ? UIColor::colorWithWhite(0.6, 1) : tint));
    const CGSize s = text.size();
    text.drawAtPoint(CGPointMake(0, std::round((b.size.height - s.height) / 2)));
}

}  // namespace platform
