/*
 * Runs the table shared by the home pages: a banner carousel as its header, then five sections for
 * the page's own rows, orders, entrances and ads. Showing the page or pulling it down asks for the
 * home information and the banners, and the replies refill the carousel or end the refresh. Orders
 * come in through takeOrders, which sorts them and sets the active order of the app shortcuts. Row
 * counts, cells, heights and taps each work out anew what a row is from orders_, expand_ and
 * hasActiveOrder, so these methods must agree with one another.
 */
#include "home/KLBaseHomeController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/api/NSString+Encoding.h"
#include "core/api/RequestOrigin.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/util/ScreenOpening.h"
#include "home/KLHomeCell.h"
#include "home/KLHomeController.h"
#include "home/KLHomeEntranceView.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/app/KLApplicationShortcuts.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLScreenNames.h"
#include "shell/routing/KLServerLinks.h"
#include "ui/KLSwitchControl.h"

KELO_CLASS(KLBaseHomeController) {}

namespace {

constexpr const char* kHomeCellIdentifier = "home";
constexpr const char* kFoldCellIdentifier = "expand";
constexpr const char* kHomeEntranceRowIdentifier = "entrance";
// The length of pull, in points, over which the parent's controls fade from full to nothing.
constexpr CGFloat kHomeNavFadeDistance = 60;

UIColorRef homeBackground() { return UIColor::colorWithRed(245.0 / 255, 245.0 / 255, 245.0 / 255, 1); }

// The fingerprint the carousel compares: the events' pretty text with sorted keys.
std::string eventListFingerprint(const ValueArray& list) {
    // Sorted keys keep the fingerprint the same when the server merely reorders the fields of an
    // event; a changed order of the events still counts as a change.
    return NSString_Encoding::md5String(platform::jsonPrettyString(Value(list).toJson(), true));
}

std::string orderStatus(const ValueDictionary& order) { return order["status"].stringValue().value_or(""); }

}  // namespace

void KLBaseHomeController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    auto table = tableView();
    const CGFloat width = table->bounds().size.width;
    adCarousel_ = alloc<KLCarouselView>();
    // A width of 320 gives a height of 170. resetNavbarColor later reads this height back as the
    // distance over which the bar fades in.
    adCarousel_->initWithFrame(CGRectMake(0, 0, width, width * 17 / 32));
    adCarousel_->setDataSource(std::dynamic_pointer_cast<KLCarouselDatasource>(self<NSObject>()));
    adCarousel_->setDelegate(std::dynamic_pointer_cast<KLCarouselDelegate>(self<NSObject>()));
    table->setTableHeaderView(adCarousel_);
    table->setBackgroundColor(homeBackground());
    table->registerNibForCellReuseIdentifier("KLHomeCell", kHomeCellIdentifier);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setContentOffset(CGPointZero);
    table->setShowsVerticalScrollIndicator(false);
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, width, 15));
    footer->setBackgroundColor(homeBackground());
    table->setTableFooterView(footer);
    // Built once and kept, since the entrance row puts this same view into its cell instead of
    // making one per cell.
    homeEntrances_ = alloc<KLHomeEntranceView>();
    homeEntrances_->initWithFrame(CGRectMake(0, 0, width, KLHomeEntranceView::kHomeGridHeight));
    homeEntrances_->setBackgroundColor(UIColor::whiteColor());
    auto info = KLHomeInfo::sharedInfo();
    // Both outcomes of a sync end in stopRefreshing, success by way of homeInfoUpdated. Without
    // the second handler a failed sync would not end the refresh from here.
    info->on(kHomeInfoUpdateEvent, self<NSObject>(), SEL("homeInfoUpdated", &KLBaseHomeController::homeInfoUpdated));
    info->on(kHomeInfoFailedEvent, self<NSObject>(), SEL("stopRefreshing", &KLBaseHomeController::stopRefreshing));
}

void KLBaseHomeController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    // The bar and buttons belong to the parent, so their alpha has to be derived again from this
    // table's offset when the page appears.
    resetNavbarColor();
    KLHomeInfo::sharedInfo()->sync();
    // The banners asked again on every showing are the app's own; a pull asks as the user.
    const RepeatedRequests::Background showing(RepeatedRequests::Kind::Refresh);
    // The marker above lives until the function returns, so it covers this request but not the
    // sync, which was started before it.
    reloadEventList();
}

// Does not end the refresh itself; that waits for one of the two home information events.
void KLBaseHomeController::startRefreshing() {
    KLHomeInfo::sharedInfo()->sync();
    reloadEventList();
}

void KLBaseHomeController::reloadEventList() {
    ValueDictionary params{{"role", role_}};
    // Logged out, the request goes without user_cid instead of with an empty one.
    if (KLAuth::isLoggedIn()) params.set("user_cid", KLAuth::userCid().value_or(""));
    // Held weakly so that a pending request does not keep a closed page alive.
    std::weak_ptr<KLBaseHomeController> weak = weakSelf<KLBaseHomeController>();
    KLPhpClient::request("/Menu/getSysEventList", params, eventReplies_.newestOnly([weak](const NSErrorPtr&, const std::optional<Json>& reply) {
        auto self = weak.lock();
        // With no reply the banners already shown stay.
        if (!self || !reply) return;
        const Value answer = Value::fromJson(*reply);
        // A reply without a list counts as an empty one, so it does clear the carousel.
        const ValueArray list = answer["list"].array() ? *answer["list"].array() : ValueArray{};
        // Skips the reload when nothing changed, which matters because the list is asked for on
        // each showing. While banners_ is unset the first reply goes through, even an empty one.
        if (self->banners_ && eventListFingerprint(*self->banners_) == eventListFingerprint(list)) return;
        self->banners_ = list;
        self->adCarousel_->reloadData();
    }), [](const NSErrorPtr&, const std::optional<Json>&) {});
}

void KLBaseHomeController::homeInfoUpdated() { stopRefreshing(); }

void KLBaseHomeController::resetNavbarColor() {
    auto parent = parentViewController();
    const CGFloat offset = tableView()->contentOffset().y;
    if (auto base = std::dynamic_pointer_cast<KLBaseController>(parent)) {
        const CGFloat carousel = adCarousel_ ? adCarousel_->bounds().size.height : 0;
        // Guards the division. With a carousel 170 high, an offset of 85 gives 0.5; the value is
        // not clamped here, so it can pass 1 or fall below 0.
        if (carousel > 0) base->navigationBar()->setAlpha(offset / carousel);
    }
    if (auto home = std::dynamic_pointer_cast<KLHomeController>(parent)) {
        // At rest the offset is 0 and alpha is 1. Pulled down by 30 it is (-30 + 60) / 60 = 0.5,
        // and by 60 it is 0, so the controls give way during a pull.
        const CGFloat alpha = (offset + kHomeNavFadeDistance) / kHomeNavFadeDistance;
        const UIViewRef controls[] = {home->switchControl(), home->settingButton(), home->popoverButton()};
        for (const UIViewRef& control : controls) {
            if (control) control->setAlpha(alpha);
        }
    }
}

void KLBaseHomeController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    KLRefreshTableController::scrollViewDidScroll(scrollView);
    // Scrolling in another view must not move the fade, which depends on the table's offset alone.
    if (scrollView == tableView()) resetNavbarColor();
}

// Expects 14 digits, so "20160801083000" is 08:30 on 1 August 2016. A missing or unreadable time
// gives no value, leaving the choice of a fallback to the caller.
std::optional<double> KLBaseHomeController::planStartSeconds(const Value& order) {
    auto text = order["plan_start_time"].stringValue();
    if (!text) return std::nullopt;
    auto date = platform::dateFromString(*text, "yyyyMMddHHmmss");
    if (!date) return std::nullopt;
    return date->timeIntervalSince1970();
}

// Puts "replied" orders first and "onride" orders last, with all other statuses mixed between
// them; each group runs by start time. A replied order at 10:00, another at 08:00 and one on ride
// at 07:00 come out in just that order. Equal orders keep the server's sequence.
std::vector<ValueDictionary> KLBaseHomeController::sortedOrders(std::vector<ValueDictionary> orders) {
    auto earlier = [](const ValueDictionary& a, const ValueDictionary& b) {
        // An order without a readable time counts as 0 and so leads its group.
        return planStartSeconds(Value(a)).value_or(0) < planStartSeconds(Value(b)).value_or(0);
    };
    std::stable_sort(orders.begin(), orders.end(), [&](const ValueDictionary& a, const ValueDictionary& b) {
        const std::string sa = orderStatus(a), sb = orderStatus(b);
        // Must come before the status checks: two "replied" orders would otherwise each claim to
        // be before the other, and std::stable_sort requires a consistent order.
        if (sa == sb) return earlier(a, b);
        if (sa == "replied") return true;
        if (sb == "replied") return false;
        if (sa == "onride") return false;
        if (sb == "onride") return true;
        return earlier(a, b);
    });
    return orders;
}

void KLBaseHomeController::takeOrders(const ValueArray& list) {
    std::vector<ValueDictionary> orders;
    for (const Value& item : list) {
        // Items that are not dictionaries are dropped, so later code can read each order by key.
        if (auto order = item.dictionary()) orders.push_back(*order);
    }
    orders_ = sortedOrders(std::move(orders));
    // Relies on the sort above: the front order becomes the active one. An empty list passes no
    // order, which also keeps front() from being called on an empty vector.
    KLApplicationShortcuts::userShortcuts()->setActiveOrder(
        orders_->empty() ? std::nullopt : std::optional<ValueDictionary>(orders_->front()), static_cast<int>(role_));
}

// ---- Carousel

long KLBaseHomeController::numberOfPage(const std::shared_ptr<KLCarouselView>&) {
    return banners_ ? static_cast<long>(banners_->size()) : 0;
}

std::string KLBaseHomeController::imageOfCarouselAtIndex(const std::shared_ptr<KLCarouselView>&, long index) {
    // Without banners, or with an index outside the list, the answer is an empty string instead of
    // a read past the end.
    if (!banners_ || index < 0 || static_cast<std::size_t>(index) >= banners_->size()) return {};
    return (*banners_)[static_cast<std::size_t>(index)]["image_url"].stringValue().value_or("");
}

void KLBaseHomeController::caroselDidSelect(const std::shared_ptr<KLCarouselView>&, long index) {
    if (!banners_ || index < 0 || static_cast<std::size_t>(index) >= banners_->size()) return;
    KLServerLinks::openThroughApplication((*banners_)[static_cast<std::size_t>(index)]["url"].stringValue().value_or(""));
}

// ---- Sections

std::size_t KLBaseHomeController::shownOrderRows() const {
    // Up to one order is shown as it is. From two on, the fold decides: three orders give 1 row
    // folded and 3 unfolded.
    const std::size_t count = orders_ ? orders_->size() : 0;
    if (count < 2) return count;
    return expand_ ? count : 1;
}

std::optional<NSInteger> KLBaseHomeController::numberOfSectionsInTableView(const UITableViewRef&) { return 5; }

// Sections 1 and 4 are two places for the same orders: 1 while there is an active order, 4
// otherwise. Only one of them has rows at a time, and only section 1 can fold.
NSInteger KLBaseHomeController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    const std::size_t count = orders_ ? orders_->size() : 0;
    switch (section) {
        case 0: return firstSectionRows();
        case 1:
            if (!hasActiveOrder()) return 0;
            if (count < 2) return 2;
            // The 2 stands for the title and the fold row. Three orders give 3 rows folded and 5
            // unfolded.
            return static_cast<NSInteger>(shownOrderRows()) + 2;
        case 2: return 1;
        case 3: return adRows();
        // The title row stays when there are no orders, giving 0 + 1 = 1 row.
        case 4: return hasActiveOrder() ? 0 : static_cast<NSInteger>(count) + 1;
        default: return 0;
    }
}

std::shared_ptr<KLHomeCell> KLBaseHomeController::homeCell(const UITableViewRef& tableView) {
    auto cell = std::dynamic_pointer_cast<KLHomeCell>(tableView->dequeueReusableCellWithIdentifier(kHomeCellIdentifier));
    if (cell) {
        // Cells are reused between different kinds of rows, so these settings are put back each
        // time one is taken.
        cell->configNearbyFriendIcon({});
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    }
    return cell;
}

UITableViewCellRef KLBaseHomeController::orderTitleCell(const UITableViewRef& tableView) {
    auto cell = homeCell(tableView);
    cell->txtLabel->setText("我的订单");
    // Cleared because the same kind of cell also serves ads, whose description could still be in
    // it.
    cell->desLabel->setText("");
    cell->iconImage->setImage(UIImage::imageNamed("b1_icon_myorder"));
    return cell;
}

UITableViewCellRef KLBaseHomeController::foldCell(const UITableViewRef& tableView) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kFoldCellIdentifier);
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kFoldCellIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->textLabel()->setTextAlignment(NSTextAlignmentCenter);
        cell->textLabel()->setFont(UIFont::systemFontOfSize(14));
        cell->textLabel()->setTextColor(UIColor::colorWithRed(0.4, 0.4, 0.4, 1));
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
    // Set outside the creation block, because a reused cell may still carry the label from before
    // the last toggle.
    cell->textLabel()->setText(expand_ ? "收起" : "展开");
    return cell;
}

UITableViewCellRef KLBaseHomeController::adCell(const UITableViewRef& tableView, const Value& ad) {
    auto cell = homeCell(tableView);
    cell->txtLabel->setText(ad["title"].stringValue().value_or(""));
    cell->desLabel->setText(ad["description"].stringValue().value_or(""));
    cell->iconImage->setContentMode(UIViewContentModeScaleAspectFit);
    if (auto image = ad["image_url"].stringValue()) UIImageView_WebCache::setImageWithURL(cell->iconImage, *image);
    return cell;
}

void KLBaseHomeController::openAd(const Value& ad) {
    // An ad with a missing or empty link can be shown but does nothing when opened.
    if (auto link = ad["ad_url"].stringValue(); link && !link->empty()) KLServerLinks::openThroughApplication(*link);
}

UITableViewCellRef KLBaseHomeController::cellForOwnRow(const UITableViewRef& tableView, const NSIndexPath&) {
    return homeCell(tableView);
}

UITableViewCellRef KLBaseHomeController::orderCell(const UITableViewRef& tableView, const ValueDictionary&) { return homeCell(tableView); }

UITableViewCellRef KLBaseHomeController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    const NSInteger section = indexPath.section(), row = indexPath.row();
    if (section == 2) {
        auto cell = tableView->dequeueReusableCellWithIdentifier(kHomeEntranceRowIdentifier);
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kHomeEntranceRowIdentifier);
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        }
        // Adding a view that already has a superview moves it, so the single entrance view follows
        // whichever cell is in use; the check avoids adding it again to the same one.
        if (homeEntrances_->superview() != cell->contentView()) cell->contentView()->addSubview(homeEntrances_);
        return cell;
    }
    if (section == 1 || section == 4) {
        if (row == 0) return orderTitleCell(tableView);
        const std::size_t index = static_cast<std::size_t>(row - 1);
        // Row 0 is the title, so order n sits in row n + 1. With three orders folded, row 2 gives
        // index 1, which is not below 1 shown row, and becomes the fold cell. Unfolded, that
        // happens at row 4 with index 3.
        if (orders_ && index < orders_->size() && (section == 4 || index < shownOrderRows())) return orderCell(tableView, (*orders_)[index]);
        return foldCell(tableView);
    }
    return cellForOwnRow(tableView, indexPath);
}

std::optional<CGFloat> KLBaseHomeController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const NSInteger section = indexPath.section(), row = indexPath.row();
    if (section == 2) return KLHomeEntranceView::kHomeGridHeight;
    if ((section == 1 || section == 4) && row > 0) {
        const std::size_t index = static_cast<std::size_t>(row - 1);
        // The same test as for the cells. If the two drifted apart, a fold row could get an
        // order's height or the other way round.
        if (orders_ && index < orders_->size() && (section == 4 || index < shownOrderRows())) return orderRowHeight((*orders_)[index]);
    }
    return kHomeRowHeight;
}

std::optional<CGFloat> KLBaseHomeController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    switch (section) {
        case 2: return entranceHeaderHeight();
        case 3:
        case 4:
        case 5: return 5;
        // UIKit's grouped tables take a height of 0 as a request for the default, so a tiny value
        // is used to leave no visible header.
        default: return 0.01;
    }
}

std::optional<UIViewRef> KLBaseHomeController::tableViewViewForHeaderInSection(const UITableViewRef&, NSInteger) {
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectZero);
    header->setBackgroundColor(UIColor::clearColor());
    return UIViewRef(header);
}

// The flag has to flip before the reload, because the table then asks for the row count and
// expects the new one. Just section 1 is reloaded, as section 4 ignores the fold.
void KLBaseHomeController::toggleFold() {
    expand_ = !expand_;
    auto table = tableView();
    table->beginUpdates();
    table->reloadSections({1}, UITableViewRowAnimationAutomatic);
    table->endUpdates();
}

void KLBaseHomeController::openOrderList() {
    ValueDictionary arguments;
    arguments.set("role", Value(role_));
    // Opens the list at index 0 when there are orders to show and at index 1 when there are none.
    arguments.set("selectedIndex", Value(orders_ && !orders_->empty() ? 0 : 1));
    auto list = ScreenOpening::controllerOfClass(KLScreenNames::kMyOrderList, arguments);
    if (!list || !navigationController()) return;
    navigationController()->pushViewController(list, true);
}

void KLBaseHomeController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const NSInteger section = indexPath.section(), row = indexPath.row();
    // Sections 0 and 3 leave here, ahead of the login check, so any login they need is up to
    // didSelectOwnRow.
    if (section != 1 && section != 4 && section != 2) return didSelectOwnRow(indexPath);
    // Stands before the entrance check below, so a logged-out tap on the entrance row also leads
    // to the login when this page asks for one.
    if (orderTapsNeedLogin() && !KLAuth::isLoggedIn()) {
        KLServerLinks::openThroughApplication("kelorusomi://login");
        return;
    }
    if (section == 2) return;
    if (row == 0) return openOrderList();
    const std::size_t index = static_cast<std::size_t>(row - 1);
    // Repeats the row test used for cells and heights. In these two sections, what is neither the
    // title nor an order is the fold row, so the tap toggles it.
    const bool orderRow = orders_ && index < orders_->size() && (section == 4 || index < shownOrderRows());
    if (!orderRow) return toggleFold();
    auto order = KLLinks::orderScreen({.rideId = (*orders_)[index]["id"].stringValue().value_or(""), .role = role_});
    // Without an order screen or a navigation controller the tap ends here with no effect.
    if (!order || !navigationController()) return;
    navigationController()->pushViewController(order, true);
}
