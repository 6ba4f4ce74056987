/*
 * Loads orders page by page into dataSource_, which the table callbacks read for each row.
 * viewDidLoad sets up the table and asks for page 1; refreshes and further pages use the same
 * request, and a landed page moves page_ on, then updates the rows and the blank-list mark.
 * Swiping a history row notes its ride id and raises an alert; confirming sends the delete
 * request, whose reply removes the row. Tapping a row opens the order by its id. The delete guide
 * is offered both when the first row is built and when the screen appears.
 */
#include "trip/lists/KLBookMyOrderListViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/HttpManager.h"
#include "core/api/KLPhpClient.h"
#include "core/model/BookingRideList.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/lists/KLMyTripCell.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLBookMyOrderListViewController) {
    cls.property("listType", &Self::listType, &Self::setListType);
}

namespace {

constexpr const char* kDriverOrderCellId = "KLMyOrderTableViewCell";

// Starts the parameters for both the list and the delete request. Without a user entity, or with
// an empty cid, user_cid is left out rather than sent empty.
ValueDictionary driverOrderListOwner() {
    ValueDictionary params;
    if (auto user = GlobalObj::userInfoEntity(); user && !user->cid.empty()) params.set("user_cid", user->cid);
    return params;
}

}  // namespace

void KLBookMyOrderListViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("我的订单");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(),
                                                     SEL("clickBackBtn", &KLBookMyOrderListViewController::clickBackBtn));
    auto content = contentView();
    // The my-orders page sizes the view under its segments: the content and the table follow.
    content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableViewController_ = alloc<CustomTableViewController>();
    tableViewController_->initWithNibName(CustomTableViewController::kNibName, nullptr);
    tableViewController_->setNeedRefresh(true);
    tableViewController_->setCustomTableViewDelegate(std::dynamic_pointer_cast<CustomTableViewControllerDelegate>(self()));
    tableViewController_->view()->setFrame(
        CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, content->bounds().size.height));
    tableViewController_->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableViewController_->view()->setBackgroundColor(KLPalette::pageBackground());
    if (auto table = tableViewController_->table()) {
        table->setBackgroundColor(KLPalette::pageBackground());
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        // Registration has to come before the dequeue below. The cell obtained there is kept in
        // orderCell_ so that its frame can supply the row height.
        table->registerNibForCellReuseIdentifier(KLTripRow::kNibWithoutCarInfo, kDriverOrderCellId);
        orderCell_ = std::dynamic_pointer_cast<KLMyTripCell>(table->dequeueReusableCellWithIdentifier(kDriverOrderCellId));
    }
    content->addSubview(tableViewController_->view());
    // Set before the first request, which sends it; the check for further pages multiplies by it
    // too.
    page_size_ = kPageSize;
    sendRequset(true);
}

// Covers a history list that loaded before the screen came up, when building its cells could not
// offer the guide. The cell lookup gives null when the first row is off screen, and then nothing
// is shown.
void KLBookMyOrderListViewController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    auto table = tableViewController_ ? tableViewController_->table() : nullptr;
    if (listType_ != kListTypeHistory || dataSource_.empty() || !table) return;
    if (auto cell = std::dynamic_pointer_cast<KLMyTripCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0))))
        cell->showDeleteOrderGuideView();
}

void KLBookMyOrderListViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    // The guide manager is shared between screens, so a guide still open has to be closed on the
    // way out.
    KLHoleGuideManager::defaultManager()->dismiss();
}

void KLBookMyOrderListViewController::clickBackBtn() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// A refresh asks for page 1. Otherwise, with page_ at 2, it asks for 3; if that fails, page_ is
// still 2 and the next try asks for 3 again.
void KLBookMyOrderListViewController::sendRequset(bool refresh) {
    // The page moves on when it arrives: a failed load-more is asked for again.
    getRideOrderListCurrentTableIsFirst(currentStatus(), tableViewController_, refresh, refresh ? 1 : page_ + 1);
}

void KLBookMyOrderListViewController::getRideOrderListCurrentTableIsFirst(const std::string& status,
                                                                         const std::shared_ptr<CustomTableViewController>& table,
                                                                         bool isFirst, std::int32_t page) {
    failureMark_.hide();
    ValueDictionary params = driverOrderListOwner();
    params.set("order_by", "time_desc");
    params.set("filter_by", status);
    params.set("page", std::to_string(page));
    params.set("page_size", std::to_string(page_size_));
    std::weak_ptr<CustomTableViewController> weakTable = table;
    // Replies may cross (a pull while a page is on its way): each lands as the page it asked for.
    auto [landed, failed] = PagedReplies::handle<BookingRideList>(
        weakSelf<KLBookMyOrderListViewController>(), &KLBookMyOrderListViewController::pages_, pages_.next(isFirst ? 1 : page),
        {
            .show =
                [status, isFirst, page](KLBookMyOrderListViewController& me, const std::shared_ptr<BookingRideList>& list, long) {
                    // page_ has to move first, as the update works out from it whether more pages
                    // remain.
                    me.page_ = page;
                    me.updateTableViewSearchOrderTypeIsFirst(list, status, isFirst);
                },
            .refused = [isFirst](KLBookMyOrderListViewController& me, const std::string& message) { me.requestFailed(isFirst, message); },
            .settle =
                [weakTable](KLBookMyOrderListViewController&) {
                    if (auto table = weakTable.lock()) table->hideLoadingView();
                },
        });
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/BookingDriver/getRideOrderList", params, std::move(landed),
                                                         std::move(failed), HttpModelClass::of<BookingRideList>());
}

// Each failure shows its message, but the mark with its retry appears only when a first page
// failed and no rows are held. A failed later page or refresh leaves the loaded rows visible.
void KLBookMyOrderListViewController::requestFailed(bool isFirst, const std::string& message) {
    KLNotifyView::showMessage(message);
    auto table = tableViewController_ ? tableViewController_->table() : nullptr;
    if (!isFirst || !dataSource_.empty() || !table) return;
    // The retry block holds the controller weakly: failureMark_ is one of its members, so a strong
    // pointer kept there would form a cycle.
    std::weak_ptr<KLBookMyOrderListViewController> weak = weakSelf<KLBookMyOrderListViewController>();
    failureMark_.show(table, message, [weak] {
        if (auto me = weak.lock()) me->sendRequset(true);
    });
}

// The mark is not stored but looked up among the table's subviews by its tag, which is an offset
// from the table's own. Null means that no mark is up, or that there is no table.
UIViewRef KLBookMyOrderListViewController::waterMark() const {
    auto table = tableViewController_ ? tableViewController_->table() : nullptr;
    if (!table) return nullptr;
    for (const auto& view : table->subviews()) {
        if (view->tag() == table->tag() + kWaterMarkTagOffset) return view;
    }
    return nullptr;
}

void KLBookMyOrderListViewController::updateTableViewSearchOrderTypeIsFirst(const std::shared_ptr<BookingRideList>& list,
                                                                           const std::string& status, bool isFirst) {
    // A first page replaces the rows and a later one is appended. A null list adds nothing and
    // counts as a total of 0, so a first page without one leaves the table empty.
    if (isFirst) dataSource_.clear();
    if (list) dataSource_.insert(dataSource_.end(), list->list.begin(), list->list.end());
    const long total = list ? list->total_count : 0;
    auto table = tableViewController_ ? tableViewController_->table() : nullptr;
    if (tableViewController_) {
        // With a page size of 10 and a total of 25, page 2 gives 20 < 25, so more remain; page 3
        // gives 30 and ends the paging. The cast makes the multiplication run in long.
        tableViewController_->doAfterRequestSuccessAndHavaMore(isFirst, static_cast<long>(page_) * page_size_ < total);
        if (table) table->reloadData();
    }
    if (!table) return;
    auto mark = waterMark();
    // Keeps to one mark at a time: it is added when the list is empty and none is up, and removed
    // once rows exist.
    if (dataSource_.empty() && !mark) {
        const bool inProgress = status == "in_pregress";
        mark = ApplicationUtils::addWaterMarkInitWithSuper(table, inProgress ? "暂无待处理订单" : "暂无完成订单", std::string("icon_listview_blank"));
        if (inProgress) mark->setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, table->frame().size.height));
        // Without this tag waterMark() would not find the view, and the next empty result would
        // add a second one.
        mark->setTag(table->tag() + kWaterMarkTagOffset);
    } else if (!dataSource_.empty() && mark) {
        mark->removeFromSuperview();
    }
}

NSInteger KLBookMyOrderListViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(dataSource_.size());
}

CGFloat KLBookMyOrderListViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return orderCell_ ? orderCell_->frame().size.height : KLMyTripCell::heightIfHasCarInfo(false);
}

UITableViewCellRef KLBookMyOrderListViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                  const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLMyTripCell>(tableView->dequeueReusableCellWithIdentifier(kDriverOrderCellId, indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row());
    // A row past the end of the list gets its cell back unconfigured, so the vector is not read
    // out of range.
    if (!cell || row >= dataSource_.size()) return cell;
    cell->configCellWithRideItemInfoEntity(dataSource_[row], 2, currentStatus() == "history");
    cell->selectedBackgroundView()->setBackgroundColor(KLPalette::rgb(231, 231, 231));
    // The guide points at a row on screen: a list loaded behind the other segment waits until it
    // shows, and one loaded as the screen goes never shows it.
    if (row == 0 && listType_ == kListTypeHistory && tableView->window() && KLHoleGuideManager::mayShowOver(*this))
        cell->showDeleteOrderGuideView();
    return cell;
}

void KLBookMyOrderListViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= dataSource_.size()) return;
    auto entry = alloc<KLOrderInfoGKController>();
    entry->init();
    entry->setRid(std::to_string(dataSource_[row]->_id));
    if (auto navigation = navigationController()) navigation->pushViewController(entry, true);
}

std::optional<bool> KLBookMyOrderListViewController::tableViewCanEditRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    // Limits swiping, and with it the delete path below, to the history list.
    return currentStatus() == "history";
}

std::optional<UITableViewCellEditingStyle> KLBookMyOrderListViewController::tableViewEditingStyleForRowAtIndexPath(
    const UITableViewRef&, const NSIndexPath&) {
    return UITableViewCellEditingStyleDelete;
}

void KLBookMyOrderListViewController::tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef&, UITableViewCellEditingStyle,
                                                                                  const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= dataSource_.size()) return;
    // Notes the id, not the row: the answer to the alert comes later, and rows may have shifted by
    // then. Nothing is deleted yet.
    removingRideId_ = dataSource_[row]->_id;
    alertView();
}

void KLBookMyOrderListViewController::alertView() {
    auto alert = alloc<KLAlertView>();
    alert->setTitle("是否进行删除？");
    alert->setContent("订单删除后无法恢复");
    alert->setCancelText("取消");
    alert->setConfirmText("确定");
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<NSObject>()));
    alert->show();
}

void KLBookMyOrderListViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // Index 1 is taken as the confirmation. The row stays in dataSource_ until the server replies,
    // so the reload below still draws it.
    if (index == 1) deleteOrderRequest();
    // Either answer closes the swiped row.
    if (auto table = tableViewController_ ? tableViewController_->table() : nullptr) table->reloadData();
}

// Does nothing until a swipe has noted an id. The id is copied for the reply, because another
// swipe may overwrite removingRideId_ in the meantime. On failure the row stays in the list.
void KLBookMyOrderListViewController::deleteOrderRequest() {
    if (!removingRideId_) return;
    const std::int64_t rideId = *removingRideId_;
    ValueDictionary params = driverOrderListOwner();
    params.set("ride_id", Value(rideId));
    std::weak_ptr<KLBookMyOrderListViewController> weak = weakSelf<KLBookMyOrderListViewController>();
    KLPhpClient::request(
        "/BookingDriver/hideBookingRide", params,
        [weak, rideId](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            if (!me) return;
            // By id: a reload meanwhile may have moved the row or dropped it.
            auto it = std::find_if(me->dataSource_.begin(), me->dataSource_.end(),
                                   [rideId](const std::shared_ptr<RideItemInfoEntity>& order) { return order && order->_id == rideId; });
            if (it == me->dataSource_.end()) return;
            // Worked out before the erase, which invalidates the iterator.
            const auto row = static_cast<NSInteger>(it - me->dataSource_.begin());
            // The data has to shrink before the table is told: when rows are deleted, the table
            // expects tableViewNumberOfRowsInSection to report one row fewer already.
            me->dataSource_.erase(it);
            if (auto table = me->tableViewController_ ? me->tableViewController_->table() : nullptr)
                table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(row, 0)}, UITableViewRowAnimationAutomatic);
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}
