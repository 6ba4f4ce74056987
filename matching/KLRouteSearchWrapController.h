#pragma once
// The screen behind the app's own URL "search": for one kind of route (type 7 intercity, 22
// tourism, any other same city) the form that publishes such a route and the list of all such
// routes or orders, under a two-segment switch in the navigation bar:
//   22: "发布行程" the scene list in the screen's role, "全部行程" the scene lists' container
//       (its "乘客" page first for a passenger, "车主" for a driver);
//   7:  "发布行程" the intercity route form, "全部订单" the intercity order list;
//   other: the same-city route form alone, titled "发布市内行程".
// role is 1 (passenger) or 2 (driver); any other value reads as 2. currentTab is the tab shown
// first; a tab the type does not build shows tab 0. "line" is taken from the URL and kept.
//
// While nobody is logged in a not-logged-in view covers the content (all but the bottom 50
// points) and the switch does nothing; a login removes it and shows the current tab.

#include <memory>
#include <string>
#include <vector>

#include "home/KLRoutePublishController.h"
#include "ui/screens/KLBaseController.h"

class KLLoginView;
class UISegmentedControl;

class KLRouteSearchWrapController : public KLBaseController, public KLRoutePublishDelegate {
public:
    static constexpr double kSwitchSeconds = 0.25;

    void init() override;
    void initWithCurrentTab(long tab);

    long type() const { return type_; }
    void setType(long value) { type_ = value; }
    long role() const { return role_; }
    void setRole(long value) { role_ = value == 1 ? 1 : 2; }
    long currentTab() const { return currentTab_; }
    void setCurrentTab(long tab) { currentTab_ = tab; }
    const std::string& line() const { return line_; }
    void setLine(std::string line) { line_ = std::move(line); }

    const std::vector<UIViewControllerRef>& controllers() const { return controllers_; }
    const std::shared_ptr<KLLoginView>& loginView() const { return loginView_; }
    const std::shared_ptr<UISegmentedControl>& segmentedControl() const { return segmented_; }
    // The tab shown now (the first child), or nullptr.
    UIViewControllerRef shownController() const;

    UIViewControllerRef publishViewControllerByType(long type);
    void publish() override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    ~KLRouteSearchWrapController() override;

    void loadNavigation();
    void bindNavigationTitleViewWithItems(const std::vector<std::string>& items);
    void segmentedControlIndexDidChanged(const std::shared_ptr<UISegmentedControl>& control);
    void switchToViewController(const UIViewControllerRef& controller);
    void showLoginViewIfNeeded();
    void authDidChanged();

private:
    UIViewControllerRef tabController(long tab) const;

    long type_ = 0;
    long role_ = 2;
    long currentTab_ = 0;
    std::string line_;
    std::vector<UIViewControllerRef> controllers_;
    std::shared_ptr<KLLoginView> loginView_;
    std::shared_ptr<UISegmentedControl> segmented_;
    bool observing_ = false;
};
