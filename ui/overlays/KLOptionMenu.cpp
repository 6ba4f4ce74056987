/*
 * Runs a bar of toggle buttons, each of which may slide a controller's view in over a dimmed mask.
 * setItems points the bar buttons at the menu; a tap travels from contentClick through the
 * button's target and action to selectedItem, which changes the selection, tells the delegate and
 * then opens, swaps or closes a panel. openPanel_ names the panel meant to stay, and a closing
 * animation reads it at its end to decide what may be removed. hostBar_ and the menu's own y
 * decide where panels appear. setShowInNavigationBar belongs before setItems, which gives the
 * items their navigation style.
 */
#include "ui/overlays/KLOptionMenu.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UIToolbar.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "ui/KLPalette.h"
#include "ui/media/UIImage+Size.h"

KELO_CLASS(KLOptionMenu) {}

namespace {

constexpr CGFloat kOptionMenuEdgeSpace = 10;

std::shared_ptr<UIBarButtonItem> optionMenuSpace(UIBarButtonSystemItem kind, CGFloat width = 0) {
    auto space = alloc<UIBarButtonItem>();
    space->initWithBarButtonSystemItem(kind, nullptr, SEL());
    // Width has a meaning for the fixed space alone; a flexible one takes whatever room is left.
    if (kind == UIBarButtonSystemItemFixedSpace) space->setWidth(width);
    return space;
}

// Asks the menu whether a tap on its dimmed area may begin.
class KLOptionMenuMaskTapDelegate : public NSObject, public UIGestureRecognizerDelegate {
public:
    // The menu keeps this delegate in maskTapDelegate_, so a strong pointer back to the menu would
    // keep both alive.
    explicit KLOptionMenuMaskTapDelegate(std::weak_ptr<KLOptionMenu> menu) : menu_(std::move(menu)) {}
    std::optional<bool> gestureRecognizerShouldBegin(const UIGestureRecognizerRef& recognizer) override {
        auto menu = menu_.lock();
        return menu ? menu->maskTapShouldBegin(recognizer) : true;
    }

private:
    std::weak_ptr<KLOptionMenu> menu_;
};

}  // namespace

// ---- KLOptionMenuItem -------------------------------------------------------------------------

void KLOptionMenuItem::initWithMenuController(const std::shared_ptr<UIViewController>& menuController) {
    // May be null: such an item still toggles and reports to the delegate, but opens no panel.
    menuController_ = menuController;
}

// The value is stored in any case and reaches the button just when there is one; barButtonItem()
// applies the stored values when it makes it. The other setters work the same way. A new title
// also changes the width from which the image is placed.
void KLOptionMenuItem::setTitle(const std::string& title) {
    title_ = title;
    if (content_) content_->setTitle(title_, UIControlStateNormal);
    placeImageAfterTitle();
}

void KLOptionMenuItem::setImage(const UIImageRef& image) {
    image_ = image;
    if (content_) content_->setImage(image_, UIControlStateNormal);
    placeImageAfterTitle();
}

// No new placement here: placeImageAfterTitle measures the normal image alone, so the images for
// other states should be as wide.
void KLOptionMenuItem::setSelectedImage(const UIImageRef& image) {
    selectedImage_ = image;
    if (content_) content_->setImage(selectedImage_, UIControlStateSelected);
}

void KLOptionMenuItem::setHighlightedImage(const UIImageRef& image) {
    highlightedImage_ = image;
    if (content_) content_->setImage(highlightedImage_, UIControlStateHighlighted);
}

// Changes the look and the flag, nothing more; telling the delegate and moving panels is left to
// the menu.
void KLOptionMenuItem::setSelected(bool selected) {
    selected_ = selected;
    if (content_) content_->setSelected(selected);
}

// Makes the button and its bar item once, together, and returns the same pair afterwards. Methods
// that need content_ call this first and may then use it without a check.
std::shared_ptr<UIBarButtonItem> KLOptionMenuItem::barButtonItem() {
    if (barButtonItem_) return barButtonItem_;
    content_ = UIButton::buttonWithType(UIButtonTypeCustom);
    content_->setTintColor(KLPalette::textSecondary());
    content_->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    content_->setTitleColor(KLPalette::accent(), UIControlStateSelected);
    content_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    if (!title_.empty()) content_->setTitle(title_, UIControlStateNormal);
    if (image_) content_->setImage(image_, UIControlStateNormal);
    if (selectedImage_) content_->setImage(selectedImage_, UIControlStateSelected);
    if (highlightedImage_) content_->setImage(highlightedImage_, UIControlStateHighlighted);
    content_->setSelected(selected_);
    content_->setContentEdgeInsets(UIEdgeInsetsMake(5, 0, 5, 0));
    content_->sizeToFit();
    // The item owns the button and the button owns this action, so a strong capture would be a
    // cycle.
    std::weak_ptr<KLOptionMenuItem> weak = weakSelf<KLOptionMenuItem>();
    content_->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto item = weak.lock()) item->contentClick();
        },
        UIControlEventTouchUpInside);
    barButtonItem_ = alloc<UIBarButtonItem>();
    barButtonItem_->initWithCustomView(content_);
    return barButtonItem_;
}

void KLOptionMenuItem::setNavigationStyle() {
    // Called for its effect: it makes content_ if that is still missing.
    barButtonItem();
    content_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    // In this style a selected title keeps the normal colour instead of the accent.
    content_->setTitleColor(KLPalette::textSecondary(), UIControlStateSelected);
    // Equal and opposite insets move a part without changing its size: the title goes 10 to the
    // left, and the image below goes 40 to the right. They replace insets set earlier, so for a
    // menu in a navigation bar setImageAfterTitle belongs after setItems.
    content_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -10, 0, 10));
    content_->setImageEdgeInsets(UIEdgeInsetsMake(0, 40, 0, -40));
    content_->sizeToFit();
}

void KLOptionMenuItem::setTitleUIEdgeInsetsImageUIEdgeInsets(const UIEdgeInsets& titleInsets,
                                                             const UIEdgeInsets& imageInsets) {
    barButtonItem();
    // If a gap was given through setImageAfterTitle, the next setTitle or setImage computes the
    // insets again and overwrites these.
    content_->setTitleEdgeInsets(titleInsets);
    content_->setImageEdgeInsets(imageInsets);
    content_->sizeToFit();
}

void KLOptionMenuItem::setImageAfterTitle(CGFloat gap) {
    // Once stored, the gap makes later changes of title or image place the image anew.
    imageAfterTitleGap_ = gap;
    barButtonItem();
    placeImageAfterTitle();
}

void KLOptionMenuItem::placeImageAfterTitle() {
    // Nothing to do without a gap or before the button exists. A gap of 0 counts as given.
    if (!imageAfterTitleGap_ || !content_) return;
    const CGFloat gap = *imageAfterTitleGap_;
    const CGFloat imageWidth = image_ ? image_->size().width : 0;
    // Rounded up to a whole point, so that the image does not touch the last fraction of the
    // title.
    const CGFloat titleWidth = std::ceil(content_->titleLabel()->sizeThatFits(CGSizeZero).width);
    // The title moves left by the image's width, the image right by the title's and the gap;
    // the gap is room of the button's own, so the image stays inside it.
    content_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -imageWidth, 0, imageWidth));
    // With an image 10 wide, a title of 42 and a gap of 4, the title moves from 10 to 0 and the
    // image from 0 to 46. The button is 10 + 42 + 4 = 56 wide, and the image ends exactly at its
    // edge.
    content_->setImageEdgeInsets(UIEdgeInsetsMake(0, titleWidth + gap, 0, -(titleWidth + gap)));
    content_->setContentEdgeInsets(UIEdgeInsetsMake(5, 0, 5, gap));
    content_->sizeToFit();
    // The button's width may have changed, so the bar has to share out its spaces again. There is
    // no superview until the button has been put into a bar.
    if (auto bar = content_->superview()) bar->setNeedsLayout();
}

void KLOptionMenuItem::contentClick() {
    if (!barButtonItem_) return;
    auto target = barButtonItem_->target();
    // A bar item with a custom view does not send its action by itself, so the tap is passed on
    // here. The argument is this menu item and not the bar button, as selectedItem expects.
    if (target && barButtonItem_->action()) barButtonItem_->action().invoke(*target, Value(self<NSObject>()));
}

// ---- KLOptionMenu -------------------------------------------------------------------------------

void KLOptionMenu::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    appreanceBar_ = alloc<UIToolbar>();
    appreanceBar_->initWithFrame(bounds());
    appreanceBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto paper = UIImage_Size::imageWithColorSize(KLPalette::rgb(250, 250, 250), CGSizeMake(1, 1));
    appreanceBar_->setShadowImage(paper, UIToolbarPositionAny);
    appreanceBar_->setBackgroundImage(paper, UIToolbarPositionAny, UIBarMetricsDefault);
    addSubview(appreanceBar_);
}

void KLOptionMenu::setShowInNavigationBar(const std::shared_ptr<UINavigationBar>& bar) {
    appreanceBar_->setTranslucent(false);
    CGRect frame = appreanceBar_->frame();
    frame.size.height -= 1;
    appreanceBar_->setFrame(frame);
    appreanceBar_->setClipsToBounds(true);
    appreanceBar_->setBackgroundColor(UIColor::clearColor());
    appreanceBar_->setBarTintColor(UIColor::clearColor());
    appreanceBar_->setTintColor(UIColor::clearColor());
    appreanceBar_->setShadowImage(nullptr, UIToolbarPositionAny);
    appreanceBar_->setBackgroundImage(nullptr, UIToolbarPositionAny, UIBarMetricsDefault);
    // From here on panels open under this bar, inside its superview, and setItems uses the
    // navigation style.
    hostBar_ = bar;
}

void KLOptionMenu::setItems(const std::vector<KLOptionMenuItemRef>& items) {
    items_ = items;
    // Null entries go first, because the code below and firstSelectedItem use the items without a
    // check.
    std::erase(items_, nullptr);
    std::vector<std::shared_ptr<UIBarButtonItem>> bar;
    const SEL action("selectedItem:", &KLOptionMenu::selectedItem);
    const bool inBar = hostBar_.lock() != nullptr;
    for (const auto& item : items_) {
        auto barItem = item->barButtonItem();
        barItem->setTarget(self<NSObject>());
        barItem->setAction(action);
        if (inBar) item->setNavigationStyle();
    }
    if (items_.empty()) {
        bar.push_back(optionMenuSpace(UIBarButtonSystemItemFlexibleSpace));
    } else if (items_.size() == 1) {
        // Equal flexible spaces on both sides keep a single item in the middle.
        bar = {optionMenuSpace(UIBarButtonSystemItemFlexibleSpace), items_[0]->barButtonItem(),
               optionMenuSpace(UIBarButtonSystemItemFlexibleSpace)};
    } else {
        bar.push_back(optionMenuSpace(UIBarButtonSystemItemFixedSpace, kOptionMenuEdgeSpace));
        for (const auto& item : items_) {
            bar.push_back(item->barButtonItem());
            bar.push_back(optionMenuSpace(UIBarButtonSystemItemFlexibleSpace));
        }
        // The loop leaves a flexible space after the last item, which becomes the fixed right edge
        // here. Three items give seven entries: 10, item, flexible, item, flexible, item, 10.
        bar.back() = optionMenuSpace(UIBarButtonSystemItemFixedSpace, kOptionMenuEdgeSpace);
    }
    appreanceBar_->setItems(bar);
}

long KLOptionMenu::indexOfItem(const KLOptionMenuItemRef& item) const {
    // Compares pointers, so an item with the same title is still a different one.
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<long>(it - items_.begin());
}

// Taps leave at most one item selected. If setSelected was called on several from outside, the
// first in bar order counts.
KLOptionMenuItemRef KLOptionMenu::firstSelectedItem() const {
    for (const auto& item : items_) {
        if (item->isSelected()) return item;
    }
    return nullptr;
}

void KLOptionMenu::selectedItem(std::shared_ptr<KLOptionMenuItem> item) {
    if (!item) return;
    // Holds the menu for the whole call, even if a delegate lets go of it meanwhile.
    auto me = self<KLOptionMenu>();
    auto delegate = menuDelegate();
    // A tap on the selected item closes it again, without asking the delegate for permission.
    if (item->isSelected()) {
        item->setSelected(false);
        if (delegate) delegate->optionMenuDidDeselected(me, item);
        if (item->menuController()) dismiss(item->menuController());
        return;
    }
    // Asked before anything changes, so a refusal leaves the earlier selection and its panel as
    // they are.
    if (delegate && delegate->optionMenuShouldSelect(me, item) == false) return;
    std::shared_ptr<UIViewController> previousPanel;
    bool hadSelection = false;
    if (auto previous = firstSelectedItem()) {
        hadSelection = true;
        // The old item is deselected and reported before the new one is selected, so the delegate
        // never sees two at once through this path.
        previous->setSelected(false);
        previousPanel = previous->menuController();
        if (delegate) delegate->optionMenuDidDeselected(me, previous);
    }
    item->setSelected(true);
    if (delegate) delegate->optionMenuDidSelected(me, item);
    // With A open, a tap on B swaps the panels under the same mask; if B has no controller, the
    // swap ends as a plain dismissal of A's panel. When no panel was open, B's is presented with
    // the mask.
    if (hadSelection && previousPanel) {
        switchContollerToController(previousPanel, item->menuController());
    } else {
        presentController(item->menuController());
    }
}

// Closes whatever is selected and tells the delegate, as a second tap on the item would. With
// nothing selected it does nothing.
void KLOptionMenu::dismissPopmenu() {
    auto item = firstSelectedItem();
    if (!item) return;
    item->setSelected(false);
    if (auto delegate = menuDelegate()) delegate->optionMenuDidDeselected(self<KLOptionMenu>(), item);
    dismiss(item->menuController());
}

UIViewRef KLOptionMenu::panelContainer() const {
    if (auto bar = hostBar_.lock()) return bar->superview();
    return superview();
}

// A menu at the top of its superview, or one in a navigation bar, drops its panels; a menu further
// down lets them rise from its upper edge.
bool KLOptionMenu::panelsRise() const { return !hostBar_.lock() && frame().origin.y > 0; }

CGRect KLOptionMenu::panelEndFrame(const UIViewRef& panel) const {
    auto container = panelContainer();
    const CGFloat cw = container ? container->bounds().size.width : bounds().size.width;
    // The height comes from the panel's own view, which therefore needs one before it is
    // presented; the width is the container's.
    const CGFloat h = panel->frame().size.height;
    if (panelsRise()) {
        const CGFloat y = frame().origin.y;
        // A rising panel is cut to the room above the menu. With the menu at 600, a panel of 250
        // ends at y 350, while one of 700 becomes 600 high and starts at 0.
        const CGFloat l = std::min(h, y);
        return CGRectMake(panel->frame().origin.x, y - l, cw, l);
    }
    return CGRectMake(0, 0, cw, h);
}

// The start lies just outside the mask, which clips it: a rising panel begins at the mask's lower
// edge, a dropping one at its full height above the top.
CGRect KLOptionMenu::panelStartFrame(const UIViewRef& panel) const {
    const CGRect end = panelEndFrame(panel);
    if (panelsRise()) return CGRectMake(end.origin.x, frame().origin.y, end.size.width, end.size.height);
    return CGRectMake(0, -end.size.height, end.size.width, end.size.height);
}

void KLOptionMenu::presentController(const std::shared_ptr<UIViewController>& panel) {
    if (!panel) return;
    auto container = panelContainer();
    // A menu that is in no view yet has nowhere to put a panel.
    if (!container) return;
    if (!maskView_) {
        maskView_ = alloc<UIView>();
        maskView_->initWithFrame(CGRectZero);
        maskView_->setBackgroundColor(KLPalette::dimming());
        // Hides the part of a panel that is still outside the mask while it slides.
        maskView_->setClipsToBounds(true);
        auto tap = alloc<UITapGestureRecognizer>();
        tap->initWithTarget(self<NSObject>(), SEL("tapOnMask", &KLOptionMenu::tapOnMask));
        maskTapDelegate_ = alloc<KLOptionMenuMaskTapDelegate>(weakSelf<KLOptionMenu>());
        tap->setDelegate(maskTapDelegate_);
        maskView_->addGestureRecognizer(tap);
    }
    // The mask is made once and added again at each opening, which also brings it in front of its
    // siblings.
    container->addSubview(maskView_);
    auto view = panel->view();
    maskView_->addSubview(view);
    const CGRect c = container->bounds();
    if (auto bar = hostBar_.lock()) {
        // Under the bar: its bottom edge, not its height, so that a bar below the status bar
        // is not covered.
        const CGFloat b = CGRectGetMaxY(bar->frame());
        maskView_->setFrame(CGRectMake(c.origin.x, b, c.size.width, c.size.height - b));
    } else if (panelsRise()) {
        // The mask ends at the menu's upper edge, so the menu stays undimmed and can still be
        // tapped.
        maskView_->setFrame(CGRectMake(c.origin.x, c.origin.y, c.size.width, frame().origin.y));
    } else {
        const CGFloat b = CGRectGetMaxY(frame());
        maskView_->setFrame(CGRectMake(c.origin.x, b, c.size.width, c.size.height - b));
    }
    const CGRect end = panelEndFrame(view);
    view->setFrame(panelStartFrame(view));
    // Set before the animation, so that a closing still under way finds this panel when it ends
    // and leaves the mask in place.
    openPanel_ = panel;
    maskView_->setAlpha(0);
    auto mask = maskView_;
    UIView::animateWithDuration(kPanelDuration, [mask, view, end] {
        mask->setAlpha(1);
        view->setFrame(end);
    });
}

void KLOptionMenu::switchContollerToController(const std::shared_ptr<UIViewController>& from,
                                               const std::shared_ptr<UIViewController>& to) {
    if (!from) return presentController(to);
    if (!to) return dismiss(from);
    // The old panel goes at once; the mask stays as it is and just the new panel slides.
    from->view()->removeFromSuperview();
    if (!maskView_) return presentController(to);
    auto view = to->view();
    maskView_->addSubview(view);
    const CGRect end = panelEndFrame(view);
    view->setFrame(panelStartFrame(view));
    openPanel_ = to;
    UIView::animateWithDuration(kPanelDuration, [view, end] { view->setFrame(end); });
}

void KLOptionMenu::dismiss(const std::shared_ptr<UIViewController>& panel) {
    if (!panel || !maskView_) return;
    // Cleared for this panel alone; if another has taken its place, that one must stay on record.
    if (openPanel_.lock() == panel) openPanel_.reset();
    auto view = panel->view();
    CGRect away = view->frame();
    if (panelsRise()) {
        // Back down to the menu's edge: a panel at 350 with a height of 250 moves to 600. A
        // dropped one goes above the mask's top instead.
        away.origin.y += away.size.height;
    } else {
        away.origin.y = -away.size.height;
    }
    auto mask = maskView_;
    std::weak_ptr<KLOptionMenu> weak = weakSelf<KLOptionMenu>();
    std::weak_ptr<UIViewController> weakPanel = panel;
    UIView::animateWithDuration(
        kPanelDuration,
        [mask, view, away] {
            mask->setAlpha(0);
            view->setFrame(away);
        },
        [weak, weakPanel, view](bool) {
            auto me = weak.lock();
            if (!me) return;
            // A panel opened again meanwhile keeps its place and the mask.
            auto open = me->openPanel_.lock();
            // If B was opened while A slid away, openPanel_ names B: A's view is removed and the
            // mask stays. If nothing was opened, A's view and the mask both go.
            if (open != weakPanel.lock()) view->removeFromSuperview();
            if (!open) me->maskView_->removeFromSuperview();
        });
}

void KLOptionMenu::tapOnMask() { dismissPopmenu(); }

bool KLOptionMenu::maskTapShouldBegin(const UIGestureRecognizerRef& recognizer) const {
    auto panel = openPanel_.lock();
    // isViewLoaded comes first because asking for view() would otherwise load it.
    if (panel && panel->isViewLoaded() && maskView_) {
        const CGPoint p = recognizer->locationInView(maskView_);
        // The panel's view is a subview of the mask, so its frame and the point share the same
        // coordinates. A tap inside the panel is left to the panel's own controls and does not
        // close it.
        if (CGRectContainsPoint(panel->view()->frame(), p)) return false;
    }
    return true;
}
