/*
 * Turns the table's scroll events into refreshes and page loads. scrollViewDidScroll makes the
 * header and footer and moves them between idle (0) and pulled far enough (1); the end of a drag
 * moves them to busy (2), opens an inset and calls the start hook once the animation ends.
 * stopRefreshing and stopLoading show state 3, close the insets, return to 0 and call the done
 * hook. Those states are the only record of what is running, so each step checks them first. The
 * animation blocks hold the screen weakly, so a screen that has gone away gets no hook.
 */
#include "ui/screens/KLRefreshTableController.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/table/UITableView.h"
#include "ui/KLRefreshAnimView.h"
#include "ui/controls/KLLoadAnimView.h"

KELO_CLASS(KLRefreshTableController) {}

void KLRefreshTableController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    // loadView switched this on, so it can only be switched off here, once the view is loaded.
    setAutomaticallyAdjustsScrollViewInsets(false);
    tableView()->setContentInset(UIEdgeInsetsZero);
    tableView()->setContentOffset(CGPointZero);
}

std::optional<NSInteger> KLRefreshTableController::numberOfSectionsInTableView(const UITableViewRef&) { return 1; }

NSInteger KLRefreshTableController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 0; }

bool KLRefreshTableController::isOwnTable(const UIScrollViewRef& scrollView) {
    auto table = tableView();
    return scrollView && table && scrollView.get() == static_cast<UIScrollView*>(table.get());
}

// The footer's centre lies 30 below the content or the table, whichever is taller: content 867 in
// a table of 667 gives 897, content 100 gives 697. The footer must exist.
void KLRefreshTableController::centreFooter() {
    auto table = tableView();
    const CGFloat content = table->contentSize().height;
    const CGFloat height = table->bounds().size.height;
    loadAnimView_->setCenter(CGPointMake(contentView()->bounds().size.width / 2, std::max(content, height) + 30));
}

void KLRefreshTableController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    if (!isOwnTable(scrollView)) return;
    auto table = tableView();
    const CGFloat y = table->contentOffset().y;
    const CGFloat height = table->bounds().size.height;
    const CGFloat content = table->contentSize().height;
    if (y < 0) {
        if (!refreshAnimView_) {
            refreshAnimView_ = alloc<KLRefreshAnimView>();
            refreshAnimView_->init();
            table->addSubview(refreshAnimView_);
            refreshAnimView_->setCenter(CGPointMake(contentView()->bounds().size.width / 2, -kRefreshUnit / 2));
            // The first event above the top only makes the header; its state follows the offset
            // from the next event on.
            return;
        }
        const long state = refreshAnimView_->statues();
        // A busy or ending header keeps its state while the user scrolls. Otherwise -80 gives 1,
        // while -65 and exactly -70 give 0.
        if (state == 0 || state == 1) refreshAnimView_->setStatues(y < -kRefreshUnit ? 1 : 0);
    }
    // Without y > 0, a list shorter than the table would count as pulled past its end while at
    // rest.
    if (y > 0 && y + height > content) {
        if (!loadAnimView_) {
            loadAnimView_ = alloc<KLLoadAnimView>();
            loadAnimView_->init();
            table->addSubview(loadAnimView_);
        }
        // 35 points past the end give 0.5; beyond 70 points the value exceeds 1.
        const CGFloat fade = (y + height - content) / kRefreshUnit;
        loadAnimView_->setAlpha(fade);
        if (canLoadMore_) {
            // State 1 is reached only from 0 and is not taken back when the user scrolls up a
            // little, so the release needs only to be past the content's end.
            if (y + height > content + kRefreshUnit && loadAnimView_->statues() == 0) loadAnimView_->setStatues(1);
        } else {
            loadAnimView_->setStatues(3);
            loadAnimView_->setAlpha(fade);
        }
        centreFooter();
    }
}

void KLRefreshTableController::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool) {
    if (!isOwnTable(scrollView)) return;
    auto table = tableView();
    const CGFloat y = table->contentOffset().y;
    // State 0 counts too, since a release below -60 is enough while state 1 needs an offset below
    // -70.
    if (refreshAnimView_ && y < kRefreshReleaseOffset &&
        (refreshAnimView_->statues() == 0 || refreshAnimView_->statues() == 1)) {
        std::weak_ptr<KLRefreshTableController> weak = weakSelf<KLRefreshTableController>();
        UIView::animateWithDuration(
            kRefreshStartDuration,
            [weak] {
                auto self = weak.lock();
                if (!self) return;
                // Set as the animation begins, not when it ends, so a second pull meanwhile starts
                // nothing and stopRefreshing finds a running refresh.
                self->refreshAnimView_->setStatues(2);
                auto t = self->tableView();
                UIEdgeInsets insets = t->contentInset();
                insets.top = kRefreshUnit;
                t->setContentInset(insets);
                // Matches the inset of 70, so the table rests with the header in view.
                t->setContentOffset(CGPointMake(0, -kRefreshUnit), false);
            },
            [weak](bool) {
                auto self = weak.lock();
                if (!self) return;
                self->startRefreshing();
                // Frees a footer left at 3 by the last page; from 3 it could never reach 1, and no
                // further page would load.
                if (self->loadAnimView_) self->loadAnimView_->setStatues(0);
            });
    }
    const CGFloat height = table->bounds().size.height;
    const CGFloat content = table->contentSize().height;
    if (y + height > content && canLoadMore_ && loadAnimView_ && loadAnimView_->statues() == 1) {
        std::weak_ptr<KLRefreshTableController> weak = weakSelf<KLRefreshTableController>();
        UIView::animateWithDuration(
            kRefreshStartDuration,
            [weak, content] {
                auto self = weak.lock();
                if (!self) return;
                self->loadAnimView_->setStatues(2);
                auto t = self->tableView();
                UIEdgeInsets insets = t->contentInset();
                insets.bottom = kRefreshUnit;
                t->setContentInset(insets);
                t->scrollRectToVisible(CGRectMake(0, content, 1, 1), false);
            },
            [weak](bool) {
                if (auto self = weak.lock()) self->startLoading();
            });
    }
}

void KLRefreshTableController::scrollViewDidEndScrollingAnimation(const UIScrollViewRef&) {}

void KLRefreshTableController::stopRefreshing() {
    // With no busy header, as when a subclass started the refresh itself, there is no inset to
    // close, so the hook runs at once.
    if (!refreshAnimView_ || refreshAnimView_->statues() != 2) {
        refreshDone();
        return;
    }
    refreshAnimView_->setStatues(3);
    std::weak_ptr<KLRefreshTableController> weak = weakSelf<KLRefreshTableController>();
    UIView::animateWithDuration(
        kRefreshEndDuration,
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            auto t = self->tableView();
            t->setContentInset(UIEdgeInsetsZero);
            // Only a table still pulled above its top is moved; a user who has scrolled down stays
            // in place.
            if (t->contentOffset().y < 0) t->setContentOffset(CGPointMake(0, 0), false);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            // Before the hook, so refreshDone finds the header idle.
            self->_resetRefresh();
            self->refreshDone();
        });
}

void KLRefreshTableController::stopLoading() {
    if (!loadAnimView_ || loadAnimView_->statues() != 2) {
        loadingDone();
        return;
    }
    loadAnimView_->setStatues(3);
    std::weak_ptr<KLRefreshTableController> weak = weakSelf<KLRefreshTableController>();
    UIView::animateWithDuration(
        kRefreshEndDuration,
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->tableView()->setContentInset(UIEdgeInsetsZero);
            self->centreFooter();
            self->loadAnimView_->setAlpha(0);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            // The state stays at 3 until the inset has closed, so no new load can start during the
            // end animation.
            self->loadAnimView_->setStatues(0);
            self->loadingDone();
            // Placed again because loadingDone may have changed the content's height.
            self->centreFooter();
        });
}

void KLRefreshTableController::_resetRefresh() {
    if (refreshAnimView_) refreshAnimView_->setStatues(0);
}
