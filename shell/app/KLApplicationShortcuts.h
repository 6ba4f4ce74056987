#pragma once
// The order the user is busy with (the active order, told by the passenger and driver homes)
// and the home-screen quick actions made from it and the user's driver state. The active
// order is also copied to the app group's defaults ("taxi.order": its "id",
// "plan_start_time" and "status" only) for the app's extensions.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class UIApplicationShortcutItem;

inline constexpr const char* kShortcutsOrderGroupKey = "taxi.order";

class KLApplicationShortcuts : public NSObject {
public:
    static std::shared_ptr<KLApplicationShortcuts> userShortcuts();

    // The first order of a home's list (nil: none) in its role (1 passenger, 2 driver).
    void setActiveOrder(const std::optional<ValueDictionary>& order, int role);
    // Rewrites the quick actions and the app group's record (when the app leaves the screen).
    void reloadShortcutItems();

    const std::optional<ValueDictionary>& activeOrder() const { return activeOrder_; }
    int activeRole() const { return activeRole_; }

    // The quick actions' URLs and types.
    static std::string latestOrderURL(const ValueDictionary& order, int role);
    static std::string itemType(const std::string& lastComponent);

private:
    std::optional<ValueDictionary> activeOrder_;
    int activeRole_ = 0;
};
