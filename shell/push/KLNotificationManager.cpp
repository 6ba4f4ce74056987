/*
 * Routes pushes to handlers through a table keyed by the type text. defaultManager fills the table
 * once from the four lists below; handleRemote and opneRemote then log the payload, extract the
 * type, look it up and call the matching method of each handler in the list. A payload without a
 * type, or with one that has no entry, ends quietly after being logged. Local notifications bypass
 * the table and go to KLPostUtil. The log also feeds the "app.pushes" driver command.
 */
#include "shell/push/KLNotificationManager.h"

#include <algorithm>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "shell/push/KLCommentHandler.h"
#include "shell/push/KLMessageHandler.h"
#include "shell/push/KLOrderHandler.h"
#include "shell/push/KLVerifyHandler.h"
#include "shell/push/PushPayload.h"
#include "social/publish/KLPostUtil.h"
#include "ui/NSDictionary+Nullable.h"

namespace {

// Types are compared as text, so an entry has to be spelled exactly as the payload gives it. The
// four lists share no type, so autoRegister gives a type no more than one handler.
constexpr const char* kNotificationManagerMessageTypes[] = {"121", "126", "601", "602", "603", "701", "702", "703"};
constexpr const char* kNotificationManagerCommentTypes[] = {"129", "130", "136", "137", "135", "138"};
constexpr const char* kNotificationManagerOrderTypes[] = {"1",   "2",   "101", "102", "103", "104", "105",
                                                          "106", "107", "109", "114", "115", "116", "132",
                                                          "133", "321", "322", "323", "324", "325", "327"};
constexpr const char* kNotificationManagerVerifyTypes[] = {"110", "111", "112", "113", "119", "127"};

// "app.pushes KIND,KIND...": what the router was handed so far, in order ("receive", "open",
// "local"); fails while it differs from the expected list (scripts wait for it).
platform::DriverCommandResult notificationManagerPushesHook(const std::vector<std::string>& args) {
    std::string seen;
    // The log is bounded, so after more than kHandledKept entries this text starts at the oldest
    // one still kept.
    for (const auto& handled : KLNotificationManager::defaultManager()->handled()) {
        seen += (seen.empty() ? "" : ",") + handled.kind;
    }
    // Without an argument the command just reports and succeeds, with "none" for an empty log.
    if (args.empty() || args[0] == seen) return platform::DriverCommandResult::done(seen.empty() ? "none" : seen);
    return platform::DriverCommandResult::notYet("app.pushes: the router was handed \"" + seen + "\", not \"" + args[0] + "\"");
}

// The constant exists for its initialiser, which registers the boot hook during static
// initialisation.
[[maybe_unused]] const bool kNotificationManagerHooks = platform::registerBootHook("KLNotificationManager.hooks", 0, [] {
    platform::registerDriverCommand("app.pushes", "app.pushes [KIND,KIND...]", notificationManagerPushesHook);
});

}  // namespace

std::shared_ptr<KLNotificationManager> KLNotificationManager::defaultManager() {
    auto manager = platform::Singleton<KLNotificationManager>::shared();
    if (!manager->registered_) {
        // Set before the table is filled: if making a handler asks for the router again, that call
        // gets it back without registering everything twice.
        manager->registered_ = true;
        manager->autoRegister();
    }
    return manager;
}

// Not guarded itself: since registerHandler appends, a second direct call would make these
// handlers run twice per push.
void KLNotificationManager::autoRegister() {
    for (const char* type : kNotificationManagerMessageTypes) registerHandler(KLMessageHandler::standarHandler(), type);
    for (const char* type : kNotificationManagerCommentTypes) registerHandler(KLCommentHandler::standarHandler(), type);
    for (const char* type : kNotificationManagerOrderTypes) registerHandler(KLOrderHandler::standarHandler(), type);
    for (const char* type : kNotificationManagerVerifyTypes) registerHandler(KLVerifyHandler::standarHandler(), type);
}

void KLNotificationManager::registerHandler(const std::shared_ptr<NotificationHandler>& handler, const std::string& type) {
    if (!handler) return;
    handlerDic_[type].push_back(handler);
}

void KLNotificationManager::unregisterHandler(const std::shared_ptr<NotificationHandler>& handler,
                                              const std::string& type) {
    auto it = handlerDic_.find(type);
    if (it == handlerDic_.end()) return;
    auto& list = it->second;
    // The type's key stays with a possibly empty list, so a later push of that type is found and
    // runs nothing.
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
}

std::optional<std::string> KLNotificationManager::receivedType(const ValueDictionary& payload) {
    if (!NSDictionary_Nullable::hasKey(payload, "extras")) return std::nullopt;
    return payload["extras"]["pushInfoType"].description();
}

std::optional<std::string> KLNotificationManager::openedType(const ValueDictionary& payload) {
    if (!NSDictionary_Nullable::hasKey(payload, "e")) return std::nullopt;
    // For example "7;130;x" gives "130", while "7" has a single part and gives no type.
    const auto parts = KLPushPayload::splitE(payload["e"]);
    if (parts.size() < 2) return std::nullopt;
    return parts[1];
}

void KLNotificationManager::note(const char* kind, const ValueDictionary& payload) {
    // At 64 entries the oldest goes first, leaving 63, and the new one makes 64 again.
    if (handled_.size() >= kHandledKept) handled_.erase(handled_.begin());
    handled_.push_back({kind, payload});
}

void KLNotificationManager::handleRemote(const ValueDictionary& payload) {
    // Logged before any check, so pushes that no handler takes show up as well.
    note("receive", payload);
    const auto type = receivedType(payload);
    if (!type) return;
    auto it = handlerDic_.find(*type);
    if (it == handlerDic_.end()) return;
    // A handler may change the table; the walk keeps the list as it was.
    const HandlerList handlers = it->second;
    for (const auto& handler : handlers) handler->receiveNotification(payload, *type);
}

void KLNotificationManager::opneRemote(const ValueDictionary& payload) {
    note("open", payload);
    // Counts every tap handed in, whether or not a type is found afterwards.
    UsageAnalytics::primary()->event("all_push_click");
    const auto type = openedType(payload);
    if (!type) return;
    auto it = handlerDic_.find(*type);
    if (it == handlerDic_.end()) return;
    // Copied for the same reason as in handleRemote; the shared pointers in the copy also keep a
    // handler alive if it unregisters itself while running.
    const HandlerList handlers = it->second;
    for (const auto& handler : handlers) handler->openNotification(payload, *type);
}

void KLNotificationManager::handleLocale(const std::shared_ptr<UILocalNotification>& notification) {
    // A null notification is logged with an empty payload.
    note("local", notification ? notification->userInfo() : ValueDictionary{});
    KLPostUtil::judgeAndDealPostNotification(notification);
}
