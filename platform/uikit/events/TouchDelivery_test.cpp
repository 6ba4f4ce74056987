// Which views hear which fingers, and motions.

#include "platform/uikit/events/TouchDelivery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UIPinchGestureRecognizer.h"
#include "tests/support/UIKitTest.h"

namespace {

// Writes each call it hears into a shared log as "name event count". The count is the size of the
// set handed to the view, not the number of fingers on the screen. Moves and cancellations are not
// overridden, so they leave no line.
class Listener : public UIView {
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::size_t lastCount = 0;
    void touchesBegan(const UITouchSet& t, const UIEventRef& e) override {
        log->push_back(name + " began " + std::to_string(t.size()));
        // Taken from the event rather than from the set, so a test can tell fingers that are down
        // from fingers this view was told about.
        lastCount = e->allTouches().size();
    }
    void touchesEnded(const UITouchSet& t, const UIEventRef&) override {
        log->push_back(name + " ended " + std::to_string(t.size()));
    }
    void motionBegan(UIEventSubtype, const UIEventRef&) override { log->push_back(name + " shake began"); }
    // Hands the motion on to the base class, which passes it up the chain. motionBegan above does
    // not, so a began stops at the first listener.
    void motionEnded(UIEventSubtype m, const UIEventRef& e) override {
        log->push_back(name + " shake ended");
        UIView::motionEnded(m, e);
    }
    bool canBecomeFirstResponder() const override { return true; }
};

class DeliveryTest : public kelotest::UIKitTest {
protected:
    // The listener keeps a raw pointer to the fixture's log, so several views write into one list
    // and their relative order can be checked.
    std::shared_ptr<Listener> listener(const std::string& name, const CGRect& frame) {
        auto v = addView<Listener>(frame);
        v->log = &log;
        v->name = name;
        return v;
    }
    std::vector<std::string> log;
};

TEST_F(DeliveryTest, ViewsHearOneFingerUnlessTheyAllowMore) {
    auto a = listener("a", CGRectMake(0, 0, 200, 200));
    auto f1 = fingers.down({10, 10});
    auto f2 = fingers.down({20, 20});
    // The second finger never reached the view, so this is still the count from the first event,
    // when one finger was down.
    EXPECT_EQ(a->lastCount, 1u);
    fingers.up(std::vector<platform::TouchInjector::Finger>{f1, f2});
    EXPECT_EQ(log, (std::vector<std::string>{"a began 1", "a ended 1"}));

    log.clear();
    a->setMultipleTouchEnabled(true);
    f1 = fingers.down({10, 10});
    f2 = fingers.down({20, 20});
    EXPECT_EQ(a->lastCount, 2u);  // the event carries every finger down
    fingers.up(std::vector<platform::TouchInjector::Finger>{f1, f2});
    // Two separate calls to down make two events with one new touch each, while the joint lift is
    // a single event that carries both touches.
    EXPECT_EQ(log, (std::vector<std::string>{"a began 1", "a began 1", "a ended 2"}));
}

TEST_F(DeliveryTest, ExclusiveTouchKeepsOtherViewsOut) {
    auto a = listener("a", CGRectMake(0, 0, 100, 100));
    auto b = listener("b", CGRectMake(100, 0, 100, 100));
    // The rule is checked both ways round: first the exclusive view holds a finger and b hears
    // nothing, then b holds one and the exclusive view itself hears nothing.
    a->setExclusiveTouch(true);
    auto f1 = fingers.down({10, 10});
    auto f2 = fingers.down({110, 10});
    fingers.up(f2);
    fingers.up(f1);
    EXPECT_EQ(log, (std::vector<std::string>{"a began 1", "a ended 1"}));
    log.clear();
    f2 = fingers.down({110, 10});
    f1 = fingers.down({10, 10});
    fingers.up(f1);
    fingers.up(f2);
    EXPECT_EQ(log, (std::vector<std::string>{"b began 1", "b ended 1"}));
}

TEST_F(DeliveryTest, RecognisersStillSeeFingersTheViewDoesNot) {
    auto a = listener("a", CGRectMake(0, 0, 300, 300));
    auto pinch = alloc<UIPinchGestureRecognizer>();
    std::vector<UIGestureRecognizerState> states;
    pinch->addAction([&](const UIGestureRecognizerRef& g) { states.push_back(g->state()); });
    a->addGestureRecognizer(pinch);
    auto f1 = fingers.down({100, 100});
    auto f2 = fingers.down({200, 100});
    // The fingers go from 100 to 200 points apart in one event. That single move makes the pinch
    // begin, and with no further move the next state is the end.
    fingers.move({{f1, {50, 100}}, {f2, {250, 100}}});
    fingers.up(std::vector<platform::TouchInjector::Finger>{f1, f2});
    EXPECT_EQ(states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateBegan,
                                                             UIGestureRecognizerStateEnded}));
    EXPECT_EQ(log, (std::vector<std::string>{"a began 1"}));  // then cancelled by the pinch
}

TEST_F(DeliveryTest, ScreenEdgePansStartOnlyAtTheirEdge) {
    auto a = listener("a", CGRectMake(0, 0, 375, 667));
    auto edge = alloc<UIScreenEdgePanGestureRecognizer>();
    edge->setEdges(UIRectEdgeLeft);
    int began = 0;
    edge->addAction([&](const UIGestureRecognizerRef& g) {
        if (g->state() == UIGestureRecognizerStateBegan) ++began;
    });
    a->addGestureRecognizer(edge);
    fingers.drag({5, 300}, {200, 300});
    EXPECT_EQ(began, 1);
    fingers.drag({100, 300}, {300, 300});
    // The counter runs over both drags. The first starts 5 points from the left edge and counts,
    // the second starts at 100 and must leave the total at 1.
    EXPECT_EQ(began, 1);
}

TEST_F(DeliveryTest, AShakeGoesToTheFirstResponderThenUpTheChain) {
    auto a = listener("a", CGRectMake(0, 0, 100, 100));
    auto inner = listener("inner", CGRectMake(0, 0, 10, 10));
    a->addSubview(inner);
    platform::TouchInjector::shake();  // no first responder: the key window, which ignores it
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(inner->becomeFirstResponder());
    platform::TouchInjector::shake();
    // There is no "a shake began" because the inner listener keeps motionBegan to itself and
    // forwards only motionEnded.
    EXPECT_EQ(log, (std::vector<std::string>{"inner shake began", "inner shake ended", "a shake ended"}));
}

TEST_F(DeliveryTest, FingersOffEveryWindowGoNowhere) {
    // Shrinking the window leaves the point (200, 200) outside it. The later move to (50, 50) lies
    // inside, but a touch is hit tested only when it goes down, so it still has no window.
    window->setFrame(CGRectMake(0, 0, 100, 100));
    auto a = listener("a", CGRectMake(0, 0, 100, 100));
    auto id = fingers.down({200, 200});
    fingers.move(id, {50, 50});
    fingers.up(id);
    EXPECT_TRUE(log.empty());
    // The lift sends no event, yet the injector must still forget the finger.
    EXPECT_EQ(fingers.fingersDown(), 0u);
}

TEST_F(DeliveryTest, TouchesLetGoOfTheirViewsAfterwards) {
    // The inner scope drops the test's own references to the view and the recogniser. If a touch,
    // the recogniser or the delivery state still held the view after the drag, the weak pointer
    // would not expire.
    std::weak_ptr<UIView> weak;
    {
        auto a = listener("a", CGRectMake(0, 0, 100, 100));
        auto pan = alloc<UIPanGestureRecognizer>();
        a->addGestureRecognizer(pan);
        weak = a;
        fingers.drag({10, 10}, {80, 80});
        a->removeFromSuperview();
    }
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
}

// An application class that watches every event (an idle timer, say) and may hold one back.
class WatchingApplication : public UIApplication {
public:
    std::vector<std::string>* log = nullptr;
    // When set, the event is logged but not passed to the base class, so no window sees it.
    bool swallow = false;
    void sendEvent(const UIEventRef& event) override {
        std::string phases;
        // One digit per touch, in the order of the event's list. "20" is a stationary first finger
        // followed by a second one that has just begun.
        for (const auto& t : event->allTouches()) phases += std::to_string(int(t->phase()));
        log->push_back("app " + phases);
        if (!swallow) UIApplication::sendEvent(event);
    }
};

TEST_F(DeliveryTest, EveryTouchEventPassesThroughTheApplicationFirst) {
    auto a = listener("a", CGRectMake(0, 0, 100, 100));
    auto app = alloc<WatchingApplication>();
    app->log = &log;
    platform::setSharedApplication(app);
    fingers.tap({10, 10});
    // A tap is two events, and each is logged by the application before the view hears its touch.
    EXPECT_EQ(log, (std::vector<std::string>{"app 0", "a began 1", "app 3", "a ended 1"}));

    // What the application does not pass on reaches no window; a second finger's event
    // carries the first one as stationary.
    log.clear();
    app->swallow = true;
    auto f1 = fingers.down({10, 10});
    auto f2 = fingers.down({20, 20});
    fingers.up(std::vector<platform::TouchInjector::Finger>{f1, f2});
    EXPECT_EQ(log, (std::vector<std::string>{"app 0", "app 20", "app 33"}));
}

}  // namespace
