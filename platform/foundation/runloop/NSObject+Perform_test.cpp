#include "platform/foundation/runloop/NSObject+Perform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSThread.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using PerformTest = kelotest::VirtualClockTest;

// Records "<name>.<selector>(<argument>)@<ms>".
class Recorder : public NSObject {
public:
    Recorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void a(const Value& argument) { record("a", argument); }
    void b(const Value& argument) { record("b", argument); }
    void checkTime() { record("checkTime", Value()); }
    bool lastOnMain = false;

private:
    void record(const char* selector, const Value& argument) {
        lastOnMain = NSThread::isMainThread();
        log_->push_back(name_ + "." + selector + "(" + argument.description() + ")@" +
                        std::to_string(std::lround(platform::VirtualClock::elapsed() * 1000)));
    }
    std::string name_;
    std::vector<std::string>* log_;
};

const SEL selA("a:", &Recorder::a);
const SEL selB("b:", &Recorder::b);

TEST_F(PerformTest, CancelMatchesTargetSelectorAndArgument) {
    struct Cancel {
        const char* label;
        bool all;  // cancel every request of x
        SEL selector;
        Value argument;
        std::vector<std::string> expected;
    };
    const std::vector<Cancel> cases = {
        {"nothing cancelled", false, SEL(), Value(),
         {"x.a(1)@100", "x.a(2)@200", "x.b((null))@300", "x.a((null))@400", "y.a(1)@500"}},
        {"every request of the target", true, SEL(), Value(), {"y.a(1)@500"}},
        {"selector and argument", false, selA, Value(1),
         {"x.a(2)@200", "x.b((null))@300", "x.a((null))@400", "y.a(1)@500"}},
        {"nil argument matches nil only", false, selA, Value(),
         {"x.a(1)@100", "x.a(2)@200", "x.b((null))@300", "y.a(1)@500"}},
        {"equal numbers of other types match", false, selA, Value(2.0),
         {"x.a(1)@100", "x.b((null))@300", "x.a((null))@400", "y.a(1)@500"}},
        {"text is not a number", false, selA, Value("1"),
         {"x.a(1)@100", "x.a(2)@200", "x.b((null))@300", "x.a((null))@400", "y.a(1)@500"}},
        {"another selector", false, selB, Value(),
         {"x.a(1)@100", "x.a(2)@200", "x.a((null))@400", "y.a(1)@500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        kelotest::resetRunLoopState();
        const double start = elapsed();
        std::vector<std::string> log;
        auto x = std::make_shared<Recorder>("x", &log);
        auto y = std::make_shared<Recorder>("y", &log);
        performSelectorWithObjectAfterDelay(x, selA, Value(1), 0.1);
        performSelectorWithObjectAfterDelay(x, selA, Value(2), 0.2);
        performSelectorWithObjectAfterDelay(x, selB, Value(), 0.3);
        performSelectorWithObjectAfterDelay(x, selA, Value(), 0.4);
        performSelectorWithObjectAfterDelay(y, selA, Value(1), 0.5);
        if (c.all) {
            cancelPreviousPerformRequestsWithTarget(x.get());
        } else if (c.selector) {
            cancelPreviousPerformRequestsWithTarget(x.get(), c.selector, c.argument);
        }
        advance(1);
        for (auto& entry : log) {
            const auto at = entry.rfind('@');
            entry = entry.substr(0, at + 1) + std::to_string(std::stoi(entry.substr(at + 1)) - std::lround(start * 1000));
        }
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(PerformTest, TargetAndArgumentAreKeptUntilRunOrCancelled) {
    std::vector<std::string> log;
    auto target = std::make_shared<Recorder>("t", &log);
    auto argument = std::make_shared<NSObject>();
    std::weak_ptr<Recorder> weakTarget = target;
    std::weak_ptr<NSObject> weakArgument = argument;
    performSelectorWithObjectAfterDelay(target, selA, Value(argument), 1);
    target.reset();
    argument.reset();
    EXPECT_FALSE(weakTarget.expired());
    EXPECT_FALSE(weakArgument.expired());
    cancelPreviousPerformRequestsWithTarget(weakTarget.lock().get());
    EXPECT_TRUE(weakTarget.expired());
    EXPECT_TRUE(weakArgument.expired());
    advance(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(PerformTest, ZeroDelayRunsOnTheNextTurnAndDefaultModeWaitsOutTracking) {
    std::vector<std::string> log;
    auto target = std::make_shared<Recorder>("t", &log);
    performSelectorWithObjectAfterDelay(target, SEL("checkTime", &Recorder::checkTime), Value(), 0);
    EXPECT_TRUE(log.empty());
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"t.checkTime((null))@0"}));

    log.clear();
    auto loop = NSRunLoop::mainRunLoop();
    loop->pushMode(UITrackingRunLoopMode);
    performSelectorWithObjectAfterDelay(target, selA, Value("default"), 0.2);
    performSelectorWithObjectAfterDelayInModes(target, selA, Value("common"), 0.3, {NSRunLoopCommonModes});
    performSelectorWithObjectAfterDelayInModes(target, selA, Value("tracking"), 0.4, {UITrackingRunLoopMode});
    advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"t.a(common)@300", "t.a(tracking)@400"}));
    loop->popMode();
    runUntilIdle();
    EXPECT_EQ(log.back(), "t.a(default)@1000");
}

TEST_F(PerformTest, MainThreadPerforms) {
    std::vector<std::string> log;
    auto target = std::make_shared<Recorder>("t", &log);
    performSelectorOnMainThreadWithObjectWaitUntilDone(target, selA, Value("queued"), false);
    performSelectorOnMainThreadWithObjectWaitUntilDone(target, selB, Value("inline"), true);
    EXPECT_EQ(log, (std::vector<std::string>{"t.b(inline)@0"}));
    runUntilIdle();
    EXPECT_EQ(log.back(), "t.a(queued)@0");

    std::atomic<bool> returned{false};
    std::thread worker([&] {
        performSelectorOnMainThreadWithObjectWaitUntilDone(target, selA, Value("from worker"), true);
        returned = true;
    });
    EXPECT_TRUE(runUntil([&] { return log.size() == 3; }));
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(log.back(), "t.a(from worker)@0");
    EXPECT_TRUE(target->lastOnMain);
}

TEST_F(PerformTest, BackgroundPerformsRunOffTheMainThreadAfterTheCall) {
    std::vector<std::string> log;
    auto target = std::make_shared<Recorder>("t", &log);
    performSelectorInBackgroundWithObject(target, selA, Value(1));
    NSThread::detachNewThreadSelector(selB, target, Value(2));
    EXPECT_TRUE(log.empty());
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"t.a(1)@0", "t.b(2)@0"}));
    EXPECT_FALSE(target->lastOnMain);
}

}  // namespace
