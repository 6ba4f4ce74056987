/*
 * Shows a paged list of account entries and keeps it in step with the filter picked in the bar.
 * Opening, switching the filter and pulling all end in
 * loadAccountDetailRequestWithPageAndFilterBy; its reply passes through pages_ to
 * reloadViewWithEntity, which fills dataArray_, and the table callbacks read their rows from
 * there. sortState_ holds the filter code from which the title, the request value and the right
 * button follow, and currentPage_ is the page to ask next. The bar has to be built before the
 * list, because the text of the empty state is taken from the title of option_.
 */
#include "payment/wallet/KLAccountDetailViewController.h"

#include "core/api/HttpManager.h"
#include "core/api/KLServerConfig.h"
#include "core/session/KLAuth.h"
#include "payment/wallet/KLAccountDetailCell.h"
#include "payment/wallet/KLUserPayaccountHisEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLPalette.h"
#include "ui/KLWaterMarkView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLAccountDetailViewController) {
    cls.property("sortState", &Self::sortState, &Self::setSortState);
}

namespace {

// One row ties together what a filter code stands for: the code is the value of sortState_ and of
// the menu option, the title goes to the bar and the empty state, and filterBy goes into the
// request.
struct HistoryFilter {
    std::int32_t code;
    const char* title;
    const char* icon;
    const char* filterBy;
};
// Rows are found by code, not by position, so their order only decides the order in which the
// options are handed to the menu.
constexpr HistoryFilter kHistoryFilters[] = {
    {1, "全部", "icon_package_all", "all"},
    {2, "收入", "icon_package_income", "income"},
    {3, "提现", "icon_package_cash", "withdraw"},
};

// The result points into the constant table and stays valid for the whole run; it is null for an
// unknown code, so callers test it first.
const HistoryFilter* historyFilter(std::int32_t code) {
    for (const HistoryFilter& f : kHistoryFilters) {
        if (f.code == code) return &f;
    }
    return nullptr;
}

}  // namespace

// A plain lookup: unlike changeTheSort it leaves the title in the bar alone, so it needs no
// screen.
std::optional<std::string> KLAccountDetailViewController::filterValue(std::int32_t code) {
    const HistoryFilter* f = historyFilter(code);
    return f ? std::optional<std::string>(f->filterBy) : std::nullopt;
}

std::optional<std::string> KLAccountDetailViewController::filterTitle(std::int32_t code) {
    const HistoryFilter* f = historyFilter(code);
    return f ? std::optional<std::string>(f->title) : std::nullopt;
}

void KLAccountDetailViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // No filter of its own outside 1-3: the whole history.
    if (!historyFilter(sortState_)) sortState_ = 1;
    // Comes after the code is brought into range, because the menu preselects sortState_, and
    // before changeTheSort, which writes its title into the option_ made here.
    loadNavigation();
    const std::string filterBy = changeTheSort(sortState_).value_or("all");
    loadTableViewWithFilterBy(filterBy);
}

void KLAccountDetailViewController::loadNavigation() {
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, self<UIViewController>(),
                                                     SEL("backButtonClick", &KLAccountDetailViewController::backButtonClick));
    rightBtn_ = ZBNavigationController::setNavigationBarRightItemWithTitle("拼车历程", self<UIViewController>(),
                                                                          SEL("rightButtonClick", &KLAccountDetailViewController::rightButtonClick));
    menu_ = alloc<KLOptionMenu>();
    menu_->initWithFrame(CGRectMake(0, 0, 150, 45));
    menu_->setMenuDelegate(self<KLAccountDetailViewController>());
    menu_->setShowInNavigationBar(navigationBar());
    std::vector<std::shared_ptr<KLWalletSortOption>> options;
    for (const HistoryFilter& f : kHistoryFilters) options.push_back(KLWalletSortOption::optionWithTitleAndIconAndValue(f.title, f.icon, f.code));
    walletMenu_ = alloc<KLWalletDetailController>();
    walletMenu_->initWithOptions(std::move(options));
    walletMenu_->setDelegate(self<KLAccountDetailViewController>());
    // The menu is addressed by filter code, the same value that selected() gives back in
    // optionMenuDidDeselected.
    walletMenu_->setSelectRow(sortState_);
    option_ = alloc<KLOptionMenuItem>();
    option_->initWithMenuController(walletMenu_);
    option_->setImage(UIImage::imageNamed("icon_package_tab"));
    // Only a starting title: viewDidLoad goes on to changeTheSort, which puts "收入" here when the
    // screen was opened with code 2.
    option_->setTitle("全部");
    menu_->setItems({option_});
    navigationItem()->setTitleView(menu_);
    contentView()->setBackgroundColor(KLPalette::pageBackground());
}

// Besides looking the code up it retitles the bar, so each call has a visible effect. An unknown
// code gives none and leaves the old title standing.
std::optional<std::string> KLAccountDetailViewController::changeTheSort(std::int32_t code) {
    const HistoryFilter* f = historyFilter(code);
    if (!f) return std::nullopt;
    if (option_) option_->setTitle(f->title);
    return std::string(f->filterBy);
}

void KLAccountDetailViewController::rightBtnHidden(std::int32_t code) {
    if (rightBtn_) rightBtn_->setHidden(code != 1);
}

// Builds the mark without showing it; reloadViewWithEntity attaches it when a reply has no
// entries. The text is fixed here from the current title ("收入" gives "暂无收入"), so the title must be
// up to date before the call.
void KLAccountDetailViewController::makeWaterView() {
    waterView_ = alloc<KLWaterMarkView>();
    waterView_->init();
    waterView_->setFrame(contentView()->bounds());
    waterView_->setImageName("icon_wallet_blank");
    waterView_->setImageDescription(NSString::stringWithFormat("暂无%@", option_ ? option_->title() : std::string()));
}

// Called once, from viewDidLoad: another call would add a second list on top of the first. Later
// loads go through sendRequset, which keeps this list.
void KLAccountDetailViewController::loadTableViewWithFilterBy(const std::string& filterBy) {
    rightBtnHidden(sortState_);
    currentPage_ = 1;
    dataArray_.clear();
    makeWaterView();
    mainTableView_ = alloc<CustomTableViewController>();
    mainTableView_->initWithNibName(CustomTableViewController::kNibName, nullptr);
    mainTableView_->setNeedRefresh(true);
    mainTableView_->setCustomTableViewDelegate(self<KLAccountDetailViewController>());
    // The usual containment order: the child is added first, then its view, and
    // didMoveToParentViewController closes the sequence.
    addChildViewController(mainTableView_);
    mainTableView_->view()->setFrame(contentView()->bounds());
    mainTableView_->view()->setBackgroundColor(KLPalette::pageBackground());
    contentView()->addSubview(mainTableView_->view());
    mainTableView_->didMoveToParentViewController(self<UIViewController>());
    if (auto table = mainTableView_->table()) {
        table->setBackgroundColor(KLPalette::pageBackground());
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        table->registerNibForCellReuseIdentifier(KLAccountDetailCell::kNibName, KLAccountDetailCell::kIdentifier);
    }
    loadAccountDetailRequestWithPageAndFilterBy(1, filterBy);
}

// The page is both sent to the server and registered with pages_, which hands it back with the
// reply as the page asked.
void KLAccountDetailViewController::loadAccountDetailRequestWithPageAndFilterBy(std::int64_t page, const std::string& filterBy) {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("filter_by", filterBy);
    params.set("page_size", std::string(kPageSize));
    params.set("page", NSString::stringWithFormat("%ld", static_cast<long>(page)));
    // Another filter or a pull while a page is on its way: each reply lands as the page it asked
    // for, of the filter asked last.
    auto [landed, failed] = PagedReplies::handle<KLUserPayaccountHisEntity>(
        weakSelf<KLAccountDetailViewController>(), &KLAccountDetailViewController::pages_, pages_.next(page),
        {
            .show =
                [](KLAccountDetailViewController& me, const std::shared_ptr<KLUserPayaccountHisEntity>& entity, long asked) {
                    // reloadViewWithEntity decides from currentPage_ whether to replace or append,
                    // so it must hold the page of this reply, not whatever it was set to while the
                    // request ran.
                    me.currentPage_ = asked;
                    me.reloadViewWithEntity(entity);
                },
            .refused = [](KLAccountDetailViewController&, const std::string& message) { KLNotifyView::showMessage(message); },
            .settle =
                [](KLAccountDetailViewController& me) {
                    // isfresh_ turns true with the first sendRequset and stays so; the opening
                    // load does not hide the loading view here.
                    if (me.isfresh_ && me.mainTableView_) me.mainTableView_->hideLoadingView();
                },
        });
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/Menu/getMyAccountInfo", params, std::move(landed),
                                                         std::move(failed), HttpModelClass::of<KLUserPayaccountHisEntity>());
}

// The choice between list and empty state rests on total_count, not on the length of the list; a
// null entity counts as 0. Page 1 replaces the rows, later pages are appended.
void KLAccountDetailViewController::reloadViewWithEntity(const std::shared_ptr<KLUserPayaccountHisEntity>& entity) {
    const std::int32_t total = entity ? entity->total_count : 0;
    if (total != 0) {
        if (waterView_) waterView_->removeFromSuperview();
        waterView_.reset();
        const std::int64_t page = currentPage_;
        if (page == 1) dataArray_.clear();
        // Null entries are left out, which lets tableViewHeightForRowAtIndexPath dereference a row
        // without a test.
        for (const auto& entry : entity->user_payaccount_his_list) {
            if (entry) dataArray_.push_back(entry);
        }
        if (auto table = mainTableView_->table()) table->reloadData();
        // The 20 is kPageSize as a number, and the two must change together. With 45 entries,
        // pages 1 and 2 give 20 and 40, so more follow; page 3 gives 60 and ends the list.
        const bool more = page * 20 < total;
        mainTableView_->doAfterRequestSuccessAndHavaMore(page == 1, more);
        // Moves on only when there is a next page, so after the last one currentPage_ stays on
        // that page.
        if (more) currentPage_ = page + 1;
        return;
    }
    mainTableView_->hideLoadingView();
    if (auto table = mainTableView_->table(); table && waterView_) {
        // The mark was sized to the content view; it now becomes a subview of the table and takes
        // the table's bounds.
        waterView_->setFrame(table->bounds());
        table->addSubview(waterView_);
    }
}

void KLAccountDetailViewController::rightButtonClick() {
    const std::string address = KLServerConfig::ApiHost() + NSString::stringWithFormat("H5/Driver/income?user_cid=%@", KLAuth::userCid().value_or(""));
    auto page = KLServerLinks::webPageFor(address);
    if (auto navigation = navigationController(); page && navigation) navigation->pushViewController(page, true);
}

void KLAccountDetailViewController::backButtonClick() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Only closes the drop-down; the chosen code is read from walletMenu_ in optionMenuDidDeselected.
void KLAccountDetailViewController::dismissWalletDetailController() {
    if (menu_) menu_->dismissPopmenu();
}

// Empties the list at once, so that rows of the former filter do not stand under the new title
// while the request runs.
void KLAccountDetailViewController::optionMenuDidDeselected(const std::shared_ptr<KLOptionMenu>&, const KLOptionMenuItemRef&) {
    sortState_ = walletMenu_ ? walletMenu_->selected() : 1;
    rightBtnHidden(sortState_);
    if (waterView_) waterView_->removeFromSuperview();
    waterView_.reset();
    dataArray_.clear();
    if (auto table = mainTableView_ ? mainTableView_->table() : nullptr) table->reloadData();
    // Must come before makeWaterView: it updates the title through changeTheSort, and in the other
    // order the empty state would name the former filter.
    sendRequset(true);
    makeWaterView();
}

// With false it asks currentPage_, which the last reply has already advanced. A refused request
// leaves that value alone, so the next call asks the same page again.
void KLAccountDetailViewController::sendRequset(bool isFirstPage) {
    isfresh_ = true;
    if (isFirstPage) currentPage_ = 1;
    loadAccountDetailRequestWithPageAndFilterBy(currentPage_, changeTheSort(sortState_).value_or("all"));
}

NSInteger KLAccountDetailViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(dataArray_.size());
}

CGFloat KLAccountDetailViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    // A row past the end gets the lower height instead of an invalid read; a negative row turns
    // into a huge unsigned number and fails the same test.
    return row < dataArray_.size() ? KLAccountDetailCell::heightFor(*dataArray_[row]) : KLAccountDetailCell::kHeightWithoutNumber;
}

UITableViewCellRef KLAccountDetailViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                 const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLAccountDetailCell>(tableView->dequeueReusableCellWithIdentifier(KLAccountDetailCell::kIdentifier, indexPath));
    // A cell of another class ends up as an empty plain cell, so the table is not handed null.
    if (!cell) return alloc<UITableViewCell>();
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < dataArray_.size()) cell->configWithEntry(dataArray_[row]);
    return cell;
}
