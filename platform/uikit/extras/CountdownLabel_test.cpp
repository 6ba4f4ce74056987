// The countdown label: time from the clock, the text for each whole second, pause and reset,
// the end told once, and how often it wakes the run loop.

#include "platform/uikit/extras/CountdownLabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/runloop/Clock.h"
#include "tests/support/UIKitTest.h"

namespace {

class CountdownRecorder : public NSObject, public CountdownLabelDelegate {
public:
    NSAttributedStringRef countdownLabelTextForTimeRemaining(const std::shared_ptr<CountdownLabel>&, double left) override {
        asked.push_back(left);
        if (plain) return nullptr;
        return std::make_shared<NSAttributedString>(std::to_string(static_cast<long>(left)) + "秒");
    }
    void countdownLabelDidFinish(const std::shared_ptr<CountdownLabel>&) override { ++ends; }
    std::vector<double> asked;
    int ends = 0;
    bool plain = false;
};

class CountdownLabelTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        label = alloc<CountdownLabel>();
        label->initWithFrame(CGRectMake(0, 0, 200, 30));
        window->addSubview(label);
        recorder = alloc<CountdownRecorder>();
    }
    std::shared_ptr<CountdownLabel> label;
    std::shared_ptr<CountdownRecorder> recorder;
};

TEST_F(CountdownLabelTest, TheDefaultTextIsTheWholeSecondsLeft) {
    struct Row {
        double left;
        const char* text;
    };
    const Row rows[] = {{0, "00:00:00"},     {-3, "00:00:00"},      {0.999, "00:00:00"}, {59.5, "00:00:59"},
                        {3600, "01:00:00"}, {90061, "25:01:01"}, {1e300 * 1e300, "00:00:00"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.left);
        EXPECT_EQ(CountdownLabel::defaultText(row.left), row.text);
    }
    label->setCountDownTime(125);
    EXPECT_EQ(label->text(), "00:02:05");
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 125);
    label->setCountDownTime(-5);
    EXPECT_EQ(label->text(), "00:00:00");
}

TEST_F(CountdownLabelTest, ItCountsOnTheClockAndEndsOnce) {
    label->setDelegate(recorder);
    label->setCountDownTime(3);
    label->start();
    EXPECT_TRUE(label->isCounting());
    EXPECT_EQ(label->attributedText()->string(), "3秒");
    advance(0.5);
    // The text changes when the time left reaches a whole second.
    EXPECT_EQ(label->attributedText()->string(), "3秒");
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 2.5);
    advance(0.5);
    EXPECT_EQ(label->attributedText()->string(), "2秒");
    advance(1.0);
    EXPECT_EQ(label->attributedText()->string(), "1秒");
    EXPECT_EQ(recorder->ends, 0);
    advance(0.999);
    EXPECT_EQ(recorder->ends, 0);
    advance(0.002);
    EXPECT_EQ(recorder->ends, 1);
    EXPECT_FALSE(label->isCounting());
    EXPECT_EQ(label->attributedText()->string(), "0秒");
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 0);
    advance(10);
    EXPECT_EQ(recorder->ends, 1);
    // A reset and a new start can end once more; starting with nothing left ends at once.
    label->reset();
    EXPECT_EQ(label->attributedText()->string(), "3秒");
    label->start();
    advance(3);
    EXPECT_EQ(recorder->ends, 2);
    label->setCountDownTime(0);
    label->start();
    EXPECT_EQ(recorder->ends, 3);
    // A delegate answering nullptr leaves the label its own text.
    recorder->plain = true;
    label->setCountDownTime(61);
    EXPECT_EQ(label->text(), "00:01:01");
}

TEST_F(CountdownLabelTest, PauseKeepsTheTimeLeftAndResetGoesBackToTheWhole) {
    label->setCountDownTime(10);
    label->start();
    advance(4.25);
    label->pause();
    EXPECT_FALSE(label->isCounting());
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 5.75);
    advance(100);
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 5.75);
    EXPECT_EQ(label->text(), "00:00:05");
    label->start();
    advance(1);
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 4.75);
    // Reset while running runs again from the whole time; while paused it stays paused.
    label->reset();
    EXPECT_TRUE(label->isCounting());
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 10);
    label->pause();
    label->reset();
    EXPECT_FALSE(label->isCounting());
    EXPECT_EQ(label->text(), "00:00:10");
    // A time set while running: the label counts on from it, and a reset returns to it.
    label->start();
    advance(1);
    label->setCountDownTime(100);
    EXPECT_TRUE(label->isCounting());
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 100);
    advance(1);
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 99);
    label->reset();
    EXPECT_DOUBLE_EQ(label->getTimeRemaining(), 100);
}

TEST_F(CountdownLabelTest, ItWakesTheLoopOnceASecondAtMostAndCountsWhileTracking) {
    label->setDelegate(recorder);
    label->setCountDownTime(10.5);
    label->start();
    recorder->asked.clear();
    auto loop = NSRunLoop::mainRunLoop();
    // The first change at 10 s left, then one a second.
    auto next = loop->nextDeadline();
    ASSERT_TRUE(next);
    EXPECT_NEAR(*next - platform::Clock::monotonicTime(), 0.5, 1e-6);
    loop->pushMode(UITrackingRunLoopMode);
    advance(5.5);
    loop->popMode();
    EXPECT_EQ(recorder->asked.size(), 6u);
    EXPECT_EQ(label->attributedText()->string(), "5秒");
    // Released while counting: nothing is left on the loop.
    label->removeFromSuperview();
    label.reset();
    EXPECT_FALSE(loop->nextDeadline());
}

}  // namespace
