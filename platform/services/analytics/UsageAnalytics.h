#pragma once
// The two usage-analytics services the app reports to. Each is started with its app key (or app
// id) and the app version, and is told named events (with an optional label) and the beginning
// and end of page views. Nothing leaves the device: every report is recorded, in order, with the
// time it was made, so tests can read what the app logged (the newest kRecentRecordKept of
// RecentRecord.h).

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSDate.h"

class UsageAnalytics : public NSObject {
public:
    // The service most events go to.
    static std::shared_ptr<UsageAnalytics> primary();
    // The second service (started beside the first; few reports).
    static std::shared_ptr<UsageAnalytics> secondary();

    void startWithAppKey(const std::string& appKey);
    // The first service's start: a report policy (6: send on an interval) and a channel
    // (nullopt: none).
    void startWithAppKey(const std::string& appKey, int reportPolicy, const std::optional<std::string>& channel);
    // The second service's start, by app id.
    void startWithAppId(const std::string& appId);
    void setAppVersion(const std::string& version);
    int reportPolicy() const;
    std::optional<std::string> channel() const;

    // The vendor's tracking ping as the app asked for it: the device name, advertising and
    // vendor identifiers. Recorded, never sent.
    struct TrackingPing {
        std::string deviceName;
        std::string idfa;
        std::string idfv;
    };
    void recordTrackingPing(const TrackingPing& ping);
    std::vector<TrackingPing> trackingPings() const;
    bool isStarted() const;
    std::string appKey() const;
    std::string appVersion() const;

    void event(const std::string& eventId);
    void event(const std::string& eventId, const std::string& label);
    void beginLogPageView(const std::string& pageName);
    void endLogPageView(const std::string& pageName);

    enum class Kind { Event, PageBegin, PageEnd };
    struct Report {
        Kind kind = Kind::Event;
        std::string name;  // the event id or the page name
        std::optional<std::string> label;
        NSDate time;
        friend bool operator==(const Report& a, const Report& b) {
            return a.kind == b.kind && a.name == b.name && a.label == b.label;
        }
    };
    std::vector<Report> reports() const;
    // The ids of the events reported, in order (page views left out).
    std::vector<std::string> events() const;
    void clearReports();

private:
    std::string journalName() const;
    void record(Kind kind, const std::string& name, std::optional<std::string> label);

    mutable std::mutex mutex_;
    std::string appKey_;
    std::string appVersion_;
    bool started_ = false;
    int reportPolicy_ = 0;
    std::optional<std::string> channel_;
    std::vector<TrackingPing> pings_;
    std::vector<Report> reports_;
};
