/*
 * Holds a list of child controllers and shows the selected one's view beneath a tab bar. A tap
 * arrives from the bar as an item, is mapped back to its controller, may be refused by the
 * delegate and then reaches show, which selection from code enters directly. show swaps the views
 * and sends the appearance calls, while layoutContent places bar and content. syncItems copies
 * tabs and selection to the bar and must run after the tab list changes. The bar is created on
 * first use and can therefore exist before the view.
 */
#include "platform/uikit/controllers/UITabBarController.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(UITabBarController) {
    cls.property("selectedIndex", &Self::selectedIndex, &Self::setSelectedIndex);
}

UITabBarController::UITabBarController() = default;
UITabBarController::~UITabBarController() = default;

std::shared_ptr<UITabBar> UITabBarController::tabBar() {
    if (!tabBar_) {
        tabBar_ = alloc<UITabBar>();
        const CGRect screen = UIScreen::mainScreen()->bounds();
        tabBar_->initWithFrame(CGRectMake(0, screen.size.height - platform::kTabBarHeight, screen.size.width,
                                          platform::kTabBarHeight));
        tabBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        // The bar keeps its delegate weakly, so owning the bar here makes no cycle.
        tabBar_->setDelegate(std::static_pointer_cast<UITabBarDelegate>(self<UITabBarController>()));
        syncItems();
    }
    return tabBar_;
}

// Items go first, because the bar ignores a selection that is not among its items. Without a bar
// there is nothing to do: tabBar() calls this again once it has made one.
void UITabBarController::syncItems() {
    if (!tabBar_) return;
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const auto& c : tabs_) items.push_back(c->tabBarItem());
    tabBar_->setItems(items);
    tabBar_->setSelectedItem(selected_ ? selected_->tabBarItem() : nullptr);
}

void UITabBarController::setViewControllers(const std::vector<UIViewControllerRef>& controllers, bool) {
    auto me = self<UITabBarController>();
    std::vector<UIViewControllerRef> next;
    for (const auto& c : controllers) {
        // Nulls, repeats and controllers that would make the parent chain circular are dropped, so
        // [A, null, A, B] becomes [A, B]. Other methods use the entries of tabs_ without a null
        // check because of this.
        if (c && std::find(next.begin(), next.end(), c) == next.end() && !isSelfOrAncestor(c)) next.push_back(c);
    }
    // Controllers present in both lists are skipped here and in the next loop, so they get no
    // parent change calls. Clearing selected_ for a removed one lets the last line fall back to
    // the first tab.
    for (const auto& old : tabs_) {
        if (std::find(next.begin(), next.end(), old) != next.end()) continue;
        old->willMoveToParentViewController(nullptr);
        if (old == selected_) {
            if (auto v = old->viewIfLoaded(); v && v->superview()) v->removeFromSuperview();
            selected_.reset();
        }
        old->removeFromParentViewController();
    }
    for (const auto& c : next) {
        if (std::find(tabs_.begin(), tabs_.end(), c) != tabs_.end()) continue;
        addChildViewController(c);
        c->didMoveToParentViewController(me);
    }
    tabs_ = next;
    for (std::size_t i = 0; i < tabs_.size(); ++i) insertChildSilently(tabs_[i], i);
    // The bar needs the new items before show can select one of them.
    syncItems();
    show(selected_ ? selected_ : (tabs_.empty() ? nullptr : tabs_.front()));
}

NSUInteger UITabBarController::selectedIndex() const {
    // An empty selection is never found, as tabs_ holds no null, and so gives NSNotFound. Passing
    // that value to setSelectedIndex is out of range and changes nothing.
    auto it = std::find(tabs_.begin(), tabs_.end(), selected_);
    return it == tabs_.end() ? NSNotFound : static_cast<NSUInteger>(it - tabs_.begin());
}

void UITabBarController::setSelectedIndex(NSUInteger index) {
    if (index >= tabs_.size()) return;
    show(tabs_[index]);
}

void UITabBarController::setSelectedViewController(const UIViewControllerRef& controller) {
    if (std::find(tabs_.begin(), tabs_.end(), controller) == tabs_.end()) return;
    show(controller);
}

// Only this path asks the delegate; selection from code goes straight to show. A delegate that
// gives no answer counts as consent. Choosing the current tab again pops a navigation controller
// to its root, and the delegate hears of that selection as well.
void UITabBarController::userSelectedViewController(const UIViewControllerRef& controller) {
    if (!controller || std::find(tabs_.begin(), tabs_.end(), controller) == tabs_.end()) return;
    auto me = self<UITabBarController>();
    if (auto d = delegate(); d && !d->tabBarControllerShouldSelectViewController(me, controller).value_or(true)) {
        return;
    }
    if (controller == selected_) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller)) nav->popToRootViewControllerAnimated(true);
    } else {
        show(controller);
    }
    if (auto d = delegate()) d->tabBarControllerDidSelectViewController(me, controller);
}

void UITabBarController::tabBarDidSelectItem(const std::shared_ptr<UITabBar>&, const std::shared_ptr<UITabBarItem>& item) {
    for (const auto& c : tabs_) {
        if (c->tabBarItem() == item) {
            userSelectedViewController(c);
            return;
        }
    }
}

void UITabBarController::show(const UIViewControllerRef& controller) {
    auto from = selected_;
    selected_ = controller;
    // Done before the early return, so the highlight is right even when the controller is
    // unchanged or the view is not loaded; in the latter case loadView inserts the content later.
    if (tabBar_) tabBar_->setSelectedItem(controller ? controller->tabBarItem() : nullptr);
    if (from == controller || !isViewLoaded()) return;
    UIViewRef container = viewIfLoaded();
    const bool onScreen = container->window() &&
                          (appearState() == AppearState::Appeared || appearState() == AppearState::Appearing);
    if (controller) {
        // Held while the view goes in, so that the insertion sends no appearance calls of its own;
        // the explicit transitions below take their place when on screen.
        AppearanceSuppression quiet(controller);
        UIViewRef view = controller->view();
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->insertSubviewBelowSubview(view, tabBar());
    }
    if (onScreen) {
        // Both transitions begin with the old and new views in the container, and end only after
        // the old view is out and the layout is done.
        if (from) from->beginAppearanceTransition(false, false);
        if (controller) controller->beginAppearanceTransition(true, false);
    }
    if (from) {
        // A view that has meanwhile been moved to another parent is left there.
        if (auto v = from->viewIfLoaded(); v && v->superview() == container) {
            AppearanceSuppression quiet(from);
            v->removeFromSuperview();
        }
    }
    layoutContent();
    if (onScreen) {
        if (from) from->endAppearanceTransition();
        if (controller) controller->endAppearanceTransition();
    }
}

void UITabBarController::loadView() {
    auto root = alloc<UIView>();
    root->initWithFrame(UIScreen::mainScreen()->bounds());
    root->setBackgroundColor(UIColor::whiteColor());
    setView(root);
    root->addSubview(tabBar());
    std::weak_ptr<UITabBarController> weak = weakSelf<UITabBarController>();
    // The root view belongs to this controller, so the hook captures it weakly. It runs the
    // content layout again after the root's own.
    root->addPostLayoutHook("UITabBarController.content", [weak](UIView&) {
        if (auto tabs = weak.lock()) tabs->layoutContent();
    });
    if (!selected_ && !tabs_.empty()) selected_ = tabs_.front();
    if (selected_) {
        UIViewRef view = selected_->view();
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        root->insertSubviewBelowSubview(view, tabBar_);
    }
    syncItems();
    layoutContent();
}

// One controller anywhere in the stack is enough: if the second of three asks for hiding, the bar
// stays hidden under the third until the second is popped.
bool UITabBarController::tabBarShouldHide() const {
    auto nav = std::dynamic_pointer_cast<UINavigationController>(selected_);
    if (!nav) return false;
    const auto& stack = nav->viewControllers();
    return std::any_of(stack.begin(), stack.end(), [](const UIViewControllerRef& c) { return c->hidesBottomBarWhenPushed(); });
}

void UITabBarController::layoutContent() {
    if (!isViewLoaded()) return;
    const CGRect b = viewIfLoaded()->bounds();
    // Relies on loadView having created the bar, which holds whenever the view is loaded through
    // it.
    tabBar_->setFrame(CGRectMake(0, b.size.height - platform::kTabBarHeight, b.size.width, platform::kTabBarHeight));
    tabBar_->setHidden(tabBarShouldHide());
    if (!selected_) return;
    auto view = selected_->viewIfLoaded();
    if (!view || view->superview() != viewIfLoaded()) return;
    CGFloat height = b.size.height;
    // In a view 667 high with the bar showing, content that extends gets all 667 points and other
    // content 618. Reaching under an opaque bar takes the controller's explicit consent besides
    // the bottom edge.
    const bool extends = (selected_->edgesForExtendedLayout() & UIRectEdgeBottom) &&
                         (tabBar_->isTranslucent() || selected_->extendedLayoutIncludesOpaqueBars());
    // A navigation controller places its own screens against the tab bar.
    const bool navigation = std::dynamic_pointer_cast<UINavigationController>(selected_) != nullptr;
    if (!tabBar_->isHidden() && !extends && !navigation) height -= platform::kTabBarHeight;
    view->setFrame(CGRectMake(0, 0, b.size.width, height));
    // The frame may be the same as before although the bar was hidden or shown, so the navigation
    // controller is told to lay out regardless.
    if (navigation) view->setNeedsLayout();
    selected_->refreshLayoutGuides();
}

void UITabBarController::childLayoutDidChange() { layoutContent(); }

// Only the selected tab takes part, and only while its view is inside this one; the other tabs are
// off screen.
std::vector<UIViewControllerRef> UITabBarController::childrenForAppearanceForwarding() const {
    if (selected_) {
        auto v = selected_->viewIfLoaded();
        if (v && viewIfLoaded() && v->isDescendantOfView(viewIfLoaded())) return {selected_};
    }
    return {};
}
