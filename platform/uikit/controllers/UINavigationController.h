#pragma once
// A stack of screens with a navigation bar.
//
// viewControllers changes at once with every push, pop and set; what shows catches up through
// a transition from the screen on show to the new top screen (0.35 s when animated and the
// navigation controller is on screen, else at once): the leaving screen gets
// viewWillDisappear:, the arriving one viewWillAppear: (the delegate's
// navigationControllerWillShowViewControllerAnimated first), then at the end
// viewDidDisappear:, viewDidAppear:, the delegate's didShow, and the containment calls
// (didMoveToParentViewController: for screens pushed, didMoveToParentViewController:nil for
// screens popped, which are let go then). Only a change of the top screen gives callbacks:
// setViewControllers that keeps the top screen gives none. A push or pop asked for while a
// transition runs waits: when it ends, one transition goes to whatever is on top then.
//
// The bar (44 points under the status bar) shows the stack's navigation items; its back
// button pops. Screens extend under the bar when their edgesForExtendedLayout includes the top
// and the bar is translucent (or extendedLayoutIncludesOpaqueBars); otherwise they start below
// it.
//
// Going back: the bar's back button, the window's Escape and a script's `back` go through
// goBackAnimated: the top screen hears willGoBack, then it is popped. The edge swipe is the
// same way back, decided late: its screen hears willGoBack only when the drag completes.
//
// Interactive pop: a pan from the left 20 points of the screen pops the top screen through
// popViewControllerAnimated (an override sees it and may refuse it) and drags it to the right;
// lifting past half the width (or flicking right faster than 500 points a second) completes
// the pop (the screen hears willGoBack), anything else puts the screen back on the stack (it then gets viewWillAppear:/
// viewDidAppear: again and didMoveToParentViewController: with this controller, the screen
// below viewWillDisappear:/viewDidDisappear:). It needs two screens and no running
// transition; the recogniser's own delegate (set by the app) may refuse it, and its enabled
// flag turns it off.

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/events/UIGestureRecognizer.h"

class UINavigationController;
class UIScreenEdgePanGestureRecognizer;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewControllerAnimated(const std::shared_ptr<UINavigationController>&,
                                                                    const UIViewControllerRef&, bool) {}
    virtual void navigationControllerDidShowViewControllerAnimated(const std::shared_ptr<UINavigationController>&,
                                                                   const UIViewControllerRef&, bool) {}
};

class UINavigationController : public UIViewController,
                               public UINavigationBarDelegate,
                               public UIGestureRecognizerDelegate {
public:
    UINavigationController();
    ~UINavigationController() override;

    void initWithRootViewController(const UIViewControllerRef& root);

    const std::vector<UIViewControllerRef>& viewControllers() const { return stack_; }
    virtual void setViewControllers(const std::vector<UIViewControllerRef>& controllers, bool animated = false);
    UIViewControllerRef topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top screen, or what it (or the navigation controller) presents.
    UIViewControllerRef visibleViewController() const;

    // A controller already in the stack (or nil) is not pushed.
    virtual void pushViewController(const UIViewControllerRef& controller, bool animated);
    // The popped screen; nullptr with one screen or none.
    virtual UIViewControllerRef popViewControllerAnimated(bool animated);
    // The popped screens (empty when the controller is not in the stack).
    virtual std::vector<UIViewControllerRef> popToViewController(const UIViewControllerRef& controller, bool animated);
    virtual std::vector<UIViewControllerRef> popToRootViewControllerAnimated(bool animated);
    // The user's way back from the top screen: it hears willGoBack, then it is popped (unless
    // its willGoBack took it off the top already). The popped screen; nullptr with one screen
    // or none.
    UIViewControllerRef goBackAnimated(bool animated);

    std::shared_ptr<UINavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }
    void setNavigationBarHidden(bool hidden, bool animated);

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) { delegate_ = delegate; }

    std::shared_ptr<UIGestureRecognizer> interactivePopGestureRecognizer();

    // Whether a transition is under way (tests and overrides look).
    bool isTransitioning() const { return transitioning_; }
    // The screen whose view shows (it lags behind the top screen during a transition).
    UIViewControllerRef shownViewController() const { return shown_; }
    // The frame a screen's view gets in this controller's view.
    CGRect frameForChild(const UIViewControllerRef& child);

    void loadView() override;
    void viewDidLoad() override;

    // Bar delegate: the back button pops the top screen.
    std::optional<bool> navigationBarShouldPopItem(const std::shared_ptr<UINavigationBar>& bar,
                                                  const std::shared_ptr<UINavigationItem>& item) override;
    // The interactive pop's own answer (used while the app sets no delegate of its own).
    std::optional<bool> gestureRecognizerShouldBegin(const UIGestureRecognizerRef& recognizer) override;

protected:
    std::vector<UIViewControllerRef> childrenForAppearanceForwarding() const override;
    void childLayoutDidChange() override;

private:
    void syncBarItems();
    void updateShownController(bool animated);
    void finishContainment();
    // A screen leaves the stack: it hears so now and leaves its parent when shown no more.
    void markRemoved(const UIViewControllerRef& controller);
    // Takes a screen's view out of this controller's view, without appearance callbacks.
    void removeChildView(const UIViewControllerRef& controller);
    void layoutContent();
    void handlePopGesture(const UIGestureRecognizerRef& recognizer);
    void beginInteractivePop(const UIViewControllerRef& from, const UIViewControllerRef& to);
    void finishInteractivePop(bool complete, double remaining);
    bool isOnScreen() const;

    std::vector<UIViewControllerRef> stack_;
    UIViewControllerRef shown_;
    std::vector<UIViewControllerRef> pendingAdded_;
    std::vector<UIViewControllerRef> pendingRemoved_;
    std::shared_ptr<UINavigationBar> bar_;
    std::shared_ptr<UIScreenEdgePanGestureRecognizer> popGesture_;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    bool navigationBarHidden_ = false;
    bool transitioning_ = false;
    bool updatePending_ = false;
    bool pendingAnimated_ = false;
    bool syncingBar_ = false;
    // The next transition is the interactive pop's (the drag carries it).
    bool interactivePopRequested_ = false;
    // The interactive pop in progress: the screen dragged and the one under it.
    UIViewControllerRef dragFrom_;
    UIViewControllerRef dragTo_;
};
using UINavigationControllerRef = std::shared_ptr<UINavigationController>;
