// Text fields: the edit pipeline (delegate question, change, editing-changed, notification) for
// every kind of edit, UTF-16 ranges with emoji and input-method composition, editing begin and
// end, the return key, the clear button, the delegate interposer and the first-responder hooks.

#include "platform/uikit/text/UITextField.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/text/KeyboardController.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/UIKitTest.h"

namespace {

// One recorded change question. The range is in UTF-16 units of the text as it stood before the
// edit, because the field asks before it changes anything.
struct Ask {
    NSRange range;
    std::string replacement;
    std::optional<NSRange> marked;  // the composition while the question was asked
};

// A delegate that logs each question or report it overrides and then answers from its flags, so a
// refused question is logged too. The field holds its delegate weakly, so the test must own this
// object for as long as the field should ask it.
class FieldDelegate : public NSObject, public UITextFieldDelegate {
public:
    std::vector<std::string> calls;
    // Kept apart from `calls` so that a test can clear and count the change questions without
    // losing the order of the other calls.
    std::vector<Ask> asks;
    bool allowChange = true;
    bool allowBegin = true;
    bool allowEnd = true;
    bool allowReturn = true;
    bool allowClear = true;

    std::optional<bool> textFieldShouldBeginEditing(const UITextFieldRef&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(const UITextFieldRef&) override { calls.push_back("didBegin"); }
    std::optional<bool> textFieldShouldEndEditing(const UITextFieldRef&) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(const UITextFieldRef&) override { calls.push_back("didEnd"); }
    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field,
                                                                                NSRange range,
                                                                                const std::string& string) override {
        calls.push_back("shouldChange");
        // The composition is read inside the question, before the edit lands. For the first
        // composed key it is therefore still absent, and for later keys it shows the old marked
        // range, not the one the edit will produce.
        auto marked = field->markedTextRange();
        asks.push_back({range, string, marked ? std::optional<NSRange>(marked->range()) : std::nullopt});
        return allowChange;
    }
    std::optional<bool> textFieldShouldClear(const UITextFieldRef&) override {
        calls.push_back("shouldClear");
        return allowClear;
    }
    std::optional<bool> textFieldShouldReturn(const UITextFieldRef&) override {
        calls.push_back("shouldReturn");
        return allowReturn;
    }
};

// Puts one field into the test window with a recording delegate and three recording actions. The
// field covers x 20 to 320 and y 100 to 140 in the window, and the tap tests count on that: window
// y 120 is its vertical middle, and a window x is the field's own x plus 20.
class TextFieldTest : public kelotest::UIKitTest {
public:
    void SetUp() override {
        UIKitTest::SetUp();
        field = addView<UITextField>(CGRectMake(20, 100, 300, 40));
        // The fixture member is what keeps the delegate alive, since the field stores no owning
        // reference to it.
        delegate = alloc<FieldDelegate>();
        field->setDelegate(delegate);
        // Control events go to their own list, separate from the delegate's, so a test can check
        // that a refused edit leaves `events` empty even though the delegate was asked.
        field->addAction([this](const std::shared_ptr<UIControl>&, const UIEventRef&) { events.push_back("changed"); },
                         UIControlEventEditingChanged);
        field->addAction([this](const std::shared_ptr<UIControl>&, const UIEventRef&) { events.push_back("begin"); },
                         UIControlEventEditingDidBegin);
        field->addAction([this](const std::shared_ptr<UIControl>&, const UIEventRef&) { events.push_back("end"); },
                         UIControlEventEditingDidEnd);
    }
    // Tests edit through the keyboard because that path runs the whole pipeline. Calling setText
    // instead would skip the question, the event and the notification.
    platform::KeyboardController& keyboard() { return *platform::KeyboardController::shared(); }

    std::shared_ptr<UITextField> field;
    std::shared_ptr<FieldDelegate> delegate;
    std::vector<std::string> events;
};

// Runs each kind of edit twice, once allowed and once refused. Both runs must ask exactly one
// question with the same range and replacement; they differ in what happens afterwards.
TEST_F(TextFieldTest, EveryUserEditAsksFirstAndReportsOnlyWhatItChanged) {
    struct Case {
        const char* name;
        std::string start;          // text before (the caret at its end)
        std::function<void(TextFieldTest&)> edit;
        NSRange askedRange;
        std::string askedReplacement;
        std::string textAfterYes;
        NSRange selectionAfterYes;
    };
    // Ranges are {location, length}. With the caret at 2 in "ab", an insertion asks about the
    // empty range {2, 0}, a deletion about the last letter {1, 1} with an empty replacement, and
    // the clear button about the whole text {0, 2}. The pasted "你好" is two UTF-16 units although
    // it takes six bytes in UTF-8, so the caret ends at 2 + 2 = 4.
    const std::vector<Case> cases = {
        {"typed key", "ab", [](TextFieldTest& t) { t.keyboard().typeText("c"); }, {2, 0}, "c", "abc", {3, 0}},
        {"paste", "ab", [](TextFieldTest& t) { t.keyboard().paste("你好"); }, {2, 0}, "你好", "ab你好", {4, 0}},
        {"delete", "ab", [](TextFieldTest& t) { t.keyboard().deleteBackward(); }, {1, 1}, "", "a", {1, 0}},
        {"marked text", "ab", [](TextFieldTest& t) { t.keyboard().setMarkedText("b"); }, {2, 0}, "b", "abb", {3, 0}},
        {"clear button", "ab", [](TextFieldTest& t) { t.field->clearButtonTapped(); }, {0, 2}, "", "", {0, 0}},
    };
    for (const auto& c : cases) {
        for (const bool allow : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (allow ? " allowed" : " refused"));
            // Setting the text leaves the caret at its end, which the asked ranges in the table
            // depend on. It asks nobody, so it adds nothing to the records.
            field->setText(c.start);
            ASSERT_TRUE(field->becomeFirstResponder());
            // Cleared after the field has taken focus, because beginning to edit logs a "begin"
            // event that would otherwise spoil the exact comparison of `events` below.
            delegate->asks.clear();
            delegate->allowChange = allow;
            events.clear();
            // Created anew in each round so that its count starts at zero, and bound to the field
            // so that other senders do not count.
            kelotest::NotificationRecorder changes(UITextFieldTextDidChangeNotification, field);

            c.edit(*this);

            ASSERT_EQ(delegate->asks.size(), 1u);
            EXPECT_EQ(delegate->asks[0].range, c.askedRange);
            EXPECT_EQ(delegate->asks[0].replacement, c.askedReplacement);
            if (allow) {
                EXPECT_EQ(field->text(), c.textAfterYes);
                EXPECT_EQ(field->selectedRange(), c.selectionAfterYes);
                EXPECT_EQ(events, std::vector<std::string>{"changed"});
                EXPECT_EQ(changes.count(), 1u);
            } else {
                EXPECT_EQ(field->text(), c.start);
                EXPECT_EQ(field->selectedRange(), NSMakeRange(platform::utf16Length(c.start), 0));
                // A refused first composed key must not leave an empty or stale composition
                // behind: no text was added, so nothing may be marked.
                EXPECT_EQ(field->markedTextRange(), nullptr);
                EXPECT_TRUE(events.empty());
                EXPECT_EQ(changes.count(), 0u);
            }
            // Ends the edit so that the next round begins from a field that is not editing. It
            // also closes the composition that the allowed marked-text case left open.
            field->resignFirstResponder();
        }
    }
}

TEST_F(TextFieldTest, RangesCountUTF16UnitsAndDeleteTakesWholeComposedCharacters) {
    ASSERT_TRUE(field->becomeFirstResponder());
    // "a", a face outside the basic plane (two units), a family joined by ZWJ (eight units), "b".
    keyboard().typeText("a😀👨‍👩‍👧b");
    // One typed string becomes four questions, one per composed character. Their starts add up the
    // lengths before them: 0, then 1, then 1 + 2 = 3, then 3 + 8 = 11, and the caret ends at 11 +
    // 1 = 12. The family has eight units: three faces of two units each and two joiners.
    ASSERT_EQ(delegate->asks.size(), 4u);
    EXPECT_EQ(delegate->asks[0].range, NSMakeRange(0, 0));
    EXPECT_EQ(delegate->asks[1].range, NSMakeRange(1, 0));
    EXPECT_EQ(delegate->asks[1].replacement, "😀");
    EXPECT_EQ(delegate->asks[2].range, NSMakeRange(3, 0));
    EXPECT_EQ(delegate->asks[3].range, NSMakeRange(11, 0));
    EXPECT_EQ(field->selectedRange(), NSMakeRange(12, 0));

    delegate->asks.clear();
    // Three backward deletions, each with its own question. Working from the end they take "b" at
    // {11, 1}, the whole family at {3, 8} and the face at {1, 2}. Cutting by single units would
    // leave half a surrogate pair or a broken family.
    keyboard().deleteBackward(3);
    ASSERT_EQ(delegate->asks.size(), 3u);
    EXPECT_EQ(delegate->asks[0].range, NSMakeRange(11, 1));
    EXPECT_EQ(delegate->asks[1].range, NSMakeRange(3, 8));
    EXPECT_EQ(delegate->asks[2].range, NSMakeRange(1, 2));
    EXPECT_EQ(field->text(), "a");

    // A selection set inside a surrogate pair widens to the whole character.
    field->setText("x😀y");
    // In "x😀y" the face holds units 1 and 2, so offset 2 lies between its two halves. An empty
    // range there moves back to the start of the face and stays empty, which is why the next
    // deletion takes "x" at {0, 1} and not the face.
    field->setSelectedRange(NSMakeRange(2, 0));
    EXPECT_EQ(field->selectedRange(), NSMakeRange(1, 0));
    delegate->asks.clear();
    keyboard().deleteBackward();
    EXPECT_EQ(delegate->asks[0].range, NSMakeRange(0, 1));
    EXPECT_EQ(field->text(), "😀y");
    // Nothing before the caret: nothing is asked.
    delegate->asks.clear();
    // Deleting "x" left the caret at 0, so this call has nothing to remove.
    keyboard().deleteBackward();
    EXPECT_TRUE(delegate->asks.empty());
}

// Offsets count UTF-16 units, and the valid ones run from 0 to 4 inclusive, as the end of the text
// is a position too.
TEST_F(TextFieldTest, PositionsMoveWithinTheTextAndGiveNilOutsideIt) {
    field->setText("a😀b");  // 4 units
    const NSUInteger huge = std::numeric_limits<NSUInteger>::max();
    struct Case {
        NSUInteger from;
        NSInteger offset;
        std::optional<NSUInteger> to;
    };
    // Start, offset and expected result. From 1, two units step over the face to 3; from 0, five
    // go one past the end and give nil. A start of 9 is already outside, so even a zero offset
    // gives nil. The extreme values guard the arithmetic: the largest unsigned start plus 1 would
    // wrap to 0 and look valid, and the smallest signed offset has no positive counterpart to
    // negate into.
    for (const Case& c : {Case{0, 4, 4}, Case{4, -4, 0}, Case{1, 2, 3}, Case{0, 5, std::nullopt},
                          Case{2, -3, std::nullopt}, Case{9, 0, std::nullopt},
                          Case{huge, 1, std::nullopt}, Case{huge, 0, std::nullopt},
                          Case{0, std::numeric_limits<NSInteger>::max(), std::nullopt},
                          Case{4, std::numeric_limits<NSInteger>::min(), std::nullopt}}) {
        SCOPED_TRACE(std::to_string(c.from) + " + " + std::to_string(c.offset));
        auto to = field->positionFromPosition(alloc<UITextPosition>(c.from), c.offset);
        EXPECT_EQ(to ? std::optional<NSUInteger>(to->offset()) : std::nullopt, c.to);
    }
}

// Follows one composition from its first key to the commit, then through deletion, a refused
// commit and unmarking. The single character set first shifts everything by one, so a range
// wrongly counted from the start of the composition would show up.
TEST_F(TextFieldTest, CompositionIsAskedWithTheMarkedRangeUntilCommitted) {
    field->setText("去");
    ASSERT_TRUE(field->becomeFirstResponder());
    keyboard().setMarkedText("b");
    // Each call passes the whole composition and replaces the previous one. "bei" therefore asks
    // about {1, 1}, the old "b", and "beij" about {1, 3}, the old "bei", after which the marked
    // range is {1, 4}.
    keyboard().setMarkedText("bei");
    keyboard().setMarkedText("beij");
    EXPECT_EQ(field->markedTextRange()->range(), NSMakeRange(1, 4));
    EXPECT_EQ(field->text(), "去beij");
    // The commit replaces all four marked letters in one question about {1, 4}. Two units take
    // their place, so the caret lands at 1 + 2 = 3 and the marking is gone.
    keyboard().commitMarkedText("北京");

    ASSERT_EQ(delegate->asks.size(), 4u);
    // The first key starts the composition at the caret: nothing was marked yet.
    EXPECT_EQ(delegate->asks[0].range, NSMakeRange(1, 0));
    EXPECT_EQ(delegate->asks[0].marked, std::nullopt);
    EXPECT_EQ(delegate->asks[1].range, NSMakeRange(1, 1));
    EXPECT_EQ(delegate->asks[1].replacement, "bei");
    EXPECT_EQ(delegate->asks[1].marked, NSMakeRange(1, 1));
    EXPECT_EQ(delegate->asks[2].range, NSMakeRange(1, 3));
    EXPECT_EQ(delegate->asks[3].range, NSMakeRange(1, 4));
    EXPECT_EQ(delegate->asks[3].replacement, "北京");
    EXPECT_EQ(delegate->asks[3].marked, NSMakeRange(1, 4));
    EXPECT_EQ(field->text(), "去北京");
    EXPECT_EQ(field->markedTextRange(), nullptr);
    EXPECT_EQ(field->selectedRange(), NSMakeRange(3, 0));
    // Three composition steps and one commit make four changes. Setting the first text and
    // beginning to edit do not count as changes.
    EXPECT_EQ(std::count(events.begin(), events.end(), "changed"), 4);

    // Deleting while composing takes back the last composed letter; emptying ends it.
    delegate->asks.clear();
    // The text before is three units long, so "sh" is marked at {3, 2}. One deletion leaves "s" at
    // {3, 1}; the second empties the composition, which must then be nil and not an empty range.
    keyboard().setMarkedText("sh");
    keyboard().deleteBackward();
    EXPECT_EQ(field->text(), "去北京s");
    EXPECT_EQ(field->markedTextRange()->range(), NSMakeRange(3, 1));
    keyboard().deleteBackward();
    EXPECT_EQ(field->text(), "去北京");
    EXPECT_EQ(field->markedTextRange(), nullptr);

    // A refused commit leaves the composition as it was.
    keyboard().setMarkedText("ren");
    // The refusal is switched on after "ren" has been composed, so that it hits the commit alone.
    // Text and marking must both survive, or the user would lose the letters or could not go on
    // composing.
    delegate->allowChange = false;
    keyboard().commitMarkedText("人");
    EXPECT_EQ(field->text(), "去北京ren");
    ASSERT_NE(field->markedTextRange(), nullptr);
    EXPECT_EQ(field->markedTextRange()->range(), NSMakeRange(3, 3));
    delegate->allowChange = true;
    // Unmarking drops the composition but keeps its letters as ordinary text.
    keyboard().unmarkText();
    EXPECT_EQ(field->text(), "去北京ren");
    EXPECT_EQ(field->markedTextRange(), nullptr);
}

TEST_F(TextFieldTest, SettingTextInCodeAsksNobodyAndPostsNothing) {
    kelotest::NotificationRecorder changes(UITextFieldTextDidChangeNotification, field);
    field->setText("13800138000");
    // The attributed setter has to be as silent as the plain one, so both run under the same
    // recorder. The caret follows the new text: after "x" it stands at 1, not at the 11 of the
    // longer text before it.
    field->setAttributedText(NSAttributedString::attributedStringWithString("x"));
    EXPECT_TRUE(delegate->asks.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(changes.count(), 0u);
    EXPECT_EQ(field->text(), "x");
    EXPECT_EQ(field->selectedRange(), NSMakeRange(1, 0));
    field->setText("");
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->hasText());
}

// Takes the field through a refused begin, an allowed begin, a refused end and a forced end.
// `events` is not cleared between the steps, so its final content also proves that the refused
// ones sent nothing.
TEST_F(TextFieldTest, BeginAndEndEditingFollowTheDelegate) {
    delegate->allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    // A refusal stops the sequence at the question: no didBegin call and no begin event may follow
    // it.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"shouldBegin"});
    EXPECT_TRUE(events.empty());

    delegate->allowBegin = true;
    delegate->calls.clear();
    kelotest::NotificationRecorder began(UITextFieldTextDidBeginEditingNotification, field);
    kelotest::NotificationRecorder ended(UITextFieldTextDidEndEditingNotification, field);
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldBegin", "didBegin"}));
    EXPECT_EQ(events, std::vector<std::string>{"begin"});
    EXPECT_EQ(began.count(), 1u);

    delegate->allowEnd = false;
    // The delegate's refusal makes the call answer false and the field keeps its role.
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    // A plain responder cannot take over either.
    EXPECT_FALSE(window->endEditing(false));
    EXPECT_TRUE(field->isFirstResponder());
    // Forcing does not ask.
    delegate->calls.clear();
    // The delegate would still refuse here, yet forcing succeeds. The log holds didEnd without
    // shouldEnd: the question is skipped, but the report, the event and the notification still go
    // out.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"didEnd"});
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(ended.count(), 1u);

    // Disabled fields and fields outside a window do not take the role.
    field->setEnabled(false);
    // The delegate allows beginning at this point, so the refusal comes from the disabled state
    // alone. The loose field below is enabled and lacks nothing but a window.
    EXPECT_FALSE(field->becomeFirstResponder());
    auto loose = alloc<UITextField>();
    loose->initWithFrame(CGRectMake(0, 0, 100, 30));
    EXPECT_FALSE(loose->becomeFirstResponder());
}

TEST_F(TextFieldTest, AFieldLeavingItsWindowStopsEditingWhateverItsDelegateSays) {
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->allowEnd = false;
    delegate->calls.clear();
    // Leaving the window counts as a forced end: the delegate is told but not asked, and the
    // keyboard goes away. The fixture still owns the field, so it can be inspected after its
    // removal.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"didEnd"});
    EXPECT_FALSE(keyboard().isVisible());
}

TEST_F(TextFieldTest, FocusMovesThroughShouldBeginThenThePreviousFieldsEnd) {
    auto other = addView<UITextField>(CGRectMake(20, 200, 300, 40));
    auto otherDelegate = alloc<FieldDelegate>();
    other->setDelegate(otherDelegate);
    std::vector<std::string> order;
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->calls.clear();
    // One call drives both fields. The new field is asked first, then the old one is asked and
    // ends, and then the new one begins.
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_EQ(otherDelegate->calls, (std::vector<std::string>{"shouldBegin", "didBegin"}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldEnd", "didEnd"}));
    // A field that refuses to end keeps the role.
    otherDelegate->allowEnd = false;
    // The first field's own delegate agrees to begin, so the failure comes from the other field's
    // refusal to end.
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_TRUE(other->isFirstResponder());
}

// Three presses: one refused, one allowed with no listener for the exit event, and one allowed
// with a listener. The last is the one that ends the edit.
TEST_F(TextFieldTest, ReturnKeyAsksThenEndsOnExitOnlyWhenSomeoneListens) {
    ASSERT_TRUE(field->becomeFirstResponder());
    int exits = 0;
    delegate->allowReturn = false;
    keyboard().pressReturn();
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(field->isFirstResponder());
    delegate->allowReturn = true;
    keyboard().pressReturn();
    EXPECT_TRUE(field->isFirstResponder());  // nobody listens for end-on-exit
    // Added after the second press on purpose, because the mere presence of a listener for this
    // event decides whether the field resigns.
    field->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++exits; },
                     UIControlEventEditingDidEndOnExit);
    keyboard().pressReturn();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "");  // the return key inserts nothing
}

TEST_F(TextFieldTest, ClearButtonShowsByModeAndClearsThroughTheDelegate) {
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    field->setText("abc");
    EXPECT_FALSE(field->isClearButtonShown());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isClearButtonShown());
    // Measured while the button is shown. The field is 300 wide, so the text must end left of 281;
    // otherwise it would run under the button.
    const CGRect withButton = field->textRectForBounds(field->bounds());
    EXPECT_LT(CGRectGetMaxX(withButton), field->bounds().size.width - 19);

    delegate->allowClear = false;
    field->clearButtonTapped();
    EXPECT_EQ(field->text(), "abc");
    // A refused clear stops before the edit pipeline, so the range question is never reached. An
    // allowed clear passes through both questions.
    EXPECT_TRUE(delegate->asks.empty());
    delegate->allowClear = true;
    field->clearButtonTapped();
    EXPECT_EQ(field->text(), "");
    // The field is still editing and the mode still matches; the empty text alone hides the
    // button.
    EXPECT_FALSE(field->isClearButtonShown());

    field->setClearButtonMode(UITextFieldViewModeUnlessEditing);
    field->setText("x");
    // The field is still the first responder from above, so this mode hides the button until the
    // resignation below.
    EXPECT_FALSE(field->isClearButtonShown());
    field->resignFirstResponder();
    EXPECT_TRUE(field->isClearButtonShown());
}

TEST_F(TextFieldTest, ClearingOnBeginEditingAsksTheDelegate) {
    field->setClearsOnBeginEditing(true);
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        field->setText("abc");
        delegate->calls.clear();
        delegate->allowClear = allowed;
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(field->text(), allowed ? "" : "abc");
        // The question must be asked exactly once whichever answer it gets. The log was cleared
        // just before focus, so the count covers this begin alone.
        EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "shouldClear"), 1);
        field->resignFirstResponder();
    }
    // An empty field has nothing to clear and asks nothing.
    field->setText("");
    delegate->calls.clear();
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "shouldClear"), 0);
}

// The two views get different modes, so beginning to edit must reveal the right one and leave the
// left one as it was.
TEST_F(TextFieldTest, SideViewsFollowTheirModes) {
    auto left = alloc<UIView>();
    left->initWithFrame(CGRectMake(0, 0, 30, 20));
    auto right = alloc<UIView>();
    right->initWithFrame(CGRectMake(0, 0, 45, 45));
    field->setLeftView(left);
    field->setLeftViewMode(UITextFieldViewModeAlways);
    field->setRightView(right);
    field->setRightViewMode(UITextFieldViewModeWhileEditing);
    // The views' hidden state and frames are read after a forced layout, here and again once
    // editing has begun.
    field->layoutIfNeeded();
    EXPECT_FALSE(left->isHidden());
    EXPECT_TRUE(right->isHidden());
    // The left view sits at the left edge, centred vertically: (40 - 20) / 2 = 10. The text then
    // starts where the view ends, at 30.
    EXPECT_EQ(left->frame(), CGRectMake(0, 10, 30, 20));
    EXPECT_EQ(field->textRectForBounds(field->bounds()).origin.x, 30);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->layoutIfNeeded();
    EXPECT_FALSE(right->isHidden());
    // The right view ends at the right edge: 300 - 45 = 255. It is taller than the field and is
    // still centred, neither clamped nor shrunk, so its top is (40 - 45) / 2 = -2.5.
    EXPECT_EQ(right->frame(), CGRectMake(255, -2.5, 45, 45));
    EXPECT_EQ(CGRectGetMaxX(field->textRectForBounds(field->bounds())), 255);
}

TEST_F(TextFieldTest, SecureEntryShowsOneBulletPerCharacter) {
    field->setText("a😀b");
    field->setSecureTextEntry(true);
    // The text has four UTF-16 units but three characters, hence three bullets. Hiding it leaves
    // the stored text alone, which the switch back shows.
    EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022");
    field->setSecureTextEntry(false);
    EXPECT_EQ(field->displayedText(), "a😀b");
}

// Compares secure entry with a plain text made of the same number of bullets. Both draw the same
// glyphs, so their caret rects must match exactly, and no font measurements have to be written
// into the test.
TEST_F(TextFieldTest, SecureEntryPutsTheCaretAfterTheBulletOfEachWholeCharacter) {
    // A flag, a letter with a combining mark, a ZWJ family, a plain letter, and a long paste.
    std::string longText;
    // Each round adds four characters in five units, because the face takes two. The result is
    // 8000 characters in 10000 units, so an index taken for a bullet number would point far past
    // the last bullet.
    for (int i = 0; i < 2000; ++i) longText += "ab\U0001F600 ";
    struct Case {
        const char* name;
        std::string text;
        std::size_t characters;
    };
    for (const Case& c : {Case{"mixed", "\U0001F1E8\U0001F1F3e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467x", 4},
                          Case{"long", longText, 8000}}) {
        SCOPED_TRACE(c.name);
        // The previous case left secure entry on; it has to be off while the reference positions
        // are measured on plain bullets.
        field->setSecureTextEntry(false);
        std::string bullets;
        for (std::size_t i = 0; i < c.characters; ++i) bullets += "\u2022";
        field->setText(bullets);
        const CGRect plainEnd = field->caretRectForPosition(field->endOfDocument());
        const CGRect plainSecond = field->caretRectForPosition(alloc<UITextPosition>(1));
        field->setText(c.text);
        field->setSecureTextEntry(true);
        EXPECT_EQ(field->displayedText(), bullets);
        EXPECT_EQ(field->caretRectForPosition(field->endOfDocument()), plainEnd);
        // Anywhere inside the first character counts as after its bullet.
        const NSRange first = NSString::rangeOfComposedCharacterSequenceAtIndex(c.text, 0);
        // The flag is four units long, so offsets 1 to 4 must all give the caret after the first
        // bullet. In the long text the first character is a single unit and the loop runs once.
        for (NSUInteger at = 1; at <= first.length; ++at) {
            EXPECT_EQ(field->caretRectForPosition(alloc<UITextPosition>(at)), plainSecond) << "at " << at;
        }
    }
}

// The app's maximum-length helper sits between the field and its delegate.
class LengthInterposer : public NSObject, public UITextFieldDelegateInterposer {
public:
    // Counted in UTF-16 units, so a face outside the basic plane uses up two of the three.
    NSUInteger maxLength = 3;
    UITextFieldDelegateRef passthroughDelegate() const override { return passthrough_.lock(); }
    void setPassthroughDelegate(const UITextFieldDelegateRef& d) override { passthrough_ = d; }
    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& f, NSRange range,
                                                                                const std::string& s) override {
        // Comes before the length check because a composition may pass the limit for a while. It
        // also returns without asking the passthrough delegate.
        if (f->markedTextRange()) return true;
        // The length after the edit is the current length plus the new text minus the replaced
        // range. "abc" with "d" typed at the end gives 3 + 1 - 0 = 4, which is over 3 and refused.
        // An empty replacement is exempt, so a text already over the limit can still be shortened.
        if (platform::utf16Length(f->text()) + platform::utf16Length(s) - range.length > maxLength && !s.empty()) {
            return false;
        }
        auto d = passthroughDelegate();
        // A passthrough delegate that is gone or gives no answer counts as a yes.
        return d ? d->textFieldShouldChangeCharactersInRangeReplacementString(f, range, s).value_or(true) : true;
    }
    // Forwarding is done method by method: what this class does not override keeps the base
    // behaviour and does not reach the passthrough delegate.
    std::optional<bool> textFieldShouldBeginEditing(const UITextFieldRef& f) override {
        auto d = passthroughDelegate();
        return d ? d->textFieldShouldBeginEditing(f).value_or(true) : true;
    }

private:
    // Weak, so whoever sets a passthrough delegate has to keep it alive.
    std::weak_ptr<UITextFieldDelegate> passthrough_;
};

// Covers both orders: a delegate that was there before the interposer, and one set afterwards. In
// both the field goes on reporting the interposer as its delegate.
TEST_F(TextFieldTest, InterposerStaysInFrontOfDelegatesSetBeforeOrAfterIt) {
    auto interposer = alloc<LengthInterposer>();
    field->setDelegateInterposer(interposer);
    EXPECT_EQ(field->delegate(), interposer);
    EXPECT_EQ(interposer->passthroughDelegate(), delegate);

    auto later = alloc<FieldDelegate>();
    field->setDelegate(later);
    EXPECT_EQ(field->delegate(), interposer);
    EXPECT_EQ(interposer->passthroughDelegate(), later);

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(later->calls.front(), "shouldBegin");
    // Each letter is a question of its own, so the first three fit and reach the delegate, while
    // "d" is turned down by the interposer.
    keyboard().typeText("abcd");
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(later->asks.size(), 3u);  // the fourth never reached it
    // A full field refuses even the first key of a composition (nothing is marked yet)...
    keyboard().setMarkedText("x");
    EXPECT_EQ(field->text(), "abc");
    // ...but once composing, the helper lets it pass the limit without asking anyone.
    keyboard().deleteBackward();
    // With "ab" left, "x" just fits at 2 + 1 = 3 and starts the composition. From then on the
    // marked range lets "xy" through, although the text grows to 4.
    keyboard().setMarkedText("x");
    keyboard().setMarkedText("xy");
    EXPECT_EQ(field->text(), "abxy");

    field->setDelegateInterposer(nullptr);
    EXPECT_EQ(field->delegate(), later);
}

TEST_F(TextFieldTest, FirstResponderHooksWrapTheWholeChange) {
    std::vector<std::string> order;
    // The hook lists are static and shared by all fields, and these hooks refer to the local
    // `order`. They must be removed under the same name before the test ends, or a later field
    // would write into a dead vector.
    UITextField::willBecomeFirstResponderHooks().add("test", 0, [&](UITextField&) { order.push_back("willBecome"); });
    UITextField::didBecomeFirstResponderHooks().add("test", 0, [&](UITextField&, bool ok) {
        order.push_back(ok ? "didBecome yes" : "didBecome no");
    });
    UITextField::willResignFirstResponderHooks().add("test", 0, [&](UITextField&) { order.push_back("willResign"); });
    UITextField::didResignFirstResponderHooks().add("test", 0, [&](UITextField&, bool ok) {
        order.push_back(ok ? "didResign yes" : "didResign no");
    });
    kelotest::NotificationRecorder show(UIKeyboardWillShowNotification);
    field->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { order.push_back("editing began"); },
                     UIControlEventEditingDidBegin);
    field->becomeFirstResponder();
    field->resignFirstResponder();
    // The third attempt is refused by the delegate. The will-hook has run by then, so the did-hook
    // must still follow, with false, for hooks that pair the two.
    delegate->allowBegin = false;
    field->becomeFirstResponder();
    UITextField::willBecomeFirstResponderHooks().remove("test");
    UITextField::didBecomeFirstResponderHooks().remove("test");
    UITextField::willResignFirstResponderHooks().remove("test");
    UITextField::didResignFirstResponderHooks().remove("test");
    EXPECT_EQ(order, (std::vector<std::string>{"willBecome", "editing began", "didBecome yes", "willResign",
                                               "didResign yes", "willBecome", "didBecome no"}));
    // Two attempts to begin, but the keyboard is announced once, because the refused one never
    // gets that far.
    EXPECT_EQ(show.count(), 1u);
}

TEST_F(TextFieldTest, TapBeginsEditing) {
    commit();
    // Window point (100, 120) is (80, 20) inside the field, well within its bounds.
    fingers.tap(CGPointMake(100, 120));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldBegin", "didBegin"}));
}

}  // namespace

namespace {

// Types 80 digits into a field too narrow for them and follows the sideways offset through caret
// moves, drawing, taps, deletion and the end of editing.
TEST_F(TextFieldTest, ALongTextSlidesSoTheCaretStaysInTheField) {
    const CGRect rect = field->editingRectForBounds(field->bounds());
    ASSERT_TRUE(field->becomeFirstResponder());
    std::string text;
    for (int i = 0; i < 8; ++i) text += "0123456789";
    keyboard().typeText(text);
    const NSUInteger length = platform::utf16Length(text);
    platform::TextLayoutOptions options;
    options.maximumNumberOfLines = 1;
    // A separate one-line layout of the same attributed text supplies the expected caret
    // positions, so the offsets are checked against measured text, not fixed numbers. The width
    // check below makes sure the text really overflows.
    auto layout = platform::textLayout(*field->attributedText(), options);
    auto caretX = [&](NSUInteger index) { return layout->caretRect(index).origin.x; };
    ASSERT_GT(layout->size().width, rect.size.width);

    // The caret at the end sits at the right edge: the least movement that shows it.
    const CGFloat atEnd = field->textScrollOffset();
    // The text moves left until the caret, plus 2 points, just fits. If the caret stood at 700 and
    // the rect were 300 wide, the offset would be 700 + 2 - 300 = 402.
    EXPECT_DOUBLE_EQ(atEnd, caretX(length) + 2 - rect.size.width);
    // Caret moves: to one still in sight, nothing; to the start, all the way back.
    field->setSelectedRange(NSMakeRange(length - 3, 0));
    EXPECT_DOUBLE_EQ(field->textScrollOffset(), atEnd);
    field->setSelectedRange(NSMakeRange(0, 0));
    EXPECT_EQ(field->textScrollOffset(), 0);
    // Index 20 is visible from offset 0, so nothing moves. A field that centred the caret or
    // pinned it to an edge would fail here.
    field->setSelectedRange(NSMakeRange(20, 0));
    EXPECT_EQ(field->textScrollOffset(), 0) << "still in sight";
    field->setSelectedRange(NSMakeRange(length, 0));
    EXPECT_DOUBLE_EQ(field->textScrollOffset(), atEnd);

    // The caret is drawn at the right edge of the field.
    runUntilIdle();
    auto image = std::dynamic_pointer_cast<CGImage>(field->layer()->contents());
    ASSERT_NE(image, nullptr);
    // Image pixels per point. An image 600 pixels wide for the 300-point field would give 2, and
    // the scan below would start 3 points, or 6 pixels, before the right edge.
    const CGFloat scale = static_cast<CGFloat>(image->width()) / field->bounds().size.width;
    int caretPixels = 0;
    for (int x = static_cast<int>((rect.size.width - 3) * scale); x < image->width(); ++x) {
        for (int y = 0; y < image->height(); ++y) {
            const auto p = platform::pixelAt(image, x, y);
            // Counts nearly opaque pixels with strong blue and little red. Black text has no
            // strong blue, so digits at the edge are not mistaken for the caret.
            caretPixels += p.a > 200 && p.b > 200 && p.r < 60;
        }
    }
    EXPECT_GT(caretPixels, 10);

    // A tap near the right edge lands near the end of the text, not in its shown-first part.
    fingers.tap({20 + rect.size.width - 1, 120});
    // The tap is one point inside the right edge and must be read through the scroll offset,
    // giving index 78 or later. Without the offset it would pick one of the digits visible before
    // scrolling.
    EXPECT_GE(field->selectedRange().location, length - 2);

    // Deleting back to a short text, and ending the edit, puts the text back in place.
    keyboard().deleteBackward(static_cast<int>(length) - 3);
    EXPECT_EQ(field->textScrollOffset(), 0);
    keyboard().typeText(text);
    EXPECT_GT(field->textScrollOffset(), 0);
    // Ending the edit resets the offset even though the text is still too wide, because a field
    // that is not editing shows the start of its text.
    field->resignFirstResponder();
    EXPECT_EQ(field->textScrollOffset(), 0);
}

}  // namespace
