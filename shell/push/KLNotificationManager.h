#pragma once
// The push router: custom messages received while the app runs, notifications the user
// tapped, local notifications. The push handlers complete it; until then it keeps what it was
// handed, in order.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class UILocalNotification;

class KLNotificationManager : public NSObject {
public:
    static std::shared_ptr<KLNotificationManager> defaultManager();

    void handleRemote(const ValueDictionary& payload);
    void opneRemote(const ValueDictionary& payload);
    void handleLocale(const std::shared_ptr<UILocalNotification>& notification);

    struct Handled {
        std::string kind;  // "receive", "open", "local"
        ValueDictionary payload;
    };
    const std::vector<Handled>& handled() const { return handled_; }

private:
    std::vector<Handled> handled_;
};
