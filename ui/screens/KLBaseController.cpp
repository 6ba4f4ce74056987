/*
 * Wraps whatever view a screen loads in a frame made of the screen's own bar and a content area,
 * and keeps the navigation controller's bar out of sight. loadView does the setup in order: find
 * or make the view, add the back arrow on a deeper stack, retie the guide constraints, then
 * install the frame. The accessors load the view first because the bar exists only after that.
 * Later layout passes and appearances hand over to frame_ and KLBaseScreens, which hold the shared
 * behaviour.
 */
#include "ui/screens/KLBaseController.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLBarButtonItem.h"

KELO_CLASS(KLBaseController) {}

std::shared_ptr<UINavigationBar> KLBaseController::navigationBar() {
    // Called for its side effect: loadView installs the frame, and before that there is no bar to
    // return.
    view();
    return frame_.bar();
}

UIViewRef KLBaseController::contentView() {
    UIViewRef loaded = view();
    // A subclass that loads its own view without the base's loadView has no frame: its view
    // is its content.
    return frame_.content() ? frame_.content() : loaded;
}

CGFloat KLBaseController::tabBarOverlap(const UIViewRef& view) const {
    auto tabs = tabBarController();
    // Checking isViewLoaded keeps a mere measurement from loading the tab controller's view.
    if (!view || !tabs || !tabs->isViewLoaded()) return 0;
    const auto bar = tabs->tabBar();
    if (!bar || bar->isHidden()) return 0;
    const CGRect inView = bar->convertRectToView(bar->bounds(), view);
    const CGRect bounds = view->bounds();
    if (CGRectGetMaxX(inView) <= CGRectGetMinX(bounds) || CGRectGetMinX(inView) >= CGRectGetMaxX(bounds)) return 0;
    // With a view 667 high and the bar's top at 618 in its coordinates, the overlap is 49. A bar
    // wholly below the view gives a negative difference, clamped to 0.
    return std::clamp(CGRectGetMaxY(bounds) - CGRectGetMinY(inView), CGFloat(0), bounds.size.height);
}

void KLBaseController::loadView() {
    UIViewController::loadView();
    UIViewRef loaded = viewIfLoaded();
    if (!loaded) {
        loaded = alloc<UIView>();
        loaded->initWithFrame(UIScreen::mainScreen()->bounds());
        setView(loaded);
    }
    loaded->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    setEdgesForExtendedLayout(UIRectEdgeBottom);
    setExtendedLayoutIncludesOpaqueBars(false);
    setAutomaticallyAdjustsScrollViewInsets(true);
    if (frame_.installed()) return;

    navigationItem()->setHidesBackButton(true);
    auto navigation = navigationController();
    // The stack is looked at once, while the view loads. A screen whose view is loaded before it
    // is pushed gets no arrow.
    if (navigation && navigation->viewControllers().size() > 1) {
        auto back = alloc<KLBarButtonItem>();
        back->initWithImage(UIImage::imageNamed("f5_icon_arrow_left"), 2, self<NSObject>(),
                            SEL("goBack", &KLBaseController::goBack));
        if (auto arrow = back->customView()) arrow->setAccessibilityLabel("返回");
        setLeftItem(back);
    }
    // Has to come before install, while loaded is still the controller's own view; afterwards it
    // is a child of the root view.
    KLBaseScreens::reanchorGuideConstraints(*this, loaded, false);
    frame_.install(*this, loaded);
}

void KLBaseController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    frame_.firstLayout();
}

void KLBaseController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    KLBaseScreens::hideStackBar(*this, animated);
}

void KLBaseController::setHideNavigationBar(bool hide) {
    view();
    frame_.setBarHidden(*this, hide);
}

void KLBaseController::setLeftItem(const std::shared_ptr<KLBarButtonItem>& item) {
    leftItem_ = item;
    if (!item) {
        navigationItem()->setLeftBarButtonItems({});
        return;
    }
    if (auto button = std::dynamic_pointer_cast<UIButton>(item->customView())) {
        button->setTitleColor(UIColor::colorWithRed(163 / 255.0, 162 / 255.0, 161 / 255.0, 1), UIControlStateNormal);
    }
    navigationItem()->setLeftBarButtonItems({item});
}

void KLBaseController::setRightItem(const std::shared_ptr<KLBarButtonItem>& item) {
    rightItem_ = item;
    navigationItem()->setRightBarButtonItems(item ? std::vector<std::shared_ptr<UIBarButtonItem>>{item}
                                                  : std::vector<std::shared_ptr<UIBarButtonItem>>{});
}

void KLBaseController::goBack() { KLBaseScreens::goBack(*this); }
