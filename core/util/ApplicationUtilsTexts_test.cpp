/*
 * Checks text helpers of ApplicationUtils, StringUtil, EmptyUtil and KLMobilePhoneDetector against
 * tables of inputs and expected results. Most tests build a local array of cases and walk it in
 * one loop, streaming the input into the failure message so that a broken row can be found. The
 * expectations are non-fatal, so a failing row does not hide the rows after it. The time checks
 * depend on the virtual clock being set first, and the measuring checks take expected sizes from
 * the font instead of fixed numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/util/ApplicationUtils.h"
#include "core/util/EmptyUtil.h"
#include "core/util/KLMobilePhoneDetector.h"
#include "core/util/StringUtil.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "tests/support/VirtualClockTest.h"
#include "tests/support/Dates.h"

namespace {

using Check = std::function<bool(std::string_view)>;

// One validator with the texts it must take and the texts it must turn down. Holding the check as
// a std::function lets plain static functions and lambdas share one array.
struct ValidatorCase {
    const char* name;
    Check check;
    std::vector<std::string> accepted;
    std::vector<std::string> refused;
};

using ApplicationUtilsTextsTest = kelotest::VirtualClockTest;

// The rows pin what each validator does, which can be looser than its name: isMobileNumber takes
// any of the listed eleven-character texts, letters included, and counts characters, not bytes,
// since the eleven Chinese numerals take 33 bytes in UTF-8. isOnlyNumberAndEnglish is wrapped in
// lambdas because it is called both with the text alone and with two length bounds. Those bounds
// are inclusive: 6 and 18 characters pass, 5 and 19 fail.
TEST_F(ApplicationUtilsTextsTest, Validators) {
    const ValidatorCase cases[] = {
        {"isValidateEmail", ApplicationUtils::isValidateEmail,
         {"a.b_c%d+e-f@host-1.example.com", "x@y.cn", "x@y.info"},
         {"", "x@y", "x@y.c", "x@y.abcde", "x y@z.com", "@y.com", "x@.", "邮件@y.com"}},
        {"checkTheEmailStr", ApplicationUtils::checkTheEmailStr,
         {"name@host.com", "pay.account@mail.163.com", "a@b.travel", "a@b.mn"},
         // The domain list no longer ends in an empty alternative: "name@host." is refused.
         {"", "name@host.", "name@host.xyz", "name@host", "name@.com.", "name host@x.com"}},
        {"is09az", ApplicationUtils::is09az, {"abc123", "A", "9"}, {"", "abc 123", "abc_1", "密码1", "abc\n"}},
        {"is09", ApplicationUtils::is09, {"0", "0123456789"}, {"", "12a", " 12", "١٢"}},
        {"isMobileNumber", ApplicationUtils::isMobileNumber,
         {"13800138000", "abcdefghijk", "一二三四五六七八九十一"}, {"", "1380013800", "138001380001"}},
        {"checkThePhoneNum", ApplicationUtils::checkThePhoneNum,
         {"13012345678", "15912345678", "18012345678", "14512345678", "14712345678", "17012345678", "17812345678"},
         {"12012345678", "14612345678", "17112345678", "1301234567", "130123456789", "1301234567a"}},
        {"isChineseString", ApplicationUtils::isChineseString, {"张三", "一", "鿿"}, {"", "张 三", "张3", "Zhang", "〇"}},
        {"hasSpecialChar", ApplicationUtils::hasSpecialChar,
         {"张 三", "a_b", "name!", "tab\there", "😀"}, {"", "张三abc", "ABC123", "\u212A"}},  // the Kelvin sign folds to "k"
        {"drawNameHasSpecialChar", ApplicationUtils::drawNameHasSpecialChar,
         {" 张三", "\t张三", "张3", "a_b", "😀"}, {"", "张 三", "Zhang San", "张三\n"}},
        {"stringContainsEmoji", ApplicationUtils::stringContainsEmoji,
         {"😀", "好😀", "©", "®", "〽", "〰", "㊗", "㊙", "1\u20E3", "☎", "⬅", "⭐", "\u0007", "\u2028"},
         {"", "普通文本 plain text", "全角，标点！", "“引号”", "line\r\nbreak", "¥100", "ｈｅｌｌｏ"}},
        {"StringUtil::isOnlyChineseAndEnglish", StringUtil::isOnlyChineseAndEnglish,
         {"张三", "Zhang", "张San", "➋➒"}, {"", "张 三", "张3", "張三️", "➊", "鿿"}},
        {"StringUtil::isOnlyNumberAndEnglish", [](std::string_view t) { return StringUtil::isOnlyNumberAndEnglish(t); },
         {"ab12", "Z"}, {"", "ab 12", "ab-12"}},
        {"StringUtil::isOnlyNumberAndEnglish 6..18",
         [](std::string_view t) { return StringUtil::isOnlyNumberAndEnglish(t, 6, 18); },
         {"abc123", "abcdefghij12345678"}, {"abc12", "abcdefghij123456789", "abc 123"}},
        {"StringUtil::isEmail", StringUtil::isEmail, {"x@y.cn"}, {"x@y."}},
        {"StringUtil::isMobile", StringUtil::isMobile, {"13800138000"}, {"1380013800"}},
        {"StringUtil::isCarNo", StringUtil::isCarNo, {"京A12345", "沪bC3d5E"}, {"京A1234", "京A123456", "AA12345", "京112345"}},
        {"StringUtil::isNumber", StringUtil::isNumber, {"42"}, {"4 2", ""}},
        {"StringUtil::isPhoneNumber", StringUtil::isPhoneNumber, {"010-88888888", "88888888", "12"},
         {"1", "-1", "1-", "010--8888", "010 8888", "+8613800138000"}},
        {"KLMobilePhoneDetector::checkText", KLMobilePhoneDetector::checkText,
         {"13012345678", "19912345678", "131313123456789"}, {"12012345678", "1301234567", "130 1234 5678", "23012345678"}},
    };
    for (const auto& c : cases) {
        // The quotes around the text in the message make leading blanks and empty inputs visible.
        for (const auto& text : c.accepted) EXPECT_TRUE(c.check(text)) << c.name << " accepts \"" << text << "\"";
        for (const auto& text : c.refused) EXPECT_FALSE(c.check(text)) << c.name << " refuses \"" << text << "\"";
    }
}

// The three tests widen step by step: the empty text separates ApplicationUtils::isNull from
// EmptyUtil::isNull, and a text of white space separates EmptyUtil::isNull from
// StringUtil::isBlank. The number 0 and an empty array count as present for all three.
TEST_F(ApplicationUtilsTextsTest, NilNullBlankAndEmpty) {
    struct Case {
        Value value;
        bool isNull;       // ApplicationUtils
        bool emptyNull;    // EmptyUtil
        bool blank;        // StringUtil
    };
    const Case cases[] = {
        {Value(), true, true, true},
        {Value::null(), true, true, true},
        {Value(""), false, true, true},
        {Value(" \n\t "), false, false, true},
        {Value(" x "), false, false, false},
        {Value(0), false, false, false},
        {Value(ValueArray{}), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplicationUtils::isNull(c.value), c.isNull) << c.value.description();
        EXPECT_EQ(EmptyUtil::isNull(c.value), c.emptyNull) << c.value.description();
        EXPECT_EQ(StringUtil::isBlank(c.value), c.blank) << c.value.description();
    }
}

TEST_F(ApplicationUtilsTextsTest, CoordinatesAndTimesInTheFuture) {
    EXPECT_TRUE(ApplicationUtils::isValidateCoordinate({30.5, 114.3}));
    // A zero in either component is enough to refuse the coordinate, even when the other one is
    // fine.
    EXPECT_FALSE(ApplicationUtils::isValidateCoordinate({0, 114.3}));
    EXPECT_FALSE(ApplicationUtils::isValidateCoordinate({30.5, 0}));

    // isValidateTime compares with the current time, so the clock is pinned before the calls. With
    // 08:30 as now, 08:30 and 08:31 pass and 08:29 is already past.
    platform::VirtualClock::setWallTime(kelotest::wallClock(2016, 12, 5, 8, 30));
    EXPECT_TRUE(ApplicationUtils::isValidateTime("2016-12-05 08:30", "yyyy-MM-dd HH:mm"));  // now counts
    EXPECT_TRUE(ApplicationUtils::isValidateTime("2016-12-05 08:31", "yyyy-MM-dd HH:mm"));
    EXPECT_FALSE(ApplicationUtils::isValidateTime("2016-12-05 08:29", "yyyy-MM-dd HH:mm"));
    // A text that does not match the format is refused, not treated as some default date.
    EXPECT_FALSE(ApplicationUtils::isValidateTime("tomorrow", "yyyy-MM-dd HH:mm"));
}

TEST_F(ApplicationUtilsTextsTest, EmojiRemoved) {
    // The thumb is followed by a skin tone modifier, a code point of its own. Both have to go, or
    // a stray colour patch would stay in front of the exclamation mark.
    EXPECT_EQ(ApplicationUtils::stringByRemoveEmoji("好😀的👍🏻!"), "好的!");
    EXPECT_EQ(ApplicationUtils::stringByRemoveEmoji("plain 中文"), "plain 中文");
    // Symbols the pattern lets through are only detected, not removed.
    EXPECT_EQ(ApplicationUtils::stringByRemoveEmoji("©〽"), "©〽");
    EXPECT_EQ(ApplicationUtils::stringByRemoveEmoji(""), "");
}

TEST_F(ApplicationUtilsTextsTest, PhonePlateAndColourMasking) {
    // Eleven characters keep the first three and get eight asterisks; ten come back unchanged. The
    // Chinese row shows that the cut falls between characters, not inside the bytes of one.
    const std::pair<const char*, const char*> phones[] = {
        {"13800138000", "138********"}, {"1380013800", "1380013800"}, {"", ""}, {"一二三四五六七八九十一", "一二三********"}};
    for (const auto& [in, out] : phones) EXPECT_EQ(ApplicationUtils::getBasicPhoneNum(in), out) << in;

    // Characters two to four become three asterisks and the rest stays: in the first row A12 is
    // hidden and 345 kept. Four characters are the least that get masked, so the three-character
    // plate comes back as it is.
    const std::pair<const char*, const char*> plates[] = {
        {"京A12345", "京***345"}, {"京A1", "京A1"}, {"京A12", "京***"}, {"", ""}, {"沪B1234学", "沪***34学"}};
    for (const auto& [in, out] : plates) EXPECT_EQ(ApplicationUtils::formatCarNumber(in), out) << in;

    // Code 5 lies between named colours but has no name of its own, so it gives the same fallback
    // as 0, 12 and negative codes.
    const std::pair<std::int64_t, const char*> colours[] = {
        {-1, "其他"}, {0, "其他"}, {1, "白色"}, {2, "红色"}, {3, "黑色"}, {4, "银灰色"}, {5, "其他"},  {6, "蓝色"},
        {7, "黄色"},  {8, "绿色"}, {9, "金色"}, {10, "棕色"}, {11, "橙色"}, {12, "其他"}, {1000, "其他"}};
    for (const auto& [code, name] : colours) EXPECT_EQ(ApplicationUtils::getColorWithNum(code), name) << code;
}

TEST_F(ApplicationUtilsTextsTest, CleaningAndStandardizing) {
    using Opt = std::optional<std::string>;
    // Just the outer spaces are trimmed. A tab ends the trimming, so space, tab, a, space becomes
    // tab, a. A missing text stays missing and does not turn into an empty one.
    const std::pair<Opt, Opt> drafts[] = {
        {"  a b  ", "a b"}, {"   ", ""}, {"\ta\n", "\ta\n"}, {" \ta ", "\ta"}, {std::nullopt, std::nullopt}};
    for (const auto& [in, out] : drafts) EXPECT_EQ(ApplicationUtils::cleanHoldPlaceWithString(in), out);

    // Separators go, the no-break space included, and so does the country prefix. A bare 86 is
    // dropped when something follows it: 861 gives 1, while 86 alone stays. With the plus sign the
    // prefix goes even when nothing is left.
    const std::pair<Opt, Opt> numbers[] = {
        {"+86 138-0013-8000", "13800138000"},
        {"86(138)00138000", "13800138000"},
        {"138\u00A00013 8000", "13800138000"},
        {"+86", ""},
        {"86", "86"},
        {"861", "1"},
        {"010-8888", "0108888"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [in, out] : numbers) EXPECT_EQ(ApplicationUtils::standardizingMobileNumber(in), out) << in.value_or("nil");

    // A space becomes %20, not a plus sign, and a character outside ASCII is written as its UTF-8
    // bytes, three of them for the last one here.
    EXPECT_EQ(ApplicationUtils::UrlValueEncode("a b&c=d/e?f#g+h,中"), "a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh%2C%E4%B8%AD");
    EXPECT_EQ(ApplicationUtils::UrlValueEncode("safe-_.~"), "safe-_.~");
    EXPECT_EQ(ApplicationUtils::alertMessageWithLocation(), "请在系统设置中打开定位开关。");
    EXPECT_EQ(ApplicationUtils::alertMessageWithLocateFailure(), "定位失败");
}

TEST_F(ApplicationUtilsTextsTest, TextMeasuring) {
    const std::string text = "可洛拼车 carpool, a text long enough to wrap in a narrow box";
    ValueDictionary attributes;
    // The same 15-point system font that the calls below ask for by size, so the reference width
    // and line height are comparable with their results.
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)));
    const CGSize oneLine = NSStringDrawing::sizeWithAttributes(text, attributes);
    const CGFloat line = UIFont::systemFontOfSize(15)->lineHeight();

    // For an empty text the size comes back untouched, even though a side of 0 otherwise asks for
    // measuring.
    EXPECT_EQ(ApplicationUtils::CGSizeWithSize(CGSizeMake(0, 0), "", 15), CGSizeMake(0, 0));
    EXPECT_EQ(ApplicationUtils::CGSizeWithSize(CGSizeMake(120, 0), "", 15), CGSizeMake(120, 0));

    // Width 0: one line, one point wider.
    CGSize wide = ApplicationUtils::CGSizeWithSize(CGSizeMake(0, 20), text, 15);
    EXPECT_DOUBLE_EQ(wide.width, oneLine.width + 1);
    // The height of 20 passed in is replaced by the measured line height.
    EXPECT_DOUBLE_EQ(wide.height, line);

    // Height 0: wrapped in the width, one point taller.
    CGSize tall = ApplicationUtils::CGSizeWithSize(CGSizeMake(100, 0), text, 15);
    EXPECT_LE(tall.width, 100);
    EXPECT_GT(tall.height, 3 * line);
    // Without the extra point the height must be a whole number of lines, so the remainder is 0.
    EXPECT_DOUBLE_EQ(std::fmod(tall.height - 1, line), 0);

    // A size with both sides set is returned as it is.
    EXPECT_EQ(ApplicationUtils::CGSizeWithSize(CGSizeMake(100, 30), text, 15), CGSizeMake(100, 30));

    // The bounding size within a maximum keeps whole lines that fit.
    CGSize bounded = ApplicationUtils::getSizeWithText(text, CGSizeMake(100, 2.5 * line), 15);
    EXPECT_LE(bounded.width, 100);
    // A limit of 2.5 lines leaves room for two whole lines; the half line is not counted in the
    // height.
    EXPECT_DOUBLE_EQ(bounded.height, 2 * line);
    EXPECT_EQ(ApplicationUtils::getSizeWithText("", CGSizeMake(100, 100), 15).width, 0);
}

}  // namespace
