/*
 * Keeps one active order shared by two roles and turns it into home-screen quick actions and a
 * small record in the app group. setActiveOrder decides which role's order is held, and
 * reloadShortcutItems later publishes it. Publishing can also drop the order when it is too old,
 * and the quick actions are built first so that the group record then goes too. The free functions
 * read ids, states and times that may arrive as text or as numbers.
 */
#include "shell/app/KLApplicationShortcuts.h"

#include "core/session/KLUser.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/uikit/app/UIApplication.h"
#include "ui/NSDate+Stringfied.h"

namespace {

constexpr const char* kShortcutsDateFormat = "yyyyMMddHHmmss";
constexpr double kShortcutsItemsFoundationVersion = 1144.17;  // quick actions: iOS 9
constexpr double kShortcutsGroupFoundationVersion = 1047.25;  // app groups: iOS 8
constexpr double kShortcutsActiveWindowSeconds = 3600;

// Accepts text or a number in the form 20240131093000; nullopt when the value is absent or cannot
// be parsed.
std::optional<NSDate> shortcutsStartTime(const ValueDictionary& order) {
    const Value time = order["plan_start_time"];
    const std::optional<std::string> text = time.string() ? std::optional<std::string>(*time.string()) : time.stringValue();
    if (!text) return std::nullopt;
    return NSDate_Stringfied::dateFromStringWithFormatter(*text, kShortcutsDateFormat);
}

// A value with no text form becomes an empty string, which callers treat as missing.
std::string shortcutsText(const Value& value) { return value.string() ? *value.string() : value.stringValue().value_or(""); }

// Ids are compared as integers, so the text "42" and the number 42 name the same order.
std::optional<long long> shortcutsIntegerId(const ValueDictionary& order) {
    const std::string text = shortcutsText(order["id"]);
    if (text.empty()) return std::nullopt;
    return NSString::longLongValue(text);
}

// The URL to open travels in the item's user info under "action"; the subtitle is left empty.
std::shared_ptr<UIApplicationShortcutItem> shortcutsItem(const std::string& title, const std::string& type,
                                                         const std::string& icon, const std::string& action) {
    auto item = alloc<UIMutableApplicationShortcutItem>();
    item->initWithType(type, title, {}, UIApplicationShortcutIcon::iconWithTemplateImageName(icon),
                       ValueDictionary{{"action", Value(action)}});
    return item;
}

}  // namespace

std::shared_ptr<KLApplicationShortcuts> KLApplicationShortcuts::userShortcuts() {
    return platform::Singleton<KLApplicationShortcuts>::shared();
}

// Swaps the last part of the bundle identifier: "com.example.app" with "order" gives
// "com.example.order". Without a dot the result is just the given component.
std::string KLApplicationShortcuts::itemType(const std::string& lastComponent) {
    std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
    const std::size_t dot = identifier.rfind('.');
    return (dot == std::string::npos ? std::string() : identifier.substr(0, dot + 1)) + lastComponent;
}

std::string KLApplicationShortcuts::latestOrderURL(const ValueDictionary& order, int role) {
    const std::string id = shortcutsText(order["id"]);
    if (role == 1 && shortcutsText(order["status"]) == "new") return "kelorusomi://waiting?rideID=" + id;
    return "kelorusomi://order?role=" + std::to_string(role) + "&rid=" + id;
}

void KLApplicationShortcuts::setActiveOrder(const std::optional<ValueDictionary>& order, int role) {
    // A home clears only its own role's order; an empty list from the other role falls through and
    // leaves a held order alone.
    if (!order && role == activeRole_) {
        activeOrder_.reset();
        return;
    }
    // The middle test asks whether an id is present, not whether it is nonzero; without it two
    // orders lacking ids would count as the same.
    const bool sameOrder = order && activeOrder_ && shortcutsIntegerId(*order) && shortcutsIntegerId(*order) == shortcutsIntegerId(*activeOrder_);
    // No contest in these cases: nothing is held, the same order is told again, or the role
    // updates its own order.
    if (!activeOrder_ || sameOrder || role == activeRole_) {
        activeOrder_ = order;
        activeRole_ = role;
        return;
    }
    // Another order in the other role: the one that starts first stays. A new order whose
    // start cannot be read never replaces a readable one.
    const auto newStart = order ? shortcutsStartTime(*order) : std::nullopt;
    if (!newStart) return;
    const auto activeStart = shortcutsStartTime(*activeOrder_);
    // If the held order starts at 10:00, one at 09:00 replaces it and one at 11:00 does not. On
    // equal times the held one stays.
    if (!activeStart || activeStart->timeIntervalSinceReferenceDate() > newStart->timeIntervalSinceReferenceDate()) {
        activeOrder_ = order;
        activeRole_ = role;
    }
}

void KLApplicationShortcuts::reloadShortcutItems() {
    const double foundation = platform::settings().foundationVersionNumber;
    if (foundation > kShortcutsItemsFoundationVersion) {
        std::vector<UIApplicationShortcutItemRef> items;
        auto user = KLUser::currentUser();
        if (user->userInfo() && user->driverInfoCompleted()) {
            items.push_back(shortcutsItem("附近接单", itemType("orderlist"), "icon_3dtouch_nearby",
                                          "kelorusomi://orderlist?selectedIndex=2"));
            items.push_back(shortcutsItem("搜索订单", itemType("ordersearch"), "icon_3dtouch_search", "kelorusomi://search?type=8"));
        }
        if (activeOrder_) {
            const auto start = shortcutsStartTime(*activeOrder_);
            // A start 30 minutes ago gives -1800, above -3600, so the order is shown; 90 minutes
            // ago gives -5400 and it is dropped. Future starts always pass.
            if (start && start->timeIntervalSinceNow() > -kShortcutsActiveWindowSeconds) {
                items.push_back(shortcutsItem("最新订单", itemType("order"), "icon_3dtouch_order",
                                              latestOrderURL(*activeOrder_, activeRole_)));
            } else {
                activeOrder_.reset();  // over, or a start nobody can read
            }
        }
        // Set even when the list is empty, so that outdated actions disappear.
        UIApplication::sharedApplication()->setShortcutItems(items);
    }
    if (foundation > kShortcutsGroupFoundationVersion) {
        auto group = alloc<NSUserDefaults>()->initWithSuiteName(KLUser::appGroupSuiteName());
        if (!group) return;
        if (activeOrder_) {
            ValueDictionary record;
            // A key the order lacks is left out of the record, not stored as an empty value.
            for (const char* key : {"id", "plan_start_time", "status"}) {
                if (const Value* value = activeOrder_->find(key)) record.set(key, *value);
            }
            group->setObject(Value(record), kShortcutsOrderGroupKey);
        } else {
            // Removes the previous record so that extensions do not go on reading an order that is
            // no longer active.
            group->removeObjectForKey(kShortcutsOrderGroupKey);
        }
        group->synchronize();
    }
}
