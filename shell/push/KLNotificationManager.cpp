#include "shell/push/KLNotificationManager.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/uikit/app/UIApplication.h"

std::shared_ptr<KLNotificationManager> KLNotificationManager::defaultManager() {
    return platform::Singleton<KLNotificationManager>::shared();
}

void KLNotificationManager::handleRemote(const ValueDictionary& payload) { handled_.push_back({"receive", payload}); }

void KLNotificationManager::opneRemote(const ValueDictionary& payload) { handled_.push_back({"open", payload}); }

void KLNotificationManager::handleLocale(const std::shared_ptr<UILocalNotification>& notification) {
    handled_.push_back({"local", notification ? notification->userInfo() : ValueDictionary{}});
}
