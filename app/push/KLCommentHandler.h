#pragma once
// The rating pushes (129, 130, 135 to 138): while the app runs they turn on a comments dot;
// tapped, they open the reviews of the user or the reviews the user gave, unless reviews are
// already on top. No banner. Main thread only.

#include <memory>
#include <string>

#include "core/store/EventEmitter.h"
#include "app/push/NotificationHandler.h"

class KLCommentHandler : public EventEmitter, public NotificationHandler {
public:
    static std::shared_ptr<KLCommentHandler> standarHandler();

    void receiveNotification(const ValueDictionary& payload, const std::string& type) override;
    void openNotification(const ValueDictionary& payload, const std::string& type) override;
    void goLandPage(int type);
};
