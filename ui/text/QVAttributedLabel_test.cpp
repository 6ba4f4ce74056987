// The attributed label: its text, the links of three origins and their precedence, link
// styling bits, taps and drags, touches passing through, the layout rectangle options, inline
// images in their glyph boxes and the highlight of the link under the finger.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSDataDetector.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/controls/UIButton.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/text/NSAttributedString+TextAttributes.h"
#include "ui/text/NSTextCheckingResult+ExtendedURL.h"
#include "ui/text/QVAttributedLabel.h"

namespace {

namespace attrs = NSAttributedString_TextAttributes;
namespace styles = NSMutableAttributedString_TextStyleModifiers;

// Stands in as the label's delegate. It logs the range of each link it is asked about and answers
// with the follow flag, so a test can tell a link that was hit but declined from one that was
// never hit.
class LinkRecorder : public NSObject, public QVAttributedLabelDelegate {
public:
    std::optional<bool> attributedLabelShouldFollowLink(const std::shared_ptr<QVAttributedLabel>&,
                                                        const NSTextCheckingResult& link) override {
        // Logged before the answer, so a declined link leaves an entry as well.
        asked.push_back(link.range());
        return follow;
    }
    std::optional<UIColorRef> attributedLabelColorForLinkUnderlineStyle(const std::shared_ptr<QVAttributedLabel>&,
                                                                        const NSTextCheckingResult&,
                                                                        std::uint32_t& style) override {
        // Returning no colour leaves the style argument as it came in; it is written solely
        // together with a colour.
        if (!recolour) return std::nullopt;
        style = 0x30000;  // bold, no underline
        return UIColor::greenColor();
    }
    // Grows by one per question, so its size tells how many touches ended as a hit on a link.
    std::vector<NSRange> asked;
    // Starts as false, so a test that just counts questions opens no URL.
    bool follow = false;
    bool recolour = false;
};

// Gives the tests a label in the driver's window and the geometry to aim at single characters.
// Character positions come from the label's own Core Text frame, so the taps and pixel checks
// follow the real layout instead of fixed coordinates.
class QVAttributedLabelTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
    }
    // Builds a label without a line limit and commits it at once. What a test sets afterwards,
    // such as a delegate, comes after this first commit, so link styling that depends on it has to
    // be recomputed.
    std::shared_ptr<QVAttributedLabel> label(const CGRect& frame, const std::string& text) {
        auto l = addView<QVAttributedLabel>(frame);
        l->setFont(UIFont::systemFontOfSize(15));
        l->setNumberOfLines(0);
        l->setText(text);
        commit();
        return l;
    }
    // A point on the middle of a character, in the label's coordinates.
    static CGPoint pointOnCharacter(QVAttributedLabel& l, NSUInteger index) {
        // The result is dropped; the call is made for its layout, without which textFrame() could
        // not be relied on below.
        l.linkAtPoint(CGPointZero);  // lays the frame out
        const auto lines = CTFrameGetLines(l.textFrame());
        std::vector<CGPoint> origins(lines.size());
        CTFrameGetLineOrigins(l.textFrame(), CFRangeMake(0, 0), origins.data());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const CFRange r = CTLineGetStringRange(lines[i]);
            // A line covers the half-open range from location to location + length, so the first
            // character of the next line is not taken for the end of this one.
            if (static_cast<CFIndex>(index) < r.location || static_cast<CFIndex>(index) >= r.location + r.length) continue;
            CGFloat ascent = 0, descent = 0;
            CTLineGetTypographicBounds(lines[i], &ascent, &descent, nullptr);
            // The offsets before and after the character are its left and right edges; their mean
            // is its middle.
            const CGFloat x0 = CTLineGetOffsetForStringIndex(lines[i], static_cast<CFIndex>(index), nullptr);
            const CGFloat x1 = CTLineGetOffsetForStringIndex(lines[i], static_cast<CFIndex>(index) + 1, nullptr);
            // Core Text measures upwards from the bottom. The middle of a line lies (ascent -
            // descent) / 2 above its baseline: with ascent 12 and descent 4 the line spans -4 to
            // 12, so its middle is at 4.
            const CGFloat yUp = l.drawingRect().origin.y + origins[i].y + (ascent - descent) / 2;
            // Subtracting from the height turns the upward y into the view's downward y.
            return CGPointMake(origins[i].x + (x0 + x1) / 2, l.bounds().size.height - yUp);
        }
        // Reached when no line holds the index; the point lies outside the label's bounds, so it
        // hits no character.
        return CGPointMake(-1, -1);
    }
    CGPoint onScreen(QVAttributedLabel& l, CGPoint p) const { return l.convertPointToView(p, window.get()); }
    // Takes points and reads pixels, so the image must have been rendered at scale 2. For example
    // x = 4.3 becomes 8.6 and reads column 8.
    static platform::PixelRGBA pixel(const CGImageRef& image, CGFloat x, CGFloat y) {
        return platform::pixelAt(image, static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
    }
};

TEST_F(QVAttributedLabelTest, TextLineEndsAreUnifiedAndTrimmedAndTheDefaults) {
    // The CR LF pair becomes one line feed, and the space and line feed at the end go, which
    // leaves three characters.
    auto l = label(CGRectMake(20, 100, 300, 200), "a\r\nb \n");
    EXPECT_EQ(l->text(), "a\nb");
    EXPECT_EQ(l->attributedText()->string(), "a\nb");
    EXPECT_EQ(l->accessibilityLabel(), "a\nb");
    // Forces the layout, so that the frame read next belongs to this text.
    l->linkAtPoint(CGPointZero);
    EXPECT_EQ(CTFrameGetLines(l->textFrame()).size(), 2u) << "two lines";
    EXPECT_TRUE(l->linkColor()->isEqual(UIColor::blueColor().get()));
    EXPECT_TRUE(l->highlightedLinkColor()->isEqual(UIColor::colorWithWhite(0.4, 0.3).get()));
    EXPECT_EQ(l->linkUnderlineStyle(), 1u);
    // The mask is 2048 for phone numbers plus 32 for links; without a dialler the phone bit is
    // absent, as checked at the end.
    EXPECT_EQ(l->automaticallyAddLinksForType(), 2080u) << "the device can dial";
    EXPECT_TRUE(l->onlyCatchTouchesOnLinks());
    EXPECT_TRUE(l->isUserInteractionEnabled());
    EXPECT_EQ(l->contentMode(), UIViewContentModeRedraw);
    // Compares pointers, not contents: asking twice for the same mask must give the same detector
    // object. An empty mask gives none.
    EXPECT_EQ(l->linksDataDetector(), QVAttributedLabel::sharedDataDetectorForTypes(2080)) << "shared per mask";
    EXPECT_EQ(QVAttributedLabel::sharedDataDetectorForTypes(0), nullptr);

    // Set before the second label is created, because the check is on the mask a new label starts
    // with.
    platform::setCanOpenURLScheme("tel", false);
    auto noDialler = addView<QVAttributedLabel>(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(noDialler->automaticallyAddLinksForType(), 32u) << "links only";
}

TEST_F(QVAttributedLabelTest, APhoneNumberIsStyledAndATapOffersTheCall) {
    auto root = kelotest::makePlainNavigation();
    window->setRootViewController(root);
    ui.settle();
    auto l = label(CGRectMake(20, 200, 335, 60), "客服电话 138 0013 8000 欢迎来电");
    ui.settle();
    const auto& styled = l->attributedTextWithLinks();
    ASSERT_TRUE(styled);
    NSRange range;
    // The call also reports through range how far the colour runs, which shows that the styling
    // covers the number exactly.
    auto colour = attrs::textColorAtIndex(*styled, 6, &range);
    ASSERT_TRUE(colour);
    EXPECT_TRUE(colour->isEqual(UIColor::blueColor().get()));
    // Four characters and a space come before the number, so it starts at 5; its 11 digits and 2
    // inner spaces make 13.
    EXPECT_EQ(range, NSMakeRange(5, 13));
    EXPECT_TRUE(attrs::textIsUnderlinedAtIndex(*styled, 6));
    EXPECT_FALSE(attrs::textIsUnderlinedAtIndex(*styled, 1));
    auto link = l->linkAtCharacterIndex(8);
    ASSERT_TRUE(link);
    // The spaces inside the number are dropped from the URL. The URL handed to the system further
    // down has the form with two slashes.
    EXPECT_EQ(NSTextCheckingResult_ExtendedURL::extendedURL(*link)->absoluteString(), "tel:13800138000");

    // Clears the log of opened URLs, so the comparison after the tap sees this call alone.
    platform::resetSystemOpenedURLs();
    ui.tap(onScreen(*l, pointOnCharacter(*l, 9)));
    ui.settle();
    EXPECT_TRUE(shows("打电话")) << "the call sheet asks before dialling";
    tap("打电话");
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"tel://13800138000"});
    ui.settle();
    EXPECT_FALSE(shows("打电话")) << "the sheet closes after the call";
}

// Overlaps the three origins of a link in one text and asks for the winner by character index. The
// index ruler below counts characters, and a Chinese character counts as one.
TEST_F(QVAttributedLabelTest, LinkPrecedenceAttributeOverDetectorOverCustom) {
    //                   0         1         2         3
    //                   0123456789012345678901234567890123456
    auto text = NSMutableAttributedString::attributedStringWithString("看 http://a.cn 和 http://b.cn 和 小王 的");
    styles::setLinkRange(*text, NSURL::URLWithString("http://attribute.cn"), NSMakeRange(2, 4));
    auto l = addView<QVAttributedLabel>(CGRectMake(0, 100, 375, 40));
    l->setAttributedText(text);
    l->addCustomLinkInRange(NSURL::URLWithString("http://custom-over-detected.cn"), NSMakeRange(16, 11));
    // Covers the two characters at 30 and 31, where the detector finds nothing, so the custom link
    // comes through.
    l->addCustomLinkInRange(NSURL::URLWithString("kelorusomi://user?cid=9"), NSMakeRange(30, 2));
    struct Case {
        NSUInteger index;
        const char* url;  // nullptr: no link
    };
    // Index 3 lies under the attribute, 8 in the detected remainder, 20 under both detector and
    // custom link, 31 under the custom link alone. Index 29 is the space just before the custom
    // link and guards its lower edge.
    const Case cases[] = {
        {3, "http://attribute.cn"}, {8, "http://a.cn"}, {20, "http://b.cn"}, {31, "kelorusomi://user?cid=9"},
        {0, nullptr},           {29, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto link = l->linkAtCharacterIndex(c.index);
        if (!c.url) {
            EXPECT_FALSE(link);
            continue;
        }
        ASSERT_TRUE(link);
        EXPECT_EQ(NSTextCheckingResult_ExtendedURL::extendedURL(*link)->absoluteString(), c.url);
    }
    // A new text takes the custom links away.
    l->setText("看 小王 的");
    EXPECT_TRUE(l->customLinks().empty());
}

// The low bits of the style choose the underline and 0x30000 holds the weight. Both weight bits
// together give bold, one of them alone takes bold away, and neither leaves the weight of the text
// as it is.
TEST_F(QVAttributedLabelTest, UnderlineAndBoldBitsOfTheLinkStyle) {
    struct Case {
        const char* name;
        std::uint32_t style;
        bool underlineLinks;  // applied last through setUnderlineLinks
        bool apply;
        bool underlined;
        bool bold;
    };
    // The last two rows go through the switch: NO turns 0x30001 into bold without underline, while
    // YES on 0x10000 adds an underline and still leaves the link not bold.
    const Case cases[] = {
        {"single underline, weight left", 1, false, false, true, true},
        {"underline and bold", 0x30001, false, false, true, true},
        {"underline, not bold", 0x10001, false, false, true, false},
        {"not bold, no underline", 0x20000, false, false, false, false},
        {"nothing", 0, false, false, false, true},
        {"setUnderlineLinks NO keeps the bold bits", 0x30001, false, true, false, true},
        {"setUnderlineLinks YES", 0x10000, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = addView<QVAttributedLabel>(CGRectMake(0, 100, 375, 40));
        // The text starts out bold, so a style that removes the weight shows up on the link, while
        // the unchanged characters around it stay bold.
        l->setFont(UIFont::boldSystemFontOfSize(15));
        l->setText("打开 http://kelo.cn 看看");
        l->setLinkUnderlineStyle(c.style);
        // Must come after setLinkUnderlineStyle, since the switch is meant to change the underline
        // part of the style already set.
        if (c.apply) l->setUnderlineLinks(c.underlineLinks);
        // Builds the styled copy now; the checks read that copy and not the stored text.
        l->recomputeLinksInTextIfNeeded();
        const auto& styled = l->attributedTextWithLinks();
        EXPECT_EQ(attrs::textIsUnderlinedAtIndex(*styled, 5), c.underlined);
        EXPECT_EQ(attrs::textIsBoldAtIndex(*styled, 5), c.bold);
        EXPECT_TRUE(attrs::textIsBoldAtIndex(*styled, 0)) << "plain text untouched";
        EXPECT_FALSE(attrs::textIsUnderlinedAtIndex(*styled, 0));
        // Each case has its own label at the same place, so the finished one is taken away before
        // the next is added.
        l->removeFromSuperview();
    }
}

TEST_F(QVAttributedLabelTest, TheDelegateChoosesColoursAndMayDecline) {
    auto l = label(CGRectMake(20, 200, 335, 40), "详情 http://kelo.cn/a 查看");
    auto delegate = alloc<LinkRecorder>();
    delegate->recolour = true;
    l->setDelegate(delegate);
    // The label was committed before it had a delegate, so its links have to be marked for another
    // pass before the delegate's colour can show.
    l->setNeedsRecomputeLinksInText();
    l->recomputeLinksInTextIfNeeded();
    EXPECT_TRUE(attrs::textColorAtIndex(*l->attributedTextWithLinks(), 5)->isEqual(UIColor::greenColor().get()));
    EXPECT_FALSE(attrs::textIsUnderlinedAtIndex(*l->attributedTextWithLinks(), 5));
    // The font is the regular system font, so the bold here comes from the 0x30000 the delegate
    // wrote into the style.
    EXPECT_TRUE(attrs::textIsBoldAtIndex(*l->attributedTextWithLinks(), 5));
    commit();

    platform::resetSystemOpenedURLs();
    ui.tap(onScreen(*l, pointOnCharacter(*l, 8)));
    EXPECT_EQ(delegate->asked, std::vector<NSRange>{NSMakeRange(3, 16)});
    EXPECT_TRUE(platform::systemOpenedURLs().empty()) << "declined";
    // The same tap now opens the web address at once, with the delegate's consent as the one thing
    // that changed.
    delegate->follow = true;
    ui.tap(onScreen(*l, pointOnCharacter(*l, 8)));
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"http://kelo.cn/a"});
}

// The link takes characters 0 to 20, then come a space and the plain text from 22 on. The delegate
// is asked when a touch ends on the link it began on, so the number of questions tells the drags
// apart.
TEST_F(QVAttributedLabelTest, ADragFollowsOnlyWhenItEndsOnTheSameLink) {
    auto l = label(CGRectMake(20, 200, 335, 40), "http://kelo.cn/abcdef 普通文字普通文字");
    auto delegate = alloc<LinkRecorder>();
    l->setDelegate(delegate);
    const CGPoint onLink = onScreen(*l, pointOnCharacter(*l, 5));
    // 12 points sideways onto the link still, then onto plain text.
    ui.drag(onLink, CGPointMake(onLink.x + 12, onLink.y));
    EXPECT_EQ(delegate->asked.size(), 1u) << "ends on the same link";
    const CGPoint plain = onScreen(*l, pointOnCharacter(*l, 23));
    // Starts and ends on plain text: character 23 is about 15 points wide, so 12 points to the
    // left from its middle lands in character 22.
    ui.drag(plain, CGPointMake(plain.x - 12, plain.y));
    const CGPoint linkEnd = onScreen(*l, pointOnCharacter(*l, 20));
    // Starts on the last character of the link and moves 24 points, past the space and into the
    // plain text.
    ui.drag(linkEnd, CGPointMake(linkEnd.x + 24, linkEnd.y));
    EXPECT_EQ(delegate->asked.size(), 1u) << "a drag ending on plain text opens nothing";
    // Leaving the link must also clear the active link, or its highlight would stay behind.
    EXPECT_FALSE(l->activeLink());
}

// Puts a button under the label and counts its taps, which shows whether the label took a touch or
// let it fall through.
TEST_F(QVAttributedLabelTest, TouchesAwayFromLinksPassThrough) {
    int behind = 0;
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    // Reaches 20 points beyond the label on its left, right, top and bottom, so a touch that
    // passes through the label lands on the button.
    button->setFrame(CGRectMake(0, 180, 375, 80));
    button->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++behind; }, UIControlEventTouchUpInside);
    // Added before the label, so that the label lies on top and gets the first chance at a touch.
    window->addSubview(button);
    auto l = label(CGRectMake(20, 200, 335, 40), "普通文字 http://kelo.cn");
    ui.tap(onScreen(*l, pointOnCharacter(*l, 1)));
    EXPECT_EQ(behind, 1) << "plain text lets the tap through";
    ui.tap(onScreen(*l, pointOnCharacter(*l, 8)));
    EXPECT_EQ(behind, 1) << "a link keeps it";
    // With the option off the label takes touches on plain text too, so the count stays at 1 for
    // the same point that raised it before.
    l->setOnlyCatchTouchesOnLinks(false);
    ui.tap(onScreen(*l, pointOnCharacter(*l, 1)));
    EXPECT_EQ(behind, 1);
}

TEST_F(QVAttributedLabelTest, TheLayoutRectangleOptions) {
    auto probe = addView<QVAttributedLabel>(CGRectMake(0, 0, 200, 10));
    probe->setFont(UIFont::systemFontOfSize(15));
    probe->setText("一行字");
    // Measures the same text, font and width directly with Core Text. Rounding up gives a label
    // height that surely holds the line, whatever the font's metrics are.
    const CGFloat height = std::ceil(CTFramesetterSuggestFrameSizeWithConstraints(
                                         CTFramesetterCreateWithAttributedString(probe->attributedText()), CFRangeMake(0, 0),
                                         nullptr, CGSizeMake(200, 1000), nullptr)
                                         .height);
    auto exact = label(CGRectMake(0, 100, 200, height), "一行字");
    exact->setExtendBottomToFit(true);
    exact->linkAtPoint(CGPointZero);
    // The rectangle has its y axis pointing up, so an origin of -10 with 10 more height adds room
    // below the bottom edge and leaves the top where it was.
    EXPECT_EQ(exact->drawingRect(), CGRectMake(0, -10, 200, height + 10)) << "10 more even when it fits";

    auto tall = label(CGRectMake(0, 300, 200, 100), "一行字");
    tall->setCenterVertically(true);
    tall->linkAtPoint(CGPointZero);
    // A negative origin moves the text down. With a text height of 18, for instance, 82 points are
    // free and the origin is -41; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(tall->drawingRect().origin.y, -(100 - height) / 2, 1) << "moved down by half the room";
    const auto size = tall->sizeThatFits(CGSizeMake(200, 0));
    EXPECT_EQ(size.height, std::floor(size.height)) << "whole points";
    tall->setAttributedText(nullptr);
    // Without a text the size is zero, whatever width is offered.
    EXPECT_EQ(tall->sizeThatFits(CGSizeMake(200, 0)), CGSizeZero);
}

// The label keeps two texts, the stored one and the copy with styled links. Setting a colour or an
// alignment changes the first at once, and the second catches up when the links are recomputed.
TEST_F(QVAttributedLabelTest, PlainPropertiesRestyleTheStoredTextOnly) {
    auto l = label(CGRectMake(0, 100, 300, 40), "看看 http://kelo.cn");
    l->recomputeLinksInTextIfNeeded();
    l->setTextColor(UIColor::redColor());
    EXPECT_TRUE(attrs::textColorAtIndex(*l->attributedText(), 0)->isEqual(UIColor::redColor().get()));
    // The colour setter does not ask for a new pass by itself, which is why the test has to mark
    // the links further down.
    EXPECT_FALSE(l->needsRecomputeLinksInText());
    EXPECT_TRUE(attrs::textColorAtIndex(*l->attributedTextWithLinks(), 0)->isEqual(UIColor::blackColor().get()))
        << "the drawn copy follows later";
    l->setTextAlignment(NSTextAlignmentCenter);
    EXPECT_EQ(attrs::textAlignmentAtIndex(*l->attributedText(), 0), kCTTextAlignmentCenter);
    l->setNeedsRecomputeLinksInText();
    l->recomputeLinksInTextIfNeeded();
    EXPECT_TRUE(attrs::textColorAtIndex(*l->attributedTextWithLinks(), 0)->isEqual(UIColor::redColor().get()));
}

TEST_F(QVAttributedLabelTest, TheLinkColourComesFromTheAppearance) {
    // Registered before the label exists, so that the label picks the colour up without a call to
    // its own setter.
    UIAppearance<QVAttributedLabel>::appearance().set("linkColor", &QVAttributedLabel::setLinkColor, UIColor::orangeColor());
    auto l = label(CGRectMake(0, 100, 300, 40), "看看 http://kelo.cn");
    l->recomputeLinksInTextIfNeeded();
    EXPECT_TRUE(l->linkColor()->isEqual(UIColor::orangeColor().get()));
    EXPECT_TRUE(attrs::textColorAtIndex(*l->attributedTextWithLinks(), 5)->isEqual(UIColor::orangeColor().get()));
    // The appearance is shared by all labels, so the orange would carry over to labels made later
    // if it were left in place.
    platform::resetAppearance();
}

TEST_F(QVAttributedLabelTest, ImageRecordsFromTheImageAttribute) {
    // The literal is split before cd because a hex escape takes in all hex digits that follow;
    // unsplit, c and d would become part of the last byte. The three marks stand at 2, 3 and 4.
    auto text = NSMutableAttributedString::attributedStringWithString("ab\xEF\xBF\xBC\xEF\xBF\xBC\xEF\xBF\xBC" "cd");
    text->addAttribute(kQVEmoitAttributeName, Value("icon_open_eye|20"), NSMakeRange(0, 2));
    // One attribute over three characters gives three records, one per character with its own
    // index. The two letters above, marked with a value of two parts, give none.
    text->addAttribute(kQVEmoitAttributeName, Value("icon_open_eye|20|13"), NSMakeRange(2, 3));
    auto l = addView<QVAttributedLabel>(CGRectMake(0, 100, 300, 40));
    l->setAttributedText(text);
    commit();
    using R = QVAttributedLabel::ImageRecord;
    EXPECT_EQ(l->images(), (std::vector<R>{{"icon_open_eye", "20", "13", 2}, {"icon_open_eye", "20", "13", 3},
                                           {"icon_open_eye", "20", "13", 4}}));
}

TEST_F(QVAttributedLabelTest, InlineImagesInTheirGlyphBoxesAndMissingOnesSkipped) {
    // Three image characters in one run (one delegate) and one whose image does not exist.
    static CTRunDelegateCallbacks box = [] {
        // Reserves a box 20 points wide that rises 13 points above the baseline and has nothing
        // below it, matching the 20 and 13 in the image attributes.
        CTRunDelegateCallbacks c;
        c.getAscent = [](void*) -> CGFloat { return 13; };
        c.getDescent = [](void*) -> CGFloat { return 0; };
        c.getWidth = [](void*) -> CGFloat { return 20; };
        return c;
    }();
    auto delegate = CTRunDelegateCreate(&box, nullptr);
    const std::string mark = "\xEF\xBF\xBC";
    // The marks stand at 1 to 3 and at 5, with ordinary characters at 0, 4 and 6. The pixel checks
    // below use these indexes.
    auto text = NSMutableAttributedString::attributedStringWithString("前" + mark + mark + mark + "中" + mark + "后");
    styles::setFont(*text, UIFont::systemFontOfSize(15));
    text->addAttribute(kCTRunDelegateAttributeName, Value(delegate), NSMakeRange(1, 3));
    text->addAttribute(kCTRunDelegateAttributeName, Value(delegate), NSMakeRange(5, 1));
    text->addAttribute(kQVEmoitAttributeName, Value("map_line_blue|20|13"), NSMakeRange(1, 3));
    text->addAttribute(kQVEmoitAttributeName, Value("no_such_image|20|13"), NSMakeRange(5, 1));
    auto l = addView<QVAttributedLabel>(CGRectMake(20, 100, 300, 40));
    l->setAttributedText(text);
    commit();
    ui.settle();
    check(ui.screenshot(kelotest::testOutputPath("ui", "attributed-label-images.png")));
    // Draws the label by itself, without the window behind it, so that places where nothing is
    // drawn have alpha 0. Scale 2 is what pixel() expects.
    auto image = platform::Renderer::viewImage(l, 2);
    const auto lines = CTFrameGetLines(l->textFrame());
    ASSERT_EQ(lines.size(), 1u);
    CGPoint origin;
    CTFrameGetLineOrigins(l->textFrame(), CFRangeMake(0, 1), &origin);
    // Adds the upward offsets of the rectangle and the line, then takes the sum from the label's
    // height of 40.
    const CGFloat baseline = 40 - (l->drawingRect().origin.y + origin.y);  // in the label, y down
    for (NSUInteger i : {1u, 2u, 3u}) {
        SCOPED_TRACE(i);
        const CGFloat x = origin.x + CTLineGetOffsetForStringIndex(lines[0], static_cast<CFIndex>(i), nullptr);
        // 4 points in and 10 up lies well within a box of 20 by 13.
        const auto inside = pixel(image, x + 4, baseline - 10);
        // A solid blue artwork, so any point of the box shows it.
        EXPECT_GT(inside.a, 200);
        EXPECT_LT(inside.r, 100);
        EXPECT_GT(inside.b, 200);
    }
    const CGFloat missing = origin.x + CTLineGetOffsetForStringIndex(lines[0], 5, nullptr);
    EXPECT_EQ(pixel(image, missing + 4, baseline - 10).a, 0) << "nothing where no image exists";
    // The text after the images is drawn: some ink in the last character's box.
    const CGFloat last = origin.x + CTLineGetOffsetForStringIndex(lines[0], 6, nullptr);
    bool ink = false;
    // Scans the 15 point character in whole points and stops at the first dark enough pixel,
    // because the exact place of its strokes depends on the font.
    for (int dx = 1; dx < 14 && !ink; ++dx) {
        for (int dy = 2; dy < 12 && !ink; ++dy) ink = pixel(image, last + dx, baseline - dy).a > 100;
    }
    EXPECT_TRUE(ink);
}

TEST_F(QVAttributedLabelTest, TheLinkUnderTheFingerIsHighlighted) {
    auto l = label(CGRectMake(20, 200, 335, 40), "打开 http://kelo.cn 看");
    // This delegate declines, so lifting the finger at the end opens nothing.
    l->setDelegate(alloc<LinkRecorder>());
    const CGPoint on = onScreen(*l, pointOnCharacter(*l, 6));
    auto before = platform::Renderer::viewImage(l, 2);
    const CGPoint local = pointOnCharacter(*l, 6);
    // Glyph ink here would hide the highlight, so the point is moved up to a spot that is empty
    // before the touch, as the next check confirms.
    const CGPoint gap = CGPointMake(local.x, local.y - 8);  // above the glyphs, inside the run's box
    EXPECT_EQ(pixel(before, gap.x, gap.y).a, 0);
    // The finger stays down while the image is taken, since the highlight lasts just as long as
    // the touch.
    auto finger = fingers.down(on);
    commit();
    ASSERT_TRUE(l->activeLink());
    auto during = platform::Renderer::viewImage(l, 2);
    const auto lit = pixel(during, gap.x, gap.y);
    // 0.3 × 255 is 76.5 and 0.4 × 255 is 102. The red value is thus read without being multiplied
    // by alpha, which would make it about 31.
    EXPECT_NEAR(lit.a, 77, 3) << "white 0.4 at alpha 0.3";
    EXPECT_NEAR(lit.r, 102, 3);
    const CGPoint plain = pointOnCharacter(*l, 0);
    // Taken at the same distance above the middle of a character outside the link, so the two
    // points differ in the link alone.
    EXPECT_EQ(pixel(during, plain.x, plain.y - 8).a, 0) << "only the link";
    check(ui.screenshot(kelotest::testOutputPath("ui", "attributed-label-active-link.png")));
    fingers.up(finger);
    commit();
    EXPECT_FALSE(l->activeLink());
    // Rendered afresh after the commit: clearing the active link must also remove its highlight
    // from the drawing.
    EXPECT_EQ(pixel(platform::Renderer::viewImage(l, 2), gap.x, gap.y).a, 0);
}

}  // namespace
