/*
 * Chooses, by status and kind of ride, the title, header height, header controller and content
 * controller of an order screen. The base class makes the two controllers on first request from
 * class names given by the subclass, then passes them data through KLOrderInfoChild, and keeps
 * them for its own lifetime. Subclasses answer with names and heights and override the configuring
 * step where their controllers want other data. The ride is read through the order controller each
 * time, so initWithOrderController must come before anything else.
 */
#include "core/model/KLReplyMoney.h"
#include "trip/detail/KLOrderInfoFactory.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/KLPalette.h"

namespace {

// A null record with static lifetime, so callers can bind or pass a const reference when there is
// no ride, without a copy and without a dangling temporary.
const Json& orderFactoryNull() {
    static const Json null;
    return null;
}

// Without a colour the attribute is left out altogether, not set to null, so the text keeps the
// label's own colour.
void appendRun(const NSMutableAttributedStringRef& text, const std::string& run, const UIFontRef& font,
               const UIColorRef& color = nullptr) {
    ValueDictionary attributes{{NSFontAttributeName, Value(font)}};
    if (color) attributes.set(NSForegroundColorAttributeName, Value(color));
    text->appendAttributedString(NSAttributedString(run, attributes));
}

void appendSeparator(const NSMutableAttributedStringRef& text) {
    appendRun(text, "|", UIFont::systemFontOfSize(15), KLPalette::separator());
}

std::string formattedStartTime(const Json& ride) {
    // A ride without a start time passes an empty string to the formatter, so the title code needs
    // no case of its own for it.
    return ApplicationUtils::staticDateFormatWithTimeString(platform::stringValue(ride, "plan_start_time").value_or(""));
}

}  // namespace

void KLOrderInfoFactory::initWithOrderController(const std::shared_ptr<KLOrderInfoBaseController>& controller) {
    // Held weakly, as the lock in ride() shows: the controller owns its factory, and a strong
    // pointer back would keep both alive for good.
    controller_ = controller;
}

// Gives nullptr both when the controller is gone and when it has no ride. The record belongs to
// the controller and the lock ends on return, so use the pointer at once and don't store it.
const Json* KLOrderInfoFactory::ride() const {
    auto controller = controller_.lock();
    return controller ? controller->ride() : nullptr;
}

// Returns nullptr for an empty or unknown name, a class that can't be created, or an object that
// isn't a view controller. The caller then goes without that part of the screen. init() runs here,
// before the configure step hands over the data.
UIViewControllerRef KLOrderInfoFactory::controllerNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    Class cls = NSClassFromString(name);
    if (!cls || !cls->canCreate()) return nullptr;
    auto controller = std::dynamic_pointer_cast<UIViewController>(cls->create());
    if (!controller) return nullptr;
    controller->init();
    return controller;
}

UIViewControllerRef KLOrderInfoFactory::headerController() {
    // A flag, and not a test of header_, because "no header" is a valid result that must be
    // remembered too. It also means that a ride changing later doesn't change the header; that
    // takes a new factory.
    if (!headerMade_) {
        headerMade_ = true;
        header_ = controllerNamed(headerControllerName());
        if (header_) configureHeader(header_);
    }
    return header_;
}

UIViewControllerRef KLOrderInfoFactory::contentController() {
    // Same scheme as the header: one attempt, with a null result kept as well.
    if (!contentMade_) {
        contentMade_ = true;
        content_ = controllerNamed(contentControllerName());
        if (content_) configureContent(content_);
    }
    return content_;
}

void KLOrderInfoFactory::configureHeader(const UIViewControllerRef& header) {
    auto child = std::dynamic_pointer_cast<KLOrderInfoChild>(header);
    const Json* r = ride();
    // A controller that isn't a KLOrderInfoChild is still shown, just without data. A missing ride
    // is passed as null JSON, so receivers must accept that.
    if (child) child->setRideInfo(r ? *r : orderFactoryNull());
}

void KLOrderInfoFactory::configureContent(const UIViewControllerRef& content) {
    auto child = std::dynamic_pointer_cast<KLOrderInfoChild>(content);
    auto controller = orderController();
    // By default the content gets the whole order information. The factories for finished orders
    // override this to pass only the ride record.
    if (child) child->setOrderInfos(controller ? controller->orderInfos() : orderFactoryNull());
}

// A new round trip with "mride_price_info" reads "往返程|拼车1+1". Once the status is no longer "new"
// the second part disappears, unlike in the driver's title, which has no such condition.
NSAttributedStringRef KLOrderInfoFactory::passengerTitle() const {
    auto text = std::make_shared<NSMutableAttributedString>();
    const Json* r = ride();
    const Json& record = r ? *r : orderFactoryNull();
    appendRun(text, KLOrderRoles::isRoundTrip(record) ? std::string("往返程") : formattedStartTime(record),
              UIFont::systemFontOfSize(15));
    if (platform::hasKey(record, "mride_price_info") && KLOrderRoles::hasStatus(record, "new")) {
        appendSeparator(text);
        appendRun(text, "拼车1+1", UIFont::systemFontOfSize(15));
    }
    return text;
}

std::shared_ptr<UILabel> KLOrderInfoFactory::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = alloc<UILabel>();
        titleLabel_->init();
    }
    // The label is made once but its text is set at each call, so asking again refreshes the title
    // on the same label and fits its size to the new text.
    titleLabel_->setAttributedText(titleText());
    titleLabel_->sizeToFit();
    return titleLabel_;
}

// ---- Passenger waiting ----------------------------------------------------------------------

double KLPassengerWaitingFactory::heightForHeader() const {
    const Json* r = ride();
    if (!r) return 65;
    // Tested before the city or scene type, so a ride that is both gets 115 and not 86. A missing
    // ride counts as the plain case, 65.
    if (KLOrderRoles::isRoundTrip(*r)) return 115;
    return KLOrderRoles::isCityOrSceneType(*r) ? 86 : 65;
}

std::string KLPassengerWaitingFactory::headerControllerName() const {
    const Json* r = ride();
    // The content below is chosen by the same test, so header and content belong to the same kind
    // of ride. Change the condition in both places.
    return r && KLOrderRoles::isCityOrSceneType(*r) ? "KLWatingRouteInfoController" : "KLWaitingBroadCastController";
}

std::string KLPassengerWaitingFactory::contentControllerName() const {
    const Json* r = ride();
    return r && KLOrderRoles::isCityOrSceneType(*r) ? "KLWaitingCityAndSenceMainController" : "KLWaitingMainController";
}

void KLPassengerWaitingFactory::configureHeader(const UIViewControllerRef& header) {
    // Overridden because the waiting headers take the record through setRide. The base version
    // calls setRideInfo, which they would ignore.
    auto child = std::dynamic_pointer_cast<KLOrderInfoChild>(header);
    const Json* r = ride();
    if (child) child->setRide(r ? *r : orderFactoryNull());
}

// ---- Passenger riding and finished ----------------------------------------------------------

std::string KLPassengerRidingFactory::headerControllerName() const {
    const Json* r = ride();
    // A ride with "multi_ride" gets the header for riding passengers; otherwise, also without a
    // ride, it is the driver's block.
    return r && platform::hasKey(*r, "multi_ride") ? "KLPassengerRidingHeaderController" : "KLDriverInfoActionController";
}

std::string KLPassengerRidingFactory::contentControllerName() const {
    return "KLPassengerRidingMainController";
}

// An empty name means no header. An order cancelled before a driver took it may have neither key,
// and headerController() then returns nullptr. "multi_ride" is tested first and wins when both are
// there.
std::string KLPassengerFinishedFactory::headerControllerName() const {
    const Json* r = ride();
    if (!r) return {};
    if (platform::hasKey(*r, "multi_ride")) return "KLPassengerRidingHeaderController";
    if (platform::hasKey(*r, "driver_user_info")) return "KLDriverInfoActionController";
    return {};
}

std::string KLPassengerFinishedFactory::contentControllerName() const {
    const Json* r = ride();
    // Only "cancelled" has a content of its own; any other status, or no ride, gets the finished
    // one.
    return r && KLOrderRoles::hasStatus(*r, "cancelled") ? "KLPassengerCancelledMainController"
                                                         : "KLPassengerFinishedMainController";
}

void KLPassengerFinishedFactory::configureContent(const UIViewControllerRef& content) {
    auto child = std::dynamic_pointer_cast<KLOrderInfoChild>(content);
    const Json* r = ride();
    if (child) child->setRideInfo(r ? *r : orderFactoryNull());
}

// ---- Driver ---------------------------------------------------------------------------------

double KLDriverOrderInfoFactory::heightForHeader() const {
    const Json* r = ride();
    // A round trip needs 46 more than the 110 of a single trip; a missing ride is measured as a
    // single trip.
    return r && KLOrderRoles::isRoundTrip(*r) ? 156 : 110;
}

// Up to three parts, each optional one bringing its own separator so that none is left hanging. A
// round trip with 35.5 received and "mride_price_info" reads "往返程|￥35.50|拼车1+1"; without those two
// it is just "往返程".
NSAttributedStringRef KLDriverOrderInfoFactory::titleText() const {
    auto text = std::make_shared<NSMutableAttributedString>();
    const Json* r = ride();
    const Json& record = r ? *r : orderFactoryNull();
    appendRun(text, KLOrderRoles::isRoundTrip(record) ? std::string("往返程") : formattedStartTime(record),
              UIFont::systemFontOfSize(15));
    if (const auto received = KLReplyMoney::amountOf(record, "driver_received_price")) {
        appendSeparator(text);
        char price[64];
        // Limited to the buffer's size, with the amount rounded to two decimals and the closing
        // zero included.
        std::snprintf(price, sizeof price, "￥%.2f", *received);
        appendRun(text, price, UIFont::boldSystemFontOfSize(15));
    }
    if (platform::hasKey(record, "mride_price_info")) {
        appendSeparator(text);
        appendRun(text, "拼车1+1", UIFont::systemFontOfSize(15));
    }
    return text;
}

std::string KLDriverRidingFactory::headerControllerName() const {
    return "KLPassengerInfoActionController";
}

// The same content for any status, since this factory also serves orders that aren't the driver's
// own.
std::string KLDriverRidingFactory::contentControllerName() const {
    return "KLDriverRidingMainController";
}

void KLDriverRidingFactory::configureContent(const UIViewControllerRef& content) {
    auto child = std::dynamic_pointer_cast<KLOrderInfoChild>(content);
    auto controller = orderController();
    // Without the controller nothing is set, because all four values come from it. The entry's
    // context must be handed over here, as the content gets it from no other place in this
    // factory.
    if (!child || !controller) return;
    child->setOrderInfos(controller->orderInfos());
    child->setInsert(controller->insert());
    child->setFromType(controller->fromType());
    child->setAccessoryLine(controller->accessoryLine());
}

std::string KLDriverFinishedFactory::headerControllerName() const {
    return "KLPassengerInfoActionController";
}

std::string KLDriverFinishedFactory::contentControllerName() const {
    const Json* r = ride();
    // Follows the passenger's finished factory: "cancelled" has its own content, and anything
    // else, a missing ride included, falls to the finished one.
    return r && KLOrderRoles::hasStatus(*r, "cancelled") ? "KLDriverCancelledMainController"
                                                         : "KLDriverFinishedMainController";
}

void KLDriverFinishedFactory::configureContent(const UIViewControllerRef& content) {
    auto child = std::dynamic_pointer_cast<KLOrderInfoChild>(content);
    const Json* r = ride();
    // These contents take the record as rideInfo, so the base version's setOrderInfos is replaced
    // and not added to.
    if (child) child->setRideInfo(r ? *r : orderFactoryNull());
}

// ---- To another passenger -------------------------------------------------------------------

// The whole header: the passenger's block, the route button under it and a margin, as the
// driver's finished order shows it; the map starts below.
double KLToPassengerFactory::heightForHeader() const {
    const Json* r = ride();
    // Both heights are 40 more than the driver's own, 196 against 156 and 150 against 110.
    return r && KLOrderRoles::isRoundTrip(*r) ? 196 : 150;
}

std::string KLToPassengerFactory::headerControllerName() const {
    return "KLPassengerInfoActionController";
}

std::string KLToPassengerFactory::contentControllerName() const {
    return "KLToPassengerMainController";
}

// Only the start time, even for a round trip, and no price or shared-ride part. This is the
// shortest of the titles.
NSAttributedStringRef KLToPassengerFactory::titleText() const {
    const Json* r = ride();
    auto text = std::make_shared<NSMutableAttributedString>();
    appendRun(text, formattedStartTime(r ? *r : orderFactoryNull()), UIFont::systemFontOfSize(15));
    return text;
}

void KLToPassengerFactory::configureContent(const UIViewControllerRef& content) {
    auto child = std::dynamic_pointer_cast<KLOrderInfoChild>(content);
    auto controller = orderController();
    if (!child || !controller) return;
    child->setOrderInfos(controller->orderInfos());
    // Passes the viewing passenger's own ride where the driver's version passes insert and
    // from-type; the rest is alike.
    child->setFromRide(controller->fromRide());
    child->setAccessoryLine(controller->accessoryLine());
}

// The driver order test recognises factories by className(), so renaming one of these classes
// means changing the strings there too.
KELO_CLASS(KLOrderInfoFactory) {}
KELO_CLASS(KLPassengerWaitingFactory) {}
KELO_CLASS(KLPassengerRidingFactory) {}
KELO_CLASS(KLPassengerFinishedFactory) {}
KELO_CLASS(KLDriverOrderInfoFactory) {}
KELO_CLASS(KLDriverRidingFactory) {}
KELO_CLASS(KLDriverFinishedFactory) {}
KELO_CLASS(KLToPassengerFactory) {}
