// The text-field extras driven like a user: the maximum length through typing, pasting,
// deleting and input-method compositions, the wrapper that stays in front of any delegate, the
// hidden field's veil and the password eye.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/UIWindow.h"
#include "tests/support/UIDriverTest.h"
#include "ui/text/UITextField+Extention.h"

namespace {

using namespace UITextField_Extention;

// Records the calls the field's delegate hears; refuses what it is told to.
class RecordingFieldDelegate : public NSObject, public UITextFieldDelegate {
public:
    std::optional<bool> textFieldShouldBeginEditing(const UITextFieldRef&) override {
        calls.push_back("shouldBegin");
        // Left unanswered, so focusing a field with this delegate goes through only if nullopt
        // counts as a yes.
        return std::nullopt;
    }
    void textFieldDidBeginEditing(const UITextFieldRef&) override { calls.push_back("didBegin"); }
    std::optional<bool> textFieldShouldEndEditing(const UITextFieldRef&) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(const UITextFieldRef&) override { calls.push_back("didEnd"); }
    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef&, NSRange,
                                                                                const std::string& s) override {
        // Noted before the verdict, so a refused "#" shows in the list; an empty replacement is
        // noted as "shouldChange " with nothing after the space.
        calls.push_back("shouldChange " + s);
        return s != refused;
    }
    std::optional<bool> textFieldShouldClear(const UITextFieldRef&) override {
        calls.push_back("shouldClear");
        return true;
    }
    std::optional<bool> textFieldShouldReturn(const UITextFieldRef&) override {
        calls.push_back("shouldReturn");
        return true;
    }
    std::vector<std::string> calls;
    std::string refused = "#";
    bool allowEnd = true;
};

class UITextFieldExtentionTest : public kelotest::UIDriverTest {
protected:
    // A max of 0 means setMaxLength is not called at all, so the field has no length wrapper and
    // no stored maximum.
    UITextFieldRef makeField(std::int64_t max = 0) {
        auto field = addView<UITextField>(CGRectMake(20, 100, 335, 44));
        field->setAccessibilityIdentifier("field");
        if (max > 0) setMaxLength(field, max);
        return field;
    }
    // Runs what is due without moving the clock on: the veil test reads an opacity of 0 right
    // after it. A failed ASSERT_TRUE leaves only this helper, and the calling test goes on.
    void focus(const UITextFieldRef& field) {
        ASSERT_TRUE(field->becomeFirstResponder());
        ui.runUntilIdle();
    }
};

// The maximum is held in two ways: typed and pasted text is refused before it goes in, while
// composed text is let in and cut once it is committed.
TEST_F(UITextFieldExtentionTest, TheMaximumHoldsForEveryKindOfEdit) {
    struct Case {
        const char* name;
        std::int64_t max;
        std::string start;
        std::function<void(platform::UIDriver&)> edit;
        std::string expected;
    };
    // Lengths count UTF-16 units. Typing "09" after ten digits takes the 0 as the eleventh and
    // refuses the 9, while the paste of 15 is one edit and is refused whole. "abc" with three
    // committed characters makes 6 and loses the last. The family emoji is three emoji of 2 units
    // and two joiners, 8 in all, so after "ab" it would make 10 against a maximum of 6 and goes as
    // a whole.
    const std::vector<Case> cases = {
        {"a twelfth digit is refused", 11, "13800138000", [](auto& d) { d.type("1"); }, "13800138000"},
        {"typing up to the maximum", 11, "1380013800", [](auto& d) { d.type("09"); }, "13800138000"},
        {"a deletion at the maximum", 11, "13800138000", [](auto& d) { d.deleteBackward(); }, "1380013800"},
        {"a paste over the maximum is refused whole", 11, "", [](auto& d) { d.paste("123456789012345"); }, ""},
        {"a paste that fits", 11, "138", [](auto& d) { d.paste("00138000"); }, "13800138000"},
        {"an emoji that would pass it", 5, "abcd", [](auto& d) { d.type("😀"); }, "abcd"},
        {"a composition cut when committed", 5, "abc", [](auto& d) { d.compose({"n", "ni", "ni h", "ni hao"}, "你好吗"); },
         "abc你好"},
        {"a committed emoji is not split", 5, "abcd", [](auto& d) { d.compose({"x"}, "😀"); }, "abcd"},
        {"a family emoji stays whole or goes", 6, "ab", [](auto& d) { d.compose({"jia"}, "👨‍👩‍👧"); }, "ab"},
        {"a composition that fits stays", 5, "ab", [](auto& d) { d.compose({"z", "zh", "zhong"}, "中文"); }, "ab中文"},
        {"no maximum set", 0, "", [](auto& d) { d.paste(std::string(40, 'x')); }, std::string(40, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = makeField(c.max);
        field->setText(c.start);
        focus(field);
        c.edit(ui);
        EXPECT_EQ(field->text(), c.expected);
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
}

TEST_F(UITextFieldExtentionTest, WhileComposingTheTextMayPassTheMaximum) {
    auto field = makeField(4);
    field->setText("ab");
    focus(field);
    // The first key of a composition is asked like typing; the rest are let through.
    check(ui.compose("n"));
    // "ab" and six more make 8, twice the maximum of 4; it stays because the length check passes
    // over marked text.
    check(ui.compose("ni hao"));
    EXPECT_EQ(field->text(), "abni hao") << "the composition is not cut";
    // The commit ends the marked text, so the cut applies: 2 + 3 = 5 is one too many and the last
    // character goes.
    check(ui.commitComposition("你好呀"));
    EXPECT_EQ(field->text(), "ab你好");
    EXPECT_EQ(maxLength(field), 4);
    EXPECT_EQ(maxLength(makeField()), 2147483647) << "unset";
}

TEST_F(UITextFieldExtentionTest, AReplacementHoldingALineFeedGoesToTheDelegate) {
    auto field = makeField(3);
    field->setText("abc");
    // No delegate was set, so what the field returns here is the length wrapper, which is then
    // asked directly in place of typing.
    auto delegate = field->delegate();
    ASSERT_TRUE(delegate);
    // The text would be 3 + 2 = 5 long against a maximum of 3, but the line feed skips the length
    // check, and with no delegate behind the wrapper the answer is yes.
    EXPECT_EQ(delegate->textFieldShouldChangeCharactersInRangeReplacementString(field, NSMakeRange(3, 0), "x\n"), true);
    EXPECT_EQ(delegate->textFieldShouldChangeCharactersInRangeReplacementString(field, NSMakeRange(3, 0), "xy"), false);
    EXPECT_EQ(delegate->textFieldShouldChangeCharactersInRangeReplacementString(field, NSMakeRange(1, 2), "xy"), true)
        << "a replacement of two by two fits";
}

TEST_F(UITextFieldExtentionTest, TheWrapperStaysInFrontOfADelegateSetBeforeOrAfter) {
    for (bool delegateFirst : {true, false}) {
        SCOPED_TRACE(delegateFirst ? "delegate first" : "maximum first");
        auto field = makeField();
        auto delegate = alloc<RecordingFieldDelegate>();
        if (delegateFirst) field->setDelegate(delegate);
        setMaxLength(field, 4);
        if (!delegateFirst) field->setDelegate(delegate);
        EXPECT_TRUE(std::dynamic_pointer_cast<UITextFieldLengthDelegateWrap>(field->delegate()));
        setMaxLength(field, 5);  // a second maximum keeps the one wrapper
        // Reading the field's delegate gives the wrapper, so the one really set has to be read
        // through the interposer.
        EXPECT_EQ(field->delegateInterposer()->passthroughDelegate(), delegate);

        focus(field);
        ui.type("ab#");
        // The "#" above was refused by the delegate and takes no room, so c, d and e fill the
        // five; f would be the sixth and is refused before the delegate hears of it.
        ui.type("cdef");
        ui.pressReturn();
        field->setClearButtonMode(UITextFieldViewModeWhileEditing);
        field->clearButtonTapped();
        field->resignFirstResponder();
        // Clearing is asked twice, first as shouldClear and then as an edit with empty text, which
        // passes the length check as a deletion.
        EXPECT_EQ(delegate->calls,
                  (std::vector<std::string>{"shouldBegin", "didBegin", "shouldChange a", "shouldChange b", "shouldChange #",
                                            "shouldChange c", "shouldChange d", "shouldChange e", "shouldReturn",
                                            "shouldClear", "shouldChange ", "shouldEnd", "didEnd"}));
        EXPECT_EQ(field->text(), "");
        field->removeFromSuperview();
    }
}

TEST_F(UITextFieldExtentionTest, AHiddenFieldDimsTheWindowUntilATapOnTheVeil) {
    auto field = makeField();
    auto picker = alloc<UIView>();
    picker->initWithFrame(CGRectMake(0, 0, 375, 216));
    field->setInputView(picker);
    EXPECT_FALSE(isHiddenField(field));
    setIsHiddenField(field, true);
    EXPECT_TRUE(isHiddenField(field));

    focus(field);
    auto mask = hiddenFieldMask(field);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->superview(), window);
    EXPECT_EQ(mask->frame(), window->bounds());
    EXPECT_TRUE(mask->backgroundColor()->isEqual(UIColor::colorWithWhite(0.1, 0.4).get()));
    EXPECT_NEAR(mask->layer()->presentationValueForKeyPath("opacity").number(), 0, 1e-6);
    advance(0.125);
    EXPECT_NEAR(mask->layer()->presentationValueForKeyPath("opacity").number(), 0.5, 0.2);
    advance(0.125);
    EXPECT_EQ(mask->alpha(), 1);

    // The field covers y 100 to 144, so this tap falls on the veil below it and not on the field.
    ui.tap(CGPointMake(100, 400));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(mask->superview(), window) << "fading out";
    // Just past the 0.25 s fade, whose completion takes the veil out of the window.
    advance(0.26);
    EXPECT_EQ(mask->superview(), nullptr);

    focus(field);
    EXPECT_EQ(hiddenFieldMask(field), mask) << "made once, used again";
    EXPECT_EQ(mask->superview(), window);
    // Gives up the focus and takes it back with no time passing, so the first fade's completion is
    // still to come; the half second below lets it run while the field is focused.
    field->resignFirstResponder();
    focus(field);  // back before the fade ended
    advance(0.5);
    EXPECT_EQ(mask->superview(), window) << "the old fade does not take the veil off a focused field";
}

TEST_F(UITextFieldExtentionTest, TheVeilStaysOnlyWhileTheFieldIsFocused) {
    auto field = makeField();
    setIsHiddenField(field, true);
    auto delegate = alloc<RecordingFieldDelegate>();
    field->setDelegate(delegate);

    // A refused end keeps the editing and the veil.
    delegate->allowEnd = false;
    focus(field);
    // The delegate says no, so the hook is told that the editing did not end and starts no fade;
    // the half second that follows would have been enough to remove the veil.
    field->resignFirstResponder();
    advance(0.5);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(hiddenFieldMask(field)->superview(), window);
    delegate->allowEnd = true;
    field->resignFirstResponder();
    advance(0.5);
    EXPECT_EQ(hiddenFieldMask(field)->superview(), nullptr);

    // A focus that fails leaves no veil behind that nothing could lift.
    field->setEnabled(false);
    EXPECT_FALSE(field->becomeFirstResponder());
    // The veil made by the earlier focus is still kept with the field, so it is the missing
    // superview that shows it is down.
    EXPECT_EQ(hiddenFieldMask(field)->superview(), nullptr);

    // A plain field never dims.
    auto plain = makeField();
    focus(plain);
    EXPECT_EQ(hiddenFieldMask(plain), nullptr);
}

TEST_F(UITextFieldExtentionTest, ThePasswordEyeShowsAndHidesTheText) {
    auto field = makeField();
    field->setSecureTextEntry(true);
    field->setText("secret");
    showSecureAccessory(field);
    auto eye = std::dynamic_pointer_cast<UIButton>(field->rightView());
    ASSERT_TRUE(eye);
    EXPECT_EQ(field->rightViewMode(), UITextFieldViewModeAlways);
    EXPECT_EQ(eye->bounds().size, CGSizeMake(45, 45));
    EXPECT_EQ(eye->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_open_eye"));
    EXPECT_EQ(eye->imageForState(UIControlStateSelected), UIImage::imageNamed("icon_open_eye_orange"));
    ui.runUntilIdle();

    // The eye's selection is the reverse of the secure entry: the first tap makes the text plain
    // and the eye selected, and the second puts both back.
    check(ui.tap(eye));
    EXPECT_FALSE(field->isSecureTextEntry());
    EXPECT_TRUE(eye->isSelected());
    EXPECT_TRUE(shows("secret"));
    check(ui.tap(eye));
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_FALSE(eye->isSelected());
    EXPECT_FALSE(shows("secret"));
}

}  // namespace
