/*
 * Keeps a stack of screens, shows the top one with a navigation bar and moves between screens. A
 * change to the stack follows one path: edit stack_, note who came and went in pendingAdded_ and
 * pendingRemoved_, copy the items to the bar, then call updateShownController, which compares the
 * top with shown_. One transition runs at a time; transitioning_ holds back later ones until it
 * ends. finishContainment then tells the screens that they have arrived or left. An edge swipe
 * pops in the same way, but its transition follows the finger and may be undone.
 */
#include "platform/uikit/controllers/UINavigationController.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(UINavigationController) {}

namespace {

constexpr CGFloat kPopFlickVelocity = 500;

bool stackContains(const std::vector<UIViewControllerRef>& list, const UIViewControllerRef& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

void afterSeconds(double seconds, std::function<void()> work) {
    // With nothing left to wait for, the work runs before this returns, so callers must be ready
    // for it: a screen dragged the full width ends its pop inside the gesture call.
    if (seconds <= 0) {
        work();
        return;
    }
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, platform::secondsToNanos(seconds)), dispatch_get_main_queue(),
                   std::move(work));
}

// Where the status bar ends, in the coordinates of the view (its top on the screen is taken
// off: a root view already moved down by the in-call bar puts the bar 20 points down in it).
CGFloat statusBarBottom(const UIViewRef& view) {
    auto app = UIApplication::sharedApplication();
    if (app->isStatusBarHidden()) return 0;
    const CGFloat top = view && view->window()
                            ? view->convertPointToView(CGPointZero, static_cast<const UIView*>(nullptr)).y
                            : 0;
    // A view that begins below the status bar gets 0: a bar ending at 20 and a top at 64 would
    // give -44.
    return std::max<CGFloat>(0, CGRectGetMaxY(app->statusBarFrame()) - top);
}

}  // namespace

UINavigationController::UINavigationController() = default;
UINavigationController::~UINavigationController() = default;

void UINavigationController::initWithRootViewController(const UIViewControllerRef& root) {
    init();
    // No view is needed yet: the push just records root as the shown screen, and loadView puts its
    // view in later.
    if (root) pushViewController(root, false);
}

UIViewControllerRef UINavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) return presented;
    return topViewController();
}

// ---- Bar ----------------------------------------------------------------------------------------

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar() {
    // Made on first use, perhaps before the view exists, hence viewIfLoaded(). bar_ is set before
    // syncBarItems, which does nothing without it, and so the items of screens pushed earlier
    // reach the bar.
    if (!bar_) {
        bar_ = alloc<UINavigationBar>();
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        bar_->initWithFrame(CGRectMake(0, statusBarBottom(viewIfLoaded()), width, platform::kNavigationBarHeight));
        bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        bar_->setDelegate(std::static_pointer_cast<UINavigationBarDelegate>(self<UINavigationController>()));
        bar_->setHidden(navigationBarHidden_);
        syncBarItems();
    }
    return bar_;
}

void UINavigationController::syncBarItems() {
    if (!bar_) return;
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (const auto& c : stack_) items.push_back(c->navigationItem());
    // The flag marks the bar's changes as the controller's own, so that a pop question raised
    // meanwhile does not pop the stack again.
    syncingBar_ = true;
    bar_->setItems(items, false);
    syncingBar_ = false;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
    navigationBarHidden_ = hidden;
    if (bar_) bar_->setHidden(hidden);
    if (isViewLoaded()) layoutContent();
    notifyAncestorsOfLayoutChange();
}

std::optional<bool> UINavigationController::navigationBarShouldPopItem(const std::shared_ptr<UINavigationBar>&,
                                                                      const std::shared_ptr<UINavigationItem>&) {
    // The bar's items follow the stack: the screen is popped, the bar does not pop by itself.
    if (!syncingBar_) goBackAnimated(true);
    return false;
}

// ---- View ---------------------------------------------------------------------------------------

void UINavigationController::loadView() {
    auto root = alloc<UIView>();
    root->initWithFrame(UIScreen::mainScreen()->bounds());
    root->setBackgroundColor(UIColor::whiteColor());
    // Set before the bar and the child are built: both read viewIfLoaded() for their place, and
    // frameForChild needs the bar's frame in turn.
    setView(root);
    root->addSubview(navigationBar());
    std::weak_ptr<UINavigationController> weak = weakSelf<UINavigationController>();
    root->addPostLayoutHook("UINavigationController.content", [weak](UIView&) {
        if (auto nav = weak.lock()) nav->layoutContent();
    });
    root->addGestureRecognizer(interactivePopGestureRecognizer());
    shown_ = topViewController();
    if (shown_) {
        auto childView = shown_->view();
        childView->setFrame(frameForChild(shown_));
        childView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        root->insertSubviewBelowSubview(childView, bar_);
    }
    finishContainment();
}

void UINavigationController::viewDidLoad() {}

CGRect UINavigationController::frameForChild(const UIViewControllerRef& child) {
    const CGRect b = isViewLoaded() ? viewIfLoaded()->bounds() : UIScreen::mainScreen()->bounds();
    CGFloat top = 0;
    CGFloat bottom = b.size.height;
    if (!navigationBarHidden_ && bar_ && child) {
        // A child runs under a bar only if it extends to that edge and the bar is translucent or
        // the child accepts opaque ones.
        const bool under = (child->edgesForExtendedLayout() & UIRectEdgeTop) &&
                           (bar_->isTranslucent() || child->extendedLayoutIncludesOpaqueBars());
        if (!under) top = CGRectGetMaxY(bar_->frame());
    }
    if (auto tabs = tabBarController(); tabs && child && isViewLoaded() && tabs->isViewLoaded()) {
        auto tabBar = tabs->tabBar();
        if (!tabBar->isHidden()) {
            const bool under = (child->edgesForExtendedLayout() & UIRectEdgeBottom) &&
                               (tabBar->isTranslucent() || child->extendedLayoutIncludesOpaqueBars());
            const CGRect barInMe = tabBar->convertRectToView(tabBar->bounds(), viewIfLoaded());
            // In a view 667 high with the bar ending at 64 and a tab bar 49 high at its foot, a
            // child that goes under neither gets y 64 and height 618 - 64 = 554. The max keeps the
            // height from going negative.
            if (!under && barInMe.origin.y < bottom) bottom = std::max(top, barInMe.origin.y);
        }
    }
    return CGRectMake(0, top, b.size.width, bottom - top);
}

void UINavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    if (bar_) {
        CGRect f = bar_->frame();
        bar_->setFrame(CGRectMake(0, statusBarBottom(viewIfLoaded()), viewIfLoaded()->bounds().size.width, f.size.height));
        bar_->setHidden(navigationBarHidden_);
    }
    // During a transition the animation or the finger sets the frames; placing the child here
    // would make it jump to its end. The bar above is still kept in place.
    if (shown_ && !transitioning_) {
        if (auto childView = shown_->viewIfLoaded(); childView && childView->superview() == viewIfLoaded()) {
            childView->setFrame(frameForChild(shown_));
            shown_->refreshLayoutGuides();
        }
    }
}

void UINavigationController::childLayoutDidChange() {
    if (isViewLoaded()) layoutContent();
}

std::vector<UIViewControllerRef> UINavigationController::childrenForAppearanceForwarding() const {
    if (shown_) {
        auto childView = shown_->viewIfLoaded();
        if (childView && viewIfLoaded() && childView->isDescendantOfView(viewIfLoaded())) return {shown_};
    }
    return {};
}

bool UINavigationController::isOnScreen() const {
    auto v = viewIfLoaded();
    return v && v->window() &&
           (appearState() == AppearState::Appeared || appearState() == AppearState::Appearing);
}

// ---- Stack --------------------------------------------------------------------------------------

void UINavigationController::pushViewController(const UIViewControllerRef& controller, bool animated) {
    auto me = self<UINavigationController>();
    // A controller has one place in the stack and one parent; pushing this container or an
    // ancestor would make the tree a loop.
    if (!controller || stackContains(stack_, controller) || isSelfOrAncestor(controller)) {
        platform::log::warn("{}: not pushed (nil, already in the stack or a container of it)", className());
        return;
    }
    if (std::dynamic_pointer_cast<UINavigationController>(controller)) {
        platform::log::warn("{}: a navigation controller cannot be pushed", className());
        return;
    }
    // A screen put back while its pop runs stays: it is no longer leaving.
    if (std::erase(pendingRemoved_, controller) > 0) controller->setMovingFromParent(false);
    addChildViewController(controller);
    controller->setMovingToParent(true);
    // The stack is changed before the calls below, which read it: the bar copies its items and the
    // update looks for its top. The moving flag set above stays on until finishContainment clears
    // it.
    stack_.push_back(controller);
    pendingAdded_.push_back(controller);
    syncBarItems();
    notifyAncestorsOfLayoutChange();
    updateShownController(animated);
}

UIViewControllerRef UINavigationController::popViewControllerAnimated(bool animated) {
    if (stack_.size() < 2) return nullptr;
    auto popped = popToViewController(stack_[stack_.size() - 2], animated);
    return popped.empty() ? nullptr : popped.back();
}

std::vector<UIViewControllerRef> UINavigationController::popToViewController(const UIViewControllerRef& controller,
                                                                             bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // Popping A, B, C, D to B returns C, D. A controller not in the stack, or already on top,
    // changes nothing.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<UIViewControllerRef> removed(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    for (const auto& r : removed) markRemoved(r);
    syncBarItems();
    notifyAncestorsOfLayoutChange();
    updateShownController(animated);
    return removed;
}

std::vector<UIViewControllerRef> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

UIViewControllerRef UINavigationController::goBackAnimated(bool animated) {
    if (stack_.size() < 2) return nullptr;
    auto leaving = stack_.back();
    // Tells the screen that this is a way back, which a plain pop from code does not; it may
    // change the stack, so both checks below read it anew.
    leaving->willGoBack();
    // Its own way out may have taken it off the stack already.
    if (!stackContains(stack_, leaving)) return leaving;
    if (topViewController() != leaving) return nullptr;
    return popViewControllerAnimated(animated);
}

void UINavigationController::setViewControllers(const std::vector<UIViewControllerRef>& controllers, bool animated) {
    std::vector<UIViewControllerRef> next;
    for (const auto& c : controllers) {
        if (c && !stackContains(next, c) && !std::dynamic_pointer_cast<UINavigationController>(c) && !isSelfOrAncestor(c))
            next.push_back(c);
    }
    const std::vector<UIViewControllerRef> old = stack_;
    // From A, B to A, C this marks B as leaving and the next loop marks C as arriving; A, in both,
    // is passed over.
    for (const auto& r : old) {
        if (!stackContains(next, r)) markRemoved(r);
    }
    for (const auto& a : next) {
        if (stackContains(old, a)) continue;
        if (std::erase(pendingRemoved_, a) > 0) a->setMovingFromParent(false);
        addChildViewController(a);
        a->setMovingToParent(true);
        pendingAdded_.push_back(a);
    }
    stack_ = next;
    // Runs over kept screens as well, since going from A, B to B, A adds and removes nothing yet
    // changes the order.
    for (std::size_t i = 0; i < stack_.size(); ++i) insertChildSilently(stack_[i], i);
    syncBarItems();
    notifyAncestorsOfLayoutChange();
    updateShownController(animated);
}

// First half of a removal; finishContainment does the rest once the screen is no longer shown.
// Taking it off pendingAdded_ spares a screen popped before it arrived from being told that it
// did.
void UINavigationController::markRemoved(const UIViewControllerRef& controller) {
    controller->willMoveToParentViewController(nullptr);
    controller->setMovingFromParent(true);
    std::erase(pendingAdded_, controller);
    pendingRemoved_.push_back(controller);
}

void UINavigationController::removeChildView(const UIViewControllerRef& controller) {
    auto view = controller->viewIfLoaded();
    if (!view || view->superview() != viewIfLoaded()) return;
    // Must be in scope while the view goes: the transitions send the appearance calls themselves,
    // and this keeps the removal from adding its own.
    AppearanceSuppression quiet(controller);
    view->removeFromSuperview();
}

void UINavigationController::finishContainment() {
    auto me = self<UINavigationController>();
    // Moved out first because the calls below may push or pop and so append to the members; what
    // they add must not disturb these loops.
    auto removed = std::move(pendingRemoved_);
    auto added = std::move(pendingAdded_);
    pendingRemoved_.clear();
    pendingAdded_.clear();
    const auto top = topViewController();
    for (const auto& r : removed) {
        if (stackContains(stack_, r)) continue;
        if (r == shown_) {
            // Still on screen: it goes when its own transition ends.
            pendingRemoved_.push_back(r);
            continue;
        }
        removeChildView(r);
        r->setMovingFromParent(false);
        r->removeFromParentViewController();
    }
    for (const auto& a : added) {
        if (!stackContains(stack_, a)) continue;
        if (a == top && a != shown_) {
            // Not shown yet: it arrives with the transition that is to come.
            pendingAdded_.push_back(a);
            continue;
        }
        a->setMovingToParent(false);
        a->didMoveToParentViewController(me);
    }
}

void UINavigationController::updateShownController(bool animated) {
    if (transitioning_) {
        // Only the latest wish is kept: three pushes during one transition lead to a single
        // further one, straight to the final top.
        updatePending_ = true;
        pendingAnimated_ = animated;
        return;
    }
    auto to = topViewController();
    auto from = shown_;
    // The top can stay the same while screens under it change; those still need their arrival or
    // leaving completed.
    if (to == from) {
        finishContainment();
        return;
    }
    if (!isViewLoaded()) {
        shown_ = to;
        finishContainment();
        return;
    }
    if (interactivePopRequested_) {
        // Used up here, so the flag bends just this one change into a drag. Without a screen
        // leaving the stack there is nothing to drag, and the usual transition follows.
        interactivePopRequested_ = false;
        if (from && to && !stackContains(stack_, from)) {
            beginInteractivePop(from, to);
            return;
        }
    }
    auto me = self<UINavigationController>();
    const bool onScreen = isOnScreen();
    if (!onScreen) animated = false;
    // The old screen still being in the stack means it was covered, not popped; a first screen
    // counts as a push too.
    const bool push = !from || stackContains(stack_, from);
    shown_ = to;
    // Set before the view loads and the frames move: with it on, a layout pass leaves them alone
    // and a push or pop made in a callback is queued.
    transitioning_ = true;
    UIViewRef container = viewIfLoaded();
    const CGFloat width = container->bounds().size.width;
    UIViewRef fromView = from ? from->viewIfLoaded() : nullptr;
    if (to) {
        AppearanceSuppression quiet(to);
        UIViewRef toView = to->view();
        toView->setFrame(frameForChild(to));
        toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // On a pop the incoming view goes under the leaving one, which slides off and uncovers it;
        // otherwise it goes on top of the other screens, just below the bar.
        if (!push && fromView && fromView->superview() == container) {
            container->insertSubviewBelowSubview(toView, fromView);
        } else {
            container->insertSubviewBelowSubview(toView, navigationBar());
        }
    }
    if (onScreen) {
        if (auto d = delegate(); d && to) d->navigationControllerWillShowViewControllerAnimated(me, to, animated);
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    if (animated) {
        UIViewRef toView = to ? to->viewIfLoaded() : nullptr;
        const CGRect toFinal = toView ? toView->frame() : CGRectZero;
        const CGRect fromStart = fromView ? fromView->frame() : CGRectZero;
        // The covered screen moves a third as far. At width 375 a push brings the new view from
        // 375 to 0 and sends the old one to -125; a pop brings the lower view from -125 to 0 and
        // sends the top one to 375.
        if (toView) toView->setFrame(CGRectOffset(toFinal, push ? width : -width / 3, 0));
        UIView::animateWithDuration(platform::kControllerTransitionDuration, [&] {
            if (toView) toView->setFrame(toFinal);
            if (fromView) fromView->setFrame(CGRectOffset(fromStart, push ? -width / 3 : width, 0));
        });
    }
    platform::afterControllerTransition(animated, [me, from, to, onScreen, animated] {
        if (from && from != me->shown_) me->removeChildView(from);
        if (onScreen) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        // Cleared before the calls below: otherwise layoutContent would skip the child and a
        // waiting update would queue itself again.
        me->transitioning_ = false;
        me->finishContainment();
        me->layoutContent();
        if (onScreen) {
            if (auto d = me->delegate(); d && to) d->navigationControllerDidShowViewControllerAnimated(me, to, animated);
        }
        if (me->updatePending_) {
            me->updatePending_ = false;
            me->updateShownController(me->pendingAnimated_);
        }
    });
}

// ---- Interactive pop ----------------------------------------------------------------------------

std::shared_ptr<UIGestureRecognizer> UINavigationController::interactivePopGestureRecognizer() {
    if (!popGesture_) {
        popGesture_ = alloc<UIScreenEdgePanGestureRecognizer>();
        popGesture_->setEdges(UIRectEdgeLeft);
        popGesture_->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(self<UINavigationController>()));
        std::weak_ptr<UINavigationController> weak = weakSelf<UINavigationController>();
        popGesture_->addAction([weak](const UIGestureRecognizerRef& recognizer) {
            if (auto nav = weak.lock()) nav->handlePopGesture(recognizer);
        });
    }
    return popGesture_;
}

std::optional<bool> UINavigationController::gestureRecognizerShouldBegin(const UIGestureRecognizerRef& recognizer) {
    // One screen has nothing beneath it, and a running transition already owns the frames. Other
    // recognizers get no opinion.
    if (recognizer == popGesture_) return stack_.size() >= 2 && !transitioning_;
    return std::nullopt;
}

void UINavigationController::handlePopGesture(const UIGestureRecognizerRef& recognizer) {
    auto pan = std::dynamic_pointer_cast<UIPanGestureRecognizer>(recognizer);
    if (!pan || !isViewLoaded()) return;
    UIViewRef container = viewIfLoaded();
    const CGFloat width = container->bounds().size.width;
    switch (pan->state()) {
        case UIGestureRecognizerStateBegan: {
            if (stack_.size() < 2 || transitioning_ || dragFrom_ || shown_ != topViewController()) return;
            // The pop goes through popViewControllerAnimated as any other (overrides see it, and
            // may refuse it); the drag then carries its transition.
            interactivePopRequested_ = true;
            popViewControllerAnimated(true);
            // A refused pop does not reach the update that uses the flag up; left on, it would
            // turn a later pop from code into a drag.
            interactivePopRequested_ = false;
            break;
        }
        case UIGestureRecognizerStateChanged: {
            if (!dragFrom_) return;
            const CGFloat x = std::clamp<CGFloat>(pan->translationInView(container).x, 0, width);
            if (auto fromView = dragFrom_->viewIfLoaded()) fromView->setFrame(CGRectOffset(frameForChild(dragFrom_), x, 0));
            if (auto toView = dragTo_->viewIfLoaded()) {
                // The lower screen keeps a third of the pace: with width 375 and x 150 the dragged
                // view is at 150 and this one at -125 + 50 = -75.
                toView->setFrame(CGRectOffset(frameForChild(dragTo_), -width / 3 + x / 3, 0));
            }
            break;
        }
        case UIGestureRecognizerStateEnded:
        case UIGestureRecognizerStateCancelled:
        case UIGestureRecognizerStateFailed: {
            if (!dragFrom_) return;
            const CGFloat x = std::clamp<CGFloat>(pan->translationInView(container).x, 0, width);
            const bool lifted = pan->state() == UIGestureRecognizerStateEnded;
            // Past the middle, or faster than 500 points a second to the right, completes the pop;
            // a cancelled or failed gesture goes back however far it got.
            const bool complete = lifted && (x > width / 2 || pan->velocityInView(container).x > kPopFlickVelocity);
            // The rest of the way, at the pace of a whole transition.
            const double fraction = width > 0 ? (complete ? (width - x) / width : x / width) : 0;
            finishInteractivePop(complete, fraction * platform::kControllerTransitionDuration);
            break;
        }
        default: break;
    }
}

// The stack has already lost from, but shown_ still names it until the drag is decided, which is
// what keeps finishContainment from removing it.
void UINavigationController::beginInteractivePop(const UIViewControllerRef& from, const UIViewControllerRef& to) {
    UIViewRef container = viewIfLoaded();
    const CGFloat width = container->bounds().size.width;
    dragFrom_ = from;
    dragTo_ = to;
    transitioning_ = true;
    {
        AppearanceSuppression quiet(to);
        UIViewRef toView = to->view();
        toView->setFrame(CGRectOffset(frameForChild(to), -width / 3, 0));
        toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        if (auto fromView = from->viewIfLoaded(); fromView && fromView->superview() == container) {
            container->insertSubviewBelowSubview(toView, fromView);
        } else {
            container->insertSubviewBelowSubview(toView, navigationBar());
        }
    }
    if (isOnScreen()) {
        if (auto d = delegate()) d->navigationControllerWillShowViewControllerAnimated(self<UINavigationController>(), to, true);
        from->beginAppearanceTransition(false, true);
        to->beginAppearanceTransition(true, true);
    }
}

void UINavigationController::finishInteractivePop(bool complete, double remaining) {
    auto me = self<UINavigationController>();
    auto from = dragFrom_;
    auto to = dragTo_;
    UIViewRef container = viewIfLoaded();
    const CGFloat width = container->bounds().size.width;
    UIViewRef fromView = from->viewIfLoaded();
    UIViewRef toView = to->viewIfLoaded();
    const CGRect fromFinal = CGRectOffset(frameForChild(from), complete ? width : 0, 0);
    const CGRect toFinal = CGRectOffset(frameForChild(to), complete ? 0 : -width / 3, 0);
    UIView::animateWithDuration(remaining, [&] {
        if (fromView) fromView->setFrame(fromFinal);
        if (toView) toView->setFrame(toFinal);
    });
    const bool onScreen = isOnScreen();
    afterSeconds(remaining, [me, from, to, complete, onScreen] {
        if (complete) {
            // The swipe was the user's way back.
            from->willGoBack();
            // Set before finishContainment below, which keeps a leaving screen for as long as it
            // is the shown one.
            me->shown_ = to;
            me->removeChildView(from);
            if (onScreen) {
                from->endAppearanceTransition();
                to->endAppearanceTransition();
            }
        } else {
            // The screen goes back on the stack, above the one it was dragged off.
            if (!stackContains(me->stack_, from)) {
                // With A in the stack and B dragged off, B goes in after A. If to has gone
                // meanwhile, from goes to the end.
                auto at = std::find(me->stack_.begin(), me->stack_.end(), to);
                me->stack_.insert(at == me->stack_.end() ? at : at + 1, from);
            }
            std::erase(me->pendingRemoved_, from);
            from->setMovingFromParent(false);
            me->syncBarItems();
            me->notifyAncestorsOfLayoutChange();
            if (onScreen) {
                // Both screens were told the opposite when the drag began, so the direction is
                // turned round before the ends are sent.
                from->beginAppearanceTransition(true, true);
                to->beginAppearanceTransition(false, true);
            }
            me->removeChildView(to);
            if (onScreen) {
                from->endAppearanceTransition();
                to->endAppearanceTransition();
            }
        }
        me->dragFrom_.reset();
        me->dragTo_.reset();
        me->transitioning_ = false;
        // Answers the willMoveToParentViewController(nullptr) that markRemoved sent: the screen
        // has its parent after all.
        if (!complete) from->didMoveToParentViewController(me);
        me->finishContainment();
        me->layoutContent();
        if (complete && onScreen) {
            if (auto d = me->delegate()) d->navigationControllerDidShowViewControllerAnimated(me, to, true);
        }
        if (me->updatePending_) {
            me->updatePending_ = false;
            me->updateShownController(me->pendingAnimated_);
        }
    });
}
