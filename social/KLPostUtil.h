#pragma once
// Post publishing as the rest of the app meets it: posts written while offline are sent again
// at start-up (the post screens complete it; nothing is cached before them), and a local
// notification the publisher scheduled about a post's publishing status is shown in the
// publisher's own status-bar banner for 2.5 s; other local notifications are ignored.

#include <functional>
#include <memory>
#include <string>

class UILocalNotification;
class StatusBarBanner;

// The user-info key of a local notification that carries a post's publishing status.
inline constexpr const char* kPostPublishStatusKey = "postPublishStatus";

class KLPostUtil {
public:
    static void checkAndSendAllCachedPostWithSuccess(std::function<void()> success, std::function<void()> failure);
    static int checkCount();

    static void judgeAndDealPostNotification(const std::shared_ptr<UILocalNotification>& notification);
    // The banner of the publishing statuses (made on the first status).
    static std::shared_ptr<StatusBarBanner> postStatusBanner();
};
