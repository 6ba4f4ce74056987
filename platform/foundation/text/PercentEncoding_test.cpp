/*
 * Pins down the percent escaping and unescaping functions with tables of input and expected
 * output, followed by single checks for other encodings. The results are optional strings compared
 * directly with the expected text, so a missing result fails even where the expected text is
 * empty. Each table row is traced by its input, which names the failing row. The last test joins
 * both directions in a round trip.
 */
#include "platform/foundation/text/PercentEncoding.h"

#include <gtest/gtest.h>

namespace {

// The rows cover kept characters, listed reserved ones, illegal ASCII, controls, and characters of
// three and four UTF-8 bytes. Brackets are legal anyway and absent from the escape list, so they
// would stay even without the first list.
TEST(PercentEncoding, FormValueEscapingLeavesBracketsAndDot) {
    // Leave "[].", escape the legal ":/?&=;+!@#$()',*" as well: only letters, digits and
    // "-_.~[]" stay.
    auto escape = [](std::string_view s) { return CFURLCreateStringByAddingPercentEscapes(s, "[].", ":/?&=;+!@#$()',*"); };
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"abcXYZ019", "abcXYZ019"},
        {"-_.~[]", "-_.~[]"},
        {"a b", "a%20b"},
        {":/?&=;+!@#$()',*", "%3A%2F%3F%26%3D%3B%2B%21%40%23%24%28%29%27%2C%2A"},
        {"100%", "100%25"},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"\n\t", "%0A%09"},
        {"中", "%E4%B8%AD"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
        {"x[1].y=中 文", "x[1].y%3D%E4%B8%AD%20%E6%96%87"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape(c.text), c.expected);
    }
    // Without the lists, the legal reserved characters stay and the illegal ones are escaped.
    EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("a b?c=d#e[f]%", "", ""), "a%20b?c=d#e[f]%25");
    // Characters left unescaped win over everything else.
    EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("a b", " ", ""), "a b");
    // The encoding decides the bytes: the same character gives two escapes in GB18030 and three in
    // UTF-8.
    EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("中", "", "", platform::kGB18030StringEncoding), "%D6%D0");
    // ASCII has no form for this character, so the call gives nullopt instead of dropping or
    // replacing it.
    EXPECT_FALSE(CFURLCreateStringByAddingPercentEscapes("中", "", "", NSASCIIStringEncoding));
}

TEST(PercentEncoding, URLAllowedSetOfAddingPercentEscapes) {
    struct Case {
        std::string text, expected;
    };
    // The third row holds every punctuation mark this function keeps; the fourth shows that an
    // existing "%" is escaped again, not taken as the start of an escape.
    const Case cases[] = {
        {"http://x.cn/a?b=c&d=中", "http://x.cn/a?b=c&d=%E4%B8%AD"},
        {"/history", "/history"},
        {"!$&'()*+,-./:;=?@_~", "!$&'()*+,-./:;=?@_~"},
        {"a b#c%d[e]", "a%20b%23c%25d%5Be%5D"},
        {"张三的 iPhone", "%E5%BC%A0%E4%B8%89%E7%9A%84%20iPhone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NSString::stringByAddingPercentEscapesUsingEncoding(c.text, NSUTF8StringEncoding), c.expected);
    }
    EXPECT_EQ(NSString::stringByAddingPercentEscapesUsingEncoding("中", platform::kGB18030StringEncoding), "%D6%D0");
    // The query set keeps "&" and "/", so this call alone does not protect a value placed between
    // separators.
    EXPECT_EQ(NSString::stringByAddingPercentEncodingWithAllowedCharacters(
                  "a b&c/中", NSCharacterSet::URLQueryAllowedCharacterSet()),
              "a%20b&c/%E4%B8%AD");
    // The host set keeps ":" but not "/", which shows that the passed set decides, not a fixed
    // list.
    EXPECT_EQ(NSString::stringByAddingPercentEncodingWithAllowedCharacters(
                  "a:b/c", NSCharacterSet::URLHostAllowedCharacterSet()),
              "a:b%2Fc");
}

TEST(PercentEncoding, QueryValueEscapesEveryReservedCharacter) {
    // The input equals kURLValueReservedCharacters, so a character dropped from that list shows up
    // here, except "%", which is illegal and escaped regardless.
    EXPECT_EQ(platform::percentEscapedQueryValue("!*'();:@&=+$,/?%#[]"),
              "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
    EXPECT_EQ(platform::percentEscapedQueryValue("可洛拼车"), "%E5%8F%AF%E6%B4%9B%E6%8B%BC%E8%BD%A6");
    EXPECT_EQ(platform::percentEscapedQueryValue("aZ9-_.~"), "aZ9-_.~");
    EXPECT_EQ(platform::percentEscapedQueryValue("Zm9v+YmE=/x"), "Zm9v%2BYmE%3D%2Fx");  // Base64 in a URL
}

// Both unescaping functions must agree on every row, since one is the other with UTF-8 fixed.
TEST(PercentEncoding, UnescapingRefusesBadInput) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    // Decoding makes a single pass: "%2525" yields "%25", and the new "%" is not read again. Hex
    // digits may be in either case, and literal non-ASCII text may stand next to escapes.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"%E4%B8%AD%20a", "中 a"},
        {"%e4%b8%ad", "中"},
        {"a+b", "a+b"},  // "+" is not a space here
        {"%2525", "%25"},
        {"100%", std::nullopt},
        {"%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%FF", std::nullopt},     // not UTF-8
        {"%E4%B8", std::nullopt},  // a cut character
        {"中%E6%96%87", "中文"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NSString::stringByRemovingPercentEncoding(c.text), c.expected);
        EXPECT_EQ(NSString::stringByReplacingPercentEscapesUsingEncoding(c.text, NSUTF8StringEncoding), c.expected);
    }
    // The literal "x" ends the run, so only D6 D0 goes through the GB18030 decoder.
    EXPECT_EQ(NSString::stringByReplacingPercentEscapesUsingEncoding("%D6%D0x", platform::kGB18030StringEncoding), "中x");
    // Escaping and unescaping round-trip.
    const std::string text = "short_address=天安门 (东) & more%";
    // The text holds a space, "&", "=", parentheses and a final "%", so an escape left out or
    // applied twice would change the result.
    EXPECT_EQ(NSString::stringByRemovingPercentEncoding(platform::percentEscapedQueryValue(text)), text);
}

}  // namespace
