// Layer animations, transactions and the layer's own geometry.

#include "platform/uikit/view/CALayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CATransaction.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/uikit/view/UIView.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/UIKitTest.h"

namespace {

using LayerTest = kelotest::UIKitTest;

// Writes down each delegate call as one line of text, holding the animation's tag and the virtual
// clock in whole milliseconds, so a test can compare the order, the outcome and the time of all
// calls at once.
class LayerRecorder : public NSObject, public CAAnimationDelegate {
public:
    std::vector<std::string> events;
    void animationDidStart(const std::shared_ptr<CAAnimation>& a) override {
        // Rounding to milliseconds hides the floating-point remainder of several advance() calls:
        // 0.1 s and then 0.1 s reads as exactly 200.
        events.push_back("start " + tagOf(a) + " @" + std::to_string(std::lround(platform::VirtualClock::elapsed() * 1000)));
    }
    void animationDidStopFinished(const std::shared_ptr<CAAnimation>& a, bool finished) override {
        events.push_back(std::string(finished ? "stop YES " : "stop NO ") + tagOf(a) + " @" +
                         std::to_string(std::lround(platform::VirtualClock::elapsed() * 1000)));
    }
    static std::string tagOf(const std::shared_ptr<CAAnimation>& a) {
        // The layer runs a copy of the animation, so the object given here is not the one the test
        // built. The tag is a keyed value that the copy carries along, which is why it identifies
        // the animation where a pointer would not. Without a string tag the event shows "?".
        auto tag = a->valueForKey("tag").stringValue();
        return tag ? *tag : "?";
    }
};

// Builds an animation without a timing function, so the expected values in the tests are plain
// linear interpolation. `delegate` may be nullptr when the test looks only at values.
std::shared_ptr<CABasicAnimation> basic(const std::string& keyPath, Value from, Value to, double duration,
                                        const std::string& tag, const std::shared_ptr<LayerRecorder>& delegate) {
    auto a = CABasicAnimation::animationWithKeyPath(keyPath);
    a->setFromValue(std::move(from));
    a->setToValue(std::move(to));
    a->setDuration(duration);
    a->setValueForKey(Value(tag), "tag");
    a->setDelegate(delegate);
    return a;
}

// Follows one animation from adding to removal: the start is told on a run loop turn and not
// inside addAnimation, and the model value shows again after the end.
TEST_F(LayerTest, AFiniteAnimationEndsAndIsRemoved) {
    auto layer = CALayer::layer();
    auto rec = alloc<LayerRecorder>();
    layer->addAnimation(basic("opacity", 1, 0, 0.5, "fade", rec), "fade");
    EXPECT_FLOAT_EQ(layer->opacity(), 1);  // the model never changes
    EXPECT_TRUE(rec->events.empty());
    runUntilIdle();
    EXPECT_EQ(rec->events, std::vector<std::string>{"start fade @0"});
    advance(0.2);
    // 0.2 s of 0.5 s is a fraction of 0.4, so the opacity going from 1 to 0 stands at 0.6.
    EXPECT_NEAR(layer->presentationLayer()->opacity(), 0.6, 1e-6);
    advance(0.3);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"start fade @0", "stop YES fade @500"}));
    EXPECT_TRUE(layer->animationKeys().empty());
    // With the animation removed and no fill mode set, nothing covers the model's opacity of 1 any
    // more.
    EXPECT_FLOAT_EQ(layer->presentationLayer()->opacity(), 1);
}

// An animation that leaves before its end reports finished == false, whether another took its key
// or it was removed by key.
TEST_F(LayerTest, RemovalAndReplacementStopWithNo) {
    auto layer = CALayer::layer();
    auto rec = alloc<LayerRecorder>();
    layer->addAnimation(basic("opacity", 1, 0, 1, "a", rec), "k");
    advance(0.1);
    layer->addAnimation(basic("opacity", 0, 1, 1, "b", rec), "k");  // same key: replaces
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"k"});
    advance(0.1);
    layer->removeAnimationForKey("k");
    // Lets the pending delegate calls out without moving the clock, so the stop of "b" is still
    // stamped 200.
    runUntilIdle();
    // At 100 ms the replaced animation stops before its successor starts. The order of these two
    // events is part of what is checked.
    EXPECT_EQ(rec->events, (std::vector<std::string>{"start a @0", "stop NO a @100", "start b @100", "stop NO b @200"}));
    advance(2);
    // Two seconds is past the planned end of both animations, so a timer left behind by either
    // would have added a fifth event.
    EXPECT_EQ(rec->events.size(), 4u);  // nothing more
}

TEST_F(LayerTest, ALayerThatGoesTakesItsAnimationsAndTheirBlocksWithIt) {
    // A long countdown on a layer that goes long before its end: nothing of it stays on the run
    // loop, and the block waiting for it hears NO at once rather than at the planned end.
    auto rec = alloc<LayerRecorder>();
    // Both pointers are weak so that the test itself keeps neither the layer nor its animation
    // alive. A strong one would make the expiry checks below fail.
    std::weak_ptr<CAAnimation> copy;
    std::weak_ptr<CALayer> gone;
    // -1 means the block has not run, 0 that it ran before one second had passed, 1 that it ran
    // later, as it would at the planned end of 900 s.
    int done = -1;
    {
        auto layer = CALayer::layer();
        gone = layer;
        CATransaction::begin();
        CATransaction::setCompletionBlock([&] { done = elapsed() < 1 ? 0 : 1; });
        layer->addAnimation(basic("strokeStart", 0.0, 1.0, 900, "ring", rec), "countdown");
        CATransaction::commit();
        // animationForKey answers the running copy, so this watches the object the layer and the
        // run loop hold, not the one made by basic().
        copy = layer->animationForKey("countdown");
        runUntilIdle();
        ASSERT_FALSE(copy.expired());
    }
    // The layer dies with the scope although its animation was still running, so a running
    // animation must not own its layer.
    EXPECT_TRUE(gone.expired());
    // The delegate hears of it on the next turn; then nothing holds the animation.
    runUntilIdle();
    EXPECT_TRUE(copy.expired()) << "the run loop still holds the animation of a layer that went";
    // The stop carries time 0 as well, because only the run loop has turned and the clock has not
    // moved since the start.
    EXPECT_EQ(rec->events, (std::vector<std::string>{"start ring @0", "stop NO ring @0"}));
    EXPECT_EQ(done, 0);
    // Goes beyond the 900 s at which the countdown would have ended, to show that no second stop
    // arrives.
    advance(1000);
    EXPECT_EQ(rec->events.size(), 2u);
}

// addAnimation takes a snapshot: later changes to the caller's object do not reach the running
// animation, and keyed values such as the tag are part of the snapshot.
TEST_F(LayerTest, AddingCopiesTheAnimation) {
    auto layer = CALayer::layer();
    auto a = basic("opacity", 1, 0, 1, "x", nullptr);
    layer->addAnimation(a, "k");
    a->setDuration(5);
    EXPECT_DOUBLE_EQ(layer->animationForKey("k")->duration(), 1);
    EXPECT_NE(layer->animationForKey("k"), a);
    EXPECT_EQ(layer->animationForKey("k")->valueForKey("tag"), Value("x"));
}

// Two repeat counts stand for endless here: infinity and the largest float. Neither animation may
// report a stop until it is removed.
TEST_F(LayerTest, EndlessAnimationsRunUntilRemoved) {
    auto layer = CALayer::layer();
    auto rec = alloc<LayerRecorder>();
    auto spin = basic("transform.rotation", 0.0, 2 * M_PI, 1, "spin", rec);
    spin->setRepeatCount(HUGE_VALF);
    layer->addAnimation(spin, "rotate");
    // One turn takes 1 s, so 1000.25 s is a thousand whole turns and a quarter, which leaves an
    // angle of pi/2.
    advance(1000.25);
    EXPECT_EQ(rec->events, std::vector<std::string>{"start spin @0"});
    // For a pure rotation a is the cosine and b the sine, so atan2(b, a) gives the angle back.
    const CGAffineTransform t = layer->presentationLayer()->affineTransform();
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI / 2, 1e-6);
    EXPECT_EQ(layer->affineTransform(), CGAffineTransformIdentity);
    auto forever = basic("opacity", 0, 1, 1, "max", rec);
    forever->setRepeatCount(std::numeric_limits<float>::max());
    layer->addAnimation(forever, "pulse");
    advance(100);
    // Removes both animations at 1000.25 + 100 = 1100.25 s. Their stops are told in the order in
    // which they were added, and the two starts make up the other events.
    layer->removeAllAnimations();
    runUntilIdle();
    EXPECT_EQ(rec->events.size(), 4u);
    EXPECT_EQ(rec->events[2], "stop NO spin @1100250");
    EXPECT_EQ(rec->events[3], "stop NO max @1100250");
}

// The active time is duration times repeat count, doubled when autoreversing, and a repeat count
// of 0 plays once. "There and back twice" gives 0.08 * 2 * 2 = 0.32 s. "Two and a half" ends at
// 0.2 s, and its sample at 0.18 s lies 0.02 s into the third run, a quarter of the way: 102.5.
TEST_F(LayerTest, RepeatsAndAutoreversesEndOnTime) {
    struct Case {
        const char* name;
        float repeat;
        bool autoreverse;
        double end;
        // Times count from the moment the animation is added, so the loop below advances by the
        // difference from the previous sample.
        std::vector<std::pair<double, double>> samples;  // time -> position.x
    };
    // "position" from x 100 to 110 over 0.08 s (a shake).
    const std::vector<Case> cases = {
        {"once", 0, false, 0.08, {{0.04, 105}}},
        {"three times", 3, false, 0.24, {{0.04, 105}, {0.12, 105}, {0.2, 105}}},
        {"there and back", 1, true, 0.16, {{0.04, 105}, {0.08, 110}, {0.12, 105}}},
        {"there and back twice", 2, true, 0.32, {{0.2, 105}, {0.28, 105}}},
        {"two and a half", 2.5, false, 0.2, {{0.18, 102.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelotest::resetRunLoopState();
        // End times are measured from here, so a case does not depend on where the clock stands
        // when it begins.
        const double start = elapsed();
        auto layer = CALayer::layer();
        layer->setPosition(CGPointMake(100, 0));
        auto rec = alloc<LayerRecorder>();
        auto shake = basic("position", Value(NSValue::valueWithCGPoint({100, 0})), Value(NSValue::valueWithCGPoint({110, 0})),
                           0.08, "shake", rec);
        shake->setRepeatCount(c.repeat);
        shake->setAutoreverses(c.autoreverse);
        layer->addAnimation(shake, "shake");
        // Asked of the test's own object: the active duration follows from the settings alone,
        // without a layer.
        EXPECT_DOUBLE_EQ(shake->activeDuration(), c.end);
        double at = 0;
        for (auto [time, x] : c.samples) {
            advance(time - at);
            at = time;
            EXPECT_NEAR(layer->presentationLayer()->position().x, x, 1e-6) << "at " << time;
        }
        // Stops one millisecond short of the end, where the start must still be the last event.
        // The next millisecond has to bring the stop, which pins the end from both sides.
        advance(c.end - at - 0.001);
        EXPECT_EQ(rec->events.back().substr(0, 5), "start");
        advance(0.001);
        ASSERT_EQ(rec->events.size(), 2u);
        // Compares only "stop YES " and the first four letters of the tag, leaving out the time
        // stamp, since the clock need not begin at zero for each case.
        EXPECT_EQ(rec->events[1].substr(0, 13), "stop YES shak");
        EXPECT_NEAR(elapsed() - start, c.end, 1e-9);
    }
}

// Covers the time before the begin, the run itself and the time after the end of an animation that
// is kept on the layer.
TEST_F(LayerTest, FillModesHoldValuesOutsideTheActiveTime) {
    auto layer = alloc<CAShapeLayer>();
    auto ring = CABasicAnimation::animationWithKeyPath("strokeStart");
    ring->setFromValue(0.0);
    ring->setToValue(1.0);
    ring->setDuration(1);
    // On a layer the begin time is a point on the media clock, so a delay is written as the
    // current time plus the delay.
    ring->setBeginTime(CACurrentMediaTime() + 0.5);
    ring->setFillMode(kCAFillModeBoth);
    // Needed together with the fill mode: an animation removed at its end would have nothing left
    // to hold the final value with.
    ring->setRemovedOnCompletion(false);
    layer->addAnimation(ring, "countdown");
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->animatableValue("strokeStart").number(), 0);
    advance(1);
    // One second after adding is half a second after the delayed begin, so half of the 1 s run is
    // done.
    EXPECT_NEAR(layer->presentationLayer()->animatableValue("strokeStart").number(), 0.5, 1e-9);
    advance(1);
    // Ended but kept: the last value stays on screen until removed.
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"countdown"});
    // The clock is at 2 s and the run ended at 1.5 s. The 1 seen here comes from the fill, while
    // the model's strokeStart is still 0.
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->animatableValue("strokeStart").number(), 1);
    layer->removeAnimationForKey("countdown");
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->animatableValue("strokeStart").number(), 0);
    EXPECT_DOUBLE_EQ(layer->strokeStart(), 0);
}

TEST_F(LayerTest, GroupsRunTheirAnimationsInGroupTime) {
    auto layer = CALayer::layer();
    auto rec = alloc<LayerRecorder>();
    auto fade = basic("opacity", 0, 1, 0.2, "fade", nullptr);
    auto grow = basic("transform.scale", 1, 2, 0.2, "grow", nullptr);
    // Inside a group the begin time counts from the group's start, not from the media clock, so
    // grow runs from 0.2 s to 0.4 s.
    grow->setBeginTime(0.2);
    auto group = CAAnimationGroup::animation();
    group->setAnimations({fade, grow});
    group->setDuration(0.4);
    group->setDelegate(rec);
    group->setValueForKey(Value("showCard"), "tag");
    layer->addAnimation(group, "showCard");
    advance(0.1);
    auto p = layer->presentationLayer();
    EXPECT_NEAR(p->opacity(), 0.5, 1e-6);
    EXPECT_NEAR(p->affineTransform().a, 1, 1e-9);  // grow has not begun
    advance(0.2);
    p = layer->presentationLayer();
    EXPECT_FLOAT_EQ(p->opacity(), 1);  // fade ended inside the group: back to the model
    // At 0.3 s grow is 0.1 s into its 0.2 s, halfway from scale 1 to 2.
    EXPECT_NEAR(p->affineTransform().a, 1.5, 1e-9);
    advance(0.1);
    // The delegate and the tag sit on the group, which reports as one animation at the end of its
    // own 0.4 s.
    EXPECT_EQ(rec->events.back(), "stop YES showCard @400");
}

TEST_F(LayerTest, KeyframesFollowValuesKeyTimesAndPaths) {
    auto layer = CALayer::layer();
    auto frames = CAKeyframeAnimation::animationWithKeyPath("position.x");
    frames->setValues({0.0, 10.0, 30.0});
    // Key times are fractions of the duration, one for each value. At 0.25 the animation is
    // halfway from 0 to 10, and at 0.75 halfway from 10 to 30.
    frames->setKeyTimes({0, 0.5, 1});
    frames->setDuration(1);
    layer->addAnimation(frames, "frames");
    advance(0.25);
    EXPECT_NEAR(layer->presentationLayer()->position().x, 5, 1e-9);
    advance(0.5);
    EXPECT_NEAR(layer->presentationLayer()->position().x, 20, 1e-9);

    auto along = CAKeyframeAnimation::animationWithKeyPath("position");
    auto path = CGPathCreateMutable();
    path->moveTo({0, 0});
    path->lineTo({100, 0});
    path->lineTo({100, 100});
    along->setPath(path);
    along->setDuration(1);
    layer->addAnimation(along, "along");
    // The path has two legs of 100 points, so three quarters of the way is the middle of the
    // second leg, (100, 50). By now the first animation is past its end at 1 s, so it has no part
    // in the position.
    advance(0.75);
    const CGPoint at = layer->presentationLayer()->position();
    EXPECT_NEAR(at.x, 100, 1e-9);
    EXPECT_NEAR(at.y, 50, 1e-9);

    auto discrete = CAKeyframeAnimation::animationWithKeyPath("opacity");
    discrete->setValues({0.0, 1.0});
    discrete->setCalculationMode(kCAAnimationDiscrete);
    // Asks the animation directly, with no layer or clock. In discrete mode nothing is
    // interpolated: each of the two values holds for half of the time.
    EXPECT_DOUBLE_EQ(discrete->valueAtFraction(0.4).number(), 0);
    EXPECT_DOUBLE_EQ(discrete->valueAtFraction(0.6).number(), 1);
}

// Walks through the conditions for an implicit animation: the layer must have been part of a
// commit, actions must be on, and it must not be a view's own layer.
TEST_F(LayerTest, StandaloneLayersAnimateImplicitlyOnceOnScreen) {
    auto host = addView(CGRectMake(0, 0, 100, 100));
    auto shape = CAShapeLayer::layer();
    host->layer()->addSublayer(shape);
    shape->setStrokeEnd(0.5);  // not on screen yet: no animation
    EXPECT_TRUE(shape->animationKeys().empty());
    // This commit marks the shape as having been on screen. From here on a plain property change
    // adds an animation under the property's key.
    commit();
    shape->setStrokeEnd(0.2);
    EXPECT_EQ(shape->animationKeys(), std::vector<std::string>{"strokeEnd"});
    EXPECT_DOUBLE_EQ(shape->animationForKey("strokeEnd")->duration(), 0.25);

    CATransaction::begin();
    CATransaction::setDisableActions(true);
    shape->setLineWidth(3);
    CATransaction::commit();
    // The line width changed without an animation of its own, so the earlier strokeEnd is still
    // the only key.
    EXPECT_EQ(shape->animationKeys(), std::vector<std::string>{"strokeEnd"});

    // A view's own layer does not animate outside animation blocks.
    host->setAlpha(0.5);
    EXPECT_TRUE(host->layer()->animationKeys().empty());

    int completions = 0;
    CATransaction::begin();
    // Replaces the default 0.25 s for changes inside this transaction, so the block is due at 0.5
    // s. The two advances below check just before that time and at it.
    CATransaction::setAnimationDuration(0.5);
    CATransaction::setCompletionBlock([&] { ++completions; });
    shape->setStrokeStart(0.1);
    CATransaction::commit();
    advance(0.49);
    EXPECT_EQ(completions, 0);
    advance(0.01);
    EXPECT_EQ(completions, 1);

    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { ++completions; });
    CATransaction::commit();
    // Even with nothing to wait for, the block does not run inside commit(). Callers can count on
    // commit() returning first.
    EXPECT_EQ(completions, 1);
    runUntilIdle();  // nothing animated: the next turn
    EXPECT_EQ(completions, 2);
}

TEST_F(LayerTest, TransformKeyPathsReplaceOnePartOfTheTransform) {
    auto layer = CALayer::layer();
    layer->setAffineTransform(CGAffineTransformMakeScale(2, 2));
    // setAnimatableValue stores the rotation straight into the transform and leaves the scale of 2
    // as it was. The parts are read back by decomposing the matrix, since the matrix entries mix
    // the two.
    ASSERT_TRUE(layer->setAnimatableValue("transform.rotation.z", M_PI / 2));
    const auto parts = platform::decomposeAffine(layer->affineTransform());
    EXPECT_NEAR(parts.rotation, M_PI / 2, 1e-12);
    EXPECT_NEAR(parts.sx, 2, 1e-12);
    EXPECT_NEAR(parts.sy, 2, 1e-12);
    EXPECT_NEAR(layer->animatableValue("transform.scale").number(), 2, 1e-12);
    ASSERT_TRUE(layer->setAnimatableValue("transform.translation.x", 7));
    EXPECT_NEAR(layer->affineTransform().tx, 7, 1e-12);
    // An unknown path is refused by the setter and read as an empty value by the getter, so
    // callers can tell it from a real zero.
    EXPECT_FALSE(layer->setAnimatableValue("no.such.path", 1));
    EXPECT_TRUE(layer->animatableValue("no.such.path").empty());
}

TEST_F(LayerTest, LayerFrameAndConversionFollowAnchorAndTransform) {
    auto parent = CALayer::layer();
    parent->setFrame(CGRectMake(0, 0, 200, 200));
    auto child = CALayer::layer();
    child->setBounds(CGRectMake(0, 0, 100, 50));
    // With the anchor in the corner, position is where that corner lies in the parent, and a scale
    // grows the layer away from it. With the default centre the frame's origin would move when the
    // layer is scaled.
    child->setAnchorPoint(CGPointMake(0, 0));
    child->setPosition(CGPointMake(10, 20));
    parent->addSublayer(child);
    EXPECT_EQ(child->frame(), CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(child->convertPointToLayer(CGPointMake(1, 1), parent.get()), CGPointMake(11, 21));
    child->setAffineTransform(CGAffineTransformMakeScale(2, 2));
    EXPECT_EQ(child->frame(), CGRectMake(10, 20, 200, 100));
    // The point is scaled first and then moved by the position: 1 * 2 + 10 = 12 and 1 * 2 + 20 =
    // 22. The next check runs the same step backwards.
    EXPECT_EQ(child->convertPointToLayer(CGPointMake(1, 1), parent.get()), CGPointMake(12, 22));
    EXPECT_EQ(parent->convertPointToLayer(CGPointMake(12, 22), child.get()), CGPointMake(1, 1));
    // A perspective transform maps points back onto the layer plane.
    CATransform3D t = CATransform3DIdentity;
    // The perspective term must be in place before the rotation is added: CATransform3DRotate puts
    // the turn ahead of what the matrix already does, so the depth the turn creates is what the
    // perspective acts on.
    t.m34 = -1.0 / 500;
    t = CATransform3DRotate(t, 0.5, 0, 1, 0);
    child->setTransform(t);
    const CGPoint out = child->convertPointToLayer(CGPointMake(30, 40), parent.get());
    const CGPoint back = child->convertPointFromLayer(out, parent.get());
    EXPECT_NEAR(back.x, 30, 1e-9);
    EXPECT_NEAR(back.y, 40, 1e-9);
}

TEST_F(LayerTest, PresentationCopiesShapeProperties) {
    auto shape = CAShapeLayer::layer();
    shape->setLineWidth(4);
    shape->setStrokeColor(CGColorCreateGenericRGB(1, 0, 0, 1));
    // presentationLayer() is typed as the base class. The cast succeeds only if the copy is itself
    // a shape layer, which is why CAShapeLayer overrides makeCopy().
    auto p = std::dynamic_pointer_cast<CAShapeLayer>(shape->presentationLayer());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->lineWidth(), 4);
    EXPECT_TRUE(CGColorEqualToColor(p->strokeColor(), shape->strokeColor()));
    EXPECT_EQ(p->modelLayer(), shape);
}

}  // namespace

namespace {

// Layers and animations accept values under names they do not declare, and copying an animation
// keeps them. The tags used throughout these tests depend on this.
TEST_F(LayerTest, LayersAndAnimationsKeepAnyKey) {
    auto layer = CALayer::layer();
    layer->setValueForKey(Value("watermark"), "role");
    EXPECT_EQ(layer->valueForKey("role"), Value("watermark"));
    auto a = CABasicAnimation::animationWithKeyPath("opacity");
    a->setValueForKey(Value(3), "tag");
    EXPECT_EQ(a->copy()->valueForKey("tag").intValue(), 3);
    EXPECT_TRUE(a->valueForKey("missing").isNil());
}

TEST_F(LayerTest, BoxedGeometryComparesByValue) {
    auto p = NSValue::valueWithCGPoint({1, 2});
    EXPECT_TRUE(p->isEqual(NSValue::valueWithCGPoint({1, 2}).get()));
    // The kind of box counts as well as the numbers: a point and a size holding the same 1 and 2
    // are not equal.
    EXPECT_FALSE(p->isEqual(NSValue::valueWithCGSize({1, 2}).get()));
    EXPECT_EQ(p->CGRectValue(), CGRectZero);  // another kind reads as zero
    EXPECT_EQ(p->description(), "NSPoint: {1, 2}");
    EXPECT_EQ(NSValue::valueWithCGAffineTransform({}).get()->CATransform3DValue(), CATransform3DIdentity);
    // Animation values read boxed geometry, colours and paths.
    EXPECT_EQ(platform::animValueFromValue(Value(p)).point(), CGPointMake(1, 2));
    auto color = platform::animValueFromValue(Value(UIColor::redColor()));
    EXPECT_TRUE(CGColorEqualToColor(color.color(), UIColor::redColor()->CGColor()));
    // A nil value becomes an empty animation value, not a zero, so an end point that was never set
    // can be told from one set to 0.
    EXPECT_TRUE(platform::animValueFromValue(Value()).empty());
}

TEST_F(LayerTest, NestedTransactionsKeepActionsOffInside) {
    auto host = addView(CGRectMake(0, 0, 100, 100));
    auto shape = CAShapeLayer::layer();
    host->layer()->addSublayer(shape);
    commit();
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    CATransaction::begin();
    // The inner transaction set nothing itself. It sees the outer one's setting, while the
    // duration is still the default.
    EXPECT_TRUE(CATransaction::disableActions());
    EXPECT_DOUBLE_EQ(CATransaction::animationDuration(), 0.25);
    shape->setStrokeEnd(0.3);
    CATransaction::commit();
    CATransaction::commit();
    EXPECT_TRUE(shape->animationKeys().empty());
    // Has to exist before the extra commit below, because it announces the logged problem that the
    // commit will cause.
    kelotest::ExpectProblem unbalanced("CATransaction commit without a matching begin");
    CATransaction::commit();  // unbalanced: ignored (and logged)
    // Shows that the stray commit did no lasting harm to the transaction state: actions are on
    // again and the change animates.
    shape->setStrokeEnd(0.6);
    EXPECT_EQ(shape->animationKeys(), std::vector<std::string>{"strokeEnd"});
}

TEST_F(LayerTest, ACumulativeTurnGoesOnFromWhereEachRepeatEnded) {
    // A "searching" image: a quarter turn every 1.25 s, cumulative, 2^63 repeats (endless).
    auto layer = CALayer::layer();
    auto turn = CABasicAnimation::animationWithKeyPath("transform");
    // Only the end value is given, so each quarter turn starts from the layer's own transform, the
    // identity, plus what the earlier repeats have built up.
    turn->setToValue(Value(NSValue::valueWithCATransform3D(CATransform3DMakeRotation(M_PI / 2, 0, 0, 1))));
    turn->setDuration(1.25);
    turn->setCumulative(true);
    turn->setRepeatCount(9.223372e18f);
    turn->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
    layer->addAnimation(turn, "rotating");
    auto angle = [&] {
        const CGAffineTransform t = layer->presentationLayer()->affineTransform();
        return std::atan2(t.b, t.a);
    };
    // The second sample is one repeat and a half, 90 + 45 = 135 degrees. The third is 180 + 45 =
    // 225 degrees, which atan2 reports as -135. The last comes after 1000 quarter turns, which are
    // 250 full circles, so only the 45 degrees remain.
    const std::vector<std::pair<double, double>> samples = {
        {0.625, M_PI / 4}, {1.875, 3 * M_PI / 4}, {3.125, -3 * M_PI / 4}, {1000 * 1.25 + 0.625, M_PI / 4}};
    double at = 0;
    for (auto [time, expected] : samples) {
        advance(time - at);
        at = time;
        EXPECT_NEAR(angle(), expected, 1e-6) << "at " << time;
    }
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"rotating"});
    EXPECT_TRUE(CATransform3DIsIdentity(layer->transform()));
}

// The block runs when the last animation added between begin and commit is gone, whether it ended
// or was removed.
TEST_F(LayerTest, ATransactionCompletionWaitsForEveryAnimationAddedInside) {
    // Layer animations, view animations and their removal all hold the transaction's block.
    struct Case {
        const char* name;
        bool viewAnimation;
        bool layerAnimation;
        bool removeEarly;
        double expectedAt;  // 0: the next turn
    };
    const std::vector<Case> cases = {
        {"nothing added", false, false, false, 0},
        {"a view animation", true, false, false, 0.4},
        {"a view animation and a shorter layer animation", true, true, false, 0.4},
        {"a view animation removed early", true, false, true, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelotest::resetRunLoopState();
        const double start = elapsed();
        auto v = addView(CGRectMake(0, 0, 100, 100));
        commit();
        // Stays at -1 until the block runs, so "not yet" cannot be mistaken for a run at time 0.
        double doneAt = -1;
        CATransaction::begin();
        CATransaction::setCompletionBlock([&] { doneAt = elapsed(); });
        if (c.viewAnimation) UIView::animateWithDuration(0.4, [&] { v->setAlpha(0); });
        // Ends at 0.2 s, before the view animation's 0.4 s, so this case shows that the block
        // waits for the longer of the two.
        if (c.layerAnimation) v->layer()->addAnimation(basic("opacity", 1, 0, 0.2, "fade", nullptr), "fade");
        CATransaction::commit();
        // For "nothing added" this turn is where the block runs. In the other cases it must leave
        // the block waiting.
        runUntilIdle();
        if (c.removeEarly) {
            advance(0.1);
            // Taking the animation off at 0.1 s releases the block then, not at the planned 0.4 s.
            v->layer()->removeAllAnimations();
            runUntilIdle();
        } else if (c.expectedAt > 0) {
            advance(c.expectedAt - 0.01);
            EXPECT_EQ(doneAt, -1);
            advance(0.01);
        }
        EXPECT_NEAR(doneAt - start, c.expectedAt, 1e-9);
        // The cases share one test window, so each takes its view out again before the next one
        // adds its own.
        v->removeFromSuperview();
    }
}

TEST_F(LayerTest, AGroupsMembersLastAsLongAsTheGroupAndAHiddenFlagWaitsForTheEnd) {
    // A card flying out: hidden in the model at once, shown sliding, turning and fading
    // for the whole group, told to its delegate with the tag it carries.
    auto card = CALayer::layer();
    card->setHidden(true);
    // Neither slide, turn nor hide sets a duration, and fade's 0 counts as none, so each member
    // takes the group's 0.5 s.
    auto slide = CABasicAnimation::animationWithKeyPath("transform");
    slide->setFromValue(Value(NSValue::valueWithCATransform3D(CATransform3DIdentity)));
    slide->setToValue(Value(NSValue::valueWithCATransform3D(CATransform3DMakeTranslation(-400, 0, 0))));
    auto fade = basic("opacity", 1, 0, 0, "fade", nullptr);
    auto turn = CABasicAnimation::animationWithKeyPath("transform.rotation");
    turn->setFromValue(0.0);
    // From 0 by -pi/6 means ending at -pi/6. The turn sets only the rotation part of the
    // transform, so the translation from slide shows in the same sample.
    turn->setByValue(-M_PI / 6);
    // A flag has no values in between: it shows false until the very end, which keeps the card
    // visible although the model is already hidden.
    auto hide = CABasicAnimation::animationWithKeyPath("hidden");
    hide->setFromValue(false);
    hide->setToValue(true);
    auto group = CAAnimationGroup::animation();
    group->setAnimations({slide, fade, turn, hide});
    group->setDuration(0.5);
    auto rec = alloc<LayerRecorder>();
    group->setDelegate(rec);
    group->setValueForKey(Value("dismissCard"), "tag");
    // The delegate event is built from the tag, not from this key, so the two strings need not
    // match.
    card->addAnimation(group, "dimissCard");
    struct Sample {
        double at;
        double x, angle, opacity;
        bool hidden;
    };
    // Each row is the fraction of 0.5 s that has passed: 0.125 s is a quarter, giving -100 points,
    // -pi/24 and opacity 0.75. The last row is 0.998 of the way, with the flag still false just
    // before the end.
    const std::vector<Sample> samples = {
        {0.125, -100, -M_PI / 24, 0.75, false},
        {0.25, -200, -M_PI / 12, 0.5, false},
        {0.499, -399.2, -M_PI / 6 * 0.998, 0.002, false},
    };
    double at = 0;
    for (const auto& sample : samples) {
        advance(sample.at - at);
        at = sample.at;
        SCOPED_TRACE(sample.at);
        auto p = card->presentationLayer();
        const CGAffineTransform t = p->affineTransform();
        EXPECT_NEAR(t.tx, sample.x, 1e-6);
        EXPECT_NEAR(std::atan2(t.b, t.a), sample.angle, 1e-6);
        EXPECT_NEAR(p->opacity(), sample.opacity, 1e-5);
        EXPECT_EQ(p->isHidden(), sample.hidden);
    }
    advance(0.5 - at);
    EXPECT_EQ(rec->events.back(), "stop YES dismissCard @500");
    // With the group gone the model's hidden flag shows at once, so the card does not flash back
    // at its old place.
    EXPECT_TRUE(card->presentationLayer()->isHidden());
}

}  // namespace
