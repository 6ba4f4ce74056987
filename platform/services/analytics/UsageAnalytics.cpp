/*
 * Keeps in memory what the app reports to its two analytics services, and notes starts, version
 * changes and tracking pings in the shared service journal. Events and page views all pass through
 * record(), which stamps them and adds them to a bounded list. Each instance guards its fields
 * with its own mutex; readers get copies, and the journal is written only after the mutex is
 * released.
 */
#include "platform/services/analytics/UsageAnalytics.h"

#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/services/system/ServiceJournal.h"

namespace {

// Two services of one class: a tag type each, so that each has its own shared instance.
struct PrimaryService : UsageAnalytics {};
struct SecondaryService : UsageAnalytics {};

}  // namespace

std::shared_ptr<UsageAnalytics> UsageAnalytics::primary() {
    return platform::Singleton<PrimaryService>::shared();
}

std::shared_ptr<UsageAnalytics> UsageAnalytics::secondary() {
    return platform::Singleton<SecondaryService>::shared();
}

// Starting again replaces the key and journals another "start"; nothing here turns started_ back
// to false.
void UsageAnalytics::startWithAppKey(const std::string& appKey) {
    {
        std::lock_guard lock(mutex_);
        appKey_ = appKey;
        started_ = true;
    }
    platform::ServiceJournal::shared()->record(journalName(), "start");
}

// The inner scope must end before the shorter overload is called, since that locks the same
// non-recursive mutex. Policy and channel are thus in place before isStarted() turns true, and the
// journal gets one "start".
void UsageAnalytics::startWithAppKey(const std::string& appKey, int reportPolicy, const std::optional<std::string>& channel) {
    {
        std::lock_guard lock(mutex_);
        reportPolicy_ = reportPolicy;
        channel_ = channel;
    }
    startWithAppKey(appKey);
}

void UsageAnalytics::startWithAppId(const std::string& appId) { startWithAppKey(appId); }

int UsageAnalytics::reportPolicy() const {
    std::lock_guard lock(mutex_);
    return reportPolicy_;
}

std::optional<std::string> UsageAnalytics::channel() const {
    std::lock_guard lock(mutex_);
    return channel_;
}

void UsageAnalytics::recordTrackingPing(const TrackingPing& ping) {
    {
        std::lock_guard lock(mutex_);
        platform::appendToRecentRecord(pings_, ping);
    }
    // The journal learns only that a ping was asked for; the identifiers stay in pings_.
    platform::ServiceJournal::shared()->record(journalName(), "trackingPing");
}

std::vector<UsageAnalytics::TrackingPing> UsageAnalytics::trackingPings() const {
    std::lock_guard lock(mutex_);
    return pings_;
}

// Tells the services apart by address: whichever instance is not the primary one is journaled as
// "analytics2".
std::string UsageAnalytics::journalName() const {
    return this == primary().get() ? "analytics" : "analytics2";
}

void UsageAnalytics::setAppVersion(const std::string& version) {
    {
        std::lock_guard lock(mutex_);
        appVersion_ = version;
    }
    platform::ServiceJournal::shared()->record(journalName(), "setAppVersion", version);
}

bool UsageAnalytics::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::string UsageAnalytics::appKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

std::string UsageAnalytics::appVersion() const {
    std::lock_guard lock(mutex_);
    return appVersion_;
}

void UsageAnalytics::event(const std::string& eventId) {
    record(Kind::Event, eventId, std::nullopt);
}

void UsageAnalytics::event(const std::string& eventId, const std::string& label) {
    record(Kind::Event, eventId, label);
}

void UsageAnalytics::beginLogPageView(const std::string& pageName) {
    record(Kind::PageBegin, pageName, std::nullopt);
}

void UsageAnalytics::endLogPageView(const std::string& pageName) {
    record(Kind::PageEnd, pageName, std::nullopt);
}

std::vector<UsageAnalytics::Report> UsageAnalytics::reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

// Keeps repeats: event "a", a page begin, event "b" and event "a" again give a, b, a.
std::vector<std::string> UsageAnalytics::events() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& report : reports_) {
        if (report.kind == Kind::Event) ids.push_back(report.name);
    }
    return ids;
}

// Empties the reports only; pings, key, version and started state stay.
void UsageAnalytics::clearReports() {
    std::lock_guard lock(mutex_);
    reports_.clear();
}

void UsageAnalytics::record(Kind kind, const std::string& name, std::optional<std::string> label) {
    // The time is taken before the lock, so waiting for another thread does not shift it.
    Report report{kind, name, std::move(label), NSDate::date()};
    std::lock_guard lock(mutex_);
    // The list keeps only the newest reports, so reports() and events() are not a full history
    // after a long run.
    platform::appendToRecentRecord(reports_, std::move(report));
}
