/*
 * Fills the base home's table with the passenger's own rows and keeps the pending orders up to
 * date. The shared home information drives it: each update either starts an order request or
 * clears the orders, and the reply stores the list, sets the waiting flag and reloads the table.
 * The table methods keep no copies of ads or avatars but read the home information and the login
 * state whenever they are asked. Since these can change between two calls, row numbers are checked
 * against the current list before use.
 */
#include "home/KLPassengerHomeController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/util/ScreenOpening.h"
#include "home/KLHomeCell.h"
#include "home/KLHomeEntranceView.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLScreenNames.h"
#include "shell/links/KLTripRow.h"

KELO_CLASS(KLPassengerHomeController) {}

namespace {

constexpr const char* kPassengerOrderCell = "order";

// A missing value or one that is not an array gives an empty list, so callers can count and loop
// without a check. The result is a copy and stays valid if the home information changes.
ValueArray homeInfoList(const char* key) {
    const Value value = KLHomeInfo::sharedInfo()->valueForKey(key);
    return value.array() ? *value.array() : ValueArray{};
}

}  // namespace

void KLPassengerHomeController::viewDidLoad() {
    // The role is set before the base's viewDidLoad, so it is in place during the base's setup.
    // The table and the entrances are used after that call.
    role_ = 1;
    KLBaseHomeController::viewDidLoad();
    tableView()->registerNibForCellReuseIdentifier(KLTripRow::kNibWithCarInfo, kPassengerOrderCell);
    homeEntrances_->loadEntrances(KLEntrance::entrancesForKey("home_page_config_p"));
}

void KLPassengerHomeController::viewWillAppear(bool animated) {
    KLBaseHomeController::viewWillAppear(animated);
    // Paired with the end call in viewDidDisappear; both must use the same page name.
    UsageAnalytics::primary()->beginLogPageView("Passenger");
    // Logged out, a tap on the grid leads to the login like the other order rows.
    homeEntrances_->setUserInteractionEnabled(KLAuth::isLoggedIn());
}

void KLPassengerHomeController::viewDidDisappear(bool animated) {
    KLBaseHomeController::viewDidDisappear(animated);
    UsageAnalytics::primary()->endLogPageView("Passenger");
}

void KLPassengerHomeController::homeInfoUpdated() {
    KLBaseHomeController::homeInfoUpdated();
    auto info = KLHomeInfo::sharedInfo();
    // The flag is lowered first and raised again only by a reply whose first order is still
    // waiting. With no orders to fetch it therefore stays false.
    info->setHasWaitingOrder(false);
    // Repeated here because the login state can change while the home stays on screen, without
    // viewWillAppear running again.
    homeEntrances_->setUserInteractionEnabled(KLAuth::isLoggedIn());
    const Value count = info->valueForKey("passenger_todo_count_v3");
    if (!count.isNil() && count.integerValue() > 0) {
        if (KLAuth::isLoggedIn()) fetchOrders();
        return;
    }
    // Replies still under way are given up before the orders are cleared; otherwise a late one
    // could bring back a list that the count says is gone.
    ordersReplies_.forget();
    orders_.reset();
    tableView()->reloadData();
}

void KLPassengerHomeController::fetchOrders() {
    fetchCid_ = KLAuth::userCid().value_or("");
    // Asks for the first page only, so at most 20 pending orders are requested.
    ValueDictionary params{{"user_cid", fetchCid_}, {"filter_by", "todo"}, {"page", 1}, {"page_size", 20}};
    // The request holds the controller weakly: it does not keep a closed home alive, and a reply
    // that comes after it does nothing.
    std::weak_ptr<KLPassengerHomeController> weak = weakSelf<KLPassengerHomeController>();
    const std::string cid = fetchCid_;
    KLPhpClient::request("/BookingPassenger/getBookingRideList", params, ordersReplies_.newestOnly([weak, cid](const NSErrorPtr&, const std::optional<Json>& reply) {
        auto self = weak.lock();
        // A list of a user no longer logged in is dropped.
        if (!self || !reply || !KLAuth::isLoggedIn() || KLAuth::userCid().value_or("") != cid) return;
        const Value answer = Value::fromJson(*reply);
        // A reply without a list is handled as an empty one. This step must come before the next
        // line, which dereferences orders_.
        self->takeOrders(answer["list"].array() ? *answer["list"].array() : ValueArray{});
        // Comparing as an optional means that a missing status is simply not "new". Orders after
        // the first have no say.
        const bool waiting = !self->orders_->empty() && self->orders_->front()["status"].stringValue() == std::optional<std::string>("new");
        KLHomeInfo::sharedInfo()->setHasWaitingOrder(waiting);
        self->tableView()->reloadData();
    }), [](const NSErrorPtr&, const std::optional<Json>&) {});
}

// Judges the first order alone. A "paid" order that started 10 minutes ago is active, as is a
// "new" one due in 10 minutes, because the distance is taken without its sign. An order without a
// readable start time can be active only as "replied", which is accepted at any distance.
bool KLPassengerHomeController::hasActiveOrder() const {
    if (!orders_ || orders_->empty()) return false;
    const ValueDictionary& first = orders_->front();
    const std::string status = first["status"].stringValue().value_or("");
    if (auto start = planStartSeconds(Value(first))) {
        if (std::fabs(*start - NSDate::date().timeIntervalSince1970()) < kActiveOrderWindow && (status == "paid" || status == "new")) return true;
    }
    return status == "replied";
}

NSInteger KLPassengerHomeController::firstSectionRows() const { return KLAuth::isLoggedIn() ? 1 : 0; }

NSInteger KLPassengerHomeController::adRows() const { return static_cast<NSInteger>(homeInfoList("onekey_ad_list").size()); }

CGFloat KLPassengerHomeController::entranceHeaderHeight() const { return KLAuth::isLoggedIn() ? 10 : 0; }

UITableViewCellRef KLPassengerHomeController::cellForOwnRow(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (indexPath.section() == 3) {
        const ValueArray ads = homeInfoList("onekey_ad_list");
        const auto row = static_cast<std::size_t>(indexPath.row());
        // The ads are read afresh, so the list may be shorter than when the rows were counted. A
        // row past its end gets a plain home cell in place of an access outside the array.
        return row < ads.size() ? adCell(tableView, ads[row]) : homeCell(tableView);
    }
    auto cell = homeCell(tableView);
    cell->txtLabel->setText("附近出发的拼友");
    cell->desLabel->setText("");
    cell->iconImage->setImage(UIImage::imageNamed("icon_translation_together_friends"));
    std::vector<std::string> avatars;
    for (const Value& url : homeInfoList("nearby_user_avatars")) {
        // Entries that are not text are skipped, so the cell may get fewer pictures than the list
        // has entries.
        if (auto text = url.stringValue()) avatars.push_back(*text);
    }
    cell->configNearbyFriendIcon(avatars);
    return cell;
}

UITableViewCellRef KLPassengerHomeController::orderCell(const UITableViewRef& tableView, const ValueDictionary& order) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kPassengerOrderCell);
    if (auto trip = std::dynamic_pointer_cast<KLTripRow>(cell)) trip->configWithRideItem(order, 1, false);
    return cell;
}

CGFloat KLPassengerHomeController::orderRowHeight(const ValueDictionary& order) const {
    // The presence of the key decides the height, whatever its value.
    return KLTripRow::heightIfHasCarInfo(order.contains("driver_user_info"));
}

void KLPassengerHomeController::didSelectOwnRow(const NSIndexPath& indexPath) {
    if (indexPath.section() == 3) {
        const ValueArray ads = homeInfoList("onekey_ad_list");
        if (static_cast<std::size_t>(indexPath.row()) < ads.size()) openAd(ads[static_cast<std::size_t>(indexPath.row())]);
        return;
    }
    // Sections other than 0 and 3 have no action of their own here.
    if (indexPath.section() != 0) return;
    // Counted before the screen is looked up, so the tap is recorded even when no screen can be
    // opened.
    UsageAnalytics::primary()->event("p_nearby_outside");
    auto nearby = ScreenOpening::controllerOfClass(KLScreenNames::kPassengerNearbyOrder);
    if (nearby && navigationController()) navigationController()->pushViewController(nearby, true);
}
