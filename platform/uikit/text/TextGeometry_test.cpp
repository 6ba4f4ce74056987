// Where text inputs say their caret and their ranges are: in the view's coordinates, where the
// text is drawn (alignment, secure bullets, a field's sideways scroll, a text view's insets).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSTextContainer.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/text/UITextView.h"
#include "tests/support/UIKitTest.h"

namespace {

// Provides a 200-point wide field with a rounded border. Expected positions are computed from its
// text rectangle plus measured string widths, not written down as pixel values.
class TextGeometryTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        field = addView<UITextField>(CGRectMake(20, 100, 200, 40));
        field->setBorderStyle(UITextBorderStyleRoundedRect);
    }
    // Measures with the field's own default attributes, so the expected widths follow whatever
    // font the field uses.
    CGFloat widthOf(const std::string& text) const {
        return NSAttributedString(text, field->defaultTextAttributes()).size().width;
    }
    // Offsets count UTF-16 units, so an emoji takes two of them.
    UITextPositionRef at(NSUInteger offset) const { return alloc<UITextPosition>(offset); }

    std::shared_ptr<UITextField> field;
};

// Takes one field through the states that shift its caret: empty under each alignment, filled,
// secure, and scrolled by a long text. The steps build on each other, so their order matters.
TEST_F(TextGeometryTest, AFieldsCaretFollowsAlignmentSecureBulletsAndTheSidewaysScroll) {
    const CGRect rect = field->textRectForBounds(field->bounds());
    const CGFloat tolerance = 0.5;
    // Empty: by the alignment.
    struct Empty {
        NSTextAlignment alignment;
        CGFloat x;
    };
    // The caret is 2 points wide, so centring it puts its left edge 1 point before the middle, and
    // right alignment puts it 2 points before the right edge.
    for (const Empty& e : std::vector<Empty>{{NSTextAlignmentLeft, rect.origin.x},
                                              {NSTextAlignmentCenter, CGRectGetMidX(rect) - 1},
                                              {NSTextAlignmentRight, CGRectGetMaxX(rect) - 2}}) {
        field->setTextAlignment(e.alignment);
        const CGRect caret = field->caretRectForPosition(field->beginningOfDocument());
        EXPECT_EQ(caret.origin.x, e.x);
        EXPECT_EQ(caret.size.width, 2);
        EXPECT_NEAR(CGRectGetMidY(caret), CGRectGetMidY(rect), tolerance);
    }
    field->setTextAlignment(NSTextAlignmentLeft);

    // The units are a = 0, b = 1, emoji = 2 and 3, c = 4. Offset 4 therefore lies just behind the
    // emoji, and the range {2, 3} below covers the emoji and "c".
    field->setText("ab😀c");
    EXPECT_NEAR(field->caretRectForPosition(at(4)).origin.x, rect.origin.x + widthOf("ab😀"), tolerance);
    // An offset beyond the text is treated as its end.
    EXPECT_EQ(field->caretRectForPosition(at(999)), field->caretRectForPosition(field->endOfDocument()));
    const CGRect word = field->firstRectForRange(UITextRange::withRange(NSMakeRange(2, 3)));
    EXPECT_NEAR(word.origin.x, rect.origin.x + widthOf("ab"), tolerance);
    EXPECT_NEAR(word.size.width, widthOf("😀c"), tolerance);
    // No range gives the null rectangle, which differs from an empty one at the origin.
    EXPECT_TRUE(CGRectIsNull(field->firstRectForRange(nullptr)));

    // Secure: one bullet per composed character before the caret.
    field->setSecureTextEntry(true);
    // Offset 4 has three characters before it, so three bullets are expected and not four: the
    // emoji's two units share one.
    EXPECT_NEAR(field->caretRectForPosition(at(4)).origin.x, rect.origin.x + widthOf("\u2022\u2022\u2022"), tolerance);
    field->setSecureTextEntry(false);

    // Editing a text wider than the field: the caret at the end stays inside it.
    ASSERT_TRUE(field->becomeFirstResponder());
    platform::KeyboardController::shared()->typeText(std::string(60, 'w'));
    // Measured against the editing rectangle because the field is now first responder, unlike in
    // the steps above.
    const CGRect editing = field->editingRectForBounds(field->bounds());
    const CGRect caret = field->caretRectForPosition(field->endOfDocument());
    EXPECT_NEAR(CGRectGetMaxX(caret), CGRectGetMaxX(editing), tolerance);
    // The start's caret is reported left of the visible area, not clamped to its edge, so the
    // rectangles do include the sideways scroll.
    EXPECT_LT(field->caretRectForPosition(field->beginningOfDocument()).origin.x, editing.origin.x)
        << "the start slid out on the left";
}

// Checks that a text view's rectangles include the insets and the line padding but not the scroll
// offset.
TEST_F(TextGeometryTest, ATextViewsRectsAreInContentCoordinatesWithItsInsets) {
    auto view = addView<UITextView>(CGRectMake(0, 200, 200, 60));
    view->setFont(UIFont::systemFontOfSize(16));
    view->setTextContainerInset(UIEdgeInsetsMake(10, 4, 10, 4));
    std::string text;
    // Each line ends in a break, so the end of the document lies on an empty thirteenth line.
    for (int i = 0; i < 12; ++i) text += "第" + std::to_string(i) + "行\n";
    view->setText(text);
    // Text starts after the left inset of 4 plus the padding the container adds at the edge of
    // each line.
    const CGFloat left = 4 + view->textContainer()->lineFragmentPadding();

    const CGRect first = view->caretRectForPosition(view->beginningOfDocument());
    EXPECT_EQ(first.origin, CGPointMake(left, 10));
    // A range over two lines: its part on the first line, one line high.
    const CGRect lines = view->firstRectForRange(UITextRange::withRange(NSMakeRange(2, 5)));
    EXPECT_EQ(lines.origin.y, 10);
    EXPECT_EQ(lines.size.height, first.size.height);
    EXPECT_GT(lines.origin.x, left);

    // Scrolling moves the view's content, not these rects.
    const CGRect end = view->caretRectForPosition(view->endOfDocument());
    // Twelve full lines lie above the last caret, and the top inset of 10 makes its y strictly
    // greater than their height.
    EXPECT_GT(end.origin.y, 12 * first.size.height);
    view->scrollRangeToVisible(NSMakeRange(platform::utf16Length(text), 0));
    EXPECT_EQ(view->caretRectForPosition(view->endOfDocument()), end);
    // The unchanged rectangle is compared with the bottom of the visible part, the content offset
    // plus the view's height, to show that the scroll did happen.
    EXPECT_LE(CGRectGetMaxY(end), view->contentOffset().y + view->bounds().size.height);
}

}  // namespace
