#pragma once
// The table screen with pull-to-refresh at the top and pull-up-to-load-more at the bottom. It
// shows no data of its own: it runs the two gestures, shows their state in a header
// (KLRefreshAnimView) and a footer (KLLoadAnimView), both made on first need, and calls four
// hooks. Subclasses start a refresh themselves when they load (startRefreshing), end it with
// stopRefreshing when the first page's answer arrives, load the next page in startLoading and
// end it with stopLoading, and set canLoadMore after each page.
//
// Figures: h = 70 points (the header's height, the footer's fade unit and release threshold,
// the insets while busy); a refresh starts on release below -60; start animations take 0.3 s,
// end animations 0.6 s.

#include <memory>

#include "ui/screens/KLBaseTableController.h"

class KLRefreshAnimView;
class KLLoadAnimView;

class KLRefreshTableController : public KLBaseTableController {
public:
    static constexpr CGFloat kRefreshUnit = 70;
    static constexpr CGFloat kRefreshReleaseOffset = -60;
    static constexpr double kRefreshStartDuration = 0.3;
    static constexpr double kRefreshEndDuration = 0.6;

    // The table's insets belong to the two gestures (they set them back to 0), so the
    // controller does not adjust them for the bars.
    void viewDidLoad() override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;
    void scrollViewDidEndScrollingAnimation(const UIScrollViewRef& scrollView) override;

    // Hooks (empty here).
    virtual void startRefreshing() {}
    virtual void refreshDone() {}
    virtual void startLoading() {}
    virtual void loadingDone() {}

    void stopRefreshing();
    void stopLoading();

    bool canLoadMore() const { return canLoadMore_; }
    void setCanLoadMore(bool can) { canLoadMore_ = can; }

    // The header and the footer once made (nullptr before).
    const std::shared_ptr<KLRefreshAnimView>& refreshAnimView() const { return refreshAnimView_; }
    const std::shared_ptr<KLLoadAnimView>& loadAnimView() const { return loadAnimView_; }

    void _resetRefresh();

private:
    bool isOwnTable(const UIScrollViewRef& scrollView);
    void centreFooter();

    std::shared_ptr<KLRefreshAnimView> refreshAnimView_;
    std::shared_ptr<KLLoadAnimView> loadAnimView_;
    bool canLoadMore_ = false;
};
