// The intercity countdown message: its text by days, hours, minutes and seconds on both sides of
// each unit, and the countdown on the clock: one second a tick, the end told once, the button
// disabled throughout and after, a second start neither restarting nor doubling the timer.

#include <gtest/gtest.h>

#include "booking/KLInterCityMessageView.h"
#include "core/model/DriverInnerCityLineEntity.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/UIKitTest.h"

namespace {

class CountdownRecorder : public KLInterCityMessageViewDelegate {
public:
    void clickMessageBtn() override { ++clicks; }
    void interCityOrderTimeOut() override { ++timeOuts; }
    int clicks = 0;
    int timeOuts = 0;
};

std::shared_ptr<DriverInnerCityLineEntity> lineWithTimeout(std::int64_t seconds) {
    auto line = alloc<DriverInnerCityLineEntity>();
    line->timeout = seconds;
    return line;
}

TEST(InterCityCountdownText, DaysHoursMinutesAndSecondsOnBothSidesOfEachUnit) {
    struct Row {
        std::int64_t seconds;
        const char* text;
    } const rows[] = {
        {0, "剩余时间:00分钟00秒"},
        {59, "剩余时间:00分钟59秒"},
        {60, "剩余时间:01分钟00秒"},
        {3599, "剩余时间:59分钟59秒"},
        {3600, "剩余时间:01小时00分钟00秒"},
        {86399, "剩余时间:23小时59分钟59秒"},
        {86400, "剩余时间:1天00分钟00秒"},
        {86400 + 3599, "剩余时间:1天59分钟59秒"},
        {86400 + 3600 + 60 + 1, "剩余时间:1天01小时01分钟01秒"},
        {12 * 86400 + 5 * 3600 + 7, "剩余时间:12天05小时00分钟07秒"},
    };
    for (const Row& row : rows) EXPECT_EQ(KLInterCityMessageView::getCountdownStr(row.seconds), row.text) << row.seconds;
}

class InterCityCountdownTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        view = KLInterCityMessageView::initWithXibName("KLInterCityMessageView");
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->messageLabel && view->messageBtn);
        recorder = std::make_shared<CountdownRecorder>();
        view->setDelegate(recorder);
        window->addSubview(view);
    }
    std::string shown() const { return view->messageLabel->text(); }

    std::shared_ptr<KLInterCityMessageView> view;
    std::shared_ptr<CountdownRecorder> recorder;
};

TEST_F(InterCityCountdownTest, EachSecondATickAndTheEndToldOnce) {
    view->setLineInfo(lineWithTimeout(61));
    EXPECT_EQ(shown(), "剩余时间:01分钟01秒");
    EXPECT_FALSE(view->messageBtn->isEnabled());
    EXPECT_TRUE(view->hasTimer());
    // The first tick at one second, not before.
    advance(0.999);
    EXPECT_EQ(shown(), "剩余时间:01分钟01秒");
    advance(0.001);
    EXPECT_EQ(shown(), "剩余时间:01分钟00秒");
    advance(1);
    EXPECT_EQ(shown(), "剩余时间:00分钟59秒");
    // A second start while it runs: the countdown goes on, one timer.
    view->setLineInfo(lineWithTimeout(600));
    EXPECT_EQ(view->countdown(), 59);
    EXPECT_EQ(shown(), "剩余时间:00分钟59秒");
    advance(1);
    EXPECT_EQ(view->countdown(), 58) << "one timer: one second, one tick";
    // The end: just before it the countdown runs, at it the text reads zero, the timer stops
    // and the delegate hears it once.
    advance(57.999);
    EXPECT_EQ(shown(), "剩余时间:00分钟01秒");
    EXPECT_TRUE(view->hasTimer());
    EXPECT_EQ(recorder->timeOuts, 0);
    advance(0.001);
    EXPECT_EQ(shown(), "剩余时间:00分钟00秒");
    EXPECT_FALSE(view->hasTimer());
    EXPECT_EQ(view->countdown(), 0);
    EXPECT_EQ(recorder->timeOuts, 1);
    advance(10);
    EXPECT_EQ(recorder->timeOuts, 1);
    EXPECT_EQ(shown(), "剩余时间:00分钟00秒");
    EXPECT_FALSE(view->messageBtn->isEnabled()) << "nothing enables it again";
}

TEST_F(InterCityCountdownTest, StoppedItStartsAfreshAndTheButtonReachesTheDelegate) {
    view->setLineInfo(lineWithTimeout(3600));
    EXPECT_EQ(shown(), "剩余时间:01小时00分钟00秒");
    advance(1);
    EXPECT_EQ(shown(), "剩余时间:59分钟59秒");
    view->invalidateTimer();
    EXPECT_FALSE(view->hasTimer());
    EXPECT_EQ(view->countdown(), 0);
    advance(5);
    EXPECT_EQ(shown(), "剩余时间:59分钟59秒") << "stopped: no tick";
    EXPECT_EQ(recorder->timeOuts, 0) << "a stop is not a time-out";
    // Stopped, a new line starts from its own timeout.
    view->setLineInfo(lineWithTimeout(2));
    EXPECT_EQ(shown(), "剩余时间:00分钟02秒");
    advance(2);
    EXPECT_EQ(recorder->timeOuts, 1);

    view->clickMessageBtn();
    EXPECT_EQ(recorder->clicks, 1);
    recorder.reset();
    view->clickMessageBtn();  // no delegate: nothing
}

}  // namespace
