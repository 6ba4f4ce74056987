#pragma once
// The older refreshable list: a child controller owning one plain table (from the interface
// file "CustomTableViewController") that it turns into a paged list. Pulling the list down 60
// points and letting go asks the delegate for the first page and shows the header refreshing
// until the delegate calls hideLoadingView; pulling the last row up until the footer is in
// full view and letting go asks for the next page. The delegate answers every table question
// too (defaults below when it does not) and reports each page with doAfterRequestSuccess or
// doAfterRequsetFailure.
//
// Defaults without an answer: 0 rows, 1 section, rows 40 high, a plain cell, headers and
// footers 0 high with an empty view, no editing (style none, "删除" on the button).

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/table/UITableView.h"
#include "ui/controls/RefreshViewParam.h"

class RefreshView;
class LoadMoreView;

class CustomTableViewControllerDelegate {
public:
    virtual ~CustomTableViewControllerDelegate() = default;
    // YES for the first page, NO for the next one.
    virtual void sendRequset(bool isFirstPage) = 0;
    virtual NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) = 0;
    virtual CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) = 0;
    virtual UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                              const NSIndexPath& indexPath) = 0;

    virtual void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) { (void)scrollView; }
    virtual std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) {
        (void)tableView;
        return std::nullopt;
    }
    virtual std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView, NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<UIViewRef> tableViewViewForFooterInSection(const UITableViewRef& tableView, NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(const UITableViewRef& tableView,
                                                                   const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
    virtual std::optional<bool> tableViewCanEditRowAtIndexPath(const UITableViewRef& tableView,
                                                               const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& tableView,
                                                              UITableViewCellEditingStyle editingStyle,
                                                              const NSIndexPath& indexPath) {
        (void)tableView, (void)editingStyle, (void)indexPath;
    }
    // The list moved up (the finger went up: later rows) or down in the last drag.
    virtual void tableMoveUp() {}
    virtual void tableMoveDown() {}
    virtual void tableViewWillBeginEditingRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
    virtual void tableViewDidEndEditingRowAtIndexPath(const UITableViewRef& tableView,
                                                      const std::optional<NSIndexPath>& indexPath) {
        (void)tableView, (void)indexPath;
    }
    virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<UITableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(
        const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
};

class CustomTableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // The nib that lays it out.
    static constexpr const char* kNibName = "CustomTableViewController";
    // How far the list is pulled down to arm a refresh, and the header's room while refreshing.
    static constexpr CGFloat kRefreshThreshold = 60;
    // The header's height; it sits this far above the first row.
    static constexpr CGFloat kHeaderHeight = 480;
    // What letting go of a drag starts.
    enum RequestType : long { kRequestNone = 0, kRequestRefresh = 1, kRequestMore = 2 };

    ~CustomTableViewController() override;
    // The defaults: refresh allowed, header style 0, footer style 1, 34 points of footer room.
    // Clients pass "CustomTableViewController" and no bundle.
    void initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    // Makes the header unless its style is 2; 50 points of footer room unless the footer
    // style is 0.
    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    // After a page arrived and its rows were updated / after a page failed: the flags are kept
    // and the footer is brought up to date 0.03 s / 0.02 s later.
    void doAfterRequestSuccessAndHavaMore(bool isFirstPage, bool hasMore);
    void doAfterRequsetFailureAndHavaMore(bool isFirstPage, bool hasMore);
    // Shows the header refreshing (once while it slides in).
    void showLoadingView();
    // Takes the header away 0.3 s later; clients call it when a first-page request ends.
    void hideLoadingView();
    void showLoadingViewWithAutoHide();
    void modifyMoreLoadingView();
    // Around animations of the table by the client: scrolling arms nothing meanwhile.
    void willDoAnimating() { isAnimating_ = true; }
    void doneAnimating() { isAnimating_ = false; }
    void willDoAnimatingWithHeadViewHide();
    void doneAnimatingWithHeadViewShow();

    // The delayed steps.
    void delayHideLoadingView();
    void delayLoadingMoreViewFinished();
    void delayLoadingMoreViewFailure();
    void doAfterAnimateFinished();
    // Asks the delegate for a page (the next one after the footer slid into view).
    void requestData(bool isFirstPage);

    // ---- Table questions ----
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                      const NSIndexPath& indexPath) override;
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    std::optional<bool> tableViewCanEditRowAtIndexPath(const UITableViewRef& tableView,
                                                       const NSIndexPath& indexPath) override;
    bool implementsCommitEditingStyle() const override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& tableView,
                                                      UITableViewCellEditingStyle editingStyle,
                                                      const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                            const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                             NSInteger section) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView,
                                                             NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                             NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForFooterInSection(const UITableViewRef& tableView,
                                                             NSInteger section) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(const UITableViewRef& tableView,
                                                           const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<UITableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(
        const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewWillBeginEditingRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidEndEditingRowAtIndexPath(const UITableViewRef& tableView,
                                              const std::optional<NSIndexPath>& indexPath) override;

    // ---- Scrolling ----
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;

    // ---- Properties ----
    UITableViewRef table() const { return table_.lock(); }
    void setTable(const UITableViewRef& table) { table_ = table; }
    std::shared_ptr<CustomTableViewControllerDelegate> customTableViewDelegate() const {
        return customTableViewDelegate_.lock();
    }
    void setCustomTableViewDelegate(const std::shared_ptr<CustomTableViewControllerDelegate>& delegate) {
        customTableViewDelegate_ = delegate;
    }
    bool needRefresh() const { return needRefresh_; }
    void setNeedRefresh(bool needRefresh) { needRefresh_ = needRefresh; }
    bool refreshing() const { return refreshing_; }
    bool moreLoading() const { return moreLoading_; }
    const std::shared_ptr<RefreshViewParam>& headViewParam() const { return headViewParam_; }
    void setHeadViewParam(const std::shared_ptr<RefreshViewParam>& param) { headViewParam_ = param; }
    bool havaNextPage() const { return havaNextPage_; }
    void setHavaNextPage(bool hasMore) { havaNextPage_ = hasMore; }
    long requestType() const { return requestType_; }
    const std::shared_ptr<RefreshView>& headView() const { return headView_; }
    const std::shared_ptr<LoadMoreView>& footView() const { return footView_; }
    float lastOffsetY() const { return lastOffsetY_; }
    bool isAnimating() const { return isAnimating_; }
    double scrollViewContentOffsetY() const { return scrollViewContentOffsetY_; }
    bool isShowLoadingViewFinished() const { return isShowLoadingViewFinished_; }
    float bottomViewHeight() const { return bottomViewHeight_; }

private:
    void makeHeadView();
    // The footer's place below the last row, the content height read now.
    CGRect footerFrame() const;
    void makeFootView(const CGRect& frame);
    void changeHeaderState(long state);
    void changeFooterState(long state);
    void performAfterDelay(const char* name, void (CustomTableViewController::*step)(), double delay);

    std::weak_ptr<UITableView> table_;
    std::weak_ptr<CustomTableViewControllerDelegate> customTableViewDelegate_;
    bool needRefresh_ = true;
    bool refreshing_ = false;
    bool moreLoading_ = false;
    std::shared_ptr<RefreshViewParam> headViewParam_;
    bool havaNextPage_ = false;
    long requestType_ = kRequestNone;
    std::shared_ptr<RefreshView> headView_;
    std::shared_ptr<LoadMoreView> footView_;
    float lastOffsetY_ = 0;
    bool isAnimating_ = false;
    double scrollViewContentOffsetY_ = 0;
    bool isShowLoadingViewFinished_ = true;
    float bottomViewHeight_ = 34;
    // The flags of the last page report, until its delayed step runs.
    bool pendingFirstPage_ = false;
    bool pendingHasMore_ = false;
};
