// View animation blocks: model values at once, presentation values over time, completion timing.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "platform/foundation/base/Singleton.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIView.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/UIKitTest.h"

namespace {

using AnimationTest = kelotest::UIKitTest;

// What a completion block was told, and when. An empty finished means it has not run, which is
// different from having run with NO; calls shows whether it ran more than once.
struct Completion {
    std::optional<bool> finished;
    double at = -1;
    int calls = 0;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The block keeps a reference to c, so the Completion must outlive every animation that may still
// call it.
std::function<void(bool)> recordInto(Completion& c) {
    return [&c](bool finished) {
        c.finished = finished;
        c.at = platform::VirtualClock::elapsed();
        ++c.calls;
    };
}

TEST_F(AnimationTest, CompletionRunsOnTheRunLoopWhenTheAnimationEnds) {
    struct Case {
        const char* name;
        double duration;
        // Seconds, as is the duration. The expected time is the sum of the two where both are
        // usable: 0.25 + 0.1 gives 0.35.
        double delay;
        bool change;           // the block changes an animatable property
        bool animationsOn;
        double expectedAt;     // elapsed time of the completion (0: the next turn)
    };
    const std::vector<Case> cases = {
        {"plain", 0.25, 0, true, true, 0.25},
        {"with delay", 0.25, 0.1, true, true, 0.35},
        {"zero duration", 0, 0, true, true, 0},
        {"nothing animatable", 0.3, 0, false, true, 0},
        {"animations disabled", 0.3, 0, true, false, 0},
        // Times from bad arithmetic count as none.
        {"duration not a number", kNaN, 0, true, true, 0},
        {"negative duration", -1, 0, true, true, 0},
        {"endless duration", std::numeric_limits<double>::infinity(), 0, true, true, 0},
        {"delay not a number", 0.2, kNaN, true, true, 0.2},
        {"negative delay", 0.2, -5, true, true, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelotest::resetRunLoopState();
        // Completion times are compared relative to this, so a case does not depend on where the
        // clock stands when it begins.
        const double start = elapsed();
        auto v = addView(CGRectMake(0, 0, 100, 100));
        commit();
        // Switched off only around the block and back on right after it, so that one case cannot
        // change the next.
        UIView::setAnimationsEnabled(c.animationsOn);
        Completion done;
        UIView::animateWithDuration(c.duration, c.delay, 0,
                                    [&] {
                                        if (c.change) v->setAlpha(0);
                                        // The tag is not animatable, so the case without an alpha
                                        // change still runs a block that does something.
                                        v->setTag(7);
                                    },
                                    recordInto(done));
        UIView::setAnimationsEnabled(true);
        EXPECT_EQ(v->alpha(), c.change ? 0 : 1);  // the model at once
        EXPECT_FALSE(done.finished.has_value());  // never synchronously
        runUntilIdle();
        // These cases have nothing to wait for. The completion must come from the next turn alone,
        // with the clock not moved at all.
        if (c.expectedAt == 0) {
            EXPECT_EQ(done.finished, std::optional<bool>(true));
            EXPECT_EQ(done.at - start, 0);
            continue;
        }
        EXPECT_FALSE(done.finished.has_value());
        // One millisecond short of the end and then that millisecond, which pins the completion to
        // the end itself and not merely to some time before the check.
        advance(c.expectedAt - 0.001);
        EXPECT_FALSE(done.finished.has_value());
        advance(0.001);
        EXPECT_EQ(done.finished, std::optional<bool>(true));
        EXPECT_NEAR(done.at - start, c.expectedAt, 1e-9);
        EXPECT_EQ(done.calls, 1);
        // An animation that has run out also leaves its layer.
        EXPECT_TRUE(v->layer()->animationKeys().empty());
    }
}

// The first fade starts at 0 and is cut at 0.1; the second starts there and ends at 0.1 + 0.25 =
// 0.35. The absolute times rely on the test's clock starting at zero.
TEST_F(AnimationTest, ANewerAnimationOfThePropertySupersedesTheOlder) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    Completion first, second, other;
    UIView::animateWithDuration(0.25, [&] { v->setAlpha(0); }, recordInto(first));
    advance(0.1);
    // A dialog shown again 0.1 s after it began to close: the close's completion is told NO.
    UIView::animateWithDuration(0.25, [&] { v->setAlpha(1); }, recordInto(second));
    // Being superseded is not reported from inside the newer call, only on the next turn of the
    // run loop.
    EXPECT_FALSE(first.finished.has_value());
    runUntilIdle();
    EXPECT_EQ(first.finished, std::optional<bool>(false));
    EXPECT_NEAR(first.at, 0.1, 1e-9);
    advance(0.25);
    EXPECT_EQ(second.finished, std::optional<bool>(true));
    EXPECT_NEAR(second.at, 0.35, 1e-9);
    // The clock has passed 0.25, the planned end of the first fade, so this also shows that its
    // old end no longer fires.
    EXPECT_EQ(first.calls, 1);

    // Another property of the same view does not interfere; removal counts as cut short.
    UIView::animateWithDuration(0.25, [&] { v->setCenter(CGPointMake(10, 10)); }, recordInto(other));
    UIView::animateWithDuration(0.25, [&] { v->setAlpha(0.5); }, nullptr);
    advance(0.1);
    // A change of the view's centre runs on the layer under the key "position". The fade on the
    // same layer, added later, has not displaced it.
    v->layer()->removeAnimationForKey("position");
    runUntilIdle();
    EXPECT_EQ(other.finished, std::optional<bool>(false));
}

// The block's completion belongs to a group of animations, so it waits for the last of them and
// reports YES only if each one ran to its end.
TEST_F(AnimationTest, ACompletionWaitsForEveryPropertyOfItsBlock) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    Completion done;
    UIView::animateWithDuration(0.3, [&] {
        v->setFrame(CGRectMake(10, 10, 50, 50));
        v->setBackgroundColor(UIColor::redColor());
    }, recordInto(done));
    // One setFrame makes two animations, since the centre moves from (50, 50) to (35, 35) and the
    // size changes too. The keys come in the order in which they were added.
    EXPECT_EQ(v->layer()->animationKeys(), (std::vector<std::string>{"position", "bounds", "backgroundColor"}));
    // One of them is replaced by a zero-length change: the block is told NO.
    UIView::animateWithDuration(0, [&] { v->setBackgroundColor(UIColor::blueColor()); }, nullptr);
    runUntilIdle();
    EXPECT_FALSE(done.finished.has_value());  // the others still run
    advance(0.3);
    // The position and bounds ran to their end, but the replaced colour makes the whole block
    // report NO. It is still told at 0.3, not when the colour was cut.
    EXPECT_EQ(done.finished, std::optional<bool>(false));
    EXPECT_NEAR(done.at, 0.3, 1e-9);
}

// Samples a 0.25 s move at 0.1 s, which is 0.4 of its time. The linear case should have covered
// 0.4 of the way, x = 90; the others should have covered what their curve gives for 0.4.
TEST_F(AnimationTest, PresentationValuesFollowTheCurve) {
    struct Case {
        const char* name;
        UIViewAnimationOptions options;
        double fractionAtTenth;  // of a 0.25 s change at t = 0.1
    };
    // The curve number sits in the option bits from 16 up, so 7u << 16 asks for curve 7. It is
    // expected to pace like ease in and out.
    const std::vector<Case> cases = {
        {"linear", UIViewAnimationOptionCurveLinear, 0.4},
        {"ease in and out", UIViewAnimationOptionCurveEaseInOut, platform::cubicBezierPacing(0.42, 0, 0.58, 1, 0.4)},
        {"ease in", UIViewAnimationOptionCurveEaseIn, platform::cubicBezierPacing(0.42, 0, 1, 1, 0.4)},
        {"ease out", UIViewAnimationOptionCurveEaseOut, platform::cubicBezierPacing(0, 0, 0.58, 1, 0.4)},
        {"keyboard curve 7", 7u << 16, platform::cubicBezierPacing(0.42, 0, 0.58, 1, 0.4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = addView(CGRectMake(0, 0, 100, 100));
        commit();
        const double start = elapsed();
        // The frame puts the centre at (50, 50), so the move covers 100 points along x and y stays
        // as it is.
        UIView::animateWithDuration(0.25, 0, c.options, [&] { v->setCenter(CGPointMake(150, 50)); }, nullptr);
        EXPECT_EQ(v->center(), CGPointMake(150, 50));
        // The model already holds the target while the presentation, with no time passed, still
        // shows the old place.
        EXPECT_EQ(v->layer()->presentationLayer()->position(), CGPointMake(50, 50));
        advance(0.1);
        EXPECT_NEAR(v->layer()->presentationLayer()->position().x, 50 + 100 * c.fractionAtTenth, 1e-9);
        advance(0.15);
        EXPECT_EQ(v->layer()->presentationLayer()->position(), CGPointMake(150, 50));
        EXPECT_NEAR(elapsed() - start, 0.25, 1e-9);
        v->removeFromSuperview();
    }
    // The pacing curves bend as expected.
    EXPECT_LT(platform::cubicBezierPacing(0.42, 0, 1, 1, 0.4), 0.4);
    EXPECT_GT(platform::cubicBezierPacing(0, 0, 0.58, 1, 0.4), 0.4);
}

TEST_F(AnimationTest, DelayedAnimationsShowTheOldValueUntilTheyStart) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    UIView::animateWithDuration(0.2, 0.3, UIViewAnimationOptionCurveLinear, [&] { v->setAlpha(0); }, nullptr);
    // Still inside the 0.3 s delay here. After the next step 0.4 s have passed, 0.1 s into a fade
    // of 0.2 s, so the opacity is halfway.
    advance(0.2);
    EXPECT_FLOAT_EQ(v->layer()->presentationLayer()->opacity(), 1);
    advance(0.2);
    EXPECT_NEAR(v->layer()->presentationLayer()->opacity(), 0.5, 1e-6);
    auto record = std::dynamic_pointer_cast<CABasicAnimation>(v->layer()->animationForKey("opacity"));
    ASSERT_NE(record, nullptr);
    // The delay is not counted in the animation's own duration.
    EXPECT_DOUBLE_EQ(record->duration(), 0.2);
    EXPECT_EQ(record->fromValue().doubleValue(), 1);
    EXPECT_EQ(record->toValue().doubleValue(), 0);
}

// Halfway through the first fade the model is already 0 while the screen shows 0.5. The option
// decides which of the two the next animation starts from; without it the view jumps to 0 first.
TEST_F(AnimationTest, BeginFromCurrentStateStartsAtThePresentationValue) {
    for (bool fromCurrent : {false, true}) {
        SCOPED_TRACE(fromCurrent);
        auto v = addView(CGRectMake(0, 0, 100, 100));
        commit();
        UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear, [&] { v->setAlpha(0); }, nullptr);
        advance(0.5);
        UIView::animateWithDuration(1, 0,
                                    UIViewAnimationOptionCurveLinear |
                                        (fromCurrent ? UIViewAnimationOptionBeginFromCurrentState : 0),
                                    [&] { v->setAlpha(1); }, nullptr);
        EXPECT_NEAR(v->layer()->presentationLayer()->opacity(), fromCurrent ? 0.5 : 0, 1e-6);
        // Each round adds a view of its own, so the first one is taken away before the next
        // begins.
        v->removeFromSuperview();
    }
}

// While an ordinary block animates a view, hit testing passes over it and finds the window behind.
// The view takes touches again once the animation ends, or throughout with the option.
TEST_F(AnimationTest, AnimatedViewsIgnoreTouchesUnlessAllowed) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    UIView::animateWithDuration(0.3, [&] { v->setAlpha(0.5); });
    EXPECT_EQ(window->hitTest(CGPointMake(10, 10), nullptr), window);
    advance(0.3);
    EXPECT_EQ(window->hitTest(CGPointMake(10, 10), nullptr), v);
    UIView::animateWithDuration(0.3, 0, UIViewAnimationOptionAllowUserInteraction, [&] { v->setAlpha(1); }, nullptr);
    EXPECT_EQ(window->hitTest(CGPointMake(10, 10), nullptr), v);
}

TEST_F(AnimationTest, LayoutInsideABlockAnimatesTheFramesItSets) {
    class Panel : public UIView {
    public:
        UIViewRef child;
        CGFloat childWidth = 10;
        // Runs inside the block because layoutIfNeeded is called there, so the frame it sets finds
        // the block's settings in force.
        void layoutSubviews() override { child->setFrame(CGRectMake(0, 0, childWidth, 10)); }
    };
    auto panel = addView<Panel>(CGRectMake(0, 0, 100, 100));
    panel->child = addView(CGRectZero, panel);
    // Lets the first layout give the child its width of 10 outside of any block. What the block
    // then animates is the change from 10 to 90.
    runUntilIdle();
    Completion done;
    UIView::animateWithDuration(0.4, [&] {
        panel->childWidth = 90;
        panel->setNeedsLayout();
        panel->layoutIfNeeded();
    }, recordInto(done));
    EXPECT_EQ(panel->child->frame().size.width, 90);
    EXPECT_NE(panel->child->layer()->animationForKey("bounds"), nullptr);
    advance(0.4);
    // The completion has also waited for the child's animation, though the block itself never
    // touched the child.
    EXPECT_EQ(done.finished, std::optional<bool>(true));
}

// The inner 0.1 s is ignored and the outer 0.5 s used, unless the inner block asks to override it.
// Each property keeps the duration of the block that changed it.
TEST_F(AnimationTest, NestedBlocksInheritDurationUnlessOverridden) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    UIView::animateWithDuration(0.5, [&] {
        UIView::animateWithDuration(0.1, [&] { v->setAlpha(0); });
        UIView::animateWithDuration(0.1, 0, UIViewAnimationOptionOverrideInheritedDuration,
                                    [&] { v->setCenter(CGPointMake(1, 1)); }, nullptr);
    });
    EXPECT_DOUBLE_EQ(v->layer()->animationForKey("opacity")->duration(), 0.5);
    EXPECT_DOUBLE_EQ(v->layer()->animationForKey("position")->duration(), 0.1);
}

TEST_F(AnimationTest, SpringsOvershootAndSettleOnTheTarget) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    Completion done;
    // The arguments after the delay are the damping ratio, 0.3, and the initial velocity, 9. A
    // ratio below 1 lets the spring swing past its target.
    UIView::animateWithDuration(0.6, 0, 0.3, 9, 0, [&] { v->setCenter(CGPointMake(150, 50)); }, recordInto(done));
    double peak = 0;
    // Sixty steps of 0.01 s make up the 0.6 s of the animation. The peak is only taken while the
    // completion is outstanding, so the resting position does not count as overshoot.
    for (int i = 0; i < 60; ++i) {
        advance(0.01);
        if (!done.finished) peak = std::max(peak, v->layer()->presentationLayer()->position().x);
    }
    EXPECT_GT(peak, 150);  // it overshoots the target
    EXPECT_EQ(done.finished, std::optional<bool>(true));
    EXPECT_NEAR(done.at, 0.6, 1e-9);
    EXPECT_EQ(v->layer()->presentationLayer()->position(), CGPointMake(150, 50));
    // Critically damped: no overshoot.
    auto spring = CAMediaTimingFunction::springFunction(1, 0, 0.5);
    for (double t = 0; t <= 1; t += 0.05) EXPECT_LE(spring->evaluate(t), 1.0);
    // Exactly 1, not nearly, so that the last value of a spring is its target.
    EXPECT_EQ(spring->evaluate(1), 1);
}

// A transition runs as a single animation of the whole layer, while the change inside its block
// takes effect at once.
TEST_F(AnimationTest, TransitionsChangeAtOnceAndCompleteAfterTheDuration) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    Completion done;
    UIView::transitionWithView(v, 0.4, UIViewAnimationOptionTransitionCrossDissolve,
                               [&] { v->setBackgroundColor(UIColor::redColor()); }, recordInto(done));
    // Only the transition is there: the colour set inside the block has not been given an
    // animation of its own.
    EXPECT_EQ(v->layer()->animationKeys(), std::vector<std::string>{"transition"});
    auto t = std::dynamic_pointer_cast<CATransition>(v->layer()->animationForKey("transition"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type(), kCATransitionFade);
    advance(0.4);
    EXPECT_EQ(done.finished, std::optional<bool>(true));

    // From one view to another: the second takes the first one's place.
    auto from = addView(CGRectMake(0, 0, 10, 10), v);
    auto to = alloc<UIView>();
    to->initWithFrame(CGRectMake(0, 0, 10, 10));
    Completion flipped;
    UIView::transitionFromView(from, to, 0.5, UIViewAnimationOptionTransitionFlipFromLeft, recordInto(flipped));
    // The views trade places when the call is made, not when the flip ends. Only the completion
    // waits for the 0.5 s.
    EXPECT_EQ(from->superview(), nullptr);
    EXPECT_EQ(to->superview(), v);
    advance(0.5);
    EXPECT_EQ(flipped.finished, std::optional<bool>(true));
}

class StopTarget : public NSObject {
public:
    std::vector<std::string> stopped;
    // Receives the name given to beginAnimations. It is read as a string without a check, so the
    // block must have been given one.
    void didStop(Value id) { stopped.push_back(*id.string()); }
};

// The settings act on the block that beginAnimations opened and are read when a property changes,
// so they have to stand between beginAnimations and setFrame.
TEST_F(AnimationTest, BeginAndCommitUseTheirSettings) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    auto target = alloc<StopTarget>();
    UIView::beginAnimations("ResizeForKeyboard");
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationCurve(UIViewAnimationCurveLinear);
    UIView::setAnimationDelegate(target);
    UIView::setAnimationDidStopSelector(SEL("didStop:", &StopTarget::didStop));
    v->setFrame(CGRectMake(0, 0, 100, 50));
    UIView::commitAnimations();
    auto bounds = v->layer()->animationForKey("bounds");
    ASSERT_NE(bounds, nullptr);
    EXPECT_DOUBLE_EQ(bounds->duration(), 0.3);
    EXPECT_EQ(bounds->timingFunction()->name(), kCAMediaTimingFunctionLinear);
    // Just short of 0.3 s, then on to it, so the selector is shown to fire at the end and not at
    // the commit.
    advance(0.29);
    EXPECT_TRUE(target->stopped.empty());
    advance(0.01);
    EXPECT_EQ(target->stopped, std::vector<std::string>{"ResizeForKeyboard"});
}

// The suspension covers only the inner block. The centre changed after it animates again, and the
// global switch is back on afterwards.
TEST_F(AnimationTest, PerformWithoutAnimationChangesAtOnce) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    UIView::animateWithDuration(0.3, [&] {
        UIView::performWithoutAnimation([&] { v->setAlpha(0.2); });
        v->setCenter(CGPointMake(0, 0));
    });
    EXPECT_EQ(v->layer()->animationKeys(), std::vector<std::string>{"position"});
    EXPECT_TRUE(UIView::areAnimationsEnabled());
}

TEST_F(AnimationTest, RemovingAViewFromItsWindowKeepsItsCompletion) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    Completion done;
    UIView::animateWithDuration(0.25, [&] { v->setAlpha(0); }, recordInto(done));
    // Leaving the window does not cut the fade short: the completion still comes at its planned
    // end, and with YES.
    v->removeFromSuperview();
    advance(0.25);
    EXPECT_EQ(done.finished, std::optional<bool>(true));
}

// A reset (a relaunch, the next test) ends what still runs without telling anyone: a view whose
// endless or unfinished animation's completion holds the view itself is freed, not kept by its
// own layer.
TEST_F(AnimationTest, AResetFreesViewsHeldOnlyByTheirRunningAnimations) {
    // An endless animation has no end that could ever let go of the view, and the other is stopped
    // 1 s into its 10. Both need the reset to be freed.
    for (const bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "repeating" : "unfinished");
        std::weak_ptr<UIView> weak;
        int calls = 0;
        {
            auto v = addView(CGRectMake(0, 0, 100, 100));
            commit();
            // Both blocks hold the view by value. The completion therefore keeps the view alive
            // for as long as the animation is on its layer, a cycle that only the end of the
            // animation breaks.
            UIView::animateWithDuration(
                10, 0, endless ? UIViewAnimationOptionRepeat : 0, [v] { v->setAlpha(0); },
                [v, &calls](bool) { ++calls; });
            advance(1);
            v->removeFromSuperview();
            // From the end of this scope on, no variable of the test holds the view, so whatever
            // keeps it alive is its animation.
            weak = v;
        }
        EXPECT_FALSE(weak.expired());  // held by its running animation, as it should be
        platform::resetAllSingletons();
        EXPECT_TRUE(weak.expired());
        // The completion was dropped, not run: the reset frees the view without calling into it.
        EXPECT_EQ(calls, 0);
    }
}

TEST_F(AnimationTest, ChangingAPropertyTwiceInOneBlockCarriesOnItsAnimation) {
    // A layout run twice inside one block sets a frame twice: one animation from the first
    // value to the last, and the block still finishes.
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    Completion done;
    UIView::animateWithDuration(0.4, 0, UIViewAnimationOptionCurveLinear, [&] {
        // The second change must carry on from 50, not from 60. Halfway at linear pace that gives
        // x = 100, where a restart from 60 would give 105.
        v->setCenter(CGPointMake(60, 50));
        v->setCenter(CGPointMake(150, 50));
    }, recordInto(done));
    ASSERT_EQ(v->layer()->animationKeys(), std::vector<std::string>{"position"});
    advance(0.2);
    EXPECT_NEAR(v->layer()->presentationLayer()->position().x, 100, 1e-9);
    advance(0.2);
    EXPECT_EQ(done.finished, std::optional<bool>(true));
    // The record that gave way within the block does not count as cut short, and the completion is
    // not called a second time for it.
    EXPECT_EQ(done.calls, 1);

    // Across blocks the newer one still cuts the older short.
    Completion first, second;
    // Here the two changes come from separate blocks, so the older animation is truly replaced and
    // its block hears NO.
    UIView::animateWithDuration(0.4, [&] { v->setCenter(CGPointMake(0, 0)); }, recordInto(first));
    UIView::animateWithDuration(0.4, [&] { v->setCenter(CGPointMake(10, 0)); }, recordInto(second));
    advance(0.4);
    EXPECT_EQ(first.finished, std::optional<bool>(false));
    EXPECT_EQ(second.finished, std::optional<bool>(true));
}

TEST_F(AnimationTest, TheLayoutSubviewsOptionAnimatesTheLayoutTheBlockCauses) {
    class Bar : public UIView {
    public:
        UIViewRef fill;
        // The fill depends on the bar's width, so widening the bar from 100 to 200 changes the
        // fill from 50 to 100, but only once a layout has run.
        void layoutSubviews() override { fill->setFrame(CGRectMake(0, 0, bounds().size.width / 2, 10)); }
    };
    struct Case {
        const char* name;
        bool option;
        bool nested;  // the change comes from a block inside the one with the option
    };
    const std::vector<Case> cases = {
        {"without the option", false, false}, {"with it", true, false}, {"from a nested block", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool option = c.option;
        auto bar = addView<Bar>(CGRectMake(0, 0, 100, 10));
        bar->fill = addView(CGRectZero, bar);
        // Settles the first layout before the block; otherwise the fill would grow from nothing
        // instead of from 50.
        runUntilIdle();
        ASSERT_EQ(bar->fill->frame().size.width, 50);
        Completion done;
        auto widen = [&] { bar->setFrame(CGRectMake(0, 0, 200, 10)); };
        UIView::animateWithDuration(0.3, 0, option ? UIViewAnimationOptionLayoutSubviews : 0, [&] {
            if (c.nested) {
                // The change is made in an inner block that lacks the option. The outer block has
                // it and is expected to lay out the bar all the same.
                UIView::animateWithDuration(0.3, widen);
            } else {
                widen();
            }
        }, recordInto(done));
        // With the option the fill is laid out inside the block and moves with the bar;
        // without it, the next pass places it at once.
        EXPECT_EQ(bar->fill->frame().size.width, option ? 100 : 50);
        // Shows when the layout ran: inside the block it leaves a bounds animation on the fill,
        // after the block it leaves none.
        EXPECT_EQ(bar->fill->layer()->animationForKey("bounds") != nullptr, option);
        runUntilIdle();
        EXPECT_EQ(bar->fill->frame().size.width, 100);
        advance(0.3);
        EXPECT_EQ(done.finished, std::optional<bool>(true));
        bar->removeFromSuperview();
    }
}

// Notes each call with its time, so that order, number and moment can all be checked from one
// list.
class LegacyDelegate : public NSObject {
public:
    std::vector<std::pair<std::string, double>> heard;
    void willStart(Value id) { heard.emplace_back("start " + *id.string(), platform::VirtualClock::elapsed()); }
    void didStop(Value id) { heard.emplace_back("stop " + *id.string(), platform::VirtualClock::elapsed()); }
};

TEST_F(AnimationTest, BeginAndCommitRepeatAndTellTheDelegateWhenTheyStartAndStop) {
    struct Case {
        const char* name;
        float repeatCount;
        bool autoreverses;
        // Seconds after the delay: the duration times the repeat count, doubled when it runs back
        // as well. Three times 0.5 is 1.5, twice there and back is 2.0, and one and a half times
        // is 0.75. A count of 0 runs once, like 1.
        double endsAt;
    };
    const std::vector<Case> cases = {
        {"once", 0, false, 0.5},
        {"one repeat is once", 1, false, 0.5},
        {"three times", 3, false, 1.5},
        {"twice there and back", 2, true, 2.0},
        {"a fraction", 1.5, false, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = addView(CGRectMake(0, 0, 100, 100));
        commit();
        const double start = elapsed();
        auto delegate = alloc<LegacyDelegate>();
        UIView::beginAnimations("pulse");
        UIView::setAnimationDuration(0.5);
        UIView::setAnimationDelay(0.25);
        UIView::setAnimationRepeatCount(c.repeatCount);
        UIView::setAnimationRepeatAutoreverses(c.autoreverses);
        UIView::setAnimationDelegate(delegate);
        UIView::setAnimationWillStartSelector(SEL("willStart:", &LegacyDelegate::willStart));
        UIView::setAnimationDidStopSelector(SEL("didStop:", &LegacyDelegate::didStop));
        v->setAlpha(0.5);
        UIView::commitAnimations();
        // The extra 0.01 keeps rounding in the sum from leaving the clock just short of the end.
        advance(0.25 + c.endsAt + 0.01);
        // One start and one stop for the whole run, however often it repeats. The start comes
        // after the delay, not at the commit.
        ASSERT_EQ(delegate->heard.size(), 2u);
        EXPECT_EQ(delegate->heard[0].first, "start pulse");
        EXPECT_NEAR(delegate->heard[0].second - start, 0.25, 1e-9);
        EXPECT_EQ(delegate->heard[1].first, "stop pulse");
        EXPECT_NEAR(delegate->heard[1].second - start, 0.25 + c.endsAt, 1e-9);
        v->removeFromSuperview();
    }
}

TEST_F(AnimationTest, SettingTheValueAViewAlreadyHasAnimatesNothing) {
    auto v = addView(CGRectMake(0, 0, 100, 100));
    commit();
    Completion same;
    UIView::animateWithDuration(0.3, [&] {
        // A new view has an alpha of 1 and this very frame, so neither call changes anything and
        // the block ends up waiting for nothing.
        v->setAlpha(1);
        v->setFrame(CGRectMake(0, 0, 100, 100));
    }, recordInto(same));
    EXPECT_TRUE(v->layer()->animationKeys().empty());
    runUntilIdle();
    EXPECT_EQ(same.finished, std::optional<bool>(true));
    EXPECT_EQ(same.at, 0);

    // Only the part that changes animates; a running animation towards the value set again
    // is not cut short.
    Completion fading, again;
    UIView::animateWithDuration(0.3, [&] {
        v->setAlpha(0);
        // Moves the view by 20 but keeps its size, so there is a position animation and none for
        // the bounds.
        v->setFrame(CGRectMake(20, 0, 100, 100));
    }, recordInto(fading));
    EXPECT_EQ(v->layer()->animationKeys(), (std::vector<std::string>{"opacity", "position"}));
    advance(0.1);
    // The comparison is with the model, which is already 0, not with the half-faded value on
    // screen. The new block therefore has nothing to animate and completes on the next turn.
    UIView::animateWithDuration(0.3, [&] { v->setAlpha(0); }, recordInto(again));
    runUntilIdle();
    EXPECT_EQ(again.finished, std::optional<bool>(true));
    EXPECT_FALSE(fading.finished.has_value());
    // Reaches 0.3 s, the planned end of the fade that was left alone.
    advance(0.2);
    EXPECT_EQ(fading.finished, std::optional<bool>(true));
}

// The close starts at 1.0 and ends at 1.25; the second dialog appears at 1.1 and is in place at
// 1.35. The checks fall on those two ends.
TEST_F(AnimationTest, ADialogShownWhileAnotherSlidesOutSurvivesItsCompletion) {
    // A dialog manager: closing slides the dialog out and removes its veil when that ends;
    // a new dialog shown meanwhile gets a veil of its own.
    struct Shown {
        UIViewRef veil, card;
    };
    auto show = [&] {
        Shown s{addView(window->bounds()), nullptr};
        // The card is a child of its veil, so removing a veil takes its own card with it.
        s.card = addView(CGRectMake(50, 200, 275, 150), s.veil);
        s.card->setTransform(CGAffineTransformMakeTranslation(0, 667));
        s.card->setAlpha(0);
        UIView::animateWithDuration(0.25, [&] {
            s.card->setTransform(CGAffineTransformIdentity);
            s.card->setAlpha(1);
            s.veil->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.4));
        });
        return s;
    };
    Shown first = show();
    // Long enough for the first dialog to have finished opening, so the close does not cut
    // anything short.
    advance(1);
    Completion closed;
    UIView::animateWithDuration(0.25, [&] {
        first.card->setTransform(CGAffineTransformMakeTranslation(0, 667));
        first.card->setAlpha(0);
        first.veil->setBackgroundColor(UIColor::clearColor());
    }, [&, veil = first.veil](bool finished) {
        // The veil was copied into the block when the close began, so the block removes that one
        // and not whichever dialog is showing when it runs.
        veil->removeFromSuperview();
        recordInto(closed)(finished);
    });
    advance(0.1);
    Shown second = show();
    advance(0.15);
    // The first close ran to its end and took only its own veil away.
    EXPECT_EQ(closed.finished, std::optional<bool>(true));
    EXPECT_EQ(first.veil->superview(), nullptr);
    EXPECT_EQ(second.veil->superview(), window);
    EXPECT_EQ(second.card->alpha(), 1);
    // Only 0.15 s of its 0.25 s have passed. Its model alpha is nevertheless 1 already.
    EXPECT_FALSE(second.card->layer()->animationKeys().empty());  // still sliding in
    advance(0.1);
    EXPECT_TRUE(second.card->layer()->animationKeys().empty());
    // The point lies inside the card, which spans 50 to 325 across and 200 to 350 down. It gets
    // the touch because its animation is over and no old veil covers it.
    EXPECT_EQ(window->hitTest(CGPointMake(100, 250), nullptr), second.card);
}

TEST_F(AnimationTest, ValuesThatAreNotNumbersAreRefused) {
    kelotest::ExpectProblem transform("CALayer setTransform: a transform with non-finite numbers is ignored");
    kelotest::ExpectProblem anchor("CALayer setAnchorPoint: an anchor with non-finite numbers is ignored");
    // Values that are not numbers are refused; the view keeps what it had.
    auto v = addView(CGRectMake(0, 0, 100, 100));
    v->setAlpha(kNaN);
    EXPECT_EQ(v->alpha(), 1);
    v->setTransform(CGAffineTransformMakeScale(kNaN, 1));
    EXPECT_EQ(v->transform(), CGAffineTransformIdentity);
    v->layer()->setAnchorPoint(CGPointMake(kNaN, 0));
    EXPECT_EQ(v->layer()->anchorPoint(), CGPointMake(0.5, 0.5));
    // The frame follows from the position, bounds, anchor and transform, so one value that is not
    // a number in any of them would spread into it.
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 100, 100));

    // A layer animation whose begin time is not a number begins when added.
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(0.5);
    // With this begin time ignored, the fade runs from the moment it is added: 0.25 s into 0.5 s
    // the opacity is 0.5, and at 0.5 s the animation is gone from the layer.
    fade->setBeginTime(kNaN);
    v->layer()->addAnimation(fade, "fade");
    advance(0.25);
    EXPECT_NEAR(v->layer()->presentationLayer()->opacity(), 0.5, 1e-6);
    advance(0.25);
    EXPECT_TRUE(v->layer()->animationKeys().empty());
}

}  // namespace
