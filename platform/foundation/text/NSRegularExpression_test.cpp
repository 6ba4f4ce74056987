/*
 * Checks regular expressions, data detectors and match results through their public methods, on
 * UTF-8 text whose ranges are counted in UTF-16 units. The tests share no fixture: each builds the
 * expressions, detectors or results it needs. The table tests loop over pairs of text and expected
 * result, with a trace that names the failing entry. Detectors go through the same matching and
 * replacing calls as plain expressions, so a change to that common path can show up in both
 * groups.
 */
#include "platform/foundation/text/NSRegularExpression.h"

#include <gtest/gtest.h>

#include "platform/foundation/text/NSDataDetector.h"
#include "platform/foundation/text/NSString.h"

namespace {

// A pattern that fails to compile is recorded as a test failure with the pattern and the error
// text, but the null pointer is still returned and callers dereference it at once. Pass valid
// patterns here; the check for an invalid one calls regularExpressionWithPattern directly.
std::shared_ptr<NSRegularExpression> regex(std::string_view pattern, NSRegularExpressionOptions options = {}) {
    NSErrorPtr error;
    auto r = NSRegularExpression::regularExpressionWithPattern(pattern, options, &error);
    EXPECT_TRUE(r) << pattern << ": " << (error ? error->localizedDescription() : "");
    return r;
}

TEST(NSRegularExpressionTest, WholeTextValidators) {
    struct Case {
        const char* pattern;
        std::string text;
        bool matches;
    };
    // The first pattern needs eleven digits here: "13" for the group, "8" for the single digit,
    // then "12345678" for \d{8}. "1381234567" leaves seven digits for the last part, and
    // "12812345678" fails at its second digit, which must be 3 to 9.
    const Case cases[] = {
        {"^(1[3-9]{1})+[0-9]{1}+\\d{8}$", "13812345678", true},
        {"^(1[3-9]{1})+[0-9]{1}+\\d{8}$", "12812345678", false},
        {"^(1[3-9]{1})+[0-9]{1}+\\d{8}$", "1381234567", false},
        {"^[A-Za-z0-9]+$", "abc123", true},
        {"^[A-Za-z0-9]+$", "abc 123", false},
        {"^[A-Za-z一-龥➋-➒]+$", "张三abc", true},
        {"^[A-Za-z一-龥➋-➒]+$", "张三1", false},
        {"^[A-Za-z_0-9]{5}$", "a_b12", true},
        {"^[一-鿿]+$", "北京", true},
        {"^[0-9]+[-]?[0-9]+$", "010-1234", true},
        {"^[A-Z]", "Z", true},
        {"^[A-Z]", "ZH", false},  // a whole-text match, as "SELF MATCHES" asks
        {"[\\u4e00-\\u9fa5]{2}", "中文", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        EXPECT_EQ(regex(c.pattern)->matchesEntireString(c.text), c.matches);
        // The free function compiles and keeps patterns of its own, so the same table runs through
        // it to hold both routes to one answer.
        EXPECT_EQ(platform::textMatchesPattern(c.text, c.pattern), c.matches);
    }
    // Lower-case text fits the upper-case class because the third argument asks to ignore case.
    EXPECT_TRUE(platform::textMatchesPattern("abc", "^[A-Z]+$", true));
    // An unclosed group cannot compile; the answer is a plain false, with no error for the caller
    // to inspect.
    EXPECT_FALSE(platform::textMatchesPattern("abc", "(unclosed"));
}

TEST(NSRegularExpressionTest, MatchesReportUTF16Ranges) {
    // The literal is split after \x80 because a hex escape takes all the hex digits that follow
    // it, so the "123" would be swallowed. The units are: two characters at 0 and 1, the emoji at
    // 2 and 3, "123" at 4 to 6, 元 at 7, "45" at 8 and 9.
    const std::string text = "价格\xF0\x9F\x98\x80" "123元45";  // the emoji takes two units
    auto digits = regex("\\d+");
    auto matches = digits->matchesInString(text);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].range(), NSMakeRange(4, 3));
    EXPECT_EQ(matches[1].range(), NSMakeRange(8, 2));
    EXPECT_EQ(matches[0].resultType(), NSTextCheckingTypeRegularExpression);
    EXPECT_EQ(NSString::substringWithRange(text, matches[1].range()), "45");
    EXPECT_EQ(digits->numberOfMatchesInString(text), 2u);
    EXPECT_EQ(digits->rangeOfFirstMatchInString(text), NSMakeRange(4, 3));
    // The range covers units 5 to 9 and so starts inside "123"; what is left of that run is "23"
    // at {5, 2}.
    EXPECT_EQ(digits->rangeOfFirstMatchInString(text, {}, NSMakeRange(5, 5)), NSMakeRange(5, 2));
    EXPECT_EQ(digits->rangeOfFirstMatchInString("none"), NSMakeRange(NSNotFound, 0));
    EXPECT_FALSE(digits->firstMatchInString("none"));
    // Anchored: only a match at the start of the range.
    EXPECT_EQ(digits->numberOfMatchesInString(text, NSMatchingAnchored), 0u);
    // The range now begins on "123", which counts once. "45" is in the range too but does not
    // count, because 元 separates it from the anchored match.
    EXPECT_EQ(digits->numberOfMatchesInString(text, NSMatchingAnchored, NSMakeRange(4, 6)), 1u);

    // In "tel 010-8888" the first group is at 4 to 6, the hyphen at 7 and the last group at 8 to
    // 11. The optional x is absent, yet its group keeps its slot, so there are four ranges: the
    // whole match and three groups.
    auto groups = regex("(\\d+)-(x)?(\\d+)");
    auto m = groups->firstMatchInString("tel 010-8888");
    ASSERT_TRUE(m);
    EXPECT_EQ(groups->numberOfCaptureGroups(), 3u);
    EXPECT_EQ(m->numberOfRanges(), 4u);
    EXPECT_EQ(m->rangeAtIndex(1), NSMakeRange(4, 3));
    EXPECT_EQ(m->rangeAtIndex(2), NSMakeRange(NSNotFound, 0));  // took no part
    EXPECT_EQ(m->rangeAtIndex(3), NSMakeRange(8, 4));
    EXPECT_EQ(m->rangeAtIndex(9), NSMakeRange(NSNotFound, 0));

    std::vector<NSRange> seen;
    digits->enumerateMatchesInString(text, {}, NSMakeRange(0, NSNotFound),
                                     [&](const NSTextCheckingResult* r, NSMatchingFlags, bool& stop) {
                                         seen.push_back(r->range());
                                         // Setting stop ends the enumeration after this call, so
                                         // "45" must not reach the vector.
                                         stop = true;
                                     });
    EXPECT_EQ(seen, std::vector<NSRange>{NSMakeRange(4, 3)});
}

TEST(NSRegularExpressionTest, OptionsAndReplacement) {
    EXPECT_EQ(regex("kelo", NSRegularExpressionCaseInsensitive)->numberOfMatchesInString("Kelo KELO kelo"), 3u);
    EXPECT_EQ(regex("kelo")->numberOfMatchesInString("Kelo KELO kelo"), 1u);
    // The dot is a literal under this option, so "axb" does not count.
    EXPECT_EQ(regex("a.b", NSRegularExpressionIgnoreMetacharacters)->numberOfMatchesInString("axb a.b"), 1u);

    auto date = regex("(\\d{4})-(\\d{2})");
    EXPECT_EQ(date->stringByReplacingMatchesInString("2016-07 and 2017-01", "$2/$1"), "07/2016 and 01/2017");
    // The backslash makes the dollar sign plain text, so the "1" after it is text too, while $0
    // still expands to the whole match.
    EXPECT_EQ(date->stringByReplacingMatchesInString("2016-07", "\\$1 costs $0"), "$1 costs 2016-07");
    // $12 names group 1 followed by "2" when there is no group 12.
    EXPECT_EQ(date->stringByReplacingMatchesInString("2016-07", "$12"), "20162");
    // Only the range is searched; the rest is kept.
    EXPECT_EQ(regex("\\d")->stringByReplacingMatchesInString("1a2b3", {}, NSMakeRange(1, 3), "#"), "1a#b3");
    // The string is changed in place and the return value counts the replacements: "1" and "22"
    // make two, since \d+ takes a whole run of digits.
    std::string s = "x1y22";
    EXPECT_EQ(regex("\\d+")->replaceMatchesInString(s, {}, NSMakeRange(0, NSNotFound), "<$0>"), 2u);
    EXPECT_EQ(s, "x<1>y<22>");
    auto m = regex("(b+)")->firstMatchInString("abbc");
    // The offset is 0 because the ranges of the result already refer to the string passed in.
    EXPECT_EQ(regex("(b+)")->replacementStringForResult(*m, "abbc", 0, "[$1]"), "[bb]");

    EXPECT_EQ(NSRegularExpression::escapedPatternForString("a.b*c"), "a\\.b\\*c");
    // Without the escaping, + and ? would act as quantifiers and the pattern would not find its
    // own text.
    EXPECT_EQ(regex(NSRegularExpression::escapedPatternForString("1+1=2?"))->numberOfMatchesInString("1+1=2?"), 1u);
    // Dollar sign and backslash are both special in a template, so each gets a backslash in front.
    EXPECT_EQ(NSRegularExpression::escapedTemplateForString("$5\\"), "\\$5\\\\");
}

TEST(NSRegularExpressionTest, InvalidPatternsAndRunawayMatching) {
    NSErrorPtr error;
    EXPECT_FALSE(NSRegularExpression::regularExpressionWithPattern("([a-z", {}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
    EXPECT_EQ(error->code(), 2048);

    // The anchored IPv4 check: the host must begin with a dotted quad of 0..255.
    auto ipv4 = regex(
        "^([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\.([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\.([01]?\\d\\d?|2[0-4]\\d|25[0-5])\\.("
        "[01]?\\d\\d?|2[0-4]\\d|25[0-5])");
    // The pattern has no end anchor, so the port may follow the address.
    EXPECT_EQ(ipv4->numberOfMatchesInString("192.168.1.20:9010"), 1u);
    // The first alternative can take "25", but a dot must come next and a 6 is there; 25[0-5]
    // refuses the 6 as well.
    EXPECT_EQ(ipv4->numberOfMatchesInString("256.1.1.1"), 0u);
    EXPECT_EQ(ipv4->numberOfMatchesInString("api.kelo.cn"), 0u);

    // The emoji test pattern of the text fields, with \u escapes and a literal CR LF.
    auto outside = regex(
        "[^\\u0020-\\u007E\\u00A0-\\u00BE\\u2E80-\\uA4CF\\uF900-\\uFAFF\\uFE30-\\uFE4F\\uFF00-\\uFFEF\\u0080-\\u009F\\u2000-"
        "\\u201f\r\n]",
        NSRegularExpressionCaseInsensitive);
    EXPECT_EQ(outside->numberOfMatchesInString("中文 abc，\r\n"), 0u);
    // The class is negated, so a match is a character outside the listed ranges. Cyrillic letters
    // lie outside them all, and the word has six.
    EXPECT_EQ(outside->numberOfMatchesInString("Привет"), 6u);
    // One match, not two: a surrogate pair is matched as a single code point.
    EXPECT_EQ(outside->numberOfMatchesInString("\xF0\x9F\x98\x80"), 1u);

    // Catastrophic backtracking ends (as "no match") instead of hanging.
    auto runaway = regex("^(a|aa)+$");
    // Sixty letters can be split into ones and twos in a number of ways that grows like the
    // Fibonacci numbers, and the final b makes every split fail.
    EXPECT_FALSE(runaway->matchesEntireString(std::string(60, 'a') + "b"));
}

TEST(NSDataDetectorTest, FindsChinesePhoneNumbers) {
    auto detector = NSDataDetector::dataDetectorWithTypes(NSTextCheckingTypePhoneNumber);
    ASSERT_TRUE(detector);
    struct Case {
        std::string text;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {
        {"请拨打13812345678联系", {"13812345678"}},
        {"手机 138 1234 5678。", {"138 1234 5678"}},
        {"138-1234-5678", {"138-1234-5678"}},
        {"+86 13812345678", {"+86 13812345678"}},
        {"8613812345678", {"8613812345678"}},
        {"座机010-12345678或0755-1234567", {"010-12345678", "0755-1234567"}},
        // The fewest digits a number has: ten, apart or together.
        {"车站010-1234567", {"010-1234567"}},
        {"0101234567", {"0101234567"}},
        {"02112345678", {"02112345678"}},
        {"客服400-123-4567，800 123 4567", {"400-123-4567", "800 123 4567"}},
        {"4001234567", {"4001234567"}},
        // Negatives: too short, too long, wrong prefix, inside a longer digit run.
        {"12812345678", {}},
        {"1381234567", {}},
        {"订单号 213812345678901", {}},
        {"138123456789", {}},
        {"010-123456", {}},
        {"138 1234  5678", {}},
        {"价格 12.5 元，2016-07-27", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> found;
        for (const auto& m : detector->matchesInString(c.text)) {
            EXPECT_EQ(m.resultType(), NSTextCheckingTypePhoneNumber);
            // The range is cut out by UTF-16 units, so an offset counted in bytes would show up
            // wherever Chinese characters stand before the number.
            EXPECT_EQ(NSString::substringWithRange(c.text, m.range()), m.phoneNumber());
            found.push_back(m.phoneNumber());
        }
        // Comparing whole vectors checks count and order as well as content; an empty list demands
        // that nothing was found.
        EXPECT_EQ(found, c.numbers);
    }
}

TEST(NSDataDetectorTest, FindsLinks) {
    auto detector = NSDataDetector::dataDetectorWithTypes(NSTextCheckingTypeLink);
    struct Case {
        std::string text;
        std::vector<std::string> urls;
    };
    // The texts also fix where a link ends: a final full stop, an exclamation mark or the bracket
    // around "(see ...)" is left out, while the bracket pair inside "X_(y)" stays. Letter case is
    // kept as written.
    const Case cases[] = {
        {"看看http://kelo.cn/a?b=1谢谢", {"http://kelo.cn/a?b=1"}},
        {"HTTPS://Kelo.CN/x", {"HTTPS://Kelo.CN/x"}},
        {"visit www.kelo.cn/app.", {"http://www.kelo.cn/app"}},
        {"见WWW.Kelo.CN", {"http://WWW.Kelo.CN"}},
        {"(see https://a.cn/p)", {"https://a.cn/p"}},
        {"https://a.cn/wiki/X_(y)", {"https://a.cn/wiki/X_(y)"}},
        {"two: http://a.cn, www.b.com!", {"http://a.cn", "http://www.b.com"}},
        {"http://127.0.0.1:9010/V3/", {"http://127.0.0.1:9010/V3/"}},
        // Negatives: no scheme or www, a bare scheme, www without a top-level domain.
        {"kelo.cn", {}},
        {"http://", {}},
        {"www.kelo", {}},
        {"awww.kelo.cn", {}},
        {"ftp://a.cn", {}},
        {"地址：北京市朝阳区", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> found;
        for (const auto& m : detector->matchesInString(c.text)) {
            EXPECT_EQ(m.resultType(), NSTextCheckingTypeLink);
            // A result keeps the URL and the phone number in the same string; the type check in
            // phoneNumber() is what stops a link from coming back as a number.
            EXPECT_TRUE(m.phoneNumber().empty());
            found.push_back(m.URL());
        }
        EXPECT_EQ(found, c.urls);
    }
}

TEST(NSDataDetectorTest, TypesMaskOverlapAndCache) {
    // Link 32 | phone 2048 | address 16 as the attributed label asks.
    auto both = NSDataDetector::dataDetectorWithTypes(NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber |
                                                      NSTextCheckingTypeAddress);
    ASSERT_TRUE(both);
    // The address bit stays in the mask although no addresses are found.
    EXPECT_EQ(both->checkingTypes(), 2048u | 32u | 16u);
    const std::string text = "电话13812345678 链接 http://a.cn/13912345678 北京市海淀区中关村大街1号";
    auto matches = both->matchesInString(text);
    ASSERT_EQ(matches.size(), 2u);  // the digits inside the link are part of the link; no address
    EXPECT_EQ(matches[0].resultType(), NSTextCheckingTypePhoneNumber);
    // Two characters stand before the number, so its eleven digits start at unit 2.
    EXPECT_EQ(matches[0].range(), NSMakeRange(2, 11));
    EXPECT_EQ(matches[1].resultType(), NSTextCheckingTypeLink);
    EXPECT_EQ(matches[1].URL(), "http://a.cn/13912345678");
    EXPECT_TRUE(matches[1].addressComponents().empty());

    auto addressOnly = NSDataDetector::dataDetectorWithTypes(NSTextCheckingTypeAddress);
    // A mask with nothing but the address type still yields a detector; it simply has no matches.
    ASSERT_TRUE(addressOnly);
    EXPECT_EQ(addressOnly->numberOfMatchesInString(text), 0u);

    NSErrorPtr error;
    // A zero mask asks for nothing and is refused with an error; the shared variant gives null for
    // it.
    EXPECT_FALSE(NSDataDetector::dataDetectorWithTypes(0, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(NSDataDetector::sharedDetectorWithTypes(0));
    // Equal masks must give the same shared detector, and different masks different ones.
    EXPECT_EQ(NSDataDetector::sharedDetectorWithTypes(32), NSDataDetector::sharedDetectorWithTypes(32));
    EXPECT_NE(NSDataDetector::sharedDetectorWithTypes(32), NSDataDetector::sharedDetectorWithTypes(2048));

    // Detectors replace like any expression.
    EXPECT_EQ(NSDataDetector::sharedDetectorWithTypes(NSTextCheckingTypePhoneNumber)
                  ->stringByReplacingMatchesInString("call 13812345678 now", "[$0]"),
              "call [13812345678] now");
}

TEST(NSDataDetectorTest, AddressResultsAreMadeByCallers) {
    ValueDictionary parts{{"City", "北京"}, {"Street", "中关村大街1号"}};
    // The range is stored as given: no text is passed along that it could be checked against.
    auto address = NSTextCheckingResult::addressCheckingResult(NSMakeRange(3, 8), parts);
    EXPECT_EQ(address.resultType(), NSTextCheckingTypeAddress);
    EXPECT_EQ(address.range(), NSMakeRange(3, 8));
    EXPECT_EQ(address.addressComponents(), parts);
    EXPECT_TRUE(NSTextCheckingResult::linkCheckingResult(NSMakeRange(0, 1), "http://a.cn").addressComponents().empty());
    EXPECT_TRUE(NSDataDetector::dataDetectorWithTypes(NSTextCheckingTypeAddress)->matchesInString("北京市中关村大街1号").empty())
        << "the detector still finds none";
}

}  // namespace
