#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/location/CLLocationManager.h"
#include "platform/services/push/PushService.h"
#include "platform/services/system/OpenURLRecorder.h"
#include "platform/services/system/ServiceJournal.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using StandInTest = kelotest::VirtualClockTest;

TEST_F(StandInTest, OpenedURLsAreRecordedInOrder) {
    EXPECT_TRUE(platform::OpenURLRecorder::openURL(NSURL::URLWithString("tel://13800138000")));
    EXPECT_FALSE(platform::OpenURLRecorder::openURL(nullptr));
    EXPECT_TRUE(platform::OpenURLRecorder::openURL(NSURL::URLWithString("sms:13800138000")));
    EXPECT_EQ(platform::OpenURLRecorder::openedURLs(),
              (std::vector<std::string>{"tel://13800138000", "sms:13800138000"}));
    platform::OpenURLRecorder::reset();
    EXPECT_TRUE(platform::OpenURLRecorder::openedURLs().empty());
}

TEST_F(StandInTest, OpenedHookListsTheURLsAndChecksTheNewest) {
    platform::OpenURLRecorder::reset();
    auto empty = platform::runDriverCommand("app.opened", {"http"});
    EXPECT_TRUE(empty.pending) << "nothing opened yet";
    platform::OpenURLRecorder::openURL(NSURL::URLWithString("tel://4006785123"));
    platform::OpenURLRecorder::openURL(NSURL::URLWithString("https://www.kelo.example/app/go/cs/"));
    auto all = platform::runDriverCommand("app.opened", {});
    EXPECT_FALSE(all.error);
    EXPECT_EQ(all.output, "tel://4006785123\nhttps://www.kelo.example/app/go/cs/");
    EXPECT_FALSE(platform::runDriverCommand("app.opened", {"https://www.kelo.example"}).error);
    auto older = platform::runDriverCommand("app.opened", {"tel:"});
    EXPECT_TRUE(older.pending) << "only the newest counts";
    EXPECT_TRUE(platform::runDriverCommand("app.opened", {"a", "b"}).error);
}

TEST_F(StandInTest, AnalyticsServicesRecordApart) {
    auto first = UsageAnalytics::primary();
    auto second = UsageAnalytics::secondary();
    ASSERT_NE(first, second);
    EXPECT_EQ(first, UsageAnalytics::primary());

    first->setAppVersion("4.4.0");
    first->startWithAppKey("0123456789abcdef01234567");
    first->event("app_wakeup");
    first->beginLogPageView("Passenger");
    advance(3);
    first->endLogPageView("Passenger");
    first->event("taxi_checkphoto", "label");
    second->event("other");

    EXPECT_TRUE(first->isStarted());
    EXPECT_FALSE(second->isStarted());
    EXPECT_EQ(first->appKey(), "0123456789abcdef01234567");
    EXPECT_EQ(first->appVersion(), "4.4.0");
    EXPECT_EQ(first->events(), (std::vector<std::string>{"app_wakeup", "taxi_checkphoto"}));
    EXPECT_EQ(second->events(), (std::vector<std::string>{"other"}));

    using Kind = UsageAnalytics::Kind;
    auto reports = first->reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[1], (UsageAnalytics::Report{Kind::PageBegin, "Passenger", std::nullopt, {}}));
    EXPECT_EQ(reports[2].time.timeIntervalSinceDate(reports[1].time), 3);
    EXPECT_EQ(reports[3].label, "label");

    first->clearReports();
    EXPECT_TRUE(first->reports().empty());
}

// What the stand-ins record for tests stays the newest entries through a long run (a login and
// a logout each add to them), oldest first.
TEST_F(StandInTest, RecordsOfALongRunKeepTheNewestEntries) {
    struct Record {
        const char* name;
        std::function<void(const std::string&)> add;
        std::function<std::vector<std::string>()> read;
    };
    const Record records[] = {
        {"service journal", [](const std::string& n) { platform::ServiceJournal::shared()->record("push", n); },
         [] {
             std::vector<std::string> out;
             for (const auto& call : platform::ServiceJournal::shared()->calls()) out.push_back(call.call);
             return out;
         }},
        {"analytics reports", [](const std::string& n) { UsageAnalytics::primary()->event(n); },
         [] { return UsageAnalytics::primary()->events(); }},
        {"push tag calls", [](const std::string& n) { PushService::setTagsAlias(std::nullopt, n, nullptr); },
         [] {
             std::vector<std::string> out;
             for (const auto& call : PushHub::tagCalls()) out.push_back(call.alias.value_or("?"));
             return out;
         }},
        {"handled pushes", [](const std::string& n) { PushService::handleRemoteNotification({{"e", Value(n)}}); },
         [] {
             std::vector<std::string> out;
             for (const auto& payload : PushHub::handledNotifications()) out.push_back(*payload.find("e")->string());
             return out;
         }},
    };
    constexpr std::size_t kept = platform::kRecentRecordKept;
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        for (std::size_t i = 0; i < kept; ++i) record.add("e" + std::to_string(i));
        ASSERT_EQ(record.read().size(), kept) << "everything is kept up to the bound";
        EXPECT_EQ(record.read().front(), "e0");
        for (std::size_t i = kept; i < 10 * kept; ++i) record.add("e" + std::to_string(i));
        const auto entries = record.read();
        ASSERT_EQ(entries.size(), kept);
        EXPECT_EQ(entries.front(), "e" + std::to_string(9 * kept));
        EXPECT_EQ(entries.back(), "e" + std::to_string(10 * kept - 1));
    }
}

TEST_F(StandInTest, LocationSettingsOfTheDevice) {
    EXPECT_TRUE(CLLocationManager::locationServicesEnabled());
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusNotDetermined);
    platform::location::setServicesEnabled(false);
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    EXPECT_FALSE(CLLocationManager::locationServicesEnabled());
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusAuthorizedWhenInUse);
    platform::location::reset();
    EXPECT_TRUE(CLLocationManager::locationServicesEnabled());
}

}  // namespace
