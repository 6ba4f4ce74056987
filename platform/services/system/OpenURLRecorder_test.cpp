#include <gtest/gtest.h>

#include "platform/foundation/net/NSURL.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/location/CLLocationManager.h"
#include "platform/services/system/OpenURLRecorder.h"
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
