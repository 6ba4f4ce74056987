// Laying text out for a width and finding the character under a touch in the flipped drawing.

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/text/CoreText.h"
#include "platform/graphics/text/UIFont.h"
#include "tests/support/UIKitTest.h"
#include "ui/text/BWAttributedLabelUtils.h"
#include "ui/text/CoreTextLayoutRoutines.h"
#include "ui/text/NSMutableAttributedString+CTFrameRef.h"

namespace {

namespace coreTextFrames = NSMutableAttributedString_CTFrameRef;

// Lays text out with the real system font, so expectations are derived from measured metrics, not
// fixed pixel values. The view height has to match the height of the laid-out text, because the
// touch lookup flips lines by the view's height.
class CoreTextUtilitiesTest : public kelotest::UIKitTest {
protected:
    static NSAttributedStringRef text(const std::string& s) {
        return NSAttributedString::attributedStringWithString(s, {{NSFontAttributeName, UIFont::systemFontOfSize(15)}});
    }
    // A view as high as the laid-out text, as the display view is sized.
    std::shared_ptr<UIView> viewFor(const NSAttributedStringRef& string, CGFloat width) {
        return addView(CGRectMake(0, 0, width, coreTextFrames::prepareDisplayViewHeightWithWidth(string, width)));
    }
};

TEST_F(CoreTextUtilitiesTest, TheFrameHoldsTheWholeStringAtTheSuggestedHeight) {
    // Thirty full-width characters at about 15 points each: roughly six fit in a width of 100,
    // giving about five lines, safely over the three asked for below.
    auto string = text("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
    const CGFloat height = coreTextFrames::prepareDisplayViewHeightWithWidth(string, 100);
    auto frame = coreTextFrames::prepareFrameRefWithWidth(string, 100);
    ASSERT_TRUE(frame);
    EXPECT_GT(CTFrameGetLines(frame).size(), 3u);
    EXPECT_EQ(CTFrameGetVisibleStringRange(frame), CFRangeMake(0, static_cast<CFIndex>(string->length())));
    // The frame's path must use exactly the suggested height. A different height would shift the
    // line origins against a view sized by prepareDisplayViewHeightWithWidth.
    EXPECT_EQ(CGPathGetBoundingBox(CTFrameGetPath(frame)), CGRectMake(0, 0, 100, height));

    auto one = text("一");
    EXPECT_NEAR(coreTextFrames::prepareDisplayViewHeightWithWidth(one, 100), UIFont::systemFontOfSize(15)->lineHeight(), 0.5);
    auto framesetter = CTFramesetterCreateWithAttributedString(string);
    // Half the height has room for only some of the lines, so the visible range must stop before
    // the string's end.
    auto cut = coreTextFrames::createFrameWithFramesetter(framesetter, 100, height / 2);
    EXPECT_LT(CTFrameGetVisibleStringRange(cut).length, static_cast<CFIndex>(string->length()));
}

TEST_F(CoreTextUtilitiesTest, LineBoundsAreTheTypographicBoxAtTheOrigin) {
    auto line = CTLineCreateWithAttributedString(text("abc"));
    CGFloat ascent = 0, descent = 0, leading = 0;
    const double width = CTLineGetTypographicBounds(line, &ascent, &descent, &leading);
    // With a descent of 4, the box would start at y 26 and reach up to 30 plus the ascent. Leading
    // is measured but must not add to the height.
    EXPECT_EQ(lineBoundsRect(line, CGPointMake(5, 30)), CGRectMake(5, 30 - descent, width, ascent + descent));
}

TEST_F(CoreTextUtilitiesTest, TheCharacterUnderATouch) {
    auto string = text("一二三四五六七八九十一二三四五六七八九十");
    auto view = viewFor(string, 100);
    auto frame = coreTextFrames::prepareFrameRefWithWidth(string, 100);
    const auto lines = CTFrameGetLines(frame);
    ASSERT_GE(lines.size(), 2u);
    std::vector<CGPoint> origins(lines.size());
    CTFrameGetLineOrigins(frame, CFRangeMake(0, 0), origins.data());
    const CGFloat lineHeight = UIFont::systemFontOfSize(15)->lineHeight();
    // The caret offset of index 1 is the advance of the first character. The sample's ideographs
    // are equally wide, so multiples of it aim at a chosen character in a row.
    const CGFloat glyph = CTLineGetOffsetForStringIndex(lines[0], 1, nullptr);
    const CFIndex secondLineStart = CTLineGetStringRange(lines[1]).location;
    const CGFloat height = view->bounds().size.height;
    // Origins count up from the bottom while touches count down from the top. With a height of 40
    // and an origin at 24, the baseline is at 16 in the view and the touch at 14.
    const CGFloat firstRow = height - origins[0].y - 2;  // just above the first baseline
    const CGFloat secondRow = height - origins[1].y - 2;

    struct Case {
        const char* name;
        CGPoint point;
        CFIndex index;
    };
    // The quarter points avoid the middle of a character, where the nearest caret changes from one
    // index to the next. The last two points fall outside every line box, one below and one to the
    // left.
    const Case cases[] = {
        {"left half of the first character", {glyph * 0.25, firstRow}, 0},
        {"right half of the first character", {glyph * 0.75, firstRow}, 1},
        {"third character", {glyph * 2.25, firstRow}, 2},
        {"second line", {glyph * 0.25, secondRow}, secondLineStart},
        {"below the last line", {10, height + lineHeight}, -1},
        {"left of the text", {-5, firstRow}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BWAttributedLabelUtils::touchContentOffsetInView(*view, c.point, frame), c.index);
    }
}

TEST_F(CoreTextUtilitiesTest, AnEmptyStringHasNoLinesToTouch) {
    auto empty = text("");
    auto frame = coreTextFrames::prepareFrameRefWithWidth(empty, 100);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(CTFrameGetLines(frame).empty());
    auto view = addView(CGRectMake(0, 0, 100, 20));
    EXPECT_EQ(BWAttributedLabelUtils::touchContentOffsetInView(*view, CGPointMake(1, 1), frame), -1);
    // A null frame and a frame without lines leave through separate early returns, so both are
    // tried.
    EXPECT_EQ(BWAttributedLabelUtils::touchContentOffsetInView(*view, CGPointMake(1, 1), nullptr), -1);
}

}  // namespace
