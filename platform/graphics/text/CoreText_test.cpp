/*
 * Checks the Core Text functions by laying out short strings and comparing ranges, origins, widths
 * and drawn pixels with numbers worked out by hand. The usual path runs from an attributed string
 * to a framesetter, then to a frame and its lines, or straight to a line and its runs. Most
 * expectations rest on one fact: a Chinese character is as wide as the font size, so at 15 points
 * six of them fill 90 of 100 points. Ranges count UTF-16 units of the whole source string, even
 * when only part of it is laid out.
 */
#include "platform/graphics/text/CoreText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "tests/support/PlatformTest.h"

namespace {

class CoreTextTest : public kelotest::PlatformTest {
protected:
    // The default of 15 sets the widths that the tests expect, so changing it would move the line
    // breaks in nearly every test here.
    static NSMutableAttributedStringRef text(const std::string& s, CGFloat size = 15) {
        return NSMutableAttributedString::attributedStringWithString(s, {{kCTFontAttributeName, CTFontCreateWithName("PingFangSC-Regular", size)}});
    }
    // Measured from the system font although the text uses PingFangSC-Regular; the expectations
    // hold only while both have the same line metrics.
    static CGFloat lineHeight(CGFloat size = 15) { return UIFont::systemFontOfSize(size)->lineHeight(); }
};

TEST_F(CoreTextTest, FramesetterSuggestsWhatTheFrameShows) {
    auto s = text("可洛拼车可洛拼车可洛拼车");  // 180 pt
    auto fs = CTFramesetterCreateWithAttributedString(s);
    // Twelve characters of 15 points need 180, and a width of 100 takes six per line, so the text
    // wraps into two full lines.
    CFRange fit;
    const CGSize size = CTFramesetterSuggestFrameSizeWithConstraints(fs, CFRangeMake(0, 0), nullptr,
                                                                     CGSizeMake(100, 100000), &fit);
    // The width is that of the widest line, 6 * 15 = 90, and not the 100 that was offered.
    EXPECT_EQ(size, CGSizeMake(90, 2 * lineHeight()));
    EXPECT_EQ(fit, CFRangeMake(0, 12));
    // Only the lines that fit the height, and the range that fits.
    CTFramesetterSuggestFrameSizeWithConstraints(fs, CFRangeMake(0, 0), nullptr, CGSizeMake(100, lineHeight()), &fit);
    // A height of exactly one line still admits that line, so the fit ends after its six
    // characters.
    EXPECT_EQ(fit, CFRangeMake(0, 6));
    // A sub-range keeps its indices.
    CTFramesetterSuggestFrameSizeWithConstraints(fs, CFRangeMake(4, 3), nullptr, CGSizeMake(100, 1000), &fit);
    // The location stays 4 and does not restart at 0, although only three characters were laid
    // out.
    EXPECT_EQ(fit, CFRangeMake(4, 3));
    // The same numbers as NSString measuring.
    const CGRect bounding = s->boundingRectWithSize(CGSizeMake(100, 100000), NSStringDrawingUsesLineFragmentOrigin);
    EXPECT_EQ(bounding.size, size);
    EXPECT_EQ(CTFramesetterCreateWithAttributedString(nullptr), nullptr);
    EXPECT_EQ(CTFramesetterSuggestFrameSizeWithConstraints(nullptr, {}, nullptr, CGSizeMake(1, 1), &fit), CGSizeZero);
}

TEST_F(CoreTextTest, FrameLinesRangesAndBottomUpOrigins) {
    // Eight characters, the break at index 8 and two more characters make 11 units. The first
    // paragraph wraps after six, which gives three lines.
    auto s = text("可洛拼车可洛拼车\n可洛");
    auto fs = CTFramesetterCreateWithAttributedString(s);
    // The path starts at (10, 20) so that the origins checked below show they are relative to the
    // box: x is 0 and y counts from the box's own bottom.
    auto frame = CTFramesetterCreateFrame(fs, CFRangeMake(0, 0), CGPathCreateWithRect(CGRectMake(10, 20, 100, 200), nullptr),
                                          nullptr);
    ASSERT_TRUE(frame);
    auto lines = CTFrameGetLines(frame);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(CTLineGetStringRange(lines[0]), CFRangeMake(0, 6));
    EXPECT_EQ(CTLineGetStringRange(lines[1]), CFRangeMake(6, 3));  // with the break
    EXPECT_EQ(CTLineGetStringRange(lines[2]), CFRangeMake(9, 2));
    EXPECT_EQ(CTFrameGetVisibleStringRange(frame), CFRangeMake(0, 11));
    EXPECT_EQ(CTFrameGetStringRange(frame), CFRangeMake(0, 11));
    std::vector<CGPoint> origins(3);
    CTFrameGetLineOrigins(frame, CFRangeMake(0, 0), origins.data());
    // Leading starts at -1 so that reading 0 afterwards proves the call wrote it.
    CGFloat ascent = 0, descent = 0, leading = -1;
    const double width = CTLineGetTypographicBounds(lines[0], &ascent, &descent, &leading);
    EXPECT_DOUBLE_EQ(width, 90);
    EXPECT_DOUBLE_EQ(ascent, UIFont::systemFontOfSize(15)->ascender());
    // UIFont gives the descender as a negative number, while Core Text reports descent as
    // positive.
    EXPECT_DOUBLE_EQ(descent, -UIFont::systemFontOfSize(15)->descender());
    EXPECT_EQ(leading, 0);
    // y up from the bottom of the box: the first baseline is an ascent below the top.
    EXPECT_DOUBLE_EQ(origins[0].x, 0);
    EXPECT_DOUBLE_EQ(origins[0].y, 200 - ascent);
    EXPECT_DOUBLE_EQ(origins[0].y - origins[1].y, lineHeight());
    EXPECT_DOUBLE_EQ(origins[1].y - origins[2].y, lineHeight());
    // A box that holds two lines shows two.
    auto small = CTFramesetterCreateFrame(fs, CFRangeMake(0, 0),
                                          CGPathCreateWithRect(CGRectMake(0, 0, 100, 2.5 * lineHeight()), nullptr), nullptr);
    EXPECT_EQ(CTFrameGetLines(small).size(), 2u);
    // The half line of spare height shows nothing, so the visible range stops after the second
    // line: 6 characters plus 3, counting the break.
    EXPECT_EQ(CTFrameGetVisibleStringRange(small), CFRangeMake(0, 9));
    // A frame of a sub-range reports indices of the whole string.
    auto part = CTFramesetterCreateFrame(fs, CFRangeMake(9, 2), CGPathCreateWithRect(CGRectMake(0, 0, 100, 100), nullptr),
                                         nullptr);
    EXPECT_EQ(CTLineGetStringRange(CTFrameGetLines(part)[0]), CFRangeMake(9, 2));
    EXPECT_EQ(CTFramesetterCreateFrame(fs, {}, nullptr, nullptr), nullptr);
}

TEST_F(CoreTextTest, StringIndexAndOffsetRoundTrip) {
    // The units are a = 0, b = 1, the Chinese character = 2, the emoji = 3 and 4, and c = 5, which
    // makes six in all.
    auto s = text("ab可😀c");
    auto line = CTLineCreateWithAttributedString(s);
    ASSERT_TRUE(line);
    EXPECT_EQ(CTLineGetStringRange(line), CFRangeMake(0, 6));
    // Index 4 is left out because it falls inside the emoji's pair: its offset equals that of
    // index 3, so it cannot come back as 4.
    for (CFIndex i : {0, 1, 2, 3, 5, 6}) {
        const CGFloat x = CTLineGetOffsetForStringIndex(line, i, nullptr);
        EXPECT_EQ(CTLineGetStringIndexForPosition(line, CGPointMake(x, 0)), i) << i;
    }
    // Inside the surrogate pair: the pair's start.
    EXPECT_DOUBLE_EQ(CTLineGetOffsetForStringIndex(line, 4, nullptr), CTLineGetOffsetForStringIndex(line, 3, nullptr));
    EXPECT_EQ(CTLineGetStringIndexForPosition(line, CGPointMake(-10, 0)), 0);
    // Positions beyond either end settle on the nearest caret, 0 or 6, instead of failing.
    EXPECT_EQ(CTLineGetStringIndexForPosition(line, CGPointMake(1000, 0)), 6);
    EXPECT_EQ(CTLineGetStringIndexForPosition(nullptr, CGPointZero), kCFNotFound);
}

TEST_F(CoreTextTest, RunsFollowAttributeChanges) {
    auto s = text("ab可洛cd");
    s->addAttribute(kCTForegroundColorAttributeName, CGColorCreateGenericRGB(1, 0, 0, 1), NSMakeRange(2, 2));
    // The colour covers 2 to 3 and the underline 3 to 5. They overlap at 3 only, so runs break at
    // 2, 3 and 4: plain, coloured, both, underlined.
    s->addAttribute(kCTUnderlineStyleAttributeName, kCTUnderlineStyleSingle, NSMakeRange(3, 3));
    auto line = CTLineCreateWithAttributedString(s);
    auto runs = CTLineGetGlyphRuns(line);
    ASSERT_EQ(runs.size(), 4u);
    const std::vector<CFRange> expected = {{0, 2}, {2, 1}, {3, 1}, {4, 2}};
    // Sums the widths of the runs passed so far. Each run must start exactly where the previous
    // one ended, and the total must equal the line's width.
    CGFloat x = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(CTRunGetStringRange(runs[i]), expected[i]);
        EXPECT_EQ(CTRunGetGlyphCount(runs[i]), expected[i].length);
        // The call is not told the buffer's size, and a length of 0 asks for every glyph, so there
        // must be room for one point per character.
        std::vector<CGPoint> positions(static_cast<std::size_t>(expected[i].length));
        CTRunGetPositions(runs[i], CFRangeMake(0, 0), positions.data());
        EXPECT_DOUBLE_EQ(positions[0].x, x);
        EXPECT_DOUBLE_EQ(positions[0].x, CTLineGetOffsetForStringIndex(line, expected[i].location, nullptr));
        x += CTRunGetTypographicBounds(runs[i], CFRangeMake(0, 0), nullptr, nullptr, nullptr);
    }
    EXPECT_DOUBLE_EQ(x, CTLineGetTypographicBounds(line, nullptr, nullptr, nullptr));
    EXPECT_TRUE(CTRunGetAttributes(runs[1])[kCTForegroundColorAttributeName].object<CGColor>());
    EXPECT_EQ(CTRunGetAttributes(runs[2])[kCTUnderlineStyleAttributeName], Value(1));
    CGFloat ascent = 0;
    EXPECT_DOUBLE_EQ(CTRunGetTypographicBounds(runs[1], CFRangeMake(0, 1), &ascent, nullptr, nullptr), 15);
    EXPECT_DOUBLE_EQ(ascent, UIFont::systemFontOfSize(15)->ascender());
}

// At 30 points this is taller than the ascent of the 15 point text, so the box decides the ascent
// of the whole line.
CGFloat boxAscent(void*) { return 30; }
CGFloat boxDescent(void*) { return 5; }
CGFloat boxWidth(void*) { return 40; }
// The count is shared by the whole program, so the test using it sets it to 0 first.
int deallocations = 0;
void boxDealloc(void*) { ++deallocations; }

TEST_F(CoreTextTest, RunDelegatesReserveInlineBoxes) {
    deallocations = 0;
    {
        CTRunDelegateCallbacks callbacks;
        callbacks.getAscent = boxAscent;
        callbacks.getDescent = boxDescent;
        callbacks.getWidth = boxWidth;
        callbacks.dealloc = boxDealloc;
        // Declared before the delegate, which keeps only its address, so it outlives the delegate
        // when the block ends.
        int refCon = 7;
        auto delegate = CTRunDelegateCreate(&callbacks, &refCon);
        ASSERT_TRUE(delegate);
        EXPECT_EQ(CTRunDelegateGetRefCon(delegate), &refCon);
        // The three escaped bytes form a single character at index 1, the one whose place the box
        // takes.
        auto s = text("可\xEF\xBF\xBC洛");
        s->addAttribute(kCTRunDelegateAttributeName, delegate, NSMakeRange(1, 1));
        auto line = CTLineCreateWithAttributedString(s);
        CGFloat ascent = 0, descent = 0;
        EXPECT_DOUBLE_EQ(CTLineGetTypographicBounds(line, &ascent, &descent, nullptr), 15 + 40 + 15);
        EXPECT_DOUBLE_EQ(ascent, 30);
        auto runs = CTLineGetGlyphRuns(line);
        // The delegate is set on the middle character only, which splits the line into text, box
        // and text.
        ASSERT_EQ(runs.size(), 3u);
        CGFloat runAscent = 0, runDescent = 0;
        EXPECT_DOUBLE_EQ(CTRunGetTypographicBounds(runs[1], CFRangeMake(0, 0), &runAscent, &runDescent, nullptr), 40);
        EXPECT_EQ(runAscent, 30);
        EXPECT_EQ(runDescent, 5);
        // The copy still carries the dealloc callback, so the final count of 1 also shows that a
        // refused delegate never calls it.
        CTRunDelegateCallbacks wrongVersion = callbacks;
        wrongVersion.version = 99;
        EXPECT_EQ(CTRunDelegateCreate(&wrongVersion, nullptr), nullptr);
        // A cached layout could keep the string's attributes, and with them the delegate, alive
        // after the block; the count below would then still be 0.
        platform::clearTextLayoutCache();
    }
    EXPECT_EQ(deallocations, 1);
}

TEST_F(CoreTextTest, ParagraphStylesFromSettings) {
    const CTTextAlignment alignment = kCTTextAlignmentCenter;
    const CTLineBreakMode mode = kCTLineBreakByCharWrapping;
    const CGFloat spacing = 8;
    const CGFloat paragraph = 3;
    // Each setting holds only a pointer and a size, so the values above must be named variables
    // that live until the style is made.
    const CTParagraphStyleSetting settings[] = {
        {kCTParagraphStyleSpecifierLineBreakMode, sizeof mode, &mode},
        {kCTParagraphStyleSpecifierAlignment, sizeof alignment, &alignment},
        {kCTParagraphStyleSpecifierParagraphSpacing, sizeof paragraph, &paragraph},
        {kCTParagraphStyleSpecifierLineSpacingAdjustment, sizeof spacing, &spacing},
        {kCTParagraphStyleSpecifierMaximumLineSpacing, sizeof spacing, &spacing},
        {kCTParagraphStyleSpecifierMinimumLineSpacing, sizeof spacing, &spacing},
        {kCTParagraphStyleSpecifierHeadIndent, 1, &spacing},  // wrong size: skipped
    };
    auto style = CTParagraphStyleCreate(settings, std::size(settings));
    EXPECT_EQ(style->alignment(), NSTextAlignmentCenter);
    EXPECT_EQ(style->lineBreakMode(), NSLineBreakByCharWrapping);
    // Minimum and maximum are both 8, which leaves 8 as the only spacing the adjustment can give.
    EXPECT_EQ(style->lineSpacing(), 8);
    EXPECT_EQ(style->paragraphSpacing(), 3);
    EXPECT_EQ(style->headIndent(), 0);
    std::uint8_t readAlignment = 99;
    EXPECT_TRUE(CTParagraphStyleGetValueForSpecifier(style, kCTParagraphStyleSpecifierAlignment, 1, &readAlignment));
    EXPECT_EQ(readAlignment, kCTTextAlignmentCenter);
    CGFloat readSpacing = 0;
    EXPECT_TRUE(CTParagraphStyleGetValueForSpecifier(style, kCTParagraphStyleSpecifierMaximumLineSpacing,
                                                     sizeof readSpacing, &readSpacing));
    EXPECT_EQ(readSpacing, 8);
    // The size must match the type exactly: alignment takes one byte, so even a larger buffer is
    // refused.
    EXPECT_FALSE(CTParagraphStyleGetValueForSpecifier(style, kCTParagraphStyleSpecifierAlignment, 8, &readSpacing));
    // A view-layer style reads back in Core Text numbering.
    auto plain = alloc<NSMutableParagraphStyle>();
    plain->setAlignment(NSTextAlignmentRight);
    EXPECT_TRUE(CTParagraphStyleGetValueForSpecifier(plain, kCTParagraphStyleSpecifierAlignment, 1, &readAlignment));
    EXPECT_EQ(readAlignment, kCTTextAlignmentRight);

    // The style lays the text out: centred lines, 8 points apart.
    auto s = text("可洛拼车可洛拼车");
    s->addAttribute(kCTParagraphStyleAttributeName, style, NSMakeRange(0, s->length()));
    auto frame = CTFramesetterCreateFrame(CTFramesetterCreateWithAttributedString(s), {},
                                          CGPathCreateWithRect(CGRectMake(0, 0, 100, 500), nullptr), nullptr);
    // Eight characters wrap as six and two, so there are two origins, and the empty range below
    // asks for all of them.
    std::vector<CGPoint> origins(2);
    CTFrameGetLineOrigins(frame, {}, origins.data());
    EXPECT_DOUBLE_EQ(origins[0].x, 5);  // (100 - 90) / 2
    EXPECT_DOUBLE_EQ(origins[0].y - origins[1].y, lineHeight() + 8);
}

TEST_F(CoreTextTest, FontsWithTraitsAndDescriptors) {
    auto font = CTFontCreateWithName("PingFangSC-Regular", 14);
    EXPECT_EQ(CTFontGetSymbolicTraits(font), 0u);
    // Size 0 keeps the 14 points of the source font. The mask names the traits to change and the
    // value gives their new state.
    auto bold = CTFontCreateCopyWithSymbolicTraits(font, 0, nullptr, kCTFontBoldTrait, kCTFontBoldTrait);
    ASSERT_TRUE(bold);
    EXPECT_EQ(CTFontGetSymbolicTraits(bold), kCTFontBoldTrait);
    EXPECT_EQ(CTFontCopyPostScriptName(bold), "PingFangSC-Semibold");
    EXPECT_EQ(CTFontGetSize(bold), 14);
    // Bold is in the mask but not in the value, so it is cleared.
    auto plainAgain = CTFontCreateCopyWithSymbolicTraits(bold, 16, nullptr, 0, kCTFontBoldTrait);
    EXPECT_EQ(CTFontGetSymbolicTraits(plainAgain), 0u);
    EXPECT_EQ(CTFontGetSize(plainAgain), 16);
    EXPECT_EQ(CTFontCreateCopyWithSymbolicTraits(nullptr, 0, nullptr, 0, 0), nullptr);
    EXPECT_DOUBLE_EQ(CTFontGetAscent(font) + CTFontGetDescent(font) + CTFontGetLeading(font),
                     UIFont::systemFontOfSize(14)->lineHeight());

    ValueDictionary traits{{kCTFontSymbolicTrait, static_cast<int>(kCTFontBoldTrait | kCTFontItalicTrait)}};
    auto descriptor = CTFontDescriptorCreateWithAttributes(
        {{kCTFontFamilyNameAttribute, "Helvetica"}, {kCTFontTraitsAttribute, traits}});
    // With no font name given, the family and the traits alone pick the font.
    auto fromFamily = CTFontCreateWithFontDescriptor(descriptor, 13);
    EXPECT_EQ(CTFontCopyFamilyName(fromFamily), "Helvetica");
    EXPECT_EQ(CTFontGetSymbolicTraits(fromFamily), kCTFontBoldTrait | kCTFontItalicTrait);
    // Italic is reported as a trait, but the face is the plain bold one.
    EXPECT_EQ(fromFamily->face(), platform::PinnedFace::Bold);
    EXPECT_EQ(CTFontDescriptorCreateWithAttributes({}), nullptr);
}

TEST_F(CoreTextTest, FramesDrawUprightInAFlippedContext) {
    // A view-layer context flipped to y up, as Core Text callers do.
    auto c = platform::makeImageContext(CGSizeMake(120, 40), false, 2);
    ASSERT_TRUE(c);
    // The move has to come before the flip. Together they send y to 40 - y, so 0 lands on the
    // bottom edge; in the other order everything would fall outside the image.
    CGContextTranslateCTM(c, 0, 40);
    CGContextScaleCTM(c, 1, -1);
    auto s = text("可洛");
    auto frame = CTFramesetterCreateFrame(CTFramesetterCreateWithAttributedString(s), {},
                                          CGPathCreateWithRect(CGRectMake(0, 0, 120, 40), nullptr), nullptr);
    CTFrameDraw(frame, c);
    auto image = platform::contextImage(c);
    // Ink only in the top line band (y down in the image): the first line sits at the top.
    const int band = static_cast<int>(std::ceil(lineHeight() * 2));
    // The image has two pixels per point, so it measures 240 by 80, and two characters of 15
    // points span 60 pixels.
    int inside = 0, outside = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 240; ++x) {
            if (platform::pixelAt(image, x, y).a == 0) continue;
            (y < band && x < 60 ? inside : outside)++;
        }
    }
    // A blank image would pass the check for stray ink, so this one makes sure that something was
    // drawn.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

}  // namespace
