#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/location/CLLocationManager.h"
#include "platform/services/media/AudioStandIn.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/services/outside/OutsideApps.h"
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
    // The whole list is compared, so the nil between the two URLs must have left no entry, and the
    // record must be empty when the test begins.
    EXPECT_EQ(platform::OpenURLRecorder::openedURLs(),
              (std::vector<std::string>{"tel://13800138000", "sms:13800138000"}));
    platform::OpenURLRecorder::reset();
    EXPECT_TRUE(platform::OpenURLRecorder::openedURLs().empty());
}

TEST_F(StandInTest, OpenedHookListsTheURLsAndChecksTheNewest) {
    platform::OpenURLRecorder::reset();
    auto empty = platform::runDriverCommand("app.opened", {"http"});
    // With a prefix and nothing opened the command is pending rather than failed, so a driver can
    // ask again later.
    EXPECT_TRUE(empty.pending) << "nothing opened yet";
    platform::OpenURLRecorder::openURL(NSURL::URLWithString("tel://4006785123"));
    platform::OpenURLRecorder::openURL(NSURL::URLWithString("https://www.kelo.example/app/go/cs/"));
    auto all = platform::runDriverCommand("app.opened", {});
    EXPECT_FALSE(all.error);
    EXPECT_EQ(all.output, "tel://4006785123\nhttps://www.kelo.example/app/go/cs/");
    EXPECT_FALSE(platform::runDriverCommand("app.opened", {"https://www.kelo.example"}).error);
    // "tel:" does start the first URL, but the https one came after it, so the command stays
    // pending.
    auto older = platform::runDriverCommand("app.opened", {"tel:"});
    EXPECT_TRUE(older.pending) << "only the newest counts";
    // Two arguments are a usage error, which waiting cannot cure, so this is an error and not
    // pending.
    EXPECT_TRUE(platform::runDriverCommand("app.opened", {"a", "b"}).error);
}

TEST_F(StandInTest, AnalyticsServicesRecordApart) {
    auto first = UsageAnalytics::primary();
    auto second = UsageAnalytics::secondary();
    // The two services must be separate objects, or the checks below that their events stay apart
    // would mean nothing. Asking for the primary again must give the same object.
    ASSERT_NE(first, second);
    EXPECT_EQ(first, UsageAnalytics::primary());

    first->setAppVersion("4.4.0");
    first->startWithAppKey("0123456789abcdef01234567");
    first->event("app_wakeup");
    first->beginLogPageView("Passenger");
    // Moves the virtual clock between the page's begin and end, which gives the exact 3 seconds
    // checked in the reports.
    advance(3);
    first->endLogPageView("Passenger");
    first->event("taxi_checkphoto", "label");
    second->event("other");

    EXPECT_TRUE(first->isStarted());
    // The second service recorded its event without being started, so recording does not depend on
    // starting.
    EXPECT_FALSE(second->isStarted());
    EXPECT_EQ(first->appKey(), "0123456789abcdef01234567");
    EXPECT_EQ(first->appVersion(), "4.4.0");
    // The page's begin and end are missing here: this list holds events alone, while the reports
    // below hold both.
    EXPECT_EQ(first->events(), (std::vector<std::string>{"app_wakeup", "taxi_checkphoto"}));
    EXPECT_EQ(second->events(), (std::vector<std::string>{"other"}));

    using Kind = UsageAnalytics::Kind;
    auto reports = first->reports();
    // Four reports: event, page begin, page end, event. Setting the version and starting add none,
    // so the page pair sits at indexes 1 and 2. The assertion stops the test before a shorter list
    // is indexed.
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
    // One record under test: add makes an entry carrying the given text, and read returns those
    // texts oldest first. This lets one loop check records whose entry types differ.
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
             // An entry without an alias reads as "?", which matches no expected text, so a lost
             // alias fails the comparison.
             for (const auto& call : PushHub::tagCalls()) out.push_back(call.alias.value_or("?"));
             return out;
         }},
        {"handled pushes", [](const std::string& n) { PushService::handleRemoteNotification({{"e", Value(n)}}); },
         [] {
             std::vector<std::string> out;
             // The dereferences rely on each kept payload having a text under "e", as add writes
             // it.
             for (const auto& payload : PushHub::handledNotifications()) out.push_back(*payload.find("e")->string());
             return out;
         }},
        {"map searches",
         [](const std::string& n) {
             platform::map::SearchRequest request;
             request.kind = platform::map::SearchKind::PlaceSearch;
             request.keyword = n;
             // The callback does nothing because only the log of requests is read here, not the
             // answers.
             platform::map::submitSearch(request, [](const platform::map::ScriptedAnswer&) {});
         },
         [] {
             std::vector<std::string> out;
             for (const auto& request : platform::map::searchLog()) out.push_back(request.keyword);
             return out;
         }},
        {"map hand-overs", [](const std::string& n) { platform::map::recordHandover({"maps.directions", n, {}}); },
         [] {
             std::vector<std::string> out;
             for (const auto& h : platform::map::handovers()) out.push_back(h.text);
             return out;
         }},
        // Left unanswered: the user stays in the payment app.
        {"pay hand-overs",
         [](const std::string& n) {
             platform::OutsideApps::setPayOutcome(platform::PayOutcome::None);
             platform::OutsideApps::handOver({"weixin", n, n, "", false, std::nullopt}, platform::OutsideApp::Chat, nullptr);
         },
         [] {
             std::vector<std::string> out;
             for (const auto& h : platform::OutsideApps::handovers()) out.push_back(h.reference);
             return out;
         }},
        {"payment notices",
         [](const std::string& n) {
             // The outcome is a shared setting, and the pay hand-overs before this left it at
             // None, so it is set again before each hand-over.
             platform::OutsideApps::setPayOutcome(platform::PayOutcome::Paid);
             platform::OutsideApps::handOver({"alipay", n, n, "", false, std::nullopt}, platform::OutsideApp::PayApp, nullptr);
             // Runs the pending work, so the notice of this hand-over is in before the record is
             // read.
             runUntilIdle();
         },
         [] {
             std::vector<std::string> out;
             // Cuts the reference out of a notice such as "alipay e5 paid": "alipay " takes 7
             // characters, the last space is at 9, and 9 - 7 = 2 characters from position 7 give
             // "e5".
             for (const auto& notice : platform::OutsideApps::notices()) out.push_back(notice.substr(7, notice.rfind(' ') - 7));
             return out;
         }},
        // Each ends by the number it started with: a finished sound names the right record.
        {"played sounds",
         [](const std::string& n) {
             const std::size_t number = platform::audio::detail::soundStarted({n});
             platform::audio::detail::soundEnded(number, platform::audio::PlayedSound::End::Finished);
         },
         [] {
             std::vector<std::string> out;
             // A sound whose end was noted on another entry reads as "unfinished" and fails the
             // comparison.
             for (const auto& sound : platform::audio::playedSounds())
                 out.push_back(sound.end == platform::audio::PlayedSound::End::Finished ? sound.source : "unfinished");
             return out;
         }},
        {"share requests",
         [](const std::string& n) { platform::OutsideApps::shareHandOver({"wechat", n, false}, platform::OutsideApp::Chat); },
         [] {
             std::vector<std::string> out;
             for (const auto& share : platform::OutsideApps::shares()) out.push_back(share.request);
             return out;
         }},
    };
    // The app stays in front: nothing below waits for it to come back.
    platform::OutsideApps::setInstalled(platform::OutsideApp::Chat, false);
    platform::OutsideApps::setInstalled(platform::OutsideApp::PayApp, false);
    constexpr std::size_t kept = platform::kRecentRecordKept;
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        // Fills the record exactly to its bound, which takes for granted that it was empty before.
        // Each text carries its number, so the first and last entries show which ones were kept.
        for (std::size_t i = 0; i < kept; ++i) record.add("e" + std::to_string(i));
        ASSERT_EQ(record.read().size(), kept) << "everything is kept up to the bound";
        EXPECT_EQ(record.read().front(), "e0");
        record.add("e" + std::to_string(kept));
        ASSERT_EQ(record.read().size(), kept) << "one past the bound drops the oldest";
        EXPECT_EQ(record.read().front(), "e1");
        EXPECT_EQ(record.read().back(), "e" + std::to_string(kept));
        // Goes on until 10 * kept entries were added in all, numbered from 0. The newest kept of
        // them run from 9 * kept to 10 * kept - 1; with a bound of 100 that would be e900 to e999.
        for (std::size_t i = kept + 1; i < 10 * kept; ++i) record.add("e" + std::to_string(i));
        const auto entries = record.read();
        ASSERT_EQ(entries.size(), kept);
        EXPECT_EQ(entries.front(), "e" + std::to_string(9 * kept));
        EXPECT_EQ(entries.back(), "e" + std::to_string(10 * kept - 1));
    }
}

// A hand-over dropped from the record still plays to its end: the provider hears of it and the
// user comes back; the hooks' counts are of every hand-over made, not of the ones kept.
TEST_F(StandInTest, AHandOverDroppedFromTheRecordStillPlaysAndCounts) {
    using platform::OutsideApps;
    OutsideApps::setInstalled(platform::OutsideApp::PayApp, false);
    // The first hand-over is to be paid after a delay of 10, which leaves time to push it out of
    // the record before its answer comes.
    OutsideApps::setPayOutcome(platform::PayOutcome::Paid, 10);
    std::optional<platform::PayOutcome> cameBack;
    OutsideApps::handOver({"alipay", "first", "R1", "", false, std::nullopt}, platform::OutsideApp::PayApp,
                          [&](platform::PayOutcome outcome) { cameBack = outcome; });
    // Changes the outcome for the later hand-overs only. The first was made under Paid and must
    // still end that way.
    OutsideApps::setPayOutcome(platform::PayOutcome::None);
    constexpr std::size_t kept = platform::kRecentRecordKept;
    // Exactly kept more hand-overs follow the first, so kept + 1 were made and only R1 has dropped
    // out. Shares are made alongside, kept in all, to show that they are counted apart.
    for (std::size_t i = 0; i < kept; ++i) {
        OutsideApps::handOver({"weixin", "later", "L" + std::to_string(i), "", false, std::nullopt}, platform::OutsideApp::PayApp,
                              nullptr);
        OutsideApps::shareHandOver({"wechat", "s" + std::to_string(i), false}, platform::OutsideApp::PayApp);
    }
    ASSERT_EQ(OutsideApps::handovers().front().reference, "L0");
    // Brings the clock to the moment the first hand-over is answered, when its entry is already
    // gone.
    advance(10);
    EXPECT_EQ(cameBack, platform::PayOutcome::Paid);
    ASSERT_FALSE(OutsideApps::notices().empty());
    EXPECT_EQ(OutsideApps::notices().front(), "alipay R1 paid");
    // Both counts must start from zero in this test. Pay hand-overs number kept + 1, so asking for
    // that many is met and one more is pending; shares number kept, so kept + 1 is pending for
    // them.
    const std::string made = std::to_string(kept + 1);
    EXPECT_FALSE(platform::runDriverCommand("pay.handovers", {made}).pending);
    EXPECT_TRUE(platform::runDriverCommand("pay.handovers", {std::to_string(kept + 2)}).pending);
    EXPECT_FALSE(platform::runDriverCommand("outside.shares", {std::to_string(kept)}).pending);
    EXPECT_TRUE(platform::runDriverCommand("outside.shares", {made}).pending);
}

TEST_F(StandInTest, LocationSettingsOfTheDevice) {
    EXPECT_TRUE(CLLocationManager::locationServicesEnabled());
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusNotDetermined);
    platform::location::setServicesEnabled(false);
    // The two settings are changed together but read apart, so switching the services off must not
    // hide the authorization status.
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    EXPECT_FALSE(CLLocationManager::locationServicesEnabled());
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusAuthorizedWhenInUse);
    // Puts the device's settings back, so the switched-off services do not carry over into what
    // runs next.
    platform::location::reset();
    EXPECT_TRUE(CLLocationManager::locationServicesEnabled());
}

}  // namespace
