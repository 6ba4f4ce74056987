/*
 * Checks the location manager and the simulated device together, from device event to delegate
 * call. A test changes the device through the platform::location functions, lets queued blocks run
 * with runUntilIdle, and then looks at what the recording delegate collected. Expectations placed
 * before runUntilIdle show that nothing is delivered in the same turn. The path test also moves
 * the virtual clock with advance, because path steps come from a timer.
 */
#include "platform/services/location/CLLocationManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/uikit/app/UIApplication.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using platform::location::AuthorizationAnswer;

// What a delegate heard, in order.
class RecordingLocationDelegate : public CLLocationManagerDelegate {
public:
    void locationManagerDidUpdateLocations(const CLLocationManagerRef&, const std::vector<CLLocationRef>& l) override {
        // The manager sends one location per call, so the last element is the whole delivery; an
        // empty list would break back().
        fixes.push_back(l.back()->coordinate());
        events.push_back("fix");
    }
    void locationManagerDidChangeAuthorizationStatus(const CLLocationManagerRef&, CLAuthorizationStatus s) override {
        statuses.push_back(s);
        events.push_back("status " + platform::location::authorizationStatusName(s));
    }
    void locationManagerDidFailWithError(const CLLocationManagerRef&, const NSErrorPtr& e) override {
        errors.push_back(e->code());
        events.push_back("error");
    }
    std::vector<CLLocationCoordinate2D> fixes;
    std::vector<CLAuthorizationStatus> statuses;
    std::vector<long> errors;
    std::vector<std::string> events;
};

// Launches an app, since deviceMoved asks the shared application whether it is in the background,
// and gives each test a new manager with a recording delegate. The fixture has to own the delegate
// because the manager refers to it weakly. The manager is released before the base class tears
// down.
class LocationTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        app = platform::launchApplication("", "");
        manager = alloc<CLLocationManager>()->init();
        delegate = std::make_shared<RecordingLocationDelegate>();
        // Set after init, yet in time for the first status call, which is still waiting in the
        // main queue.
        manager->setDelegate(delegate);
    }
    void TearDown() override {
        manager.reset();
        VirtualClockTest::TearDown();
    }
    UIApplicationRef app;
    CLLocationManagerRef manager;
    std::shared_ptr<RecordingLocationDelegate> delegate;
};

TEST_F(LocationTest, EveryRunStartsWithServicesOnNothingAllowedAndNoPosition) {
    EXPECT_TRUE(CLLocationManager::locationServicesEnabled());
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusNotDetermined);
    EXPECT_FALSE(platform::location::position());
    EXPECT_EQ(platform::location::authorizationAnswer(), AuthorizationAnswer::None);
    // The new manager hears the status once, on a later turn.
    EXPECT_TRUE(delegate->statuses.empty());
    runUntilIdle();
    EXPECT_EQ(delegate->statuses, std::vector<CLAuthorizationStatus>{kCLAuthorizationStatusNotDetermined});
}

TEST_F(LocationTest, APromptIsAnsweredOnALaterTurnOrWaitsForTheAnswer) {
    // Lets the status call from init pass, so that the events compared at the end come from this
    // test's own changes.
    runUntilIdle();
    delegate->events.clear();
    // No answer ready: the prompt stays up.
    manager->requestWhenInUseAuthorization();
    runUntilIdle();
    // With the answer None the queued answerPrompt returns early and leaves the prompt up.
    EXPECT_TRUE(platform::location::promptShowing());
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusNotDetermined);
    // The user answers "always" to a when-in-use prompt: when in use is all it can give.
    platform::location::setAuthorizationAnswer(AuthorizationAnswer::Always);
    // Setting an answer while a prompt is up queues the reply, so the status has not moved yet.
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusNotDetermined);
    runUntilIdle();
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusAuthorizedWhenInUse);
    // Asking for "always" afterwards prompts once more, and only once.
    manager->requestAlwaysAuthorization();
    runUntilIdle();
    // The answer set above still stands, and this prompt asks for "always", so the same answer now
    // gives the full permission.
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusAuthorizedAlways);
    // Setting the status directly does not clear the record that "always" was asked for, so the
    // request that follows shows no prompt.
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    manager->requestAlwaysAuthorization();
    runUntilIdle();
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusAuthorizedWhenInUse);
    // One event for each change of status: the first prompt, the second prompt and the direct
    // setting. The last request adds none.
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"status wheninuse", "status always", "status wheninuse"}));
}

// Runs each answer against a first prompt of the given kind. The second row shows that a prompt
// for "always" can still be answered with when in use only.
TEST_F(LocationTest, AnswersToAFirstPrompt) {
    struct Case {
        AuthorizationAnswer answer;
        bool always;
        CLAuthorizationStatus expected;
    };
    const Case cases[] = {
        {AuthorizationAnswer::WhenInUse, false, kCLAuthorizationStatusAuthorizedWhenInUse},
        {AuthorizationAnswer::WhenInUse, true, kCLAuthorizationStatusAuthorizedWhenInUse},
        {AuthorizationAnswer::Always, true, kCLAuthorizationStatusAuthorizedAlways},
        {AuthorizationAnswer::Denied, true, kCLAuthorizationStatusDenied},
        {AuthorizationAnswer::None, false, kCLAuthorizationStatusNotDetermined},
    };
    for (const auto& c : cases) {
        // Without a fresh state the second case would find when in use already granted and would
        // no longer be a first prompt. The reset also drops the registered listeners, so these
        // cases look at the device's status and not at the delegate.
        platform::location::reset();
        platform::location::setAuthorizationAnswer(c.answer);
        platform::location::requestAuthorization(c.always);
        runUntilIdle();
        // The enum class has no stream output of its own, hence the cast; the message shows the
        // answer's number followed by the always flag.
        EXPECT_EQ(CLLocationManager::authorizationStatus(), c.expected) << static_cast<int>(c.answer) << c.always;
    }
}

TEST_F(LocationTest, UpdatesHonourTheDistanceFilterAndWaitForPermission) {
    manager->setDistanceFilter(50);
    platform::location::moveTo({39.9, 116.4});
    manager->startUpdatingLocation();
    runUntilIdle();
    EXPECT_TRUE(delegate->fixes.empty()) << "nothing before permission";
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    runUntilIdle();
    // The grant makes the manager take up the position the device already has, without a new move.
    ASSERT_EQ(delegate->fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(manager->location()->coordinate().latitude, 39.9);
    platform::location::moveTo({39.9003, 116.4});  // 33 m
    runUntilIdle();
    // The skipped fix does not become the reference point, so the next distance is again measured
    // from 39.9.
    EXPECT_EQ(delegate->fixes.size(), 1u);
    platform::location::moveTo({39.9005, 116.4});  // 56 m from the last delivered
    runUntilIdle();
    ASSERT_EQ(delegate->fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(delegate->fixes.back().latitude, 39.9005);
    // Stopped, or in the background: nothing.
    app->enterBackground();
    // More than 5 km away, so the distance filter would let it through and the background state
    // alone holds it back.
    platform::location::moveTo({39.95, 116.4});
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 2u);
    app->enterForeground();
    manager->stopUpdatingLocation();
    platform::location::moveTo({39.99, 116.4});
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 2u);
}

TEST_F(LocationTest, SignificantChangesEvery500MetresInTheBackgroundOnlyWithAlways) {
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    platform::location::moveTo({31.0, 121.0});
    // Permission and position are both there already, so starting is enough to bring the first
    // fix.
    manager->startMonitoringSignificantLocationChanges();
    runUntilIdle();
    ASSERT_EQ(delegate->fixes.size(), 1u);
    platform::location::moveTo({31.003, 121.0});  // 334 m
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 1u);
    platform::location::moveTo({31.005, 121.0});  // 556 m from the first
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 2u);
    app->enterBackground();
    // About 1.7 km from the last delivery, so what stops it is the missing "always" and not the
    // 500 m limit.
    platform::location::moveTo({31.02, 121.0});
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 2u) << "when in use gives nothing in the background";
    // "Always" given: where the device stands now arrives, then the next change.
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedAlways);
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 3u);
    platform::location::moveTo({31.03, 121.0});
    runUntilIdle();
    EXPECT_EQ(delegate->fixes.size(), 4u);
}

TEST_F(LocationTest, FailuresAndRefusals) {
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusDenied);
    manager->startUpdatingLocation();
    runUntilIdle();
    EXPECT_EQ(delegate->errors, std::vector<long>{kCLErrorDenied});
    // The manager is still updating after the refusal, but the device has no position yet, so the
    // grant brings no fix.
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    platform::location::fail();
    runUntilIdle();
    EXPECT_EQ(delegate->errors, (std::vector<long>{kCLErrorDenied, kCLErrorLocationUnknown}));
    // Services off: no fixes at all.
    platform::location::setServicesEnabled(false);
    // Updating is still on and the status still allows it, so this shows that switching services
    // off is enough to withhold a fix.
    platform::location::moveTo({30.0, 120.0});
    runUntilIdle();
    EXPECT_TRUE(delegate->fixes.empty());
    EXPECT_FALSE(CLLocationManager::locationServicesEnabled());
}

TEST_F(LocationTest, APathPlaysOneFixASecondOnTheClock) {
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    manager->startUpdatingLocation();
    // 0.01 degree of latitude is about 1112 m: at 36 km/h (10 m/s) that takes 112 s.
    platform::location::playPath({{30.0, 120.0}, {30.01, 120.0}}, 36);
    runUntilIdle();
    // playPath reports the first point at once, before the timer has fired.
    ASSERT_EQ(delegate->fixes.size(), 1u);
    advance(10);
    // The first point plus ten timer steps of 10 m each, which puts the last fix about 100 m
    // along.
    EXPECT_EQ(delegate->fixes.size(), 11u);
    EXPECT_NEAR(platform::location::greatCircleDistance({30.0, 120.0}, delegate->fixes.back()), 100, 0.5);
    EXPECT_TRUE(platform::location::playingPath());
    advance(200);
    EXPECT_FALSE(platform::location::playingPath());
    EXPECT_DOUBLE_EQ(delegate->fixes.back().latitude, 30.01);
    // The first point plus 112 steps: 111 steps reach 1110 m and the next is cut short at the end.
    // The rest of the 200 s adds nothing because the timer has stopped.
    EXPECT_EQ(delegate->fixes.size(), 113u);
}

TEST(CLLocationValues, DistanceAndValidity) {
    auto a = CLLocation::initWithLatitudeLongitude(39.9042, 116.4074);
    auto b = CLLocation::initWithLatitudeLongitude(31.2304, 121.4737);
    EXPECT_NEAR(a->distanceFromLocation(*b), 1067000, 2000);  // Beijing to Shanghai
    EXPECT_DOUBLE_EQ(a->distanceFromLocation(*a), 0);
    // The limits themselves are valid; the cases below step just past them.
    EXPECT_TRUE(CLLocationCoordinate2DIsValid({90, -180}));
    EXPECT_FALSE(CLLocationCoordinate2DIsValid({90.0001, 0}));
    EXPECT_FALSE(CLLocationCoordinate2DIsValid({0, 180.5}));
    EXPECT_FALSE(CLLocationCoordinate2DIsValid({std::nan(""), 0}));
}

}  // namespace
