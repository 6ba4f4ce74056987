#pragma once
// Watches a public web host and re-posts its reachability changes as
// "NetworkReachabilityManagerNotification" (object: the monitor); on the return to the
// foreground it re-checks and posts when the host monitor and the connection test agree.

#include <memory>

#include "platform/foundation/base/NSObject.h"

class NSNotification;
class Reachability;

inline constexpr const char* kNetworkReachabilityManagerNotification = "NetworkReachabilityManagerNotification";
// The application's will-enter-foreground notification.
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";

class ReachabilityManager : public NSObject {
public:
    static std::shared_ptr<ReachabilityManager> sharedManager();
    // The host the monitor watches.
    static constexpr const char* kWatchedHost = "www.baidu.com";

    void init();
    void reachabilityChanged(const std::shared_ptr<NSNotification>& notification);
    void appRunStatuschanged();

    const std::shared_ptr<Reachability>& hostReach() const { return hostReach_; }

    ~ReachabilityManager() override;

private:
    std::shared_ptr<Reachability> hostReach_;
    std::shared_ptr<NSObject> changeToken_;
    std::shared_ptr<NSObject> foregroundToken_;
};
