// The display link: frames on the one clock, the frame interval, the modes it runs in while a
// scroll view tracks, pausing, and how long it holds its target.

#include "platform/foundation/runloop/CADisplayLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using DisplayLinkTest = kelotest::VirtualClockTest;

class FrameCounter : public NSObject {
public:
    void tick(const std::shared_ptr<CADisplayLink>& link) {
        ticks.push_back(platform::Clock::monotonicTime());
        if (link) stamps.push_back(link->timestamp());
        if (invalidateAfter > 0 && static_cast<int>(ticks.size()) == invalidateAfter) link->invalidate();
    }
    std::vector<double> ticks;
    std::vector<double> stamps;
    int invalidateAfter = 0;
};

std::shared_ptr<CADisplayLink> linkFor(const std::shared_ptr<FrameCounter>& counter, long interval) {
    auto link = CADisplayLink::displayLinkWithTarget(counter, SEL("tick:", &FrameCounter::tick));
    link->setFrameInterval(interval);
    return link;
}

TEST_F(DisplayLinkTest, FramesFallOnTheSixtiethsOfASecond) {
    // The grid: frame k at k / 60 s, and the first frame strictly after a moment.
    EXPECT_EQ(CADisplayLink::nanosOfFrame(60), 1000000000);
    EXPECT_EQ(CADisplayLink::nanosOfFrame(1), 16666666);
    EXPECT_EQ(CADisplayLink::firstFrameAfter(0), 1);
    EXPECT_EQ(CADisplayLink::firstFrameAfter(16666666), 2);
    EXPECT_EQ(CADisplayLink::firstFrameAfter(16666665), 1);
    EXPECT_EQ(CADisplayLink::firstFrameAfter(999999999), 60);
    // Far into an uptime the arithmetic stays exact.
    const std::int64_t late = std::int64_t{60} * 86400 * 365 * 50;
    EXPECT_EQ(CADisplayLink::firstFrameAfter(CADisplayLink::nanosOfFrame(late)), late + 1);

    auto counter = alloc<FrameCounter>();
    auto link = linkFor(counter, 1);
    link->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
    advance(1.0);
    EXPECT_EQ(counter->ticks.size(), 60u);
    for (std::size_t i = 0; i < counter->stamps.size(); ++i) {
        // Each call carries its frame's time, and comes at that time.
        EXPECT_NEAR(counter->stamps[i] * 60, std::round(counter->stamps[i] * 60), 1e-6);
        EXPECT_NEAR(counter->ticks[i], counter->stamps[i], 1e-9);
    }
    EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 60);
    link->invalidate();
}

TEST_F(DisplayLinkTest, AnIntervalOfNFramesWakesTheLoopOncePerNFrames) {
    struct Row {
        long interval;
        double seconds;
        std::size_t calls;
    };
    const Row rows[] = {{1, 0.5, 30}, {2, 1.0, 30}, {60, 3.0, 3}, {60, 0.99, 0}, {0, 0.5, 30}, {-5, 0.5, 30}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.interval);
        kelotest::resetRunLoopState();
        auto counter = alloc<FrameCounter>();
        auto link = linkFor(counter, row.interval);
        EXPECT_EQ(link->frameInterval(), std::max(1L, row.interval));
        link->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
        // Nothing wakes the loop before the link's next due frame.
        auto next = NSRunLoop::mainRunLoop()->nextDeadline();
        ASSERT_TRUE(next);
        EXPECT_NEAR(*next - platform::Clock::monotonicTime(), link->frameInterval() / 60.0, 1.0 / 60 + 1e-9);
        advance(row.seconds);
        EXPECT_EQ(counter->ticks.size(), row.calls);
        for (std::size_t i = 1; i < counter->ticks.size(); ++i) {
            EXPECT_NEAR(counter->ticks[i] - counter->ticks[i - 1], link->frameInterval() / 60.0, 1e-6);
        }
        link->invalidate();
    }
}

TEST_F(DisplayLinkTest, ADefaultModeLinkRestsWhileAScrollViewTracks) {
    for (const bool common : {false, true}) {
        SCOPED_TRACE(common ? "common modes" : "default mode");
        kelotest::resetRunLoopState();
        auto loop = NSRunLoop::mainRunLoop();
        auto counter = alloc<FrameCounter>();
        auto link = linkFor(counter, 60);
        link->addToRunLoop(loop, common ? NSRunLoopCommonModes : NSDefaultRunLoopMode);
        advance(1.5);
        ASSERT_EQ(counter->ticks.size(), 1u);
        loop->pushMode(UITrackingRunLoopMode);
        advance(3.0);
        EXPECT_EQ(counter->ticks.size(), common ? 4u : 1u);
        loop->popMode();
        advance(0);
        // The missed frames come as one call when the default mode is served again.
        EXPECT_EQ(counter->ticks.size(), common ? 4u : 2u);
        advance(1.0);
        EXPECT_EQ(counter->ticks.size(), common ? 5u : 3u);
        link->invalidate();
    }
}

TEST_F(DisplayLinkTest, PausingStopsTheCallsAndResumingCountsAfresh) {
    auto counter = alloc<FrameCounter>();
    auto link = linkFor(counter, 60);
    link->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
    advance(2.0);
    ASSERT_EQ(counter->ticks.size(), 2u);
    link->setPaused(true);
    EXPECT_TRUE(link->paused());
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->isScheduled(*link));
    advance(5.0);
    EXPECT_EQ(counter->ticks.size(), 2u);
    const double resumed = platform::Clock::monotonicTime();
    link->setPaused(false);
    advance(0.9);
    EXPECT_EQ(counter->ticks.size(), 2u);
    advance(0.2);
    ASSERT_EQ(counter->ticks.size(), 3u);
    EXPECT_NEAR(counter->ticks.back() - resumed, 1.0, 1.0 / 60);
    link->invalidate();
    // A link paused before it is added waits for the resume.
    auto waiting = linkFor(counter, 1);
    waiting->setPaused(true);
    waiting->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
    advance(1.0);
    EXPECT_EQ(counter->ticks.size(), 3u);
    waiting->setPaused(false);
    advance(0.05);
    EXPECT_EQ(counter->ticks.size(), 6u);
    waiting->invalidate();
}

TEST_F(DisplayLinkTest, TheLinkHoldsItsTargetUntilInvalidated) {
    std::weak_ptr<FrameCounter> gone;
    std::shared_ptr<CADisplayLink> link;
    {
        auto counter = alloc<FrameCounter>();
        gone = counter;
        link = linkFor(counter, 1);
        link->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
    }
    advance(0.1);
    ASSERT_FALSE(gone.expired());
    EXPECT_EQ(gone.lock()->ticks.size(), 6u);
    link->invalidate();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(link->isValid());
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->nextDeadline());
    // An invalidated link cannot be added again.
    link->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->isScheduled(*link));

    // Invalidated from its own call: no further calls, and the loop lets the link go.
    auto counter = alloc<FrameCounter>();
    counter->invalidateAfter = 3;
    std::weak_ptr<CADisplayLink> weakLink;
    {
        auto own = linkFor(counter, 1);
        weakLink = own;
        own->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
    }
    advance(1.0);
    EXPECT_EQ(counter->ticks.size(), 3u);
    EXPECT_TRUE(weakLink.expired());
}

// An owner that keeps its own link and timer, each holding it back: the usual cycle that only
// an invalidate breaks. A loop that is reset (or ends) can never fire them again, so it breaks it.
class TickingOwner : public NSObject {
public:
    void tick(const std::shared_ptr<CADisplayLink>&) {}
    void fire(const std::shared_ptr<NSTimer>&) {}
    std::shared_ptr<CADisplayLink> link;
    std::shared_ptr<NSTimer> timer;
};

TEST_F(DisplayLinkTest, ALoopThatLetsGoOfItsSourcesFreesTheTargetsTheyHeld) {
    std::weak_ptr<TickingOwner> gone;
    std::weak_ptr<CADisplayLink> linkGone;
    std::weak_ptr<NSTimer> timerGone;
    {
        auto owner = alloc<TickingOwner>();
        owner->link = CADisplayLink::displayLinkWithTarget(owner, SEL("tick:", &TickingOwner::tick));
        owner->link->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
        owner->timer = NSTimer::scheduledTimerWithTimeInterval(1, owner, SEL("fire:", &TickingOwner::fire), Value(), true);
        gone = owner;
        linkGone = owner->link;
        timerGone = owner->timer;
    }
    advance(1.0);
    ASSERT_FALSE(gone.expired()) << "scheduled sources keep their target";
    NSRunLoop::mainRunLoop()->resetForTesting();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(linkGone.expired());
    EXPECT_TRUE(timerGone.expired());
}

}  // namespace
