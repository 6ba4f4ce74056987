/*
 * Runs the life of a view controller: it loads the view on demand, tracks appearance callbacks,
 * keeps parent and child links, presents and dismisses other controllers, and fits layout guides
 * and scroll insets to the bars. Appearance is a state machine driven by window moves of the root
 * view, by a parent forwarding to its children, and by presentations, which silence the window
 * route with AppearanceSuppression. Presentations are recorded on the containment root, and
 * requests made during a transition wait in its queue. A hook that runs after the view's layout
 * refreshes the guides, which in turn adjusts the insets.
 */
#include "platform/uikit/controllers/UIViewController.h"

#include <algorithm>
#include <set>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/ControllerTransitions.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/layout/UILayoutGuide.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

KELO_CLASS(UIViewController) {
    cls.property("title", &Self::title, &Self::setTitle);
    cls.property("hidesBottomBarWhenPushed", &Self::hidesBottomBarWhenPushed, &Self::setHidesBottomBarWhenPushed);
}

namespace {

// State shared by all controllers. The pointers in live own nothing: the constructor adds one and
// the destructor removes it, so an entry never outlasts its controller.
struct ControllerRegistry {
    std::vector<UIViewController*> live;
    bool logEnabled = false;
    std::vector<std::string> log;
};

ControllerRegistry& registry() {
    static ControllerRegistry r;
    // Registers the reset hook once, on first use. The hook clears only the log and its switch;
    // live is left alone because controllers may outlast a reset.
    static const bool registered = [] {
        platform::onEveryUIKitReset([] {
            registry().logEnabled = false;
            registry().log.clear();
        });
        return true;
    }();
    (void)registered;
    return r;
}

// With these styles the presenter stays visible underneath, so its view is not removed and it gets
// no appearance callbacks. Presenting and dismissing both ask here, which keeps the begin and end
// calls paired.
bool keepsPresenterOnScreen(UIModalPresentationStyle style) {
    return style == UIModalPresentationOverFullScreen || style == UIModalPresentationOverCurrentContext ||
           style == UIModalPresentationCustom;
}

}  // namespace

namespace platform {

// Grows (or shrinks) the top and bottom content and indicator insets; an offset resting at the
// top stays at the top.
void shiftScrollViewInsets(UIScrollView& scroll, CGFloat dTop, CGFloat dBottom) {
    UIEdgeInsets insets = scroll.contentInset();
    // Has to be read before the insets change, as it compares the offset with the old top inset.
    // With inset 0, offset 0 and dTop 64 the offset moves to -64; a list scrolled to 100 is not
    // resting, so its offset is not set here.
    const bool resting = scroll.contentOffset().y == -insets.top;
    insets.top += dTop;
    insets.bottom += dBottom;
    scroll.setContentInset(insets);
    UIEdgeInsets indicators = scroll.scrollIndicatorInsets();
    indicators.top += dTop;
    indicators.bottom += dBottom;
    scroll.setScrollIndicatorInsets(indicators);
    if (resting) scroll.setContentOffset(CGPointMake(scroll.contentOffset().x, -insets.top));
}


namespace {

// The ends (monotonic nanoseconds) of the animated transitions under way.
struct ControllerTransitionEnds : NSObject {
    // A multiset, because two transitions may end at the same nanosecond and each needs its own
    // entry. The first element is the soonest end.
    std::multiset<std::int64_t> ends;
};

}  // namespace

// Without animation the work runs before this returns, so callers must have finished their own
// set-up by then. With animation it runs later on the main queue.
void afterControllerTransition(bool animated, std::function<void()> work) {
    if (!animated) {
        work();
        return;
    }
    const dispatch_time_t end = dispatch_time(DISPATCH_TIME_NOW, secondsToNanos(kControllerTransitionDuration));
    const std::int64_t endNanos = dispatchDeadlineNanos(end);
    Singleton<ControllerTransitionEnds>::shared()->ends.insert(endNanos);
    dispatch_after(end, dispatch_get_main_queue(), [endNanos, work = std::move(work)] {
        auto& ends = Singleton<ControllerTransitionEnds>::shared()->ends;
        // Erasing by iterator removes one entry; erasing by value would drop every transition with
        // the same end. It happens before work(), so the finished transition no longer counts if
        // the work asks for the time left.
        if (auto it = ends.find(endNanos); it != ends.end()) ends.erase(it);
        work();
    });
}

// Gives the time to the earliest end, not the last, or nullopt when no transition is recorded. An
// overdue block that has not run yet would give a negative number, hence the clamp to 0.
std::optional<double> secondsLeftOfControllerTransitions() {
    const auto& ends = Singleton<ControllerTransitionEnds>::shared()->ends;
    if (ends.empty()) return std::nullopt;
    return std::max(0.0, nanosToSeconds(*ends.begin() - Clock::monotonicNanos()));
}

}  // namespace platform

UIViewController::UIViewController() { registry().live.push_back(this); }

UIViewController::~UIViewController() { std::erase(registry().live, this); }

// Only remembers where to look; the nib is not read until loadView() runs.
void UIViewController::initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) {
    nibName_ = nibName;
    nibBundle_ = bundle;
}

std::shared_ptr<UIStoryboard> UIViewController::storyboard() const {
    if (storyboardName_.empty()) return nullptr;
    return UIStoryboard::storyboardWithName(storyboardName_, nullptr);
}

// The two names together let loadView() find the scene's view builder, and the first also serves
// storyboard().
void UIViewController::setStoryboardOrigin(const std::string& storyboardName, const std::string& sceneIdentifier) {
    storyboardName_ = storyboardName;
    sceneIdentifier_ = sceneIdentifier;
}

// ---- View ---------------------------------------------------------------------------------------

UIViewRef UIViewController::view() {
    // Asking for the view loads it, viewDidLoad() included, so code that must not cause that uses
    // viewIfLoaded(). While loadView() runs, this returns whatever has been set so far, possibly
    // null.
    loadViewIfNeeded();
    return view_;
}

void UIViewController::loadViewIfNeeded() {
    // loadingView_ stops the recursion when a loadView() override itself asks for view().
    if (view_ || loadingView_) return;
    // Keeps the controller alive while overridable methods run.
    auto keep = self<UIViewController>();
    loadingView_ = true;
    loadView();
    // Loading ends with a view even when no source supplied one: an empty view the size of the
    // screen.
    if (!view_) {
        auto plain = alloc<UIView>();
        plain->initWithFrame(UIScreen::mainScreen()->bounds());
        setView(plain);
    }
    loadingView_ = false;
    // Prototype cells and embedded children come before viewDidLoad(), whose code can then rely on
    // both. loadingView_ is already false here, but view_ is set, so calls to view() do not load
    // again.
    platform::registerPrototypeCells(*this);
    performEmbedSegues();
    viewDidLoad();
}

void UIViewController::setView(const UIViewRef& view) {
    if (view_ == view) return;
    // The old view may already have been given to another controller, whose link must stay.
    if (view_ && view_->owningViewController().get() == this) view_->setOwningViewController(nullptr);
    view_ = view;
    // Setting null unloads the view; the next call to view() loads a new one and runs
    // viewDidLoad() again.
    if (!view_) return;
    view_->setOwningViewController(self<UIResponder>());
    // The guides belong to whichever view is the controller's.
    if (topGuide_) view_->addLayoutGuide(topGuide_);
    if (bottomGuide_) view_->addLayoutGuide(bottomGuide_);
    // The controller owns the view and the view keeps the hook, so a strong capture would keep
    // both alive forever.
    std::weak_ptr<UIViewController> weak = weakSelf<UIViewController>();
    view_->addPostLayoutHook("UIViewController.layoutGuides", [weak](UIView&) {
        if (auto me = weak.lock()) me->refreshLayoutGuides();
    });
}

// Tries the sources in order: a view already set, the storyboard scene, the named nib, a nib named
// after the class, and last the class name without its "Controller" ending, so FooViewController
// also finds FooView. The length check there keeps that shortened name from being empty.
void UIViewController::loadView() {
    // A subclass that made its view before calling up keeps it, and no nib is read for it.
    if (view_) return;
    if (auto builder = platform::storyboardSceneViewBuilder(storyboardName_, sceneIdentifier_)) {
        // A builder may return null, and then the search goes on with the nibs.
        if (auto built = builder(*this)) {
            setView(built);
            return;
        }
    }
    std::string nib = nibName_;
    if (nib.empty()) {
        const std::string name = className();
        if (platform::nibExists(name)) {
            nib = name;
        } else if (name.size() > 10 && name.ends_with("Controller") && platform::nibExists(name.substr(0, name.size() - 10))) {
            nib = name.substr(0, name.size() - 10);
        }
    }
    // view_ stays null here, and loadViewIfNeeded() then supplies the plain view.
    if (nib.empty()) return;
    auto loaded = UINib::nibWithNibName(nib, nibBundle_);
    if (!loaded) return;
    auto objects = loaded->instantiateWithOwner(self<NSObject>(), {});
    if (view_) return;  // the nib connected the view itself
    for (const auto& object : objects) {
        if (auto view = std::dynamic_pointer_cast<UIView>(object)) {
            setView(view);
            return;
        }
    }
}

void UIViewController::performEmbedSegues() { platform::performEmbedSegues(*this); }

// ---- Appearance ---------------------------------------------------------------------------------

void UIViewController::logAppearance(const char* callback) {
    auto& r = registry();
    if (!r.logEnabled) return;
    // Gives entries such as "Inbox.viewWillAppear", with the class name in place of an empty
    // title.
    r.log.push_back((title_.empty() ? className() : title_) + "." + callback);
}

void UIViewController::setAppearanceLogEnabled(bool on) { registry().logEnabled = on; }
std::vector<std::string> UIViewController::appearanceLog() { return registry().log; }
void UIViewController::clearAppearanceLog() { registry().log.clear(); }

std::vector<UIViewControllerRef> UIViewController::liveControllers() {
    std::vector<UIViewControllerRef> out;
    for (auto* c : registry().live) {
        // The constructor registers a controller before it can hand out a shared reference, so a
        // null result is skipped.
        if (auto strong = c->self<UIViewController>()) out.push_back(strong);
    }
    return out;
}

// Picks the children whose loaded view lies inside this controller's view; a child kept out of the
// view tree gets no callbacks. viewIfLoaded() makes sure that asking does not load a child's view.
std::vector<UIViewControllerRef> UIViewController::childrenForAppearanceForwarding() const {
    std::vector<UIViewControllerRef> out;
    if (!view_) return out;
    for (const auto& child : children_) {
        auto childView = child->viewIfLoaded();
        if (childView && childView->isDescendantOfView(view_)) out.push_back(child);
    }
    return out;
}

// Enters Appearing or Disappearing and makes the "will" call; endAppearanceTransition() completes
// it. Repeating the direction already under way or finished does nothing, but reversing is
// allowed: a controller that is Appearing can turn to Disappearing without a viewDidAppear() in
// between.
void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    auto keep = self<UIViewController>();
    if (isAppearing) {
        if (appearState_ == AppearState::Appearing || appearState_ == AppearState::Appeared) return;
        // Loading comes before the state change, so viewDidLoad() always precedes
        // viewWillAppear().
        loadViewIfNeeded();
        // Set before the callback, so that a nested call for the same direction from inside it
        // returns early.
        appearState_ = AppearState::Appearing;
        transitionAnimated_ = animated;
        logAppearance("viewWillAppear");
        viewWillAppear(animated);
    } else {
        if (appearState_ == AppearState::Disappearing || appearState_ == AppearState::Disappeared) return;
        appearState_ = AppearState::Disappearing;
        transitionAnimated_ = animated;
        logAppearance("viewWillDisappear");
        viewWillDisappear(animated);
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        // The list is a fresh copy, so a callback may add or remove children while the loop runs.
        for (const auto& child : childrenForAppearanceForwarding()) child->beginAppearanceTransition(isAppearing, animated);
    }
}

// Completes whichever direction is under way, with the animated flag given at the start. Without a
// transition under way it returns, so an unmatched call makes no callbacks.
void UIViewController::endAppearanceTransition() {
    auto keep = self<UIViewController>();
    if (appearState_ == AppearState::Appearing) {
        appearState_ = AppearState::Appeared;
        logAppearance("viewDidAppear");
        viewDidAppear(transitionAnimated_);
    } else if (appearState_ == AppearState::Disappearing) {
        appearState_ = AppearState::Disappeared;
        logAppearance("viewDidDisappear");
        viewDidDisappear(transitionAnimated_);
    } else {
        return;
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        // Goes through all children in mid-transition, not just those inside the view now: one
        // whose view was taken out meanwhile still needs its "did" call. The copy allows callbacks
        // to change children_.
        auto children = children_;
        for (const auto& child : children) {
            if (child->appearState_ == AppearState::Appearing || child->appearState_ == AppearState::Disappearing) {
                child->endAppearanceTransition();
            }
        }
    }
}

void UIViewController::rootViewWillMoveToWindow(const std::shared_ptr<UIWindow>& window) {
    // Set even when callbacks are suppressed, because children moving along check this flag on
    // their parent. Suppressing a parent therefore quiets those children too.
    inWindowMove_ = true;
    handlingWindowMove_ = false;
    if (suppression_ > 0) return;
    auto parent = parent_.lock();
    // A parent moving along forwards its own callbacks; one that does not forward makes the
    // calls itself.
    if (parent && (parent->inWindowMove_ || !parent->shouldAutomaticallyForwardAppearanceMethods())) return;
    // A transition in the same direction means someone else began it and will end it.
    // handlingWindowMove_ then stays false, and rootViewDidMoveToWindow() does not end it early.
    if (window) {
        if (appearState_ == AppearState::Appeared || appearState_ == AppearState::Appearing) return;
    } else {
        if (appearState_ == AppearState::Disappeared || appearState_ == AppearState::Disappearing) return;
    }
    handlingWindowMove_ = true;
    beginAppearanceTransition(window != nullptr, false);
}

void UIViewController::rootViewDidMoveToWindow() {
    inWindowMove_ = false;
    // The cover lengths are computed differently inside and outside a window, so the guides are
    // refreshed even when no callback is due.
    refreshLayoutGuides();
    if (!handlingWindowMove_) return;
    // Cleared before the callbacks, so that a further window move made from one of them starts
    // afresh.
    handlingWindowMove_ = false;
    endAppearanceTransition();
}

// A scope guard: while it exists, window moves of the controller's root view cause no appearance
// callbacks. It counts rather than sets a flag, so guards can nest, and a null controller is
// accepted.
UIViewController::AppearanceSuppression::AppearanceSuppression(const UIViewControllerRef& controller)
    : controller_(controller) {
    if (controller_) ++controller_->suppression_;
}

UIViewController::AppearanceSuppression::~AppearanceSuppression() {
    if (controller_) --controller_->suppression_;
}

// ---- Title and items ----------------------------------------------------------------------------

void UIViewController::setTitle(const std::string& title) {
    title_ = title;
    // Only items that exist already are updated; one made later takes title_ when it is created.
    if (navigationItem_) navigationItem_->setTitle(title);
    if (tabBarItem_) tabBarItem_->setTitle(title);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = alloc<UINavigationItem>();
        navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

std::shared_ptr<UITabBarItem> UIViewController::tabBarItem() {
    if (!tabBarItem_) {
        tabBarItem_ = alloc<UITabBarItem>();
        platform::applyAppearance(*tabBarItem_);
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void UIViewController::setTabBarItem(const std::shared_ptr<UITabBarItem>& item) {
    tabBarItem_ = item;
    // The item is shown by an ancestor rather than by this controller, so the ancestors are told
    // to update.
    notifyAncestorsOfLayoutChange();
}

// ---- Containment --------------------------------------------------------------------------------

bool UIViewController::isSelfOrAncestor(const UIViewControllerRef& controller) const {
    if (!controller) return false;
    if (controller.get() == this) return true;
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (p == controller) return true;
    }
    return false;
}

// Refuses null, itself, an ancestor, and a child it already has. An ancestor as child would close
// the parent chain into a loop that the walks along parent_ would never leave. Only the "will
// move" call is made here; as in UIKit, the caller makes the "did move" call once the child's view
// is in place.
void UIViewController::addChildViewController(const UIViewControllerRef& child) {
    auto me = self<UIViewController>();
    if (!child || isSelfOrAncestor(child) || child->parent_.lock() == me) return;
    // Leaves the old parent first, so that a child is never in two children_ lists.
    if (child->parent_.lock()) child->removeFromParentViewController();
    child->willMoveToParentViewController(me);
    insertChildSilently(child, children_.size());
}

void UIViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last strong reference, and without this one the controller
    // could be destroyed before the callback below.
    auto keep = self<UIViewController>();
    parent->removeChildSilently(keep);
    didMoveToParentViewController(nullptr);
}

// Changes the links without any callbacks. A child already in the list is moved rather than
// duplicated, so the index counts positions after the erase; an index past the end appends.
void UIViewController::insertChildSilently(const UIViewControllerRef& child, std::size_t index) {
    if (!child) return;
    std::erase(children_, child);
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())), child);
    child->parent_ = self<UIViewController>();
}

void UIViewController::removeChildSilently(const UIViewControllerRef& child) {
    if (!child) return;
    std::erase(children_, child);
    // The child may already belong to another parent, and that link must stay.
    if (child->parent_.lock().get() == this) child->parent_.reset();
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    // Starts at the parent, so a navigation controller asked for its own gets an enclosing one or
    // null, never itself.
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
    }
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(p)) return tabs;
    }
    return nullptr;
}

// Returns the topmost ancestor, or the controller itself without a parent. Presentations are
// recorded there, whichever contained controller asked for them.
UIViewControllerRef UIViewController::containmentRoot() {
    auto root = self<UIViewController>();
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) root = p;
    return root;
}

void UIViewController::notifyAncestorsOfLayoutChange() {
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) p->childLayoutDidChange();
}

// ---- Presentation -------------------------------------------------------------------------------

UIViewControllerRef UIViewController::presentingViewController() const {
    if (auto p = presenting_.lock()) return p;
    // A contained controller has no presenter of its own, so it reports that of the nearest
    // ancestor that was presented.
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto presenting = p->presenting_.lock()) return presenting;
    }
    return nullptr;
}

UIViewControllerRef UIViewController::presentedViewController() const {
    if (presented_) return presented_;
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (p->presented_) return p->presented_;
    }
    return nullptr;
}

// The queue is emptied only by presentationTransitionEnded(), so work should be added only while a
// transition is running.
void UIViewController::runAfterPresentationTransition(std::function<void()> work) {
    afterPresentationTransition_.push_back(std::move(work));
}

void UIViewController::presentationTransitionEnded() {
    presentationTransitionRunning_ = false;
    // Runs queued work in order until one piece starts a new transition here; the rest waits for
    // that one to end. Each piece leaves the queue before it runs, because an unanimated
    // transition ends inside work() and enters this method again.
    while (!presentationTransitionRunning_ && !afterPresentationTransition_.empty()) {
        auto work = std::move(afterPresentationTransition_.front());
        afterPresentationTransition_.erase(afterPresentationTransition_.begin());
        work();
    }
}

// Links the two controllers, puts the new view in the window and begins the callbacks; the block
// passed to afterControllerTransition() does the second half. A refused request returns without
// calling the completion.
void UIViewController::presentViewController(const UIViewControllerRef& controller, bool animated,
                                             std::function<void()> completion) {
    auto me = self<UIViewController>();
    if (!controller || isSelfOrAncestor(controller)) return;
    auto presenter = containmentRoot();
    // A transition of the presenter, or of the presentation it is part of (its own dismissal),
    // runs: wait for it.
    UIViewControllerRef busy;
    for (auto p = presenter; p && !busy; p = p->presenting_.lock()) {
        if (p->presentationTransitionRunning_) busy = p;
    }
    if (busy) {
        // The waiting block holds this controller weakly but the one to present strongly, so that
        // one lives until its turn. The repeated call makes all checks anew, since the state may
        // have changed by then.
        std::weak_ptr<UIViewController> weak = me;
        busy->runAfterPresentationTransition([weak, controller, animated, completion] {
            if (auto m = weak.lock()) m->presentViewController(controller, animated, completion);
        });
        return;
    }
    // Comes after the wait, because a presenter in the middle of a dismissal keeps presented_
    // until the transition ends and would be turned down here.
    if (presenter->presented_) {
        platform::log::warn("{} already presents {}; {} is not presented", presenter->className(),
                            presenter->presented_->className(), controller->className());
        return;
    }
    if (controller->presenting_.lock() || controller->parent_.lock()) {
        platform::log::warn("{} is presented or contained already", controller->className());
        return;
    }
    auto presenterView = presenter->view();
    auto window = presenterView->window();
    if (!window) {
        platform::log::warn("{} is not in a window; {} is not presented", presenter->className(), controller->className());
        return;
    }
    // From here presented_ keeps the controller alive, while presenting_ points back weakly and
    // makes no cycle.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    // The presenter's view may leave the tree at the end of the transition; dismissal uses this to
    // put it back.
    presenter->presenterSuperview_ = presenterView->superview();
    const bool keepsPresenter = keepsPresenterOnScreen(controller->modalPresentationStyle());
    controller->beingPresented_ = true;
    presenter->presentationTransitionRunning_ = true;

    // Loaded only after the links are set, so viewDidLoad() can already ask for its presenting
    // controller.
    UIViewRef view = controller->view();
    const CGRect bounds = window->bounds();
    {
        // Adding the view moves it to a window, which would make unanimated appearance callbacks.
        // They are held back so that the explicit calls below make them with the right flag.
        AppearanceSuppression quiet(controller);
        view->setFrame(bounds);
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        window->addSubview(view);
    }
    if (animated) {
        // Starts one window height lower: in a window 667 points high, the view slides from y =
        // 667 to 0.
        view->setFrame(CGRectOffset(bounds, 0, bounds.size.height));
        UIView::animateWithDuration(platform::kControllerTransitionDuration, [&] { view->setFrame(bounds); });
    }
    if (!keepsPresenter) presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    platform::afterControllerTransition(animated, [presenter, controller, keepsPresenter, completion] {
        if (!keepsPresenter) {
            // The presenter's view is taken out only now, so that it stays visible behind the
            // sliding view. The check on presented_ leaves it in place if the presentation is no
            // longer this one.
            auto presenterView = presenter->viewIfLoaded();
            if (presenterView && presenter->presented_ == controller) {
                AppearanceSuppression quiet(presenter);
                presenterView->removeFromSuperview();
            }
            presenter->endAppearanceTransition();
        }
        controller->endAppearanceTransition();
        controller->beingPresented_ = false;
        // The transition still counts as running here, so a present or dismiss request from the
        // completion that reaches this presenter is queued, and the next call runs it.
        if (completion) completion();
        presenter->presentationTransitionEnded();
    });
}

// When A presents B and B presents C, a call on B dismisses C, while a call on C dismisses C
// itself, because a controller's own presentation is looked at first. A call on A takes down B and
// C together.
void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    auto me = self<UIViewController>();
    auto root = containmentRoot();
    UIViewControllerRef presenter;
    if (root->presented_) {
        presenter = root;
    } else if (auto presenting = presentingViewController()) {
        presenter = presenting;
    } else {
        platform::log::debug("{} neither presents nor is presented: nothing to dismiss", className());
        return;
    }
    if (presenter->presentationTransitionRunning_) {
        std::weak_ptr<UIViewController> weak = me;
        presenter->runAfterPresentationTransition([weak, animated, completion] {
            if (auto m = weak.lock()) m->dismissViewControllerAnimated(animated, completion);
        });
        return;
    }
    if (!presenter->presented_) return;
    // Lists everything stacked on the presenter, lowest first. Only the top view is animated; all
    // the views are removed together at the end.
    std::vector<UIViewControllerRef> chain{presenter->presented_};
    while (chain.back()->presented_) chain.push_back(chain.back()->presented_);
    auto top = chain.back();
    // The lowest controller was presented by the presenter itself, so its style tells whether the
    // presenter's view was taken out.
    const bool presenterStayed = keepsPresenterOnScreen(chain.front()->modalPresentationStyle());
    top->beingDismissed_ = true;
    presenter->presentationTransitionRunning_ = true;

    auto topView = top->viewIfLoaded();
    auto presenterView = presenter->viewIfLoaded();
    // A presenter removed when it presented goes back beneath the lowest presented view, to be
    // uncovered as the top one slides away. If its old superview is gone, the top view's window
    // takes its place, and index 0 puts it behind everything else there.
    if (presenterView && !presenterView->window()) {
        AppearanceSuppression quiet(presenter);
        UIViewRef parent = presenter->presenterSuperview_.lock();
        if (!parent && topView) parent = topView->window();
        auto lowest = chain.front()->viewIfLoaded();
        if (parent && lowest && lowest->superview() == parent) {
            parent->insertSubviewBelowSubview(presenterView, lowest);
        } else if (parent) {
            parent->insertSubviewAtIndex(presenterView, 0);
        }
    }
    if (animated && topView) {
        const CGRect from = topView->frame();
        UIView::animateWithDuration(platform::kControllerTransitionDuration,
                                    [&] { topView->setFrame(CGRectOffset(from, 0, from.size.height)); });
    }
    // Callbacks run from the top controller down, and the presenter begins to appear only after
    // all of them.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->beginAppearanceTransition(false, animated);
    if (!presenterStayed) presenter->beginAppearanceTransition(true, animated);
    // The captures keep every controller of the chain alive through its last callbacks, even
    // though the links between them are cut below.
    platform::afterControllerTransition(animated, [presenter, chain, completion] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (auto view = (*it)->viewIfLoaded()) {
                // Removing the view would count as a window move; the transitions begun earlier
                // are ended explicitly below instead.
                AppearanceSuppression quiet(*it);
                view->removeFromSuperview();
            }
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->endAppearanceTransition();
        // A presenter that stayed on screen had no transition begun above, so for it this has
        // nothing of the dismissal to end.
        presenter->endAppearanceTransition();
        // The links go only after the "did disappear" calls, which can therefore still ask who
        // presented them.
        for (const auto& c : chain) {
            c->presenting_.reset();
            c->presented_.reset();
            c->beingDismissed_ = false;
        }
        presenter->presented_.reset();
        if (completion) completion();
        presenter->presentationTransitionEnded();
    });
}

// ---- Layout -------------------------------------------------------------------------------------

void UIViewController::setEdgesForExtendedLayout(UIRectEdge edges) {
    edgesForExtendedLayout_ = edges;
    notifyAncestorsOfLayoutChange();
}

void UIViewController::setExtendedLayoutIncludesOpaqueBars(bool on) {
    extendedLayoutIncludesOpaqueBars_ = on;
    notifyAncestorsOfLayoutChange();
}

// Measures how far the status bar and navigation bar reach down over the view. With bars ending at
// y = 64, a view starting at 0 gets 64 and one starting at 64 gets 0. Outside a window nothing can
// be measured, so the plain bar heights are added up.
CGFloat UIViewController::topCoverLength() {
    auto app = UIApplication::sharedApplication();
    const CGFloat statusBar = app->isStatusBarHidden() ? 0 : CGRectGetMaxY(app->statusBarFrame());
    auto nav = navigationController();
    std::shared_ptr<UINavigationBar> bar = nav && !nav->isNavigationBarHidden() ? nav->navigationBar() : nullptr;
    if (!view_ || !view_->window()) return statusBar + (bar ? platform::kNavigationBarHeight : 0);
    // The top of what the view shows (a scroll view's bounds start at its offset).
    const CGFloat viewTop = view_->convertPointToView(view_->bounds().origin, static_cast<const UIView*>(nullptr)).y;
    CGFloat cover = statusBar;
    if (bar && bar->window()) {
        // Takes the larger value rather than a sum, since the bar's bottom edge in window
        // coordinates already includes whatever lies above it.
        cover = std::max(cover, bar->convertRectToView(bar->bounds(), static_cast<const UIView*>(nullptr)).origin.y +
                                    bar->bounds().size.height);
    }
    return std::max<CGFloat>(0, cover - viewTop);
}

CGFloat UIViewController::bottomCoverLength() {
    auto tabs = tabBarController();
    if (!tabs || !tabs->isViewLoaded()) return 0;
    auto bar = tabs->tabBar();
    if (!bar || bar->isHidden()) return 0;
    // Without a window for both, the overlap is assumed to be the full bar height. Otherwise a
    // view ending at 667 under a bar starting at 618 gives 49.
    if (!view_ || !view_->window() || !bar->window()) return platform::kTabBarHeight;
    const CGRect viewRect = view_->convertRectToView(view_->bounds(), static_cast<const UIView*>(nullptr));
    const CGRect barRect = bar->convertRectToView(bar->bounds(), static_cast<const UIView*>(nullptr));
    return std::max<CGFloat>(0, CGRectGetMaxY(viewRect) - barRect.origin.y);
}

std::shared_ptr<UILayoutGuide> UIViewController::layoutGuide(bool top) {
    // A reference to the member, so that the assignment below stores the guide for later calls.
    auto& guide = top ? topGuide_ : bottomGuide_;
    if (!guide) {
        guide = alloc<UILayoutGuide>();
        guide->setIdentifier(top ? "UIViewControllerTopLayoutGuide" : "UIViewControllerBottomLayoutGuide");
        guide->setAnchoredEdge(top ? UIRectEdgeTop : UIRectEdgeBottom);
        view()->addLayoutGuide(guide);
    }
    // Refreshed on every request, so that the length is current even before the next layout pass.
    refreshLayoutGuides();
    return guide;
}

void UIViewController::refreshLayoutGuides() {
    // Lengths are worked out only for guides someone has asked for, while the insets are adjusted
    // in any case.
    if (topGuide_) topGuide_->setLength(topCoverLength());
    if (bottomGuide_) bottomGuide_->setLength(bottomCoverLength());
    adjustScrollViewInsets();
}

void UIViewController::setAutomaticallyAdjustsScrollViewInsets(bool on) {
    if (automaticallyAdjustsScrollViewInsets_ == on) return;
    automaticallyAdjustsScrollViewInsets_ = on;
    // After switching off, this finds no target and takes back the insets it had added.
    adjustScrollViewInsets();
}

UIScrollView* UIViewController::scrollViewToAdjust() const {
    if (!view_) return nullptr;
    // Only screens whose bars a container or the window places; children of other containers
    // are left to their parent.
    auto parent = parent_.lock();
    if (parent && !std::dynamic_pointer_cast<UINavigationController>(parent) &&
        !std::dynamic_pointer_cast<UITabBarController>(parent)) {
        return nullptr;
    }
    UIView* candidate = view_.get();
    if (!dynamic_cast<UIScrollView*>(candidate)) {
        // Looks no deeper than the first subview, which is the one furthest back; a scroll view
        // placed later in the list is not adjusted.
        const auto& subviews = view_->subviews();
        candidate = subviews.empty() ? nullptr : subviews.front().get();
    }
    auto* scroll = dynamic_cast<UIScrollView*>(candidate);
    // A view another controller owns (a container's child) is that controller's to adjust.
    if (!scroll || (scroll->owningViewController() && scroll->owningViewController().get() != this)) return nullptr;
    return scroll;
}

// Applies only the difference from what it added before, so insets set by others survive and
// repeated calls do not pile up. If 64 was added to an inset of 10 and the cover shrinks to 20,
// dTop is -44 and the inset goes from 74 to 30.
void UIViewController::adjustScrollViewInsets() {
    auto previous = adjustedScrollView_.lock();
    UIScrollView* target = nullptr;
    CGFloat top = 0;
    CGFloat bottom = 0;
    if (automaticallyAdjustsScrollViewInsets_) {
        target = scrollViewToAdjust();
        // The bars over the view are only known once it is in a window; until then (and
        // after it left) the insets stay as they are.
        if (target && !view_->window()) return;
        if (target) {
            top = topCoverLength();
            bottom = bottomCoverLength();
        }
    }
    // Take back what was added to a scroll view that is no longer the one.
    if (previous && previous.get() != target) {
        platform::shiftScrollViewInsets(*previous, -adjustedTop_, -adjustedBottom_);
        adjustedScrollView_.reset();
        // Zeroed so that the next target receives the full cover lengths, not a difference from
        // the old scroll view's.
        adjustedTop_ = adjustedBottom_ = 0;
    }
    if (!target) return;
    const CGFloat dTop = top - adjustedTop_;
    const CGFloat dBottom = bottom - adjustedBottom_;
    adjustedScrollView_ = target->self<UIScrollView>();
    if (dTop == 0 && dBottom == 0) return;
    platform::shiftScrollViewInsets(*target, dTop, dBottom);
    adjustedTop_ = top;
    adjustedBottom_ = bottom;
}

void UIViewController::updateViewConstraints() {
    // Does nothing before the view is loaded, rather than loading it just to update constraints.
    if (view_) view_->updateConstraints();
}

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
    UIApplication::sharedApplication()->controllerStatusBarAppearanceChanged(preferredStatusBarStyle(),
                                                                          prefersStatusBarHidden());
}

// ---- Segues and responder -----------------------------------------------------------------------

void UIViewController::performSegueWithIdentifier(const std::string& identifier,
                                                  const std::shared_ptr<NSObject>& sender) {
    platform::performStoryboardSegue(*this, identifier, sender, false);
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    if (view_) {
        // The superview comes first, so an event passes through the views between a child's view
        // and its parent controller. The parent, and then the presenter, serve only when the view
        // has no superview.
        if (auto superview = view_->superview()) return superview;
    }
    if (auto parent = parent_.lock()) return parent;
    if (auto presenting = presenting_.lock()) return presenting;
    return nullptr;
}
