/*
 * Draws a row of tab buttons and keeps it in step with a list of shared item objects that carry
 * title, images, badge and text attributes. Setting the items builds one private button per item
 * in the same order, and later lookups rely on index i meaning the same tab in both lists. The bar
 * registers a change handler on its items, which asks for redrawing and layout. A touch goes from
 * the button's action to itemTapped, which hands it to the delegate or, without one, selects
 * directly. The selection is a weak reference to an item, mirrored in the buttons' selected flags,
 * which choose image and colours.
 */
#include "platform/uikit/controllers/UITabBar.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/events/UIControl.h"

KELO_CLASS(UITabBar) {}

// ---- Items --------------------------------------------------------------------------------------

void UITabBarItem::initWithTitle(const std::string& title, const std::shared_ptr<UIImage>& image,
                                 const std::shared_ptr<UIImage>& selectedImage) {
    // The fields are written directly rather than through the setters, so no change notice goes
    // out for each one. The appearance defaults come last, once the item has its own values.
    title_ = title;
    image_ = image;
    selectedImage_ = selectedImage;
    platform::applyAppearance(*this);
}

void UITabBarItem::initWithTitle(const std::string& title, const std::shared_ptr<UIImage>& image, long tag) {
    title_ = title;
    image_ = image;
    tag_ = tag;
    platform::applyAppearance(*this);
}

void UITabBarItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}

void UITabBarItem::setImage(const std::shared_ptr<UIImage>& image) {
    image_ = image;
    changed();
}

void UITabBarItem::setSelectedImage(const std::shared_ptr<UIImage>& image) {
    selectedImage_ = image;
    changed();
}

void UITabBarItem::setBadgeValue(std::optional<std::string> value) {
    badgeValue_ = std::move(value);
    changed();
}

void UITabBarItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

// Replaces the whole dictionary for that state instead of merging into it: the old entry is erased
// before the new one is appended, so a state has at most one entry. The state number is part of
// the noted property name, which keeps a setting for one state apart from a setting for another.
void UITabBarItem::setTitleTextAttributes(const ValueDictionary& attributes, UIControlState state) {
    platform::noteAppearancePropertySet(*this, "titleTextAttributes." + std::to_string(state));
    std::erase_if(titleAttributes_, [state](const auto& e) { return e.first == state; });
    titleAttributes_.emplace_back(state, attributes);
    changed();
}

// Looks for the exact state, then for the normal state, then gives an empty dictionary. The
// fallback works on whole dictionaries: a selected entry holding only a font does not inherit the
// normal colour, while with no selected entry at all the normal colour also applies to the
// selected tab, ahead of the tint.
ValueDictionary UITabBarItem::titleTextAttributesForState(UIControlState state) const {
    for (const auto& [s, a] : titleAttributes_) {
        if (s == state) return a;
    }
    for (const auto& [s, a] : titleAttributes_) {
        if (s == UIControlStateNormal) return a;
    }
    return {};
}

namespace {

// Used both for measuring in badgeFrame and for drawing in the button, so the pill is sized for
// the very text it holds.
ValueDictionary badgeTextAttributes() {
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, UIFont::systemFontOfSize(13));
    attributes.set(NSForegroundColorAttributeName, UIColor::whiteColor());
    return attributes;
}

// One tab: image above, title below, badge at the image's top right.
class TabBarButton : public UIControl {
public:
    // Weak, so a button does not keep its item alive; the methods below lock it and treat a
    // vanished item as nothing to show.
    std::weak_ptr<UITabBarItem> item;

    std::shared_ptr<UIImage> shownImage() const {
        auto tabItem = item.lock();
        if (!tabItem) return nullptr;
        return isSelected() ? tabItem->selectedImage() : tabItem->image();
    }

    // Centres the image and rests its bottom at 29 points if it is at most 28 high. A 25 by 25
    // image in an 80 wide button gets x = round(27.5) = 28 and y = max(2, 5) - 1 = 4; a taller one
    // starts at y = 1. Without an image the result is an empty rectangle at the middle, which
    // still gives a badge something to hang on.
    CGRect imageRect() const {
        const CGRect b = bounds();
        auto image = shownImage();
        if (!image) return CGRectMake(b.size.width / 2, 7, 0, 0);
        const CGSize s = image->size();
        return CGRectMake(std::round((b.size.width - s.width) / 2), std::max<CGFloat>(2, 30 - s.height) - 1, s.width, s.height);
    }

    std::optional<CGRect> badgeRect() const {
        auto tabItem = item.lock();
        if (!tabItem || !tabItem->badgeValue()) return std::nullopt;
        return UITabBar::badgeFrame(bounds(), imageRect(), *tabItem->badgeValue());
    }

    void drawRect(const CGRect&) override {
        auto tabItem = item.lock();
        if (!tabItem) return;
        const CGRect b = bounds();
        const bool on = isSelected();
        const CGRect imageRect = this->imageRect();
        if (auto image = shownImage()) image->drawInRect(imageRect);
        ValueDictionary attributes = tabItem->titleTextAttributesForState(on ? UIControlStateSelected : UIControlStateNormal);
        // Font and colour are filled in separately, so attributes that set just one of them keep
        // the default for the other.
        if (!attributes.contains(NSFontAttributeName)) attributes.set(NSFontAttributeName, UIFont::systemFontOfSize(10));
        if (!attributes.contains(NSForegroundColorAttributeName)) {
            attributes.set(NSForegroundColorAttributeName, on ? tintColor() : UIColor::colorWithWhite(0.57, 1));
        }
        if (!tabItem->title().empty()) {
            NSAttributedString title(tabItem->title(), attributes);
            const CGSize s = title.size();
            title.drawAtPoint(CGPointMake(std::round((b.size.width - s.width) / 2), b.size.height - s.height - 2));
        }
        // Drawn last so that the badge lies over image and title. The corner radius is half the
        // height, which turns an 18 by 18 badge into a circle and a wider one into a pill.
        if (auto badgeRect = this->badgeRect()) {
            NSAttributedString badge(*tabItem->badgeValue(), badgeTextAttributes());
            const CGSize s = badge.size();
            const CGRect r = *badgeRect;
            UIColor::colorWithRed(1, 0.23, 0.19, 1)->setFill();
            UIBezierPath::bezierPathWithRoundedRect(r, r.size.height / 2)->fill();
            badge.drawAtPoint(CGPointMake(r.origin.x + (r.size.width - s.width) / 2, r.origin.y + (r.size.height - s.height) / 2));
        }
    }
    void stateDidChange() override { setNeedsDisplay(); }
};

}  // namespace

// ---- Bar ----------------------------------------------------------------------------------------

CGRect UITabBar::badgeFrame(const CGRect& buttonBounds, const CGRect& imageRect, const std::string& value) {
    const CGFloat h = 18;
    // With an image ending at x = 53 in an 80 wide button, text 8 wide gives w = 18 and x =
    // min(47, 60) = 47. Text 30 wide gives w = 40 and x = min(47, 38) = 38, so the badge ends at
    // 78. If it is too wide for the button, the left edge wins over the right margin.
    const CGFloat w = std::max(h, std::ceil(NSAttributedString(value, badgeTextAttributes()).size().width) + 10);
    const CGFloat x = std::min(CGRectGetMaxX(imageRect) - 6, CGRectGetMaxX(buttonBounds) - platform::kTabBarBadgeMargin - w);
    return CGRectMake(std::max(CGRectGetMinX(buttonBounds), x), 2, w, h);
}

UITabBar::UITabBar() = default;

UITabBar::~UITabBar() {
    // Items are shared and can outlive the bar, so the handlers registered under this address are
    // cleared before it goes away.
    for (const auto& item : items_) item->setChangeHandler(this, nullptr);
}

void UITabBar::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    // The default fill has alpha 0.9 while the bar is translucent, so what lies behind it must
    // show through.
    setOpaque(false);
}

void UITabBar::setItems(const std::vector<std::shared_ptr<UITabBarItem>>& items, bool) {
    // Must run while items_ still holds the old list; otherwise dropped items would keep a handler
    // for this bar.
    for (const auto& item : items_) item->setChangeHandler(this, nullptr);
    items_.clear();
    for (const auto& item : items) {
        if (item) items_.push_back(item);
    }
    // Items made without an init member (a screen's own) take the defaults when shown.
    for (const auto& item : items_) platform::applyAppearance(*item);
    // A selected item that is also in the new list stays selected. Otherwise the selection becomes
    // empty, and no other item is chosen here. This has to precede rebuildButtons, which reads
    // selected_.
    auto selected = selected_.lock();
    if (selected && std::find(items_.begin(), items_.end(), selected) == items_.end()) selected_.reset();
    // The bar owns the items and the items hold this handler, so a strong capture would form a
    // cycle.
    std::weak_ptr<UITabBar> weak = weakSelf<UITabBar>();
    for (const auto& item : items_) {
        item->setChangeHandler(this, [weak] {
            if (auto bar = weak.lock()) {
                for (const auto& button : bar->buttons_) button->setNeedsDisplay();
                bar->setNeedsLayout();
            }
        });
    }
    rebuildButtons();
}

// An item that is not in the bar is ignored and the old selection stays; null clears the selection
// and every button's flag.
void UITabBar::setSelectedItem(const std::shared_ptr<UITabBarItem>& item) {
    if (item && std::find(items_.begin(), items_.end(), item) == items_.end()) return;
    selected_ = item;
    for (std::size_t i = 0; i < buttons_.size() && i < items_.size(); ++i) {
        if (auto button = std::dynamic_pointer_cast<UIControl>(buttons_[i])) button->setSelected(items_[i] == item);
    }
}

void UITabBar::rebuildButtons() {
    for (const auto& button : buttons_) button->removeFromSuperview();
    buttons_.clear();
    std::weak_ptr<UITabBar> weak = weakSelf<UITabBar>();
    for (const auto& item : items_) {
        auto button = alloc<TabBarButton>();
        // The real frames come from layoutSubviews, requested at the end of this method.
        button->initWithFrame(CGRectZero);
        button->item = item;
        button->setAccessibilityLabel(item->title());
        // The action is held by a button that the bar owns, so it captures both bar and item
        // weakly and does nothing once either is gone.
        std::weak_ptr<UITabBarItem> weakItem = item;
        button->addAction(
            [weak, weakItem](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                auto bar = weak.lock();
                auto tapped = weakItem.lock();
                if (bar && tapped) bar->itemTapped(tapped);
            },
            UIControlEventTouchUpInside);
        button->setSelected(item == selected_.lock());
        addSubview(button);
        buttons_.push_back(button);
    }
    setNeedsLayout();
}

UIViewRef UITabBar::viewForItem(const std::shared_ptr<UITabBarItem>& item) const {
    for (std::size_t i = 0; i < items_.size() && i < buttons_.size(); ++i) {
        if (items_[i] == item) return buttons_[i];
    }
    return nullptr;
}

std::optional<CGRect> UITabBar::badgeFrameForItem(const std::shared_ptr<UITabBarItem>& item) const {
    auto button = std::dynamic_pointer_cast<TabBarButton>(viewForItem(item));
    return button ? button->badgeRect() : std::nullopt;
}

// With a delegate the bar leaves its selection alone, so a refused tap keeps the old tab
// highlighted until someone calls setSelectedItem.
void UITabBar::itemTapped(const std::shared_ptr<UITabBarItem>& item) {
    if (!item || !item->isEnabled()) return;
    auto d = delegate();
    if (!d) {
        setSelectedItem(item);
        return;
    }
    d->tabBarDidSelectItem(self<UITabBar>(), item);
}

void UITabBar::setBarTintColor(UIColorRef color) {
    barTintColor_ = std::move(color);
    setNeedsDisplay();
}

void UITabBar::setBackgroundImage(const std::shared_ptr<UIImage>& image) {
    backgroundImage_ = image;
    setNeedsDisplay();
}

void UITabBar::setShadowImage(const std::shared_ptr<UIImage>& image) {
    shadowImage_ = image;
    setNeedsDisplay();
}

void UITabBar::setSelectionIndicatorImage(const std::shared_ptr<UIImage>& image) {
    selectionIndicatorImage_ = image;
    setNeedsDisplay();
}

void UITabBar::setTranslucent(bool on) {
    if (translucent_ == on) return;
    translucent_ = on;
    setNeedsDisplay();
    // Translucency affects how far content may reach under the bar, which is decided by the layout
    // of the surrounding view.
    if (auto parent = superview()) parent->setNeedsLayout();
}

CGSize UITabBar::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, platform::kTabBarHeight); }

void UITabBar::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    if (buttons_.empty()) return;
    const CGFloat width = b.size.width / static_cast<CGFloat>(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Each x is rounded from the exact product, so rounding errors do not add up: three
        // buttons in 320 points start at 0, 107 and 213, are 107 wide, and the last ends at 320.
        buttons_[i]->setFrame(CGRectMake(std::round(width * static_cast<CGFloat>(i)), 0, std::round(width), b.size.height));
    }
}

void UITabBar::drawRect(const CGRect&) {
    const CGRect b = bounds();
    if (backgroundImage_) {
        backgroundImage_->drawInRect(b);
    } else {
        (barTintColor_ ? barTintColor_ : UIColor::colorWithWhite(0.97, translucent_ ? 0.9 : 1))->setFill();
        UIRectFill(b);
    }
    // Painted after the background and inside the bar's own top edge, with the image's height or,
    // without an image, as a half point line.
    if (shadowImage_) {
        shadowImage_->drawInRect(CGRectMake(0, 0, b.size.width, shadowImage_->size().height));
    } else {
        UIColor::colorWithWhite(0, 0.3)->setFill();
        UIRectFill(CGRectMake(0, 0, b.size.width, 0.5));
    }
}
