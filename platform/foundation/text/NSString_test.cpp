/*
 * Checks the text operations against fixed inputs with known answers, mostly as tables of rows run
 * through one loop, with single expectations for the odd cases. Positions and lengths are in
 * UTF-16 units while the literals are UTF-8 bytes, so the expected numbers come from unit counts
 * and not from byte counts. The emoji and accent constants at the top are shared, read-only input
 * that several tests join into longer texts, and the offsets in those tests depend on the unit
 * counts of the constants. The tests keep no state between them and can run in any order; only the
 * file-reading test touches the disk, in a temporary directory.
 */
#include "platform/foundation/text/NSString.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/text/ComposedCharacters.h"
#include "tests/support/Sandbox.h"

namespace {

// Texts whose UTF-16 and composed structure matter.
const std::string kGrin = "\xF0\x9F\x98\x80";                                   // U+1F600, 2 units
const std::string kKeycap = "1\xEF\xB8\x8F\xE2\x83\xA3";                        // 1 U+FE0F U+20E3, 3 units
// Three people of two units each, held together by two zero-width joiners of one unit each: 2 + 1
// + 2 + 1 + 2 = 8. A cut after two units leaves a valid single emoji, so checking for split
// surrogate pairs alone would not protect this sequence.
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 8 units
// Two code points of two units each form one flag, so there is a code point boundary in the middle
// of the sequence.
const std::string kFlag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";                   // regional indicators CN, 4 units
const std::string kDecomposed = "e\xCC\x81";                                    // e + U+0301, 2 units
// Takes three bytes in UTF-8 but one UTF-16 unit, so replacing one bad byte with it makes the text
// longer in bytes while its unit length counts one for that byte.
const std::string kReplacement = "\xEF\xBF\xBD";                                // U+FFFD

TEST(NSStringUnits, LengthsAndComposedSequences) {
    struct Case {
        std::string text;
        NSUInteger length;
        // The range returned for index 0. Empty text has no sequence there and gives the empty
        // range {0, 0}.
        NSRange sequenceAt0;
    };
    // In the last row the literal is split after \xFF because b is a hex digit and would otherwise
    // be read as part of the escape.
    const Case cases[] = {
        {"", 0, {0, 0}},
        {"abc", 3, {0, 1}},
        {"中文", 2, {0, 1}},
        {kGrin, 2, {0, 2}},
        {kKeycap, 3, {0, 3}},
        {kFamily, 8, {0, 8}},
        {kFlag, 4, {0, 4}},
        {kDecomposed, 2, {0, 2}},
        {"a\xFF" "b", 3, {0, 1}},  // a bad byte reads as one U+FFFD
    };
    // The trace names the failing row, and EXPECT lets the loop go on, so one bad row does not
    // hide the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NSString::length(c.text), c.length);
        EXPECT_EQ(NSString::rangeOfComposedCharacterSequenceAtIndex(c.text, 0), c.sequenceAt0);
    }
    // Any index inside a sequence gives the whole sequence.
    const std::string mixed = "a" + kGrin + kKeycap + kFamily;
    // The units of mixed are: a at 0, the face at 1-2, the keycap at 3-5 and the family at 6-13,
    // 14 in all. Index 2 is the low half of the face, so the answer starts one unit earlier.
    EXPECT_EQ(NSString::rangeOfComposedCharacterSequenceAtIndex(mixed, 2), NSMakeRange(1, 2));
    EXPECT_EQ(NSString::rangeOfComposedCharacterSequenceAtIndex(mixed, 5), NSMakeRange(3, 3));
    EXPECT_EQ(NSString::rangeOfComposedCharacterSequenceAtIndex(mixed, 13), NSMakeRange(6, 8));
    // An index equal to the length lies in no sequence; the result is an empty range at the end,
    // not NSNotFound.
    EXPECT_EQ(NSString::rangeOfComposedCharacterSequenceAtIndex(mixed, 14), NSMakeRange(14, 0));
    // Units 2 and 3 touch the second half of the face and the start of the keycap. Both ends move
    // outwards to whole sequences, giving units 1 to 5, which is {1, 5}.
    EXPECT_EQ(NSString::rangeOfComposedCharacterSequencesForRange(mixed, NSMakeRange(2, 2)), NSMakeRange(1, 5));
}

TEST(NSStringUnits, CharactersAndSubstringsCountUTF16Units) {
    // Five units: a at 0, the surrogate pair at 1-2, 中 at 3 and b at 4. The offsets below all
    // follow from this layout.
    const std::string text = "a" + kGrin + "中b";
    EXPECT_EQ(NSString::characterAtIndex(text, 0), u'a');
    // U+1F600 less 0x10000 is 0xF600. Its top bits, 0x3D, added to 0xD800 give the high half
    // 0xD83D, and its low ten bits, 0x200, added to 0xDC00 give the low half 0xDE00.
    EXPECT_EQ(NSString::characterAtIndex(text, 1), 0xD83D);
    EXPECT_EQ(NSString::characterAtIndex(text, 2), 0xDE00);
    EXPECT_EQ(NSString::characterAtIndex(text, 3), u'中');
    EXPECT_EQ(NSString::characterAtIndex(text, 5), 0);  // past the end

    EXPECT_EQ(NSString::substringWithRange(text, NSMakeRange(1, 3)), kGrin + "中");
    EXPECT_EQ(NSString::substringToIndex(text, 3), "a" + kGrin);
    EXPECT_EQ(NSString::substringFromIndex(text, 3), "中b");
    // Out-of-range requests are clamped, not fatal.
    EXPECT_EQ(NSString::substringWithRange(text, NSMakeRange(3, 100)), "中b");
    // A location beyond the end is clamped along with the length, which leaves an empty range and
    // so an empty string.
    EXPECT_EQ(NSString::substringWithRange(text, NSMakeRange(9, 1)), "");
    EXPECT_EQ(NSString::substringFromIndex(text, 99), "");
    // A cut through a surrogate pair leaves U+FFFD for the cut half.
    EXPECT_EQ(NSString::substringToIndex(text, 2), "a" + kReplacement);
    // The orphaned low half becomes one U+FFFD, so the two pieces of a text cut here do not join
    // back into the original.
    EXPECT_EQ(NSString::substringFromIndex(text, 2), kReplacement + "中b");

    EXPECT_EQ(NSString::stringByReplacingCharactersInRange(text, NSMakeRange(1, 2), "X"), "aX中b");
    // An empty range at the end replaces nothing and so acts as an append.
    EXPECT_EQ(NSString::stringByReplacingCharactersInRange("abc", NSMakeRange(3, 0), "d"), "abcd");
}

TEST(NSStringUnits, CutAtALimitKeepsSequencesWhole) {
    struct Case {
        const char* name;
        std::string tail;     // placed after the filler
        NSUInteger filler;    // 'a's before the tail
        NSUInteger expected;  // length after the cut at 500
    };
    // The limit falls inside the sequence in the first four rows, and the cut backs up to where
    // that sequence starts. The flag takes units 497-500, so all four go and 497 remain. For the
    // family at 498, stopping at 500 would keep the first person whole, yet the result is 498
    // because the sequence counts as one. A pair at 498-499 ends exactly on the limit and stays.
    const Case cases[] = {
        {"surrogate pair across 500", kGrin + "b", 499, 499},
        {"keycap across 500", kKeycap, 499, 499},
        {"ZWJ family across 500", kFamily, 498, 498},
        {"flag across 500", kFlag, 497, 497},
        {"pair ending at 500", kGrin + "b", 498, 500},
        {"short text unchanged", "xyz", 10, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = std::string(c.filler, 'a') + c.tail;
        std::string cut = platform::prefixOfComposedSequences(text, 500);
        EXPECT_EQ(NSString::length(cut), c.expected);
        // The result must be a byte-for-byte prefix. Matching the length alone would not notice a
        // U+FFFD put in place of half a pair.
        EXPECT_TRUE(text.starts_with(cut));
    }
}

TEST(NSStringUnits, EnumeratesComposedSequences) {
    const std::string text = "a" + kGrin + kKeycap + kFamily + "中";
    std::vector<std::pair<std::string, NSRange>> seen;
    NSString::enumerateSubstringsInRange(text, NSMakeRange(0, NSString::length(text)),
                                         NSStringEnumerationByComposedCharacterSequences,
                                         [&](const std::string& s, NSRange r, NSRange enclosing, bool&) {
                                             // Composed sequences have no separators between them,
                                             // so the enclosing range equals the substring range.
                                             EXPECT_EQ(r, enclosing);
                                             seen.emplace_back(s, r);
                                         });
    const std::vector<std::pair<std::string, NSRange>> expected = {
        {"a", {0, 1}}, {kGrin, {1, 2}}, {kKeycap, {3, 3}}, {kFamily, {6, 8}}, {"中", {14, 1}}};
    EXPECT_EQ(seen, expected);

    // A range starting inside a sequence widens to it; stop ends the walk; reverse walks back.
    std::vector<std::string> reversed;
    // Units 2-5 touch the face and the keycap. Walking backwards, the keycap comes first, and
    // setting stop in that first call ends the walk before the face.
    NSString::enumerateSubstringsInRange(
        text, NSMakeRange(2, 4), NSStringEnumerationByComposedCharacterSequences | NSStringEnumerationReverse,
        [&](const std::string& s, NSRange, NSRange, bool& stop) {
            reversed.push_back(s);
            stop = reversed.size() == 1;
        });
    EXPECT_EQ(reversed, std::vector<std::string>{kKeycap});
    std::vector<std::string> forward;
    NSString::enumerateSubstringsInRange(text, NSMakeRange(0, NSString::length(text)),
                                         NSStringEnumerationByComposedCharacterSequences,
                                         [&](const std::string& s, NSRange, NSRange, bool& stop) {
                                             forward.push_back(s);
                                             // The flag is set after the push, so the substring
                                             // that asks for the stop is itself recorded: two
                                             // calls, two entries.
                                             stop = forward.size() == 2;
                                         });
    EXPECT_EQ(forward, (std::vector<std::string>{"a", kGrin}));

    // Counting touches the sequences the walk hands out, a cut one included.
    const std::pair<NSRange, NSUInteger> counts[] = {
        {{0, 15}, 5}, {{2, 4}, 2}, {{7, 1}, 1}, {{14, 1}, 1}, {{0, 0}, 0}, {{15, 3}, 0}, {{0, 99}, 5}};
    // The text has 15 units. {2, 4} touches the face and the keycap and counts 2, {7, 1} lies
    // wholly inside the family and counts 1, {15, 3} starts at the end and counts 0, and {0, 99}
    // is clamped to the whole text.
    for (const auto& [range, count] : counts) {
        SCOPED_TRACE(testing::Message() << range.location << "+" << range.length);
        EXPECT_EQ(platform::countOfComposedCharacterSequences(text, range), count);
    }
}

TEST(NSStringSearch, RangeOfStringOptions) {
    struct Case {
        std::string text, search;
        NSStringCompareOptions options;
        NSRange range;
        NSRange expected;
    };
    // The length is deliberately larger than the text and relies on clamping, so this one range
    // means the whole text in every row.
    const NSRange all{0, NSNotFound};
    const NSRange none{NSNotFound, 0};
    // In the Latin text the first word is at 0-4 and the last at 12-16. Anchored matches must sit
    // at the start of the range, or at its end when searching backwards. The range {1, 16} leaves
    // out the first H, so the match moves to 12, counted from the start of the text and not of the
    // range. The range {0, 16} stops at unit 15, one short of the final o.
    const Case cases[] = {
        {"Hello World hello", "hello", {}, all, {12, 5}},
        {"Hello World hello", "hello", NSCaseInsensitiveSearch, all, {0, 5}},
        {"Hello World hello", "HELLO", NSCaseInsensitiveSearch | NSBackwardsSearch, all, {12, 5}},
        {"Hello World hello", "World", NSAnchoredSearch, all, none},
        {"Hello World hello", "Hello", NSAnchoredSearch, all, {0, 5}},
        {"Hello World hello", "hello", NSAnchoredSearch | NSBackwardsSearch, all, {12, 5}},
        {"Hello World hello", "hello", NSCaseInsensitiveSearch, {1, 16}, {12, 5}},
        {"Hello World hello", "hello", {}, {0, 16}, none},  // the match would leave the range
        {"Hello", "", {}, all, none},
        {"北京欢迎你北京", "北京", NSBackwardsSearch, all, {5, 2}},
        {"a" + kGrin + "b", "b", {}, all, {3, 1}},
        {"a" + kGrin + "b", kGrin, {}, all, {1, 2}},
        {"ÉCOLE école", "école", NSCaseInsensitiveSearch, all, {0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.search);
        EXPECT_EQ(NSString::rangeOfString(c.text, c.search, c.options, c.range), c.expected);
    }
    EXPECT_EQ(NSString::rangeOfCharacterFromSet("ab 1c2", NSCharacterSet::decimalDigitCharacterSet()), NSMakeRange(3, 1));
    EXPECT_EQ(NSString::rangeOfCharacterFromSet("ab 1c2", NSCharacterSet::decimalDigitCharacterSet(), NSBackwardsSearch),
              NSMakeRange(5, 1));
    EXPECT_TRUE(NSString::hasPrefix("北京市", "北京"));
    // An empty prefix does not match, in line with the search for empty text; std::string's
    // starts_with would answer true.
    EXPECT_FALSE(NSString::hasPrefix("北京市", ""));
    EXPECT_TRUE(NSString::hasSuffix("photo.JPG", ".JPG"));
    EXPECT_FALSE(NSString::hasSuffix("photo.JPG", ".jpg"));
}

TEST(NSStringBuilding, SplittingReplacingTrimming) {
    using V = std::vector<std::string>;
    // Neighbouring separators keep the empty piece between them, so the number of pieces is the
    // number of separators plus one. That also gives one empty piece for empty text, and the
    // result can be indexed at 0.
    EXPECT_EQ(NSString::componentsSeparatedByString("a,b,,c", ","), (V{"a", "b", "", "c"}));
    EXPECT_EQ(NSString::componentsSeparatedByString("", ","), (V{""}));
    // An empty separator splits nothing and returns the text as its single piece.
    EXPECT_EQ(NSString::componentsSeparatedByString("abc", ""), (V{"abc"}));
    EXPECT_EQ(NSString::componentsSeparatedByString("省|市|区", "|"), (V{"省", "市", "区"}));
    EXPECT_EQ(NSString::componentsSeparatedByCharactersInSet("a b\tc", NSCharacterSet::whitespaceCharacterSet()),
              (V{"a", "b", "c"}));

    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("aXbxc", "x", "-"), "aXb-c");
    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("aXbxc", "x", "-", NSCaseInsensitiveSearch), "a-b-c");
    // Matches are taken from the left and the scan resumes after each one: the first two letters
    // become b and the single a left over cannot match.
    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("aaa", "aa", "b"), "ba");
    // An empty target occurs nowhere, so the text comes back unchanged.
    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("abc", "", "x"), "abc");
    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("吉林|吉林", "|", "  "), "吉林  吉林");

    const std::string padded = " \t a b \xE3\x80\x80\n";  // ends with U+3000 and a line feed
    struct Case {
        const char* name;
        NSCharacterSet set;
        std::string expected;
    };
    // Trimming works inwards from both ends and stops at the first character outside the set, so
    // the space between a and b stays. The final line feed is outside every set but the third, and
    // it shields the U+3000 before it. The tab is not a space separator, so that set removes just
    // the first space.
    const Case cases[] = {
        {"U+0020 only", NSCharacterSet::characterSetWithCharactersInString(" "), "\t a b \xE3\x80\x80\n"},
        {"whitespace", NSCharacterSet::whitespaceCharacterSet(), "a b \xE3\x80\x80\n"},
        {"whitespace and newlines", NSCharacterSet::whitespaceAndNewlineCharacterSet(), "a b"},
        {"space separators", NSCharacterSet::spaceSeparatorCharacterSet(), "\t a b \xE3\x80\x80\n"},
        {"spaces and tabs", NSCharacterSet::characterSetWithCharactersInString(" \t"), "a b \xE3\x80\x80\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSString::stringByTrimmingCharactersInSet(padded, c.set), c.expected);
    }
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet("\xE3\x80\x80全角\xE3\x80\x80",
                                                        NSCharacterSet::spaceSeparatorCharacterSet()),
              "全角");
    // When every character is in the set the two ends meet and the result is empty.
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet("   ", NSCharacterSet::whitespaceCharacterSet()), "");
}

TEST(NSStringCase, MappingAndComparing) {
    // The mapping can change the length: one ß becomes two letters, so offsets taken before the
    // call do not carry over to the result.
    EXPECT_EQ(NSString::uppercaseString("straße abc"), "STRASSE ABC");
    EXPECT_EQ(NSString::lowercaseString("ÀB中Q"), "àb中q");
    // The rest of each word is lower-cased as well, not just its first letter raised.
    EXPECT_EQ(NSString::capitalizedString("hello wORLD"), "Hello World");
    EXPECT_EQ(NSString::uppercaseString("a\xFF"), "A" + kReplacement);

    struct Case {
        const char* a;
        const char* b;
        NSStringCompareOptions options;
        NSComparisonResult expected;
    };
    // Without options Z (0x5A) sorts before a (0x61); folding case reverses that. Read literally,
    // 4.10.0 comes before 4.4.0 because 1 is less than 4, while the numeric option compares 10
    // with 4. Leading zeros do not count, and when one text is a prefix of the other the shorter
    // comes first. The twenty-digit row exceeds 64 bits, so digit runs cannot be compared by
    // converting them to an integer type.
    const Case cases[] = {
        {"abc", "ABD", NSCaseInsensitiveSearch, NSOrderedAscending},
        {"ABC", "abc", NSCaseInsensitiveSearch, NSOrderedSame},
        {"Zebra", "apple", NSCaseInsensitiveSearch, NSOrderedDescending},
        {"Zebra", "apple", {}, NSOrderedAscending},
        {"北京", "上海", NSCaseInsensitiveSearch, NSOrderedDescending},  // U+5317 > U+4E0A
        {"阿", "北", {}, NSOrderedDescending},                            // code points, not pinyin
        {"ab", "abc", {}, NSOrderedAscending},
        {"4.3.10", "4.4.0", NSNumericSearch, NSOrderedAscending},
        {"4.4.0", "4.10.0", NSNumericSearch, NSOrderedAscending},
        {"4.10.0", "4.4.0", NSNumericSearch, NSOrderedDescending},
        {"4.10.0", "4.4.0", {}, NSOrderedAscending},
        {"4.4.0", "4.4.0", NSNumericSearch, NSOrderedSame},
        {"4.4", "4.4.0", NSNumericSearch, NSOrderedAscending},
        {"v2", "v10", NSNumericSearch, NSOrderedAscending},
        {"007", "7", NSNumericSearch, NSOrderedSame},
        {"99999999999999999999", "100000000000000000000", NSNumericSearch, NSOrderedAscending},
        {"File2", "file10", NSNumericSearch | NSCaseInsensitiveSearch, NSOrderedAscending},
        {"école", "ecole", NSDiacriticInsensitiveSearch, NSOrderedSame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(NSString::compare(c.a, c.b, c.options), c.expected);
    }
    EXPECT_EQ(NSString::caseInsensitiveCompare("Beijing", "BEIJING"), NSOrderedSame);
}

TEST(NSStringNumbers, LeadingNumberReads) {
    // Leading white space is skipped and reading stops at the first character that cannot continue
    // the number.
    EXPECT_EQ(NSString::intValue(" 42abc"), 42);
    EXPECT_EQ(NSString::integerValue("9.99"), 9);
    // The value is above the 32-bit limit of 2147483647, so it needs the 64-bit reader.
    EXPECT_EQ(NSString::longLongValue("1453795200000"), 1453795200000LL);
    EXPECT_DOUBLE_EQ(NSString::doubleValue("12.5元"), 12.5);
    EXPECT_FLOAT_EQ(NSString::floatValue("0.1"), 0.1f);
    EXPECT_TRUE(NSString::boolValue("YES"));
    EXPECT_FALSE(NSString::boolValue("0"));
}

TEST(NSStringEncoding, GB18030ByteLengths) {
    struct Case {
        std::string text;
        NSUInteger bytes;
    };
    // Bytes are counted here, not units: the mixed row is 1 for a, 2 for 中 and 4 for the face, 7
    // in all.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"中文", 4},
        {"，", 2},           // full-width comma
        {kGrin, 4},         // supplementary plane
        {"a中" + kGrin, 7},
        {"\xE2\x82\xAC", 2},  // euro sign
        {"\xC2\x80", 4},      // U+0080 has only a four-byte form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::gb18030Length(c.text), c.bytes);
    }
    EXPECT_EQ(NSString::lengthOfBytesUsingEncoding("中文", NSUTF8StringEncoding), 6u);
    // Zero also is the answer for empty text, so a caller who must tell the two apart should ask
    // canBeConvertedToEncoding.
    EXPECT_EQ(NSString::lengthOfBytesUsingEncoding("é", NSASCIIStringEncoding), 0u);
}

TEST(NSStringEncoding, RoundTripsAndRefusals) {
    // The length is passed explicitly because several inputs contain zero bytes, at which a plain
    // C string would end.
    auto bytes = [](const char* b, std::size_t n) { return NSData(b, n); };
    auto gb = NSString::dataUsingEncoding("中文a", platform::kGB18030StringEncoding);
    // ASSERT ends the test here, since the next lines dereference the optional.
    ASSERT_TRUE(gb);
    EXPECT_EQ(*gb, bytes("\xD6\xD0\xCE\xC4" "a", 5));
    EXPECT_EQ(NSString::initWithDataEncoding(*gb, platform::kGB18030StringEncoding), "中文a");
    EXPECT_EQ(NSString::initWithDataEncoding(bytes("\xD6\xD0", 2), CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingGBK_95)), "中");
    // 0x81 begins a longer sequence, so on its own it is truncated input and is refused, not
    // replaced.
    EXPECT_FALSE(NSString::initWithDataEncoding(bytes("\x81", 1), platform::kGB18030StringEncoding));

    // The mark FF FE comes first, then the unit 0x0061 with its low byte first. The encoding that
    // names its byte order, below, writes no mark.
    EXPECT_EQ(NSString::dataUsingEncoding("a", NSUTF16StringEncoding), bytes("\xFF\xFE" "a\0", 4));
    EXPECT_EQ(NSString::dataUsingEncoding("a", NSUTF16BigEndianStringEncoding), bytes("\0a", 2));
    EXPECT_EQ(NSString::initWithDataEncoding(bytes("\xFE\xFF\0a", 4), NSUTF16StringEncoding), "a");
    EXPECT_EQ(NSString::initWithDataEncoding(bytes("\xFF\xFE" "a\0", 4), NSUTF16StringEncoding), "a");
    EXPECT_EQ(NSString::initWithDataEncoding(bytes("\0a", 2), NSUTF16StringEncoding), "a");  // no mark: big-endian
    // The face needs two units, so this shows that a surrogate pair survives and that the reader
    // follows the mark the writer put there.
    EXPECT_EQ(NSString::initWithDataEncoding(*NSString::dataUsingEncoding(kGrin, NSUTF16StringEncoding),
                                             NSUTF16StringEncoding),
              kGrin);
    // Three bytes cannot be whole two-byte units. The next line is a high surrogate with no
    // partner; both make the decoder refuse the input.
    EXPECT_FALSE(NSString::initWithDataEncoding(bytes("\0a\0", 3), NSUTF16BigEndianStringEncoding));
    EXPECT_FALSE(NSString::initWithDataEncoding(bytes("\xD8\x00", 2), NSUTF16BigEndianStringEncoding));

    // Decoding bytes is strict, although the same bytes passed as text would read as U+FFFD. Code
    // that must accept damaged input cannot rely on this call to repair it.
    EXPECT_FALSE(NSString::initWithDataEncoding(bytes("a\xFF", 2), NSUTF8StringEncoding));
    EXPECT_EQ(NSString::initWithDataEncoding(bytes("\xE4\xB8\xAD", 3), NSUTF8StringEncoding), "中");
    EXPECT_FALSE(NSString::dataUsingEncoding("é", NSASCIIStringEncoding));
    EXPECT_EQ(NSString::dataUsingEncoding("é", NSISOLatin1StringEncoding), bytes("\xE9", 1));
    // An encoding number that is not supported gives nullopt, the same answer as text that cannot
    // be encoded.
    EXPECT_FALSE(NSString::dataUsingEncoding("x", 0xDEAD));
    // Text with bad bytes is written with U+FFFD in their place.
    EXPECT_EQ(NSString::dataUsingEncoding("a\xFF", NSUTF8StringEncoding)->string(), "a" + kReplacement);
}

TEST(NSStringEncoding, ReadsFilesInTheirEncoding) {
    kelotest::TempDir dir;
    // The stream is a temporary, destroyed at the end of its statement, so the file is flushed and
    // closed before its path is returned. Binary mode keeps the bytes exactly as given.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    };
    struct Case {
        std::string bytes;
        std::string text;
        NSStringEncoding encoding;
    };
    // A mark selects the encoding and is not part of the returned text. The UTF-16 row gives its
    // size of 6 because of the zero bytes, and keeps the digits in separate literals so that \0
    // and 2 do not merge into one octal escape. The last row has no mark and starts with 0xB0,
    // which cannot begin a UTF-8 character, so reading falls through to GB18030.
    const Case cases[] = {
        {"405", "405", NSUTF8StringEncoding},
        {"\xEF\xBB\xBF" "版本", "版本", NSUTF8StringEncoding},
        {std::string("\xFF\xFE" "4\0" "2\0", 6), "42", NSUTF16StringEncoding},
        {"\xB0\xE6\xB1\xBE", "版本", platform::kGB18030StringEncoding},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value that matches no row, so the check below proves that the call wrote it.
        NSStringEncoding used = 0;
        NSErrorPtr error;
        auto text = NSString::initWithContentsOfFile(write("f" + std::to_string(n++), c.bytes), &used, &error);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(used, c.encoding);
        EXPECT_FALSE(error);
    }
    NSErrorPtr error;
    EXPECT_FALSE(NSString::initWithContentsOfFile(dir.file("missing"), nullptr, &error));
    // Must hold before the error is dereferenced on the next lines.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
    EXPECT_EQ(error->code(), 260);
    EXPECT_EQ(NSString::stringWithContentsOfFile(write("gb", "\xD6\xD0"), platform::kGB18030StringEncoding), "中");
    // The error still holds 260 from the missing file, so it is the code check that follows, not a
    // null check, that shows it was replaced.
    EXPECT_FALSE(NSString::stringWithContentsOfFile(write("bad", "\xFF\xFF\xFF"), NSUTF8StringEncoding, &error));
    EXPECT_EQ(error->code(), 261);
}

TEST(NSCharacterSetTest, MembershipAndAlgebra) {
    const NSCharacterSet ws = NSCharacterSet::whitespaceCharacterSet();
    EXPECT_TRUE(ws.characterIsMember(u' '));
    EXPECT_TRUE(ws.characterIsMember(u'\t'));
    EXPECT_TRUE(ws.characterIsMember(u'\u3000'));
    EXPECT_FALSE(ws.characterIsMember(u'\n'));
    EXPECT_TRUE(NSCharacterSet::whitespaceAndNewlineCharacterSet().characterIsMember(u'\n'));
    const NSCharacterSet notDigits = NSCharacterSet::decimalDigitCharacterSet().invertedSet();
    EXPECT_FALSE(notDigits.characterIsMember(u'7'));
    // The inverse of a set reaches beyond the 16-bit range. Such a code point does not fit in a
    // unichar, hence the call that takes a long character.
    EXPECT_TRUE(notDigits.longCharacterIsMember(0x1F600));
    EXPECT_TRUE(NSCharacterSet::characterSetWithPattern("[\\u4e00-\\u9fa5]").characterIsMember(u'中'));
    // Sets are equal when their members are, whatever the order or the steps in which they were
    // built.
    EXPECT_EQ(NSCharacterSet::characterSetWithCharactersInString("ab").unionWith(
                  NSCharacterSet::characterSetWithCharactersInString("c")),
              NSCharacterSet::characterSetWithCharactersInString("cba"));
}

}  // namespace
