// Scroll views driven by injected touches on the virtual clock: the delegate's events in order,
// the physics of drags, decelerations, paging and bounces, animated offsets, zoom, tracking mode.

#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/scroll/UIScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/table/UITableView.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/UIKitTest.h"

namespace {

using Log = std::vector<std::string>;

// Records the scroll view's callbacks as short strings, so a test can compare a whole gesture with
// one expected list. Repeats of didScroll or didZoom that directly follow each other collapse into
// one entry ending in a star, which keeps the lists independent of how many frames a movement
// took.
class ScrollLog : public NSObject, public UIScrollViewDelegate {
public:
    Log events;
    // Not collapsed like the events: one entry per callback, so tests can count the steps, compare
    // two runs or check that a movement is monotonic.
    std::vector<CGPoint> offsets;  // at every didScroll
    CGPoint velocity{};
    CGPoint proposedTarget{};
    // When set, it replaces the target the scroll view proposes at the lift. proposedTarget still
    // holds the scroll view's own value.
    std::optional<CGPoint> overrideTarget;
    UIViewRef zoomView;
    // False makes the zoom callback return nullopt, which means the delegate does not offer
    // zooming at all, even if zoomView is set.
    bool answersZoom = false;
    // The flag from the latest lift. Clearing events does not reset it, so it is only meaningful
    // after a drag has ended.
    bool decelerate = false;
    // Runs inside the didEndDragging callback, after the event is logged, so a test can change
    // insets or offset at the very moment of release.
    std::function<void(const UIScrollViewRef&)> onEndDragging;

    void scrollViewDidScroll(const UIScrollViewRef& sv) override {
        offsets.push_back(sv->contentOffset());
        // Only the last entry is compared, so a didScroll that follows some other event starts a
        // new starred entry. A fling therefore shows one for the drag and another for the
        // deceleration.
        if (events.empty() || events.back() != "didScroll*") events.push_back("didScroll*");
    }
    void scrollViewWillBeginDragging(const UIScrollViewRef&) override { events.push_back("willBeginDragging"); }
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(const UIScrollViewRef&, CGPoint v,
                                                                  CGPoint& target) override {
        events.push_back("willEndDragging");
        velocity = v;
        // Must be copied before the override below, because target is an in-out reference and the
        // proposed value would be lost.
        proposedTarget = target;
        if (overrideTarget) target = *overrideTarget;
    }
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& sv, bool d) override {
        decelerate = d;
        events.push_back(d ? "didEndDragging(YES)" : "didEndDragging(NO)");
        if (onEndDragging) onEndDragging(sv);
    }
    void scrollViewWillBeginDecelerating(const UIScrollViewRef&) override { events.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(const UIScrollViewRef&) override { events.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(const UIScrollViewRef&) override {
        events.push_back("didEndScrollingAnimation");
    }
    std::optional<UIViewRef> viewForZoomingInScrollView(const UIScrollViewRef&) override {
        // An empty optional differs from an optional holding a null view: the first says the
        // callback is not answered, the second that it is answered without a view.
        if (!answersZoom) return std::nullopt;
        return zoomView;
    }
    void scrollViewWillBeginZoomingWithView(const UIScrollViewRef&, const UIViewRef&) override {
        events.push_back("willBeginZooming");
    }
    void scrollViewDidZoom(const UIScrollViewRef&) override {
        if (events.empty() || events.back() != "didZoom*") events.push_back("didZoom*");
    }
    void scrollViewDidEndZoomingWithViewAtScale(const UIScrollViewRef&, const UIViewRef&, CGFloat scale) override {
        // The scale is logged as a rounded percentage, so 2.0 becomes didEndZooming@200 and tiny
        // floating-point errors do not change the string.
        events.push_back("didEndZooming@" + std::to_string(int(std::lround(scale * 100))));
    }
    void scrollViewDidScrollToTop(const UIScrollViewRef&) override { events.push_back("didScrollToTop"); }
};

// A pager that leaves drags starting within 10 points of its left edge (content coordinates)
// to other recognisers.
class EdgeFreeScrollView : public UIScrollView {
public:
    // Filters only the view's own pan; other recognisers on the view get every touch. The location
    // is in content coordinates, which move with the offset, so the edge is at contentOffset().x.
    // At offset 375 a touch 5 points in lies at 380, below the limit of 385, and is refused, while
    // one 50 points in lies at 425 and is taken.
    std::optional<bool> gestureRecognizerShouldReceiveTouch(const std::shared_ptr<UIGestureRecognizer>& recognizer,
                                                           const std::shared_ptr<UITouch>& touch) override {
        if (recognizer != panGestureRecognizer()) return true;
        return touch->locationInView(self<UIView>()).x >= contentOffset().x + 10;
    }
};

// Content that notes how its touches went: began, then ended or cancelled.
template <class Base>
class TouchNoting : public Base {
public:
    // Grows with each callback and is not reset here, so a test that reuses the view must clear
    // it. The space after "began" makes a full sequence read "began ended" or "began cancelled".
    std::string heard;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override {
        heard += "began ";
        // Forwarding to Base keeps the base class's own touch handling in play, which matters when
        // Base is UIControl and tracks touches itself.
        Base::touchesBegan(touches, event);
    }
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override {
        heard += "ended";
        Base::touchesEnded(touches, event);
    }
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override {
        heard += "cancelled";
        Base::touchesCancelled(touches, event);
    }
};

class ScrollViewTest : public kelotest::UIKitTest {
protected:
    // Content of 3000 points in a 600-point view gives a vertical offset range of 0 to 2400 and no
    // horizontal range, since both widths are 375. Most expected offsets below rest on these
    // numbers. The delegate is attached last, after the content size is set.
    void SetUp() override {
        UIKitTest::SetUp();
        scroll = addView<UIScrollView>(CGRectMake(0, 0, 375, 600));
        scroll->setContentSize({375, 3000});
        log = alloc<ScrollLog>();
        scroll->setDelegate(log);
        commit();
    }

    // A finger moved in steps of one frame each, lifted at once (a fling) or after resting.
    void drag(CGPoint from, CGPoint to, int steps, double restBeforeLift = 0) {
        // Time advances before each move, so every position has its own timestamp and the speed is
        // distance / steps * 60 points per second. Without a rest the lift comes at the same
        // instant as the last move and keeps that speed; a rest of 0.3 seconds lets it fall to
        // nothing.
        auto f = fingers.down(from);
        for (int i = 1; i <= steps; ++i) {
            advance(1.0 / 60);
            // The fraction reaches exactly 1 on the last step, so the finger ends precisely on the
            // requested point.
            const double u = double(i) / steps;
            fingers.move(f, {from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * u});
        }
        if (restBeforeLift > 0) advance(restBeforeLift);
        fingers.up(f);
    }

    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<ScrollLog> log;
};

// Separates tracking from dragging: a finger that is down only tracks and already switches the run
// loop mode, while dragging starts with the first sufficient move.
TEST_F(ScrollViewTest, ADragHeldStillBeforeTheLiftEndsWithoutDeceleration) {
    auto f = fingers.down({100, 500});
    EXPECT_TRUE(scroll->isTracking());
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->currentMode(), UITrackingRunLoopMode);
    advance(0.05);
    // The whole 100 points show up in the offset, so the distance needed to recognise the drag is
    // not subtracted from the movement.
    fingers.move(f, {100, 400});
    EXPECT_TRUE(scroll->isDragging());
    // The content point under the finger stays under it.
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 100));
    advance(0.05);
    fingers.move(f, {100, 300});
    // The pause lets the finger's speed expire, so the lift counts as a stop and not as a fling.
    advance(0.3);
    fingers.up(f);
    EXPECT_EQ(log->events, (Log{"willBeginDragging", "didScroll*", "willEndDragging", "didEndDragging(NO)"}));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 200));
    EXPECT_FALSE(scroll->isTracking());
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->currentMode(), NSDefaultRunLoopMode);
    // Two more seconds with no fifth event show that nothing was left scheduled after the lift.
    advance(2);
    EXPECT_EQ(log->events.size(), 4u);
}

TEST_F(ScrollViewTest, AFlingDeceleratesOnTheDocumentedCurveToTheProjectedTarget) {
    drag({100, 500}, {100, 300}, 4);  // 50 points a frame: 3000 points per second
    EXPECT_EQ(log->events, (Log{"willBeginDragging", "didScroll*", "willEndDragging", "didEndDragging(YES)",
                                "willBeginDecelerating"}));
    EXPECT_EQ(log->velocity.y, 3.0);  // points per millisecond, content moving down
    EXPECT_EQ(log->velocity.x, 0);
    const CGFloat released = scroll->contentOffset().y;
    EXPECT_EQ(released, 200);
    // Speed decays as v * r^(1000 t). Integrated from the release to infinity, that gives a
    // remaining distance of v / (1000 * |ln r|), with v in points per second. The result lies
    // inside the 0 to 2400 range, so no edge clamps it.
    const CGFloat target = released + 3000 / (1000 * std::fabs(std::log(UIScrollViewDecelerationRateNormal)));
    EXPECT_NEAR(log->proposedTarget.y, target, 1e-9);
    EXPECT_TRUE(scroll->isDecelerating());

    // Thirty frames in: the curve target - (target - start) * r^(1000 t).
    log->offsets.clear();
    // Slightly more than thirty frame intervals, so the thirtieth frame has certainly run and the
    // thirty-first has not, without depending on a tie at the exact boundary.
    advance(0.505);
    // The interval goes through whole nanoseconds and back because that is the length the clock
    // steps by. The unrounded interval would drift from it over thirty frames.
    const double t = 30 * platform::nanosToSeconds(platform::secondsToNanos(platform::kScrollFrameInterval));
    const CGFloat expected = target - (target - released) * std::pow(UIScrollViewDecelerationRateNormal, 1000 * t);
    EXPECT_NEAR(scroll->contentOffset().y, expected, 1e-6);
    for (std::size_t i = 1; i < log->offsets.size(); ++i) EXPECT_GT(log->offsets[i].y, log->offsets[i - 1].y);

    advance(10);
    // Exact equality, not nearness: the curve only approaches its target, so the last step has to
    // place the offset on it.
    EXPECT_EQ(scroll->contentOffset(), log->proposedTarget);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(log->events, (Log{"willBeginDragging", "didScroll*", "willEndDragging", "didEndDragging(YES)",
                                "willBeginDecelerating", "didScroll*", "didEndDecelerating"}));
}

// Guards against hidden state or real time leaking into the physics: the second run must repeat
// each offset of the first exactly, not approximately.
TEST_F(ScrollViewTest, TheSameGestureGivesTheSameOffsets) {
    drag({100, 500}, {100, 320}, 3);
    advance(5);
    const auto first = log->offsets;
    scroll->setContentOffset({0, 0});
    // Cleared after the reset to the top, because that plain offset change logs a didScroll of its
    // own which the first run did not have.
    log->offsets.clear();
    drag({100, 500}, {100, 320}, 3);
    advance(5);
    EXPECT_EQ(log->offsets, first);
}

// The deceleration must land exactly on the delegate's point, although the fling's own projection
// would end elsewhere.
TEST_F(ScrollViewTest, TheDelegateMayMoveTheTarget) {
    log->overrideTarget = CGPointMake(0, 777);
    drag({100, 500}, {100, 300}, 4);
    advance(10);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 777));
    EXPECT_EQ(log->events.back(), "didEndDecelerating");
}

// With a bottom inset of 30 the largest offset is 3000 + 30 - 600 = 2430, and the top inset of 50
// makes the smallest -50. The drag asks for 2300 + 200 = 2500, so the finger is already past the
// end at the lift, and the proposed target must still be the edge.
TEST_F(ScrollViewTest, TargetsStopAtTheEdgesTheInsetsAllow) {
    scroll->setContentInset(UIEdgeInsetsMake(50, 0, 30, 0));
    scroll->setContentOffset({0, 2300});
    drag({100, 500}, {100, 300}, 4);
    EXPECT_EQ(log->proposedTarget, CGPointMake(0, 3000 + 30 - 600));
    EXPECT_EQ(scroll->minimumContentOffset(), CGPointMake(0, -50));
}

TEST_F(ScrollViewTest, PullingPastTheTopRubberBandsAndSpringsBack) {
    auto f = fingers.down({100, 100});
    advance(0.05);
    fingers.move(f, {100, 400});  // 300 points beyond the top
    // The arguments are the distance the finger went past the edge and the height of the view. The
    // resistance grows with distance, so the result stays below the plain linear factor checked
    // next.
    const CGFloat beyond = platform::rubberBandDistance(300, 600);
    EXPECT_NEAR(scroll->contentOffset().y, -beyond, 1e-9);
    EXPECT_LT(beyond, 300 * platform::kRubberBandFactor);
    advance(0.3);
    fingers.up(f);
    // The finger rested before the lift, so there is no speed left. The deceleration is reported
    // only because the offset lies outside the allowed range.
    EXPECT_TRUE(log->decelerate);  // it must come back
    advance(5);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(log->events.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, AnInsetOpenedAtTheReleaseHoldsTheSpringBack) {
    // Pull to refresh: a release 60 points or more past the top opens a 60-point top inset;
    // one screen also moves the content to the inset's edge itself, the other leaves it.
    for (bool setsOffset : {true, false}) {
        SCOPED_TRACE(setsOffset ? "offset set" : "offset left");
        // Undoes the inset the previous pass opened. Otherwise the second pass would start with 60
        // points already allowed above the top.
        scroll->setContentInset({});
        scroll->setContentOffset({0, 0});
        log->events.clear();
        log->onEndDragging = [setsOffset](const UIScrollViewRef& sv) {
            // The offset read here already includes the rubber-band resistance, so the 350 points
            // of finger travel have to leave at least 60 points of pull.
            if (sv->contentOffset().y > -60) return;
            // The inset changes inside the release callback, so the spring back must use the new
            // minimum of -60 and not the 0 that held when the finger lifted.
            sv->setContentInset({60, 0, 0, 0});
            if (setsOffset) sv->setContentOffset({0, -60});
        };
        drag({100, 100}, {100, 450}, 4, 0.3);
        advance(3);
        EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -60));
        EXPECT_EQ(log->events.back(), "didEndDecelerating");
    }
    // Pulled too little: nothing opens and the content goes back to the top.
    scroll->setContentInset({});
    // The callback is still installed, but 50 points of finger travel cannot reach -60, so it
    // returns early and the minimum stays 0.
    drag({100, 100}, {100, 150}, 4, 0.3);
    advance(3);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
}

// With the offset pinned at 0 no change happens, so there is no didScroll and nothing to
// decelerate. The drag itself is still reported from begin to end.
TEST_F(ScrollViewTest, WithoutBouncesTheEdgeHolds) {
    scroll->setBounces(false);
    drag({100, 100}, {100, 400}, 4, 0.3);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_TRUE(log->offsets.empty());
    EXPECT_EQ(log->events, (Log{"willBeginDragging", "willEndDragging", "didEndDragging(NO)"}));
}

TEST_F(ScrollViewTest, PagingSnapsToPagesOfTheBoundsSize) {
    // Covers the fixture's view at the same origin and shares its log, so horizontal drags at y
    // 150 land on this pager.
    auto pages = addView<UIScrollView>(CGRectMake(0, 0, 375, 300));
    pages->setContentSize({375 * 4, 300});
    pages->setPagingEnabled(true);
    pages->setDelegate(log);
    commit();
    struct Case {
        const char* name;
        CGFloat startX;
        CGFloat fingerTravel;  // leftwards
        int steps;
        double rest;
        CGFloat page;
    };
    // Pages start at 0, 375, 750 and 1125. A slow drag goes to the nearer page, with the half at
    // 187.5: 200 points go on, 150 come back. A flick moves one page in its own direction even
    // after only 60 points, and never more than one, however fast. At 1125 the content ends, so
    // the pull returns.
    const Case cases[] = {
        {"slow past the half goes on", 0, 200, 4, 0.3, 375},
        {"slow short of the half comes back", 0, 150, 4, 0.3, 0},
        {"a short flick goes on", 375, 60, 2, 0, 750},
        {"a flick back goes back one page", 750, -60, 2, 0, 375},
        {"a long flick still moves one page", 0, 300, 2, 0, 375},
        {"the last page holds", 1125, 100, 2, 0, 1125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages->setContentOffset({c.startX, 0});
        // Cleared after positioning the pager, so the first logged event must come from the drag.
        log->events.clear();
        drag({300, 150}, {300 - c.fingerTravel, 150}, c.steps, c.rest);
        advance(3);
        EXPECT_EQ(pages->contentOffset(), CGPointMake(c.page, 0));
        EXPECT_EQ(log->proposedTarget, CGPointMake(c.page, 0));
        EXPECT_FALSE(pages->isDecelerating());
        ASSERT_FALSE(log->events.empty());
        EXPECT_EQ(log->events.front(), "willBeginDragging");
        // The full order applies only if the lift reported a deceleration; the position checks
        // above hold either way.
        if (log->decelerate) {
            EXPECT_EQ(log->events, (Log{"willBeginDragging", "didScroll*", "willEndDragging", "didEndDragging(YES)",
                                        "willBeginDecelerating", "didScroll*", "didEndDecelerating"}));
        }
    }
}

// An animated change moves the offset frame by frame and finishes with an end event. A plain
// change logs one didScroll at once and no end event. An animated change to the current offset
// starts nothing.
TEST_F(ScrollViewTest, AnimatedAndPlainOffsetChanges) {
    scroll->setContentOffset({0, 300}, true);
    EXPECT_TRUE(scroll->isScrollAnimating());
    advance(0.15);
    const CGFloat midway = scroll->contentOffset().y;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 300);
    advance(0.2);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 300));
    EXPECT_EQ(log->events, (Log{"didScroll*", "didEndScrollingAnimation"}));
    EXPECT_GT(log->offsets.size(), 10u);

    log->events.clear();
    log->offsets.clear();
    scroll->setContentOffset({0, 100});
    EXPECT_EQ(log->offsets, std::vector<CGPoint>{CGPointMake(0, 100)});
    scroll->setContentOffset({0, 100}, true);  // no change, no events
    advance(1);
    EXPECT_EQ(log->events, Log{"didScroll*"});
}

// The finger lands 0.1 seconds into the animation, while it is still running. The search covers
// the whole log, since a late end event could appear at any place in it.
TEST_F(ScrollViewTest, ANewDragStopsAnAnimationWithoutItsEndEvent) {
    scroll->setContentOffset({0, 1000}, true);
    advance(0.1);
    drag({100, 500}, {100, 400}, 2, 0.3);
    advance(1);
    for (const auto& e : log->events) EXPECT_NE(e, "didEndScrollingAnimation");
}

TEST_F(ScrollViewTest, ATouchCatchesADeceleration) {
    drag({100, 500}, {100, 300}, 4);
    advance(0.2);
    const CGPoint caught = scroll->contentOffset();
    // The touch alone, without any movement, stops the deceleration and reports its end. The
    // offset must then stay put both while the finger rests and after the lift.
    auto f = fingers.down({100, 300});
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(log->events.back(), "didEndDecelerating");
    advance(1);
    fingers.up(f);
    advance(1);
    EXPECT_EQ(scroll->contentOffset(), caught);
}

// While the finger is down the main run loop is in tracking mode, so a timer scheduled in the
// default mode stays pending. It is due after 0.1 seconds but still has not fired after 0.4; it
// fires once when the lift restores the default mode.
TEST_F(ScrollViewTest, DefaultModeTimersWaitWhileAFingerIsDown) {
    int fired = 0;
    NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](const std::shared_ptr<NSTimer>&) { ++fired; });
    auto f = fingers.down({100, 500});
    advance(0.2);
    fingers.move(f, {100, 400});
    advance(0.2);
    EXPECT_EQ(fired, 0);
    fingers.up(f);
    runUntilIdle();
    EXPECT_EQ(fired, 1);
}

// The drag moves 200 points sideways and only 10 down, and the view has no horizontal range. Its
// pan must not begin at all, so even willBeginDragging is absent.
TEST_F(ScrollViewTest, AHorizontalDragOnAVerticalListIsLeftToItsAncestors) {
    drag({300, 300}, {100, 310}, 4, 0.3);
    EXPECT_TRUE(log->events.empty());
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
}

// A list around a horizontal pager (a home's entrance grid in its table): a vertical drag that
// starts on the pager scrolls the list, a horizontal one pages, whether the pager holds one
// page (nothing to scroll) or three.
TEST_F(ScrollViewTest, APagerInsideAListLeavesVerticalDragsToTheList) {
    struct Case {
        const char* what;
        int pages;
        CGPoint to;
        bool listScrolls;
        CGFloat pagerOffset;
    };
    // The horizontal drag covers 160 points, less than half a page (187.5), so the page turns on
    // the finger's speed and not on its position.
    const Case cases[] = {
        {"three pages, up", 3, {200, 60}, true, 0},
        {"three pages, left", 3, {40, 200}, false, 375},
        {"one page, up", 1, {200, 60}, true, 0},
        {"one page, left", 1, {40, 200}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = addView<UITableView>(CGRectMake(0, 0, 375, 600));
        auto pager = alloc<UIScrollView>();
        pager->initWithFrame(CGRectMake(0, 0, 375, 246));
        pager->setPagingEnabled(true);
        pager->setContentSize({375.0 * c.pages, 246});
        list->setTableHeaderView(pager);
        // The list has no rows. The 2000-point footer below the 246-point header makes it taller
        // than its 600-point frame, so a vertical drag has something to scroll.
        auto tail = alloc<UIView>();
        tail->initWithFrame(CGRectMake(0, 0, 375, 2000));
        list->setTableFooterView(tail);
        commit();
        // The rest of 0.05 seconds is short enough that the finger's speed still counts at the
        // lift.
        drag({200, 200}, c.to, 6, 0.05);
        advance(2);
        EXPECT_EQ(list->contentOffset().y > 0, c.listScrolls) << list->contentOffset().y;
        EXPECT_EQ(pager->contentOffset(), CGPointMake(c.pagerOffset, 0));
        // Without this the lists of earlier cases would stay in the window and pile up under the
        // next one.
        list->removeFromSuperview();
    }
}

// A minimal view that accepts first responder status, which is all the keyboard test needs.
class Field : public UIView {
public:
    bool canBecomeFirstResponder() const override { return true; }
};

TEST_F(ScrollViewTest, ADragDismissesTheKeyboardWhenAskedTo) {
    // Placed below the 600-point scroll view, so the drag does not touch the field and only the
    // dismiss mode can take its status away.
    auto field = addView<Field>(CGRectMake(0, 620, 375, 40));
    for (auto mode : {UIScrollViewKeyboardDismissModeNone, UIScrollViewKeyboardDismissModeOnDrag}) {
        scroll->setKeyboardDismissMode(mode);
        // In the second pass the field is still first responder from the first, so the call must
        // also return true when nothing changes.
        ASSERT_TRUE(field->becomeFirstResponder());
        drag({100, 500}, {100, 400}, 2, 0.3);
        EXPECT_EQ(field->isFirstResponder(), mode == UIScrollViewKeyboardDismissModeNone);
        advance(1);
    }
}

// Edges tied to the scroll view define the extent of its content, while width tied to it takes the
// view's own width of 375. The fixed height of 900 then replaces the fixture's 3000 and leaves a
// range of 900 - 600 = 300.
TEST_F(ScrollViewTest, ConstraintsFromInsideSetTheContentSize) {
    auto content = addView(CGRectZero, scroll);
    cb::make(content, [&](cb::Maker& m) {
        m.edges().equalTo(scroll);
        m.width().equalTo(scroll);
        m.height().equalTo(900);
    });
    commit();
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(375, 900));
    EXPECT_EQ(scroll->maximumContentOffset(), CGPointMake(0, 300));
}

TEST_F(ScrollViewTest, ScrollRectToVisibleMovesTheLeast) {
    struct Case {
        CGRect rect;
        CGPoint offset;
    };
    // The cases run in order, each from the offset the previous one left. The second needs 900 +
    // 50 - 600 = 350; the third starts there and moves up to 20. The last would need 2990 + 100 -
    // 600 = 2490 and stops at the maximum of 2400.
    const Case cases[] = {
        {CGRectMake(0, 100, 10, 10), {0, 0}},       // visible: nothing
        {CGRectMake(0, 900, 10, 50), {0, 350}},     // below: its bottom at the bottom
        {CGRectMake(0, 20, 10, 10), {0, 20}},       // above (from 350): its top at the top
        {CGRectMake(0, 2990, 10, 100), {0, 2400}},  // past the end: clamped
    };
    for (const Case& c : cases) {
        scroll->scrollRectToVisible(c.rect, false);
        EXPECT_EQ(scroll->contentOffset(), c.offset) << NSStringFromCGRect(c.rect);
    }
}

TEST_F(ScrollViewTest, ZoomNeedsTheDelegatesView) {
    auto image = addView(CGRectMake(0, 0, 375, 600), scroll);
    scroll->setContentSize({375, 600});
    scroll->setMaximumZoomScale(3);
    log->zoomView = image;
    // The view is set but the delegate does not answer the zoom callback yet, so the scale must
    // stay at 1.
    scroll->setZoomScale(2);
    EXPECT_EQ(scroll->zoomScale(), 1);  // no capability: no zoom

    log->answersZoom = true;
    scroll->setZoomScale(2);
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(750, 1200));
    EXPECT_EQ(image->frame(), CGRectMake(0, 0, 750, 1200));
    // The centre stayed in the centre.
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(187.5, 300));
    EXPECT_EQ(log->events, (Log{"didZoom*", "didScroll*"}));

    // A scale beyond the maximum is clamped to 3 and not ignored.
    scroll->setZoomScale(10);
    EXPECT_EQ(scroll->zoomScale(), 3);

    log->events.clear();
    // The rectangle is in the zoomed view's own unscaled coordinates. It is exactly as large as
    // the scroll view, so fitting it means scale 1 at offset zero.
    scroll->zoomToRect(CGRectMake(0, 0, 375, 600), true);
    advance(1);
    EXPECT_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(log->events.back(), "didEndScrollingAnimation");
}

TEST_F(ScrollViewTest, APinchZoomsAroundTheFingers) {
    auto image = addView(CGRectMake(0, 0, 375, 600), scroll);
    scroll->setContentSize({375, 600});
    scroll->setMaximumZoomScale(4);
    log->zoomView = image;
    log->answersZoom = true;
    auto two = fingers.down(std::vector<CGPoint>{{150, 300}, {250, 300}});
    advance(0.05);
    // Both fingers move in one call, so the distance goes from 100 to 200 points in a single event
    // and the scale is exactly 2. That is below the maximum of 4, so the zoom ends at the lift
    // without a bounce.
    fingers.move({{two[0], {100, 300}}, {two[1], {300, 300}}});  // twice as far apart
    EXPECT_TRUE(scroll->isZooming());
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    fingers.up(two);
    EXPECT_EQ(log->events.front(), "willBeginZooming");
    EXPECT_EQ(log->events.back(), "didEndZooming@200");
    EXPECT_FALSE(scroll->isZooming());
}

TEST_F(ScrollViewTest, AnAnimatedZoomBeginsAndEndsLikeAPinch) {
    auto image = addView(CGRectMake(0, 0, 375, 600), scroll);
    scroll->setContentSize({375, 600});
    scroll->setMaximumZoomScale(3);
    log->zoomView = image;
    log->answersZoom = true;
    scroll->setZoomScale(2, true);
    // The begin event comes from the call itself, before any frame has run.
    EXPECT_EQ(log->events, Log{"willBeginZooming"});
    advance(1);
    // Guards the indexed reads below. The length is not fixed, because didZoom and didScroll may
    // alternate and then do not collapse; the last two entries are therefore counted from the end.
    ASSERT_GE(log->events.size(), 4u);
    EXPECT_EQ(log->events[1], "didZoom*");
    EXPECT_EQ(log->events[log->events.size() - 2], "didEndZooming@200");
    EXPECT_EQ(log->events.back(), "didEndScrollingAnimation");

    // Already there: no events at all.
    log->events.clear();
    scroll->setZoomScale(2, true);
    advance(1);
    EXPECT_TRUE(log->events.empty());
}

TEST_F(ScrollViewTest, APinchPastTheLimitBouncesBackWhenAllowed) {
    auto image = addView(CGRectMake(0, 0, 375, 600), scroll);
    scroll->setContentSize({375, 600});
    scroll->setMaximumZoomScale(2);
    log->zoomView = image;
    log->answersZoom = true;
    for (bool bounces : {true, false}) {
        SCOPED_TRACE(bounces ? "bouncesZoom" : "no bouncesZoom");
        // The first pass leaves the scale at 2, so it is reset before the log is cleared;
        // otherwise the reset's own events would be counted with the pinch.
        scroll->setZoomScale(1);
        scroll->setBouncesZoom(bounces);
        log->events.clear();
        auto two = fingers.down(std::vector<CGPoint>{{150, 300}, {250, 300}});
        advance(0.05);
        fingers.move({{two[0], {50, 300}}, {two[1], {350, 300}}});  // three times as far apart
        // The fingers ask for 300 / 100 = 3 against a limit of 2. With bouncing, the excess ratio
        // 3 / 2 is damped by a square root, giving about 2.449; without it the scale stops at 2.
        EXPECT_NEAR(scroll->zoomScale(), bounces ? 2 * std::sqrt(1.5) : 2, 1e-9);
        fingers.up(two);
        EXPECT_EQ(scroll->isZoomBouncing(), bounces);
        EXPECT_EQ(log->events.back() == "didEndZooming@200", !bounces);  // a bounce ends later
        advance(1);
        EXPECT_FALSE(scroll->isZoomBouncing());
        EXPECT_EQ(scroll->zoomScale(), 2);
        EXPECT_EQ(scroll->contentSize(), CGSizeMake(750, 1200));
        EXPECT_EQ(log->events.back(), "didEndZooming@200");
        // The end event must come exactly once per pinch, whether it is sent at the lift or when
        // the bounce settles.
        EXPECT_EQ(std::count(log->events.begin(), log->events.end(), "didEndZooming@200"), 1);
    }
}

TEST_F(ScrollViewTest, IndicatorsShowWhileTheUserScrollsAndHideAfterwards) {
    // Counted before any indicator shows, to compare with the count while one is visible.
    const std::size_t subviews = scroll->subviews().size();
    scroll->setContentOffset({0, 600});
    EXPECT_FALSE(scroll->verticalScrollIndicatorFrame());  // a plain offset change shows nothing

    drag({100, 500}, {100, 300}, 10, 0.2);
    ASSERT_EQ(scroll->contentOffset(), CGPointMake(0, 800));
    // 594 points of track, a fifth of the content visible, a third of the way down.
    auto bar = scroll->verticalScrollIndicatorFrame();
    ASSERT_TRUE(bar);
    EXPECT_DOUBLE_EQ(bar->origin.x, 375 - 3 - 2.5);
    // The frame is in content coordinates, so the offset of 800 is added. The track is 600 minus 3
    // at each end, and the bar is 594 * 600 / 3000 = 118.8 long. The offset is 800 / 2400, a third
    // of the range, so the top is at 803 + 158.4 = 961.4.
    EXPECT_NEAR(bar->origin.y, 800 + 3 + (594 - 118.8) / 3, 1e-9);
    EXPECT_NEAR(bar->size.height, 118.8, 1e-9);
    EXPECT_FALSE(scroll->horizontalScrollIndicatorFrame());  // nothing to scroll across
    EXPECT_EQ(scroll->subviews().size(), subviews);          // layers of its own, no subviews
    advance(0.2);
    EXPECT_TRUE(scroll->verticalScrollIndicatorFrame());
    advance(0.4);
    EXPECT_FALSE(scroll->verticalScrollIndicatorFrame());

    struct Case {
        CGPoint offset;
        UIEdgeInsets indicatorInsets;
        CGRect expected;
    };
    // The top inset of 64 leaves a track of 600 - 64 - 6 = 530, a fifth of which is 106. Pulled 50
    // past the top, the bar loses those 50 points and stays at the track's start. At 3400, which
    // is 1000 past the end, it has shrunk to its shortest length of 7 and sits at the track's
    // bottom.
    const Case cases[] = {
        {{0, 0}, {64, 0, 0, 10}, {375 - 10 - 3 - 2.5, 64 + 3, 2.5, 106}},  // inside the indicator insets
        {{0, -50}, {}, {369.5, -47, 2.5, 118.8 - 50}},                   // pulled past the top: squeezed
        {{0, 3400}, {}, {369.5, 3400 + 3 + 594 - 7, 2.5, 7}},            // far past the end: shortest
    };
    for (const Case& c : cases) {
        scroll->setScrollIndicatorInsets(c.indicatorInsets);
        scroll->setContentOffset(c.offset);
        // Needed because a plain offset change does not show the indicators, and without them
        // there is no frame to check.
        scroll->flashScrollIndicators();
        bar = scroll->verticalScrollIndicatorFrame();
        ASSERT_TRUE(bar);
        EXPECT_NEAR(bar->origin.x, c.expected.origin.x, 1e-9) << c.offset.y;
        EXPECT_NEAR(bar->origin.y, c.expected.origin.y, 1e-9) << c.offset.y;
        EXPECT_NEAR(bar->size.height, c.expected.size.height, 1e-9) << c.offset.y;
    }
    scroll->setShowsVerticalScrollIndicator(false);
    EXPECT_FALSE(scroll->verticalScrollIndicatorFrame());
    advance(1);
}

TEST_F(ScrollViewTest, ValuesThatAreNotNumbersLeaveTheViewUsable) {
    kelotest::ExpectProblem notNumbers("A scroll view was given an offset that is not a number", 2);
    scroll->setContentOffset({0, 100});
    // One bad coordinate rejects the whole point: the valid 200 is not applied either. The same
    // goes for infinity and for the animated form, so two problems are reported in total.
    scroll->setContentOffset({NAN, 200});
    scroll->setContentOffset({0, INFINITY}, true);
    advance(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 100));
    EXPECT_EQ(notNumbers.seen().size(), 2u);
    // Unlike an offset, a size or inset is still applied, with the bad component taken as 0: the
    // width of 375 is kept and the height becomes 0. The bottom inset of 20 does not open a range,
    // because 0 + 20 - 600 lies below the minimum of 0.
    scroll->setContentSize({375, NAN});
    scroll->setContentInset({NAN, 0, 20, 0});
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(375, 0));
    EXPECT_EQ(scroll->maximumContentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(scroll->minimumContentOffset(), CGPointMake(0, 0));
    drag({100, 500}, {100, 300}, 4);
    advance(3);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));  // springs back into the small range
}

TEST_F(ScrollViewTest, ASubclassDecidesWhichTouchesItsPanTakes) {
    auto pages = addView<EdgeFreeScrollView>(CGRectMake(0, 0, 375, 300));
    pages->setContentSize({1125, 300});
    pages->setPagingEnabled(true);
    pages->setContentOffset({375, 0});
    commit();
    // The touch lies at 375 + 5 = 380 in content coordinates, inside the 10 points the subclass
    // refuses, so the pan never sees it. The second drag starts at 425 and turns back a page.
    drag({5, 150}, {205, 150}, 6);  // from the edge: not the pager's
    advance(1);
    EXPECT_EQ(pages->contentOffset(), CGPointMake(375, 0));
    drag({50, 150}, {250, 150}, 6);
    advance(1);
    EXPECT_EQ(pages->contentOffset(), CGPointMake(0, 0));
}

TEST_F(ScrollViewTest, ADragTakesTheContentsTouchesUnlessTheContentIsAlreadyTrackingThem) {
    auto plain = addView<TouchNoting<UIView>>(CGRectMake(0, 100, 375, 100), scroll);
    auto control = addView<TouchNoting<UIControl>>(CGRectMake(0, 300, 375, 100), scroll);
    commit();
    struct Case {
        const char* what;
        bool onControl;
        double hold;  // before the finger moves
        bool canCancel;
        bool delays;
        bool scrolls;
        const char* heard;
    };
    // What counts is whether the content already tracks the touch when the finger moves. A quick
    // drag always scrolls while touches are delayed. After a hold, a plain view loses its touch
    // only if cancelling is allowed, and a control keeps its touch even then. Without the delay
    // the control tracks at once, so a quick drag behaves like a held one.
    const Case cases[] = {
        {"quick drag on a view", false, 0, true, true, true, "began cancelled"},
        {"held, then dragged on a view", false, 0.2, true, true, true, "began cancelled"},
        {"quick drag, content not cancellable", false, 0, false, true, true, "began cancelled"},
        {"held, content not cancellable", false, 0.2, false, true, false, "began ended"},
        {"quick drag on a control", true, 0, true, true, true, "began cancelled"},
        {"held, then dragged on a control", true, 0.2, true, true, false, "began ended"},
        {"quick drag on a control, no delay", true, 0, true, false, false, "began ended"},
    };
    for (const Case& c : cases) {
        // The noting views scroll with the content, so the offset must be back at 0 for the fixed
        // finger positions to hit them again.
        scroll->setContentOffset({0, 0});
        scroll->setCanCancelContentTouches(c.canCancel);
        scroll->setDelaysContentTouches(c.delays);
        plain->heard.clear();
        control->heard.clear();
        const CGPoint from{100, c.onControl ? 350.0 : 150.0};
        auto f = fingers.down(from);
        advance(c.hold);
        // Six steps of 20 points make 120, the offset expected when the drag scrolls. The rest
        // before the lift keeps a fling from adding to it.
        for (int i = 1; i <= 6; ++i) {
            advance(1.0 / 60);
            fingers.move(f, {from.x, from.y - 20.0 * i});
        }
        advance(0.2);
        fingers.up(f);
        advance(1);
        EXPECT_EQ(scroll->contentOffset().y, c.scrolls ? 120 : 0) << c.what;
        EXPECT_EQ(c.onControl ? control->heard : plain->heard, c.heard) << c.what;
    }
}

TEST_F(ScrollViewTest, ContentThatShrinksAtRestBringsTheOffsetBackIntoRange) {
    struct Case {
        CGPoint offset;
        CGSize content;
        CGPoint expected;
    };
    // An offset beyond the new end is pulled to max(0, height - 600): 1000 gives 400 and 100 gives
    // 0. Only the bottom edge is enforced, so an offset of -60 above the top is left alone, as is
    // one still in range.
    const Case cases[] = {
        {{0, 2400}, {375, 1000}, {0, 400}},  // scrolled to the end: the new end
        {{0, 300}, {375, 1000}, {0, 300}},   // still in range: stays
        {{0, 2400}, {375, 100}, {0, 0}},     // shorter than the view: the top
        {{0, -60}, {375, 100}, {0, -60}},    // held above the top (an opening header): stays
        {{0, 2400}, {375, 5000}, {0, 2400}}, // grew: stays
    };
    for (const Case& c : cases) {
        scroll->setContentSize({375, 3000});
        scroll->setContentOffset(c.offset);
        log->events.clear();
        scroll->setContentSize(c.content);
        EXPECT_EQ(scroll->contentOffset(), c.expected) << c.content.height;
        // The correction is immediate and logs one didScroll; an offset that stays logs nothing.
        EXPECT_EQ(log->events.size(), c.offset == c.expected ? 0u : 1u) << c.content.height;  // one didScroll
    }
    // A finger on the content keeps the offset where it is.
    scroll->setContentSize({375, 3000});
    scroll->setContentOffset({0, 2400});
    auto f = fingers.down({100, 300});
    // The new maximum is 400, yet the offset stays at 2400, since moving it would pull the content
    // away from the finger. The lift then settles it like any release beyond the edge.
    scroll->setContentSize({375, 1000});
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 2400));
    fingers.up(f);
    advance(6);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 400));  // settled once the finger lifted
}

TEST_F(ScrollViewTest, StatusBarTapsScrollTheOnlyCandidateToTheTop) {
    scroll->setContentOffset({0, 500});
    // The call returns true only if exactly one visible scroll view allows it. With two candidates
    // it returns false and scrolls neither.
    EXPECT_TRUE(UIScrollView::scrollVisibleScrollViewToTop());
    advance(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(log->events.back(), "didScrollToTop");

    auto other = addView<UIScrollView>(CGRectMake(0, 600, 375, 67));
    scroll->setContentOffset({0, 500});
    EXPECT_FALSE(UIScrollView::scrollVisibleScrollViewToTop());
    // Opting out removes the second view from the candidates, so the fixture's view is the only
    // one again although both are on screen.
    other->setScrollsToTop(false);
    EXPECT_TRUE(UIScrollView::scrollVisibleScrollViewToTop());

    // A page scrolled aside, off the screen, is no candidate.
    addView<UIScrollView>(CGRectMake(375, 0, 375, 600));
    scroll->setContentOffset({0, 500});
    EXPECT_TRUE(UIScrollView::scrollVisibleScrollViewToTop());
    advance(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
}

}  // namespace
