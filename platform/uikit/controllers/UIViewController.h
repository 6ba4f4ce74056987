#pragma once
// View controllers: a screen's view, loaded on demand, with its lifecycle and appearance
// callbacks, its place among other controllers (children, a navigation or tab container, a
// presentation) and its storyboard and segues.
//
// Creation is two-phase: alloc<T>() then init() (or initWithNibName). A storyboard makes its
// controllers with the scene's factory and calls initFromStoryboard instead of init (the
// platform's initWithCoder path), then awakeFromNib; both run before the view is loaded.
//
// View loading: the first call of view() runs loadView (by default: the storyboard scene's
// view, else the nib named nibName or, without one, the nib named after the class, with or
// without its "Controller" ending, else a plain view the size of the screen), then the
// storyboard's embed segues, then viewDidLoad. viewDidUnload is never called.
//
// Appearance callbacks, in iOS order:
// - push, pop, present and dismiss (full screen) and a tab switch: the leaving controller gets
//   viewWillDisappear: and the arriving one viewWillAppear: in the same turn; viewDidDisappear:
//   and viewDidAppear: follow when the transition ends (0.35 s later when animated, in the same
//   call otherwise), then the completion block of a presentation or dismissal, so it comes
//   before anything the caller scheduled after the call. A popped or dismissed controller is
//   let go after its viewDidDisappear: (it lives on only where something else holds it).
// - a controller whose root view enters a window (a window's root controller, a child whose
//   view is added by hand) gets viewWillAppear: and viewDidAppear: around the move, and the
//   disappear pair when it leaves. Children hear their parent's callbacks after the parent
//   (will and did alike) while the parent forwards them (shouldAutomaticallyForwardAppearance-
//   Methods); a parent that does not forward makes the calls itself with
//   beginAppearanceTransition / endAppearanceTransition.
// - Callbacks never repeat: a controller that already appears gets no second viewWillAppear:.
//   A controller that comes back on screen (the one under a popped or dismissed screen) gets
//   viewWillAppear: and viewDidAppear: again.
// Over-full-screen, over-current-context and custom presentations keep the presenting view on
// screen and give the presenting controller no callbacks. A presentation or dismissal asked for
// while one runs waits until it ends.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/app/UIStatusBar.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/layout/UILayoutGuide.h"
#include "platform/uikit/view/UIView.h"

class NSBundle;
class UIStoryboard;
class UIStoryboardSegue;
class UINavigationController;
class UITabBarController;
class UINavigationItem;
class UITabBarItem;
class UILayoutGuide;
class UIScrollView;
class UIViewController;
using UIViewControllerRef = std::shared_ptr<UIViewController>;

enum UIModalPresentationStyle {
    UIModalPresentationFullScreen = 0,
    UIModalPresentationPageSheet,
    UIModalPresentationFormSheet,
    UIModalPresentationCurrentContext,
    UIModalPresentationCustom,
    UIModalPresentationOverFullScreen,
    UIModalPresentationOverCurrentContext,
    UIModalPresentationPopover,
    UIModalPresentationNone = -1,
};

enum UIModalTransitionStyle {
    UIModalTransitionStyleCoverVertical = 0,
    UIModalTransitionStyleFlipHorizontal,
    UIModalTransitionStyleCrossDissolve,
    UIModalTransitionStylePartialCurl,
};

namespace platform {
// The length of a transition (push, pop, present, dismiss) when animated.
inline constexpr double kControllerTransitionDuration = 0.35;
}  // namespace platform

class UIViewController : public UIResponder, public platform::ViewControllerHooks {
public:
    enum class AppearState { Disappeared, Appearing, Appeared, Disappearing };

    UIViewController();
    ~UIViewController() override;

    // ---- Creation ----
    virtual void init() { initWithNibName({}, nullptr); }
    virtual void initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle);
    // What a storyboard calls in place of init.
    virtual void initFromStoryboard() {}
    // After initFromStoryboard, or for a controller that is a nib's top-level object.
    virtual void awakeFromNib() {}
    bool isFromStoryboard() const { return !storyboardName_.empty(); }
    const std::string& nibName() const { return nibName_; }
    const std::shared_ptr<NSBundle>& nibBundle() const { return nibBundle_; }
    // The storyboard the controller came from (nullptr for others).
    std::shared_ptr<UIStoryboard> storyboard() const;
    // The scene identifier it was made from (empty for others).
    const std::string& storyboardIdentifier() const { return sceneIdentifier_; }

    // ---- View ----
    // Loads the view on first use (see the top).
    UIViewRef view();
    UIViewRef viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(const UIViewRef& view);
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    void viewWillLayoutSubviews() override {}
    void viewDidLayoutSubviews() override {}
    // Asked when the root view's constraints are brought up to date, in place of the view's
    // updateConstraints; the default runs the view's.
    void updateViewConstraints() override;
    virtual void didReceiveMemoryWarning() {}
    virtual void viewDidUnload() {}

    // ---- Appearance ----
    AppearState appearState() const { return appearState_; }
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }

    // ---- Title and items ----
    const std::string& title() const { return title_; }
    // Also the navigation item's and the tab bar item's title.
    virtual void setTitle(const std::string& title);
    std::shared_ptr<UINavigationItem> navigationItem();
    std::shared_ptr<UITabBarItem> tabBarItem();
    void setTabBarItem(const std::shared_ptr<UITabBarItem>& item);

    // ---- Containment ----
    UIViewControllerRef parentViewController() const { return parent_.lock(); }
    const std::vector<UIViewControllerRef>& childViewControllers() const { return children_; }
    // Calls the child's willMoveToParentViewController itself; the caller adds the view and
    // calls didMoveToParentViewController. This controller and its ancestors are refused.
    void addChildViewController(const UIViewControllerRef& child);
    // Whether the controller is this one or one of its parents (no container may take it in).
    bool isSelfOrAncestor(const UIViewControllerRef& controller) const;
    // Calls didMoveToParentViewController(nullptr) itself; the caller removes the view and
    // called willMoveToParentViewController(nullptr) before.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const UIViewControllerRef& parent) { (void)parent; }
    virtual void didMoveToParentViewController(const UIViewControllerRef& parent) { (void)parent; }
    // The user goes back from this screen: the back button of a bar, the edge swipe, the
    // window's Escape and a script's `back` all reach it through its navigation controller's
    // goBackAnimated (the swipe once its drag has completed), just before the screen leaves the
    // stack. A screen that hands a result back or ends something on its way out does it here,
    // so that every way of leaving counts. Programmatic pops do not call it.
    virtual void willGoBack() {}
    // The nearest ancestor of that kind (the controller itself does not count).
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;

    // ---- Presentation ----
    void presentViewController(const UIViewControllerRef& controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Dismisses what this controller (or its container) presents, else the presentation this
    // controller is part of.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    UIViewControllerRef presentingViewController() const;
    UIViewControllerRef presentedViewController() const;
    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { modalTransitionStyle_ = style; }
    bool definesPresentationContext() const { return definesPresentationContext_; }
    void setDefinesPresentationContext(bool on) { definesPresentationContext_ = on; }

    // ---- Layout ----
    UIRectEdge edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(UIRectEdge edges);
    bool extendedLayoutIncludesOpaqueBars() const { return extendedLayoutIncludesOpaqueBars_; }
    void setExtendedLayoutIncludesOpaqueBars(bool on);
    // While on (the default), the scroll view at the back of the view (the view itself, else its
    // first subview) of a window's root, presented, navigation or tab screen gets the lengths
    // of the guides (the bars over it) added to its top and bottom content and indicator
    // insets, and an offset resting at the top moves with the top inset. Turning it off takes
    // back what was added; it leaves a scroll view alone that it never touched.
    bool automaticallyAdjustsScrollViewInsets() const { return automaticallyAdjustsScrollViewInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool on);
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool on) { hidesBottomBarWhenPushed_ = on; }
    // Guides anchored to the top and the bottom edge of the view (constraints may name them),
    // as long as the status bar and a navigation bar cover the view from its top, and a tab
    // bar from its bottom (0 when the view starts below / ends above them). Their lengths follow
    // the bars at every layout of the view (and when asked for).
    std::shared_ptr<UILayoutGuide> topLayoutGuide() { return layoutGuide(true); }
    std::shared_ptr<UILayoutGuide> bottomLayoutGuide() { return layoutGuide(false); }
    // Brings the guides' lengths and the adjusted scroll view insets up to date (containers
    // call it after placing the view).
    void refreshLayoutGuides();

    // ---- Status bar and orientation ----
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyleDefault; }
    virtual bool prefersStatusBarHidden() const { return false; }
    // Hands the style and visibility of the controller on screen to the application.
    void setNeedsStatusBarAppearanceUpdate();
    virtual bool shouldAutorotate() const { return false; }
    virtual UIInterfaceOrientationMask supportedInterfaceOrientations() const {
        return UIInterfaceOrientationMaskPortrait;
    }
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
        return orientation == UIInterfaceOrientationPortrait;
    }
    UIInterfaceOrientation interfaceOrientation() const { return UIInterfaceOrientationPortrait; }
    virtual UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const {
        return UIInterfaceOrientationPortrait;
    }
    // The screen never turns: these are for overrides and are never called.
    virtual void willRotateToInterfaceOrientationDuration(UIInterfaceOrientation orientation, double duration) {
        (void)orientation, (void)duration;
    }
    virtual void willAnimateRotationToInterfaceOrientationDuration(UIInterfaceOrientation orientation,
                                                                   double duration) {
        (void)orientation, (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) { (void)from; }
    virtual void viewWillTransitionToSize(CGSize size) { (void)size; }

    // ---- Editing ----
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated) {
        (void)animated;
        editing_ = editing;
    }

    // ---- Segues ----
    // The scene's segue: destination made, prepareForSegue, then perform. Unknown: logged.
    void performSegueWithIdentifier(const std::string& identifier, const std::shared_ptr<NSObject>& sender);
    // Asked before a segue that a control of the scene triggers (platform::triggerSegue).
    virtual bool shouldPerformSegueWithIdentifier(const std::string& identifier,
                                                  const std::shared_ptr<NSObject>& sender) {
        (void)identifier, (void)sender;
        return true;
    }
    virtual void prepareForSegue(const std::shared_ptr<UIStoryboardSegue>& segue,
                                 const std::shared_ptr<NSObject>& sender) {
        (void)segue, (void)sender;
    }

    // ---- Responder ----
    std::shared_ptr<UIResponder> nextResponder() const override;

    // ---- Platform ----
    std::shared_ptr<UIView> rootViewForWindow() override { return view(); }
    void rootViewWillMoveToWindow(const std::shared_ptr<UIWindow>& window) override;
    void rootViewDidMoveToWindow() override;

    // Containers move a controller's view without the automatic appearance callbacks (they
    // make the calls themselves) while one of these lives.
    class AppearanceSuppression {
    public:
        explicit AppearanceSuppression(const UIViewControllerRef& controller);
        ~AppearanceSuppression();
        AppearanceSuppression(const AppearanceSuppression&) = delete;
        AppearanceSuppression& operator=(const AppearanceSuppression&) = delete;

    private:
        UIViewControllerRef controller_;
    };

    // Containers mark a controller entering or leaving them while its transition runs.
    void setMovingToParent(bool on) { movingToParent_ = on; }
    void setMovingFromParent(bool on) { movingFromParent_ = on; }

    // Made by a storyboard's scene.
    void setStoryboardOrigin(const std::string& storyboardName, const std::string& sceneIdentifier);

    // Every controller alive (memory warnings reach them all), oldest first.
    static std::vector<UIViewControllerRef> liveControllers();

    // An opt-in log of appearance callbacks ("<title or class>.viewWillAppear"), for tests.
    static void setAppearanceLogEnabled(bool on);
    static std::vector<std::string> appearanceLog();
    static void clearAppearanceLog();

    // The controller at the root of this one's containment chain (itself without a parent).
    UIViewControllerRef containmentRoot();

protected:
    // The children that hear this controller's appearance callbacks: by default those whose
    // views are inside this controller's view.
    virtual std::vector<UIViewControllerRef> childrenForAppearanceForwarding() const;
    // A child's layout wishes changed (bars to hide, guides); containers relayout.
    virtual void childLayoutDidChange() {}
    // Notifies the containers above (e.g. the stack of a navigation controller changed).
    void notifyAncestorsOfLayoutChange();
    // Containment without the callbacks (containers drive them at the right moment).
    void insertChildSilently(const UIViewControllerRef& child, std::size_t index);
    void removeChildSilently(const UIViewControllerRef& child);

private:
    friend class UIStoryboardSegue;
    void loadViewIfNeeded();
    void logAppearance(const char* callback);
    void runAfterPresentationTransition(std::function<void()> work);
    void presentationTransitionEnded();
    void performEmbedSegues();
    std::shared_ptr<UILayoutGuide> layoutGuide(bool top);
    CGFloat topCoverLength();
    CGFloat bottomCoverLength();
    void adjustScrollViewInsets();
    UIScrollView* scrollViewToAdjust() const;

    UIViewRef view_;
    bool loadingView_ = false;
    std::string nibName_;
    std::shared_ptr<NSBundle> nibBundle_;
    std::string storyboardName_;
    std::string sceneIdentifier_;
    std::string title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    std::weak_ptr<UIViewController> parent_;
    std::vector<UIViewControllerRef> children_;
    UIViewControllerRef presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::weak_ptr<UIView> presenterSuperview_;  // where the presenting view goes back to
    std::vector<std::function<void()>> afterPresentationTransition_;
    bool presentationTransitionRunning_ = false;
    std::shared_ptr<UILayoutGuide> topGuide_;
    std::shared_ptr<UILayoutGuide> bottomGuide_;
    AppearState appearState_ = AppearState::Disappeared;
    bool transitionAnimated_ = false;
    int suppression_ = 0;
    bool inWindowMove_ = false;
    bool handlingWindowMove_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationFullScreen;
    UIModalTransitionStyle modalTransitionStyle_ = UIModalTransitionStyleCoverVertical;
    bool definesPresentationContext_ = false;
    UIRectEdge edgesForExtendedLayout_ = UIRectEdgeAll;
    bool extendedLayoutIncludesOpaqueBars_ = false;
    bool automaticallyAdjustsScrollViewInsets_ = true;
    bool editing_ = false;
    // The scroll view whose insets were adjusted, and by how much (top, bottom).
    std::weak_ptr<UIScrollView> adjustedScrollView_;
    CGFloat adjustedTop_ = 0;
    CGFloat adjustedBottom_ = 0;
    bool hidesBottomBarWhenPushed_ = false;
};

namespace platform {
// Runs work after the time of a controller transition on the run loop (now when not animated).
void afterControllerTransition(bool animated, std::function<void()> work);
// Grows (or shrinks) a scroll view's top and bottom content and indicator insets; an offset
// resting at the top stays at the top.
void shiftScrollViewInsets(UIScrollView& scroll, CGFloat dTop, CGFloat dBottom);
}  // namespace platform
