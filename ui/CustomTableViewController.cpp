/*
 * Runs a list that loads page by page, turning drags on the table into requests to a delegate and
 * the delegate's reports back into header, footer and inset changes. Scrolling only arms a request
 * in requestType_; the end of the drag starts it, and refreshing_ or moreLoading_ then blocks
 * further ones. The delegate answers with a page report, whose delayed step reloads the rows and
 * settles the footer, and for a first page also with hideLoadingView, which is what clears
 * refreshing_. Table questions pass straight to the delegate, with defaults filled in. Table and
 * delegate are held weakly, so they are looked up at each use.
 */
#include "ui/CustomTableViewController.h"

#include "platform/foundation/runloop/NSObject+Perform.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/LoadMoreView.h"
#include "ui/RefreshView.h"

namespace {

// Seconds from a page report to its delayed step. The report returns first, so the table is not
// reloaded inside the delegate's own call.
constexpr double kCustomTableSuccessDelay = 0.03;
constexpr double kCustomTableFailureDelay = 0.02;
constexpr double kCustomTableHideDelay = 0.3;
// Counted from the start of the slide-in, which takes 0.3 s, so the header rests in view for about
// 0.4 s.
constexpr double kCustomTableAutoHideDelay = 0.7;
constexpr double kCustomTableReshowDelay = 0.15;
constexpr double kCustomTableSlideDuration = 0.3;
constexpr double kCustomTableMoreDuration = 0.4;

// Header and footer take this width when their frames are computed; they are given no autoresizing
// mask here.
CGFloat customTableScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// The view of the interface file: one plain table filling it, answered by the controller.
[[maybe_unused]] const bool kCustomTableViewControllerNibRegistered = [] {
    // Runs during static initialization, so the nib is known before any controller asks for it by
    // name. The bool exists only to give the lambda a moment to run.
    platform::registerNib(CustomTableViewController::kNibName, [](const id& owner, const ValueDictionary&) {
        auto view = alloc<UIView>();
        view->initFromNib(UIScreen::mainScreen()->bounds());
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        auto table = alloc<UITableView>();
        table->initWithFrameStyle(view->bounds(), UITableViewStylePlain);
        table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        view->addSubview(table);
        // An owner of another type still gets the view and its table, but nothing answers the
        // table.
        if (auto controller = std::dynamic_pointer_cast<CustomTableViewController>(owner)) {
            // The controller keeps only a weak pointer to the table; the view it was added to
            // above is what keeps it alive.
            controller->setTable(table);
            controller->setView(view);
            table->setDataSource(controller);
            table->setDelegate(controller);
        }
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

// Something else may hold the table longer than the controller lives, so both links back to this
// object are cut here.
CustomTableViewController::~CustomTableViewController() {
    if (auto t = table()) {
        t->setDataSource(nullptr);
        t->setDelegate(nullptr);
    }
}

// Builds a fresh parameter object, so a custom one has to be set after this call. It also has to
// be set before viewDidLoad, which reads both styles to decide on the header and the footer room.
void CustomTableViewController::initWithNibName(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) {
    UIViewController::initWithNibName(nibName, bundle);
    needRefresh_ = true;
    refreshing_ = false;
    moreLoading_ = false;
    headViewParam_ = alloc<RefreshViewParam>();
    headViewParam_->setStyle(0);
    headViewParam_->setMoreStyle(1);
    headViewParam_->setIndicatorStyle(2);
    bottomViewHeight_ = 34;
}

void CustomTableViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Style 2 only skips the header at load time: showLoadingView still makes one when it finds
    // none. A missing parameter object counts as wanting a header.
    if (!headViewParam_ || headViewParam_->style() != 2) makeHeadView();
    // The default footer style is 1, so the 34 points from the initializer become 50 here; they
    // stay 34 only with style 0 or no parameters.
    if (headViewParam_ && headViewParam_->moreStyle() != 0) bottomViewHeight_ = 50;
}

// Only the weak link is dropped. From here table() gives null, which the methods using it check
// for.
void CustomTableViewController::viewDidUnload() { table_.reset(); }

bool CustomTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
    return orientation == UIInterfaceOrientationPortrait;
}

// The negative y puts the header above the first row, from -480 to 0, where it scrolls with the
// rows but shows only when the list is pulled down. Without a table no header is made and
// headView_ stays null.
void CustomTableViewController::makeHeadView() {
    auto t = table();
    if (!t) return;
    headView_ = alloc<RefreshView>();
    headView_->initWithFrameAndParams(CGRectMake(0, -kHeaderHeight, customTableScreenWidth(), kHeaderHeight),
                                      headViewParam_);
    t->addSubview(headView_);
}

// The result is only as fresh as the table's content height, so new rows must be reloaded and laid
// out before this is called. Without a table the y is 0.
CGRect CustomTableViewController::footerFrame() const {
    auto t = table();
    const CGFloat contentHeight = t ? t->contentSize().height : 0;
    return CGRectMake(0, contentHeight, customTableScreenWidth(), kHeaderHeight);
}

// The footer is made late, by the first page report that says more pages follow, because its place
// depends on the rows above it.
void CustomTableViewController::makeFootView(const CGRect& frame) {
    footView_ = alloc<LoadMoreView>();
    footView_->initWithFrameWithLoadMoreViewStyle(frame, headViewParam_ ? headViewParam_->moreStyle() : 1);
    if (auto t = table()) t->addSubview(footView_);
}

// States as used here: 1 while the pull is short of the threshold, 0 once letting go would
// refresh, 2 while refreshing. Without a header the call does nothing, so make the header first.
void CustomTableViewController::changeHeaderState(long state) {
    if (headView_) headView_->changeRefreshState(state);
}

// States as used here: 1 while the footer is partly in view, 0 once letting go would load, 2 while
// loading, 3 when no page follows and also on an existing footer after a first page.
void CustomTableViewController::changeFooterState(long state) {
    if (footView_) footView_->changeLoadMoreState(state);
}

// Nothing here cancels a step already scheduled, so two calls lead to two runs. Steps take no
// arguments; what they need is left in members.
void CustomTableViewController::performAfterDelay(const char* name, void (CustomTableViewController::*step)(),
                                                  double delay) {
    performSelectorWithObjectAfterDelay(self<NSObject>(), SEL(name, step), Value(), delay);
}

// ---- Scrolling -------------------------------------------------------------------------

void CustomTableViewController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    const CGFloat y = scrollView->contentOffset().y;
    // Recorded before the checks below, so that delayHideLoadingView knows the real position even
    // while a request is running.
    scrollViewContentOffsetY_ = y;
    // The code moves the offset itself while loading; without this check those moves would change
    // the header or footer state and arm requests.
    if (refreshing_ || moreLoading_ || isAnimating_) return;
    if (y < 0) {
        if (!needRefresh_) return;
        // With the threshold at 60, a y of -45 arms nothing, while -60 arms a refresh. Sliding
        // back above the threshold before letting go disarms it again.
        if (y > -kRefreshThreshold) {
            changeHeaderState(1);
            requestType_ = kRequestNone;
        } else {
            changeHeaderState(0);
            requestType_ = kRequestRefresh;
        }
    } else if (y > 0) {
        if (!havaNextPage_) {
            changeFooterState(3);
            requestType_ = kRequestNone;
            return;
        }
        const CGFloat height = scrollView->frame().size.height;
        const CGFloat content = scrollView->contentSize().height;
        // With 1000 points of content in a table 400 high and 50 of footer room, nothing changes
        // up to y 600. At 630 the footer is partly visible and nothing is armed; from 650 it is
        // fully visible and the next page is armed.
        if (y <= content - height) return;
        if (y + height < content + bottomViewHeight_) {
            changeFooterState(1);
            requestType_ = kRequestNone;
        } else {
            changeFooterState(0);
            requestType_ = kRequestMore;
        }
    }
}

// The start offset is kept so that the end of the drag can tell which way the list moved.
void CustomTableViewController::scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) {
    lastOffsetY_ = static_cast<float>(scrollView->contentOffset().y);
    if (auto d = customTableViewDelegate()) d->scrollViewWillBeginDragging(scrollView);
}

void CustomTableViewController::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool) {
    const CGFloat y = scrollView->contentOffset().y;
    // Direction is reported even while a page is loading; only a client animation silences it. A
    // drag ending exactly where it began reports neither way.
    if (!isAnimating_) {
        if (auto d = customTableViewDelegate()) {
            if (y > lastOffsetY_) {
                d->tableMoveUp();
            } else if (y < lastOffsetY_) {
                d->tableMoveDown();
            }
        }
    }
    // Keeps a second request from starting while one is running. requestType_ may still hold the
    // armed value then, so these flags do the blocking.
    if (refreshing_ || moreLoading_ || isAnimating_) return;
    if (requestType_ == kRequestRefresh) {
        // The header goes first because it sets refreshing_, so the list is already marked busy
        // when the delegate is asked.
        showLoadingView();
        requestData(true);
    } else if (requestType_ == kRequestMore) {
        requestData(false);
    }
}

// The first page is asked for at once, the next one only when the footer has slid into view.
// Calling this directly with true neither shows the header nor sets refreshing_; showLoadingView
// does that.
void CustomTableViewController::requestData(bool isFirstPage) {
    if (isFirstPage) {
        if (auto d = customTableViewDelegate()) d->sendRequset(true);
        return;
    }
    refreshing_ = false;
    // Set before the animation, so that the scroll events its offset change causes are ignored by
    // scrollViewDidScroll.
    moreLoading_ = true;
    auto t = table();
    if (!t) return;
    // The completion runs later and must not keep the controller alive; if it is gone by then, no
    // request is sent.
    std::weak_ptr<CustomTableViewController> weak = weakSelf<CustomTableViewController>();
    UIView::animateWithDuration(
        kCustomTableMoreDuration,
        [this, t] {
            // The bottom inset lets the list rest past its last row. With 1000 points of content,
            // a table 400 high and 50 of room, the offset becomes 650, showing 650 to 1050 with
            // the footer in the last 50.
            t->setContentInset(UIEdgeInsetsMake(0, 0, bottomViewHeight_, 0));
            t->setContentOffset(
                CGPointMake(0, t->contentSize().height - t->frame().size.height + bottomViewHeight_));
            changeFooterState(2);
        },
        [weak](bool) {
            auto me = weak.lock();
            if (!me) return;
            if (auto d = me->customTableViewDelegate()) d->sendRequset(false);
        });
}

// ---- The header ----------------------------------------------------------------------------

void CustomTableViewController::showLoadingView() {
    // A call during the slide-in is dropped; the completion below opens the way again.
    if (!isShowLoadingViewFinished_) return;
    isShowLoadingViewFinished_ = false;
    refreshing_ = true;
    moreLoading_ = false;
    // An existing header may have been hidden by delayHideLoadingView or by a client animation, so
    // it is made visible again.
    if (headView_) {
        headView_->setHidden(false);
    } else {
        makeHeadView();
    }
    // Has to follow the creation above, since a state change without a header is lost.
    changeHeaderState(2);
    auto t = table();
    std::weak_ptr<CustomTableViewController> weak = weakSelf<CustomTableViewController>();
    UIView::animateWithDuration(
        kCustomTableSlideDuration,
        [t] {
            if (!t) return;
            // The top inset holds the list 60 points down, so the lowest 60 points of the header
            // stay visible after the finger lifts. It also replaces any bottom inset.
            t->setContentInset(UIEdgeInsetsMake(kRefreshThreshold, 0, 0, 0));
            t->setContentOffset(CGPointMake(0, -kRefreshThreshold));
        },
        [weak](bool) {
            if (auto me = weak.lock()) me->isShowLoadingViewFinished_ = true;
        });
}

void CustomTableViewController::hideLoadingView() {
    performAfterDelay("delayHideLoadingView", &CustomTableViewController::delayHideLoadingView, kCustomTableHideDelay);
}

// Only shows the header for a moment; no page is requested.
void CustomTableViewController::showLoadingViewWithAutoHide() {
    showLoadingView();
    performAfterDelay("delayHideLoadingView", &CustomTableViewController::delayHideLoadingView,
                      kCustomTableAutoHideDelay);
}

void CustomTableViewController::delayHideLoadingView() {
    refreshing_ = false;
    moreLoading_ = false;
    auto t = table();
    std::weak_ptr<CustomTableViewController> weak = weakSelf<CustomTableViewController>();
    // Only a list resting at or above its top is moved: from -60 it slides to 0, while a reader at
    // 250 keeps the place and just loses the inset.
    const bool toTop = scrollViewContentOffsetY_ <= 0;
    UIView::animateWithDuration(
        kCustomTableSlideDuration,
        [t, toTop] {
            if (!t) return;
            t->setContentInset(UIEdgeInsetsZero);
            if (toTop) t->setContentOffset(CGPointMake(0, 0));
        },
        [weak](bool) {
            auto me = weak.lock();
            // With refresh turned off the header was there only for this loading, so it is hidden,
            // but after the slide so that it does not vanish midway.
            if (me && !me->needRefresh_ && me->headView_) me->headView_->setHidden(true);
        });
}

// isAnimating_ also stops a finished drag from starting a request or reporting its direction. Pair
// this with doneAnimatingWithHeadViewShow, or the list stays blocked.
void CustomTableViewController::willDoAnimatingWithHeadViewHide() {
    isAnimating_ = true;
    if (headView_) headView_->setHidden(true);
}

void CustomTableViewController::doneAnimatingWithHeadViewShow() {
    // Scrolling works again at once; only the header's return waits 0.15 s.
    isAnimating_ = false;
    performAfterDelay("doAfterAnimateFinished", &CustomTableViewController::doAfterAnimateFinished,
                      kCustomTableReshowDelay);
}

void CustomTableViewController::doAfterAnimateFinished() {
    if (headView_) headView_->setHidden(false);
}

// ---- Pages ---------------------------------------------------------------------------------

void CustomTableViewController::doAfterRequestSuccessAndHavaMore(bool isFirstPage, bool hasMore) {
    // Only one report is held: another one arriving before the step runs, success or failure,
    // overwrites these flags. The client's rows must already be updated, since the step reloads
    // the table from them.
    pendingFirstPage_ = isFirstPage;
    pendingHasMore_ = hasMore;
    performAfterDelay("delayLoadingMoreViewFinished", &CustomTableViewController::delayLoadingMoreViewFinished,
                      kCustomTableSuccessDelay);
}

// Shares the pending flags with the success report, but its step does not reload the table, as no
// rows came in.
void CustomTableViewController::doAfterRequsetFailureAndHavaMore(bool isFirstPage, bool hasMore) {
    pendingFirstPage_ = isFirstPage;
    pendingHasMore_ = hasMore;
    performAfterDelay("delayLoadingMoreViewFailure", &CustomTableViewController::delayLoadingMoreViewFailure,
                      kCustomTableFailureDelay);
}

void CustomTableViewController::delayLoadingMoreViewFinished() {
    auto t = table();
    if (t) {
        t->reloadData();
        // Forces the layout now so the content height covers the new rows; otherwise footerFrame
        // below would place the footer by the old height.
        t->layoutIfNeeded();
    }
    havaNextPage_ = pendingHasMore_;
    const CGRect frame = footerFrame();
    if (pendingFirstPage_) {
        if (!footView_) {
            // A list whose first page is also its last gets no footer at all.
            if (pendingHasMore_) makeFootView(frame);
        } else {
            footView_->setFrame(frame);
            // State 3 is set even if more pages follow; scrolling to the footer then switches it
            // to 1 or 0. refreshing_ is untouched here, as hideLoadingView clears it.
            changeFooterState(3);
        }
    } else {
        moreLoading_ = false;
        if (pendingHasMore_ && t) {
            // Read before the inset goes, because removing it can shift the list. Putting the
            // offset back leaves the reader in place: at offset 650 in a table 400 high, new rows
            // now fill the 50 points the footer held.
            const CGPoint offset = t->contentOffset();
            t->setContentInset(UIEdgeInsetsZero);
            if (footView_) footView_->setFrame(frame);
            t->setContentOffset(CGPointMake(0, offset.y), true);
            changeFooterState(1);
        } else {
            // The bottom inset stays, so the end text remains in view.
            if (footView_) footView_->setFrame(frame);
            changeFooterState(3);
        }
    }
    // Disarms the finished request, so the next drag does not start it again by itself.
    requestType_ = kRequestNone;
}

void CustomTableViewController::delayLoadingMoreViewFailure() {
    // Reporting true after a failure lets the user pull again for the same page; false makes
    // scrollViewDidScroll show state 3 and arm nothing at the end of the list.
    havaNextPage_ = pendingHasMore_;
    const CGRect frame = footerFrame();
    if (pendingFirstPage_) {
        if (pendingHasMore_) {
            if (footView_) {
                footView_->setFrame(frame);
                changeFooterState(3);
            } else {
                // Even with no page loaded yet, a footer is made here so that one is there to pull
                // on.
                makeFootView(frame);
            }
        } else {
            changeFooterState(3);
        }
    } else {
        moreLoading_ = false;
        if (pendingHasMore_) {
            auto t = table();
            std::weak_ptr<LoadMoreView> foot = footView_;
            // The footer's room is animated away, unlike after a success, where new rows take its
            // place.
            UIView::animateWithDuration(kCustomTableSlideDuration, [this, t, foot, frame] {
                if (t) t->setContentInset(UIEdgeInsetsZero);
                if (auto f = foot.lock()) f->setFrame(frame);
                changeFooterState(1);
            });
        } else {
            changeFooterState(3);
        }
    }
    requestType_ = kRequestNone;
}

// Settles the footer after the content height changed outside a page report. It neither reloads
// the table nor touches moreLoading_, havaNextPage_ or requestType_, and does nothing until a
// footer exists.
void CustomTableViewController::modifyMoreLoadingView() {
    auto t = table();
    if (!footView_ || !t) return;
    // Saved first, since clearing the inset can move the list.
    const CGPoint offset = t->contentOffset();
    t->setContentInset(UIEdgeInsetsZero);
    footView_->setFrame(footerFrame());
    t->setContentOffset(offset, true);
    changeFooterState(1);
}

// ---- Table questions -----------------------------------------------------------------------

NSInteger CustomTableViewController::tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) {
    auto d = customTableViewDelegate();
    return d ? d->tableViewNumberOfRowsInSection(tableView, section) : 0;
}

UITableViewCellRef CustomTableViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                             const NSIndexPath& indexPath) {
    if (auto d = customTableViewDelegate()) {
        if (auto cell = d->tableViewCellForRowAtIndexPath(tableView, indexPath)) return cell;
    }
    // Reached without a delegate or when it returns null, so the table still gets a cell. It is
    // built anew each time, not taken from the reuse queue.
    auto cell = alloc<UITableViewCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "");
    return cell;
}

// A missing delegate and one that returns nullopt end in the same default, so the table gets a
// definite number. The other optional answers below work the same way.
std::optional<NSInteger> CustomTableViewController::numberOfSectionsInTableView(const UITableViewRef& tableView) {
    std::optional<NSInteger> answer;
    if (auto d = customTableViewDelegate()) answer = d->numberOfSectionsInTableView(tableView);
    return answer.value_or(1);
}

std::optional<bool> CustomTableViewController::tableViewCanEditRowAtIndexPath(const UITableViewRef& tableView,
                                                                              const NSIndexPath& indexPath) {
    std::optional<bool> answer;
    if (auto d = customTableViewDelegate()) answer = d->tableViewCanEditRowAtIndexPath(tableView, indexPath);
    return answer.value_or(false);
}

void CustomTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& tableView,
                                                                             UITableViewCellEditingStyle editingStyle,
                                                                             const NSIndexPath& indexPath) {
    if (auto d = customTableViewDelegate()) d->tableViewCommitEditingStyleForRowAtIndexPath(tableView, editingStyle, indexPath);
}

std::optional<CGFloat> CustomTableViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                   const NSIndexPath& indexPath) {
    auto d = customTableViewDelegate();
    // The delegate has to implement this one and returns a plain number, so 40 applies only when
    // there is no delegate.
    return d ? d->tableViewHeightForRowAtIndexPath(tableView, indexPath) : 40;
}

// Height and view are asked for separately: a delegate that supplies a header view but no height
// gets it 0 points high.
std::optional<CGFloat> CustomTableViewController::tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                                                    NSInteger section) {
    std::optional<CGFloat> answer;
    if (auto d = customTableViewDelegate()) answer = d->tableViewHeightForHeaderInSection(tableView, section);
    return answer.value_or(0);
}

std::optional<CGFloat> CustomTableViewController::tableViewHeightForFooterInSection(const UITableViewRef& tableView,
                                                                                    NSInteger section) {
    std::optional<CGFloat> answer;
    if (auto d = customTableViewDelegate()) answer = d->tableViewHeightForFooterInSection(tableView, section);
    return answer.value_or(0);
}

namespace {

// A new view for each request, because a view can sit in only one parent at a time and several
// sections may need one.
UIViewRef customTableEmptyView() {
    auto view = alloc<UIView>();
    view->initWithFrame(CGRectZero);
    return view;
}

}  // namespace

std::optional<UIViewRef> CustomTableViewController::tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                                                    NSInteger section) {
    std::optional<UIViewRef> answer;
    if (auto d = customTableViewDelegate()) answer = d->tableViewViewForHeaderInSection(tableView, section);
    // Only nullopt is replaced by the empty view; an answer that holds a null view is passed on as
    // null.
    return answer ? *answer : customTableEmptyView();
}

std::optional<UIViewRef> CustomTableViewController::tableViewViewForFooterInSection(const UITableViewRef& tableView,
                                                                                    NSInteger section) {
    std::optional<UIViewRef> answer;
    if (auto d = customTableViewDelegate()) answer = d->tableViewViewForFooterInSection(tableView, section);
    return answer ? *answer : customTableEmptyView();
}

void CustomTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(const UITableViewRef& tableView,
                                                                                  const NSIndexPath& indexPath) {
    if (auto d = customTableViewDelegate()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(tableView, indexPath);
}

void CustomTableViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView,
                                                                 const NSIndexPath& indexPath) {
    if (auto d = customTableViewDelegate()) d->tableViewDidSelectRowAtIndexPath(tableView, indexPath);
}

std::optional<UITableViewCellEditingStyle> CustomTableViewController::tableViewEditingStyleForRowAtIndexPath(
    const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    std::optional<UITableViewCellEditingStyle> answer;
    if (auto d = customTableViewDelegate()) answer = d->tableViewEditingStyleForRowAtIndexPath(tableView, indexPath);
    // With no answer no row shows an editing control, in line with the false default of
    // tableViewCanEditRowAtIndexPath.
    return answer.value_or(UITableViewCellEditingStyleNone);
}

std::optional<std::string> CustomTableViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    std::optional<std::string> answer;
    if (auto d = customTableViewDelegate()) {
        answer = d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(tableView, indexPath);
    }
    return answer.value_or("删除");
}

void CustomTableViewController::tableViewWillBeginEditingRowAtIndexPath(const UITableViewRef& tableView,
                                                                        const NSIndexPath& indexPath) {
    if (auto d = customTableViewDelegate()) d->tableViewWillBeginEditingRowAtIndexPath(tableView, indexPath);
}

// The path may be absent and is passed on as it is, so the delegate has to check it before use.
void CustomTableViewController::tableViewDidEndEditingRowAtIndexPath(const UITableViewRef& tableView,
                                                                     const std::optional<NSIndexPath>& indexPath) {
    if (auto d = customTableViewDelegate()) d->tableViewDidEndEditingRowAtIndexPath(tableView, indexPath);
}
