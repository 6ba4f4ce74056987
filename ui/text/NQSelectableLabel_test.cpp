// The selectable label: tapping ranges, highlights, web addresses found by themselves, colour
// detection, the copy menu on a press, vertical centring and no breaks inside links.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/text/NSString.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/controls/UIMenuController.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/text/NQSelectableLabel.h"

namespace {

// Every label made by label() reports into the same two lists, so a test with two such labels
// counts the taps of both together. onCharacter takes touch positions from the label's own layout,
// so the tests hold no glyph widths.
class NQSelectableLabelTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
    }
    std::shared_ptr<NQSelectableLabel> label(const CGRect& frame) {
        auto l = addView<NQSelectableLabel>(frame);
        l->setFont(UIFont::systemFontOfSize(15));
        l->setNumberOfLines(0);
        l->setSelectionHandler([this](NSRange range, const std::string& text) {
            taps.push_back(text);
            ranges.push_back(range);
        });
        return l;
    }
    // The middle of a character, in window coordinates.
    CGPoint onCharacter(NQSelectableLabel& l, NSUInteger index) const {
        // Layout coordinates start at the top of the text, not of the label. The character index
        // is passed on as a glyph index, which holds only while each character gives exactly one
        // glyph.
        auto& manager = *l.layoutManager();
        const NSRange all = manager.glyphRangeForTextContainer(l.textContainer());
        const CGRect text = manager.boundingRectForGlyphRange(all, l.textContainer());
        // The label draws short text centred, so the same shift is added here: a 120-point label
        // with 20 points of text gives (120 - 20) / 2 = 50. Text taller than the label would give
        // a negative shift, and 0 is used instead.
        const CGFloat top = std::max<CGFloat>(0, (l.bounds().size.height - text.size.height) / 2);
        const CGRect glyph = manager.boundingRectForGlyphRange(NSMakeRange(index, 1), l.textContainer());
        return l.convertPointToView(CGPointMake(CGRectGetMidX(glyph), CGRectGetMidY(glyph) + top), window.get());
    }
    std::vector<std::string> taps;
    std::vector<NSRange> ranges;
};

// A line limit set after the label was made holds for drawing as for measuring: a text of two
// lines under a limit of three is drawn whole, not cut after its first line.
TEST_F(NQSelectableLabelTest, ALineLimitSetLaterIsDrawnAsMeasured) {
    // Built without label(), which would lift the limit to 0 lines; here the label starts with
    // UILabel's limit of one line and gets 3 afterwards.
    auto l = addView<NQSelectableLabel>(CGRectMake(20, 100, 200, 20));
    l->setFont(UIFont::systemFontOfSize(15));
    l->setNumberOfLines(3);
    l->setText("周六上午从天安门出发去北京西站坐车去保定，有顺路的朋友吗？");
    const CGSize fit = l->sizeThatFits(CGSizeMake(200, 10000));
    EXPECT_GT(fit.height, 2 * UIFont::systemFontOfSize(15)->lineHeight() - 1) << "two lines or more";
    l->setFrame(CGRectMake(20, 100, 200, fit.height));
    commit();
    // Reaching the text's length means that no line was dropped from the container; glyphs and
    // characters can be compared because they pair one to one in this text.
    const NSRange drawn = l->layoutManager()->glyphRangeForTextContainer(l->textContainer());
    EXPECT_EQ(drawn.location + drawn.length, l->textStorage()->length());
}

TEST_F(NQSelectableLabelTest, RangesAreTappedAndHighlightedOnlyWithAColour) {
    auto l = label(CGRectMake(20, 100, 335, 40));
    l->setText("#拼车# 今天有人一起吗");
    // Indexes in this text: 0 to 3 are "#拼车#", 4 is the space, 5 and 6 are "今天", and the rest is
    // plain.
    l->setSelectableRangeHightlightedBackgroundColor(NSMakeRange(0, 4), KLPalette::separator());
    l->setSelectableRange(NSMakeRange(5, 2));
    commit();

    auto finger = fingers.down(onCharacter(*l, 1));
    commit();
    EXPECT_EQ(l->selectedRange(), NSMakeRange(0, 4));
    EXPECT_TRUE(l->textStorage()->attributeAtIndex(NSBackgroundColorAttributeName, 1).object<UIColor>());
    check(ui.screenshot(kelotest::testOutputPath("ui", "selectable-label-highlight.png")));
    const CGPoint at = onCharacter(*l, 1);
    auto screen = platform::Renderer::screenImage(2);
    bool tinted = false;
    // The image has two pixels per point. The column lies 3 points left of the character's middle
    // and runs from 8 points above to 8 below, so y = 120 reads rows 224 to 256. One hit is
    // enough, as the character's strokes can cover some of the background.
    for (int dy = -8; dy <= 8 && !tinted; ++dy) {
        const auto p = platform::pixelAt(screen, static_cast<int>(at.x * 2) - 6, static_cast<int>((at.y + dy) * 2));
        tinted = p.r == 236 && p.g == 236 && p.b == 236;
    }
    EXPECT_TRUE(tinted) << "the highlight colour behind the range";
    fingers.up(finger);
    commit();
    EXPECT_EQ(taps, std::vector<std::string>{"#拼车#"});
    EXPECT_EQ(l->selectedRange().length, 0u);
    EXPECT_TRUE(l->textStorage()->attributeAtIndex(NSBackgroundColorAttributeName, 1).isNil()) << "cleared";

    finger = fingers.down(onCharacter(*l, 6));
    commit();
    EXPECT_TRUE(l->textStorage()->attributeAtIndex(NSBackgroundColorAttributeName, 6).isNil()) << "no colour, no highlight";
    fingers.up(finger);
    EXPECT_EQ(taps.back(), "今天");

    // A finger that moved calls nothing.
    finger = fingers.down(onCharacter(*l, 1));
    const CGPoint p = onCharacter(*l, 1);
    // One point sideways stays on the same character, so it is the movement itself, not leaving
    // the range, that stops the handler.
    fingers.move(finger, CGPointMake(p.x + 1, p.y));
    fingers.up(finger);
    EXPECT_EQ(taps.size(), 2u);
    EXPECT_EQ(l->selectedRange().length, 0u);

    ui.tap(onCharacter(*l, 9));
    EXPECT_EQ(taps.size(), 2u) << "plain text";
}

TEST_F(NQSelectableLabelTest, WebAddressesAreColouredAndSelectable) {
    auto l = label(CGRectMake(20, 100, 335, 80));
    // The first address starts at index 2 and is 20 units long, the bare www name fills 25 to 35,
    // and the last address starts at 40. Its upper-case scheme and port, and the query of the
    // first, must neither prevent a match nor cut it short.
    auto text = NSAttributedString::attributedStringWithString("看 http://kelo.cn/a?b=1 和 www.kelo.cn 以及 HTTPS://X.CN:8080/p");
    l->setAttributedText(text);
    commit();
    ASSERT_EQ(l->selectableRanges().size(), 2u) << "an address without a scheme is not found";
    EXPECT_EQ(l->selectableRanges()[0]->range(), NSMakeRange(2, 20));
    EXPECT_FALSE(l->selectableRanges()[0]->color());
    auto colour = l->textStorage()->attributeAtIndex(NSForegroundColorAttributeName, 5).object<UIColor>();
    ASSERT_TRUE(colour);
    EXPECT_TRUE(colour->isEqual(KLPalette::rgb(107, 136, 170).get()));
    ui.tap(onCharacter(*l, 40));
    EXPECT_EQ(taps, std::vector<std::string>{"HTTPS://X.CN:8080/p"});

    // The same address set twice: two equal ranges, the first answers.
    l->setAttributedText(text);
    EXPECT_EQ(l->selectableRanges().size(), 4u);
    EXPECT_EQ(l->rangeValueAtRange(NSMakeRange(2, 20)), l->selectableRanges()[0]);
}

TEST_F(NQSelectableLabelTest, ColourRunsBecomeSelectableUnlessSkipped) {
    auto l = label(CGRectMake(20, 100, 335, 40));
    auto text = NSMutableAttributedString::attributedStringWithString("小王 回复 小李：好的");
    // The four runs cover all 11 characters: the two names in the accent colour, the words between
    // and after them in grey.
    text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::accent()), NSMakeRange(0, 2));
    text->addAttribute(NSForegroundColorAttributeName, Value(UIColor::colorWithWhite(0.2, 1)), NSMakeRange(2, 4));
    text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::accent()), NSMakeRange(6, 2));
    text->addAttribute(NSForegroundColorAttributeName, Value(UIColor::colorWithWhite(0.2, 1)), NSMakeRange(8, 3));
    l->setAttributedText(text);
    l->setAutomaticDetectionBackgroundHighlightColor(KLPalette::separator());
    // The same grey given in another way: 0.2 × 255 = 51. If the two did not compare as equal,
    // detection would find four ranges instead of two.
    l->setSkipColorForAutomaticDetection(KLPalette::rgb(51, 51, 51));  // grey 0.2 in RGB
    l->setAutomaticForegroundColorDetectionEnabled(true);
    ASSERT_EQ(l->detectedSelectableRanges().size(), 2u);
    EXPECT_EQ(l->detectedSelectableRanges()[0]->range(), NSMakeRange(0, 2));
    EXPECT_EQ(l->detectedSelectableRanges()[1]->range(), NSMakeRange(6, 2));
    EXPECT_TRUE(l->detectedSelectableRanges()[1]->color()->isEqual(KLPalette::separator().get()));
    commit();
    ui.tap(onCharacter(*l, 7));
    EXPECT_EQ(taps, std::vector<std::string>{"小李"});
    l->setAutomaticForegroundColorDetectionEnabled(false);
    EXPECT_TRUE(l->detectedSelectableRanges().empty());
}

TEST_F(NQSelectableLabelTest, APressShowsTheCopyMenuAndAnyMenuHidingTurnsLabelsWhite) {
    auto post = label(CGRectMake(20, 100, 335, 40));
    post->setText("周末去郊游，有顺路的朋友吗");
    post->setSelectableRangeHightlightedBackgroundColor(NSMakeRange(0, 2), KLPalette::separator());
    post->setCopyable(true);
    auto other = label(CGRectMake(20, 200, 335, 40));
    other->setText("另一条");
    // Red makes the change to white visible at the end; this label is neither copyable nor
    // touched.
    other->setBackgroundColor(UIColor::redColor());
    commit();

    // A short tap on a range still calls the handler.
    ui.tap(onCharacter(*post, 0));
    EXPECT_EQ(taps, std::vector<std::string>{"周末"});
    EXPECT_FALSE(UIMenuController::sharedMenuController()->isMenuVisible());

    // The menu comes after a 0.2 s press, not before.
    auto finger = fingers.down(onCharacter(*post, 1));
    // The two steps sit on either side of the limit: 0.19 s is short of 0.2 s, and 0.02 s more
    // makes 0.21 s.
    advance(0.19);
    EXPECT_FALSE(UIMenuController::sharedMenuController()->isMenuVisible());
    advance(0.02);
    EXPECT_TRUE(UIMenuController::sharedMenuController()->isMenuVisible());
    EXPECT_EQ(ui.menuItems(), std::vector<std::string>{"拷贝"});
    EXPECT_TRUE(post->backgroundColor()->isEqual(KLPalette::pageBackground().get()));
    fingers.up(finger);
    EXPECT_EQ(taps.size(), 1u) << "no handler after the press";
    EXPECT_EQ(post->selectedRange(), NSMakeRange(0, 2)) << "the selection stays while the menu is up";

    // Choosing the item copies and hides the menu, and that hiding is what turns both labels
    // white. The press was on a two-character range, yet the whole text is copied.
    check(ui.tapMenuItem("拷贝"));
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "周末去郊游，有顺路的朋友吗") << "the whole text";
    EXPECT_TRUE(post->backgroundColor()->isEqual(UIColor::whiteColor().get()));
    EXPECT_TRUE(other->backgroundColor()->isEqual(UIColor::whiteColor().get())) << "every label hears any menu hide";
}

TEST_F(NQSelectableLabelTest, ShortTextIsCentredAndTouchesFollowTheOffset) {
    auto l = label(CGRectMake(20, 100, 335, 120));
    l->setText("一行 文字");
    l->setSelectableRange(NSMakeRange(3, 2));
    commit();
    const NSRange all = l->layoutManager()->glyphRangeForTextContainer(l->textContainer());
    const CGRect text = l->layoutManager()->boundingRectForGlyphRange(all, l->textContainer());
    const CGFloat top = (120 - text.size.height) / 2;
    EXPECT_GT(top, 40);
    const CGPoint middle = onCharacter(*l, 3);
    EXPECT_NEAR(middle.y, 100 + 60, text.size.height / 2);
    ui.tap(middle);
    EXPECT_EQ(taps, std::vector<std::string>{"文字"});
    // This is 5 points below the label's top, where the text would lie if touches were mapped
    // without the shift.
    ui.tap(CGPointMake(middle.x, 105));
    EXPECT_EQ(taps.size(), 1u) << "above the centred text is no text";

    // Measuring works on the container that also serves drawing and touches, so its size must be
    // put back afterwards.
    const CGRect fit = l->textRectForBoundsLimitedToNumberOfLines(CGRectMake(0, 0, 335, 120), 0);
    EXPECT_EQ(fit.size.height, std::ceil(text.size.height));
    EXPECT_EQ(l->textContainer()->size(), CGSizeMake(335, 120)) << "restored after measuring";
}

TEST_F(NQSelectableLabelTest, NoLineBreaksInsideALink) {
    auto l = label(CGRectMake(0, 100, 120, 200));
    auto text = NSMutableAttributedString::attributedStringWithString("aaaa bbbbbbb link text words here");
    // The link covers 13 to 27, the words "link text words"; 28 is the space after it.
    text->addAttribute(NSLinkAttributeName, Value("http://kelo.cn"), NSMakeRange(13, 15));
    l->setAttributedText(text);
    commit();
    // A break before 14 would split off the link's first character, and one before 28 is refused
    // as well. 13 stays free, so the link can move to a new line as a whole.
    for (NSUInteger i = 14; i <= 28; ++i) {
        EXPECT_EQ(l->layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(*l->layoutManager(), i), false) << i;
    }
    EXPECT_EQ(l->layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(*l->layoutManager(), 13), true);
    EXPECT_EQ(l->layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(*l->layoutManager(), 5), true);
    // Where the lines break: never between 13 and 28.
    l->layoutManager()->enumerateLineFragmentsForGlyphRange(
        l->layoutManager()->glyphRangeForTextContainer(l->textContainer()),
        [](CGRect, CGRect, const NSTextContainerRef&, NSRange glyphs, bool&) {
            // A line's first glyph shows where the break before it fell: 13 or 29 may start a
            // line, 14 to 28 may not.
            EXPECT_FALSE(glyphs.location > 13 && glyphs.location <= 28) << glyphs.location;
        });
}

}  // namespace
