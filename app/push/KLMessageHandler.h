#pragma once
// The pushes of the messages tab and of friends: system (121) and activity (126) messages,
// private notices (601, 603 with a URL), the points notice (602), friend requests (701) and
// chat messages (702, 703). While the app runs they are filed in the badge model and most are
// shown in the status-bar banner; a tapped notification or banner lands on the list, page or
// chat they belong to. A chat push from the partner of the chat on top makes that chat fetch
// as it arrives (kDataMessageReceiveNotification), not at its next poll. Main thread only.
//
// A pushed URL (603) opens only when it is the app's own scheme (whose routes drop keys they
// do not take) or http/https on one of the operator's hosts; anything else is dropped.

#include <memory>
#include <optional>
#include <string>

#include "core/store/EventEmitter.h"
#include "app/push/NotificationHandler.h"
#include "shell/app/KLAppNotifications.h"

class NSURL;
class StatusBarBanner;

class KLMessageHandler : public EventEmitter, public NotificationHandler {
public:
    static std::shared_ptr<KLMessageHandler> standarHandler();

    void receiveNotification(const ValueDictionary& payload, const std::string& type) override;
    void openNotification(const ValueDictionary& payload, const std::string& type) override;
    void goLandPageWithUserInfo(const ValueDictionary& userInfo, int type);

    const std::shared_ptr<StatusBarBanner>& notification() const { return notification_; }

    // The points page of the logged-in user (nullopt while logged out).
    static std::optional<std::string> pointsPageAddress();
    // Whether a pushed address may be opened (see the top).
    static bool mayOpenPushedURL(const std::shared_ptr<NSURL>& url);

private:
    void makeBanner();
    void openAddress(const std::string& address);

    std::shared_ptr<StatusBarBanner> notification_;
};
