/*
 * Fills in the base home's hooks for a driver and adds a section of published routes.
 * homeInfoUpdated is the hub: it reloads the entrances, fetches or clears the orders and the
 * routes, and schedules the red dots. Replies land in orders_ (through takeOrders) and routes_,
 * which the table callbacks read, so a table reload follows each change. authStatus boils the home
 * information down to one number that decides whether the banner row exists, what it says and
 * where its tap leads. Certification runs from bannerTapped, through the agreement dialog when one
 * is needed, to goValidate, which picks the screen.
 */
#include "home/KLDriverHomeController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/api/KLServerConfig.h"
#include "core/model/BasicRouteEntity.h"
#include "core/model/DriverComplaintEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/util/ScreenOpening.h"
#include "home/KLHomeCell.h"
#include "home/KLHomeEntranceView.h"
#include "home/KLMyRouteCell.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/web/UIWebView.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLScreenNames.h"
#include "shell/links/KLTripRow.h"
#include "shell/push/KLDriverPushInfo.h"
#include "shell/routing/KLServerLinks.h"
#include "ui/UIView+Reddot.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLDriverHomeController) {}

namespace {

constexpr const char* kDriverOrderCell = "order";
constexpr const char* kDriverRouteCell = "route";
// The base home owns sections 0 to 4, so the routes take the next index, and
// numberOfSectionsInTableView must stay one above it (6).
constexpr NSInteger kRouteSection = 5;

// Reads the home information afresh on every call and returns a copy. A missing key or a value
// that is not an array gives an empty list, so callers can count and index without a check.
ValueArray driverHomeList(const char* key) {
    const Value value = KLHomeInfo::sharedInfo()->valueForKey(key);
    return value.array() ? *value.array() : ValueArray{};
}

// Drops list items that are not dictionaries, so a malformed entry never takes up a route row.
std::vector<ValueDictionary> dictionariesOf(const Value& list) {
    std::vector<ValueDictionary> out;
    if (!list.array()) return out;
    for (const Value& item : *list.array()) {
        if (auto d = item.dictionary()) out.push_back(*d);
    }
    return out;
}

}  // namespace

void KLDriverHomeController::viewDidLoad() {
    // Set before the base's viewDidLoad, so that whatever it does for the role already sees 2 and
    // not the default 1.
    role_ = 2;
    KLBaseHomeController::viewDidLoad();
    tableView()->registerNibForCellReuseIdentifier(KLTripRow::kNibWithoutCarInfo, kDriverOrderCell);
    tableView()->registerNibForCellReuseIdentifier("KLMyRouteCell", kDriverRouteCell);
    // Needs the base's viewDidLoad to have run: this class never creates homeEntrances_ and uses
    // it here without a null check.
    homeEntrances_->loadEntrances(KLEntrance::entrancesForKey("home_page_config_d"));
    // Later counter changes arrive through "update"; the direct call after it shows the counts
    // that are already there.
    KLDriverPushInfo::sharedInfo()->on("update", self<NSObject>(), SEL("updateReddot", &KLDriverHomeController::updateReddot));
    updateReddot();
}

void KLDriverHomeController::viewWillAppear(bool animated) {
    KLBaseHomeController::viewWillAppear(animated);
    // Paired with the endLogPageView in viewDidDisappear: both must use the same page name for the
    // visit to be closed.
    UsageAnalytics::primary()->beginLogPageView("Driver");
}

void KLDriverHomeController::viewDidDisappear(bool animated) {
    KLBaseHomeController::viewDidDisappear(animated);
    UsageAnalytics::primary()->endLogPageView("Driver");
}

void KLDriverHomeController::homeInfoUpdated() {
    KLBaseHomeController::homeInfoUpdated();
    homeEntrances_->loadEntrances(KLEntrance::entrancesForKey("home_page_config_d"));
    // The count decides whether a request is worth sending. With none to do, the reply still on
    // its way is forgotten first; otherwise it could land after the reset and bring the old orders
    // back.
    const Value count = KLHomeInfo::sharedInfo()->valueForKey("driver_todo_count");
    if (!count.isNil() && count.integerValue() > 0) {
        if (KLAuth::isLoggedIn()) fetchDriverOrders();
    } else {
        ordersReplies_.forget();
        orders_.reset();
        tableView()->reloadData();
    }
    if (KLAuth::isLoggedIn()) {
        fetchDriverRoutes();
    } else {
        // Routes of a user no longer logged in are not shown.
        routesReplies_.forget();
        routes_.reset();
        tableView()->reloadData();
    }
    std::weak_ptr<KLDriverHomeController> weak = weakSelf<KLDriverHomeController>();
    // Sets the dots once more after 0.3 s (300,000,000 ns) on the main queue. The weak pointer
    // keeps the timer from holding the home alive, and a home gone by then is skipped.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kReddotDelay * 1e9)), dispatch_get_main_queue(), [weak] {
        if (auto self = weak.lock()) self->updateReddot();
    });
}

void KLDriverHomeController::fetchDriverOrders() {
    // The cid is captured with the request and compared again in the reply, so an answer asked for
    // by one user is not shown after a logout or a change of user.
    const std::string cid = KLAuth::userCid().value_or("");
    ValueDictionary params{{"user_cid", cid}, {"filter_by", "in_pregress"}, {"page", 1}, {"page_size", 20}};
    std::weak_ptr<KLDriverHomeController> weak = weakSelf<KLDriverHomeController>();
    KLPhpClient::request("/BookingDriver/getRideOrderList", params, ordersReplies_.newestOnly([weak, cid](const NSErrorPtr&, const std::optional<Json>& reply) {
        auto self = weak.lock();
        // A request that brought no reply leaves the orders already shown in place. A reply whose
        // "list" is not an array does pass this line and empties them.
        if (!self || !reply || !KLAuth::isLoggedIn() || KLAuth::userCid().value_or("") != cid) return;
        const Value answer = Value::fromJson(*reply);
        // takeOrders sorts the list, which hasActiveOrder relies on when it looks at the first
        // order alone. The reload must come after it, since the active state changes which
        // sections have rows.
        self->takeOrders(answer["list"].array() ? *answer["list"].array() : ValueArray{});
        self->tableView()->reloadData();
    }), [](const NSErrorPtr&, const std::optional<Json>&) {});
}

// Works like fetchDriverOrders, with the same user check and its own NewestReply, so routes and
// orders never cancel each other's replies. It asks for the first page only, so at most 20 routes
// are requested.
void KLDriverHomeController::fetchDriverRoutes() {
    const std::string cid = KLAuth::userCid().value_or("");
    ValueDictionary params{{"user_cid", cid}, {"page", 1}, {"page_size", 20}};
    std::weak_ptr<KLDriverHomeController> weak = weakSelf<KLDriverHomeController>();
    KLPhpClient::request("/Route/getRouteList", params, routesReplies_.newestOnly([weak, cid](const NSErrorPtr&, const std::optional<Json>& reply) {
        auto self = weak.lock();
        if (!self || !reply || !KLAuth::isLoggedIn() || KLAuth::userCid().value_or("") != cid) return;
        const Value answer = Value::fromJson(*reply);
        std::vector<ValueDictionary> routes = dictionariesOf(answer["list"]);
        // Earliest start first. A route without a readable start counts as 0 and so goes to the
        // top, and routes with equal starts keep the server's order.
        std::stable_sort(routes.begin(), routes.end(), [](const ValueDictionary& a, const ValueDictionary& b) {
            return planStartSeconds(Value(a)).value_or(0) < planStartSeconds(Value(b)).value_or(0);
        });
        self->routes_ = routes;
        // The push counters get the same sorted routes as the table, so that their search counts
        // can follow the routes now published.
        ValueArray list;
        for (const auto& route : routes) list.push_back(Value(route));
        KLDriverPushInfo::sharedInfo()->syncRouteSearchByRoutes(list);
        self->tableView()->reloadData();
    }), [](const NSErrorPtr&, const std::optional<Json>&) {});
}

// ---- Status

long KLDriverHomeController::authStatus() const {
    auto info = KLHomeInfo::sharedInfo();
    const long verified = info->valueForKey("driver_allVerified").integerValue();
    if (verified != 3) return verified;
    if (info->valueForKey("driver_account_status").integerValue() == 2) {
        return 5 + info->valueForKey("driver_complaint")["state"].integerValue();
    }
    return 3 + KLUser::currentUser()->driverInfo()["rep_driver_lic_enable"].integerValue();
}

// The text for a number from authStatus. 3 has none because the banner row is absent then. Numbers
// without a case of their own, such as 8, read like 5, which fits bannerTapped sending everything
// from 5 up to the appeal.
std::string KLDriverHomeController::authString(long status) {
    switch (status) {
        case 0: return "您还不能抢单，马上去认证！";
        case 1: return "您的认证正在审核中";
        case 2: return "您没有通过车主认证，请调整后重新提交";
        case 3: return "";
        case 4: return "驾驶证即将过期";
        case 5: return "账号异常！点击这里进行申诉";
        case 6: return "申诉提交成功！等待处理中";
        case 7: return "小可洛给您反馈了，赶紧看看";
        case 11: return "申诉失败！";
        default: return "账号异常！点击这里进行申诉";
    }
}

// Looks at the first order alone, which works because takeOrders puts "replied" orders in front: a
// "paid" one is first only when no order is "replied". The window reaches both ways, so a paid
// order starting in 50 minutes (3000 s) or begun 50 minutes ago is active, while one exactly 3600
// s away is not. Without a readable start only "replied" counts.
bool KLDriverHomeController::hasActiveOrder() const {
    if (!orders_ || orders_->empty()) return false;
    const ValueDictionary& first = orders_->front();
    const std::string status = first["status"].stringValue().value_or("");
    if (auto start = planStartSeconds(Value(first))) {
        if (std::fabs(*start - NSDate::date().timeIntervalSince1970()) < kActiveOrderWindow && status == "paid") return true;
    }
    return status == "replied";
}

// ---- Red dots

void KLDriverHomeController::updateReddot() {
    updateEntranceReddots();
    updateRoutesSearchingReddots();
}

void KLDriverHomeController::updateEntranceReddots() {
    auto counters = KLDriverPushInfo::sharedInfo();
    // Each entry carries its state, so a counter back at zero switches its dot off as well. An
    // entrance that the server's configuration does not contain has no cell and is skipped.
    const std::pair<const char*, bool> dots[] = {{"orderlist?type=1", counters->workCount() > 0},
                                                 {"orderlist?type=2", counters->homeCount() > 0},
                                                 {"follow?type=5", !counters->follows().empty()}};
    for (const auto& [fragment, on] : dots) {
        if (auto cell = homeEntrances_->cellForPath(fragment)) UIView_Reddot::setShowReddot(cell->textLabel(), on);
    }
}

void KLDriverHomeController::updateRoutesSearchingReddots() {
    // With no routes there is no dot to draw, and before the view is loaded there is no table to
    // touch.
    if (!routes_ || routes_->empty() || !isViewLoaded()) return;
    auto table = tableView();
    // Reloading a section the table does not have yet raises an exception in UIKit, hence the
    // check of the count. Only the routes are reloaded; their cells are configured again and pick
    // up the new state.
    if (table->numberOfSections() > kRouteSection) table->reloadSections({kRouteSection}, UITableViewRowAnimationNone);
}

// ---- Table

std::optional<NSInteger> KLDriverHomeController::numberOfSectionsInTableView(const UITableViewRef&) { return 6; }

// The banner row exists only while something is left to tell the driver. The status is worked out
// on each call, so a table reload is enough to show or remove the row.
NSInteger KLDriverHomeController::firstSectionRows() const { return authStatus() != 3 ? 1 : 0; }

NSInteger KLDriverHomeController::adRows() const { return static_cast<NSInteger>(driverHomeList("onekey_ad_list_d").size()); }

NSInteger KLDriverHomeController::tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) {
    if (section == kRouteSection) return routes_ ? static_cast<NSInteger>(routes_->size()) : 0;
    return KLBaseHomeController::tableViewNumberOfRowsInSection(tableView, section);
}

UITableViewCellRef KLDriverHomeController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (indexPath.section() != kRouteSection) return KLBaseHomeController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    auto cell = tableView->dequeueReusableCellWithIdentifier(kDriverRouteCell);
    const auto row = static_cast<std::size_t>(indexPath.row());
    // The bounds check covers a row asked for after routes_ was cleared or became shorter: the
    // cell then comes back unconfigured instead of reading past the end.
    if (auto routeCell = std::dynamic_pointer_cast<KLMyRouteCell>(cell); routeCell && routes_ && row < routes_->size()) {
        routeCell->configWithRouteEntity(BasicRouteEntity::fromDictionary(Value((*routes_)[row]).toJson()));
    }
    return cell;
}

std::optional<CGFloat> KLDriverHomeController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (indexPath.section() == kRouteSection) return 85;
    return KLBaseHomeController::tableViewHeightForRowAtIndexPath(tableView, indexPath);
}

// Serves two sections: 3 holds the ads, and what else arrives here is the banner. The ads are read
// again for each cell, so the list may have become shorter since the rows were counted; a plain
// home cell fills such a row.
UITableViewCellRef KLDriverHomeController::cellForOwnRow(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (indexPath.section() == 3) {
        const ValueArray ads = driverHomeList("onekey_ad_list_d");
        const auto row = static_cast<std::size_t>(indexPath.row());
        return row < ads.size() ? adCell(tableView, ads[row]) : homeCell(tableView);
    }
    auto cell = homeCell(tableView);
    cell->txtLabel->setText(authString(authStatus()));
    cell->desLabel->setText("");
    cell->iconImage->setImage(UIImage::imageNamed("bi_icon_notice"));
    return cell;
}

UITableViewCellRef KLDriverHomeController::orderCell(const UITableViewRef& tableView, const ValueDictionary& order) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kDriverOrderCell);
    if (auto trip = std::dynamic_pointer_cast<KLTripRow>(cell)) trip->configWithRideItem(order, 2, false);
    return cell;
}

// The taps on this home's own rows. The ads and the routes are checked against their current
// length first, because either may have changed since the row was drawn.
void KLDriverHomeController::didSelectOwnRow(const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    switch (indexPath.section()) {
        case 0: return bannerTapped();
        case 3: {
            const ValueArray ads = driverHomeList("onekey_ad_list_d");
            if (row < ads.size()) openAd(ads[row]);
            return;
        }
        case kRouteSection: {
            if (!routes_ || row >= routes_->size()) return;
            const ValueDictionary& route = (*routes_)[row];
            const std::string routeId = route["id"].stringValue().value_or("");
            ValueDictionary arguments;
            arguments.set("type", Value(route["route_type"].integerValue()));
            arguments.set("routeId", Value(routeId));
            if (auto searching = ScreenOpening::controllerOfClass(KLScreenNames::kRouteSearchingList, arguments)) push(searching);
            // Clears the count of this one route, whether or not the list screen could be made.
            KLDriverPushInfo::sharedInfo()->clearRouteSearchCountByRouteId(routeId);
            return;
        }
        default: return;
    }
}

// Does nothing for a null controller or when no navigation is found, so callers may pass a scene
// without checking it.
void KLDriverHomeController::push(const UIViewControllerRef& controller) {
    // The home is a child of the container: the container's navigation pushes.
    auto navigation = navigationController();
    if (!navigation && parentViewController()) navigation = parentViewController()->navigationController();
    if (controller && navigation) navigation->pushViewController(controller, true);
}

// Leads on by the number from authStatus: 0, 1 and 2 belong to certification, 4 opens the licence
// link and 5 or more the appeal. At 0 the agreement comes first only if the profile is there and
// its flag is not "Y"; a flag that is absent also counts as not agreed, while a missing profile
// goes straight to goValidate.
void KLDriverHomeController::bannerTapped() {
    const long status = authStatus();
    if (status == 0) {
        auto profile = KLUser::currentUser()->profileInfo();
        if (!profile.dictionary() || profile["driver_booking_ride_enabled"].stringValue() == std::optional<std::string>("Y")) return goValidate();
        return showAgreement();
    }
    if (status == 3) return;
    if (status == 4) {
        KLServerLinks::openThroughApplication("kelorusomi://license");
        return;
    }
    if (status >= 5) return openAppeal();
    goValidate();
}

// Without a complaint on record the rules scene opens, otherwise the scene showing the complaint.
// "driver_complaint" is set on either one before the push, with a null record when there is none.
void KLDriverHomeController::openAppeal() {
    const Value complaint = KLHomeInfo::sharedInfo()->valueForKey("driver_complaint");
    auto screen = KLScreenNames::scene(complaint.isNil() ? KLScreenNames::kAppealRules : KLScreenNames::kAppealInfo);
    if (!screen) return;
    const Json json = complaint.isNil() ? Json() : complaint.toJson();
    // A record whose amounts fail the money check is refused: the screen gets none.
    auto record = complaint.isNil() ? nullptr : DriverComplaintEntity::fromDictionary(json);
    screen->setValueForKey(Value(record), "driver_complaint");
    push(screen);
}

void KLDriverHomeController::showAgreement() {
    // Trailing slashes are cut off so that the path joins with exactly one: a host ending in "//"
    // gives the same address as one ending in none.
    std::string host = KLServerConfig::WebHost();
    while (!host.empty() && host.back() == '/') host.pop_back();
    auto web = alloc<UIWebView>();
    web->initWithFrame(CGRectMake(0, 0, 270, 350));
    web->setScalesPageToFit(true);
    if (auto url = NSURL::URLWithString(host + "/static" + "/h5/zhuanche/driver_intro.html")) {
        web->loadRequest(NSURLRequest::requestWithURL(url));
    }
    // Kept in a member so that agreementAlert() can hand it out. The tag set next is what
    // alertDissmissedBy recognises the dialog by.
    agreementAlert_ = alloc<KLAlertView>();
    agreementAlert_->setTag(kAgreementAlertTag);
    agreementAlert_->setTitle("车主认证说明");
    agreementAlert_->setCancelText("下次再说");
    agreementAlert_->setConfirmText("同意");
    agreementAlert_->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<NSObject>()));
    agreementAlert_->setCustomContentView(web);
    agreementAlert_->show();
}

// Only index 1 of the tagged dialog counts as consent; another button or another alert ends here
// without a request.
void KLDriverHomeController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (!alert || alert->tag() != kAgreementAlertTag || index != 1) return;
    UsageAnalytics::primary()->event("taxi_driver_agree");
    std::weak_ptr<KLDriverHomeController> weak = weakSelf<KLDriverHomeController>();
    KLPhpClient::request("/User/enableDriverBookingRide", ValueDictionary{{"user_cid", KLAuth::userCid().value_or("")}},
                         [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
                             auto self = weak.lock();
                             if (!self || !reply) return;
                             // Only code 0 moves on to certification, after starting a sync of the
                             // user whose profile bannerTapped reads. With another code the driver
                             // stays on the home and sees the server's message, if it has one.
                             if (ServerReply::code(*reply) == std::optional<std::int32_t>(0)) {
                                 KLUser::currentUser()->sync();
                                 self->goValidate();
                             } else if (auto message = ServerReply::message(*reply); message && !message->empty()) {
                                 KLNotifyView::showMessage(*message);
                             }
                         });
}

// Picks the screen by how far the driver has come: verified (3) opens the certified car, car
// details already entered open their page, and otherwise the editor comes first. A missing user or
// driver record counts as no details and leads to the editor.
void KLDriverHomeController::goValidate() {
    auto user = GlobalObj::userInfoEntity();
    auto driver = user ? user->driverInfo : nullptr;
    if (driver && driver->allVerified == 3) {
        return push(KLScreenNames::scene(KLScreenNames::kCertifiedCar));
    }
    if (!carInfoIsEmpty()) return loadCarInfoView();
    if (!platform::storyboardExists(KLScreenNames::kCarInfo.storyboard)) return;
    auto edit = KLScreenNames::scene(KLScreenNames::kCarInfoEditor);
    // The details page is made in advance and handed to the editor as its "next"; only the editor
    // is pushed here.
    carInfoVC_ = KLScreenNames::scene(KLScreenNames::kCarInfo);
    if (edit) edit->setValueForKey(Value(carInfoVC_), "next");
    push(edit);
}

void KLDriverHomeController::loadCarInfoView() {
    carInfoVC_ = KLScreenNames::scene(KLScreenNames::kCarInfo);
    push(carInfoVC_);
}

// One filled field among type, colour and plate is enough to count as not empty. The colour "0"
// stands for unset: no type, colour "0" and no plate is empty, but adding a plate makes it not
// empty.
bool KLDriverHomeController::carInfoIsEmpty() const {
    auto user = GlobalObj::userInfoEntity();
    auto driver = user ? user->driverInfo : nullptr;
    if (!driver) return true;
    if (!driver->carTypeName.empty()) return false;
    if (!driver->carColor.empty() && driver->carColor != "0") return false;
    return driver->carPlate.empty();
}
