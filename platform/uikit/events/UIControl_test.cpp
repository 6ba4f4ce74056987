// Control tracking and target/action.

#include "platform/uikit/events/UIControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/UIKitTest.h"

namespace {

using ControlTest = kelotest::UIKitTest;

// Expands a mask into short names in table order, whatever the values of the bits; bits without a
// row are dropped. The result can be empty, so code that takes front() must pass an event listed
// here.
std::vector<std::string> names(UIControlEvents events) {
    static const std::pair<UIControlEvents, const char*> all[] = {
        {UIControlEventTouchDown, "down"},        {UIControlEventTouchDownRepeat, "repeat"},
        {UIControlEventTouchDragInside, "dragIn"}, {UIControlEventTouchDragOutside, "dragOut"},
        {UIControlEventTouchDragEnter, "enter"},   {UIControlEventTouchDragExit, "exit"},
        {UIControlEventTouchUpInside, "upIn"},     {UIControlEventTouchUpOutside, "upOut"},
        {UIControlEventTouchCancel, "cancel"},     {UIControlEventValueChanged, "changed"}};
    std::vector<std::string> out;
    for (auto [bit, name] : all) {
        if (events & bit) out.push_back(name);
    }
    return out;
}

// Fixture whose control writes the touch events it sends into log, so a test compares a whole
// sequence, order included. ValueChanged has no action here and would not show up in log.
class ControlTracking : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // A 100 x 40 control at (100, 100): the tracking area reaches 70 pt around it.
        control = addView<UIControl>(CGRectMake(100, 100, 100, 40));
        static const UIControlEvents each[] = {
            UIControlEventTouchDown,      UIControlEventTouchDownRepeat, UIControlEventTouchDragInside,
            UIControlEventTouchDragOutside, UIControlEventTouchDragEnter, UIControlEventTouchDragExit,
            UIControlEventTouchUpInside,  UIControlEventTouchUpOutside,  UIControlEventTouchCancel};
        for (UIControlEvents e : each) {
            // An action is not told which event fired, so each one captures its own bit. The star
            // is read from the sender during the call, which is how the tests see whether the
            // highlight changes before or after the send.
            control->addAction([this, e](const std::shared_ptr<UIControl>& sender, const UIEventRef&) {
                EXPECT_EQ(sender, control);
                log.push_back(names(e).front() + (sender->isHighlighted() ? "*" : ""));
            }, e);
        }
    }
    std::shared_ptr<UIControl> control;
    std::vector<std::string> log;
};

// All cases share one control, so each has to leave it neither highlighted nor tracking. The
// expected lifts carry no star: the highlight is already gone when upIn, upOut or cancel is sent.
TEST_F(ControlTracking, TouchSequencesGiveControlEvents) {
    struct Case {
        const char* name;
        std::function<void(platform::TouchInjector&)> touches;
        std::vector<std::string> expected;  // "*": highlighted when sent
    };
    const std::vector<Case> cases = {
        {"tap", [](auto& f) { f.tap({150, 120}); }, {"down*", "upIn"}},
        {"drag inside", [](auto& f) {
             auto id = f.down({150, 120});
             f.move(id, {160, 120});
             f.up(id);
         }, {"down*", "dragIn*", "upIn"}},
        {"within the margin", [](auto& f) {
             auto id = f.down({150, 120});
             // x 260 is 60 pt past the right edge at 200, within the 70 pt margin, so the drag
             // still counts as inside.
             f.move(id, {260, 120});
             f.up(id);
         }, {"down*", "dragIn*", "upIn"}},
        {"out and up outside", [](auto& f) {
             auto id = f.down({150, 120});
             // y 230 is 90 pt below the bottom edge at 140, beyond the margin. The move gives
             // dragOut, and the crossing adds exit after it.
             f.move(id, {150, 230});
             f.up(id);
         }, {"down*", "dragOut", "exit", "upOut"}},
        {"out and back in", [](auto& f) {
             auto id = f.down({150, 120});
             f.move(id, {150, 230});
             // A second move outside gives dragOut alone, since exit marks only the crossing.
             f.move(id, {150, 231});
             // y 150 is still 10 pt below the control but inside the margin, so this gives dragIn
             // and then enter, and the highlight returns.
             f.move(id, {150, 150});
             f.up(id);
         }, {"down*", "dragOut", "exit", "dragOut", "dragIn*", "enter*", "upIn"}},
        {"cancelled", [](auto& f) { f.cancel(f.down({150, 120})); }, {"down*", "cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        advance(1);  // no multi-tap
        c.touches(fingers);
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(control->isHighlighted());
        EXPECT_FALSE(control->isTracking());
    }
}

TEST_F(ControlTracking, ASecondQuickTapRepeatsTheTouchDown) {
    fingers.tap({150, 120});
    advance(0.1);
    // 0.1 s later and about 2 pt away still belongs to the same series of taps. The repeat comes
    // in addition to the down, not in its place.
    fingers.tap({152, 121});
    EXPECT_EQ(log, (std::vector<std::string>{"down*", "upIn", "down*", "repeat*", "upIn"}));
}

TEST_F(ControlTracking, DisabledControlsSendNothing) {
    control->setEnabled(false);
    EXPECT_EQ(control->state(), UIControlStateDisabled);
    fingers.tap({150, 120});
    // log is not cleared again in this test, so the comparison at the end also relies on this tap
    // leaving nothing behind.
    EXPECT_TRUE(log.empty());
    control->setEnabled(true);
    control->setSelected(true);
    EXPECT_EQ(control->state(), UIControlStateSelected);
    // Disabled in the middle of a touch: the lift sends nothing.
    advance(1);
    auto id = fingers.down({150, 120});
    control->setEnabled(false);
    fingers.up(id);
    // The one entry is the press made while the control was enabled; disabling it adds no cancel
    // either.
    EXPECT_EQ(log, std::vector<std::string>{"down*"});
}

// A responder that records its calls. The settable next link lets a test build its own chain, and
// agreeing to be first responder lets the search for a null target start here.
class Receiver : public UIResponder {
public:
    std::vector<std::string> calls;
    std::shared_ptr<UIResponder> next;
    // A null sender is logged under another name, so a call that arrives without the control fails
    // the comparison.
    void pressed(std::shared_ptr<UIControl> sender) { calls.push_back(sender ? "pressed" : "pressed(nil)"); }
    void other() { calls.push_back("other"); }
    std::shared_ptr<UIResponder> nextResponder() const override { return next; }
    bool canBecomeFirstResponder() const override { return true; }
};

TEST_F(ControlTest, TargetsAreWeakAndListed) {
    auto control = addView<UIControl>(CGRectMake(0, 0, 50, 50));
    auto receiver = alloc<Receiver>();
    const SEL pressed("pressed:", &Receiver::pressed);
    const SEL other("other", &Receiver::other);
    control->addTarget(receiver, pressed, UIControlEventTouchUpInside);
    control->addTarget(receiver, pressed, UIControlEventValueChanged);  // same entry, more events
    control->addTarget(receiver, other, UIControlEventTouchUpInside);
    // The receiver has two entries, one per action, but is listed once.
    EXPECT_EQ(control->allTargets(), std::vector<std::shared_ptr<NSObject>>{receiver});
    EXPECT_EQ(control->actionsForTargetForControlEvent(receiver.get(), UIControlEventTouchUpInside),
              (std::vector<std::string>{"pressed:", "other"}));
    EXPECT_EQ(control->actionsForTargetForControlEvent(receiver.get(), UIControlEventValueChanged),
              std::vector<std::string>{"pressed:"});
    EXPECT_EQ(control->allControlEvents(), UIControlEventTouchUpInside | UIControlEventValueChanged);

    control->sendActionsForControlEvents(UIControlEventTouchUpInside | UIControlEventValueChanged);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"pressed", "other"}));  // each entry once

    // Removal goes by target, action and event together: the other action registered for the same
    // event has to survive.
    control->removeTarget(receiver.get(), pressed, UIControlEventTouchUpInside);
    receiver->calls.clear();
    control->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"other"});
    // A null target and an empty selector act as wildcards, so this clears whatever entries are
    // left.
    control->removeTarget(nullptr, SEL(), UIControlEventAllEvents);
    EXPECT_EQ(control->allControlEvents(), 0u);

    control->addTarget(receiver, other, UIControlEventTouchUpInside);
    std::weak_ptr<Receiver> weak = receiver;
    // This is the last strong reference in the test, so the expiry below shows that the control
    // holds none.
    receiver.reset();
    EXPECT_TRUE(weak.expired());
    fingers.tap({10, 10});  // the target is gone: nothing to call, nothing breaks
}

TEST_F(ControlTest, NilTargetsGoAlongTheResponderChain) {
    auto control = addView<UIControl>(CGRectMake(0, 0, 50, 50));
    auto first = alloc<Receiver>();
    auto handler = alloc<Receiver>();
    // handler sits behind first to show that the search stops at the first responder that answers;
    // it must end the test without a call.
    first->next = handler;
    const SEL pressed("pressed:", &Receiver::pressed);
    control->addTarget(nullptr, pressed, UIControlEventTouchUpInside);
    // An entry without a target is listed as a null pointer, not skipped, and is looked up with
    // nullptr below.
    EXPECT_EQ(control->allTargets(), std::vector<std::shared_ptr<NSObject>>{nullptr});
    EXPECT_EQ(control->actionsForTargetForControlEvent(nullptr, UIControlEventTouchUpInside),
              std::vector<std::string>{"pressed:"});
    // The next tap needs a first responder to reach, so the test stops here if there is none.
    ASSERT_TRUE(first->becomeFirstResponder());
    fingers.tap({10, 10});
    // The first responder answers the selector itself (any Receiver does).
    EXPECT_EQ(first->calls, std::vector<std::string>{"pressed"});
    first->resignFirstResponder();
    // Without a first responder the search starts at the control and finds nobody here.
    fingers.tap({10, 10});
    // Still the one call from the first tap: the second added nothing.
    EXPECT_EQ(first->calls.size(), 1u);
    EXPECT_TRUE(handler->calls.empty());
}

}  // namespace
