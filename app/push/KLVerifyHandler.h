#pragma once
// The certification pushes (110 to 113, 119, 127): while the app runs they reload the current
// user, whose driver information carries the certification state; a tapped 111, 113 or 119
// opens the certification photo page. No banner. Main thread only.

#include <memory>
#include <string>

#include "core/store/EventEmitter.h"
#include "app/push/NotificationHandler.h"

class KLVerifyHandler : public EventEmitter, public NotificationHandler {
public:
    static std::shared_ptr<KLVerifyHandler> standarHandler();

    void receiveNotification(const ValueDictionary& payload, const std::string& type) override;
    void openNotification(const ValueDictionary& payload, const std::string& type) override;
    void goVerifyLandpage();
};
