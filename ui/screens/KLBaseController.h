#pragma once
// The base of the app's screens: a screen draws its own 65-point bar (not the navigation
// controller's) and puts its views into contentView, below the bar.
//
// View loading: whatever view the screen loads (storyboard scene, nib or a plain view) becomes
// contentView (background RGB(245, 245, 245)); a root view of the same size (hackedView)
// takes the bar and the content view, and becomes the screen's view. Constraints of the loaded
// view that name the controller's layout guides are tied to the content view instead. A screen
// pushed onto a stack of more than one gets the back arrow (goBack); a screen whose parent is
// no navigation controller (a tab's root, a container's child, a presented screen) starts with
// its bar hidden. The first layout pass places the content view under the bar (or at the top
// when the bar is hidden or transparent then); later only setHideNavigationBar moves it.
//
// Subclasses call the base first in viewDidLoad, put their title and items on the navigation
// item (setLeftItem / setRightItem or ZBNavigationController's class operations) and add
// their views to contentView, never to the root view.

#include <memory>

#include "platform/uikit/controllers/UIViewController.h"
#include "ui/screens/KLBaseScreenFrame.h"

class UINavigationBar;
class KLBarButtonItem;

class KLBaseController : public UIViewController {
public:
    static constexpr CGFloat kNavigationBarHeight = KLBaseScreens::kOwnBarHeight;

    // The screen's own bar (loads the view).
    std::shared_ptr<UINavigationBar> navigationBar();
    // The view the screen's content goes in (loads the view).
    UIViewRef contentView();

    // How much of the view's bottom the tab bar covers while it shows (0 outside a tab
    // controller): what a tab's list must leave free at its end.
    CGFloat tabBarOverlap(const UIViewRef& view) const;

    // Hides or shows the own bar and moves the content view at once.
    void setHideNavigationBar(bool hide);

    // The item becomes the only left (right) item of the navigation item; none removes them
    // all, the back arrow included. A left item whose custom view is a button gets the title
    // colour RGB(163, 162, 161).
    void setLeftItem(const std::shared_ptr<KLBarButtonItem>& item);
    const std::shared_ptr<KLBarButtonItem>& leftItem() const { return leftItem_; }
    void setRightItem(const std::shared_ptr<KLBarButtonItem>& item);
    const std::shared_ptr<KLBarButtonItem>& rightItem() const { return rightItem_; }

    // Pops the screen (animated) inside a navigation controller, as the user's way back when it
    // is the top screen (willGoBack first), else dismisses it.
    virtual void goBack();

    void loadView() override;
    void viewWillLayoutSubviews() override;
    // Hides the navigation controller's bar (KLBaseScreens::hideStackBar).
    void viewWillAppear(bool animated) override;

    // The root view holding the bar and the content view.
    UIViewRef hackedView() const { return frame_.root(); }

private:
    KLBaseScreens::Frame frame_;
    std::shared_ptr<KLBarButtonItem> rightItem_;
    std::shared_ptr<KLBarButtonItem> leftItem_;
};
using KLBaseControllerRef = std::shared_ptr<KLBaseController>;
