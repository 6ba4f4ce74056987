/*
 * Keeps the calls of all services in one list under one mutex, which gives calls from different
 * threads a single order. Appending drops the oldest entry past the bound.
 */
#include "platform/services/system/ServiceJournal.h"

#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"

namespace platform {

std::shared_ptr<ServiceJournal> ServiceJournal::shared() { return Singleton<ServiceJournal>::shared(); }

void ServiceJournal::record(std::string service, std::string call, std::string detail) {
    std::lock_guard lock(mutex_);
    appendToRecentRecord(calls_, {std::move(service), std::move(call), std::move(detail)});
}

std::vector<ServiceCall> ServiceJournal::calls() const {
    std::lock_guard lock(mutex_);
    // The copy is made before the lock is released, so callers can walk it while other threads
    // record.
    return calls_;
}

std::vector<std::string> ServiceJournal::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const ServiceCall& c : calls_) out.push_back(c.service + "." + c.call);
    return out;
}

void ServiceJournal::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace platform
