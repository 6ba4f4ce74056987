#include "platform/uikit/controls/UILabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "tests/support/UIKitTest.h"

namespace {

using LabelTest = kelotest::UIKitTest;

// The text system's own measure of a text, rounded up to half points (the screen's pixels).
CGSize measured(const std::string& text, const UIFontRef& font, CGFloat width = 0) {
    auto s = NSAttributedString::attributedStringWithString(text, {{NSFontAttributeName, Value(font)}});
    const CGRect r = s->boundingRectWithSize({width > 0 ? width : 1e7, 1e7}, NSStringDrawingUsesLineFragmentOrigin);
    return {std::ceil(r.size.width * 2 - 1e-3) / 2, std::ceil(r.size.height * 2 - 1e-3) / 2};
}

std::shared_ptr<UILabel> label(const std::string& text, const CGRect& frame = CGRectMake(0, 0, 100, 40)) {
    auto l = alloc<UILabel>();
    l->initWithFrame(frame);
    l->setText(text);
    return l;
}

TEST_F(LabelTest, FittingSizesComeFromTheTextSystem) {
    const auto font = UIFont::systemFontOfSize(17);
    const std::string text = "可洛拼车 carpool";
    auto l = label(text);
    EXPECT_EQ(l->sizeThatFits(CGSizeZero), measured(text, font));
    EXPECT_EQ(l->intrinsicContentSize(), measured(text, font));
    // One line is cut to the width; more lines wrap at it.
    const CGSize one = measured(text, font);
    EXPECT_EQ(l->sizeThatFits({60, 0}).width, 60);
    EXPECT_EQ(l->sizeThatFits({60, 0}).height, one.height);
    l->setNumberOfLines(0);
    const CGSize wrapped = l->sizeThatFits({60, 0});
    EXPECT_EQ(wrapped, measured(text, font, 60));
    EXPECT_GT(wrapped.height, one.height);
    EXPECT_LE(wrapped.width, 60);
    // A limit of two lines.
    l->setText("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
    l->setNumberOfLines(2);
    EXPECT_NEAR(l->sizeThatFits({60, 0}).height, 2 * font->lineHeight(), 0.5);
    // Multi-line labels wrap at the preferred width for their intrinsic size.
    l->setNumberOfLines(0);
    l->setPreferredMaxLayoutWidth(100);
    EXPECT_LE(l->intrinsicContentSize().width, 100);
    EXPECT_EQ(label("")->intrinsicContentSize(), CGSizeZero);
}

TEST_F(LabelTest, SizeToFitGrowsSingleLinesAndWrapsOthers) {
    const auto font = UIFont::systemFontOfSize(17);
    const std::string text = "一段比较长的文字会换行显示";
    auto l = label(text, CGRectMake(5, 6, 50, 20));
    l->sizeToFit();
    EXPECT_EQ(l->frame().origin, CGPointMake(5, 6));
    EXPECT_EQ(l->frame().size, measured(text, font));
    l->setFrame(CGRectMake(5, 6, 50, 20));
    l->setNumberOfLines(0);
    l->sizeToFit();
    EXPECT_EQ(l->frame().size, measured(text, font, 50));
}

TEST_F(LabelTest, EdgeInsetsPadTheTextButNotAnEmptyLabel) {
    const auto font = UIFont::systemFontOfSize(17);
    auto l = label("Hi");
    l->setTextEdgeInsets(UIEdgeInsetsMake(2, 5, 3, 7));
    const CGSize plain = measured("Hi", font);
    EXPECT_EQ(l->sizeThatFits(CGSizeZero), CGSizeMake(plain.width + 12, plain.height + 5));
    const CGRect r = l->textRectForBoundsLimitedToNumberOfLines(CGRectMake(10, 20, 100, 40), 1);
    EXPECT_EQ(r.origin, CGPointMake(10, 20));
    EXPECT_EQ(r.size, CGSizeMake(plain.width + 12, plain.height + 5));
    l->setText("");
    EXPECT_EQ(l->sizeThatFits(CGSizeZero), CGSizeZero);
}

TEST_F(LabelTest, TextAndAttributedTextReplaceEachOther) {
    auto l = label("plain");
    l->setTextColor(UIColor::redColor());
    auto attributed = l->attributedText();
    EXPECT_EQ(attributed->string(), "plain");
    EXPECT_EQ(attributed->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>(), UIColor::redColor());

    auto bold = UIFont::boldSystemFontOfSize(20);
    l->setAttributedText(NSAttributedString::attributedStringWithString("rich", {{NSFontAttributeName, Value(bold)}}));
    EXPECT_EQ(l->text(), "rich");
    attributed = l->attributedText();
    EXPECT_TRUE(attributed->attributeAtIndex(NSFontAttributeName, 0).object<UIFont>()->isEqual(bold.get()));
    // The label's colour fills in what the runs lack.
    EXPECT_EQ(attributed->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>(), UIColor::redColor());
    l->setText("again");
    EXPECT_EQ(l->attributedText()->attributeAtIndex(NSFontAttributeName, 0).object<UIFont>(), l->font());
}

TEST_F(LabelTest, PlainTextOfTheSameCharactersStillReplacesAttributedText) {
    auto l = label("");
    window->addSubview(l);
    const auto big = UIFont::boldSystemFontOfSize(30);
    l->setAttributedText(NSAttributedString::attributedStringWithString("拼车", {{NSFontAttributeName, Value(big)}}));
    runUntilIdle();
    const CGSize rich = l->intrinsicContentSize();
    ASSERT_FALSE(l->layer()->needsDisplay());

    l->setText("拼车");  // the same characters, now in the label's own font
    EXPECT_TRUE(l->layer()->needsDisplay());
    EXPECT_LT(l->intrinsicContentSize().height, rich.height);
    EXPECT_EQ(l->attributedText()->attributeAtIndex(NSFontAttributeName, 0).object<UIFont>(), l->font());
}

TEST_F(LabelTest, DrawsItsTextCentredVertically) {
    auto l = label("拼车", CGRectMake(0, 0, 100, 60));
    window->addSubview(l);
    auto empty = label("", CGRectMake(0, 0, 100, 60));
    window->addSubview(empty);
    runUntilIdle();
    auto image = std::dynamic_pointer_cast<CGImage>(l->layer()->contents());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(empty->layer()->contents(), nullptr);
    int top = -1, bottom = -1;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            if (image->pixel(x, y) >> 24) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    ASSERT_GE(top, 0);
    // Ink sits in the middle band: as far from the top as from the bottom, within a few pixels.
    EXPECT_NEAR(top, image->height() - 1 - bottom, 8);
    EXPECT_GT(top, 20);
}

// The rows of a label's drawn contents that hold ink, in the label's coordinates (points).
std::pair<CGFloat, CGFloat> inkRows(const UILabel& l) {
    auto image = std::dynamic_pointer_cast<CGImage>(l.layer()->contents());
    if (!image) return {-1, -1};
    const CGRect drawn = CGRectIsNull(l.layer()->displayedRect()) ? l.bounds() : l.layer()->displayedRect();
    const CGFloat scale = image->height() / drawn.size.height;
    int top = -1, bottom = -1;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            if (image->pixel(x, y) >> 24) {
                if (top < 0) top = y;
                bottom = y + 1;
                break;
            }
        }
    }
    if (top < 0) return {-1, -1};
    return {drawn.origin.y + top / scale, drawn.origin.y + bottom / scale};
}

// A line taller than its label stands over the top and bottom alike and is drawn whole, as in
// a label tall enough for it; only a label that clips cuts it.
TEST_F(LabelTest, ALineTallerThanTheLabelIsDrawnWholeAndCentred) {
    const auto font = UIFont::systemFontOfSize(20);
    auto tall = label("提现金额不能小于10元哦", CGRectMake(0, 0, 300, 60));
    auto shortOne = label("提现金额不能小于10元哦", CGRectMake(0, 100, 300, 12));
    for (const auto& l : {tall, shortOne}) {
        l->setFont(font);
        window->addSubview(l);
    }
    runUntilIdle();
    ASSERT_GT(font->lineHeight(), 12 + 10);
    const auto [tallTop, tallBottom] = inkRows(*tall);
    const auto [top, bottom] = inkRows(*shortOne);
    ASSERT_GE(tallTop, 0);
    ASSERT_GE(top, -20) << "drawn";
    EXPECT_LT(top, 0) << "over the top edge";
    EXPECT_GT(bottom, 12) << "over the bottom edge";
    EXPECT_NEAR(bottom - top, tallBottom - tallTop, 0.5) << "whole: as much ink as in a tall label";
    EXPECT_NEAR((top + bottom) / 2 - 6, (tallTop + tallBottom) / 2 - 30, 0.5) << "centred as in a tall label";
    // The text's place reads the same: centred in the bounds.
    auto drawn = shortOne->textLayoutInRect(shortOne->bounds());
    ASSERT_TRUE(drawn);
    EXPECT_NEAR(drawn->origin.y, (12 - drawn->layout->size().height) / 2, 1e-6);

    // A label of no height draws nothing; one fitting its line draws in its bounds alone.
    auto flat = label("提现", CGRectMake(0, 200, 300, 0));
    auto roomy = label("提现", CGRectMake(0, 300, 300, 40));
    window->addSubview(flat);
    window->addSubview(roomy);
    runUntilIdle();
    EXPECT_EQ(flat->layer()->contents(), nullptr);
    EXPECT_TRUE(CGRectIsNull(roomy->layer()->displayedRect()));
}

}  // namespace

namespace {

using LabelShrinkTest = kelotest::UIKitTest;

TEST_F(LabelShrinkTest, SingleLinesShrinkTheirFontToFitTheWidth) {
    const std::string text = "上海虹桥站到人民广场";
    auto l = alloc<UILabel>();
    l->initWithFrame(CGRectMake(0, 0, 100, 30));
    l->setText(text);
    const auto full = UIFont::systemFontOfSize(17);
    const CGFloat fullWidth = measured(text, full).width;
    ASSERT_GT(fullWidth, 100);
    // Off by default.
    EXPECT_EQ(l->fontForDrawingInWidth(100), l->font());

    l->setAdjustsFontSizeToFitWidth(true);
    l->setMinimumScaleFactor(0.5);
    const auto shrunk = l->fontForDrawingInWidth(100);
    EXPECT_LT(shrunk->pointSize(), 17);
    EXPECT_GE(shrunk->pointSize(), 8.5);
    EXPECT_LE(measured(text, shrunk).width, 100);
    // The largest half-point size that fits.
    EXPECT_GT(measured(text, full->fontWithSize(shrunk->pointSize() + 0.5)).width, 100);
    // Wide enough: the full font.
    EXPECT_EQ(l->fontForDrawingInWidth(fullWidth + 1), l->font());
    // Never below the minimum scale; the text is then cut as usual.
    l->setMinimumScaleFactor(0.9);
    EXPECT_DOUBLE_EQ(l->fontForDrawingInWidth(20)->pointSize(), 17 * 0.9);
    // The fitting size keeps the full font; multi-line labels never shrink.
    EXPECT_EQ(l->sizeThatFits(CGSizeZero), measured(text, full));
    l->setNumberOfLines(0);
    EXPECT_EQ(l->fontForDrawingInWidth(20), l->font());
    l->setNumberOfLines(1);
    window->addSubview(l);
    commit();  // draws with the shrunk font
}

}  // namespace

namespace {

using LabelLinesTest = kelotest::UIKitTest;

TEST_F(LabelLinesTest, LineLimitsAndBreakModesBoundTheHeight) {
    const auto font = UIFont::systemFontOfSize(17);
    const std::string text = "从浦东机场出发经过世纪大道到达人民广场再到虹桥火车站";
    const CGSize free = measured(text, font, 80);  // every line it wraps to
    ASSERT_GT(free.height, 3 * font->lineHeight());
    struct Case {
        long lines;
        NSLineBreakMode mode;
        CGFloat height;  // expected, to within a pixel
    };
    const std::vector<Case> cases = {
        {1, NSLineBreakByTruncatingTail, measured(text, font).height},
        {1, NSLineBreakByClipping, measured(text, font).height},
        {2, NSLineBreakByTruncatingTail, measured("从", font).height * 2},
        {3, NSLineBreakByTruncatingMiddle, measured("从", font).height * 3},
        {0, NSLineBreakByWordWrapping, free.height},
        {0, NSLineBreakByCharWrapping, free.height},
    };
    auto l = alloc<UILabel>();
    l->initWithFrame(CGRectMake(0, 0, 80, 200));
    l->setText(text);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << "/" << c.mode);
        l->setNumberOfLines(c.lines);
        l->setLineBreakMode(c.mode);
        const CGSize fit = l->sizeThatFits({80, 0});
        EXPECT_NEAR(fit.height, c.height, 1.0);
        EXPECT_LE(fit.width, 80);
        // The drawing rect agrees with the fitting size.
        EXPECT_EQ(l->textRectForBoundsLimitedToNumberOfLines(l->bounds(), c.lines).size, fit);
    }
    // A negative limit means no limit.
    l->setNumberOfLines(-3);
    EXPECT_EQ(l->numberOfLines(), 0);
}

}  // namespace
