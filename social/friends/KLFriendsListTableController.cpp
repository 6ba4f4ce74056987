/*
 * Lists the user's friends from the local store under a header that leads to the friend requests.
 * Each refresh asks for the server's list to be brought into the store and then shows what the
 * store holds; a change notification for the local list runs the same refresh. The friend list
 * decides between rows and a watermark in the table's footer. Row 0 is a spacer whenever there are
 * friends, so the friend at index n sits on row n + 1. While the user is logged out, a login view
 * covers the table instead. Notifications are observed only between appearing and disappearing.
 */
#include "social/friends/KLFriendsListTableController.h"

#include <algorithm>

#include "core/model/KLRealmUserInfo.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/links/KLLinks.h"
#include "shell/session/KLLoginView.h"
#include "shell/session/KLReddotInfo.h"
#include "social/friends/KLFriendInfoViewCell.h"
#include "social/friends/KLFriendsAddListController.h"
#include "social/friends/KLFriendsHeaderView.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLFriendsListTableController) {}

namespace {

constexpr const char* kSpacerCellName = "banlkCell";
// Height left free above the login view, and also taken off the watermark's height.
constexpr CGFloat kOwnBarHeight = 65;

UIColorRef friendsListGrey() { return UIColor::colorWithWhite(245 / 255.0, 1); }

}  // namespace

void KLFriendsListTableController::init() {
    KLRefreshTableController::init();
    setTitle("我的好友");
}

void KLFriendsListTableController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    auto table = tableView();
    table->setBackgroundColor(friendsListGrey());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setShowsVerticalScrollIndicator(false);
    // The cell method dequeues by index path, which needs this registration to have been made
    // first.
    table->registerNibForCellReuseIdentifier(KLFriendInfoViewCell::kNibName, KLFriendInfoViewCell::kNibName);
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLFriendsListTableController::goBack));
    // Kept as a member because the table asks for the header's height and view separately, and
    // both answers must come from the same object.
    headerView_ = KLFriendsHeaderView::loadFromNib();
    if (headerView_) {
        headerView_->headerViewClickBtn()->addTarget(
            self(), SEL("clickHeaderView", &KLFriendsListTableController::clickHeaderView), UIControlEventTouchUpInside);
    }
}

// The login state is checked on every appearance, so coming back after a login removes the login
// view and loads the list. While logged out no refresh starts here, and an existing login view is
// kept rather than stacked.
void KLFriendsListTableController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    if (KLAuth::isLoggedIn()) {
        if (loginView_) loginView_->removeFromSuperview();
        loginView_.reset();
        startRefreshing();
    } else if (!loginView_) {
        auto root = view();
        const CGRect bounds = root->bounds();
        // Fills the view below the top 65 points: a 667 high view gives 602. The lower bound of 0
        // prevents a negative height on a very short view.
        loginView_ = KLLoginView::loadFromNib(
            CGRectMake(0, kOwnBarHeight, bounds.size.width, std::max<CGFloat>(0, bounds.size.height - kOwnBarHeight)));
        if (loginView_) {
            loginView_->setBackgroundColor(friendsListGrey());
            loginView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            root->addSubview(loginView_);
        }
    }
    // Both registrations are undone in viewWillDisappear. The pairs have to stay matched, or
    // repeated appearances would add up observers and run the handlers several times per event.
    NSNotificationCenter::defaultCenter()->addObserver(
        self(), SEL("friendListChanged:", &KLFriendsListTableController::friendListChanged), kLocalFriendListChangeNotification,
        nullptr);
    KLReddotInfo::shareInfo()->on(kReddotUpdateEvent, self(), SEL("setFriendAddCount", &KLFriendsListTableController::setFriendAddCount));
    UsageAnalytics::primary()->beginLogPageView(kPageName);
}

void KLFriendsListTableController::viewWillDisappear(bool animated) {
    KLRefreshTableController::viewWillDisappear(animated);
    KLReddotInfo::shareInfo()->unload(kReddotUpdateEvent, this);
    NSNotificationCenter::defaultCenter()->removeObserver(this, kLocalFriendListChangeNotification, nullptr);
    UsageAnalytics::primary()->endLogPageView(kPageName);
}

void KLFriendsListTableController::friendListChanged(std::shared_ptr<NSNotification>) { startRefreshing(); }

// The outcome of the server request is not looked at here. The table shows the store's present
// content, and later changes come in through friendListChanged.
void KLFriendsListTableController::startRefreshing() {
    KLFriendManger::getServerMyFriendsListToLocal();
    reloadFriendsDataList();
}

// The list is replaced before reloadData because the row count and the cells read from it. The
// store is read as a whole, without pages, so loading more is switched off.
void KLFriendsListTableController::reloadFriendsDataList() {
    stopRefreshing();
    friendList_ = KLFriendManger::getLocalMyFriendsList();
    tableView()->reloadData();
    setCanLoadMore(false);
    if (friendList_.empty()) {
        showWatermark();
    } else if (watermarkView_) {
        // The pointer and the footer are cleared together: showWatermark does nothing while the
        // pointer is set, and a footer left behind would keep its space below the friends.
        watermarkView_->removeFromSuperview();
        watermarkView_.reset();
        tableView()->setTableFooterView(nullptr);
    }
}

// Can be called on every empty refresh, since an existing watermark is left as it is.
void KLFriendsListTableController::showWatermark() {
    if (watermarkView_) return;
    watermarkView_ = KLBookOrderWatermarkView::loadFromNib();
    if (!watermarkView_) return;
    watermarkView_->blankImageView()->setImage(UIImage::imageNamed("icon_friends_blank"));
    watermarkView_->tipLabel()->setText("暂时还没有好友哦");
    auto link = watermarkView_->linkBtn();
    link->setHidden(false);
    link->setTitle("可能感兴趣的人", UIControlStateNormal);
    link->addTarget(self(), SEL("waterBtnClick", &KLFriendsListTableController::waterBtnClick), UIControlEventTouchUpInside);
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const CGFloat headerHeight = headerView_ ? headerView_->bounds().size.height : 0;
    // Sized to the space left under the header: on a 667 high screen with a 60 high header, 667 -
    // 20 - 60 - 65 = 522. The result is kept from going below 0.
    watermarkView_->setFrame(CGRectMake(0, 0, screen.width, std::max<CGFloat>(0, screen.height - 20 - headerHeight - kOwnBarHeight)));
    tableView()->setTableFooterView(watermarkView_);
}

// Takes the count from the shared info each time and keeps no copy, so the update event and the
// header request can both call it at any moment.
void KLFriendsListTableController::setFriendAddCount() {
    if (headerView_) headerView_->showCount(KLReddotInfo::shareInfo()->getFriendAddCount());
}

// The count is set to 0 before the push, and this happens even when there is no navigation
// controller to push on.
void KLFriendsListTableController::clickHeaderView() {
    UsageAnalytics::primary()->event("all_myfriend_addfriend");
    KLReddotInfo::shareInfo()->setFriendAddCount(0);
    auto requests = alloc<KLFriendsAddListController>();
    requests->init();
    if (auto navigation = navigationController()) navigation->pushViewController(requests, true);
}

void KLFriendsListTableController::waterBtnClick() {
    // The recommended people's screen is found by name, so this list stands without it.
    Class cls = NSClassFromString("KLRecommendedFriendsListController");
    // An unknown class name or an object that is not a view controller both end as null, and the
    // tap then does nothing.
    auto screen = cls ? std::dynamic_pointer_cast<UIViewController>(cls->create()) : nullptr;
    if (!screen) return;
    screen->init();
    if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

// ---- Table ----

std::optional<NSInteger> KLFriendsListTableController::numberOfSectionsInTableView(const UITableViewRef&) { return 1; }

// Three friends give four rows, the spacer included. An empty list gives none, so no spacer
// appears above the watermark.
NSInteger KLFriendsListTableController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return friendList_.empty() ? 0 : static_cast<NSInteger>(friendList_.size()) + 1;
}

UITableViewCellRef KLFriendsListTableController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                const NSIndexPath& indexPath) {
    if (indexPath.row() == 0) {
        // This identifier has no registered nib here, so the first request finds no cell and one
        // is built by hand. The dividing line is added only at that point, so a reused cell does
        // not collect further lines.
        auto cell = tableView->dequeueReusableCellWithIdentifier(kSpacerCellName);
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kSpacerCellName);
            cell->setBackgroundColor(friendsListGrey());
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
            cell->contentView()->addSubview(ApplicationUtils::getDividingLineWithRect(
                CGRectMake(0, 9.5, UIScreen::mainScreen()->bounds().size.width, 0.5), UIColor::colorWithWhite(236 / 255.0, 1)));
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KLFriendInfoViewCell>(
        tableView->dequeueReusableCellWithIdentifier(KLFriendInfoViewCell::kNibName, indexPath));
    // Row 3 shows friendList_[2]. Row 0 has already returned, so the subtraction cannot go below
    // zero; a row past the end gets its cell without a person filled in.
    const auto index = static_cast<std::size_t>(indexPath.row() - 1);
    if (!cell || index >= friendList_.size()) return cell;
    const auto& person = friendList_[index];
    cell->setRealmUserInfo(person);
    cell->descLabel1()->setText("拼车" + std::to_string(person->times()) + "次");
    // Cells are reused, so the parts this list leaves unused are emptied or hidden on every pass.
    cell->descLabel2()->setText({});
    cell->operationBtn()->setHidden(true);
    return cell;
}

std::optional<CGFloat> KLFriendsListTableController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                     const NSIndexPath& indexPath) {
    return indexPath.row() == 0 ? kSpacerHeight : kFriendRowHeight;
}

// Follows the header's actual height, and is 0 when its nib could not be loaded so that no empty
// band remains.
std::optional<CGFloat> KLFriendsListTableController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return headerView_ ? headerView_->bounds().size.height : 0;
}

std::optional<UIViewRef> KLFriendsListTableController::tableViewViewForHeaderInSection(const UITableViewRef&, NSInteger) {
    // Fills the badge whenever the table asks for the header, so the count is current without
    // waiting for an update event.
    setFriendAddCount();
    return UIViewRef(headerView_);
}

void KLFriendsListTableController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    // Deselecting comes first, so the highlight also goes away on the spacer and on rows that open
    // nothing.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row() < 1) return;
    const auto index = static_cast<std::size_t>(indexPath.row() - 1);
    // Guards against a row that no longer has a friend behind it after the list has shrunk.
    if (index >= friendList_.size()) return;
    auto profile = KLLinks::profileScreen({.cid = friendList_[index]->cid(), .ignoreRole = true});
    if (auto navigation = navigationController()) navigation->pushViewController(profile, true);
}
