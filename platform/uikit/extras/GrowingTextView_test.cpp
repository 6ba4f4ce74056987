/*
 * Drives the growing input through setText and the shared keyboard, checking its height, inner
 * scrolling, placeholder and delegate calls. A recorder acts as the delegate and keeps what it
 * heard in order, so a test can clear the list, make one change and compare. Expected heights come
 * from the view's own minHeight and maxHeight, so the tests don't depend on the exact metrics of a
 * font.
 */
#include "platform/uikit/extras/GrowingTextView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/KeyboardController.h"
#include "tests/support/UIKitTest.h"

namespace {

// What the delegate heard: "will 36>55", "did 55", "change <text>", and the composition state
// it read while asked about an edit.
class GrowingRecorder : public NSObject, public GrowingTextViewDelegate {
public:
    std::optional<bool> growingTextViewShouldChangeTextInRangeReplacementText(const std::shared_ptr<GrowingTextView>& view,
                                                                             NSRange, const std::string& text) override {
        // Captured at the moment of the question, since the composition may be over by the time
        // the test looks.
        composingWhenAsked.push_back(view->hasMarkedText());
        // Refuses the return key alone; nullopt gives no decision of its own on other edits.
        if (text == "\n") return false;
        return std::nullopt;
    }
    void growingTextViewDidChange(const std::shared_ptr<GrowingTextView>& view) override {
        calls.push_back("change " + view->text());
    }
    void growingTextViewWillChangeHeightFromTo(const std::shared_ptr<GrowingTextView>&, CGFloat from, CGFloat to) override {
        // The casts drop fractions, so 36.8 is written as 36. Expected strings have to be built
        // with the same cast.
        calls.push_back("will " + std::to_string(static_cast<int>(from)) + ">" + std::to_string(static_cast<int>(to)));
    }
    void growingTextViewDidChangeHeight(const std::shared_ptr<GrowingTextView>&, CGFloat height) override {
        calls.push_back("did " + std::to_string(static_cast<int>(height)));
    }
    std::vector<std::string> calls;
    std::vector<bool> composingWhenAsked;
};

class GrowingTextViewTest : public kelotest::UIKitTest {
protected:
    std::shared_ptr<GrowingTextView> makeInput() {
        auto input = addView<GrowingTextView>(CGRectMake(50, 100, 200, 30));
        input->setContentInset(UIEdgeInsetsMake(0, 5, 0, 5));
        input->setFont(UIFont::systemFontOfSize(16));
        input->setMinNumberOfLines(1);
        input->setMaxNumberOfLines(3);
        input->setPlaceholder("说点什么呢");
        // Set last, so the height changes made while configuring the input are not recorded.
        input->setDelegate(recorder);
        return input;
    }
    // The fixture owns the recorder; the input holds its delegate weakly and would not keep it
    // alive.
    std::shared_ptr<GrowingRecorder> recorder = alloc<GrowingRecorder>();
};

TEST_F(GrowingTextViewTest, GrowsLineByLineUpToTheMaximumThenScrolls) {
    auto input = makeInput();
    const CGFloat one = input->minHeight();
    ASSERT_GT(input->maxHeight(), one);
    // The top and bottom insets are 0 here, so the view's height equals the line limit itself.
    EXPECT_EQ(input->frame().size.height, one);
    EXPECT_FALSE(input->internalTextView()->isScrollEnabled());

    recorder->calls.clear();
    input->setText("一\n二");
    const CGFloat two = input->frame().size.height;
    EXPECT_GT(two, one);
    EXPECT_LT(two, input->maxHeight());
    // One growth makes three calls: will, did, then change, because setText refits the height
    // before it reports the text.
    ASSERT_EQ(recorder->calls.size(), 3u);
    EXPECT_EQ(recorder->calls[0], "will " + std::to_string(static_cast<int>(one)) + ">" + std::to_string(static_cast<int>(two)));
    EXPECT_EQ(recorder->calls[2], "change 一\n二");

    input->setText("一\n二\n三");
    EXPECT_EQ(input->frame().size.height, input->maxHeight());
    // Exactly at the maximum the text still fits; scrolling needs a fitted height above it.
    EXPECT_FALSE(input->internalTextView()->isScrollEnabled());
    // A fourth line keeps the maximum height; the inner view scrolls from now on.
    recorder->calls.clear();
    input->setText("一\n二\n三\n四");
    EXPECT_EQ(input->frame().size.height, input->maxHeight());
    EXPECT_TRUE(input->internalTextView()->isScrollEnabled());
    // The height is unchanged, so refreshHeight returns before either height call and the text
    // change alone is heard.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"change 一\n二\n三\n四"}));
    // Back to empty: one line again.
    input->setText("");
    EXPECT_EQ(input->frame().size.height, one);
    EXPECT_FALSE(input->internalTextView()->isScrollEnabled());
}

TEST_F(GrowingTextViewTest, InsetsPlaceTheInnerViewAndAddToTheHeight) {
    auto input = makeInput();
    input->setContentInset(UIEdgeInsetsMake(3, 5, 4, 5));
    // The top and bottom insets add 3 + 4 = 7 to the one-line height.
    EXPECT_EQ(input->frame().size.height, input->minHeight() + 7);
    const CGRect inner = input->internalTextView()->frame();
    EXPECT_EQ(inner.origin.x, 5);
    EXPECT_EQ(inner.origin.y, 3);
    // 200 wide less 5 on each side.
    EXPECT_EQ(inner.size.width, 190);
    EXPECT_EQ(inner.size.height, input->minHeight());
    // Its inner text view never claims a first baseline.
    EXPECT_FALSE(input->internalTextView()->firstBaselineOffsetFromTop().has_value());
}

TEST_F(GrowingTextViewTest, PlaceholderShowsOnlyWhileEmptyAndNotComposing) {
    auto input = makeInput();
    EXPECT_TRUE(input->isPlaceholderShown());
    EXPECT_EQ(input->placeholderLabel()->text(), "说点什么呢");
    // The input needs focus first, so that the keyboard's edits below go to it.
    input->becomeFirstResponder();
    auto keyboard = platform::KeyboardController::shared();
    keyboard->setMarkedText("ni");
    // Text still being composed is enough to hide the placeholder, before anything is committed.
    EXPECT_FALSE(input->isPlaceholderShown());
    keyboard->commitMarkedText("你");
    EXPECT_FALSE(input->isPlaceholderShown());
    // Removes the one committed character, which leaves the text empty again.
    keyboard->deleteBackward();
    EXPECT_TRUE(input->isPlaceholderShown());
    input->resignFirstResponder();
}

TEST_F(GrowingTextViewTest, TypedEditsAskTheDelegateWhichReadsTheComposition) {
    auto input = makeInput();
    input->setReturnKeyType(UIReturnKeySend);
    EXPECT_EQ(input->internalTextView()->returnKeyType(), UIReturnKeySend);
    ASSERT_TRUE(input->becomeFirstResponder());
    EXPECT_TRUE(input->isInputFirstResponder());
    auto keyboard = platform::KeyboardController::shared();
    keyboard->typeText("a");
    keyboard->setMarkedText("b");
    keyboard->commitMarkedText("好");
    // Typing, marking and committing each ask the delegate once.
    ASSERT_EQ(recorder->composingWhenAsked.size(), 3u);
    EXPECT_FALSE(recorder->composingWhenAsked[0]);
    // "b" is still marked when the delegate is asked about the commit that replaces it, whereas
    // nothing was being composed when "a" was typed.
    EXPECT_TRUE(recorder->composingWhenAsked[2]);
    // The delegate refuses the return key: no line break enters.
    keyboard->pressReturn();
    // The committed character took the place of the marked "b", and the refused return added
    // nothing.
    EXPECT_EQ(input->text(), "a好");
    input->resignFirstResponder();
    EXPECT_FALSE(input->isInputFirstResponder());
}

}  // namespace
