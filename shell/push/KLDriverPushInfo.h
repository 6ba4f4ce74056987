#pragma once
// The new-order pushes a driver received while the app ran: the on-work (109) and off-work
// (114) counts, the followed orders (321, newest first) and a count per published route (322,
// 323, 325). Screens read and clear them and listen to the events "home", "work", "follow" and
// "update". In memory only; a change of session (login, registration, logout) resets the
// counts and the route table but keeps the followed orders. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/store/EventEmitter.h"
#include "platform/foundation/values/Value.h"

class NSNotification;

class KLDriverPushInfo : public EventEmitter {
public:
    static std::shared_ptr<KLDriverPushInfo> sharedInfo();

    std::int64_t homeCount() const { return home_; }
    std::int64_t workCount() const { return work_; }
    // An equal count changes and emits nothing; another emits "home" (or "work"), then "update".
    void setHomeCount(std::int64_t count);
    void setWorkCount(std::int64_t count);

    void pushFollow(const ValueDictionary& entry);
    const std::vector<ValueDictionary>& follows() const { return follows_; }
    void cleanFollows();

    // A new route table from the route list ("id" of each route), counts carried over.
    void syncRouteSearchByRoutes(const ValueArray& routes);
    void increaseRouteSearchCountByRouteId(const std::string& routeId);
    bool hasOrdersUnderRouteId(const std::string& routeId) const;
    void clearRouteSearchCountByRouteId(const std::string& routeId);
    void clearAllRoutesSearch();
    const std::map<std::string, std::int64_t>& route() const { return route_; }

    // The session changed.
    void reset();

private:
    void start();

    std::int64_t home_ = 0;
    std::int64_t work_ = 0;
    std::vector<ValueDictionary> follows_;
    std::map<std::string, std::int64_t> route_;
    std::shared_ptr<NSObject> authObserver_;
};
