/*
 * Runs the me tab: a table with the user's head row, a statistics row and two groups of menu rows,
 * each opening another screen. Section and row number are the key to everything, from the row's
 * title and icon to its badge and what a tap does. Red dots come from the shared KLReddotInfo,
 * whose update event reloads the table. Most taps need a login and lead to the login screen
 * without one; the rest build the target and hand it to push().
 */
#include "profile/me/KLMyMenuController.h"

#include "certification/KLCarInfoEditController.h"
#include "core/api/KLServerConfig.h"
#include "core/model/BookRedNoticeEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/util/ScreenOpening.h"
#include "payment/coupon/KLDiscountViewController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "profile/me/KLMyMenuCells.h"
#include "profile/pages/KLPersonalHomePageController.h"
#include "profile/pages/PersonalHomePageRows.h"
#include "profile/service/KLServerChooseViewController.h"
#include "ratings/KLAllJudgementsViewController.h"
#include "shell/links/KLScreenNames.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLAccountFlow.h"
#include "shell/session/KLReddotInfo.h"
#include "ui/KLPalette.h"
#include "ui/UITabBarItem+Artwork.h"
#include "ui/UIView+Reddot.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLMyMenuController) {}

namespace {

// Registers the scene as a side effect of initialising the constant. It is also the storyboard's
// initial scene, and its cells are given by class name as text, so those strings must follow a
// renamed class.
[[maybe_unused]] const bool kKLMyMenuControllerStoryboardRegistered = [] {
    platform::registerStoryboard(KLMyMenuController::kStoryboardName)
        .scene("KLMyMenuController", [] { return alloc<KLMyMenuController>(); })
        .initialScene("KLMyMenuController")
        .prototypeCell("KLMyMenuController", KLHeadCell::kReuseIdentifier, "KLHeadCell")
        .prototypeCell("KLMyMenuController", KLMenuCell::kReuseIdentifier, "KLMenuCell");
    return true;
}();

// Begin and end of a page view must carry the same name to be matched, so both take it from here.
constexpr const char* kMyMenuPageName = "Me";

// The position in these tables is the row number. Adding or moving an entry also means changing
// the bounds in menuRow, the counts in tableViewNumberOfRowsInSection, the rows singled out in the
// cell code and the cases of the selection switch.
const KLMyMenuController::MenuRow kMyMenuFirstGroup[] = {
    {"我的动态", "icon_my_dynamic", nullptr}, {"我的评价", "icon_me_comment", nullptr}, {"车主认证", "icon_my_car", nullptr},
    {"我的钱包", "icon_me_pocket", nullptr},  {"优惠券", "icon_me_coupon", nullptr},
};
const KLMyMenuController::MenuRow kMyMenuSecondGroup[] = {
    {"积分商城", "icon_me_store", "兑换好礼"}, {"邀请活动", "icon_me_invite", "免费乘车机会"}, {"设置", "icon_me_setting", nullptr}};

// An empty identifier asks for the storyboard's initial scene. The result may be null when the
// storyboard is not found, so callers check it or pass it to push(), which does.
UIViewControllerRef myMenuScene(const std::string& storyboard, const std::string& identifier) {
    auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
    if (!board) return nullptr;
    return identifier.empty() ? board->instantiateInitialViewController() : board->instantiateViewControllerWithIdentifier(identifier);
}

}  // namespace

// Null for section 0, which has no menu rows, and for a row outside its group; the cell code then
// returns the cell unfilled.
const KLMyMenuController::MenuRow* KLMyMenuController::menuRow(NSInteger section, NSInteger row) {
    if (section == 1 && row >= 0 && row < 5) return &kMyMenuFirstGroup[row];
    if (section == 2 && row >= 0 && row < 3) return &kMyMenuSecondGroup[row];
    return nullptr;
}

// Only role 2 with state 0 gets the text. Role 2 with state 3, or role 1 with state 0, gives "",
// which hides the label.
std::string KLMyMenuController::certificationLabel(long role, long verifiedState) {
    return role == 2 && verifiedState == 0 ? "未认证" : "";
}

// A colour of "0" counts as no colour, so a record holding only that is still empty. One filled
// field is enough to make it not empty, for instance a plate alone.
bool KLMyMenuController::carInfoIsEmpty(const DriverEntity* driver) {
    if (!driver) return true;
    const bool noColour = driver->carColor.empty() || driver->carColor == "0";
    return driver->carTypeName.empty() && noColour && driver->carPlate.empty();
}

// Defaults to 1 when nothing was stored, instead of the 0 a plain integer read would give.
// KLAddressController stores 2 here after a successful save.
long KLMyMenuController::reviewsRole() {
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey("role_type");
    return stored.isNothing() || stored.isNil() ? 1 : static_cast<long>(stored.integerValue());
}

void KLMyMenuController::awakeFromNib() {
    KLBaseController::awakeFromNib();
    UITabBarItem_Artwork::setTitleAndImages(tabBarItem(), "我的", "b1_bottom_of_my", "b1_bottom_of_my_orange");
}

// Subscribes to the dot updates, builds the table with its three kinds of row and loads it once.
// The cells are registered here because the cell code dequeues them by identifier and does not
// create any itself.
void KLMyMenuController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // Subscribed before the table exists, which is why redotUpdate checks for it.
    KLReddotInfo::shareInfo()->on(kReddotUpdateEvent, self<NSObject>(), SEL("redotUpdate", &KLMyMenuController::redotUpdate));
    setNavgation();
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    setHideNavigationBar(false);
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableView_->registerClassForCellReuseIdentifier(platform::ClassRegistry::classNamed("KLHeadCell"), KLHeadCell::kReuseIdentifier);
    tableView_->registerClassForCellReuseIdentifier(platform::ClassRegistry::classNamed("KLMenuCell"), KLMenuCell::kReuseIdentifier);
    tableView_->registerNibForCellReuseIdentifier(KLPersonalHomePageInfoCell::kNibName, kStatisticsIdentifier);
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, content->bounds().size.width, 15));
    footer->setBackgroundColor(KLPalette::pageBackground());
    tableView_->setTableFooterView(footer);
    tableView_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
    tableView_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    content->addSubview(tableView_);
    // The first load, made once data source and delegate are set.
    redotUpdate();
}

// Layout can run before viewDidLoad has made the table, hence the check. The inset is worked out
// after the new frame is set, because the overlap depends on where the table lies.
void KLMyMenuController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    if (!tableView_) return;
    tableView_->setFrame(contentView()->bounds());
    // Its end clear of the tab bar, by the bar's height where it covers the list.
    tableView_->setContentInset(UIEdgeInsetsMake(0, 0, tabBarOverlap(tableView_), 0));
}

void KLMyMenuController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView(kMyMenuPageName);
}

void KLMyMenuController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(kMyMenuPageName);
}

void KLMyMenuController::setNavgation() {
    setTitle("我的");
    tabBarItem()->setImage(UIImage::imageNamed("b1_bottom_of_my"));
    ZBNavigationController::setNavigationBarRightItemWithTitle("联系客服", self<UIViewController>(),
                                                              SEL("rigthItemClick", &KLMyMenuController::rigthItemClick));
}

// Reloads the whole table instead of single rows, since dots can sit on the head row as well as on
// the wallet row. The head row is filled anew from the current user on the way.
void KLMyMenuController::redotUpdate() {
    if (tableView_) tableView_->reloadData();
}

// Does nothing without a screen or a navigation controller, so callers can pass on a scene lookup
// that may have given null.
void KLMyMenuController::push(const UIViewControllerRef& screen) {
    if (auto navigation = navigationController(); screen && navigation) navigation->pushViewController(screen, true);
}

// Customer service needs a login too, the same as the menu rows.
void KLMyMenuController::rigthItemClick() {
    if (!KLAuth::isLoggedIn()) return goLogin();
    auto chooser = alloc<KLServerChooseViewController>();
    chooser->init();
    push(chooser);
}

// Presented modally, not pushed, so the tab stays as it was underneath.
void KLMyMenuController::goLogin() {
    if (auto login = myMenuScene(KLAccountFlow::kStoryboardName, "")) presentViewController(login, true);
}

// No user and a user without a driver record both count as empty.
bool KLMyMenuController::carInfoIsEmpty() const {
    auto user = GlobalObj::userInfoEntity();
    return carInfoIsEmpty(user ? user->driverInfo.get() : nullptr);
}

// Makes a new screen on each call and keeps it in carInfoVC_, replacing the previous one.
void KLMyMenuController::loadCarInfoView() {
    carInfoVC_ = KLScreenNames::scene(KLScreenNames::kCarInfo);
    push(carInfoVC_);
}

// Opens the reviews about the current user. Role, user and direction are set before the push, so
// the screen has them when it loads its view.
void KLMyMenuController::openReviews() {
    auto reviews = std::dynamic_pointer_cast<KLAllJudgementsViewController>(KLScreenNames::scene(KLScreenNames::kReviewsOfUser));
    if (!reviews) return;
    reviews->setCurrentRole(reviewsRole());
    reviews->setUserCid(KLAuth::userCid().value_or(""));
    reviews->setIsJudgingMe(true);
    push(reviews);
}

// Chooses one of three screens: the certified car when allVerified is 3, the car information when
// some of it is already filled in, and the editor when there is none. The order matters, as a
// certified driver also has car information and would otherwise land on the second.
void KLMyMenuController::openCertification() {
    auto user = GlobalObj::userInfoEntity();
    // A plain pointer into the record; the local user keeps it alive for the length of the method.
    const DriverEntity* driver = user ? user->driverInfo.get() : nullptr;
    if (driver && driver->allVerified == 3) return push(KLScreenNames::scene(KLScreenNames::kCertifiedCar));
    if (!carInfoIsEmpty()) return loadCarInfoView();
    auto editor = std::dynamic_pointer_cast<KLCarInfoEditController>(KLScreenNames::scene(KLScreenNames::kCarInfoEditor));
    if (!editor) return;
    // The information screen is made in advance and given to the editor as its next one.
    carInfoVC_ = KLScreenNames::scene(KLScreenNames::kCarInfo);
    editor->setNext(carInfoVC_);
    push(editor);
}

// The flags behind the wallet dot are cleared one per visit: with both set, the first tap clears
// the account's and the second the coupon's. The dot itself is switched off each time, whichever
// flag was cleared.
void KLMyMenuController::openWallet() {
    auto flags = BookRedNoticeEntity::sharedInstance();
    // One flag per tap: the account first.
    if (flags->account()) {
        flags->setAccount(false);
    } else {
        flags->setCoupon(false);
    }
    push(KLScreenNames::scene(KLScreenNames::kWallet));
    KLReddotInfo::shareInfo()->setUserWallet(false);
}

// The address is set before the push, so the page already has it when its view loads.
void KLMyMenuController::openWebPage(const std::string& address) {
    auto page = std::dynamic_pointer_cast<KLWebViewController>(myMenuScene(KLWebViewController::kStoryboardName, ""));
    if (!page) return;
    page->setWebUrl(address);
    push(page);
}

std::optional<NSInteger> KLMyMenuController::numberOfSectionsInTableView(const UITableViewRef&) { return 3; }

NSInteger KLMyMenuController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    // Section 0 holds the head and statistics rows; 5 and 3 must match the menu tables above, or
    // menuRow gives null for the extra rows.
    static constexpr NSInteger kRows[] = {2, 5, 3};
    return section >= 0 && section < 3 ? kRows[section] : 0;
}

// Fills one row according to its section and row. Rows are reused, so everything that differs
// between them, dots and hidden labels included, is set on each call and not only where it
// applies.
UITableViewCellRef KLMyMenuController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    auto dots = KLReddotInfo::shareInfo();
    if (indexPath.section() == 0 && indexPath.row() == 0) {
        auto cell = tableView->dequeueReusableCellWithIdentifier(KLHeadCell::kReuseIdentifier, indexPath);
        if (auto head = std::dynamic_pointer_cast<KLHeadCell>(cell)) {
            head->setHasHighlighted(true);
            head->configHeadCell();
            UIView_Reddot::setPosition(head, 3);
            UIView_Reddot::setOffsetX(head, -30);
            UIView_Reddot::setShowReddot(head, dots->showMaterialEdit());
        }
        return cell;
    }
    if (indexPath.section() == 0) {
        auto cell = tableView->dequeueReusableCellWithIdentifier(kStatisticsIdentifier, indexPath);
        if (auto statistics = std::dynamic_pointer_cast<KLPersonalHomePageInfoCell>(cell)) {
            statistics->getInfo();
            statistics->setHasHighlighted(false);
        }
        return cell;
    }
    auto cell = tableView->dequeueReusableCellWithIdentifier(KLMenuCell::kReuseIdentifier, indexPath);
    auto menu = std::dynamic_pointer_cast<KLMenuCell>(cell);
    // The row is looked up before anything is filled in; without an entry, or with a cell of
    // another class, the cell is returned as it came.
    const MenuRow* row = menuRow(indexPath.section(), indexPath.row());
    if (!menu || !row) return cell;
    menu->menuIcon()->setImage(UIImage::imageNamed(row->icon));
    menu->titleLab()->setText(row->title);
    menu->setHasHighlighted(true);
    std::string accessory = row->accessory ? row->accessory : "";
    if (indexPath.section() == 1 && indexPath.row() == 2) {
        // Read here, on the main thread, and set at once: the row may be reused for another.
        auto user = GlobalObj::userInfoEntity();
        // A user without a driver record counts as state 0, so role 2 still reads "未认证". Without a
        // user the text stays empty, as this row has no fixed one.
        if (user) accessory = certificationLabel(static_cast<long>(user->roleInitial), user->driverInfo ? user->driverInfo->allVerified : 0);
    }
    menu->accessoryLabel()->setHidden(accessory.empty());
    menu->accessoryLabel()->setText(accessory);
    UIView_Reddot::setPosition(menu->titleLab(), 2);
    const bool walletRow = indexPath.section() == 1 && indexPath.row() == 3;
    // Called for every menu row, not only the wallet's, so that a reused row loses a dot it
    // carried before.
    UIView_Reddot::setShowReddot(menu->titleLab(), walletRow && dots->userWallet());
    menu->contentView()->setBackgroundColor(UIColor::clearColor());
    return cell;
}

std::optional<CGFloat> KLMyMenuController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    if (indexPath.section() == 0) return indexPath.row() == 0 ? kHeadRowHeight : kStatisticsRowHeight;
    return kMenuRowHeight;
}

// Must agree with the strip's height in tableViewViewForHeaderInSection; both use kSectionGap.
std::optional<CGFloat> KLMyMenuController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    return section == 0 ? 0 : kSectionGap;
}

std::optional<UIViewRef> KLMyMenuController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) {
    // The first section has a header height of 0, so there is nothing to draw.
    if (section == 0) return UIViewRef();
    auto strip = alloc<UIView>();
    strip->initWithFrame(CGRectMake(0, 0, tableView->bounds().size.width, kSectionGap));
    strip->setBackgroundColor(KLPalette::pageBackground());
    return strip;
}

// Drops the highlight first, then sends the tap to its screen. Without a login each row except the
// statistics one leads to the login screen, the settings row included.
void KLMyMenuController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The statistics row does nothing itself, and this comes before the login check so that
    // tapping it logged out does not open the login.
    if (indexPath.section() == 0 && indexPath.row() == 1) return;
    if (!KLAuth::isLoggedIn()) return goLogin();
    auto dots = KLReddotInfo::shareInfo();
    // Packs section and row into one number: section 1, row 3 gives 13, the wallet. The codes stay
    // distinct as long as no section has more than ten rows.
    switch (indexPath.section() * 10 + indexPath.row()) {
        case 0: {
            auto home = alloc<KLPersonalHomePageController>();
            home->init();
            return push(home);
        }
        case 10: {
            return push(ScreenOpening::controllerOfClass(KLScreenNames::kMyPosts));
        }
        case 11: return openReviews();
        case 12: return openCertification();
        case 13: return openWallet();
        case 14: {
            auto coupons = alloc<KLDiscountViewController>();
            coupons->initWithIsFromMenu(true);
            return push(coupons);
        }
        case 20: {
            // The flag is cleared on the tap itself, before the page has loaded; the invitation
            // below works the same way.
            dots->setUserPoints(false);
            std::string host = KLServerConfig::WebHost();
            // One trailing slash is dropped because the path brings its own; otherwise a host
            // ending in "/" would give "//app/jifen".
            if (!host.empty() && host.back() == '/') host.pop_back();
            return openWebPage(host + "/app/jifen");
        }
        case 21: {
            dots->setInvited(false);
            auto user = GlobalObj::userInfoEntity();
            // Here the path has no leading slash, so the host text has to end with one. Without a
            // user the address ends in an empty cid.
            return openWebPage(KLServerConfig::ApiHost() + "H5/Invite/index/encrypted_cid/" + (user ? user->cid : std::string()));
        }
        case 22: return push(myMenuScene("Setting", ""));
        default: return;
    }
}
