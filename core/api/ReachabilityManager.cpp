/*
 * Joins two sources of network news into one notification for the rest of the app. Changes
 * reported by a reachability monitor are passed on at once, while a return to the foreground reads
 * the host monitor afresh and compares it with a separate connection test. The shared instance is
 * set up by init(), which registers both observers and starts the monitor; the destructor undoes
 * this.
 */
#include "core/api/ReachabilityManager.h"

#include "core/api/NetworkManager.h"
#include "core/api/SystemUtil.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/device/Reachability.h"

std::shared_ptr<ReachabilityManager> ReachabilityManager::sharedManager() {
    return platform::Singleton<ReachabilityManager>::shared([] {
        auto manager = alloc<ReachabilityManager>();
        manager->init();
        return manager;
    });
}

void ReachabilityManager::init() {
    auto center = NSNotificationCenter::defaultCenter();
    // The blocks hold the manager weakly: a strong reference kept by the notification center would
    // keep the manager alive, and the destructor that removes the observers would not run.
    std::weak_ptr<ReachabilityManager> weak = self<ReachabilityManager>();
    changeToken_ = center->addObserverForName(kReachabilityChangedNotification, nullptr, nullptr,
                                              [weak](const std::shared_ptr<NSNotification>& notification) {
                                                  if (auto self = weak.lock()) self->reachabilityChanged(notification);
                                              });
    foregroundToken_ = center->addObserverForName(kApplicationWillEnterForegroundNotification, nullptr, nullptr,
                                                  [weak](const std::shared_ptr<NSNotification>&) {
                                                      if (auto self = weak.lock()) self->appRunStatuschanged();
                                                  });
    // Started after both observers are registered, so that a change posted straight away is not
    // missed.
    hostReach_ = Reachability::reachabilityWithHostName(kWatchedHost);
    hostReach_->startNotifier();
}

ReachabilityManager::~ReachabilityManager() {
    auto center = NSNotificationCenter::defaultCenter();
    // The tokens and the monitor are set in init(), so each is null if init() never ran.
    if (changeToken_) center->removeObserver(changeToken_.get());
    if (foregroundToken_) center->removeObserver(foregroundToken_.get());
    if (hostReach_) hostReach_->stopNotifier();
}

void ReachabilityManager::reachabilityChanged(const std::shared_ptr<NSNotification>& notification) {
    NSNotificationCenter::defaultCenter()->postNotificationName(kNetworkReachabilityManagerNotification,
                                                                notification->object());
}

void ReachabilityManager::appRunStatuschanged() {
    if (!hostReach_) return;
    SCNetworkReachabilityFlags flags = 0;
    // Flags that cannot be read count as not reachable, which can still agree with a failed
    // connection test below.
    int status = hostReach_->getFlags(flags) ? NetworkManager::statusForFlags(flags) : NetworkManager::StatusNone;
    bool connected = SystemUtil::connectedToNetwork();
    bool reachable = status == NetworkManager::StatusWiFi || status == NetworkManager::StatusWWAN;
    // Both checks must tell the same story. Wi-Fi with a working connection posts, and so does no
    // route with no connection; Wi-Fi with a failed test posts nothing, leaving listeners with
    // what they last heard.
    bool agree = (reachable && connected) || (status == NetworkManager::StatusNone && !connected);
    bool other = !reachable && status != NetworkManager::StatusNone;
    if (agree || other) {
        NSNotificationCenter::defaultCenter()->postNotificationName(kNetworkReachabilityManagerNotification,
                                                                    hostReach_);
    }
}
