/*
 * Loads the reviews a user gave page by page and shows each as a table section with a single row.
 * The first appearance, a refresh and a load of more all end in request(), which takes a ticket so
 * that a reply overtaken by a refresh can be told apart. An accepted reply fills reviews_ and
 * reloads the table, whose callbacks read from reviews_. Row heights come from a cell kept outside
 * the table and are cached until the list is replaced. The role has to be set before the first
 * request, because it chooses the path.
 */
#include "ratings/KLSendJudgeController.h"

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/KLSendJudgeCell.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLSendJudgeController) {
    cls.property("userRole", &Self::userRole, &Self::setUserRole);
}

namespace {

// Serves as the table's estimate, as the starting height of the measuring cell and as the row
// height when nothing can be measured.
constexpr CGFloat kSentRowEstimate = 100;

// Runs during static initialisation, so the storyboard can be found by name later. The constant
// only gives the registration a place to run.
[[maybe_unused]] const bool kSendJudgeStoryboardRegistered = [] {
    platform::registerStoryboard("SendJudge")
        .scene("KLSendJudgeController", [] { return alloc<KLSendJudgeController>(); })
        .initialScene("KLSendJudgeController");
    return true;
}();

}  // namespace

void KLSendJudgeController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    contentView()->setBackgroundColor(KLPalette::pageBackground());
    auto table = tableView();
    table->setBackgroundColor(UIColor::clearColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setShowsVerticalScrollIndicator(true);
    table->setEstimatedRowHeight(kSentRowEstimate);
    table->registerNibForCellReuseIdentifier(KLSendJudgeCell::kNibName, KLSendJudgeCell::kReuseIdentifier);
    page_ = 1;
}

void KLSendJudgeController::viewDidAppear(bool animated) {
    KLRefreshTableController::viewDidAppear(animated);
    // An empty list counts as loaded and is not asked for again, while a first load that failed
    // leaves reviews_ unset and is repeated at the next appearance.
    if (!reviews_) {
        page_ = 1;
        request(page_);
    }
}

void KLSendJudgeController::startRefreshing() {
    KLRefreshTableController::startRefreshing();
    page_ = 1;
    request(page_);
}

void KLSendJudgeController::startLoading() {
    KLRefreshTableController::startLoading();
    page_ += 1;
    request(page_);
}

void KLSendJudgeController::request(std::int64_t page) {
    ValueDictionary params;
    // Without a current user the id goes out as an empty string.
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("page", page);
    params.set("page_size", kPageSize);
    // Any role other than 2 asks for the reviews given to drivers.
    const char* path = userRole_ != 2 ? "/User/getToDriverReviewList" : "/User/getToPassengerReviewList";
    // Held weakly, so a pending request does not keep a closed screen alive; its reply is then
    // ignored.
    std::weak_ptr<KLSendJudgeController> weak = weakSelf<KLSendJudgeController>();
    const PagedReplies::Ticket ticket = pages_.next(page);
    KLPhpClient::request(path, params, [weak, page, ticket](const NSErrorPtr&, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        // A page asked before the latest refresh: the refresh's reply decides the list.
        if (!me->pages_.isNewestGeneration(ticket)) {
            // A dropped later page still has to end its own loading state. A dropped first page
            // leaves the refresh state alone, since that belongs to the newer refresh.
            if (page != 1) me->stopLoading();
            return;
        }
        me->setCanLoadMore(false);
        if (reply && KLPhpClient::replyHasCode(*reply, 0)) {
            auto list = reply->find("reviews");
            // A missing "reviews" or one that is not an array counts as an empty page.
            const Json items = list != reply->end() && list->is_array() ? *list : Json::array();
            if (page == 1 || !me->reviews_) {
                me->reviews_ = items;
                // Heights are keyed by index path, so they would belong to the wrong reviews once
                // the list is replaced. Appending below moves no earlier row, so there the cache
                // stays.
                me->heights_.clear();
            } else {
                for (const auto& item : items) me->reviews_->emplace_back(item);
            }
            // 20 items allow another page; 19 or none end the list.
            me->setCanLoadMore(static_cast<std::int64_t>(items.size()) >= kPageSize);
            me->tableView()->reloadData();
        }
        const bool any = me->reviews_ && !me->reviews_->empty();
        if (any) {
            if (me->waterView_) me->waterView_->setHidden(true);
        } else {
            // The notice is created when first needed, and after that it is only hidden or shown.
            if (!me->waterView_) {
                me->waterView_ = ApplicationUtils::addWaterMarkInitWithSuper(me->contentView(), "你还没有评价过别人",
                                                                             std::string("icon_comment_blank"));
            }
            if (me->waterView_) me->waterView_->setHidden(false);
        }
        if (page == 1) me->stopRefreshing();
        else me->stopLoading();
    });
}

std::optional<NSInteger> KLSendJudgeController::numberOfSectionsInTableView(const UITableViewRef&) {
    return reviews_ ? static_cast<NSInteger>(reviews_->size()) : 0;
}

NSInteger KLSendJudgeController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

// The header is the 5 point gap between reviews; its view is clear, so the page background shows
// through.
std::optional<CGFloat> KLSendJudgeController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) { return 5; }

std::optional<UIViewRef> KLSendJudgeController::tableViewViewForHeaderInSection(const UITableViewRef&, NSInteger) {
    auto gap = alloc<UIView>();
    gap->initWithFrame(CGRectZero);
    gap->setBackgroundColor(UIColor::clearColor());
    return gap;
}

UITableViewCellRef KLSendJudgeController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(KLSendJudgeCell::kReuseIdentifier, indexPath);
    auto sent = std::dynamic_pointer_cast<KLSendJudgeCell>(cell);
    const auto section = static_cast<std::size_t>(indexPath.section());
    // A section beyond the list leaves the cell unfilled, but the table still gets a cell back.
    if (sent && reviews_ && section < reviews_->size()) sent->configCellWithRole((*reviews_)[section], userRole_);
    return cell;
}

std::optional<CGFloat> KLSendJudgeController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                             const NSIndexPath& indexPath) {
    if (auto it = heights_.find(indexPath); it != heights_.end()) return it->second;
    const auto section = static_cast<std::size_t>(indexPath.section());
    // Fallback heights are returned without being cached, so the row can still be measured later.
    if (!reviews_ || section >= reviews_->size()) return kSentRowEstimate;
    // Built once and reused for each measurement; it is never added to the table.
    if (!measuringCell_) {
        auto nib = UINib::nibWithNibName(KLSendJudgeCell::kNibName, nullptr);
        auto objects = nib ? nib->instantiateWithOwner(nullptr, {}) : std::vector<id>{};
        measuringCell_ = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLSendJudgeCell>(objects.front());
    }
    if (!measuringCell_) return kSentRowEstimate;
    measuringCell_->configCellWithRole((*reviews_)[section], userRole_);
    const CGFloat width = tableView->bounds().size.width;
    measuringCell_->setFrame(CGRectMake(0, 0, width, kSentRowEstimate));
    // The width is required and the height has the low fitting priority, so the content alone
    // decides the height at this width.
    const CGSize size = measuringCell_->contentView()->systemLayoutSizeFittingSize(CGSizeMake(width, 0), UILayoutPriorityRequired,
                                                                                   UILayoutPriorityFittingSizeLevel);
    // Rounded up so that no fraction is cut off: 87.2 becomes 88.
    const CGFloat height = std::ceil(size.height);
    heights_[indexPath] = height;
    return height;
}
