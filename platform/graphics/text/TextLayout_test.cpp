/*
 * Lays out short and very long texts in Chinese, Latin and emoji through platform::textLayout()
 * and checks the lines, caret positions, rects, cache behaviour and painted pixels that come back.
 * The fixture's helpers build a text in a single system font. Expected values come mostly from two
 * measures: a Chinese character is as wide as the font size, and a line is as tall as
 * UIFont::lineHeight(). Where no fixed number is known, one layout is compared with another, such
 * as a cut one with an uncut one or a shared one with a fresh one. Drawing is tested by painting
 * into Cairo image surfaces and reading the pixels back. Layouts come from a cache that outlives a
 * single call, so the sharing test clears it before counting hits or misses.
 */
#include "platform/graphics/text/TextLayout.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/GlyphCoverage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "tests/support/PlatformTest.h"

namespace {

using platform::TextLayoutOptions;
using platform::TextLayoutRef;

// Holds the helpers shared by the tests. They are static and keep nothing between calls, so a test
// that needs colours or a paragraph style starts from font() and adds attributes to the dictionary
// it gets back.
class TextLayoutTest : public kelotest::PlatformTest {
protected:
    // Sets nothing but the font, so colour, paragraph style and the rest stay at the layout's
    // defaults.
    static ValueDictionary font(CGFloat size, bool bold = false) {
        return {{NSFontAttributeName, bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size)}};
    }
    // A width of 0 leaves o.width as the caller set it, which is unbounded by default; a positive
    // width replaces whatever o held. The options are taken by value, so a test can go on reusing
    // its own copy.
    static TextLayoutRef lay(const std::string& text, CGFloat width = 0, CGFloat size = 15,
                             TextLayoutOptions o = {}) {
        if (width > 0) o.width = width;
        return platform::textLayout(NSAttributedString(text, font(size)), o);
    }
    // Measures with no width limit, so the result is the widest line's width and spaces at the end
    // of the text count. Tests use it to choose a width that holds a known piece of text exactly.
    static CGFloat widthOf(const std::string& text, CGFloat size = 15) { return lay(text, 0, size)->size().width; }
    static CGFloat lineHeight(CGFloat size = 15) { return UIFont::systemFontOfSize(size)->lineHeight(); }
    // Cuts the text by the line ranges. These count UTF-16 units while the string is UTF-8, so the
    // cutting is done on a UTF-16 copy and each piece is converted back. The text passed must be
    // the one that was laid out, or the ranges would point at the wrong characters. Paragraph
    // breaks and the spaces a line wraps after stay in the pieces.
    static std::vector<std::string> lineTexts(const TextLayoutRef& l, const std::string& text) {
        std::vector<std::string> out;
        const std::u16string units = platform::utf16(text);
        for (const auto& line : l->lines()) out.push_back(platform::utf8(units.substr(line.range.location, line.range.length)));
        return out;
    }
};

TEST_F(TextLayoutTest, GoldenWidthsOfThePinnedFont) {
    // Chinese characters are one em wide.
    EXPECT_DOUBLE_EQ(widthOf("可洛拼车", 15), 60);
    // Four characters at 13 points give 4 × 13 = 52, as four at 15 give 60: the width scales with
    // the font size without rounding or hinting steps.
    EXPECT_DOUBLE_EQ(widthOf("可洛拼车", 13), 52);
    EXPECT_DOUBLE_EQ(lay("可洛拼车", 0, 15)->size().height, lineHeight(15));
}

TEST_F(TextLayoutTest, KnownAnswersForAnyFont) {
    EXPECT_GT(widthOf("Hello, world"), widthOf("Hello"));
    EXPECT_GT(widthOf("可洛拼车 carpool"), widthOf("可洛拼车"));
    EXPECT_GT(widthOf("Hello", 17), widthOf("Hello", 15));
    // CJK and Latin in one run add up (no kerning between them).
    EXPECT_NEAR(widthOf("拼车abc"), widthOf("拼车") + widthOf("abc"), 1e-9);
    EXPECT_EQ(lay("拼车abc")->lines().size(), 1u);
    // A paragraph break adds a line.
    auto two = lay("Hello\nworld");
    // An ASSERT rather than an EXPECT, because a wrong count here makes the checks after it
    // meaningless.
    ASSERT_EQ(two->lines().size(), 2u);
    EXPECT_DOUBLE_EQ(two->size().height, 2 * lineHeight());
    EXPECT_EQ(lineTexts(two, "Hello\nworld"), (std::vector<std::string>{"Hello\n", "world"}));
    // "\r\n" is a single break of two units, so the first line covers "a", "\r" and "\n" and the
    // next one starts at index 3. Counting it as two breaks would put an empty line between them.
    EXPECT_EQ(lay("a\r\nb")->lines().front().range, NSMakeRange(0, 3));
    // A trailing break ends with an empty line; empty text has none.
    EXPECT_EQ(lay("Hello\n")->lines().size(), 2u);
    EXPECT_EQ(lay("")->lines().size(), 0u);
    EXPECT_EQ(lay("")->size(), CGSizeZero);
}

TEST_F(TextLayoutTest, AWidthLimitWrapsAndAddsOneLineHeight) {
    const std::string text = "可洛拼车可洛拼车";  // 120 pt at 15 pt
    auto one = lay(text, 200);
    auto wrapped = lay(text, 100);
    ASSERT_EQ(one->lines().size(), 1u);
    ASSERT_EQ(wrapped->lines().size(), 2u);
    EXPECT_DOUBLE_EQ(wrapped->size().height, one->size().height + lineHeight());
    // Six characters take 6 × 15 = 90 points and a seventh would need 105, so the line breaks at
    // index 6 and the last two go to the second line.
    EXPECT_LE(wrapped->size().width, 100);
    // Chinese breaks between any two characters: six fit in 100 pt.
    EXPECT_EQ(wrapped->lines()[0].range, NSMakeRange(0, 6));
    EXPECT_EQ(wrapped->lines()[1].range, NSMakeRange(6, 2));
    // width() is the width asked for, 100, while size().width is that of the widest line, 90.
    EXPECT_EQ(wrapped->width(), 100);
    EXPECT_EQ(wrapped->lines()[1].fragment.origin.y, lineHeight());
}

TEST_F(TextLayoutTest, WordWrapKeepsWordsCharWrapFillsTheLine) {
    const std::string text = "hello world";
    // Exactly as wide as the text that must fit, with nothing to spare, so this also checks that a
    // line filling the width to the last fraction is not broken one character early.
    const CGFloat width = widthOf("hello wor");
    auto words = lay(text, width);
    TextLayoutOptions charWrap;
    charWrap.lineBreakMode = NSLineBreakByCharWrapping;
    auto chars = lay(text, width, 15, charWrap);
    EXPECT_EQ(lineTexts(words, text), (std::vector<std::string>{"hello ", "world"}));
    // The space a line wraps after takes no width; spaces ending a paragraph do.
    EXPECT_DOUBLE_EQ(words->lines()[0].used.size.width, widthOf("hello"));
    EXPECT_DOUBLE_EQ(words->size().width, std::max(widthOf("hello"), widthOf("world")));
    EXPECT_GT(widthOf("hello "), widthOf("hello"));
    EXPECT_EQ(lineTexts(chars, text), (std::vector<std::string>{"hello wor", "ld"}));
    // A word longer than the line is broken inside.
    auto longWord = lay("abcdefghijklmnop", widthOf("abcdefgh"));
    EXPECT_GE(longWord->lines().size(), 2u);
    // The small slack absorbs floating-point rounding; the pieces are measured in separate
    // layouts.
    for (const auto& line : longWord->lines()) EXPECT_LE(line.used.size.width, widthOf("abcdefgh") + 1e-9);
}

TEST_F(TextLayoutTest, LimitsAndTruncation) {
    const std::string text = "可洛拼车可洛拼车可洛拼车";  // 180 pt
    struct Case {
        NSLineBreakMode mode;
        bool truncated;
    };
    // Twelve characters need 180 points but only one line of 100 is allowed, so every mode here
    // has to leave text out. The modes differ in whether the line is marked as truncated and in
    // how much text its range claims.
    for (Case c : {Case{NSLineBreakByTruncatingTail, true}, Case{NSLineBreakByTruncatingHead, true},
                   Case{NSLineBreakByTruncatingMiddle, true}, Case{NSLineBreakByClipping, false},
                   Case{NSLineBreakByWordWrapping, false}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TextLayoutOptions o;
        o.lineBreakMode = c.mode;
        o.maximumNumberOfLines = 1;
        auto l = lay(text, 100, 15, o);
        ASSERT_EQ(l->lines().size(), 1u);
        const auto& line = l->lines().front();
        EXPECT_EQ(line.truncated, c.truncated);
        // For a truncated line the range covers all 12 characters, 180 points of text, yet the
        // width stays within 100: used measures what is shown, not what the range stands for.
        EXPECT_LE(line.used.size.width, 100);
        EXPECT_DOUBLE_EQ(l->size().height, lineHeight());
        // A truncated line stands for the rest of its paragraph.
        EXPECT_EQ(line.range, c.truncated ? NSMakeRange(0, 12) : NSMakeRange(0, 6));
    }
    // Two lines of three: the second is truncated at the tail and stands for the rest.
    TextLayoutOptions o;
    o.lineBreakMode = NSLineBreakByTruncatingTail;
    o.maximumNumberOfLines = 2;
    // Eighteen characters at six a line would make three lines. With two allowed, the second
    // starts at 6 and takes over the 12 units up to the end, so visibleRange() reaches 18 although
    // the third line is not shown.
    auto two = lay(text + "可洛拼车可洛", 100, 15, o);
    ASSERT_EQ(two->lines().size(), 2u);
    EXPECT_FALSE(two->lines()[0].truncated);
    EXPECT_TRUE(two->lines()[1].truncated);
    EXPECT_EQ(two->lines()[1].range, NSMakeRange(6, 12));
    EXPECT_EQ(two->visibleRange(), NSMakeRange(0, 18));
    EXPECT_LE(two->lines()[1].used.size.width, 100);
    EXPECT_DOUBLE_EQ(two->size().height, 2 * lineHeight());
    // Word wrapping just stops after the last line shown.
    o.lineBreakMode = NSLineBreakByWordWrapping;
    auto cut = lay(text + "可洛拼车可洛", 100, 15, o);
    EXPECT_FALSE(cut->lines()[1].truncated);
    // Without truncation nothing stands for the rest, so the visible characters end with the
    // second line, at 2 × 6 = 12.
    EXPECT_EQ(cut->visibleRange(), NSMakeRange(0, 12));
    // Or truncates when asked to.
    o.truncatesLastVisibleLine = true;
    // The two-line limit and the word wrapping mode set above still apply; the flag alone turns
    // the plain stop into a truncated tail.
    EXPECT_TRUE(lay(text + "可洛拼车可洛", 100, 15, o)->lines()[1].truncated);
    // A text that fits is never truncated.
    auto fits = lay("可洛", 100, 15, o);
    // o still asks for truncation, but two characters take 30 of the 100 points and no line is
    // left out, so there is nothing to truncate.
    EXPECT_FALSE(fits->lines().front().truncated);
    EXPECT_DOUBLE_EQ(fits->size().width, 30);
}

// A long paragraph cut after a few lines wraps those lines as the whole paragraph does: the
// same ranges and widths, and a truncated last line starting where the uncut one does.
TEST_F(TextLayoutTest, ALongParagraphCutAfterAFewLinesWrapsAsAWhole) {
    // Integer division gives whole copies only: 4000 units of a 26-unit piece make 153 copies,
    // 3978 units. The text is therefore close to the requested length, not equal to it.
    auto repeat = [](const std::string& piece, std::size_t units, std::size_t pieceUnits) {
        std::string s;
        for (std::size_t i = 0; i < units / pieceUnits; ++i) s += piece;
        return s;
    };
    // None of these texts contains a paragraph break, so each is one paragraph and a truncated
    // line has to stand for everything up to the end of the text.
    const std::vector<std::string> texts = {
        repeat("abcdefghijklmnopqrstuvwxyz", 4000, 26),  // no break opportunity but between letters
        repeat("carpool to the west station ", 4000, 28),
        repeat("可洛拼车ab\U0001F600e\u0301 ", 4000, 10),   // emoji and combining marks
        repeat("\u2022", 6000, 1),                          // a secure field's bullets
        repeat("12 ", 3000, 3) + "שלום",                     // right to left from its first letter, far on
    };
    const NSLineBreakMode modes[] = {NSLineBreakByTruncatingTail, NSLineBreakByTruncatingHead,
                                     NSLineBreakByTruncatingMiddle, NSLineBreakByWordWrapping,
                                     NSLineBreakByCharWrapping};
    struct Limit {
        NSUInteger lines;
        bool byHeight;  // as the height of that many lines
    };
    // The same number of lines is requested in two ways, by count and by height, because a layout
    // may stop early for either reason and must wrap alike in both.
    const Limit limits[] = {{1, false}, {3, false}, {1, true}, {3, true}};
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string& text = texts[t];
        for (CGFloat width : {40.0, 300.0}) {
            for (NSLineBreakMode mode : modes) {
                TextLayoutOptions all;
                all.lineBreakMode = mode;
                // The reference has no limit on lines or height. Truncating modes wrap here like
                // the others, since singleLineTruncatingParagraphs is off and no line is left out,
                // so its lines can be compared with those of the cut layout.
                const TextLayoutRef whole = lay(text, width, 15, all);
                for (const Limit& cutAt : limits) {
                    const NSUInteger limit = cutAt.lines;
                    const bool byHeight = cutAt.byHeight;
                    SCOPED_TRACE(testing::Message() << "text " << t << " width " << width << " lines " << limit
                                                    << " mode " << static_cast<int>(mode)
                                                    << (byHeight ? " by height" : ""));
                    TextLayoutOptions o;
                    if (byHeight) {
                        // The half point keeps the last wanted line inside the limit whatever the
                        // rounding, and is far too small to let the next line in.
                        o.height = CGRectGetMaxY(whole->lines()[limit - 1].fragment) + 0.5;
                    } else {
                        o.maximumNumberOfLines = limit;
                    }
                    o.lineBreakMode = mode;
                    const TextLayoutRef cut = lay(text, width, 15, o);
                    // Must stop the test on failure, since the loop below indexes the lines of
                    // both layouts up to limit.
                    ASSERT_EQ(cut->lines().size(), limit);
                    for (NSUInteger i = 0; i < limit; ++i) {
                        const auto& a = cut->lines()[i];
                        const auto& b = whole->lines()[i];
                        EXPECT_EQ(a.range.location, b.range.location);
                        // A truncated line shares only its start with the uncut one. Its range
                        // runs to the end of the text and its glyphs include an ellipsis, so width
                        // and position are not compared; it just has to stay within the width.
                        if (a.truncated) {
                            EXPECT_EQ(NSMaxRange(a.range), platform::utf16(text).size());
                            EXPECT_LE(a.used.size.width, width);
                            continue;
                        }
                        EXPECT_EQ(a.range, b.range);
                        EXPECT_DOUBLE_EQ(a.used.origin.x, b.used.origin.x);
                        EXPECT_DOUBLE_EQ(a.used.size.width, b.used.size.width);
                        EXPECT_DOUBLE_EQ(a.baseline, b.baseline);
                    }
                    // Relies on the order of the enum: word wrapping, char wrapping and clipping
                    // come before the three truncating modes. The two wrapping modes used here
                    // must therefore give false, and head, tail and middle must give true.
                    EXPECT_EQ(cut->lines().back().truncated, mode >= NSLineBreakByTruncatingHead);
                    // Hit testing on a whole first line finds what the whole layout finds.
                    const CGPoint p = CGPointMake(width / 2, cut->lines()[0].baseline);
                    // With a limit of one line in a truncating mode, the first line is also the
                    // cut one and its glyphs differ from the uncut layout's, so hit testing is
                    // compared only when it was left whole.
                    if (!cut->lines()[0].truncated) {
                        EXPECT_EQ(cut->characterIndexAtPoint(p), whole->characterIndexAtPoint(p));
                    }
                }
            }
        }
    }
}

// A line cut at its tail shows what fits of its start however long the rest is: a paragraph
// of 60,000 units ends its last line as one of a few hundred that begins alike, on one
// ellipsized line and on the last of three wrapped ones (hit testing before the ellipsis
// included), and stands for the whole paragraph.
TEST_F(TextLayoutTest, ATailCutShowsTheSameStartHoweverLongTheRest) {
    // Repeats whole pieces, so the short and the long text begin with the same characters and any
    // difference in the shown start comes from the length of the rest.
    auto repeat = [](const std::string& piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) s += piece;
        return s;
    };
    const std::vector<std::string> pieces = {"abcdefghijklmnopqrstuvwxyz", "carpool to the west station ",
                                             "可洛拼车ab\U0001F600e\u0301 "};
    for (const std::string& piece : pieces) {
        const std::size_t pieceUnits = platform::utf16(piece).size();
        // The piece is measured in UTF-16 units, as the layout counts them. For the 26-letter
        // piece this makes 15 copies, 390 units, against 2307 copies, 59,982 units, in the long
        // text.
        const std::string shortText = repeat(piece, static_cast<int>(400 / pieceUnits));
        const std::string longText = repeat(piece, static_cast<int>(60000 / pieceUnits));
        for (NSUInteger lines : {NSUInteger{1}, NSUInteger{3}}) {
            SCOPED_TRACE(testing::Message() << piece << " lines " << lines);
            TextLayoutOptions o;
            o.lineBreakMode = NSLineBreakByTruncatingTail;
            o.maximumNumberOfLines = lines;
            // One line takes the path where a truncating paragraph is laid out as a single line;
            // three lines take the path that wraps first and truncates the last line shown.
            o.singleLineTruncatingParagraphs = lines == 1;
            const TextLayoutRef a = lay(shortText, 300, 15, o);
            const TextLayoutRef b = lay(longText, 300, 15, o);
            ASSERT_EQ(a->lines().size(), lines);
            ASSERT_EQ(b->lines().size(), lines);
            const auto& x = a->lines().back();
            const auto& y = b->lines().back();
            // Start and width must agree between the two texts. The ranges cannot, since each line
            // stands for the rest of its own paragraph, so the end is checked against the long
            // text alone.
            EXPECT_EQ(x.range.location, y.range.location);
            EXPECT_EQ(NSMaxRange(y.range), platform::utf16(longText).size());
            EXPECT_DOUBLE_EQ(x.used.size.width, y.used.size.width);
            EXPECT_LE(y.used.size.width, 300);
            // The largest x stays 50 points short of the width, leaving room at the right for the
            // ellipsis, so the points land on characters that both layouts show.
            for (CGFloat at : {10.0, 150.0, 250.0}) {
                const CGPoint p = CGPointMake(at, y.baseline);
                EXPECT_EQ(a->characterIndexAtPoint(p), b->characterIndexAtPoint(p)) << at;
            }
        }
    }
}

TEST_F(TextLayoutTest, HeightLimitKeepsWholeLinesAndAtLeastOne) {
    const std::string text = "可洛拼车可洛拼车可洛拼车";  // three lines at 60 pt
    TextLayoutOptions o;
    // Twelve characters at four to a 60-point line make three lines. Half a line of spare height
    // is not enough for the third one.
    o.height = 2.5 * lineHeight();
    EXPECT_EQ(lay(text, 60, 15, o)->lines().size(), 2u);
    o.height = 2 * lineHeight();
    // A line that ends exactly at the limit still counts as fitting.
    EXPECT_EQ(lay(text, 60, 15, o)->lines().size(), 2u);
    o.height = 1;
    // One point is less than a line's height, yet the first line is kept, so a non-empty text does
    // not disappear in a box that is too low.
    EXPECT_EQ(lay(text, 60, 15, o)->lines().size(), 1u);
    o.height = 0;  // unbounded
    EXPECT_EQ(lay(text, 60, 15, o)->lines().size(), 3u);
}

TEST_F(TextLayoutTest, ParagraphStyleSpacingAndLineHeights) {
    auto style = alloc<NSMutableParagraphStyle>();
    style->setLineSpacing(8);
    ValueDictionary a = font(15);
    a.set(NSParagraphStyleAttributeName, style);
    TextLayoutOptions o;
    o.width = 60;
    auto l = platform::textLayout(NSAttributedString("可洛拼车可洛拼车可洛拼车", a), o);
    ASSERT_EQ(l->lines().size(), 3u);
    // Three lines have two gaps between them, so the 8 points are added twice and not after the
    // last line.
    EXPECT_DOUBLE_EQ(l->size().height, 3 * lineHeight() + 2 * 8);
    // The second band starts after the first line and one gap, so the spacing lies between the
    // bands.
    EXPECT_DOUBLE_EQ(l->lines()[1].fragment.origin.y, lineHeight() + 8);

    style->setLineSpacing(0);
    style->setMinimumLineHeight(30);
    style->setParagraphSpacing(5);
    // Passes a copy of the style, because the same mutable object is changed again further down.
    a.set(NSParagraphStyleAttributeName, style->copy());
    auto tall = platform::textLayout(NSAttributedString("可洛\n拼车", a), {});
    ASSERT_EQ(tall->lines().size(), 2u);
    // Each of the two paragraphs is one line raised to 30 points, and the paragraph spacing comes
    // in once between them: 30 + 5 + 30 = 65.
    EXPECT_DOUBLE_EQ(tall->size().height, 30 + 5 + 30);
    // Extra height goes above the glyphs: the baseline sits a descent above the bottom.
    const auto& first = tall->lines()[0];
    EXPECT_DOUBLE_EQ(first.baseline, 30 - first.descent);

    style->setMinimumLineHeight(0);
    style->setParagraphSpacing(0);
    style->setLineHeightMultiple(2);
    a.set(NSParagraphStyleAttributeName, style->copy());
    // The minimum height and the paragraph spacing were set back to 0 first, so the multiple alone
    // decides the height.
    EXPECT_DOUBLE_EQ(platform::textLayout(NSAttributedString("可洛", a), {})->size().height, 2 * lineHeight());
}

TEST_F(TextLayoutTest, AlignmentIsRelativeToTheWidth) {
    // The factor is the share of the free space that ends up left of the text. Four characters
    // take 60 of the 200 points, which leaves 140: left and natural start at 0, centre at 70 and
    // right at 140.
    for (auto [alignment, factor] : {std::pair{NSTextAlignmentLeft, 0.0}, std::pair{NSTextAlignmentNatural, 0.0},
                                     std::pair{NSTextAlignmentCenter, 0.5}, std::pair{NSTextAlignmentRight, 1.0}}) {
        auto style = alloc<NSMutableParagraphStyle>();
        style->setAlignment(alignment);
        ValueDictionary a = font(15);
        a.set(NSParagraphStyleAttributeName, style);
        TextLayoutOptions o;
        o.width = 200;
        auto l = platform::textLayout(NSAttributedString("可洛拼车", a), o);
        EXPECT_DOUBLE_EQ(l->lines().front().used.origin.x, factor * 140);
        // Alignment moves the used rect but does not widen it: it still spans the 60 points of
        // glyphs, not the 200 of the layout.
        EXPECT_DOUBLE_EQ(l->usedRect().size.width, 60);
    }
}

TEST_F(TextLayoutTest, CaretIndexRoundTripsAtEveryBoundary) {
    // Latin, CJK, a surrogate pair, a keycap, a ZWJ family and a letter with a combining mark.
    const std::string text = "ab可😀1\xEF\xB8\x8F\xE2\x83\xA3x👨\u200D👩\u200D👧e\xCC\x81z";
    const std::u16string units = platform::utf16(text);
    auto l = lay(text);
    ASSERT_EQ(l->lines().size(), 1u);
    // Composed sequences, as UTF-16 ranges.
    const std::vector<NSRange> sequences = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 3}, {8, 1}, {9, 8}, {17, 2}, {19, 1}};
    // Checks the table itself: its lengths must add up to the 20 units of the text, or the loop
    // would leave some characters untested.
    NSUInteger total = 0;
    for (NSRange r : sequences) total += r.length;
    ASSERT_EQ(total, units.size());
    // Starts below 0 so that the first sequence, at x 0, passes the strictly-greater check. The
    // check then demands that every sequence has a width of its own.
    CGFloat previousX = -1;
    for (NSRange r : sequences) {
        SCOPED_TRACE(r.location);
        const CGFloat x = l->offsetForCharacter(0, r.location);
        EXPECT_GT(x, previousX);
        previousX = x;
        EXPECT_EQ(l->caretIndexInLine(0, x), r.location);
        // Positions inside a sequence belong to its start.
        for (NSUInteger i = r.location + 1; i < NSMaxRange(r); ++i) EXPECT_DOUBLE_EQ(l->offsetForCharacter(0, i), x);
        // The point in the middle of the sequence hits it.
        const CGFloat next = l->offsetForCharacter(0, NSMaxRange(r));
        CGFloat fraction = -1;
        // The fraction runs over the whole sequence, not over one unit of it: the middle of the
        // eight-unit family gives its first index, 9, and 0.5.
        EXPECT_EQ(l->characterIndexAtPoint(CGPointMake((x + next) / 2, 5), &fraction), r.location);
        EXPECT_NEAR(fraction, 0.5, 1e-6);
        const CGRect rect = l->boundingRectForRange(r);
        EXPECT_NEAR(rect.origin.x, x, 1e-9);
        // The highlight of a sequence reaches from its own caret to the next one, so neighbouring
        // selections meet without a gap or an overlap.
        EXPECT_NEAR(rect.size.width, next - x, 1e-9);
    }
    // Far beyond the right end the caret goes after the last character, at index 20, one past the
    // last valid character index; far to the left it goes to 0.
    EXPECT_EQ(l->caretIndexInLine(0, 1e6), units.size());
    EXPECT_EQ(l->caretIndexInLine(0, -50), 0u);
    EXPECT_DOUBLE_EQ(l->offsetForCharacter(0, units.size()), l->size().width);
}

TEST_F(TextLayoutTest, HitTestingFindsLinesAndCharacters) {
    // At 60 points each line holds four 15-point characters, so line one covers indices 0 to 3 and
    // line two 4 to 7.
    auto l = lay("可洛拼车可洛拼车", 60);
    ASSERT_EQ(l->lines().size(), 2u);
    // x 20 lies in the second character of a line, which spans 15 to 30: index 1 on the first line
    // and 4 + 1 = 5 on the second.
    EXPECT_EQ(l->characterIndexAtPoint(CGPointMake(20, 3)), 1u);
    EXPECT_EQ(l->characterIndexAtPoint(CGPointMake(20, lineHeight() + 3)), 5u);
    // Above the first line and below the last clamp to them.
    EXPECT_EQ(l->characterIndexAtPoint(CGPointMake(20, -40)), 1u);
    EXPECT_EQ(l->characterIndexAtPoint(CGPointMake(20, 400)), 5u);
    // A caret can stand after the last character, unlike a hit on a character: x 59 is nearest the
    // right edge at 60, so the answer is 8, the length of the text.
    EXPECT_EQ(l->caretIndexAtPoint(CGPointMake(59, lineHeight() + 1)), 8u);
    const CGRect caret = l->caretRect(5);
    // Index 5 has one character before it on its line, hence x 15.
    EXPECT_DOUBLE_EQ(caret.origin.x, 15);
    EXPECT_DOUBLE_EQ(caret.origin.y, lineHeight());
    EXPECT_EQ(lay("")->characterIndexAtPoint(CGPointZero), NSNotFound);
    // A range over two lines has one rect per line.
    auto rects = l->rectsForRange(NSMakeRange(2, 4));
    ASSERT_EQ(rects.size(), 2u);
    // Units 2 to 5 are selected: characters 2 and 3 fill x 30 to 60 of the first line, and 4 and 5
    // fill x 0 to 30 of the second.
    EXPECT_EQ(rects[0], CGRectMake(30, 0, 30, lineHeight()));
    EXPECT_EQ(rects[1], CGRectMake(0, lineHeight(), 30, lineHeight()));
}

TEST_F(TextLayoutTest, RunsSplitAtAttributeChangesOverSurrogatePairs) {
    NSMutableAttributedString text("a😀b可", font(15));
    // The emoji takes units 1 and 2, so this range covers the whole surrogate pair and "b" starts
    // at 3.
    text.addAttribute(NSForegroundColorAttributeName, UIColor::redColor(), NSMakeRange(1, 2));
    text.addAttribute(NSFontAttributeName, UIFont::boldSystemFontOfSize(20), NSMakeRange(3, 2));
    auto l = platform::textLayout(text, {});
    ASSERT_EQ(l->lines().size(), 1u);
    auto runs = l->runsOfLine(0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].range, NSMakeRange(0, 1));
    EXPECT_EQ(runs[1].range, NSMakeRange(1, 2));
    // "b" and "可" have the same attributes and stay one run, although they belong to different
    // scripts.
    EXPECT_EQ(runs[2].range, NSMakeRange(3, 2));
    // Runs lie edge to edge, so the next one starts where the previous one ends.
    EXPECT_DOUBLE_EQ(runs[1].x, runs[0].x + runs[0].width);
    EXPECT_GT(runs[1].width, 0);
    EXPECT_DOUBLE_EQ(runs[2].ascent, UIFont::boldSystemFontOfSize(20)->ascender());
    // The tallest font sets the line's height.
    EXPECT_DOUBLE_EQ(l->size().height, UIFont::boldSystemFontOfSize(20)->lineHeight());
}

TEST_F(TextLayoutTest, WordBreakVetoMovesTheBreak) {
    const std::string text = "aaa bbb ccc";
    // Wide enough for "aaa bbb " and one more letter, so without a veto the break falls at index
    // 8, before "ccc".
    const CGFloat width = widthOf("aaa bbb c");
    auto plain = lay(text, width);
    EXPECT_EQ(lineTexts(plain, text), (std::vector<std::string>{"aaa bbb ", "ccc"}));
    TextLayoutOptions o;
    std::vector<NSUInteger> asked;
    // The index is that of the first character of the following word. Refusing 8 leaves 4 as the
    // last allowed break, so "bbb" moves down and joins "ccc" on the second line.
    o.shouldBreakBefore = [&](NSUInteger index) {
        asked.push_back(index);
        return index != 8;
    };
    auto vetoed = lay(text, width, 15, o);
    EXPECT_EQ(lineTexts(vetoed, text), (std::vector<std::string>{"aaa ", "bbb ccc"}));
    // The question is put once per opportunity and in text order, also for the break at 4 that is
    // allowed.
    EXPECT_EQ(asked, (std::vector<NSUInteger>{4, 8}));
}

TEST_F(TextLayoutTest, TheSameTextComesFromTheCache) {
    auto a = lay("缓存 cache", 100);
    auto b = lay("缓存 cache", 100);
    // Comparing addresses shows that no second layout was made. Because a stays alive to the end
    // of the test, no other layout can get its address, which makes the inequalities below
    // reliable too.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(lay("缓存 cache", 90).get(), a.get());
    EXPECT_NE(lay("缓存 cache", 100, 16).get(), a.get());
    // Colours are part of what is drawn, so they are part of the key.
    ValueDictionary red = font(15);
    red.set(NSForegroundColorAttributeName, UIColor::redColor());
    TextLayoutOptions o;
    o.width = 100;
    EXPECT_NE(platform::textLayout(NSAttributedString("缓存 cache", red), o).get(), a.get());
}

TEST_F(TextLayoutTest, OddTextsAndOptionsKeepLinesContiguous) {
    // A lone high surrogate: half of an emoji cut off.
    NSMutableAttributedString lone("x😀y", font(15));
    // Removes unit 2, the second half of the pair at 1 and 2, which leaves "x", a lone high
    // surrogate and "y". Valid UTF-8 cannot express this, so it is made by editing and not written
    // as a literal.
    lone.deleteCharactersInRange(NSMakeRange(2, 1));
    const std::vector<std::string> texts = {"\n", "\r\n\r\n", "a\u2028b\u2029c\rd", "  ", "\t可\t",
                                            "长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长"};
    // The first entry stays at the defaults and serves as the plain case. The others leave almost
    // no room, give values that count as unbounded, or force truncation.
    std::vector<TextLayoutOptions> options(6);
    // No character fits such a width, so the layout must still put something on every line to get
    // to the end of the text.
    options[1].width = 0.001;
    options[2].width = std::numeric_limits<double>::quiet_NaN();
    options[2].height = -5;
    options[3].width = 30;
    options[3].maximumNumberOfLines = 1;
    options[3].lineBreakMode = NSLineBreakByTruncatingMiddle;
    options[4].width = 45;
    options[4].height = 1;
    options[4].singleLineTruncatingParagraphs = true;
    options[4].lineBreakMode = NSLineBreakByTruncatingHead;
    options[5].width = 50;
    // Padding of 30 at both ends takes 60 points out of a width of 50.
    options[5].lineFragmentPadding = 30;  // no room left at all
    std::vector<NSAttributedString> inputs;
    for (const std::string& t : texts) inputs.emplace_back(t, font(15));
    inputs.emplace_back(lone);
    for (const NSAttributedString& text : inputs) {
        for (const TextLayoutOptions& o : options) {
            SCOPED_TRACE(text.string() + " width " + std::to_string(o.width));
            auto l = platform::textLayout(text, o);
            // Every input has at least one character, and even the tightest options keep one line.
            ASSERT_FALSE(l->lines().empty());
            NSUInteger next = 0;
            for (const auto& line : l->lines()) {
                // Each line must begin exactly where the previous one ended, so no character is
                // lost or claimed twice, whatever the breaks, the truncation or the lone
                // surrogate.
                EXPECT_EQ(line.range.location, next);
                EXPECT_GE(line.used.size.width, 0);
                EXPECT_GT(line.fragment.size.height, 0);
                next = NSMaxRange(line.range);
            }
            EXPECT_EQ(l->visibleRange(), NSMakeRange(0, next));
            EXPECT_LE(next, text.length());
            if (o.maximumNumberOfLines == 0 && !(o.height > 0)) {
                EXPECT_EQ(next, text.length());
            }
            // Runs through every index, the end of the text included, and thus also through
            // positions inside "\r\n" or in text that was left out. Each needs a finite caret, and
            // the point just below the top of that caret must lead back to an index within the
            // text.
            for (NSUInteger i = 0; i <= text.length(); ++i) {
                const CGRect caret = l->caretRect(i);
                EXPECT_TRUE(std::isfinite(caret.origin.x));
                EXPECT_LE(l->caretIndexAtPoint(CGPointMake(caret.origin.x, caret.origin.y + 1)), text.length());
            }
        }
    }
}

// Paints a layout into a transparent surface and returns the box of the painted pixels.
CGRect paintedBox(const TextLayoutRef& l, CGPoint origin, int width, int height, double scale) {
    // The width and height are in pixels while the layout draws in points, so a caller has to
    // enlarge the surface along with the scale. The box is divided by the scale at the end and
    // comes back in points.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    l->draw(cr, origin);
    // Cairo requires a flush before the pixel memory is read directly, since drawing may still be
    // pending.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Starts as an inside-out box: the first painted pixel sets all four edges, and maxX stays at
    // -1 if nothing was painted.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto* px = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
            // ARGB32 is a 32-bit value in native byte order with alpha in the top byte, so the
            // shift works on any machine. Any alpha above 0 counts as painted, including the faint
            // edges of antialiased glyphs.
            if ((*px >> 24) == 0) continue;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The null rect tells "nothing painted" apart from a box that is merely small.
    if (maxX < 0) return CGRectNull;
    // maxX and maxY are the last painted pixels themselves, hence the + 1: a single pixel at 5
    // gives a width of 1.
    return CGRectMake(minX / scale, minY / scale, (maxX + 1 - minX) / scale, (maxY + 1 - minY) / scale);
}

// The pixels a layout draws at an origin.
std::vector<unsigned char> pixelsOf(const TextLayoutRef& l, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    l->draw(cr, CGPointMake(3, 2));
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Copies the rows out before the surface is destroyed, because the memory belongs to it. Rows
    // include the stride, so two results are comparable only for the same width and height.
    std::vector<unsigned char> out(data, data + cairo_image_surface_get_stride(surface) * height);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

// A text laid out at one width and asked for at a narrower one (a label sized to what was
// measured) shares the first layout when every line fits the narrower width unchanged; either
// way the answer is what a fresh layout at that width would be, to the pixel.
TEST_F(TextLayoutTest, ANarrowerWidthHoldingEveryLineSharesTheLayout) {
    // Returns the immutable base type so that all rows of the table below share one type.
    auto style = [](NSTextAlignment alignment, CGFloat tail = 0) {
        auto s = alloc<NSMutableParagraphStyle>();
        s->setAlignment(alignment);
        s->setTailIndent(tail);
        return std::static_pointer_cast<NSParagraphStyle>(s);
    };
    struct Case {
        const char* name;
        std::string text;
        NSParagraphStyleRef style;
        NSLineBreakMode mode;
        CGFloat height;      // of the first layout
        CGFloat narrowing;   // the second width less the first's widest line (ceiled)
        int shared;          // 1 shared, 0 laid out anew, -1 either (the fonts decide)
    };
    const std::string chinese = "可洛拼车从这里出发，一路向南到达目的地，全程大约四十公里。";
    // With 15 points a character the Chinese text puts 12 on a line, 180 of 181.25 points. Asking
    // for 180 or 180.25 keeps these lines, while 179 has room for 11. Centred lines move with the
    // width. A tail indent of 10 leaves 171.25, or 11 characters; the second width is then 165,
    // where 155 holds only 10.
    const Case cases[] = {
        {"chinese, char wrap", chinese, style(NSTextAlignmentNatural), NSLineBreakByCharWrapping, 500, 0, 1},
        {"left, a little wider", chinese, style(NSTextAlignmentLeft), NSLineBreakByCharWrapping, 500, -0.25, 1},
        {"paragraphs and emoji", "到了😀\n\n北门 gate 3 见\nok", style(NSTextAlignmentNatural), NSLineBreakByWordWrapping,
         500, 0, 1},
        {"hanging spaces", "meet me at the north gate of the park at seven", style(NSTextAlignmentNatural),
         NSLineBreakByWordWrapping, 500, 0, -1},
        {"narrower than a line", chinese, style(NSTextAlignmentNatural), NSLineBreakByCharWrapping, 500, 1, 0},
        {"centred", chinese, style(NSTextAlignmentCenter), NSLineBreakByCharWrapping, 500, 0, 0},
        {"tail indent", chinese, style(NSTextAlignmentNatural, -10), NSLineBreakByCharWrapping, 500, 0, 0},
        {"cut by the height", chinese, style(NSTextAlignmentNatural), NSLineBreakByCharWrapping, 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueDictionary a = font(15);
        a.set(NSParagraphStyleAttributeName, c.style);
        a.set(NSForegroundColorAttributeName, UIColor::colorWithRed(0.1, 0.2, 0.3, 1));
        const NSAttributedString text(c.text, a);
        // Empties the cache so that the first layout is really made at the wide width and nothing
        // from an earlier case can answer the second request.
        platform::clearTextLayoutCache();
        TextLayoutOptions wide;
        wide.width = 181.25;
        wide.height = c.height;
        wide.lineBreakMode = c.mode;
        auto first = platform::textLayout(text, wide);
        // Several lines are needed for the case to mean anything: the narrower width has to keep
        // every break where it was.
        ASSERT_GT(first->lines().size(), 1u);
        TextLayoutOptions narrow = wide;
        // Rounded up as a view sized to the measured text would be. A positive narrowing goes
        // below the widest line, a negative one leaves some slack.
        narrow.width = std::ceil(first->usedRect().size.width) - c.narrowing;
        narrow.height = std::ceil(first->size().height);
        // The counters run from the start of the program, so only the difference around the second
        // request tells whether a layout was made for it.
        const auto before = platform::textLayoutCacheStats();
        auto second = platform::textLayout(text, narrow);
        const auto after = platform::textLayoutCacheStats();
        if (c.shared >= 0) {
            // An unchanged miss count means that the request was answered from the first layout.
            EXPECT_EQ(after.misses == before.misses, c.shared == 1);
        }
        // The narrower request must itself be remembered, whether it was shared or laid out anew,
        // so asking again returns the same object.
        EXPECT_EQ(platform::textLayout(text, narrow).get(), second.get());

        platform::clearTextLayoutCache();
        auto fresh = platform::textLayout(text, narrow);
        // Guards the comparison below: after the clearing, fresh has to be a layout of its own.
        // second is still held, so its address cannot have been reused.
        ASSERT_NE(fresh.get(), second.get());
        // A shared answer still reports the width that was asked for, not the 181.25 of the layout
        // it came from.
        EXPECT_EQ(second->width(), narrow.width);
        EXPECT_EQ(second->width(), fresh->width());
        EXPECT_EQ(second->usedRect(), fresh->usedRect());
        ASSERT_EQ(second->lines().size(), fresh->lines().size());
        for (std::size_t i = 0; i < fresh->lines().size(); ++i) {
            const auto& x = second->lines()[i];
            const auto& y = fresh->lines()[i];
            EXPECT_EQ(x.range.location, y.range.location) << i;
            EXPECT_EQ(x.range.length, y.range.length) << i;
            EXPECT_EQ(x.fragment, y.fragment) << i;
            EXPECT_EQ(x.used, y.used) << i;
            EXPECT_EQ(x.baseline, y.baseline) << i;
            EXPECT_EQ(x.truncated, y.truncated) << i;
        }
        EXPECT_EQ(second->caretIndexAtPoint(CGPointMake(40, 30)), fresh->caretIndexAtPoint(CGPointMake(40, 30)));
        EXPECT_TRUE(pixelsOf(second, 200, 200) == pixelsOf(fresh, 200, 200));
    }
}

TEST_F(TextLayoutTest, GlyphsAreDrawnWhereTheyWereMeasured) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto l = lay("可洛拼车 Kelo", 0, 15);
        const CGPoint origin = CGPointMake(10, 20);
        const CGRect measured = CGRectOffset(l->usedRect(), origin.x, origin.y);
        // The surface always covers 200 by 60 points, whatever the scale, and the box comes back
        // in points, so the same limits hold at both scales.
        const CGRect painted = paintedBox(l, origin, static_cast<int>(200 * scale), static_cast<int>(60 * scale), scale);
        ASSERT_FALSE(CGRectIsNull(painted));
        // One point of tolerance on every side allows for antialiasing and for strokes that reach
        // slightly past the measured box.
        EXPECT_TRUE(CGRectContainsRect(CGRectInset(measured, -1, -1), painted))
            << NSStringFromCGRect(measured) << " " << NSStringFromCGRect(painted);
        // Glyph ink spans most of the measured box.
        EXPECT_GT(painted.size.width, measured.size.width - 4);
        // The lower bounds reject a drawing that stays inside the box only because it is too small
        // or incomplete.
        EXPECT_GT(painted.size.height, measured.size.height / 2);
    }
    // Backgrounds fill the line height over the characters' width.
    ValueDictionary a = font(15);
    a.set(NSBackgroundColorAttributeName, UIColor::blueColor());
    auto bg = platform::textLayout(NSAttributedString("可洛", a), {});
    const CGRect painted = paintedBox(bg, CGPointMake(5, 5), 100, 60, 1);
    // Two characters fill 2 × 15 = 30 points from the origin at 5. The bottom edge may fall inside
    // a pixel row, and a partly covered row counts as painted, so it is rounded up: a bottom at
    // 22.9 would give 23 - 5 = 18.
    EXPECT_EQ(painted, CGRectMake(5, 5, 30, std::ceil(5 + lineHeight()) - 5));
}

}  // namespace

namespace {

// Characters no pinned font covers come out as boxes: the layout names them, once each, and
// drawing it notes them into the record open around the drawing (not into an outer one, nor
// with none open).
TEST_F(TextLayoutTest, CharactersNoFontCoversAreNamedAndNotedWhenDrawn) {
    struct Case {
        const char* text;
        std::u32string boxes;
    } const cases[] = {
        {"可洛拼车 ABC 123《》￥…", U""},
        {"🌐", U"\U0001F310"},
        {"切换🌐语言🌐😀", U"\U0001F310\U0001F600"},
    };
    // In the last case the globe appears twice but is named once, and the emoji follows it in
    // order of first appearance.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto layout = lay(c.text);
        EXPECT_EQ(layout->uncoveredCharacters(), c.boxes);
        auto surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 40);
        auto cr = cairo_create(surface);
        // Opened before the inner record and still open during the drawing, so it shows whether
        // notes also reach an enclosing record.
        platform::UncoveredCharacterRecord outer;
        {
            platform::UncoveredCharacterRecord inner;
            layout->draw(cr, {0, 0});
            // Read while the inner record is still open. Drawing has to note the same characters
            // in the same order as uncoveredCharacters() names them.
            EXPECT_EQ(inner.characters(), c.boxes);
        }
        EXPECT_TRUE(outer.characters().empty());
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Both records end with their scopes, so after the loop none may be left open.
    EXPECT_FALSE(platform::recordingUncoveredCharacters());
    EXPECT_EQ(platform::codePointName(U'\U0001F310'), "U+1F310");
    // Names use upper-case hexadecimal padded to at least four digits, so 'a' becomes 0061 while
    // the globe keeps its five.
    EXPECT_EQ(platform::codePointName(U'a'), "U+0061");
}

}  // namespace
