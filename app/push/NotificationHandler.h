#pragma once
// What the push router asks of a push handler: the receive action of a custom message that
// arrived while the app runs, and the open action of a notification the user tapped. Both get
// the whole payload and the push type as text ("109").

#include <string>

#include "platform/foundation/values/Value.h"

class NotificationHandler {
public:
    virtual ~NotificationHandler() = default;
    virtual void receiveNotification(const ValueDictionary& payload, const std::string& type) = 0;
    virtual void openNotification(const ValueDictionary& payload, const std::string& type) = 0;
};
