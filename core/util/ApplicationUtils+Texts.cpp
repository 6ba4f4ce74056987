// Input validation, emoji, masking and measuring of texts.

#include <limits>
#include <memory>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/PercentEncoding.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"

namespace {

// Any character outside these ranges counts as an emoji; "\r\n" are the characters themselves.
constexpr const char* kEmojiPattern =
    "[^\\u0020-\\u007E\\u00A0-\\u00BE\\u2E80-\\uA4CF\\uF900-\\uFAFF\\uFE30-\\uFE4F\\uFF00-\\uFFEF"
    "\\u0080-\\u009F\\u2000-\\u201f\r\n]";

// The searching expressions, compiled once.
struct Expressions : NSObject {
    std::shared_ptr<NSRegularExpression> emoji =
        NSRegularExpression::regularExpressionWithPattern(kEmojiPattern, NSRegularExpressionCaseInsensitive);
    // Finds anything but Latin letters, digits and the span from ⺀ to ﹏, which holds the Chinese
    // characters. A space or a hyphen therefore counts as special.
    std::shared_ptr<NSRegularExpression> special =
        NSRegularExpression::regularExpressionWithPattern("[^a-zA-Z0-9⺀-﹏]", NSRegularExpressionCaseInsensitive);
    // Needed beside nameSpecial, which accepts whitespace anywhere, to refuse a name that starts
    // with it.
    std::shared_ptr<NSRegularExpression> leadingSpace =
        NSRegularExpression::regularExpressionWithPattern("^[\\s]", NSRegularExpressionCaseInsensitive);
    // Unlike special, this refuses digits and accepts whitespace: "Li Na" passes, "Li 2" does not.
    std::shared_ptr<NSRegularExpression> nameSpecial =
        NSRegularExpression::regularExpressionWithPattern("[^a-zA-Z⺀-﹏\\s]", NSRegularExpressionCaseInsensitive);
};

std::shared_ptr<Expressions> expressions() {
    return platform::Singleton<Expressions>::shared();
}

// A null expression counts as finding nothing.
bool found(const std::shared_ptr<NSRegularExpression>& expression, std::string_view text) {
    return expression && expression->firstMatchInString(text).has_value();
}

// The single characters outside the pattern's reach that still count as emoji.
bool isSymbolEmoji(char16_t c) {
    // Most of these are already caught by kEmojiPattern. The check matters for 0x00A9, 0x00AE,
    // 0x3030, 0x303D and 0x3297 to 0x3299, which lie inside ranges the pattern lets pass.
    if ((c >= 0x2100 && c <= 0x27FF) || (c >= 0x2B05 && c <= 0x2B07)) return true;
    switch (c) {
        case 0x2934: case 0x2935: case 0x3297: case 0x3298: case 0x3299: case 0x00A9: case 0x00AE:
        case 0x303D: case 0x3030: case 0x2B55: case 0x2B1C: case 0x2B1B: case 0x2B50:
            return true;
        default:
            return false;
    }
}

// Expects the UTF-16 units of one composed character. Only the first two are looked at, so
// modifiers that follow a surrogate pair do not change the answer.
bool isEmojiSequence(const std::u16string& units) {
    if (units.empty()) return false;
    const char16_t c0 = units[0];
    if (units.size() >= 2) {
        const char16_t c1 = units[1];
        if (c0 >= 0xD800 && c0 <= 0xDBFF) {
            // Joins a surrogate pair into its code point: D83D DE00 gives 0x3D * 0x400 + 0x200 +
            // 0x10000 = 0x1F600, which lies inside the range below.
            const long codePoint = (static_cast<long>(c0) - 0xD800) * 0x400 + (static_cast<long>(c1) - 0xDC00) + 0x10000;
            return codePoint >= 0x1D000 && codePoint <= 0x1F77F;
        }
        // A character directly followed by the enclosing keycap U+20E3, such as a digit drawn as a
        // key.
        return c1 == 0x20E3;
    }
    return isSymbolEmoji(c0);
}

ValueDictionary systemFontAttributes(int fontSize) {
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(fontSize)));
    return attributes;
}

// Stands for no limit in the direction that is being measured.
constexpr CGFloat kUnbounded = std::numeric_limits<float>::max();

}  // namespace

bool ApplicationUtils::isNull(const Value& object) {
    return object.isNothing();
}

// Looser than checkTheEmailStr: any two to four letters may end the address, where the other
// method asks for an ending from its fixed list.
bool ApplicationUtils::isValidateEmail(std::string_view text) {
    return platform::textMatchesPattern(text, "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
}

bool ApplicationUtils::checkTheEmailStr(std::string_view text) {
    // The domain list once ended in an empty alternative, which let "name@host." through.
    return platform::textMatchesPattern(
        text,
        "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.(com|net|org|int|info|edu|gov|top|biz|cc|mil|bi|pro|name|coop|aero|"
        "travel|asia|jobs|mobi|tel|tv|ac|am|bz|cn|cx|hk|jp|tw|vc|vn|ru|nz|es|fr|ae|au|it|sg|in|ru|de|vn|mn)");
}

bool ApplicationUtils::is09az(std::string_view text) {
    return platform::textMatchesPattern(text, "^[A-Za-z0-9]+$");
}

bool ApplicationUtils::is09(std::string_view text) {
    return platform::textMatchesPattern(text, "^[0-9]+$");
}

bool ApplicationUtils::isMobileNumber(std::string_view text) {
    // Tests the length alone, so any 11 characters pass, letters included; checkThePhoneNum looks
    // at the digits.
    return NSString::length(text) == 11;
}

bool ApplicationUtils::checkThePhoneNum(std::string_view text) {
    // The prefix takes three characters and the tail eight digits, which agrees with the 11 of the
    // length test. Among the 14x prefixes, 145 and 147 are accepted and 146 is not.
    return isMobileNumber(text) &&
           platform::textMatchesPattern(text, "^((13[0-9])|(15[0-9])|(18[0,0-9])|(145)|(147)|(17[0,6,7,8]))\\d{8}$");
}

bool ApplicationUtils::isChineseString(std::string_view text) {
    // The range is U+4E00 to U+9FFF, so Chinese punctuation such as the full-width comma fails,
    // and so does an empty text.
    return platform::textMatchesPattern(text, "^[一-鿿]+$");
}

bool ApplicationUtils::hasSpecialChar(std::string_view text) {
    return found(expressions()->special, text);
}

bool ApplicationUtils::drawNameHasSpecialChar(std::string_view text) {
    auto e = expressions();
    return found(e->leadingSpace, text) || found(e->nameSpecial, text);
}

bool ApplicationUtils::isValidateCoordinate(CLLocationCoordinate2D coordinate) {
    // A zero on either axis counts as unset, so a real point on the equator or the prime meridian
    // is refused too.
    return coordinate.latitude != 0 && coordinate.longitude != 0;
}

bool ApplicationUtils::isValidateTime(std::string_view text, std::string_view format) {
    auto date = platform::dateFromString(text, format);
    // Text that does not parse is false, and so is a moment already past. With a format that has
    // no time of day, today's date reads as midnight and therefore fails.
    return date && *date >= NSDate::date();
}

bool ApplicationUtils::stringContainsEmoji(std::string_view text) {
    // The pattern settles most texts; the slower walk over composed characters is for the symbols
    // it lets pass.
    if (found(expressions()->emoji, text)) return true;
    bool contains = false;
    NSString::enumerateSubstringsInRange(
        text, {0, NSString::length(text)}, NSStringEnumerationByComposedCharacterSequences,
        [&contains](const std::string& sequence, NSRange, NSRange, bool&) {
            if (isEmojiSequence(platform::utf16(sequence))) contains = true;
        });
    return contains;
}

std::string ApplicationUtils::stringByRemoveEmoji(std::string_view text) {
    // Removal works by the pattern alone, so the symbols that just isSymbolEmoji recognises, such
    // as 0x00A9, stay in the text.
    auto emoji = expressions()->emoji;
    if (!emoji) return std::string(text);
    return emoji->stringByReplacingMatchesInString(text, "");
}

std::optional<std::string> ApplicationUtils::standardizingMobileNumber(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string number = *text;
    // Separators go first, or a prefix behind a bracket would be missed: "(+86) 138-0000-0000"
    // becomes "+8613800000000" and then "13800000000". U+00A0 is the non-breaking space, which the
    // plain one does not cover.
    for (const char* drop : {"-", " ", "(", ")", "\u00A0"}) {
        number = NSString::stringByReplacingOccurrencesOfString(number, drop, "");
    }
    // A bare "86" is left alone. In longer texts one prefix is removed at most, whatever the
    // length of the rest: "8612345" becomes "12345".
    if (NSString::length(number) > 2) {
        if (NSString::hasPrefix(number, "86")) {
            number = NSString::substringFromIndex(number, 2);
        } else if (NSString::hasPrefix(number, "+86")) {
            number = NSString::substringFromIndex(number, 3);
        }
    }
    return number;
}

std::string ApplicationUtils::getBasicPhoneNum(std::string_view phone) {
    // Other lengths come back unmasked. For 11 characters the first three stay and eight asterisks
    // follow, so the length is unchanged.
    if (NSString::length(phone) != 11) return std::string(phone);
    return NSString::stringWithFormat("%@********", NSString::substringToIndex(phone, 3));
}

std::string ApplicationUtils::formatCarNumber(std::string_view plate) {
    // The mask covers the second to fourth characters, which a shorter plate does not have.
    // "ABCDEFG" becomes "A***EFG".
    if (NSString::length(plate) < 4) return std::string(plate);
    return NSString::stringByReplacingCharactersInRange(plate, {1, 3}, "***");
}

std::string ApplicationUtils::getColorWithNum(std::int64_t code) {
    static const char* const kColors[] = {"其他", "白色", "红色", "黑色", "银灰色", "其他",
                                          "蓝色", "黄色", "绿色", "金色", "棕色", "橙色"};
    // The code is the index into the table, so the order of the names must not change. Codes
    // outside 0 to 11 get the same name as 0 and 5.
    if (code < 0 || code >= static_cast<std::int64_t>(std::size(kColors))) return "其他";
    return kColors[code];
}

std::optional<std::string> ApplicationUtils::cleanHoldPlaceWithString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // Trims plain spaces at both ends; inner spaces, tabs and line breaks stay.
    return NSString::stringByTrimmingCharactersInSet(*text, NSCharacterSet::characterSetWithCharactersInString(" "));
}

std::string ApplicationUtils::UrlValueEncode(std::string_view text) {
    return platform::percentEscapedQueryValue(text);
}

CGSize ApplicationUtils::CGSizeWithSize(CGSize size, std::string_view text, int fontSize) {
    // An empty text returns the given size untouched, zeros included.
    if (text.empty()) return size;
    const ValueDictionary attributes = systemFontAttributes(fontSize);
    const auto options = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading |
                         NSStringDrawingTruncatesLastVisibleLine;
    CGSize result = size;
    // A zero width asks for it to be measured. The measured height replaces the given one as well:
    // 0x40 with text of 80.4x18 gives 81.4x18. The extra point keeps the text from fitting too
    // tightly.
    if (result.width == 0) {
        CGRect r = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(kUnbounded, result.height), options, attributes);
        result = CGSizeMake(r.size.width + 1, r.size.height);
    }
    // Tested on the result so far, so a height found by the width pass is not measured again. The
    // width may shrink to the text: 200x0 with text of 150x36 gives 150x37.
    if (result.height == 0) {
        CGRect r = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(result.width, kUnbounded), options, attributes);
        result = CGSizeMake(r.size.width, r.size.height + 1);
    }
    return result;
}

CGSize ApplicationUtils::getSizeWithText(std::string_view text, CGSize maxSize, int fontSize) {
    // Here maxSize is a limit and not a request to measure: both sides are passed on as given, and
    // no extra point is added, unlike in CGSizeWithSize.
    return NSStringDrawing::boundingRectWithSize(text, maxSize, NSStringDrawingUsesLineFragmentOrigin,
                                                 systemFontAttributes(fontSize))
        .size;
}
