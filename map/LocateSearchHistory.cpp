/*
 * Keeps lists of chosen places or cities in memory, newest first, and mirrors each to the cache of
 * the user it was read for. An accessor builds its list on first use, which reads the stored
 * entries and subscribes to session changes; such a change reads the list again for whoever is
 * logged in then. Adding an entry rewrites the whole archived list, while clearing deletes it. The
 * remembered owner picks the cache, so it is set before anything is read or written.
 */
#include "map/LocateSearchHistory.h"

#include <algorithm>

#include "core/session/KLAuth.h"
#include "core/store/KLLocalCache.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"

namespace {

// One holder per list, so each list is made once and reset with the other singletons.
template <int Which>
struct LocateSearchHistorySlot : NSObject {
    std::shared_ptr<LocateSearchHistory> list;
};

// Which gives each list its own singleton type, so every key needs its own number; the key counts
// only on the call that creates the list.
template <int Which>
std::shared_ptr<LocateSearchHistory> locateSearchHistoryShared(const char* key) {
    auto slot = platform::Singleton<LocateSearchHistorySlot<Which>>::shared();
    if (!slot->list) {
        slot->list = alloc<LocateSearchHistory>();
        slot->list->initWithKey(key);
    }
    return slot->list;
}

}  // namespace

std::shared_ptr<LocateSearchHistory> LocateSearchHistory::sharedData() {
    return locateSearchHistoryShared<0>(kLocationHistoryKey);
}
std::shared_ptr<LocateSearchHistory> LocateSearchHistory::interCitySharedData() {
    return locateSearchHistoryShared<1>(kInterCityHistoryKey);
}
std::shared_ptr<LocateSearchHistory> LocateSearchHistory::interCitySearchSharedData() {
    return locateSearchHistoryShared<2>(kInterCitySearchHistoryKey);
}

void LocateSearchHistory::initWithKey(const std::string& key) {
    key_ = key;
    readForCurrentUser();
    // A strong pointer in the block would keep the list alive through its own observer, and the
    // destructor that removes the observer would not run.
    std::weak_ptr<LocateSearchHistory> weak = self<LocateSearchHistory>();
    sessionObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kAuthStateChangedNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            if (auto me = weak.lock()) me->readForCurrentUser();
        });
}

LocateSearchHistory::~LocateSearchHistory() {
    if (sessionObserver_) NSNotificationCenter::defaultCenter()->removeObserver(sessionObserver_.get());
}

void LocateSearchHistory::readForCurrentUser() {
    owner_ = KLAuth::userCid();
    // Emptied before the early returns, so a user with nothing stored does not see the previous
    // user's entries.
    list_.clear();
    auto data = KLLocalCache::userCache(owner_)->cacheForKey(key_);
    if (!data) return;
    // A stored value that is not a list of locations counts as none.
    const Value stored = NSKeyedUnarchiver::unarchiveObjectWithData(*data);
    const ValueArray* items = stored.array();
    if (!items) return;
    for (const auto& item : *items)
        if (auto location = item.object<KLLocation>()) list_.push_back(location);
}

void LocateSearchHistory::write() const {
    ValueArray items;
    for (const auto& l : list_) items.push_back(Value(l));
    KLLocalCache::userCache(owner_)->cache(NSKeyedArchiver::archivedDataWithRootObject(Value(items)), key_);
}

std::vector<KLLocationRef> LocateSearchHistory::recentRecordsWithMaxCount(long count) const {
    // A negative count is caught before the cast, which would turn it into a huge number; with 3
    // entries, 5 gives 3 and -1 gives none.
    const std::size_t n = count > 0 ? std::min<std::size_t>(static_cast<std::size_t>(count), list_.size()) : 0;
    return {list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(n)};
}

void LocateSearchHistory::addHistory(const KLLocationRef& location) {
    if (!location) return;
    if (isCityList()) {
        if (location->city().empty()) return;
        auto same = std::find_if(list_.begin(), list_.end(), [&](const KLLocationRef& l) { return l->city() == location->city(); });
        if (same != list_.end()) list_.erase(same);
    } else if (!location->address().empty()) {
        // A place without an address never matches another.
        auto same = std::find_if(list_.begin(), list_.end(),
                                 [&](const KLLocationRef& l) { return l->address() == location->address(); });
        if (same != list_.end()) list_.erase(same);
    }
    // With 20 entries, choosing a known one again erases it and ends at 20; a new one makes 21 and
    // the oldest drops off.
    list_.insert(list_.begin(), location);
    if (list_.size() > kMaxEntries) list_.pop_back();
    write();
}

void LocateSearchHistory::clearHistory() {
    KLLocalCache::userCache(owner_)->removeCacheForKey(key_);
    list_.clear();
}
