// The two free-text boxes driven by typing, pasting, deleting and composing: the input view's
// counter and blank filter, and the multi-line field's maximum, emoji and leading-space rules,
// with the delegate told once per change.

#include <gtest/gtest.h>

#include "platform/foundation/text/NSString.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/text/KLMultiTextField.h"
#include "ui/text/KLTextInputView.h"

namespace {

// Listens to both boxes at once, as the text view's delegate for the input view and as the field's
// own delegate for the multi-line one, so either kind of change ends in the same list.
class TextBoxChangeRecorder : public NSObject, public UITextViewDelegate, public KLMultiTextFieldDelegate {
public:
    void textViewDidChange(const UITextViewRef& view) override { changes.push_back(view->text()); }
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef&, NSRange,
                                                                       const std::string& text) override {
        // Noted before the answer is given, so a refused text counts as asked too; that is how "#"
        // can leave the box unchanged and still have reached the delegate.
        asked.push_back(text);
        return text != refused;
    }
    void multiTextFieldDidChanged(const std::shared_ptr<KLMultiTextField>& field) override { changes.push_back(field->text()); }
    std::vector<std::string> changes;
    std::vector<std::string> asked;
    std::string refused = "#";
};

class TextBoxesTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(KLPalette::pageBackground());
        recorder = alloc<TextBoxChangeRecorder>();
    }
    static std::string counterText(const UILabel& label) {
        return label.attributedText() ? label.attributedText()->string() : std::string();
    }
    // Unlike counterText, this does not check for a missing attributed text, so the counter must
    // be filled first and the index must lie inside it.
    static UIColorRef counterColourAt(const UILabel& label, NSUInteger index) {
        return label.attributedText()->attributeAtIndex(NSForegroundColorAttributeName, index).object<UIColor>();
    }
    std::shared_ptr<TextBoxChangeRecorder> recorder;
};

TEST_F(TextBoxesTest, TheInputViewsCounterAndPlaceholder) {
    auto box = addView<KLTextInputView>(CGRectMake(15, 100, 345, 150));
    box->setPlaceHolder("说点什么吧");
    commit();
    EXPECT_EQ(counterText(*box->textNumberlabel()), "") << "empty before a maximum or a text";
    EXPECT_EQ(box->layer()->cornerRadius(), 4);
    // The text view gets 130 of the box's 150 points in height, which leaves a strip of 20 under
    // it.
    EXPECT_EQ(box->textInputView()->frame(), CGRectMake(0, 0, 345, 130));
    box->setMaxTextNumber(100);
    EXPECT_EQ(counterText(*box->textNumberlabel()), "0/100");
    // The colour changes inside the string: in "0/100" index 0 is the count and index 1 the slash,
    // where the second colour has to start.
    EXPECT_TRUE(counterColourAt(*box->textNumberlabel(), 0)->isEqual(KLPalette::accent().get()));
    EXPECT_TRUE(counterColourAt(*box->textNumberlabel(), 1)->isEqual(KLPalette::textPlaceholder().get()));

    box->setMaxTextNumber(5);
    box->setInputDelegate(recorder);
    box->becomeFirstResponder();
    // Six characters arrive as six separate edits, one more than the maximum of 5, which gives the
    // six recorded changes below.
    type("一二三四五六");
    EXPECT_EQ(box->text(), "一二三四五六") << "typing past the maximum is not stopped";
    EXPECT_EQ(counterText(*box->textNumberlabel()), "6/5");
    EXPECT_TRUE(counterColourAt(*box->textNumberlabel(), 0)->isEqual(UIColor::redColor().get()));
    EXPECT_FALSE(shows("说点什么吧"));
    EXPECT_EQ(recorder->changes.size(), 6u) << "each change passed on";
    check(ui.screenshot(kelotest::testOutputPath("ui", "text-input-view.png")));
    box->setText("");
    EXPECT_TRUE(shows("说点什么吧"));
    EXPECT_EQ(counterText(*box->textNumberlabel()), "0/5");
}

// The cases share one box and build on each other, so their order matters: 好 stays through the
// refused space, the paste makes it 好的 呀, and the deletion takes 呀 off again.
TEST_F(TextBoxesTest, TheInputViewRefusesBlanksAtEitherEnd) {
    auto box = addView<KLTextInputView>(CGRectMake(15, 100, 345, 150));
    box->setInputDelegate(recorder);
    box->becomeFirstResponder();
    struct Case {
        const char* name;
        std::function<void(platform::UIDriver&)> edit;
        std::string expected;
        // False means the box's own filter refused the text before the delegate was asked; true
        // means the question came through, whatever the delegate then said.
        bool delegateAsked;
    };
    const std::vector<Case> cases = {
        {"a first space", [](auto& d) { d.type(" "); }, "", false},
        {"a first line feed", [](auto& d) { d.type("\n"); }, "", false},
        {"a word", [](auto& d) { d.type("好"); }, "好", true},
        {"a space at the end", [](auto& d) { d.type(" "); }, "好", false},
        {"a pasted word with a blank inside, at the end", [](auto& d) { d.paste("的 呀"); }, "好的 呀", true},
        {"a refused character the filter let through", [](auto& d) { d.type("#"); }, "好的 呀", true},
        {"a deletion", [](auto& d) { d.deleteBackward(); }, "好的 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a question from an earlier case would make a later refused blank look as
        // if the delegate had been asked.
        recorder->asked.clear();
        c.edit(ui);
        EXPECT_EQ(box->text(), c.expected);
        EXPECT_EQ(!recorder->asked.empty(), c.delegateAsked);
    }
    // Blank in the middle is fine.
    box->textInputView()->setSelectedRange(NSMakeRange(1, 0));
    // The caret stands between 好 and 的 in "好的 ", so the space has text on both sides and goes in.
    type(" ");
    EXPECT_EQ(box->text(), "好 的 ");
}

TEST_F(TextBoxesTest, TheMultiLineFieldHoldsItsMaximum) {
    struct Case {
        const char* name;
        std::int64_t max;
        bool emoji;
        std::string start;
        std::function<void(platform::UIDriver&)> edit;
        std::string expected;
        // Delegate calls expected for the edit, counted even when the text ends as it began; the
        // composition gives 3, for "n", "ni" and the commit.
        int told;
    };
    // Lengths are UTF-16 units, so an emoji takes two: "ab" and three of them make 8, and with a
    // maximum of 5 only one fits, ending at 4 because a second would need 6. The long paste makes
    // 3 + 11 = 14 and is cut to 10; the composition makes 3 + 2 = 5 and is cut to 4. A maximum of
    // 0 turns off the emoji and leading-space rules along with the length.
    const std::vector<Case> cases = {
        {"the eleventh character", 10, false, "一二三四五六七八九十", [](auto& d) { d.type("多"); }, "一二三四五六七八九十", 1},
        {"an emoji not allowed", 10, false, "好的", [](auto& d) { d.type("😀"); }, "好的", 1},
        {"an emoji allowed", 500, true, "好的", [](auto& d) { d.type("😀"); }, "好的😀", 1},
        {"a leading space", 10, false, "", [](auto& d) { d.type(" "); }, "", 1},
        {"a leading space with emoji allowed", 500, true, "", [](auto& d) { d.type(" "); }, "", 1},
        {"a space after text", 10, false, "你", [](auto& d) { d.type(" "); }, "你 ", 1},
        {"a paste far over the maximum", 10, false, "一二三", [](auto& d) { d.paste("四五六七八九十百千万亿"); },
         "一二三四五六七八九十", 1},
        {"a paste of emoji cut in whole characters", 5, true, "ab", [](auto& d) { d.paste("😀😀😀"); }, "ab😀", 1},
        {"no maximum: anything goes", 0, false, "", [](auto& d) { d.paste(" 😀" + std::string(600, 'x')); },
         " 😀" + std::string(600, 'x'), 1},
        {"a composition committed over the maximum", 4, false, "一二三", [](auto& d) { d.compose({"n", "ni"}, "你好"); },
         "一二三你", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = addView<KLMultiTextField>(CGRectMake(15, 100, 345, 120));
        field->setMaxTextLength(c.max);
        field->setEmojiEnable(c.emoji);
        field->setText(c.start);
        field->setDelegate(recorder);
        // The recorder serves all the cases, so it is emptied once the field is set up and counts
        // only what the edit causes.
        recorder->changes.clear();
        ASSERT_TRUE(field->textView()->becomeFirstResponder());
        c.edit(ui);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(static_cast<int>(recorder->changes.size()), c.told) << "told once per change";
        if (c.max > 0) {
            // The count is worked out from the expected text: "ab😀" at a maximum of 5 must read
            // "4/5".
            EXPECT_EQ(field->lengthLabel()->attributedText()->string(),
                      NSString::stringWithFormat("%d/%d", NSString::length(c.expected), c.max));
        }
        EXPECT_EQ(field->lengthLabel()->isHidden(), c.max <= 0);
        field->textView()->resignFirstResponder();
        field->removeFromSuperview();
    }
}

TEST_F(TextBoxesTest, TheMultiLineFieldInCode) {
    auto field = addView<KLMultiTextField>(CGRectMake(15, 100, 345, 120));
    field->setPlaceHolder("描述一下货物");
    field->setMaxTextLength(10);
    field->setDelegate(recorder);
    commit();
    EXPECT_TRUE(shows("描述一下货物"));
    EXPECT_EQ(field->lengthLabel()->attributedText()->string(), "0/10");
    field->setText("家具");
    EXPECT_FALSE(shows("描述一下货物"));
    EXPECT_EQ(field->lengthLabel()->attributedText()->string(), "2/10");
    EXPECT_TRUE(field->lengthLabel()->attributedText()->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>()->isEqual(
        KLPalette::accent().get()));
    // Nothing has cleared the list in this test, so it would still hold a call made for the
    // setText above.
    EXPECT_TRUE(recorder->changes.empty()) << "code changes tell nobody";
    field->setText("");
    EXPECT_TRUE(shows("描述一下货物"));
    field->setFont(UIFont::systemFontOfSize(18));
    EXPECT_EQ(field->placeHolderLabel()->font()->pointSize(), 18);
    EXPECT_EQ(field->textView()->textContainerInset(), UIEdgeInsetsMake(5, 5, 5, 5));
}

TEST_F(TextBoxesTest, TheCloseButtonFadesWithTheEditing) {
    auto plain = addView<KLMultiTextField>(CGRectMake(15, 100, 345, 120));
    ASSERT_TRUE(plain->textView()->becomeFirstResponder());
    advance(1);
    EXPECT_TRUE(plain->controlButton()->isHidden()) << "off by default";
    plain->textView()->resignFirstResponder();

    auto field = addView<KLMultiTextField>(CGRectMake(15, 300, 345, 120));
    field->setKeyboardControlEnable(true);
    ASSERT_TRUE(field->textView()->becomeFirstResponder());
    EXPECT_FALSE(field->controlButton()->isHidden());
    advance(0.25);
    // The presentation value shows where the running fade is; a quarter of a second in, anything
    // from 0.3 to 0.7 passes, so the exact curve does not matter.
    EXPECT_NEAR(field->controlButton()->layer()->presentationValueForKeyPath("opacity").number(), 0.5, 0.2);
    advance(0.3);
    check(ui.tap(field->controlButton()));
    EXPECT_FALSE(field->textView()->isFirstResponder()) << "收起 closes the keyboard";
    // The focus is gone at once, but the button is hidden only when its fade is over, so isHidden
    // still reads false here.
    EXPECT_FALSE(field->controlButton()->isHidden()) << "fading out";
    advance(0.5);
    ui.runUntilIdle();
    EXPECT_TRUE(field->controlButton()->isHidden());
}

}  // namespace
