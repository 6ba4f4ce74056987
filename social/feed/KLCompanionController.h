#pragma once
// The companion tab ("结伴", titled "可洛结伴"): the city feed "同城", the nearby feed "附近" and
// the topics "主题" as pages under a tab strip, and "我的动态" (the own posts) in the bar.
// While nobody is logged in a login prompt ("马上登陆，结交志同道合小伙伴") stands in for the
// strip, the pages and the button. Every session change ("AUTH_STATE_CHANGED") switches between
// the two; a login also refreshes the city feed once (the nearby feed waits for its own load or
// a pull).

#include <memory>

#include "ui/screens/KLSegementController.h"

class KLLoginView;
class KLPostListController;
class UIBarButtonItem;

class KLCompanionController : public KLSegementController {
public:
    static constexpr const char* kLoginTip = "马上登陆，结交志同道合小伙伴";

    ~KLCompanionController() override;
    // Makes the three pages and the tab's bar item.
    void init() override;

    const std::shared_ptr<KLPostListController>& sameaCityActivityVc() const { return sameaCityActivityVc_; }
    const std::shared_ptr<KLLoginView>& loginView() const { return loginView_; }

    void showLoginViewIfNeeded();
    void authDidChanged();
    void showMyPost(bool show);
    void myActivities();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void setPagesHidden(bool hidden);

    std::shared_ptr<KLPostListController> sameaCityActivityVc_;
    std::shared_ptr<KLLoginView> loginView_;
    std::shared_ptr<UIBarButtonItem> myPostItem_;
    bool observing_ = false;
};
