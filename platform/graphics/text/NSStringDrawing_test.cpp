/*
 * Checks the NSString measuring and drawing calls against sizes worked out by hand: the expected
 * numbers take a Chinese character to be as wide as its font size, so four at 15 points make 60.
 * Heights come from the font's own lineHeight() at run time. The first tests compare bounding
 * rects, legacy sizes and attributed strings; the last draws into a bitmap context and counts
 * pixels by colour and place.
 */
#include "platform/graphics/text/NSString+Drawing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "tests/support/PlatformTest.h"

namespace {

class StringDrawingTest : public kelotest::PlatformTest {
protected:
    static ValueDictionary font(CGFloat size) { return {{NSFontAttributeName, UIFont::systemFontOfSize(size)}}; }
    static CGFloat lineHeight(CGFloat size = 15) { return UIFont::systemFontOfSize(size)->lineHeight(); }
};

TEST_F(StringDrawingTest, BoundingRectsWithAndWithoutLineFragmentOrigin) {
    const std::string text = "可洛拼车可洛拼车可洛";  // 150 pt
    const auto multi = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading;
    // Six characters fill 90 of the 100 points and a seventh would need 105, so the ten break into
    // lines of 90 and 60 points; the rect takes the wider one.
    EXPECT_EQ(NSStringDrawing::boundingRectWithSize(text, CGSizeMake(100, 1e9), multi, font(15)),
              CGRectMake(0, 0, 90, 2 * lineHeight()));
    EXPECT_EQ(NSStringDrawing::boundingRectWithSize(text, CGSizeMake(1e9, 1e9), multi, font(15)),
              CGRectMake(0, 0, 150, lineHeight()));
    // Without the option: one line on a baseline at 0.
    const CGRect single = NSStringDrawing::boundingRectWithSize(text + "\n可洛", CGSizeMake(100, 1e9), {}, font(15));
    // The second paragraph adds neither width nor height in this form, and the 100-point width
    // wraps nothing.
    EXPECT_EQ(single, CGRectMake(0, -UIFont::systemFontOfSize(15)->ascender(), 150, lineHeight()));
    // A truncating paragraph style makes each paragraph one line.
    auto style = alloc<NSMutableParagraphStyle>();
    style->setLineBreakMode(NSLineBreakByTruncatingTail);
    ValueDictionary a = font(15);
    a.set(NSParagraphStyleAttributeName, style);
    EXPECT_EQ(NSStringDrawing::boundingRectWithSize(text, CGSizeMake(100, 1e9), multi, a).size.height, lineHeight());
    EXPECT_LE(NSStringDrawing::boundingRectWithSize(text, CGSizeMake(100, 1e9), multi, a).size.width, 100);
    EXPECT_EQ(NSStringDrawing::boundingRectWithSize(text + "\n可洛", CGSizeMake(100, 1e9), multi, a).size.height,
              2 * lineHeight());
    auto context = alloc<NSStringDrawingContext>();
    // The returned rect is dropped: the call is made for the bounds it leaves in the context
    // object.
    NSStringDrawing::boundingRectWithSize(text, CGSizeMake(100, 1e9), multi, font(15), context);
    EXPECT_EQ(context->totalBounds(), CGRectMake(0, 0, 90, 2 * lineHeight()));
}

TEST_F(StringDrawingTest, SizesAndLegacyForms) {
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes("可洛拼车", font(15)), CGSizeMake(60, lineHeight()));
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes("", font(15)), CGSizeZero);
    // Missing attributes: the 12-point system font.
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes("可洛", {}), CGSizeMake(24, lineHeight(12)));
    // Legacy forms round up.
    auto f = UIFont::systemFontOfSize(15);
    EXPECT_EQ(NSStringDrawing::sizeWithFont("可洛拼车", f), CGSizeMake(60, std::ceil(lineHeight())));
    const std::string text = "可洛拼车可洛拼车可洛拼车";
    // Twelve characters make two lines of six. The height is rounded once, after both lines are
    // added; rounding line by line could give a larger number.
    EXPECT_EQ(NSStringDrawing::sizeWithFont(text, f, CGSizeMake(100, 1000)),
              CGSizeMake(90, std::ceil(2 * lineHeight())));
    // The height keeps whole lines; the last one is truncated with the mode.
    EXPECT_EQ(NSStringDrawing::sizeWithFont(text, f, CGSizeMake(100, 30), NSLineBreakByTruncatingTail).height,
              std::ceil(lineHeight()));
    EXPECT_LE(NSStringDrawing::sizeWithFontForWidth(text, f, 100, NSLineBreakByTruncatingTail).width, 100);
    // Char wrap fills lines that word wrap would leave short.
    const std::string latin = "hello world";
    const CGFloat width = NSStringDrawing::sizeWithAttributes("hello wor", font(15)).width;
    // The width holds nine characters, so char wrapping fills the first line, while word wrapping
    // ends it after "hello" and moves "world" down whole.
    EXPECT_EQ(NSStringDrawing::sizeWithFont(latin, f, CGSizeMake(width, 1000), NSLineBreakByCharWrapping).width,
              std::ceil(width));
    EXPECT_LT(NSStringDrawing::sizeWithFont(latin, f, CGSizeMake(width, 1000), NSLineBreakByWordWrapping).width,
              width);
}

TEST_F(StringDrawingTest, AttributedStringMeasuresLikeItsPieces) {
    NSMutableAttributedString s("可洛", font(15));
    s.appendAttributedString(NSAttributedString("拼车", font(20)));
    // Two characters at 15 points and two at 20 make 30 + 40; the taller font sets the line's
    // height.
    EXPECT_EQ(s.size(), CGSizeMake(30 + 40, lineHeight(20)));
    auto kern = s.mutableCopy();
    kern->addAttribute(NSKernAttributeName, 2, NSMakeRange(0, 4));
    EXPECT_GT(kern->size().width, s.size().width);
    auto offset = s.mutableCopy();
    offset->addAttribute(NSBaselineOffsetAttributeName, 1.5, NSMakeRange(0, 2));
    EXPECT_EQ(offset->size().width, s.size().width);
}

TEST_F(StringDrawingTest, DrawsIntoTheCurrentContextWithItsColour) {
    ValueDictionary a = font(15);
    a.set(NSForegroundColorAttributeName, UIColor::redColor());
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(80, 30), false, 2);
    NSStringDrawing::drawInRect("可洛拼车", CGRectMake(5, 5, 70, 25), a);
    auto image = platform::contextImage(UIGraphicsGetCurrentContext());
    UIGraphicsEndImageContext();
    int red = 0, other = 0, outside = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 160; ++x) {
            const auto p = platform::pixelAt(image, x, y);
            if (p.a == 0) continue;
            // At scale 2 the corner (5, 5) is pixel (10, 10), and four 15-point characters span
            // 120 pixels, hence x from 10 to 130. The extra 1 leaves room for a line height that
            // ends inside a pixel.
            const bool in = x >= 10 && x < 130 && y >= 10 && y < 10 + 2 * lineHeight() + 1;
            if (!in) ++outside;
            // Glyph edges are partly transparent, so they do not count as red; they count as other
            // only when green or blue exceeds red.
            if (p.a == 255 && p.r == 255 && p.g == 0 && p.b == 0) ++red; else if (p.r < p.g || p.r < p.b) ++other;
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(outside, 0);
    // Without a context nothing happens.
    NSStringDrawing::drawAtPoint("可洛", CGPointZero, a);
}

}  // namespace
