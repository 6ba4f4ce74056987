/*
 * Keeps the driver's push counters in one shared object and reports changes to listeners by name.
 * The first sharedInfo call also starts the session observer, which later calls reset. Not every
 * change is announced: syncing or clearing routes is silent, and a route increment emits only
 * "update".
 */
#include "shell/push/KLDriverPushInfo.h"

#include "core/session/KLAuth.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "shell/push/PushPayload.h"

std::shared_ptr<KLDriverPushInfo> KLDriverPushInfo::sharedInfo() {
    auto info = platform::Singleton<KLDriverPushInfo>::shared();
    // The stored observer doubles as the "already started" mark, so repeated calls add no second
    // one.
    if (!info->authObserver_) info->start();
    return info;
}

void KLDriverPushInfo::start() {
    std::weak_ptr<KLDriverPushInfo> weak = weakSelf<KLDriverPushInfo>();
    authObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kAuthStateChangedNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            if (auto self = weak.lock()) self->reset();
        });
}

void KLDriverPushInfo::setHomeCount(std::int64_t count) {
    if (count == home_) return;
    home_ = count;
    emit("home");
    emit("update");
}

void KLDriverPushInfo::setWorkCount(std::int64_t count) {
    if (count == work_) return;
    work_ = count;
    emit("work");
    emit("update");
}

void KLDriverPushInfo::pushFollow(const ValueDictionary& entry) {
    follows_.insert(follows_.begin(), entry);
    emit("follow");
    emit("update");
}

void KLDriverPushInfo::cleanFollows() {
    if (follows_.empty()) return;
    follows_.clear();
    emit("follow");
    emit("update");
}

void KLDriverPushInfo::syncRouteSearchByRoutes(const ValueArray& routes) {
    std::map<std::string, std::int64_t> fresh;
    for (const Value& item : routes) {
        auto id = KLPushPayload::text(item["id"]);
        if (!id) continue;
        auto old = route_.find(*id);
        // Only routes that already had a count are copied. With {57: 2, 61: 1} and a list of 57
        // and 60 the result is {57: 2}.
        if (old != route_.end()) fresh[*id] = old->second;
    }
    route_ = std::move(fresh);
}

void KLDriverPushInfo::increaseRouteSearchCountByRouteId(const std::string& routeId) {
    if (routeId.empty()) return;
    // A new id starts at 0, so its first push gives 1.
    route_[routeId] += 1;
    emit("update");
}

bool KLDriverPushInfo::hasOrdersUnderRouteId(const std::string& routeId) const {
    auto it = route_.find(routeId);
    return it != route_.end() && it->second > 0;
}

void KLDriverPushInfo::clearRouteSearchCountByRouteId(const std::string& routeId) { route_.erase(routeId); }

void KLDriverPushInfo::clearAllRoutesSearch() { route_.clear(); }

void KLDriverPushInfo::reset() {
    // Written directly, not through the setters, so that one "update" goes out for the whole
    // reset.
    home_ = 0;
    work_ = 0;
    route_.clear();
    emit("update");
}
