#include "shell/push/KLNotificationManager.h"

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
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

namespace {

// "app.pushes KIND,KIND...": what the router was handed so far, in order ("receive", "open",
// "local"); fails while it differs from the expected list (scripts wait for it).
platform::DriverCommandResult notificationManagerPushesHook(const std::vector<std::string>& args) {
    std::string seen;
    for (const auto& handled : KLNotificationManager::defaultManager()->handled()) {
        seen += (seen.empty() ? "" : ",") + handled.kind;
    }
    if (args.empty() || args[0] == seen) return platform::DriverCommandResult::done(seen.empty() ? "none" : seen);
    return platform::DriverCommandResult::notYet("app.pushes: the router was handed \"" + seen + "\", not \"" + args[0] + "\"");
}

[[maybe_unused]] const bool kNotificationManagerHooks = platform::registerBootHook("KLNotificationManager.hooks", 0, [] {
    platform::registerDriverCommand("app.pushes", "app.pushes [KIND,KIND...]", notificationManagerPushesHook);
});

}  // namespace
