/*
 * Sends each push to the handlers listed under its type and guards what they get to see. A
 * received message and a tapped notification take nearly the same path: the raw payload is
 * recorded, a copy is cleaned, the type is read from it, handlerDic_ is searched, the ids are
 * checked, and the handlers run in list order. Received messages also pass the repeat filter,
 * which keeps its own memory in recent_. Local notifications skip the table. The record in
 * handled_ is written before any check, and the two driver commands at the top read it.
 */
#include "app/push/KLNotificationManager.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/api/ReceivedTexts.h"
#include "core/util/NSDictionary+Nullable.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "app/push/KLCommentHandler.h"
#include "app/push/KLMessageHandler.h"
#include "app/push/KLOrderHandler.h"
#include "app/push/KLVerifyHandler.h"
#include "shell/push/PushPayload.h"
#include "shell/routing/KLURLHandler.h"
#include "social/publish/KLPostUtil.h"

namespace {

// These four tables are the whole default routing. No type stands in two of them, so each starts
// with one handler. A type found in none has no list unless registerHandler adds it, and its
// pushes are recorded and then ignored.
constexpr const char* kNotificationManagerMessageTypes[] = {"121", "126", "601", "602", "603", "701", "702", "703"};
constexpr const char* kNotificationManagerCommentTypes[] = {"129", "130", "136", "137", "135", "138"};
constexpr const char* kNotificationManagerOrderTypes[] = {"1",   "2",   "101", "102", "103", "104", "105",
                                                          "106", "107", "109", "114", "115", "116", "132",
                                                          "133", "321", "322", "323", "324", "325", "327"};
constexpr const char* kNotificationManagerVerifyTypes[] = {"110", "111", "112", "113", "119", "127"};

// "app.pushes KIND,KIND...": what the router was handed so far, in order ("receive", "open",
// "local"); fails while it differs from the expected list (scripts wait for it).
platform::DriverCommandResult notificationManagerPushesHook(const std::vector<std::string>& args) {
    // The kinds are joined oldest first, so a message followed by a tap reads "receive,open". The
    // record is bounded, so after more than kHandledKept entries the text no longer starts at the
    // first push.
    std::string seen;
    for (const auto& handled : KLNotificationManager::defaultManager()->handled()) {
        seen += (seen.empty() ? "" : ",") + handled.kind;
    }
    if (args.empty() || args[0] == seen) return platform::DriverCommandResult::done(seen.empty() ? "none" : seen);
    return platform::DriverCommandResult::notYet("app.pushes: the router was handed \"" + seen + "\", not \"" + args[0] + "\"");
}

// "sim received TEXT [COUNT]": how many custom messages with the content TEXT the router was
// handed (scripts wait for COUNT, 1 unless given).
platform::DriverCommandResult notificationManagerReceivedStep(const std::vector<std::string>& args) {
    if (args.empty()) return platform::DriverCommandResult::failed("usage: sim received TEXT [COUNT]");
    long expected = 1;
    if (args.size() > 1) {
        char* end = nullptr;
        expected = std::strtol(args[1].c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so a non-zero *end rejects "2x". The
        // empty string needs its own test, because there end already points at the terminator. A
        // count of 0 is accepted and succeeds while no such message has come.
        if (args[1].empty() || *end || expected < 0) return platform::DriverCommandResult::failed("sim received expects a count, not " + args[1]);
    }
    long count = 0;
    for (const auto& handled : KLNotificationManager::defaultManager()->handled()) {
        // The payload compared here is the raw one, before cleaning, and messages dropped later as
        // malformed or repeated are counted as well.
        if (handled.kind == "receive" && handled.payload["content"].stringValue() == args[0]) ++count;
    }
    const std::string seen = "\"" + args[0] + "\" reached the app " + std::to_string(count) + " time(s)";
    // More than expected can only grow: a failure at once.
    if (count > expected) return platform::DriverCommandResult::failed(seen + ", expected " + std::to_string(expected));
    if (count < expected) return platform::DriverCommandResult::notYet(seen + " so far, expected " + std::to_string(expected));
    return platform::DriverCommandResult::done(std::to_string(count));
}

// Initialising this constant is what registers the boot hook. Nothing reads it afterwards, hence
// maybe_unused.
[[maybe_unused]] const bool kNotificationManagerHooks = platform::registerBootHook("KLNotificationManager.hooks", 0, [] {
    platform::registerDriverCommand("app.pushes", "app.pushes [KIND,KIND...]", notificationManagerPushesHook);
    platform::registerDriverCommand("sim.received", "sim received TEXT [COUNT]", notificationManagerReceivedStep);
});

// An id of the kind, or none at all (absent, null, empty).
bool notificationManagerIdFits(const Value& value, KLURLHandler::QueryKind kind) {
    if (value.isNothing() || (value.isString() && value.string()->empty())) return true;
    const auto text = KLPushPayload::text(value);
    // A dictionary or an array is refused even when it can be written as text, since an id must be
    // a single value.
    if (!text || value.dictionary() || value.array()) return false;
    // The text is wrapped again so that the number 88 and the string "88" go through the same
    // check.
    return KLURLHandler::checkedValue(kind, Value(*text)).has_value();
}

}  // namespace

std::shared_ptr<KLNotificationManager> KLNotificationManager::defaultManager() {
    auto manager = platform::Singleton<KLNotificationManager>::shared();
    if (!manager->registered_) {
        // The flag is set before the table is filled, so a call back into defaultManager() during
        // registration cannot fill it a second time.
        manager->registered_ = true;
        manager->autoRegister();
    }
    return manager;
}

// Registration appends, so running this again would enter every handler twice and each push would
// act twice. The flag in defaultManager() guards its own call, not a direct one from elsewhere.
void KLNotificationManager::autoRegister() {
    for (const char* type : kNotificationManagerMessageTypes) registerHandler(KLMessageHandler::standarHandler(), type);
    for (const char* type : kNotificationManagerCommentTypes) registerHandler(KLCommentHandler::standarHandler(), type);
    for (const char* type : kNotificationManagerOrderTypes) registerHandler(KLOrderHandler::standarHandler(), type);
    for (const char* type : kNotificationManagerVerifyTypes) registerHandler(KLVerifyHandler::standarHandler(), type);
}

void KLNotificationManager::registerHandler(const std::shared_ptr<NotificationHandler>& handler, const std::string& type) {
    // Refusing null here lets the dispatch loops call each entry without a check.
    if (!handler) return;
    handlerDic_[type].push_back(handler);
}

void KLNotificationManager::unregisterHandler(const std::shared_ptr<NotificationHandler>& handler,
                                              const std::string& type) {
    auto it = handlerDic_.find(type);
    if (it == handlerDic_.end()) return;
    auto& list = it->second;
    // The type keeps its entry in the map even when its list becomes empty. Later pushes of that
    // type are still checked and remembered, but reach no handler.
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
}

std::optional<std::string> KLNotificationManager::receivedType(const ValueDictionary& payload) {
    if (!NSDictionary_Nullable::hasKey(payload, "extras")) return std::nullopt;
    return payload["extras"]["pushInfoType"].description();
}

std::optional<std::string> KLNotificationManager::openedType(const ValueDictionary& payload) {
    if (!NSDictionary_Nullable::hasKey(payload, "e")) return std::nullopt;
    // With "e" as "88;109" the parts are "88", the id, and "109", the type returned here. Fewer
    // than two parts means there is no type, and the tap goes no further than the record and the
    // usage event.
    const auto parts = KLPushPayload::splitE(payload["e"]);
    if (parts.size() < 2) return std::nullopt;
    return parts[1];
}

void KLNotificationManager::note(const char* kind, const ValueDictionary& payload) {
    platform::appendToRecentRecord(handled_, Handled{kind, payload}, kHandledKept);
}

std::optional<std::string> KLNotificationManager::malformedReceivedId(const ValueDictionary& payload) {
    const Value& extras = payload["extras"];
    // Without a dictionary there are no ids to judge, so nothing is reported as malformed.
    if (!extras.dictionary()) return std::nullopt;
    for (const char* key : {"pushId", "i", "r"}) {
        if (!notificationManagerIdFits(extras[key], KLURLHandler::QueryKind::Id)) return std::string("extras.") + key;
    }
    if (!notificationManagerIdFits(extras["sender"], KLURLHandler::QueryKind::Cid)) return std::string("extras.sender");
    return std::nullopt;
}

std::optional<std::string> KLNotificationManager::malformedOpenedId(const ValueDictionary& payload) {
    const auto parts = KLPushPayload::splitE(payload["e"]);
    // Element 0 has no key of its own, so the log names "e". An empty element, as in ";109",
    // passes as no id.
    if (parts.size() >= 2 && !notificationManagerIdFits(Value(parts[0]), KLURLHandler::QueryKind::Id)) return std::string("e");
    for (const char* key : {"i", "r"}) {
        if (!notificationManagerIdFits(payload[key], KLURLHandler::QueryKind::Id)) return std::string(key);
    }
    if (!notificationManagerIdFits(payload["sender"], KLURLHandler::QueryKind::Cid)) return std::string("sender");
    return std::nullopt;
}

// Compares the type and its identifying ids with those accepted within the window. A message that
// is not a repeat is remembered as a side effect, so this must be called once per message, after
// the id check.
bool KLNotificationManager::isRepeat(const ValueDictionary& payload, const std::string& type) {
    const Value& extras = payload["extras"];
    std::vector<const char*> keys;
    switch (KLPushPayload::typeValue(type)) {
        case 109: case 114: case 321: case 322: case 323: case 324: case 325: keys = {"pushId", "i", "r"}; break;
        case 701: case 702: keys = {"sender"}; break;
        default: return false;
    }
    // The first key names the event; without it nothing tells a repeat.
    if (!KLPushPayload::text(extras[keys.front()])) return false;
    std::string identity = type;
    for (const char* key : keys) {
        // The separator keeps neighbouring ids apart: "1" and "23" must not read like "12" and
        // "3". A missing id still leaves its empty place, so a lone "i" of 7 differs from a lone
        // "r" of 7.
        identity += '\x1F';
        identity += KLPushPayload::text(extras[key]).value_or("");
    }
    const double now = NSDate::date().timeIntervalSince1970();
    // An entry made at 1000 still blocks at 1599 and is gone at 1600. Entries later than now are
    // dropped too, or a clock set back would make them block for longer than the window.
    std::erase_if(recent_, [now](const Received& r) { return now - r.time >= kRepeatWindow || now < r.time; });
    for (const auto& r : recent_) {
        // A repeat does not renew the entry. With copies at 0, 500 and 700 seconds the second is
        // dropped, while the third is accepted and starts a new window.
        if (r.identity == identity) return true;
    }
    platform::appendToRecentRecord(recent_, Received{std::move(identity), now}, kRecentKept);
    return false;
}

void KLNotificationManager::handleRemote(const ValueDictionary& raw) {
    note("receive", raw);
    ValueDictionary payload = raw;
    ReceivedTexts::clean(payload);
    const auto type = receivedType(payload);
    if (!type) return;
    auto it = handlerDic_.find(*type);
    if (it == handlerDic_.end()) return;
    // The ids are checked before isRepeat, so a malformed message is not remembered and cannot
    // suppress a good one.
    if (auto bad = malformedReceivedId(payload)) {
        platform::log::warn("push: a message of type {} with a malformed {}; dropped", *type, *bad);
        return;
    }
    if (isRepeat(payload, *type)) {
        platform::log::info("push: a message of type {} repeats one just received; dropped", *type);
        return;
    }
    // A handler may change the table; the walk keeps the list as it was.
    const HandlerList handlers = it->second;
    for (const auto& handler : handlers) handler->receiveNotification(payload, *type);
}

void KLNotificationManager::opneRemote(const ValueDictionary& raw) {
    note("open", raw);
    // The tap is counted before any check, so one that is dropped below counts too. There is no
    // repeat filter here: tapping twice opens twice.
    UsageAnalytics::primary()->event("all_push_click");
    ValueDictionary payload = raw;
    ReceivedTexts::clean(payload);
    const auto type = openedType(payload);
    if (!type) return;
    auto it = handlerDic_.find(*type);
    if (it == handlerDic_.end()) return;
    if (auto bad = malformedOpenedId(payload)) {
        platform::log::warn("push: a tapped notification of type {} with a malformed {}; dropped", *type, *bad);
        return;
    }
    const HandlerList handlers = it->second;
    for (const auto& handler : handlers) handler->openNotification(payload, *type);
}

void KLNotificationManager::handleLocale(const std::shared_ptr<UILocalNotification>& notification) {
    // A null notification is recorded with an empty payload, so the record still shows that the
    // call came.
    note("local", notification ? notification->userInfo() : ValueDictionary{});
    KLPostUtil::judgeAndDealPostNotification(notification);
}
