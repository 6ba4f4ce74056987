/*
 * Checks that selectors reach only targets of the method's class, compare by name alone, and
 * respect how a TargetAction holds its target. Button logs each call it receives, so the tests can
 * compare order and arguments.
 */
#include "platform/foundation/base/Selector.h"
#include "tests/support/ExpectProblem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Button : public NSObject {
public:
    std::vector<std::string> log;
    void tap() { log.push_back("tap"); }
    void value(const Value& v) { log.push_back("value " + v.description()); }
    void sender(std::shared_ptr<Button> b) { log.push_back(b ? "sender" : "no sender"); }
};
// Adds nothing of its own: it shows that a selector made from a base class method accepts a
// derived target.
class FancyButton : public Button {};

TEST(Selector, InvokesWithZeroOrOneArgumentOnTheRightClassOnly) {
    auto button = std::make_shared<FancyButton>();
    const SEL tap("tap", &Button::tap);
    const SEL value("value:", &Button::value);
    const SEL sender("sender:", &Button::sender);
    EXPECT_TRUE(tap.invoke(*button));
    EXPECT_TRUE(value.invoke(*button, Value(7)));
    EXPECT_TRUE(value.invoke(*button));
    EXPECT_TRUE(sender.invoke(*button, Value(button)));
    // A Value holding no Button becomes a null pointer; the method still runs, so invoke() answers
    // true.
    EXPECT_TRUE(sender.invoke(*button, Value("not an object")));
    EXPECT_EQ(button->log, (std::vector<std::string>{"tap", "value 7", "value (null)", "sender", "no sender"}));

    // Both failing invoke() calls below log this text, hence 2; canInvoke() logs nothing.
    kelotest::ExpectProblem unanswered("does not answer the selector tap", 2);
    NSObject plain;
    EXPECT_TRUE(tap.canInvoke(*button));
    EXPECT_FALSE(tap.canInvoke(plain));
    EXPECT_FALSE(tap.invoke(plain));
    EXPECT_FALSE(SEL("tap").invoke(*button));  // name only
}

TEST(Selector, EqualByName) {
    EXPECT_EQ(SEL("tap", &Button::tap), SEL("tap"));
    EXPECT_FALSE(SEL("tap") == SEL("tap:"));
    EXPECT_TRUE(SEL().isNull());
    EXPECT_EQ(NSStringFromSelector(SEL("alert:dissmissedBy:")), "alert:dissmissedBy:");
}

TEST(Selector, TargetActionHoldsStronglyOrWeakly) {
    auto strongTarget = std::make_shared<Button>();
    auto weakTarget = std::make_shared<Button>();
    TargetAction strong(strongTarget, SEL("tap", &Button::tap), TargetAction::Hold::Strong);
    TargetAction weak(weakTarget, SEL("tap", &Button::tap), TargetAction::Hold::Weak);
    // Taken before the reset and only compared afterwards, never dereferenced.
    const Button* weakIdentity = weakTarget.get();
    std::weak_ptr<Button> watchStrong = strongTarget;
    strongTarget.reset();
    weakTarget.reset();
    EXPECT_TRUE(strong.send());
    // With the target gone, send() returns before reaching the selector, so no problem is logged.
    EXPECT_FALSE(weak.send());
    EXPECT_EQ(weak.target(), nullptr);
    EXPECT_TRUE(weak.isTarget(weakIdentity));
    strong.release();
    // strongTarget was reset above, so release() drops the last reference.
    EXPECT_TRUE(watchStrong.expired());
    EXPECT_FALSE(strong.send());
}

}  // namespace
