#pragma once
// Regular expressions in ICU syntax over our UTF-8 texts; every range is in UTF-16 units.
//
// Matching has a work limit: a pattern that backtracks without end stops matching (as if
// there were no further match) instead of hanging the caller.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/foundation/values/Value.h"

enum NSRegularExpressionOptions : NSUInteger {
    NSRegularExpressionCaseInsensitive = 1 << 0,
    NSRegularExpressionAllowCommentsAndWhitespace = 1 << 1,
    NSRegularExpressionIgnoreMetacharacters = 1 << 2,
    NSRegularExpressionDotMatchesLineSeparators = 1 << 3,
    NSRegularExpressionAnchorsMatchLines = 1 << 4,
    NSRegularExpressionUseUnixLineSeparators = 1 << 5,
    NSRegularExpressionUseUnicodeWordBoundaries = 1 << 6,
};
constexpr NSRegularExpressionOptions operator|(NSRegularExpressionOptions a, NSRegularExpressionOptions b) {
    return static_cast<NSRegularExpressionOptions>(static_cast<NSUInteger>(a) | static_cast<NSUInteger>(b));
}

enum NSMatchingOptions : NSUInteger {
    NSMatchingReportProgress = 1 << 0,   // accepted, no progress calls are made
    NSMatchingReportCompletion = 1 << 1, // accepted, no completion call is made
    NSMatchingAnchored = 1 << 2,         // only a match that starts at the start of the range
    NSMatchingWithTransparentBounds = 1 << 3,
    NSMatchingWithoutAnchoringBounds = 1 << 4,
};
constexpr NSMatchingOptions operator|(NSMatchingOptions a, NSMatchingOptions b) {
    return static_cast<NSMatchingOptions>(static_cast<NSUInteger>(a) | static_cast<NSUInteger>(b));
}

enum NSMatchingFlags : NSUInteger {
    NSMatchingProgress = 1 << 0,
    NSMatchingCompleted = 1 << 1,
    NSMatchingHitEnd = 1 << 2,
    NSMatchingRequiredEnd = 1 << 3,
    NSMatchingInternalError = 1 << 4,
};

using NSTextCheckingTypes = std::uint64_t;
enum NSTextCheckingType : NSTextCheckingTypes {
    NSTextCheckingTypeDate = 1ull << 3,
    NSTextCheckingTypeAddress = 1ull << 4,
    NSTextCheckingTypeLink = 1ull << 5,
    NSTextCheckingTypeRegularExpression = 1ull << 10,
    NSTextCheckingTypePhoneNumber = 1ull << 11,
};

// One match. A value: copy it freely.
class NSTextCheckingResult {
public:
    NSTextCheckingResult() = default;
    static NSTextCheckingResult regularExpressionCheckingResult(std::vector<NSRange> ranges);
    static NSTextCheckingResult linkCheckingResult(NSRange range, std::string url);
    static NSTextCheckingResult phoneNumberCheckingResult(NSRange range, std::string phoneNumber);
    // An address over a range with its components (street, city, ... as the detector names
    // them); made by callers, since the detector finds no addresses.
    static NSTextCheckingResult addressCheckingResult(NSRange range, ValueDictionary components);

    NSTextCheckingType resultType() const { return type_; }
    // The whole match.
    NSRange range() const { return ranges_.empty() ? NSRange{NSNotFound, 0} : ranges_[0]; }
    // 0 is the whole match, 1... the capture groups; {NSNotFound, 0} for a group that took
    // no part in the match or an index past the last group.
    NSRange rangeAtIndex(NSUInteger index) const;
    NSUInteger numberOfRanges() const { return ranges_.size(); }
    // Links: the absolute URL text ("www.a.cn" gives "http://www.a.cn"); empty otherwise.
    const std::string& URL() const { return text_; }
    // Phone numbers: the number as it appears in the text; empty otherwise.
    std::string phoneNumber() const { return type_ == NSTextCheckingTypePhoneNumber ? text_ : std::string(); }
    // Addresses: the components given; empty for every other kind.
    const ValueDictionary& addressComponents() const { return components_; }
    // The same result moved by an offset (for matches found in a substring).
    NSTextCheckingResult resultByAdjustingRangesWithOffset(NSInteger offset) const;

    friend bool operator==(const NSTextCheckingResult&, const NSTextCheckingResult&) = default;

private:
    NSTextCheckingType type_ = NSTextCheckingTypeRegularExpression;
    std::vector<NSRange> ranges_;
    std::string text_;
    ValueDictionary components_;
};

class NSRegularExpression : public NSObject {
public:
    // nullptr and an error (NSCocoaErrorDomain 2048) for an invalid pattern.
    static std::shared_ptr<NSRegularExpression> regularExpressionWithPattern(std::string_view pattern,
                                                                             NSRegularExpressionOptions options = {},
                                                                             NSErrorPtr* error = nullptr);
    NSRegularExpression();
    ~NSRegularExpression() override;
    // Compiles the pattern; false (and the error) when it is invalid.
    bool initWithPattern(std::string_view pattern, NSRegularExpressionOptions options = {},
                         NSErrorPtr* error = nullptr);

    const std::string& pattern() const { return pattern_; }
    NSRegularExpressionOptions options() const { return options_; }
    NSUInteger numberOfCaptureGroups() const;

    using MatchBlock = std::function<void(const NSTextCheckingResult* result, NSMatchingFlags flags, bool& stop)>;
    // Calls the block for each match in order; the range defaults to the whole text.
    void enumerateMatchesInString(std::string_view string, NSMatchingOptions options, NSRange range,
                                  const MatchBlock& block) const;
    std::vector<NSTextCheckingResult> matchesInString(std::string_view string, NSMatchingOptions options = {},
                                                      NSRange range = {0, NSNotFound}) const;
    std::optional<NSTextCheckingResult> firstMatchInString(std::string_view string, NSMatchingOptions options = {},
                                                           NSRange range = {0, NSNotFound}) const;
    NSUInteger numberOfMatchesInString(std::string_view string, NSMatchingOptions options = {},
                                       NSRange range = {0, NSNotFound}) const;
    NSRange rangeOfFirstMatchInString(std::string_view string, NSMatchingOptions options = {},
                                      NSRange range = {0, NSNotFound}) const;
    // Replaces each match in the range by the template ("$0" the match, "$1".. groups, "\" takes
    // the next character literally).
    std::string stringByReplacingMatchesInString(std::string_view string, NSMatchingOptions options, NSRange range,
                                                 std::string_view templ) const;
    std::string stringByReplacingMatchesInString(std::string_view string, std::string_view templ) const {
        return stringByReplacingMatchesInString(string, {}, {0, NSNotFound}, templ);
    }
    NSUInteger replaceMatchesInString(std::string& string, NSMatchingOptions options, NSRange range,
                                      std::string_view templ) const;
    std::string replacementStringForResult(const NSTextCheckingResult& result, std::string_view string,
                                           NSInteger offset, std::string_view templ) const;

    static std::string escapedPatternForString(std::string_view string);
    static std::string escapedTemplateForString(std::string_view string);

    // Our own: whether the whole text matches (what "SELF MATCHES" asks).
    bool matchesEntireString(std::string_view string) const;

protected:
    // Finds the matches in [range) of the UTF-16 text, in order, until the block stops.
    virtual void enumerateMatchesInUTF16(const std::u16string& text, NSMatchingOptions options, NSRange range,
                                         const std::function<bool(const NSTextCheckingResult&)>& block) const;
    // The plain regular-expression matching of another expression (for subclasses built on
    // expressions of their own).
    static void enumeratePatternMatches(const NSRegularExpression& regex, const std::u16string& text,
                                        NSMatchingOptions options, NSRange range,
                                        const std::function<bool(const NSTextCheckingResult&)>& block) {
        regex.NSRegularExpression::enumerateMatchesInUTF16(text, options, range, block);
    }

private:
    struct Compiled;
    std::string pattern_;
    NSRegularExpressionOptions options_{};
    std::shared_ptr<const Compiled> compiled_;
};

namespace platform {

// Whether the whole text matches an ICU pattern; false for an invalid pattern. Compiled
// patterns are kept (by pattern and case option) for the process.
bool textMatchesPattern(std::string_view text, std::string_view pattern, bool caseInsensitive = false);

}  // namespace platform
