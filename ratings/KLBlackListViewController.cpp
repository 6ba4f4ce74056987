/*
 * Loads the blocked users page by page into one list and removes a user once the server has
 * confirmed the unblock. sendRequset, loadMore, viewDidLoad and unblock all come together in
 * loadPage, whose reply reaches applyPage; that method updates dataArray_, addMore_ and
 * currentPage_ and then has the table read them again through the delegate methods. A swipe runs
 * the other way: the table commits the deletion, unblock asks the server, and the success reply
 * both reloads page 1 and takes the row out at once. Row and footer methods hold no state of their
 * own, so the fields must be right before the table reloads.
 */
#include "ratings/KLBlackListViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "core/api/HttpManager.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/BlackListEntity.h"
#include "ratings/KLBlackListTableViewCell.h"
#include "ratings/KLUserManager.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLPalette.h"
#include "ui/KLWaterMarkView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLBlackListViewController) {}

void KLBlackListViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    currentPage_ = 1;
    pageSize_ = kPageSize;
    dataArray_.clear();
    setTitle("屏蔽名单");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBlackListViewController::goBack));

    auto content = contentView();
    const CGRect bounds = content->bounds();
    waterView_ = alloc<KLWaterMarkView>();
    waterView_->init();
    waterView_->setFrame(bounds);
    waterView_->setImageName("icon_blacklist_blank_list");
    waterView_->setImageDescription("目前无人上榜");

    // Container order as in UIKit: the child controller is added first, then its view, and
    // didMoveToParentViewController comes last. The delegate is set before the view is used, since
    // this screen supplies the rows, the footer and the reload.
    blackListTable_ = alloc<CustomTableViewController>();
    blackListTable_->initWithNibName(CustomTableViewController::kNibName, nullptr);
    blackListTable_->setNeedRefresh(true);
    blackListTable_->setCustomTableViewDelegate(std::dynamic_pointer_cast<CustomTableViewControllerDelegate>(self()));
    addChildViewController(blackListTable_);
    blackListTable_->view()->setFrame(bounds);
    blackListTable_->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    blackListTable_->view()->setBackgroundColor(KLPalette::pageBackground());
    content->addSubview(blackListTable_->view());
    blackListTable_->didMoveToParentViewController(self<UIViewController>());
    if (auto table = blackListTable_->table()) {
        table->setBackgroundColor(KLPalette::pageBackground());
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        // The cell comes from a nib, and dequeuing with an index path needs that nib registered
        // under the same identifier before the first row is asked for.
        table->registerNibForCellReuseIdentifier(KLBlackListTableViewCell::kNibName, KLBlackListTableViewCell::kReuseIdentifier);
    }
    // Last, because loadPage reads pageSize_ and its reply works on the table and the mark built
    // above.
    loadPage(currentPage_);
}

void KLBlackListViewController::goBack() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Pages ----

void KLBlackListViewController::sendRequset(bool isFirstPage) {
    isfresh_ = true;
    if (isFirstPage) currentPage_ = 1;
    loadPage(currentPage_);
}

// Asks for currentPage_ as it stands: applyPage has already moved it on to the next page while
// addMore_ is true.
void KLBlackListViewController::loadMore() { sendRequset(false); }

// Sends one request for the given page without touching currentPage_ or the rows; these change in
// applyPage, so a refused page leaves the list as it was. The page number goes into both the
// parameters and pages_.next, and the two must agree for the reply to land as the right page.
void KLBlackListViewController::loadPage(std::int64_t page) {
    // The empty mark comes off as soon as a load starts; applyPage puts it back if the list is
    // still empty.
    if (waterView_) waterView_->removeFromSuperview();
    auto user = GlobalObj::userInfoEntity();
    ValueDictionary params;
    params.set("user_cid", user ? user->cid : std::string());
    params.set("page_size", std::to_string(pageSize_));
    params.set("page", std::to_string(page));
    // Reloads cross (a pull, each removal): a page lands only as the page it asked for.
    auto [landed, failed] = PagedReplies::handle<BlackListEntity>(
        weakSelf<KLBlackListViewController>(), &KLBlackListViewController::pages_, pages_.next(page),
        {
            .show = [](KLBlackListViewController& me, const std::shared_ptr<BlackListEntity>& list,
                       long asked) { me.applyPage(list, asked); },
            .refused = [](KLBlackListViewController&, const std::string& message) { KLNotifyView::showMessage(message); },
            .settle =
                [](KLBlackListViewController& me) {
                    // isfresh_ starts false and is set by sendRequset, so the load viewDidLoad
                    // makes leaves the loading view alone.
                    if (me.isfresh_ && me.blackListTable_) me.blackListTable_->hideLoadingView();
                },
        });
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/User/getBlackList", params, std::move(landed), std::move(failed),
                                                         HttpModelClass::of<BlackListEntity>());
}

// Puts a landed page into the list. Page 1 replaces the rows, a later page is appended. Afterwards
// currentPage_ is the page to ask for next if there is more, else the page just landed: page 1
// with hasmore gives 2, and page 2 without it stays 2. A null page counts as empty with nothing
// after it.
void KLBlackListViewController::applyPage(const std::shared_ptr<BlackListEntity>& page, std::int64_t asked) {
    addMore_ = page && page->hasmore;
    const bool firstPage = asked == 1;
    currentPage_ = asked;
    if (firstPage) dataArray_.clear();
    if (page) dataArray_.insert(dataArray_.end(), page->blackList.begin(), page->blackList.end());
    // The mark says the whole list is empty: an empty later page under shown rows is no empty list.
    if (dataArray_.empty()) showEmptyMark();
    // addMore_ and dataArray_ are settled by now: the reload asks for the row count and for the
    // footer's height and view, which all read them.
    if (auto table = blackListTable_ ? blackListTable_->table() : nullptr) table->reloadData();
    if (blackListTable_) blackListTable_->doAfterRequestSuccessAndHavaMore(firstPage, addMore_);
    if (addMore_) ++currentPage_;
}

// The mark lies inside the table, at the size of its visible bounds. Calling it twice is harmless,
// as a view has one superview and adding it again does not double it.
void KLBlackListViewController::showEmptyMark() {
    auto table = blackListTable_ ? blackListTable_->table() : nullptr;
    if (!table || !waterView_) return;
    waterView_->setFrame(table->bounds());
    table->addSubview(waterView_);
}

// ---- Rows ----

NSInteger KLBlackListViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(dataArray_.size());
}

CGFloat KLBlackListViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return KLBlackListTableViewCell::kRowHeight;
}

UITableViewCellRef KLBlackListViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                             const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLBlackListTableViewCell>(
        tableView->dequeueReusableCellWithIdentifier(KLBlackListTableViewCell::kReuseIdentifier, indexPath));
    if (!cell) return tableView->dequeueReusableCellWithIdentifier(KLBlackListTableViewCell::kReuseIdentifier);
    const auto row = static_cast<std::size_t>(indexPath.row());
    // A row beyond the list is configured with null instead of reading past the end of dataArray_.
    cell->configWithUser(row < dataArray_.size() ? dataArray_[row] : nullptr);
    return cell;
}

// Must agree with the footer view below: 44 for the button, 0 for the empty view.
std::optional<CGFloat> KLBlackListViewController::tableViewHeightForFooterInSection(const UITableViewRef&, NSInteger) {
    return addMore_ ? 44 : 0;
}

std::optional<UIViewRef> KLBlackListViewController::tableViewViewForFooterInSection(const UITableViewRef&, NSInteger) {
    auto footer = alloc<UIView>();
    if (!addMore_) {
        footer->initWithFrame(CGRectZero);
        return footer;
    }
    footer->initWithFrame(CGRectMake(0, 0, 320, 44));
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, 0, 320, 44));
    button->setBackgroundColor(UIColor::whiteColor());
    button->setTitle("查看更多", UIControlStateNormal);
    button->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    button->addTarget(self(), SEL("loadMore", &KLBlackListViewController::loadMore), UIControlEventTouchUpInside);
    footer->addSubview(button);
    auto line = alloc<UIView>();
    // The hairline ends at the button's bottom edge: 43.5 + 0.5 = 44.
    line->initWithFrame(CGRectMake(0, 43.5, 320, 0.5));
    line->setBackgroundColor(KLPalette::separator());
    button->addSubview(line);
    return footer;
}

// ---- Unblocking ----

std::optional<bool> KLBlackListViewController::tableViewCanEditRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return true;
}

// The table controller allows no editing unless told the rows delete.
std::optional<UITableViewCellEditingStyle> KLBlackListViewController::tableViewEditingStyleForRowAtIndexPath(const UITableViewRef&,
                                                                                                          const NSIndexPath&) {
    return UITableViewCellEditingStyleDelete;
}

std::optional<std::string> KLBlackListViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    const UITableViewRef&, const NSIndexPath&) {
    return std::string("删除");
}

void KLBlackListViewController::tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef&,
                                                                             UITableViewCellEditingStyle editingStyle,
                                                                             const NSIndexPath& indexPath) {
    if (editingStyle != UITableViewCellEditingStyleDelete) return;
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < dataArray_.size()) unblock(dataArray_[row]);
}

// Nothing changes on screen until the server has confirmed. The callback holds the screen weakly,
// so a reply after the screen has gone does nothing, but holds the user strongly, which keeps that
// object alive for the search by pointer.
void KLBlackListViewController::unblock(const std::shared_ptr<BlackUserInfoEntity>& user) {
    std::weak_ptr<KLBlackListViewController> weak = weakSelf<KLBlackListViewController>();
    KLUserManager::removeFromBlacklistWithUser(
        user->user_cid,
        [weak, user](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            if (!me) return;
            KLNotifyView::showMessage("移除成功");
            me->currentPage_ = 1;
            // Asked before the row is taken out. The new request makes pages_ drop replies asked
            // for earlier, which could still list the removed user.
            me->loadPage(1);
            // The row of that user now, wherever a reload moved it meanwhile.
            auto it = std::find(me->dataArray_.begin(), me->dataArray_.end(), user);
            // shared_ptr compares by object, not by user_cid. Pages appended meanwhile leave the
            // object in the list, so it is found at its present index; if page 1 landed meanwhile,
            // the rows are other objects, nothing is found, and the reload just asked for brings
            // the list up to date.
            if (it == me->dataArray_.end()) return;
            const NSIndexPath path = NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(it - me->dataArray_.begin()), 0);
            // The index path is taken while the iterator is valid, and the entry goes before the
            // table is told: the table compares its row count after the deletion with what the
            // delegate reports.
            me->dataArray_.erase(it);
            if (auto table = me->blackListTable_ ? me->blackListTable_->table() : nullptr) {
                table->deleteRowsAtIndexPaths({path}, UITableViewRowAnimationFade);
            }
            if (me->dataArray_.empty()) me->showEmptyMark();
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

void KLBlackListViewController::scrollViewWillBeginDragging(const UIScrollViewRef&) {
    // Closes an open delete button as soon as the list is dragged.
    if (auto table = blackListTable_ ? blackListTable_->table() : nullptr) table->setEditing(false, true);
}
