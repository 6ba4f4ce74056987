#pragma once
// NSString's operations on our text type: UTF-8 std::string in, UTF-8 std::string out, every
// length, index and range counted in UTF-16 units.
//
// Bad input is defined, never fatal:
// - ill-formed UTF-8 reads as U+FFFD per bad sequence (see UTF16.h);
// - indices and ranges past the end are clamped to the text (iOS raises);
// - a range that cuts a surrogate pair yields U+FFFD for the cut half.
// Comparisons and searches are literal (code points, no canonical-equivalence folding).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"

enum NSStringCompareOptions : NSUInteger {
    NSCaseInsensitiveSearch = 1,
    NSLiteralSearch = 2,  // always literal here; accepted for the callers that pass it
    NSBackwardsSearch = 4,
    NSAnchoredSearch = 8,
    NSNumericSearch = 64,
    NSDiacriticInsensitiveSearch = 128,
};
constexpr NSStringCompareOptions operator|(NSStringCompareOptions a, NSStringCompareOptions b) {
    return static_cast<NSStringCompareOptions>(static_cast<NSUInteger>(a) | static_cast<NSUInteger>(b));
}

enum NSStringEnumerationOptions : NSUInteger {
    NSStringEnumerationByComposedCharacterSequences = 2,
    NSStringEnumerationReverse = 1u << 8,
};
constexpr NSStringEnumerationOptions operator|(NSStringEnumerationOptions a, NSStringEnumerationOptions b) {
    return static_cast<NSStringEnumerationOptions>(static_cast<NSUInteger>(a) | static_cast<NSUInteger>(b));
}

using NSStringEncoding = NSUInteger;
inline constexpr NSStringEncoding NSASCIIStringEncoding = 1;
inline constexpr NSStringEncoding NSUTF8StringEncoding = 4;
inline constexpr NSStringEncoding NSISOLatin1StringEncoding = 5;
inline constexpr NSStringEncoding NSUnicodeStringEncoding = 10;
inline constexpr NSStringEncoding NSUTF16StringEncoding = 10;
inline constexpr NSStringEncoding NSUTF16BigEndianStringEncoding = 0x90000100;
inline constexpr NSStringEncoding NSUTF16LittleEndianStringEncoding = 0x94000100;

// Core Foundation encodings outside NSString's own list are reached through the conversion.
using CFStringEncoding = std::uint32_t;
inline constexpr CFStringEncoding kCFStringEncodingGB_2312_80 = 0x0630;
inline constexpr CFStringEncoding kCFStringEncodingGBK_95 = 0x0631;
inline constexpr CFStringEncoding kCFStringEncodingGB_18030_2000 = 0x0632;
constexpr NSStringEncoding CFStringConvertEncodingToNSStringEncoding(CFStringEncoding encoding) {
    return 0x80000000u | encoding;
}

namespace platform {

inline constexpr NSStringEncoding kGB18030StringEncoding =
    CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingGB_18030_2000);

// One argument of stringWithFormat. Holds what the conversion needs; the conversion decides how
// it is read (%d of a double truncates, %f of an integer converts, %@ of anything prints its
// description), so no argument can be misread as the C varargs would.
class FormatArg {
public:
    FormatArg() = default;                        // nil
    FormatArg(std::nullptr_t) {}                  // nil
    FormatArg(bool b) : v_(std::int64_t{b}) {}    // BOOL prints 1 or 0
    FormatArg(char c) : v_(Char{static_cast<unsigned char>(c)}) {}
    FormatArg(char16_t c) : v_(Char{c}) {}        // unichar for %C
    template <class T>
        requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    FormatArg(T i) : v_(static_cast<std::int64_t>(i)) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool> &&
                 !std::is_same_v<T, char> && !std::is_same_v<T, char16_t>)
    FormatArg(T u) : v_(static_cast<std::uint64_t>(u)) {}
    // float promotes to double, as through C varargs.
    FormatArg(float f) : v_(static_cast<double>(f)) {}
    FormatArg(double d) : v_(d) {}
    FormatArg(const char* s) {
        if (s) v_ = std::string(s);
    }
    FormatArg(std::string s) : v_(std::move(s)) {}
    FormatArg(std::string_view s) : v_(std::string(s)) {}
    FormatArg(const std::optional<std::string>& s) {
        if (s) v_ = *s;
    }
    FormatArg(Value v) : v_(std::move(v)) {}
    template <class T>
        requires std::is_base_of_v<NSObject, T>
    FormatArg(std::shared_ptr<T> o) {
        if (o) v_ = std::static_pointer_cast<NSObject>(std::move(o));
    }

    struct Char {
        char32_t c;
    };
    using Storage = std::variant<std::monostate, std::int64_t, std::uint64_t, double, Char, std::string, Value,
                                 std::shared_ptr<NSObject>>;
    const Storage& storage() const { return v_; }

private:
    Storage v_;
};

}  // namespace platform

struct NSString {
    // Length and units.
    static NSUInteger length(std::string_view s) { return platform::utf16Length(s); }
    // The UTF-16 unit at an index; 0 past the end.
    static unichar characterAtIndex(std::string_view s, NSUInteger index);

    // Substrings (clamped; see above).
    static std::string substringWithRange(std::string_view s, NSRange range);
    static std::string substringToIndex(std::string_view s, NSUInteger index);
    static std::string substringFromIndex(std::string_view s, NSUInteger index);

    // Searching. {NSNotFound, 0} when absent or when the searched text is empty.
    static NSRange rangeOfString(std::string_view s, std::string_view search, NSStringCompareOptions options = {});
    static NSRange rangeOfString(std::string_view s, std::string_view search, NSStringCompareOptions options,
                                 NSRange range);
    static bool containsString(std::string_view s, std::string_view search) {
        return rangeOfString(s, search).found();
    }
    static NSRange rangeOfCharacterFromSet(std::string_view s, const NSCharacterSet& set,
                                           NSStringCompareOptions options = {});
    static bool hasPrefix(std::string_view s, std::string_view prefix);
    static bool hasSuffix(std::string_view s, std::string_view suffix);

    // Composed character sequences (extended grapheme clusters: a surrogate pair, a keycap,
    // a ZWJ emoji or a letter with its marks is one sequence).
    static NSRange rangeOfComposedCharacterSequenceAtIndex(std::string_view s, NSUInteger index);
    static NSRange rangeOfComposedCharacterSequencesForRange(std::string_view s, NSRange range);
    using SubstringBlock =
        std::function<void(const std::string& substring, NSRange substringRange, NSRange enclosingRange, bool& stop)>;
    // Only NSStringEnumerationByComposedCharacterSequences (optionally with ...Reverse).
    static void enumerateSubstringsInRange(std::string_view s, NSRange range, NSStringEnumerationOptions options,
                                           const SubstringBlock& block);

    // Building.
    static std::string stringByReplacingCharactersInRange(std::string_view s, NSRange range,
                                                          std::string_view replacement);
    static std::vector<std::string> componentsSeparatedByString(std::string_view s, std::string_view separator);
    static std::vector<std::string> componentsSeparatedByCharactersInSet(std::string_view s,
                                                                         const NSCharacterSet& set);
    static std::string stringByReplacingOccurrencesOfString(std::string_view s, std::string_view target,
                                                            std::string_view replacement,
                                                            NSStringCompareOptions options = {});
    static std::string stringByTrimmingCharactersInSet(std::string_view s, const NSCharacterSet& set);

    // Case (locale-independent, full mappings: "ß" upper-cases to "SS").
    static std::string uppercaseString(std::string_view s);
    static std::string lowercaseString(std::string_view s);
    static std::string capitalizedString(std::string_view s);

    // Comparing. Ordering is by code point (CJK by their code points); NSNumericSearch compares
    // runs of ASCII digits by value ("4.3.10" < "4.4.0" < "4.10.0").
    static NSComparisonResult compare(std::string_view a, std::string_view b, NSStringCompareOptions options = {});
    static NSComparisonResult caseInsensitiveCompare(std::string_view a, std::string_view b) {
        return compare(a, b, NSCaseInsensitiveSearch);
    }

    // Numbers with the leading-number rules ("12abc" -> 12, "abc" -> 0).
    static std::int32_t intValue(std::string_view s);
    static NSInteger integerValue(std::string_view s);
    static long long longLongValue(std::string_view s);
    static double doubleValue(std::string_view s);
    static float floatValue(std::string_view s);
    static bool boolValue(std::string_view s);

    // printf semantics over FormatArg values (see FormatArg). %@ prints the description of a
    // text, number, Value or object, "(null)" for nil and "<null>" for NSNull. Unsupported
    // conversions are copied literally; a missing argument reads as nil (0 for numbers).
    static std::string stringWithFormat(std::string_view format, std::span<const platform::FormatArg> args);
    static std::string stringWithFormat(std::string_view format, std::initializer_list<platform::FormatArg> args) {
        return stringWithFormat(format, std::span<const platform::FormatArg>(args.begin(), args.size()));
    }
    static std::string stringWithFormat(std::string_view format) { return stringWithFormat(format, {}); }
    template <class... Args>
        requires(sizeof...(Args) > 0 && (std::is_constructible_v<platform::FormatArg, Args &&> && ...))
    static std::string stringWithFormat(std::string_view format, Args&&... args) {
        const platform::FormatArg list[] = {platform::FormatArg(std::forward<Args>(args))...};
        return stringWithFormat(format, std::span<const platform::FormatArg>(list, sizeof...(Args)));
    }

    // Encodings: UTF-8, UTF-16 (NSUTF16StringEncoding writes a byte-order mark and little-endian
    // units, and reads a mark when there is one, else big-endian), UTF-16BE/LE, ASCII, Latin-1,
    // GB18030, GBK and GB2312. nullopt when the text cannot be encoded, or the bytes are not
    // valid in the encoding.
    static std::optional<NSData> dataUsingEncoding(std::string_view s, NSStringEncoding encoding);
    static std::optional<std::string> initWithDataEncoding(const NSData& data, NSStringEncoding encoding);
    static std::optional<std::string> initWithBytesEncoding(std::string_view bytes, NSStringEncoding encoding);
    static bool canBeConvertedToEncoding(std::string_view s, NSStringEncoding encoding) {
        return dataUsingEncoding(s, encoding).has_value();
    }
    // The byte count in an encoding (GB18030: ASCII 1, BMP CJK 2, supplementary 4); 0 when
    // the text cannot be encoded.
    static NSUInteger lengthOfBytesUsingEncoding(std::string_view s, NSStringEncoding encoding);

    // Reads a text file. With usedEncoding: a byte-order mark decides, else UTF-8, else
    // GB18030. nullopt and an NSCocoaErrorDomain error (260 no such file, 261 not decodable)
    // on failure.
    static std::optional<std::string> initWithContentsOfFile(const std::string& path,
                                                             NSStringEncoding* usedEncoding = nullptr,
                                                             NSErrorPtr* error = nullptr);
    static std::optional<std::string> stringWithContentsOfFile(const std::string& path, NSStringEncoding encoding,
                                                               NSErrorPtr* error = nullptr);

    // Percent encoding (see PercentEncoding.h for the sets).
    static std::optional<std::string> stringByAddingPercentEscapesUsingEncoding(std::string_view s,
                                                                               NSStringEncoding encoding);
    static std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view s,
                                                                          const NSCharacterSet& allowed);
    static std::optional<std::string> stringByRemovingPercentEncoding(std::string_view s);
    static std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(std::string_view s,
                                                                                  NSStringEncoding encoding);
};

namespace platform {

// The longest prefix made of whole composed character sequences that is at most maxLength
// UTF-16 units long: the way to cut a text to a limit without splitting an emoji.
std::string prefixOfComposedSequences(std::string_view s, NSUInteger maxLength);

// The text as ordering comparisons see it with the [c] and [d] options: case folded and/or
// with its non-spacing marks removed after canonical decomposition.
std::string foldedForComparison(std::string_view s, bool caseInsensitive, bool diacriticInsensitive);

// GB18030 byte length (a Chinese character counts 2).
inline NSUInteger gb18030Length(std::string_view s) {
    return NSString::lengthOfBytesUsingEncoding(s, kGB18030StringEncoding);
}

}  // namespace platform
