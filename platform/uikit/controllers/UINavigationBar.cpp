/*
 * Shows the top of a stack of navigation items as a bar of subviews plus a title it draws itself.
 * A change to the stack, to a navigation item or to a bar button item ends in itemsChanged(),
 * which does no work at once: it marks the views stale and asks for layout and drawing. The next
 * layout of a visible bar then rebuilds the views and places them, and drawRect paints background
 * and title. Pushes and pops ask the delegate first, while setItems does not, which lets a
 * controller mirror its own stack into the bar.
 */
#include "platform/uikit/controllers/UINavigationBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/BarItemButton.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIAppearance.h"

KELO_CLASS(UINavigationBar) {}

namespace {
// A phone's bar margin: items start this far in from each edge; a fixed space (a negative one
// too) moves them from there, as screens that pull an item towards the edge expect.
constexpr CGFloat kBarMargin = 16;
constexpr CGFloat kItemSpacing = 8;

// Where the title and the items sit: the lowest 44 points of a taller bar (one that reaches up
// under the status bar), the whole of any other.
CGRect navigationBarContentRow(const CGRect& bounds) {
    // A bar 64 high gives a row from 20 to 64; one of 44 or less gives top 0 and its whole height.
    const CGFloat top = std::max<CGFloat>(0, bounds.size.height - platform::kNavigationBarHeight);
    return CGRectMake(0, top, bounds.size.width, bounds.size.height - top);
}
}  // namespace

UINavigationBar::UINavigationBar() = default;

UINavigationBar::~UINavigationBar() {
    // The items may outlive the bar, so its callbacks are taken off them; they are keyed by this
    // address, which a later bar could be given.
    for (const auto& item : items_) item->setChangeHandler(this, nullptr);
}

std::shared_ptr<UIFont> UINavigationBar::defaultTitleFont() { return UIFont::boldSystemFontOfSize(17); }

void UINavigationBar::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setOpaque(false);
    titleTextAttributes_.set(NSFontAttributeName, defaultTitleFont());
    titleTextAttributes_.set(NSForegroundColorAttributeName, UIColor::blackColor());
    auto hairline = alloc<UIView>();
    // The line starts at the bottom bound and so lies just outside the bar, which is why clipping
    // would cut it off.
    hairline->initWithFrame(CGRectMake(0, frame.size.height, frame.size.width, 0.5));
    hairline->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    hairline->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    hairline_ = hairline;
    addSubview(hairline);
}

// ---- Items --------------------------------------------------------------------------------------

void UINavigationBar::watch(const std::shared_ptr<UINavigationItem>& item) {
    // The item holds the callback and the bar holds the item, so a strong reference here would
    // make a cycle that keeps both alive.
    std::weak_ptr<UINavigationBar> weak = weakSelf<UINavigationBar>();
    item->setChangeHandler(this, [weak] {
        if (auto bar = weak.lock()) bar->itemsChanged();
    });
}

void UINavigationBar::itemsChanged() {
    needsRebuild_ = true;
    setNeedsLayout();
    setNeedsDisplay();
}

void UINavigationBar::setItems(const std::vector<std::shared_ptr<UINavigationItem>>& items, bool) {
    // Old callbacks go before new ones are set: an item in both lists would otherwise lose the one
    // it had just been given.
    for (const auto& item : items_) item->setChangeHandler(this, nullptr);
    items_.clear();
    for (const auto& item : items) {
        if (item) items_.push_back(item);
    }
    for (const auto& item : items_) watch(item);
    itemsChanged();
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const {
    return items_.empty() ? nullptr : items_.back();
}

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void UINavigationBar::pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool) {
    if (!item) return;
    auto me = self<UINavigationBar>();
    auto d = delegate();
    // No answer from the delegate counts as consent; a refusal leaves the stack untouched and the
    // did-call unsent.
    if (d && !d->navigationBarShouldPushItem(me, item).value_or(true)) return;
    items_.push_back(item);
    watch(item);
    itemsChanged();
    if (d) d->navigationBarDidPushItem(me, item);
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool) {
    if (items_.empty()) return nullptr;
    auto me = self<UINavigationBar>();
    auto item = items_.back();
    auto d = delegate();
    // A controller acting as delegate can refuse here, pop its own stack and hand back new items
    // through setItems. item and d are strong copies, so both last through the calls that follow.
    if (d && !d->navigationBarShouldPopItem(me, item).value_or(true)) return nullptr;
    items_.pop_back();
    item->setChangeHandler(this, nullptr);
    itemsChanged();
    if (d) d->navigationBarDidPopItem(me, item);
    return item;
}

// ---- Look ---------------------------------------------------------------------------------------

// Each look setter marks its property as the bar's own, so appearance defaults leave it alone.
void UINavigationBar::setTintColor(UIColorRef color) {
    platform::noteAppearancePropertySet(*this, "tintColor");
    UIView::setTintColor(std::move(color));
}

void UINavigationBar::setBarTintColor(UIColorRef color) {
    platform::noteAppearancePropertySet(*this, "barTintColor");
    barTintColor_ = std::move(color);
    setNeedsDisplay();
}

void UINavigationBar::setBarStyle(UIBarStyle style) {
    platform::noteAppearancePropertySet(*this, "barStyle");
    barStyle_ = style;
    setNeedsDisplay();
}

void UINavigationBar::setTranslucent(bool on) {
    // Noted before the early return, so setting the value it already has still shields it from
    // appearance defaults.
    platform::noteAppearancePropertySet(*this, "translucent");
    if (translucent_ == on) return;
    translucent_ = on;
    setNeedsDisplay();
    // The containers place their content by it.
    if (auto parent = superview()) parent->setNeedsLayout();
}

void UINavigationBar::setTitleTextAttributes(const ValueDictionary& attributes) {
    platform::noteAppearancePropertySet(*this, "titleTextAttributes");
    titleTextAttributes_ = attributes;
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics metrics) const {
    for (const auto& [m, image] : backgrounds_) {
        if (m == metrics) return image;
    }
    return nullptr;
}

void UINavigationBar::setBackgroundImage(const std::shared_ptr<UIImage>& image, UIBarMetrics metrics) {
    // Each metrics value counts as a property of its own: the default one is noted as
    // backgroundImage.0. A null image just drops the entry, and without a default one drawRect
    // fills with a colour.
    platform::noteAppearancePropertySet(*this, "backgroundImage." + std::to_string(metrics));
    std::erase_if(backgrounds_, [metrics](const auto& e) { return e.first == metrics; });
    if (image) backgrounds_.emplace_back(metrics, image);
    setNeedsDisplay();
}

void UINavigationBar::setShadowImage(const std::shared_ptr<UIImage>& image) {
    platform::noteAppearancePropertySet(*this, "shadowImage");
    shadowImage_ = image;
    setNeedsLayout();
    setNeedsDisplay();
}

// ---- Item views ---------------------------------------------------------------------------------

std::string UINavigationBar::backButtonTitle() const {
    auto back = backItem();
    if (!back) return {};
    if (back->backBarButtonItem() && !back->backBarButtonItem()->title().empty()) {
        return back->backBarButtonItem()->title();
    }
    if (!back->title().empty()) return back->title();
    return "返回";
}

std::string UINavigationBar::displayedTitle() const {
    auto top = topItem();
    // Empty when a title view stands in, so drawRect paints no text beneath it.
    return top && !top->titleView() ? top->title() : std::string();
}

UIViewRef UINavigationBar::viewForItem(const std::shared_ptr<UIBarButtonItem>& item) const {
    for (const auto* list : {&leftViews_, &rightViews_}) {
        for (const auto& [i, v] : *list) {
            if (i == item) return v;
        }
    }
    return nullptr;
}

void UINavigationBar::backButtonTapped() {
    // Holds the bar through the pop, in which the delegate may let go of it.
    auto me = self<UINavigationBar>();
    popNavigationItemAnimated(true);
}

void UINavigationBar::rebuildItemViews() {
    // Cleared first, so a change reported while the views are being made marks them stale again
    // instead of being lost.
    needsRebuild_ = false;
    auto removeViews = [this](auto& list) {
        for (const auto& [item, view] : list) {
            item->setChangeHandler(this, nullptr);
            // A custom view may meanwhile have moved to another bar showing the same item; it is
            // taken out only while it is still here.
            if (view && view->superview().get() == this) view->removeFromSuperview();
        }
        list.clear();
    };
    removeViews(leftViews_);
    removeViews(rightViews_);
    if (backButton_) backButton_->removeFromSuperview();
    backButton_.reset();
    if (titleViewShown_ && titleViewShown_->superview().get() == this) titleViewShown_->removeFromSuperview();
    titleViewShown_.reset();

    auto top = topItem();
    if (!top) return;
    std::weak_ptr<UINavigationBar> weak = weakSelf<UINavigationBar>();
    // Left items replace the back button unless the item asks for both, and the root item has
    // nothing to go back to.
    const bool showsBack = items_.size() >= 2 && !top->hidesBackButton() &&
                           (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton());
    if (showsBack) {
        auto back = platform::BarItemButton::backButton(backButtonTitle());
        back->addAction(
            [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                if (auto bar = weak.lock()) bar->backButtonTapped();
            },
            UIControlEventTouchUpInside);
        backButton_ = back;
        addSubview(back);
    }
    auto makeViews = [&](const std::vector<std::shared_ptr<UIBarButtonItem>>& items, auto& list) {
        for (const auto& item : items) {
            UIViewRef view = platform::BarItemButton::viewForItem(item);
            if (view) addSubview(view);
            // Spaces are listed too, with a null view, because layoutSubviews needs their width at
            // this place in the order.
            list.emplace_back(item, view);
            item->setChangeHandler(this, [weak] {
                if (auto bar = weak.lock()) bar->itemsChanged();
            });
        }
    };
    makeViews(top->leftBarButtonItems(), leftViews_);
    makeViews(top->rightBarButtonItems(), rightViews_);
    if (top->titleView()) {
        titleViewShown_ = top->titleView();
        addSubview(titleViewShown_);
    }
    bringSubviewToFront(hairline_);
}

CGSize UINavigationBar::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, platform::kNavigationBarHeight); }

void UINavigationBar::setHidden(bool hidden) {
    UIView::setHidden(hidden);
    // A hidden bar skips its layout, rebuild included, so showing it has to ask for one.
    if (!hidden) setNeedsLayout();
}

void UINavigationBar::layoutSubviews() {
    UIView::layoutSubviews();
    // A hidden bar leaves the items' custom views where they are (a screen's own bar may show
    // the same item).
    if (isHidden()) return;
    if (needsRebuild_) rebuildItemViews();
    const CGRect b = bounds();
    const CGRect row = navigationBarContentRow(b);
    hairline_->setFrame(CGRectMake(0, b.size.height, b.size.width, 0.5));
    hairline_->setHidden(shadowImage_ != nullptr || clipsToBounds());

    auto place = [&](const UIViewRef& view, CGFloat x, bool fromRight) {
        CGSize s = view->frame().size;
        // Made buttons are measured afresh, as a title may have changed; custom views keep the
        // size they came with.
        if (auto button = std::dynamic_pointer_cast<platform::BarItemButton>(view)) s = button->sizeThatFits(b.size);
        // From the right, x is the far edge: in a bar 320 wide the first item, 40 wide, runs from
        // 264 to 304 and the next one ends at 256.
        const CGFloat left = fromRight ? x - s.width : x;
        view->setFrame(CGRectMake(left, row.origin.y + std::round((row.size.height - s.height) / 2), s.width, s.height));
        return s.width;
    };
    CGFloat left = kBarMargin;
    if (backButton_) left += place(backButton_, left, false) + kItemSpacing;
    for (const auto& [item, view] : leftViews_) {
        if (!view) {
            // A width of -16 as first item brings the next view to the bar's very edge, 16 - 16 =
            // 0.
            left += item->width();
            continue;
        }
        left += place(view, left, false) + kItemSpacing;
    }
    CGFloat right = b.size.width - kBarMargin;
    for (const auto& [item, view] : rightViews_) {
        if (!view) {
            right -= item->width();
            continue;
        }
        right -= place(view, right, true) + kItemSpacing;
    }
    if (titleViewShown_) {
        // Centred on the bar's whole width, not on the gap the items leave.
        const CGSize s = titleViewShown_->frame().size;
        titleViewShown_->setFrame(CGRectMake(std::round((b.size.width - s.width) / 2),
                                             row.origin.y + std::round((row.size.height - s.height) / 2), s.width, s.height));
    }
}

void UINavigationBar::drawRect(const CGRect& rect) {
    (void)rect;
    const CGRect b = bounds();
    if (auto image = backgroundImageForBarMetrics(UIBarMetricsDefault)) {
        image->drawInRect(b);
    } else {
        // A bar colour wins over the style; the style's grey is 0.9 opaque when translucent, while
        // a given colour keeps its own alpha.
        UIColorRef fill = barTintColor_;
        if (!fill) fill = barStyle_ == UIBarStyleBlack ? UIColor::colorWithWhite(0.1, translucent_ ? 0.9 : 1)
                                                      : UIColor::colorWithWhite(0.97, translucent_ ? 0.9 : 1);
        fill->setFill();
        UIRectFill(b);
    }
    const std::string title = displayedTitle();
    if (title.empty()) return;
    // A copy, so the fallback font is used for this drawing without becoming part of the
    // attributes the bar reports.
    ValueDictionary attributes = titleTextAttributes_;
    if (!attributes.contains(NSFontAttributeName)) attributes.set(NSFontAttributeName, defaultTitleFont());
    NSAttributedString text(title, attributes);
    const CGSize s = text.size();
    const CGRect row = navigationBarContentRow(b);
    // In a bar 64 high a title 20 high is drawn at 20 + round((44 - 20) / 2) = 32.
    text.drawAtPoint(CGPointMake(std::round((b.size.width - s.width) / 2), row.origin.y + std::round((row.size.height - s.height) / 2)));
}
