#pragma once
// The root tabs: the first screen of the window's navigation controller, under every other
// screen. Five tabs (home, companion posts, the discovery web page, messages, me), the badges
// of the messages and me tabs from the badge model, a version check per load, the name and
// gender form for a logged-in user who lacks either, and an analytics event per picked tab.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/events/UIGestureRecognizer.h"

class KLRootTabController : public UITabBarController,
                            public UITabBarControllerDelegate,
                            public UINavigationControllerDelegate,
                            public UIGestureRecognizerDelegate {
public:
    // The main storyboard's first screen: made and awoken.
    static std::shared_ptr<KLRootTabController> make();

    void awakeFromNib() override;
    void initSubControllers();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void messageUpdated();
    bool isDisappear() const { return isDisappear_; }

    // The messages badge of the counts: "%ld" up to 99, "···" from 100, none for 0 pending.
    static std::optional<std::string> messageBadge(long total);
    // The discovery page's address.
    static std::string discoveryAddress();

    std::optional<bool> gestureRecognizerShouldBegin(const UIGestureRecognizerRef& recognizer) override;
    void tabBarControllerDidSelectViewController(const std::shared_ptr<UITabBarController>& controller,
                                                 const UIViewControllerRef& selected) override;

private:
    bool isDisappear_ = false;
};
