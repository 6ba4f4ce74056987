/*
 * Keeps a table of orders in step with a server list that arrives in pages. viewDidLoad builds the
 * table and sends the first request; later ones come from sendRequset or the failure mark's link.
 * They all go through loadRideListRequestWithPageAndStatus, which takes a ticket from pages_ and
 * routes the reply to reloadDatawithlist or requestFailed. Those two settle the rows, the next
 * page, the empty mark and the toast, and the table callbacks then read dataArray_ through
 * orderAt, one order per section. isfresh_ picks the loading view, so it has to be set before a
 * request starts.
 */
#include "trip/lists/KLPassengerTripListController.h"

#include "core/api/HttpManager.h"
#include "core/model/BookingRideList.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserItemInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/lists/KLMyTripCell.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLPassengerTripListController) {
    cls.property("listType", &Self::listType, &Self::setListType);
}

namespace {

// viewDidLoad registers the layouts under these identifiers and tableViewCellForRowAtIndexPath
// dequeues by them, so both places must use the same pair.
constexpr const char* kPassengerTripCarCell = "tripCellWithCarInfo";
constexpr const char* kPassengerTripPlainCell = "tripCellWithNoCarInfo";

}  // namespace

void KLPassengerTripListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    // The my-orders page sizes the view under its segments: the content and the table follow.
    content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->setBackgroundColor(KLPalette::pageBackground());
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("back", &KLPassengerTripListController::back));
    currentPage_ = 1;
    // Goes out as "page_size", while reloadDatawithlist counts with kPageSize: the two have to
    // stay equal or the check for a further page is off.
    page_size_ = kPageSize;
    dataArray_.clear();

    mainTableView_ = alloc<CustomTableViewController>();
    mainTableView_->initWithNibName(CustomTableViewController::kNibName, nullptr);
    mainTableView_->setNeedRefresh(true);
    mainTableView_->setCustomTableViewDelegate(std::dynamic_pointer_cast<CustomTableViewControllerDelegate>(self()));
    mainTableView_->view()->setFrame(content->bounds());
    mainTableView_->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    if (auto table = mainTableView_->table()) {
        table->setBackgroundColor(KLPalette::pageBackground());
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        // Both nibs are registered before the first reload, since dequeuing an identifier that was
        // not registered raises an exception.
        table->registerNibForCellReuseIdentifier(KLTripRow::kNibWithCarInfo, kPassengerTripCarCell);
        table->registerNibForCellReuseIdentifier(KLTripRow::kNibWithoutCarInfo, kPassengerTripPlainCell);
    }
    content->addSubview(mainTableView_->view());
    // isfresh_ is still false here, so the first load shows the overlay.
    loadRideListRequestWithPageAndStatus(currentPage_, currentStatus());
}

void KLPassengerTripListController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // The bounds may have changed while another screen was up, so the table is fitted again.
    if (mainTableView_) mainTableView_->view()->setFrame(contentView()->bounds());
    // The rows stay; the next load-more starts again from the first page.
    currentPage_ = 1;
    isfresh_ = false;
}

void KLPassengerTripListController::back() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLPassengerTripListController::sendRequset(bool refresh) {
    // Set for a load-more as well as for a pull: both use the table's own loading view, not the
    // overlay.
    isfresh_ = true;
    if (refresh) currentPage_ = 1;
    loadRideListRequestWithPageAndStatus(currentPage_, currentStatus());
}

void KLPassengerTripListController::loadRideListRequestWithPageAndStatus(long page, const std::string& status) {
    // Which loading view this request shows is its own: a pull started meanwhile must not leave
    // the overlay up.
    const bool overlay = !isfresh_;
    if (overlay) UIView_Loading::showLoading(contentView());
    if (waterView_) waterView_->setHidden(true);
    failureMark_.hide();
    // Taken as the request leaves, so tickets follow the order of asking and not the order of the
    // replies.
    const PagedReplies::Ticket ticket = pages_.next(page);
    ValueDictionary params;
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    params.set("filter_by", status);
    params.set("page", std::to_string(page));
    params.set("page_size", std::to_string(page_size_));
    // The handlers reach the controller weakly and carry their own page, because currentPage_ can
    // change before the reply lands, for instance in viewWillAppear.
    auto [landed, failed] = PagedReplies::handle<BookingRideList>(
        weakSelf<KLPassengerTripListController>(), &KLPassengerTripListController::pages_, ticket,
        {
            .show = [](KLPassengerTripListController& me, const std::shared_ptr<BookingRideList>& list,
                       long asked) { me.reloadDatawithlist(list, asked); },
            .refused = [page](KLPassengerTripListController& me, const std::string& message) { me.requestFailed(page, message); },
            .dropped =
                [page](KLPassengerTripListController& me) {
                    // The footer goes back to what the rows have.
                    if (page > 1 && me.mainTableView_) {
                        me.mainTableView_->doAfterRequestSuccessAndHavaMore(false, me.mainTableView_->havaNextPage());
                    }
                },
            .settle =
                [overlay](KLPassengerTripListController& me) {
                    // Uses the captured flag, not isfresh_, so a request takes away the loading
                    // view it put up itself.
                    if (overlay) {
                        UIView_Loading::hideLoading(me.contentView());
                    } else if (me.mainTableView_) {
                        me.mainTableView_->hideLoadingView();
                    }
                },
        });
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/BookingPassenger/getBookingRideList", params, std::move(landed),
                                                         std::move(failed), HttpModelClass::of<BookingRideList>());
}

void KLPassengerTripListController::reloadDatawithlist(const std::shared_ptr<BookingRideList>& list, long page) {
    // A reply without a list counts as a total of 0: on page 1 it clears the rows and brings up
    // the empty mark.
    const long total = list ? list->total_count : 0;
    if (page == 1) dataArray_.clear();
    if (list) dataArray_.insert(dataArray_.end(), list->list.begin(), list->list.end());
    // With a total of 45, page 2 gives 40 < 45, so there is more; page 3 gives 60, so there is
    // none. The rows received are not counted.
    const bool more = page * kPageSize < total;
    if (mainTableView_) {
        mainTableView_->doAfterRequestSuccessAndHavaMore(page == 1, more);
        if (auto table = mainTableView_->table()) table->reloadData();
    }
    currentPage_ = more ? page + 1 : page;
    auto table = mainTableView_ ? mainTableView_->table() : nullptr;
    if (total == 0 && table) {
        // Built once and then reused, so its text is chosen by the list type at the first empty
        // reply.
        if (!waterView_) {
            waterView_ = ApplicationUtils::addWaterMarkInitWithSuper(table, currentStatus() == "todo" ? "暂无待处理订单" : "暂无完成订单",
                                                                     std::string("icon_listview_blank"));
        }
        waterView_->setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, table->frame().size.height));
        waterView_->setHidden(false);
        table->setTableHeaderView(nullptr);
    }
}

void KLPassengerTripListController::requestFailed(long page, const std::string& message) {
    KLNotifyView::showMessage(message);
    auto table = mainTableView_ ? mainTableView_->table() : nullptr;
    // The toast has already been shown; a later page, or a first page with rows still listed, gets
    // nothing beyond it.
    if (page != 1 || !dataArray_.empty() || !table) return;
    // failureMark_ keeps this closure and belongs to the controller, so a strong hold would be a
    // cycle.
    std::weak_ptr<KLPassengerTripListController> weak = weakSelf<KLPassengerTripListController>();
    failureMark_.show(table, message, [weak] {
        auto me = weak.lock();
        if (!me) return;
        // The retry starts from a blank table, so it shows the overlay like a first load.
        me->isfresh_ = false;
        me->currentPage_ = 1;
        me->loadRideListRequestWithPageAndStatus(1, me->currentStatus());
    });
}

std::shared_ptr<RideItemInfoEntity> KLPassengerTripListController::orderAt(const NSIndexPath& indexPath) const {
    // A section is an index into dataArray_; one out of range gives nullptr, which the callers
    // check for.
    const auto index = static_cast<std::size_t>(indexPath.section());
    return indexPath.section() >= 0 && index < dataArray_.size() ? dataArray_[index] : nullptr;
}

std::optional<NSInteger> KLPassengerTripListController::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(dataArray_.size());
}

NSInteger KLPassengerTripListController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

CGFloat KLPassengerTripListController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    auto order = orderAt(indexPath);
    // Must test the same condition as the choice of cell, or a row gets the height of the other
    // layout.
    return KLMyTripCell::heightIfHasCarInfo(order && order->driver_user_info);
}

UITableViewCellRef KLPassengerTripListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                const NSIndexPath& indexPath) {
    auto order = orderAt(indexPath);
    const bool hasDriver = order && order->driver_user_info;
    auto cell = tableView->dequeueReusableCellWithIdentifier(hasDriver ? kPassengerTripCarCell : kPassengerTripPlainCell, indexPath);
    auto trip = std::dynamic_pointer_cast<KLMyTripCell>(cell);
    if (!trip || !order) return cell;
    trip->configCellWithRideItemInfoEntity(order, 1, listType_ == kListTypeHistory);
    const auto& driver = order->driver_user_info;
    // Set for each configured row in both directions, as a reused cell would otherwise keep the
    // icon of its former order.
    if (auto voice = trip->voiceIcon.lock()) voice->setHidden(!(driver && driver->voice_msg && !driver->voice_msg->url.empty()));
    return cell;
}

std::optional<CGFloat> KLPassengerTripListController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return kSectionHeaderHeight;
}

std::optional<UIViewRef> KLPassengerTripListController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger) {
    auto gap = alloc<UIView>();
    gap->initWithFrame(CGRectMake(0, 0, tableView->bounds().size.width, kSectionHeaderHeight));
    gap->setBackgroundColor(KLPalette::pageBackground());
    return UIViewRef(gap);
}

void KLPassengerTripListController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    auto order = orderAt(indexPath);
    if (!order) return;
    auto entry = alloc<KLOrderInfoGKController>();
    entry->init();
    // The id travels as text, so its full width is kept.
    entry->setRid(std::to_string(order->_id));
    if (auto navigation = navigationController()) navigation->pushViewController(entry, true);
}
