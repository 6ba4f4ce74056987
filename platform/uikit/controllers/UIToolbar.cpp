/*
 * Turns a list of bar button items into a row of subviews and draws the bar behind them. Setting
 * or changing items only marks the views stale; the next layout pass rebuilds them, then measures
 * and places them in two loops over the same item and view pairs. The look setters note the
 * property with the appearance system and ask for a redraw, while the shadow is a separate image
 * view kept just above the top edge. Items may outlive the bar, so its change handlers are taken
 * off before the list is replaced or the bar is destroyed.
 */
#include "platform/uikit/controllers/UIToolbar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/BarItemButton.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(UIToolbar) {}

namespace {

constexpr CGFloat kHairline = 0.5;

// Rounds a length in points to the nearest physical pixel: at scale 2, 157.3 becomes round(314.6)
// / 2 = 157.5. With a zero, negative or non-finite scale it rounds to whole points instead of
// dividing by it.
CGFloat toPixels(CGFloat v) {
    const CGFloat scale = UIScreen::mainScreen()->scale();
    return scale > 0 && std::isfinite(scale) ? std::round(v * scale) / scale : std::round(v);
}

}  // namespace

UIToolbar::UIToolbar() = default;

UIToolbar::~UIToolbar() { forgetItems(); }

void UIToolbar::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    // The default fills have an alpha of 0.9, so whatever lies behind the bar has to be drawn too.
    setOpaque(false);
    auto shadow = alloc<UIImageView>();
    shadow->initWithFrame(CGRectMake(0, -kHairline, frame.size.width, kHairline));
    shadow->setContentMode(UIViewContentModeScaleToFill);
    // Must be set before layoutShadow() below, which returns at once while shadow_ is null.
    shadow_ = shadow;
    addSubview(shadow);
    layoutShadow();
}

// ---- Items --------------------------------------------------------------------------------------

void UIToolbar::forgetItems() {
    for (const auto& item : items_) item->setChangeHandler(this, nullptr);
}

void UIToolbar::setItems(const std::vector<std::shared_ptr<UIBarButtonItem>>& items, bool) {
    // Runs while items_ still lists the old items; after the clear there would be no way to reach
    // their handlers.
    forgetItems();
    items_.clear();
    for (const auto& item : items) {
        // Dropping nulls here lets the loops over items_ and views_ dereference an item without
        // checking it.
        if (item) items_.push_back(item);
    }
    // The bar owns its items and they own the handlers, so a strong capture would form a cycle
    // that keeps both alive.
    std::weak_ptr<UIToolbar> weak = weakSelf<UIToolbar>();
    for (const auto& item : items_) {
        item->setChangeHandler(this, [weak] {
            if (auto bar = weak.lock()) bar->itemsChanged();
        });
    }
    itemsChanged();
}

// Several changes before a layout pass cost a single rebuild, because this only sets a flag and
// requests layout.
void UIToolbar::itemsChanged() {
    needsRebuild_ = true;
    setNeedsLayout();
}

UIViewRef UIToolbar::viewForItem(const std::shared_ptr<UIBarButtonItem>& item) const {
    for (const auto& [i, view] : views_) {
        if (i == item) return view;
    }
    return nullptr;
}

void UIToolbar::rebuildItemViews() {
    // Cleared first, so that a change reported while the views are being made leaves the flag set
    // for another rebuild.
    needsRebuild_ = false;
    for (const auto& [item, view] : views_) {
        // A custom view may have been moved to another parent since; it is then no longer this
        // bar's to remove.
        if (view && view->superview().get() == this) view->removeFromSuperview();
    }
    views_.clear();
    for (const auto& item : items_) {
        UIViewRef view = platform::BarItemButton::viewForItem(item);
        if (view) addSubview(view);
        // A space is stored with a null view, because layoutSubviews needs to know its place in
        // the row.
        views_.emplace_back(item, view);
    }
    // Item views were just added on top, so the shadow has to be raised above them again.
    if (shadow_) bringSubviewToFront(shadow_);
}

CGSize UIToolbar::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, kHeight); }

void UIToolbar::layoutSubviews() {
    UIView::layoutSubviews();
    // Has to come before measuring, since widths is sized from views_ and both loops use the same
    // index.
    if (needsRebuild_) rebuildItemViews();
    layoutShadow();
    const CGRect b = bounds();

    // Widths first: what the items and fixed spaces take, then what is left for the flexible ones.
    std::vector<CGFloat> widths(views_.size(), 0);
    CGFloat taken = 0;
    std::size_t flexible = 0;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const auto& [item, view] = views_[i];
        if (!view) {
            if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace) {
                ++flexible;
            } else {
                widths[i] = item->width();
            }
        } else if (auto button = std::dynamic_pointer_cast<platform::BarItemButton>(view)) {
            widths[i] = button->sizeThatFits(b.size).width;
        } else {
            widths[i] = view->frame().size.width;
        }
        taken += widths[i];
        // Spacing applies only between two neighbouring views; a space item between them, even one
        // of zero width, replaces it.
        if (view && i > 0 && views_[i - 1].second) taken += kItemSpacing;
    }
    // With 200 of 375 points taken and two flexible spaces, each gets 87.5. When the items need
    // more than the bar has, the share stays 0 rather than turning negative and pulling items over
    // one another.
    const CGFloat share = flexible > 0 ? std::max<CGFloat>(0, b.size.width - taken) / static_cast<CGFloat>(flexible) : 0;

    CGFloat x = 0;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const auto& [item, view] = views_[i];
        if (!view) {
            x += item->systemItem() == UIBarButtonSystemItemFlexibleSpace ? share : widths[i];
            continue;
        }
        // Has to match the spacing rule of the first loop, or the shares would no longer fill the
        // bar exactly.
        if (i > 0 && views_[i - 1].second) x += kItemSpacing;
        CGFloat height = view->frame().size.height;
        if (auto button = std::dynamic_pointer_cast<platform::BarItemButton>(view)) {
            height = button->sizeThatFits(b.size).height;
        }
        // Only the origin is rounded. The running x stays unrounded, so rounding errors do not add
        // up along the row.
        view->setFrame(CGRectMake(toPixels(x), toPixels((b.size.height - height) / 2), widths[i], height));
        x += widths[i];
    }
}

// ---- Look ---------------------------------------------------------------------------------------

void UIToolbar::setBarTintColor(UIColorRef color) {
    // The name is the same key an appearance rule for this property is set under, so the two can
    // be matched.
    platform::noteAppearancePropertySet(*this, "barTintColor");
    barTintColor_ = std::move(color);
    setNeedsDisplay();
}

void UIToolbar::setBarStyle(UIBarStyle style) {
    platform::noteAppearancePropertySet(*this, "barStyle");
    barStyle_ = style;
    setNeedsDisplay();
}

void UIToolbar::setTranslucent(bool on) {
    platform::noteAppearancePropertySet(*this, "translucent");
    translucent_ = on;
    setNeedsDisplay();
}

void UIToolbar::setBackgroundImage(const std::shared_ptr<UIImage>& image, UIToolbarPosition position,
                                   UIBarMetrics metrics) {
    platform::noteAppearancePropertySet(
        *this, "backgroundImage." + std::to_string(position) + "." + std::to_string(metrics));
    // Erasing first keeps at most one entry for a position and metrics pair, and makes a null
    // image a plain removal.
    std::erase_if(backgrounds_, [&](const Background& b) { return b.position == position && b.metrics == metrics; });
    if (image) backgrounds_.push_back({position, metrics, image});
    setNeedsDisplay();
}

// Top with compact metrics tries Top/Compact, Any/Compact, Top/Default and Any/Default in that
// order, so matching metrics outrank a matching position.
std::shared_ptr<UIImage> UIToolbar::backgroundImageForToolbarPosition(UIToolbarPosition position,
                                                                      UIBarMetrics metrics) const {
    // The exact entry, then the fallbacks: any position, then default metrics.
    const std::pair<UIToolbarPosition, UIBarMetrics> tries[] = {
        {position, metrics}, {UIBarPositionAny, metrics}, {position, UIBarMetricsDefault}, {UIBarPositionAny, UIBarMetricsDefault}};
    for (const auto& [p, m] : tries) {
        for (const auto& b : backgrounds_) {
            if (b.position == p && b.metrics == m) return b.image;
        }
    }
    return nullptr;
}

void UIToolbar::setShadowImage(const std::shared_ptr<UIImage>& image, UIToolbarPosition position) {
    platform::noteAppearancePropertySet(*this, "shadowImage." + std::to_string(position));
    std::erase_if(shadowImages_, [position](const auto& e) { return e.first == position; });
    if (image) shadowImages_.emplace_back(position, image);
    layoutShadow();
}

std::shared_ptr<UIImage> UIToolbar::shadowImageForToolbarPosition(UIToolbarPosition position) const {
    for (const UIToolbarPosition p : {position, UIBarPositionAny}) {
        for (const auto& [at, image] : shadowImages_) {
            if (at == p) return image;
        }
    }
    return nullptr;
}

void UIToolbar::layoutShadow() {
    // A setter may call this before initWithFrame has made the shadow view.
    if (!shadow_) return;
    const CGRect b = bounds();
    auto image = shadowImageForToolbarPosition(barPosition());
    const CGFloat height = image ? image->size().height : kHairline;
    shadow_->setImage(image);
    // The grey background is the hairline itself; with an image it is cleared so that it cannot
    // show through transparent parts.
    shadow_->setBackgroundColor(image ? nullptr : UIColor::colorWithWhite(0, 0.3));
    shadow_->setFrame(CGRectMake(0, -height, b.size.width, height));
    shadow_->setHidden(clipsToBounds());
}

void UIToolbar::drawRect(const CGRect&) {
    const CGRect b = bounds();
    if (auto image = backgroundImageForToolbarPosition(barPosition(), UIBarMetricsDefault)) {
        image->drawInRect(b);
        return;
    }
    // A tint colour is used exactly as given; translucent_ affects only the two default greys.
    UIColorRef fill = barTintColor_;
    if (!fill) {
        fill = barStyle_ == UIBarStyleBlack ? UIColor::colorWithWhite(0.1, translucent_ ? 0.9 : 1)
                                            : UIColor::colorWithWhite(0.97, translucent_ ? 0.9 : 1);
    }
    fill->setFill();
    UIRectFill(b);
}
