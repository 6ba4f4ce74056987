#pragma once
// Tabs: one screen per tab, the selected one shown above a 49-point tab bar whose items are
// the screens' tab bar items.
//
// A tap on a tab asks the delegate's tabBarControllerShouldSelectViewController (no answer:
// YES); on YES the tab is selected and the delegate hears tabBarControllerDidSelectViewController
// (a tap on the selected tab pops a navigation controller there to its root first). Selecting in
// code (selectedIndex, selectedViewController) asks and tells no delegate. A switch gives the
// leaving screen viewWillDisappear:/viewDidDisappear: and the arriving one viewWillAppear:/
// viewDidAppear: in the same turn. The tab bar hides while the selected navigation controller's
// stack holds a screen with hidesBottomBarWhenPushed.

#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UIViewController.h"

class UITabBarController;

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual std::optional<bool> tabBarControllerShouldSelectViewController(const std::shared_ptr<UITabBarController>&,
                                                                           const UIViewControllerRef&) {
        return std::nullopt;
    }
    virtual void tabBarControllerDidSelectViewController(const std::shared_ptr<UITabBarController>&,
                                                         const UIViewControllerRef&) {}
};

class UITabBarController : public UIViewController, public UITabBarDelegate {
public:
    UITabBarController();
    ~UITabBarController() override;

    const std::vector<UIViewControllerRef>& viewControllers() const { return tabs_; }
    void setViewControllers(const std::vector<UIViewControllerRef>& controllers, bool animated = false);
    // NSNotFound without tabs.
    NSUInteger selectedIndex() const;
    // Out of range: nothing changes.
    void setSelectedIndex(NSUInteger index);
    UIViewControllerRef selectedViewController() const { return selected_; }
    void setSelectedViewController(const UIViewControllerRef& controller);

    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UITabBarControllerDelegate>& delegate) { delegate_ = delegate; }

    std::shared_ptr<UITabBar> tabBar();
    // What a tap on a tab does (the tab bar calls it; tests may too).
    void userSelectedViewController(const UIViewControllerRef& controller);

    void loadView() override;
    void tabBarDidSelectItem(const std::shared_ptr<UITabBar>& bar, const std::shared_ptr<UITabBarItem>& item) override;

protected:
    std::vector<UIViewControllerRef> childrenForAppearanceForwarding() const override;
    void childLayoutDidChange() override;

private:
    void show(const UIViewControllerRef& controller);
    void layoutContent();
    void syncItems();
    bool tabBarShouldHide() const;

    std::vector<UIViewControllerRef> tabs_;
    UIViewControllerRef selected_;
    std::shared_ptr<UITabBar> tabBar_;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};
using UITabBarControllerRef = std::shared_ptr<UITabBarController>;
