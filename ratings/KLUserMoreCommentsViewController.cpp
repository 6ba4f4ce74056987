/*
 * Shows the reviews one user received as a paged table under a score header chosen by role.
 * viewDidLoad builds the views and asks for page 1; after that the table controller calls
 * sendRequset for pull-downs and further pages, and both ways meet in requestPage. A good reply is
 * stored in reviewEntity_, fills the header, then merges into reviews_, which the table callbacks
 * read. refreshing_ keeps requests from overlapping, and the reply closures hold the screen
 * weakly, so a reply that lands after it is gone does nothing.
 */
#include "ratings/KLUserMoreCommentsViewController.h"

#include <algorithm>

#include "core/api/HttpManager.h"
#include "core/model/RideDriverReviewEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/KLDriverServiceScoreView.h"
#include "ratings/KLJudgeTimesAndScoreView.h"
#include "ratings/KLUserCommentsCell.h"
#include "ratings/ReviewEntity.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLUserMoreCommentsViewController) {}

// Must run before the view loads: viewDidLoad picks the header by role and sends the first request
// with these ids.
void KLUserMoreCommentsViewController::initWithUserCidCheckIdRoleType(const std::string& userCid, const std::string& checkCid,
                                                                      long roleType) {
    KLBaseController::init();
    userCid_ = userCid;
    checkCid_ = checkCid;
    roleType_ = roleType;
}

void KLUserMoreCommentsViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    currentPage_ = 1;
    reviews_.clear();
    setTitle("评价");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(),
                                                     SEL("goBack", &KLUserMoreCommentsViewController::goBack));
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    waterView_ = ApplicationUtils::addWaterMarkInitWithSuper(content, "还没有人给你评价呢", std::string("icon_page_comment"));
    if (roleType_ == 1) scoreView_ = KLJudgeTimesAndScoreView::fromNib();
    else scoreView_ = KLDriverServiceScoreView::fromNib();

    judgesTableView_ = alloc<CustomTableViewController>();
    judgesTableView_->initWithNibName(CustomTableViewController::kNibName, nullptr);
    judgesTableView_->setNeedRefresh(true);
    judgesTableView_->setCustomTableViewDelegate(std::dynamic_pointer_cast<CustomTableViewControllerDelegate>(self()));
    // The usual containment order: add the child, place its view, then
    // didMoveToParentViewController, which the container has to call itself.
    addChildViewController(judgesTableView_);
    judgesTableView_->view()->setFrame(content->bounds());
    judgesTableView_->view()->setBackgroundColor(KLPalette::pageBackground());
    content->addSubview(judgesTableView_->view());
    judgesTableView_->didMoveToParentViewController(self<UIViewController>());
    if (auto table = judgesTableView_->table()) {
        table->setBackgroundColor(UIColor::clearColor());
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        // tableViewCellForRowAtIndexPath dequeues by this identifier, so the nib has to be
        // registered before the table asks for a row.
        table->registerNibForCellReuseIdentifier(KLUserCommentsCell::kNibName, KLUserCommentsCell::kReuseIdentifier);
    }
    if (waterView_) content->bringSubviewToFront(waterView_);
    // Goes straight to requestPage, which also takes the empty mark off the screen; it returns
    // only if the reply brings an empty list.
    requestPage();
}

void KLUserMoreCommentsViewController::goBack() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// The two kinds of call differ while a page is loading: a pull-down is remembered in
// refreshAfterReply_, while a call for the next page falls through to requestPage and is dropped
// there.
void KLUserMoreCommentsViewController::sendRequset(bool isFirstPage) {
    if (isFirstPage && refreshing_) {
        // The page on its way merges as the page it asked for; the pull-down follows it.
        refreshAfterReply_ = true;
        return;
    }
    // The old list stays until page 1 arrives. If this request fails, currentPage_ remains 1, so
    // the next request asks for page 1 again.
    if (isFirstPage) currentPage_ = 1;
    requestPage();
}

void KLUserMoreCommentsViewController::requestPage() {
    if (refreshing_) return;
    refreshing_ = true;
    // The member keeps the mark alive while it is detached, so reloadDataWithEntity can attach it
    // again.
    if (waterView_) waterView_->removeFromSuperview();
    // Fixed for this request, so the reply merges as the page that was asked for, whatever
    // currentPage_ holds by then.
    const std::int64_t page = currentPage_;
    ValueDictionary params;
    params.set("page", std::to_string(page));
    params.set("page_size", std::to_string(kPageSize));
    params.set("user_cid", userCid_);
    params.set(roleType_ == 2 ? "driver_cid" : "passenger_cid", checkCid_);
    const char* path = roleType_ == 2 ? "V3/BookingPassenger/getDriverAllReviewList" : "V3/BookingDriver/getPassengerAllReviewList";
    std::weak_ptr<KLUserMoreCommentsViewController> weak = weakSelf<KLUserMoreCommentsViewController>();
    // Ends a request on success and failure alike. refreshing_ must be cleared before requestPage,
    // which would otherwise return at once, and refreshAfterReply_ too, or the follow-up would
    // start another one when it ends.
    auto finish = [weak] {
        auto me = weak.lock();
        if (!me) return;
        if (me->judgesTableView_) me->judgesTableView_->hideLoadingView();
        me->refreshing_ = false;
        if (me->refreshAfterReply_) {
            me->refreshAfterReply_ = false;
            // Overrides the page number the merge has just set, since the waiting pull-down wants
            // the start of the list.
            me->currentPage_ = 1;
            me->requestPage();
        }
    };
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        path, params,
        [weak, page, finish](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // A reply can arrive and still carry a refusal: a nonzero code shows its message and
            // leaves reviews_ and currentPage_ alone, so a retry asks for the same page.
            if (status && status->code() != 0) {
                KLNotifyView::showMessage(status->message().value_or(""));
            } else if (auto entity = std::dynamic_pointer_cast<ReviewEntity>(model)) {
                // Order matters: both reload methods read reviewEntity_, and the header should
                // have its numbers before the table shows it.
                me->reviewEntity_ = entity;
                me->reloadHead();
                me->reloadDataWithEntity(page);
            }
            finish();
        },
        [weak, finish](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            if (!weak.lock()) return;
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
            finish();
        },
        HttpModelClass::of<ReviewEntity>());
}

// Without a userStat the header keeps what it showed before. The cast has to match the view
// viewDidLoad chose; otherwise nothing is updated.
void KLUserMoreCommentsViewController::reloadHead() {
    if (!reviewEntity_ || !reviewEntity_->userStat) return;
    const auto& stat = *reviewEntity_->userStat;
    if (roleType_ == 2) {
        if (auto service = std::dynamic_pointer_cast<KLDriverServiceScoreView>(scoreView_)) {
            service->updateViewWithOneToOnePercentOnTimePercentCleanPercentJudgeTimesScore(
                // Shares as doubles: single precision would turn 0.29 into 28%.
                stat.as_driver_one2one, stat.as_driver_ontime, stat.as_driver_clean, reviewEntity_->total_count,
                static_cast<float>(stat.as_driver_average_score));
        }
    } else if (auto strip = std::dynamic_pointer_cast<KLJudgeTimesAndScoreView>(scoreView_)) {
        strip->updateViewWithJudgeTimesScore(reviewEntity_->total_count, static_cast<float>(stat.as_passenger_average_score));
    }
}

// Needs reviewEntity_ to be set, as it is read unchecked. Page 1 replaces the list, later pages
// append to it.
void KLUserMoreCommentsViewController::reloadDataWithEntity(std::int64_t page) {
    const auto& list = reviewEntity_->list;
    // With a total of 40, page 1 gives 20 < 40, so more follows; page 2 gives 40 < 40, so it is
    // the last.
    haveMore_ = page * kPageSize < reviewEntity_->total_count;
    if (page == 1) reviews_.clear();
    reviews_.insert(reviews_.end(), list.begin(), list.end());
    // Heights are kept by index path, and after a replaced list the same path can mean another
    // review. They go before reloadData asks for them again.
    heights_.clear();
    auto table = judgesTableView_ ? judgesTableView_->table() : nullptr;
    if (table) {
        if (!list.empty()) {
            table->setTableHeaderView(scoreView_);
        } else {
            if (waterView_ && !waterView_->superview()) {
                waterView_->setFrame(table->bounds());
                table->addSubview(waterView_);
            }
            table->setTableHeaderView(nullptr);
        }
        table->reloadData();
    }
    if (judgesTableView_) judgesTableView_->doAfterRequestSuccessAndHavaMore(page == 1, haveMore_);
    // Holds the page to ask for next, not the one shown: after page 1 of 40 reviews it is 2, and
    // after page 2 it stays 2.
    currentPage_ = haveMore_ ? page + 1 : page;
}

std::optional<NSInteger> KLUserMoreCommentsViewController::numberOfSectionsInTableView(const UITableViewRef&) {
    // One section per review with a single row in each, so that section headers can serve as the
    // gaps between reviews.
    return static_cast<NSInteger>(reviews_.size());
}

NSInteger KLUserMoreCommentsViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

std::optional<CGFloat> KLUserMoreCommentsViewController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    // No gap above the first review; each later one gets 10 points.
    return section == 0 ? 0 : 10;
}

std::optional<UIViewRef> KLUserMoreCommentsViewController::tableViewViewForHeaderInSection(const UITableViewRef&, NSInteger) {
    auto gap = alloc<UIView>();
    gap->initWithFrame(CGRectZero);
    gap->setBackgroundColor(UIColor::clearColor());
    return gap;
}

CGFloat KLUserMoreCommentsViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                         const NSIndexPath& indexPath) {
    // Measuring configures a whole cell, so each height is worked out once per reload.
    if (auto it = heights_.find(indexPath); it != heights_.end()) return it->second;
    const auto section = static_cast<std::size_t>(indexPath.section());
    // A section past the list gets the minimum, and it is not cached.
    if (section >= reviews_.size()) return kMinimumRowHeight;
    // One cell is kept for measuring only and never handed to the table. If the nib yields no such
    // cell, rows fall back to the minimum height.
    if (!measuringCell_) {
        auto objects = UINib::nibWithNibName(KLUserCommentsCell::kNibName, nullptr)->instantiateWithOwner(nullptr, {});
        measuringCell_ = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLUserCommentsCell>(objects.front());
    }
    CGFloat height = kMinimumRowHeight;
    if (measuringCell_) {
        measuringCell_->configCellWithRideDriverReviewEntityRoleType(reviews_[section], roleType_);
        // The text wraps at the table's width, so the height depends on it; short reviews are
        // raised to 100.
        height = std::max(height, measuringCell_->fittingHeightForWidth(tableView->bounds().size.width));
    }
    heights_[indexPath] = height;
    return height;
}

UITableViewCellRef KLUserMoreCommentsViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                  const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(KLUserCommentsCell::kReuseIdentifier, indexPath);
    auto comments = std::dynamic_pointer_cast<KLUserCommentsCell>(cell);
    const auto section = static_cast<std::size_t>(indexPath.section());
    // A cell of another type, or a section past the list, is returned without being configured.
    if (comments && section < reviews_.size()) comments->configCellWithRideDriverReviewEntityRoleType(reviews_[section], roleType_);
    return cell;
}
