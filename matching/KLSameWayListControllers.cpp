/*
 * Runs three list screens matched against the user's last ride: drivers' routes, passengers and
 * more drivers. Each screen makes its adapter on the first dataAdapter call and gives it the last
 * ride then, so the ride has to be set beforehand. The route and passenger screens build on their
 * base classes and add distances between the ends of the last ride and those of the listed item.
 * The driver screen lays out its own table, one section per driver, and acts as the delegate of
 * its rows to greet a driver or open a chat.
 */
#include "matching/KLSameWayListControllers.h"

#include <nlohmann/json.hpp>

#include "core/model/DriverEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserItemInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLBookOrderTableViewCell.h"
#include "matching/KLDriverRouteCell.h"
#include "matching/KLOrderListAdapters.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLOrderEntry.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLSameWayRouteListController) {}
KELO_CLASS(KLSameWayPassengerListController) {}
KELO_CLASS(KLSameWayDriverListController) {}

namespace {

// Gives the distance with one decimal: 3.46 km becomes "3.5km".
std::string sameWayKm(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    return NSString::stringWithFormat("%.1fkm", {ApplicationUtils::distanceByKmBetweenA(a, b)});
}

// Reads the point named by which ("start_point" or "end_point") from the record's route_info. A
// missing level gives nullopt, so the caller can skip the label instead of measuring from latitude
// 0, longitude 0.
std::optional<CLLocationCoordinate2D> sameWayRoutePoint(const Json* route, const char* which) {
    const Json* info = route ? platform::jsonMember(*route, "route_info") : nullptr;
    const Json* point = info ? platform::jsonMember(*info, which) : nullptr;
    if (!point || !point->is_object()) return std::nullopt;
    return CLLocationCoordinate2D{platform::doubleValue(*point, "latitude"), platform::doubleValue(*point, "longitude")};
}

// Converts the ride through JSON into a platform dictionary. The result is a copy, since the
// converted value is local; no ride, or a value that isn't a dictionary, gives nullopt.
std::optional<ValueDictionary> sameWayRideDictionary(const std::shared_ptr<RideEntity>& ride) {
    if (!ride) return std::nullopt;
    const Value value = Value::fromJson(ride->toDictionary());
    return value.dictionary() ? std::optional(*value.dictionary()) : std::nullopt;
}

// The selector is bound to KLBaseTableController::goBack, so the screen passed in must derive from
// that class even though the parameter type accepts any view controller.
void sameWayBackArrow(UIViewController& screen) {
    ZBNavigationController::setNavigationBarLeftItem(0, screen.self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
}

}  // namespace

// ---- Routes ----

std::shared_ptr<KLOrderListAdapter> KLSameWayRouteListController::dataAdapter() {
    // The ride is handed over only when the adapter is created; later calls return the same
    // adapter and don't pass it again.
    if (!adapter()) {
        auto routes = alloc<KLSameWayRouteListAdapter>();
        routes->setLastRideEntity(lastRideEntity_);
        setAdapter(routes);
    }
    return adapter();
}

void KLSameWayRouteListController::viewDidLoad() {
    // Set before the base's viewDidLoad so that its setup already runs with this type. The
    // passenger and driver screens keep the same order.
    setType(10);
    KLRouteListController::viewDidLoad();
    // Comes after the base's setup, so this arrow is the last left item put in place.
    sameWayBackArrow(*this);
}

// Compares start with start and end with end. The two ends are independent: if one lacks a point
// in the route or in the last ride, only that distance is left out.
void KLSameWayRouteListController::updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) {
    auto route = std::dynamic_pointer_cast<KLDriverRouteCell>(cell);
    if (!route || !lastRideEntity_) return;
    const Json* item = dataAdapter()->orderAtIndex(indexPath.row());
    if (auto start = sameWayRoutePoint(item, "start_point"); start && lastRideEntity_->from_poi)
        route->configStartDistance(sameWayKm(lastRideEntity_->from_poi->coordinate(), *start));
    if (auto end = sameWayRoutePoint(item, "end_point"); end && lastRideEntity_->to_poi)
        route->configEndDistanceEndBusiness(sameWayKm(lastRideEntity_->to_poi->coordinate(), *end), std::nullopt);
}

std::optional<ValueDictionary> KLSameWayRouteListController::fromRide() const { return sameWayRideDictionary(lastRideEntity_); }

// ---- Passengers ----

std::shared_ptr<KLOrderListAdapter> KLSameWayPassengerListController::dataAdapter() {
    if (!adapter()) {
        auto passengers = alloc<KLSameWayPassengerListAdapter>();
        passengers->setLastRideEntity(lastRideEntity_);
        setAdapter(passengers);
    }
    return adapter();
}

void KLSameWayPassengerListController::viewDidLoad() {
    setType(10);
    KLOrderListController::viewDidLoad();
    sameWayBackArrow(*this);
}

// Lets the base build the row, then adjusts it for this list. A cell of another class, or a row
// with no ride item, is returned as the base made it.
UITableViewCellRef KLSameWayPassengerListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                    const NSIndexPath& indexPath) {
    auto cell = KLOrderListController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    auto order = std::dynamic_pointer_cast<KLBookOrderTableViewCell>(cell);
    auto item = rideItemAtRow(indexPath.row());
    if (!order || !item) return cell;
    order->setOrderFromType(10);
    order->configPassengerStatusWithRide(*item);
    const auto& passenger = item->passenger_user_info;
    order->voiceIcon()->setHidden(!(passenger && passenger->voice_msg && !passenger->voice_msg->url.empty()));
    // For a ride that already has a driver, the tag gets 44 points plus a gap of 5, and the price
    // label carries the driver's name and car type instead.
    if (const auto& driver = item->driver_user_info) {
        order->setDriverTagConsW(44);
        order->setPriceTextToDriverTagLeading(5);
        order->driverTagLabel()->setHidden(false);
        order->priceTextLabel()->setText(driver->name + " " + (driver->driverinfo ? driver->driverinfo->carTypeName : std::string()));
    } else {
        // Rows are reused, so the tag has to be hidden and its width and gap set back to 0;
        // otherwise the price text would stay shifted to the right by the 49 points of an earlier
        // ride.
        order->driverTagLabel()->setHidden(true);
        order->setDriverTagConsW(0);
        order->setPriceTextToDriverTagLeading(0);
    }
    order->setEnabed(true);
    const bool roundTrip = item->tourism_info && !item->tourism_info->plan_return_time.empty();
    // The order of the tests matters: mride_price_info wins even when the ride also has a planned
    // return time, and the transport icon is what remains.
    order->togetherImageView()->setImage(
        UIImage::imageNamed(item->mride_price_info ? "icon_list_1+1" : roundTrip ? "icon_round_trip" : "icon_transport"));
    order->timeTypeImage()->setImage(UIImage::imageNamed(item->time_type == 1 ? "e12_icon_whenever" : "e12_icon_minutes"));
    return cell;
}

void KLSameWayPassengerListController::updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) {
    auto order = std::dynamic_pointer_cast<KLBookOrderTableViewCell>(cell);
    if (!order) return;
    // Everything is hidden first because the row may have shown another ride. A distance label
    // comes back only when both the item and the last ride have that point; the business button
    // stays hidden in this method.
    order->startAddrDistance()->setHidden(true);
    order->endAddrDistance()->setHidden(true);
    order->businessAddrBtn()->setHidden(true);
    for (const auto& label : {order->startAddrDistance(), order->endAddrDistance()}) {
        label->setBackgroundColor(UIColor::clearColor());
        label->layer()->setBorderWidth(0.5);
        label->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
        label->layer()->setCornerRadius(3);
    }
    auto item = rideItemAtRow(indexPath.row());
    // With no item or no last ride there is nothing to measure, and the labels stay hidden.
    if (!item || !lastRideEntity_) return;
    if (item->from_poi && lastRideEntity_->from_poi) {
        order->startAddrDistance()->setText(sameWayKm(item->from_poi->coordinate(), lastRideEntity_->from_poi->coordinate()));
        order->startAddrDistance()->setHidden(false);
    }
    if (item->to_poi && lastRideEntity_->to_poi) {
        order->endAddrDistance()->setText(sameWayKm(item->to_poi->coordinate(), lastRideEntity_->to_poi->coordinate()));
        order->endAddrDistance()->setHidden(false);
    }
    order->setNeedsLayout();
}

// Takes the base's entry and adds the role and the last ride for the detail page. With no last
// ride, a null JSON value is passed.
std::shared_ptr<KLOrderEntry> KLSameWayPassengerListController::initialOrderDetailController(
    const std::shared_ptr<RideItemInfoEntity>& item) {
    auto entry = KLOrderListController::initialOrderDetailController(item);
    entry->setRole(1);
    entry->setFromRide(lastRideEntity_ ? lastRideEntity_->toDictionary() : Json());
    return entry;
}

// ---- More drivers ----

std::shared_ptr<KLOrderListAdapter> KLSameWayDriverListController::dataAdapter() {
    if (!adapter()) {
        auto drivers = alloc<KLSameWayDriverListAdapter>();
        drivers->setLastRideEntity(lastRideEntity_);
        setAdapter(drivers);
    }
    return adapter();
}

void KLSameWayDriverListController::viewDidLoad() {
    setType(10);
    KLOrderListController::viewDidLoad();
    setTitle("更多顺路车主");
    sameWayBackArrow(*this);
    // The table must know the "Driver" identifier before tableViewCellForRowAtIndexPath dequeues
    // with it. The nib name is the one registered in the cell's own source file.
    tableView()->registerNibForCellReuseIdentifier(KLSameWayDriverCell::kNibName, "Driver");
}

// Each driver gets a section with a single row, so that the section header can serve as the gap
// between cards. The section number is therefore the adapter's index: the third driver is section
// 2, row 0.
std::optional<NSInteger> KLSameWayDriverListController::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(dataAdapter()->orderCount());
}

NSInteger KLSameWayDriverListController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

UITableViewCellRef KLSameWayDriverListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                 const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier("Driver", indexPath);
    if (auto driver = std::dynamic_pointer_cast<KLSameWayDriverCell>(cell)) {
        // Set on each dequeue, since the cell may be new; the cell holds it weakly, so screen and
        // rows don't keep each other alive.
        driver->setDelegate(std::dynamic_pointer_cast<KLSameWayDriverCellDelegate>(self<NSObject>()));
        if (const Json* item = dataAdapter()->orderAtIndex(indexPath.section())) driver->configWithSameWayDriverEntity(*item);
    }
    return cell;
}

std::optional<CGFloat> KLSameWayDriverListController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kDriverRowHeight;
}

std::optional<CGFloat> KLSameWayDriverListController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return kDriverHeaderHeight;
}

// An empty transparent view that lets the table's background show between the cards.
std::optional<UIViewRef> KLSameWayDriverListController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger) {
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, tableView->bounds().size.width, kDriverHeaderHeight));
    header->setBackgroundColor(UIColor::clearColor());
    return UIViewRef(header);
}

// Deliberately empty: it replaces the base's handling, so a tap on the row opens nothing and only
// the avatar and the button react.
void KLSameWayDriverListController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {}

// Works from the record stored in the cell, not from an index, so it concerns the driver the user
// saw even if the list has changed since. Without driver_info nothing is sent.
void KLSameWayDriverListController::requestFriend(const std::shared_ptr<KLSameWayDriverCell>& cell) {
    const Json* info = cell && cell->driver() ? platform::jsonMember(*cell->driver(), "driver_info") : nullptr;
    if (!info || !info->is_object()) return;
    auto user = alloc<SimpleUserEntity>();
    user->cid = platform::stringValue(*info, "cid").value_or("");
    user->name = platform::stringValue(*info, "name").value_or("");
    user->logourl = platform::stringValue(*info, "img_url").value_or("");
    user->gender = platform::intValue(*info, "gender");
    // Made on first use and kept as a member, so that it isn't released when this method returns
    // and can still report to addFriendResult.
    if (!friendManager_) friendManager_ = alloc<KLFriendManger>();
    friendManager_->setAddFriendOperationDelegate(std::dynamic_pointer_cast<KLAddFriendOperationDelegate>(self<NSObject>()));
    friendManager_->addFriendOperation(user, "", std::string("打招呼并加为好友"));
}

void KLSameWayDriverListController::addFriendResult(long result) {
    // Reloading configures the visible rows again, and each asks KLFriendManger about its driver;
    // a new friend's button then switches from greeting to chat. Other results leave the table as
    // it is.
    if (result == 1) tableView()->reloadData();
}

// Called by the row when its driver is a friend; a row without driver_info opens nothing.
void KLSameWayDriverListController::startChat(const std::shared_ptr<KLSameWayDriverCell>& cell) {
    const Json* info = cell && cell->driver() ? platform::jsonMember(*cell->driver(), "driver_info") : nullptr;
    if (!info || !info->is_object()) return;
    // Passed on as the raw value, so a missing gender stays an empty Value and isn't turned into a
    // number.
    const Json* gender = platform::jsonMember(*info, "gender");
    auto chat = KLLinks::chatScreen({.otherCid = platform::stringValue(*info, "cid").value_or(""),
                                     .otherAvatar = platform::stringValue(*info, "img_url").value_or(""),
                                     .otherName = platform::stringValue(*info, "name").value_or(""),
                                     .otherGender = gender ? Value::fromJson(*gender) : Value()});
    if (chat && navigationController()) navigationController()->pushViewController(chat, true);
}
