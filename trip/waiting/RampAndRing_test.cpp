// The notified-car ramp (its steps, where it starts for a time left, what it reports and when,
// the guards for small targets) and the countdown ring (its layers and the animation of the
// time left).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/runloop/Clock.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "tests/support/UIKitTest.h"
#include "trip/waiting/KLCarNumberAnimatorManager.h"
#include "trip/waiting/KLTripCountDownView.h"
#include "ui/KLPalette.h"

namespace {

class RampRecorder : public NSObject, public KLCarNumberAnimatorManagerDelegate {
public:
    void carNumberAnimating(std::int64_t count) override {
        counts.push_back(count);
        times.push_back(platform::Clock::monotonicTime());
    }
    std::vector<std::int64_t> counts;
    std::vector<double> times;
};

class RampTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        ramp = KLCarNumberAnimatorManager::sharedInstance();
        recorder = alloc<RampRecorder>();
        ramp->setTimerDelegate(recorder);
        ramp->setRandomBit([this] { return bit; });
    }
    void TearDown() override {
        ramp->stop();
        UIKitTest::TearDown();
    }
    std::vector<std::int64_t> start(std::int64_t target, std::int32_t whole, std::int32_t left) {
        recorder->counts.clear();
        ramp->setTimerDelegate(recorder);
        ramp->startWithTargetCarNumber(target, whole, left);
        return recorder->counts;
    }
    std::shared_ptr<KLCarNumberAnimatorManager> ramp;
    std::shared_ptr<RampRecorder> recorder;
    bool bit = true;
};

TEST_F(RampTest, SevenStepsShareTheTargetOverFifteenMinutes) {
    struct Row {
        std::int64_t target;
        std::array<std::int64_t, 7> cars;
    };
    const Row rows[] = {
        {100, {5, 30, 3, 30, 3, 9, 20}},
        {30, {5, 7, 0, 7, 0, 5, 6}},
        {10, {5, 1, 0, 1, 0, 1, 2}},
        {3, {5, 0, 0, 0, 0, -2, 0}},
        {1000, {5, 318, 39, 318, 39, 81, 200}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        start(row.target, 900, 900);
        EXPECT_EQ(ramp->carNumberCuts(), row.cars);
        std::int64_t sum = 0;
        for (auto c : row.cars) sum += c;
        EXPECT_EQ(sum, row.target);
        EXPECT_EQ(ramp->timeCuts(), (std::array<std::int32_t, 7>{5, 10, 5, 20, 10, 10, 840}));
        EXPECT_EQ(ramp->wholeTime(), 900);
        EXPECT_EQ(ramp->targetCarNumber(), row.target);
        EXPECT_EQ(ramp->getCarNumbersSumByIndex(6), row.target);
        ramp->stop();
    }
}

TEST_F(RampTest, TheRampStartsWhereTheTimeLeftPutsIt) {
    struct Row {
        const char* label;
        std::int32_t whole, left;
        const char* step;     // running after the first tick ("" done)
        std::vector<std::int64_t> first;  // reported at once
        double interval;      // of the running step
    };
    const Row rows[] = {
        {"the whole window left", 900, 900, "step0", {0, 1}, 1.0},
        {"one second gone counts as none", 900, 899, "step0", {0, 1}, 1.0},
        {"thirty seconds gone", 900, 870, "step3", {53, 54}, 2.0 / 3},
        {"the window over", 900, 0, "", {100, 100}, 0},
        {"past the schedule: held at the target", 2000, 0, "", {100, 100}, 0},
        {"less elapsed than none", 100, 500, "step0", {0, 1}, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(start(100, row.whole, row.left), row.first);
        EXPECT_EQ(ramp->currentStep(), row.step);
        EXPECT_EQ(ramp->isRunning(), row.interval > 0);
        if (row.interval > 0) {
            const std::size_t before = recorder->counts.size();
            advance(row.interval);
            EXPECT_EQ(recorder->counts.size(), before + 1);
            EXPECT_EQ(recorder->counts.back(), row.first.back() + 1);
        }
        ramp->stop();
    }
}

TEST_F(RampTest, OneCarASecondToFiveThenThreeASecondAndTheLastStepsByTheCoin) {
    start(100, 900, 900);
    advance(4.0);
    // 0 and 1 at once, one more each second up to 5; the next step begins with a tick at once.
    EXPECT_EQ(recorder->counts, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ramp->currentStep(), "step1");
    advance(1.0);
    EXPECT_EQ(recorder->counts.back(), 9);
    // Step 1 ends at 35 (13.67 s in); step 2's three cars report only when the coin says so.
    bit = false;
    advance(9.0);
    EXPECT_EQ(ramp->carNumberAnimating(), 36);
    EXPECT_EQ(ramp->currentStep(), "step2");
    EXPECT_EQ(recorder->counts.back(), 35);
    advance(5.0 / 3);
    EXPECT_EQ(ramp->carNumberAnimating(), 37);
    EXPECT_EQ(recorder->counts.back(), 35);
    bit = true;
    advance(5.0 / 3);
    // 38 ends step 2 and is told; step 3 begins with its own tick at once.
    EXPECT_EQ(std::vector<std::int64_t>(recorder->counts.end() - 2, recorder->counts.end()), (std::vector<std::int64_t>{38, 39}));
    // Step 3 runs at 1.5 cars a second and reports every car whatever the coin.
    bit = false;
    EXPECT_EQ(ramp->currentStep(), "step3");
    const auto seen = recorder->counts.size();
    advance(2.0);
    EXPECT_EQ(recorder->counts.size(), seen + 3);
    // Stopped during step 3: nothing more, and the delegate is forgotten.
    ramp->stop();
    EXPECT_FALSE(ramp->timerDelegate());
    EXPECT_FALSE(ramp->isRunning());
    const auto stopped = recorder->counts;
    advance(60);
    EXPECT_EQ(recorder->counts, stopped);
}

TEST_F(RampTest, SmallTargetsSkipEmptyStepsAndNeverPassTheTarget) {
    // A target of 0 or less: 0 at once, no timer.
    for (const std::int64_t target : {0, -5}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(start(target, 900, 900), (std::vector<std::int64_t>{0}));
        EXPECT_FALSE(ramp->isRunning());
        advance(900);
        EXPECT_EQ(recorder->counts, (std::vector<std::int64_t>{0}));
    }
    // Three cars: step 0 ends at the target; nothing after it.
    start(3, 900, 900);
    advance(900);
    EXPECT_EQ(recorder->counts, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_FALSE(ramp->isRunning());
    // Ten cars: steps 2 and 4 have none and are skipped; the count climbs to 10 and stops.
    start(10, 900, 900);
    advance(900);
    EXPECT_EQ(recorder->counts.back(), 10);
    EXPECT_FALSE(ramp->isRunning());
    for (auto c : recorder->counts) {
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 10);
    }
    // Starting late inside a step whose cars are already reached ends it at once.
    start(10, 900, 100);
    EXPECT_EQ(recorder->counts.front(), 9);
    advance(900);
    EXPECT_EQ(recorder->counts.back(), 10);
}

TEST_F(RampTest, ASecondClientTakesTheRampOver) {
    start(100, 900, 900);
    auto other = alloc<RampRecorder>();
    ramp->stop();
    ramp->setTimerDelegate(other);
    ramp->startWithTargetCarNumber(50, 900, 900);
    const auto first = recorder->counts;
    advance(2);
    EXPECT_EQ(recorder->counts, first);
    EXPECT_EQ(other->counts, (std::vector<std::int64_t>{0, 1, 2, 3}));
}

class RingTest : public kelotest::UIKitTest {
protected:
    std::shared_ptr<KLTripCountDownView> ring() {
        auto view = alloc<KLTripCountDownView>();
        view->initWithFrame(CGRectMake(10, 10, 40, 40));
        window->addSubview(view);
        return view;
    }
    static std::shared_ptr<CABasicAnimation> running(const std::shared_ptr<KLTripCountDownView>& view) {
        return std::dynamic_pointer_cast<CABasicAnimation>(view->countdownLayer()->animationForKey("countdown"));
    }
};

TEST_F(RingTest, TheArcStartsAtTheShareOfTimeLeftAndShrinksToTheDeadline) {
    struct Row {
        std::int64_t left, total;
        bool animated;
        double from, duration;
    };
    const Row rows[] = {
        {30, 60, true, 0.5, 30}, {20, 60, true, 2.0 / 3, 20}, {60, 60, true, 0, 60},  {90, 60, true, 0, 90},
        {10, 0, false, 0, 0},     {10, -5, false, 0, 0},       {0, 60, false, 0, 0},   {-5, 60, false, 0, 0},
    };
    auto view = ring();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.left) + " of " + std::to_string(row.total));
        view->setLeftTimeAndTotalTime(30, 60);
        view->setLeftTimeAndTotalTime(row.left, row.total);
        auto animation = running(view);
        ASSERT_EQ(static_cast<bool>(animation), row.animated);
        if (!animation) continue;
        EXPECT_EQ(animation->keyPath(), "strokeStart");
        EXPECT_NEAR(animation->fromValue().doubleValue(), row.from, 1e-9);
        EXPECT_DOUBLE_EQ(animation->toValue().doubleValue(), 1.0);
        EXPECT_DOUBLE_EQ(animation->duration(), row.duration);
    }
    // Half way through 30 s of 60 the arc starts at three quarters; the model stays whole.
    view->setLeftTimeAndTotalTime(30, 60);
    advance(15);
    auto shown = std::dynamic_pointer_cast<CAShapeLayer>(view->countdownLayer()->presentationLayer());
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->strokeStart(), 0.75, 0.01);
    EXPECT_EQ(view->countdownLayer()->strokeStart(), 0);
    advance(16);
    EXPECT_FALSE(running(view));
}

TEST_F(RingTest, TwoRingsOfTwoPointsUnderTheIcon) {
    auto view = ring();
    auto back = view->backgroundLayer();
    auto front = view->countdownLayer();
    EXPECT_EQ(back->lineWidth(), 2);
    EXPECT_EQ(front->lineWidth(), 2);
    EXPECT_TRUE(UIColor::colorWithCGColor(back->strokeColor())->isEqual(KLPalette::separator().get()));
    EXPECT_TRUE(UIColor::colorWithCGColor(front->strokeColor())->isEqual(KLPalette::accent().get()));
    EXPECT_TRUE(UIColor::colorWithCGColor(front->fillColor())->isEqual(UIColor::whiteColor().get()));
    EXPECT_EQ(front->lineCap(), "round");
    EXPECT_EQ(front->strokeEnd(), 1);
    // The paths follow the frame: an ellipse in the bounds inset by 1.
    EXPECT_EQ(CGPathGetBoundingBox(front->path()), CGRectMake(1, 1, 38, 38));
    view->setFrame(CGRectMake(0, 0, 60, 60));
    EXPECT_EQ(CGPathGetBoundingBox(back->path()), CGRectMake(1, 1, 58, 58));
    EXPECT_EQ(CGPathGetBoundingBox(front->path()), CGRectMake(1, 1, 58, 58));
    // Layers first, the icon above them, in the middle.
    auto sublayers = view->layer()->sublayers();
    ASSERT_GE(sublayers.size(), 3u);
    EXPECT_EQ(sublayers[0], back);
    EXPECT_EQ(sublayers[1], front);
    EXPECT_EQ(view->imageView()->center(), CGPointMake(30, 30));
    EXPECT_TRUE(view->imageView()->image());
}

}  // namespace
