// Gesture recognisers driven by injected touches on the virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/events/UILongPressGestureRecognizer.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UIPinchGestureRecognizer.h"
#include "platform/uikit/events/UISwipeGestureRecognizer.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "tests/support/UIKitTest.h"

namespace {

// The state is used directly as an index, so the names must stay in the order of the enum's
// values, and a state past "failed" would read beyond the array.
const char* stateName(UIGestureRecognizerState s) {
    static const char* names[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
    return names[s];
}

// A view that logs the touches it hears.
class TouchLog : public UIView {
public:
    // One entry is added per call, not per touch, so two fingers that arrive in one set count as a
    // single "began".
    std::vector<std::string> log;
    void touchesBegan(const UITouchSet&, const UIEventRef&) override { log.push_back("began"); }
    void touchesMoved(const UITouchSet&, const UIEventRef&) override { log.push_back("moved"); }
    void touchesEnded(const UITouchSet&, const UIEventRef&) override { log.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, const UIEventRef&) override { log.push_back("cancelled"); }
};

class GestureTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        // The base fixture has to be ready before a view is added through it.
        UIKitTest::SetUp();
        view = addView<TouchLog>(CGRectMake(0, 0, 300, 300));
    }
    // Adds a recogniser whose actions log "name:state".
    template <class T>
    std::shared_ptr<T> add(const std::string& name, const UIViewRef& on = nullptr) {
        auto g = alloc<T>();
        // The name is captured by value because the action outlives this call. The state is read
        // when the action runs, so the entry shows the state being reported at that moment.
        g->addAction([this, name](const UIGestureRecognizerRef& r) {
            actions.push_back(name + ":" + stateName(r->state()));
        });
        (on ? on : UIViewRef(view))->addGestureRecognizer(g);
        return g;
    }
    std::shared_ptr<TouchLog> view;
    // Shared by the recognisers a test adds, so it also records the order in which they fire.
    std::vector<std::string> actions;
};

TEST_F(GestureTest, ATapIsRecognisedAtTheLiftAndTakesTheTouchFromTheView) {
    auto tap = add<UITapGestureRecognizer>("tap");
    fingers.tap({50, 50});
    EXPECT_EQ(actions, std::vector<std::string>{"tap:ended"});
    // The view hears the touch begin, and then a cancel in place of the end, because the
    // recogniser claimed the touch.
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(tap->state(), UIGestureRecognizerStatePossible);  // reset for the next gesture
    // The location can still be read after the recogniser has gone back to possible.
    EXPECT_EQ(tap->locationInView(view), CGPointMake(50, 50));

    // Without cancelling, the view hears the whole touch.
    actions.clear();
    view->log.clear();
    tap->setCancelsTouchesInView(false);
    fingers.tap({50, 50});
    EXPECT_EQ(actions, std::vector<std::string>{"tap:ended"});
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(GestureTest, TapMovementAndFingerCountDecide) {
    struct Case {
        const char* name;
        std::function<void(platform::TouchInjector&)> touches;
        bool recognised;
    };
    // The cases lie on both sides of the 10-point limit: 9 passes and 11 fails. Going 30 points
    // away and coming back fails too, so the furthest movement counts and not only where the
    // finger lifts. A tap asks for one finger unless told otherwise, so two fingers fail.
    const std::vector<Case> cases = {
        {"still", [](auto& f) { f.tap({50, 50}); }, true},
        {"moved 9 pt", [](auto& f) { f.up(f.down({50, 50}), {59, 50}); }, true},
        {"moved 11 pt", [](auto& f) { f.up(f.down({50, 50}), {61, 50}); }, false},
        {"moved away and back", [](auto& f) {
             auto id = f.down({50, 50});
             f.move(id, {80, 50});
             f.up(id, {50, 50});
         }, false},
        {"two fingers", [](auto& f) { f.up(f.down(std::vector<CGPoint>{{50, 50}, {60, 60}})); }, false},
        {"cancelled", [](auto& f) { f.cancel(f.down({50, 50})); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        actions.clear();
        // Each case gets a new recogniser, removed at the end, so a failure in one case cannot
        // affect the next.
        auto tap = add<UITapGestureRecognizer>("tap");
        c.touches(fingers);
        EXPECT_EQ(actions.size(), c.recognised ? 1u : 0u);
        view->removeGestureRecognizer(tap);
    }
}

TEST_F(GestureTest, TwoFingerTapsLetTheFingersComeAndGoApart) {
    using Finger = platform::TouchInjector::Finger;
    struct Case {
        const char* name;
        std::function<void(platform::TouchInjector&)> touches;
        bool recognised;
    };
    // Two fingers may land and lift at different moments, but each has to stay near its own
    // starting point. The sliding finger goes from x = 90 to 110, which is 20 points and over the
    // limit of 10. A third finger is one more than required and fails the tap.
    const std::vector<Case> cases = {
        {"down and up together", [](auto& f) { f.up(f.down(std::vector<CGPoint>{{50, 50}, {90, 50}})); }, true},
        {"down one after the other", [](auto& f) {
             const Finger a = f.down({50, 50});
             const Finger b = f.down({90, 50});
             f.up(std::vector<Finger>{a, b});
         }, true},
        {"lifted one after the other", [](auto& f) {
             const Finger a = f.down({50, 50});
             const Finger b = f.down({90, 50});
             f.up(a);
             f.up(b);
         }, true},
        {"one finger slides away", [](auto& f) {
             const Finger a = f.down({50, 50});
             const Finger b = f.down({90, 50});
             f.move(b, {110, 50});
             f.up(std::vector<Finger>{a, b});
         }, false},
        {"three fingers", [](auto& f) {
             const Finger a = f.down({50, 50});
             const Finger b = f.down({90, 50});
             const Finger c = f.down({130, 50});
             f.up(std::vector<Finger>{a, b, c});
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        actions.clear();
        auto tap = add<UITapGestureRecognizer>("tap");
        tap->setNumberOfTouchesRequired(2);
        c.touches(fingers);
        EXPECT_EQ(actions.size(), c.recognised ? 1u : 0u);
        view->removeGestureRecognizer(tap);
        advance(1);  // no multi-tap with the next case
    }
}

TEST_F(GestureTest, ASingleTapWaitsForTheDoubleTapToFail) {
    auto single = add<UITapGestureRecognizer>("single");
    auto twice = add<UITapGestureRecognizer>("double");
    twice->setNumberOfTapsRequired(2);
    // From here the single tap may fire only after the double tap has failed, which is what delays
    // it below.
    single->requireGestureRecognizerToFail(twice);

    fingers.tap({50, 50});
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(view->log, std::vector<std::string>{"began"});  // the end is held back
    // The wait stops just short of the 0.35 seconds allowed between taps. The next step brings it
    // to 0.36, so the double tap can no longer succeed.
    advance(0.34);
    EXPECT_TRUE(actions.empty());
    advance(0.02);  // the double tap gives up: the single tap fires
    EXPECT_EQ(actions, std::vector<std::string>{"single:ended"});
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));

    actions.clear();
    view->log.clear();
    fingers.tap({50, 50});
    advance(0.2);
    // The second tap comes 0.2 seconds after the first and about 5 points away, inside both the
    // time and the distance limit.
    fingers.tap({55, 52});
    EXPECT_EQ(actions, std::vector<std::string>{"double:ended"});
    advance(1);
    EXPECT_EQ(actions, std::vector<std::string>{"double:ended"});  // the single tap never fires
    // Both touches are taken back in one call: the first one's held end never arrives.
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "began", "cancelled"}));
    EXPECT_EQ(fingers.fingersDown(), 0u);

    // Taps too far apart are two single taps.
    actions.clear();
    advance(1);
    fingers.tap({50, 50});
    advance(0.1);
    // This tap is in time but about 212 points from the first, far over the 45 allowed, so it
    // cannot complete a double tap. Both taps then reach the single recogniser.
    fingers.tap({200, 200});
    advance(1);
    EXPECT_EQ(actions, (std::vector<std::string>{"single:ended", "single:ended"}));
}

TEST_F(GestureTest, TapCountsOfTouchesFollowQuickTapsInOnePlace) {
    std::vector<std::size_t> counts;
    class Counter : public UIView {
    public:
        // Points at the test's vector and must be set before the first touch, since touchesBegan
        // uses it without a check.
        std::vector<std::size_t>* counts = nullptr;
        void touchesBegan(const UITouchSet& t, const UIEventRef&) override { counts->push_back(t.front()->tapCount()); }
    };
    auto v = addView<Counter>(CGRectMake(0, 0, 100, 100));
    v->counts = &counts;
    fingers.tap({10, 10});
    advance(0.2);
    fingers.tap({12, 10});
    advance(0.2);
    fingers.tap({12, 12});
    // Half a second is longer than the 0.35 allowed between taps, so the count starts again at 1.
    // The earlier gaps of 0.2 let it climb to 3.
    advance(0.5);
    fingers.tap({12, 12});
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 1}));
}

TEST_F(GestureTest, ALongPressBeginsWhenHeldLongEnough) {
    struct Case {
        double hold;
        std::vector<std::string> expected;
    };
    // The two holds lie just under and just over the 0.4 seconds set below, so they pin down the
    // moment at which the press begins.
    const std::vector<Case> cases = {
        {0.39, {}},
        {0.41, {"press:began", "press:ended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        actions.clear();
        view->log.clear();
        auto press = add<UILongPressGestureRecognizer>("press");
        press->setMinimumPressDuration(0.4);
        auto id = fingers.down({50, 50});
        advance(c.hold);
        fingers.up(id);
        EXPECT_EQ(actions, c.expected);
        // What the view hears follows from the outcome: a press that never began leaves it the
        // whole touch, and one that did cancels it.
        const std::vector<std::string> heard = c.expected.empty() ? std::vector<std::string>{"began", "ended"}
                                                                  : std::vector<std::string>{"began", "cancelled"};
        EXPECT_EQ(view->log, heard);
        view->removeGestureRecognizer(press);
    }
    // Moving while held reports changes; moving too far before it begins fails it.
    actions.clear();
    auto press = add<UILongPressGestureRecognizer>("press");
    auto id = fingers.down({50, 50});
    // This recogniser keeps the default duration, so holding for exactly 0.5 seconds is enough to
    // begin.
    advance(0.5);
    // The finger goes 30 points each way, well past the 10-point limit. That limit applies only
    // before the press begins, so this is reported as a change.
    fingers.move(id, {80, 80});
    fingers.up(id);
    EXPECT_EQ(actions, (std::vector<std::string>{"press:began", "press:changed", "press:ended"}));
    actions.clear();
    id = fingers.down({50, 50});
    // A move of 12 points before the press has begun fails it, and holding on for a full second
    // does not bring it back.
    fingers.move(id, {50, 62});
    advance(1);
    fingers.up(id);
    EXPECT_TRUE(actions.empty());
}

TEST_F(GestureTest, APanBeginsAfterTheThresholdAndReportsTranslationAndVelocity) {
    auto pan = add<UIPanGestureRecognizer>("pan");
    std::vector<CGPoint> translations;
    // A second action on the same recogniser notes the translation at each report, next to the
    // state logged by add.
    pan->addAction([&](const UIGestureRecognizerRef&) { translations.push_back(pan->translationInView(view)); });
    auto id = fingers.down({100, 100});
    advance(0.01);
    // 8 points is under the 10-point threshold, so the pan stays silent and the view still gets
    // the move.
    fingers.move(id, {108, 100});
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "moved"}));
    advance(0.01);
    // At 12 points the pan begins. Its first translation is the full 12 from where the finger went
    // down, not just the 2 beyond the threshold.
    fingers.move(id, {112, 100});
    advance(0.01);
    fingers.move(id, {130, 90});
    EXPECT_EQ(actions, (std::vector<std::string>{"pan:began", "pan:changed"}));
    EXPECT_EQ(translations, (std::vector<CGPoint>{{12, 0}, {30, -10}}));
    const CGPoint v = pan->velocityInView(view);
    EXPECT_GT(v.x, 0);
    EXPECT_LT(v.y, 0);
    // The view is cancelled once, when the pan begins, and hears nothing of the later move.
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "moved", "cancelled"}));

    // Translation can be reset; the next move counts from there.
    pan->setTranslationInView(CGPointZero, view);
    advance(0.01);
    // The finger goes from 130 to 135, so after the reset the translation is 5 rather than 35.
    fingers.move(id, {135, 90});
    EXPECT_EQ(translations.back(), CGPointMake(5, 0));
    // Standing still before the lift leaves no speed.
    advance(0.5);
    // The half second without movement is longer than the 0.1-second window over which velocity is
    // measured, so no recent motion is left to count.
    fingers.up(id);
    EXPECT_EQ(actions.back(), "pan:ended");
    EXPECT_EQ(pan->velocityInView(view), CGPointZero);

    // A touch that never moves far enough fails the pan and reaches the view whole.
    actions.clear();
    view->log.clear();
    id = fingers.down({100, 100});
    fingers.move(id, {105, 100});
    fingers.up(id);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "moved", "ended"}));
}

TEST_F(GestureTest, PanVelocityKeepsItsSignWhenFlicked) {
    auto pan = add<UIPanGestureRecognizer>("pan");
    CGPoint velocity{};
    pan->addAction([&](const UIGestureRecognizerRef&) {
        // Only the velocity at the end is kept, since that is the value a flick is judged by.
        if (pan->state() == UIGestureRecognizerStateEnded) velocity = pan->velocityInView(view);
    });
    auto id = fingers.down({100, 100});
    // 12 points every 0.016 seconds is 750 points a second, so the bound of 500 leaves room for
    // how the samples are averaged. The finger lifts with no pause, so the speed is not lost. The
    // second flick is the same motion to the left.
    for (int i = 1; i <= 5; ++i) {
        advance(0.016);
        fingers.move(id, {100 + 12.0 * i, 100});
    }
    fingers.up(id);
    EXPECT_GT(velocity.x, 500);
    id = fingers.down({200, 100});
    for (int i = 1; i <= 5; ++i) {
        advance(0.016);
        fingers.move(id, {200 - 12.0 * i, 100});
    }
    fingers.up(id);
    EXPECT_LT(velocity.x, -500);
}

TEST_F(GestureTest, SwipesNeedDistanceDirectionAndSpeed) {
    struct Case {
        const char* name;
        UISwipeGestureRecognizerDirection direction;
        CGPoint to;
        double duration;
        bool recognised;
    };
    // The failing cases break one rule each. "too short" covers 40 of the 50 points needed, "too
    // slow" takes 0.8 seconds where 0.5 are allowed, and "too crooked" strays 40 points over 60,
    // about 0.67 where 0.5 is the most. The last case shows that directions can be combined as
    // flags.
    const std::vector<Case> cases = {
        {"right", UISwipeGestureRecognizerDirectionRight, {170, 100}, 0.2, true},
        {"left", UISwipeGestureRecognizerDirectionLeft, {40, 100}, 0.2, true},
        {"up", UISwipeGestureRecognizerDirectionUp, {100, 40}, 0.2, true},
        {"down", UISwipeGestureRecognizerDirectionDown, {100, 170}, 0.2, true},
        {"wrong way", UISwipeGestureRecognizerDirectionLeft, {170, 100}, 0.2, false},
        {"too short", UISwipeGestureRecognizerDirectionRight, {140, 100}, 0.2, false},
        {"too slow", UISwipeGestureRecognizerDirectionRight, {170, 100}, 0.8, false},
        {"too crooked", UISwipeGestureRecognizerDirectionRight, {160, 140}, 0.2, false},
        {"either way", UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionRight,
         {170, 100}, 0.2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        actions.clear();
        auto swipe = add<UISwipeGestureRecognizer>("swipe");
        swipe->setDirection(c.direction);
        auto id = fingers.down({100, 100});
        // The path is cut into four equal steps and the last one ends exactly at the target. In
        // the slow case the finger has gone only 35 points after 0.4 seconds, and it passes 50
        // only at 0.6, when the time is up.
        for (int i = 1; i <= 4; ++i) {
            advance(c.duration / 4);
            fingers.move(id, {100 + (c.to.x - 100) * i / 4, 100 + (c.to.y - 100) * i / 4});
        }
        fingers.up(id);
        EXPECT_EQ(actions.size(), c.recognised ? 1u : 0u);
        view->removeGestureRecognizer(swipe);
    }
}

TEST_F(GestureTest, APinchScalesWithTheFingersDistance) {
    auto pinch = add<UIPinchGestureRecognizer>("pinch");
    std::vector<double> scales;
    double velocity = 0;
    pinch->addAction([&](const UIGestureRecognizerRef&) {
        scales.push_back(pinch->scale());
        // Taken from the changed report alone, so the report at the lift cannot overwrite it.
        if (pinch->state() == UIGestureRecognizerStateChanged) velocity = pinch->velocity();
    });
    auto ids = fingers.down(std::vector<CGPoint>{{100, 100}, {200, 100}});
    advance(0.02);
    // The fingers start 100 points apart and are now 150 apart, a scale of 1.5. The next move
    // makes it 200, a scale of 2. Both fingers move in one call, so each step gives one report.
    fingers.move({{ids[0], {75, 100}}, {ids[1], {225, 100}}});
    advance(0.02);
    fingers.move({{ids[0], {50, 100}}, {ids[1], {250, 100}}});
    fingers.up(ids);
    EXPECT_EQ(actions, (std::vector<std::string>{"pinch:began", "pinch:changed", "pinch:ended"}));
    // Stops the test here if the count is wrong, because the next lines index into the vector.
    ASSERT_EQ(scales.size(), 3u);
    EXPECT_DOUBLE_EQ(scales[0], 1.5);
    EXPECT_DOUBLE_EQ(scales[1], 2);
    // The scale grew from 1.5 to 2 in 0.02 seconds, which is 25 a second.
    EXPECT_NEAR(velocity, 0.5 / 0.02, 1e-6);
}

TEST_F(GestureTest, DelaysTouchesBeganHoldsTheViewBackUntilTheRecogniserFails) {
    auto pan = add<UIPanGestureRecognizer>("pan");
    pan->setDelaysTouchesBegan(true);
    auto id = fingers.down({100, 100});
    // 4 points is too little for a pan, so the recogniser is still undecided and the view's
    // touches stay held.
    fingers.move(id, {104, 100});
    EXPECT_TRUE(view->log.empty());
    fingers.up(id);  // the pan fails: the view hears everything, in order
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "moved", "ended"}));

    view->log.clear();
    id = fingers.down({100, 100});
    fingers.move(id, {150, 100});  // the pan begins: the view never hears of it
    fingers.up(id);
    // The log has no "cancelled" either: the view was never told of the touch, so there is nothing
    // to take back.
    EXPECT_TRUE(view->log.empty());
    EXPECT_EQ(actions, (std::vector<std::string>{"pan:began", "pan:ended"}));
}

class Delegate : public UIGestureRecognizerDelegate {
public:
    // An empty optional means that the delegate gives no answer. The tests reset a field to return
    // to the recogniser's usual behaviour.
    std::optional<bool> begin, receive, together;
    std::optional<bool> gestureRecognizerShouldBegin(const UIGestureRecognizerRef&) override { return begin; }
    std::optional<bool> gestureRecognizerShouldReceiveTouch(const UIGestureRecognizerRef&,
                                                           const std::shared_ptr<UITouch>&) override {
        return receive;
    }
    std::optional<bool> gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        const UIGestureRecognizerRef&, const UIGestureRecognizerRef&) override {
        return together;
    }
};

TEST_F(GestureTest, DelegatesDecideBeginningTouchesAndCompany) {
    auto tap = add<UITapGestureRecognizer>("tap");
    auto delegate = std::make_shared<Delegate>();
    tap->setDelegate(delegate);
    // The tap meets its own conditions but is refused at the last step, so the view hears the
    // touch to its end.
    delegate->begin = false;
    fingers.tap({50, 50});
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "ended"}));

    delegate->begin.reset();
    // Here the refusal comes earlier: the recogniser is not given the touch at all.
    delegate->receive = false;
    fingers.tap({50, 50});
    EXPECT_TRUE(actions.empty());
    delegate->receive.reset();

    // Two taps on the same touches: only one recognises unless allowed together.
    auto outer = add<UITapGestureRecognizer>("outer", window);
    fingers.tap({50, 50});
    // The recogniser on the view wins over the one on the window.
    EXPECT_EQ(actions, std::vector<std::string>{"tap:ended"});
    actions.clear();
    // Only the inner tap has a delegate, so a yes from one side is enough for both to recognise.
    // The inner one still reports first.
    delegate->together = true;
    fingers.tap({50, 50});
    EXPECT_EQ(actions, (std::vector<std::string>{"tap:ended", "outer:ended"}));
    // A delegate that is gone no longer answers.
    delegate.reset();
    // The test held the only owning pointer, so a null here shows that the recogniser does not
    // keep its delegate alive.
    EXPECT_EQ(tap->delegate(), nullptr);
}

class Target : public NSObject {
public:
    int taps = 0;
    void tapped(std::shared_ptr<UITapGestureRecognizer> g) {
        // Counts only calls that pass the recogniser along, so the test also checks the argument.
        if (g) ++taps;
    }
};

TEST_F(GestureTest, TargetsAreNotKeptAliveAndDisablingStopsTheGesture) {
    auto target = alloc<Target>();
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(target, SEL("tapped:", &Target::tapped));
    view->addGestureRecognizer(tap);
    fingers.tap({50, 50});
    EXPECT_EQ(target->taps, 1);
    // A weak pointer lets the test see whether the target was freed. It would not expire if the
    // recogniser held an owning reference.
    std::weak_ptr<Target> weak = target;
    target.reset();
    EXPECT_TRUE(weak.expired());
    fingers.tap({50, 50});  // nothing to call, nothing breaks

    auto press = add<UILongPressGestureRecognizer>("press");
    auto id = fingers.down({50, 50});
    // 0.6 seconds is past the default of 0.5, so the press has begun and disabling it has to
    // report a cancel.
    advance(0.6);
    press->setEnabled(false);
    EXPECT_EQ(actions, (std::vector<std::string>{"press:began", "press:cancelled"}));
    fingers.up(id);
    // The count is still 2, so lifting the finger after the cancel adds no "ended".
    EXPECT_EQ(actions.size(), 2u);
    press->setEnabled(true);
    EXPECT_EQ(press->state(), UIGestureRecognizerStatePossible);
}

TEST_F(GestureTest, AnAncestorsSingleTapLeavesAControlsTapToTheControl) {
    // The tap sits on the window, an ancestor of the control, so both are candidates for a touch
    // inside the control.
    auto tap = add<UITapGestureRecognizer>("tap", window);
    auto control = addView<UIControl>(CGRectMake(0, 0, 60, 40), view);
    int presses = 0;
    control->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++presses; },
                       UIControlEventTouchUpInside);
    // The point lies inside the 60 by 40 control. The control gets its touch up and the window's
    // tap must stay silent.
    fingers.tap({10, 10});
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(actions.empty());
    fingers.tap({200, 200});  // elsewhere the tap is the recogniser's
    EXPECT_EQ(actions, std::vector<std::string>{"tap:ended"});
    (void)tap;
}

}  // namespace
