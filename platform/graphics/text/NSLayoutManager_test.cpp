/*
 * Checks the layout manager against lines worked out by hand: ten characters at 15 pt in a
 * container 100 wide break into six (90 pt) and four (60 pt). The fixture links storage, manager
 * and container, and the tests question the manager directly or after changing one of these or the
 * delegate. No test asks for a layout explicitly, because the first question after a change makes
 * it. The last test renders into a bitmap and reads pixels back.
 */
#include "platform/graphics/text/NSLayoutManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/UIFont.h"
#include "tests/support/PlatformTest.h"

namespace {

// Storage, manager and container wired as a label wires them.
class TextKitTest : public kelotest::PlatformTest {
protected:
    // Runs before each test, so edits in one test do not reach the next. The manager holds its
    // storage weakly, and the fixture's own reference keeps the text alive. With padding 0 the
    // first character starts at x 0 and the full 100 pt are usable.
    void SetUp() override {
        PlatformTest::SetUp();
        storage = alloc<NSTextStorage>("可洛拼车可洛拼车可洛", attributes());
        manager = alloc<NSLayoutManager>();
        container = NSTextContainer::initWithSize(CGSizeMake(100, 1000));
        container->setLineFragmentPadding(0);
        manager->addTextContainer(container);
        storage->addLayoutManager(manager);
    }
    static ValueDictionary attributes() { return {{NSFontAttributeName, UIFont::systemFontOfSize(15)}}; }
    // Taken from the same font as the text, so expected rects follow the font's metrics instead of
    // a fixed number.
    static CGFloat lineHeight() { return UIFont::systemFontOfSize(15)->lineHeight(); }

    NSTextStorageRef storage;
    NSLayoutManagerRef manager;
    NSTextContainerRef container;
};

TEST_F(TextKitTest, GlyphRangesAndLineFragments) {
    EXPECT_EQ(container->layoutManager(), manager);
    EXPECT_EQ(manager->textStorage(), storage);
    EXPECT_EQ(manager->numberOfGlyphs(), 10u);
    EXPECT_EQ(manager->glyphRangeForTextContainer(container), NSMakeRange(0, 10));
    NSRange line;
    // Glyph 7 is the second one on line two. The fragment rect spans the container's whole width,
    // while the used rect below ends after four characters, at 60.
    EXPECT_EQ(manager->lineFragmentRectForGlyphAtIndex(7, &line), CGRectMake(0, lineHeight(), 100, lineHeight()));
    EXPECT_EQ(line, NSMakeRange(6, 4));
    EXPECT_EQ(manager->lineFragmentUsedRectForGlyphAtIndex(7, nullptr), CGRectMake(0, lineHeight(), 60, lineHeight()));
    EXPECT_EQ(manager->usedRectForTextContainer(container), CGRectMake(0, 0, 90, 2 * lineHeight()));
    // The range crosses the line break: glyph 5 lies at x 75 to 90 on line one and glyph 6 at 0 to
    // 15 on line two, so their union is 90 wide and two lines high.
    EXPECT_EQ(manager->boundingRectForGlyphRange(NSMakeRange(5, 2), container),
              CGRectMake(0, 0, 90, 2 * lineHeight()));
    EXPECT_EQ(manager->boundingRectForGlyphRange(NSMakeRange(6, 2), container),
              CGRectMake(0, lineHeight(), 30, lineHeight()));
    NSRange actual;
    // Asks for characters 8 to 18 of a text of 10; both the result and the actual range are cut to
    // the two that exist.
    EXPECT_EQ(manager->glyphRangeForCharacterRange(NSMakeRange(8, 10), &actual), NSMakeRange(8, 2));
    EXPECT_EQ(actual, NSMakeRange(8, 2));
    EXPECT_EQ(manager->characterIndexForGlyphAtIndex(4), 4u);

    std::vector<NSRange> ranges;
    manager->enumerateLineFragmentsForGlyphRange(NSMakeRange(0, 10),
                                                 [&](CGRect, CGRect, const NSTextContainerRef& c, NSRange r, bool&) {
                                                     EXPECT_EQ(c, container);
                                                     ranges.push_back(r);
                                                 });
    EXPECT_EQ(ranges, (std::vector<NSRange>{{0, 6}, {6, 4}}));
}

TEST_F(TextKitTest, PaddingAndLineLimitsOfTheContainer) {
    container->setLineFragmentPadding(5);
    // 90 pt of room: still six characters a line, shifted by the padding.
    EXPECT_EQ(manager->lineFragmentUsedRectForGlyphAtIndex(0, nullptr), CGRectMake(0, 0, 100, lineHeight()));
    // 5 of padding plus one 15 pt character.
    EXPECT_DOUBLE_EQ(manager->locationForGlyphAtIndex(1).x, 20);
    container->setLineFragmentPadding(0);
    container->setMaximumNumberOfLines(1);
    container->setLineBreakMode(NSLineBreakByTruncatingTail);
    EXPECT_EQ(manager->glyphRangeForTextContainer(container), NSMakeRange(0, 10));  // the truncated line stands for all
    container->setLineBreakMode(NSLineBreakByWordWrapping);
    // Without truncation the single line covers just the six characters that fit.
    EXPECT_EQ(manager->glyphRangeForTextContainer(container), NSMakeRange(0, 6));
    // Lifts the line limit first, or the height would stay at one line. A width of 40 then holds
    // two characters (30 pt), which makes five lines of ten characters.
    container->setMaximumNumberOfLines(0);
    container->setSize(CGSizeMake(40, 1000));
    EXPECT_EQ(manager->usedRectForTextContainer(container).size.height, 5 * lineHeight());
}

TEST_F(TextKitTest, GlyphIndexForPointRoundTrips) {
    for (NSUInteger i = 0; i < 10; ++i) {
        const CGRect r = manager->boundingRectForGlyphRange(NSMakeRange(i, 1), container);
        CGFloat fraction = -1;
        EXPECT_EQ(manager->glyphIndexForPoint(CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)), container, &fraction), i);
        EXPECT_NEAR(fraction, 0.5, 1e-9);
        // One point into a 15 pt glyph is a fraction of about 0.067, hence the bound of 0.1.
        EXPECT_EQ(manager->glyphIndexForPoint(CGPointMake(r.origin.x + 1, r.origin.y + 1), container, &fraction), i);
        EXPECT_LT(fraction, 0.1);
    }
    // Right of a line: its last character.
    EXPECT_EQ(manager->glyphIndexForPoint(CGPointMake(99, 3), container), 5u);
}

TEST_F(TextKitTest, EditsInvalidateTheLayout) {
    EXPECT_EQ(manager->glyphRangeForTextContainer(container), NSMakeRange(0, 10));
    // Fourteen characters fill lines of 6, 6 and 2.
    storage->appendAttributedString(NSAttributedString("可洛拼车", attributes()));
    EXPECT_EQ(storage->editedRange(), NSMakeRange(10, 4));
    EXPECT_EQ(storage->changeInLength(), 4);
    EXPECT_EQ(manager->glyphRangeForTextContainer(container), NSMakeRange(0, 14));
    EXPECT_EQ(manager->usedRectForTextContainer(container).size.height, 3 * lineHeight());
    storage->deleteCharactersInRange(NSMakeRange(0, 12));
    EXPECT_EQ(manager->usedRectForTextContainer(container), CGRectMake(0, 0, 30, lineHeight()));
    // Changes an attribute but no text, which must drop the layout too: two characters at 30 pt
    // are 60 wide.
    storage->addAttribute(NSFontAttributeName, UIFont::systemFontOfSize(30), NSMakeRange(0, 2));
    EXPECT_DOUBLE_EQ(manager->usedRectForTextContainer(container).size.width, 60);
}

// Refuses breaks inside one range and records each index it is asked about, so a test can tell
// that the manager consulted it.
class NoBreakInside : public NSObject, public NSLayoutManagerDelegate {
public:
    NSRange link;
    std::vector<NSUInteger> asked;
    std::optional<bool> layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(NSLayoutManager&,
                                                                                 NSUInteger index) override {
        asked.push_back(index);
        // For the range 6 to 21 a break before 6 is allowed, so the link may start a line. A break
        // before 21, the space after the link, is refused as well.
        return !(index > link.location && index <= NSMaxRange(link));
    }
};

TEST_F(TextKitTest, WordBreakDelegateIsHonoured) {
    storage->setAttributedString(NSAttributedString("go to www example com now", attributes()));
    // Room for the link on a line of its own, not for what comes before it as well.
    const CGFloat linkWidth = NSAttributedString("www example com", attributes()).size().width;
    container->setSize(CGSizeMake(linkWidth + 2, 1000));
    // The manager keeps only a weak reference, so this variable must outlive the questions below.
    auto delegate = alloc<NoBreakInside>();
    delegate->link = NSMakeRange(6, 15);  // "www example com"
    manager->setDelegate(delegate);
    std::vector<NSRange> lines;
    manager->enumerateLineFragmentsForGlyphRange(NSMakeRange(0, storage->length()),
                                                 [&](CGRect, CGRect, const NSTextContainerRef&, NSRange r, bool&) {
                                                     lines.push_back(r);
                                                 });
    // Guards against passing without the delegate having been consulted.
    ASSERT_FALSE(delegate->asked.empty());
    // No line starts inside the link.
    for (NSRange r : lines) EXPECT_FALSE(r.location > 6 && r.location <= 21) << r.location;
    NSRange linkLine;
    manager->lineFragmentRectForGlyphAtIndex(6, &linkLine);
    EXPECT_EQ(linkLine.location, 6u);
    EXPECT_GE(NSMaxRange(linkLine), 21u);
    // Without the delegate the text breaks inside it.
    manager->setDelegate(nullptr);
    // The control case: the same text and width must break inside the link once nobody objects, or
    // the checks above would prove nothing.
    bool brokeInside = false;
    manager->enumerateLineFragmentsForGlyphRange(NSMakeRange(0, storage->length()),
                                                 [&](CGRect, CGRect, const NSTextContainerRef&, NSRange r, bool&) {
                                                     brokeInside = brokeInside || (r.location > 6 && r.location <= 21);
                                                 });
    EXPECT_TRUE(brokeInside);
}

TEST_F(TextKitTest, BackgroundsAndGlyphsDrawSeparately) {
    storage->setAttributedString(NSAttributedString("可洛", attributes()));
    // Drawn at (2, 3), the first character's box spans x 2 to 17 and the second's 17 to 32. The
    // probes below fall in the second box, in the first, and just above the second.
    storage->addAttribute(NSBackgroundColorAttributeName, UIColor::redColor(), NSMakeRange(1, 1));
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 30), false, 1);
    manager->drawBackgroundForGlyphRange(NSMakeRange(0, 2), CGPointMake(2, 3));
    auto backgroundOnly = platform::contextImage(UIGraphicsGetCurrentContext());
    manager->drawGlyphsForGlyphRange(NSMakeRange(0, 2), CGPointMake(2, 3));
    auto both = platform::contextImage(UIGraphicsGetCurrentContext());
    UIGraphicsEndImageContext();
    // The background covers the second character's box only.
    EXPECT_EQ(platform::pixelAt(backgroundOnly, 24, 10), (platform::PixelRGBA{255, 0, 0, 255}));
    EXPECT_EQ(platform::pixelAt(backgroundOnly, 10, 10).a, 0);
    EXPECT_EQ(platform::pixelAt(backgroundOnly, 24, 2).a, 0);
    // Counts covered pixels in the first character's box, which has no background, so what shows
    // there comes from the glyph pass.
    int ink = 0;
    for (int y = 3; y < 24; ++y) {
        for (int x = 2; x < 17; ++x) ink += platform::pixelAt(both, x, y).a > 0;
    }
    EXPECT_GT(ink, 20);
}

}  // namespace
