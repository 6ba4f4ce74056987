/*
 * Runs regular expressions over UTF-8 strings with ICU, which works on UTF-16, and returns match
 * ranges counted in UTF-16 units. A pattern is compiled once at initialisation; after that each
 * search converts its subject, builds a fresh matcher and passes through enumerateMatchesInUTF16,
 * whose callback decides whether to go on. Listing, counting, first match and replacement are thin
 * callbacks over that loop, while whole-string matching drives its own matcher. An object whose
 * pattern failed to compile finds nothing rather than failing. The free function at the end keeps
 * compiled patterns in a mutex-guarded cache shared by its callers.
 */
#include "platform/foundation/text/NSRegularExpression.h"

#include <unicode/regex.h>

#include <map>
#include <mutex>

#include "platform/foundation/text/UTF16.h"

namespace {

// Units of ICU's match engine steps, roughly milliseconds each.
constexpr int32_t kMatchTimeLimit = 2000;

constexpr long NSRegularExpressionInvalidPatternError = 2048;

// Translates option bits one by one, since the two sets of flags are independent. A bit with no
// line here is silently ignored.
uint32_t icuFlags(NSRegularExpressionOptions options) {
    uint32_t flags = 0;
    if (options & NSRegularExpressionCaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & NSRegularExpressionAllowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
    if (options & NSRegularExpressionIgnoreMetacharacters) flags |= UREGEX_LITERAL;
    if (options & NSRegularExpressionDotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    if (options & NSRegularExpressionAnchorsMatchLines) flags |= UREGEX_MULTILINE;
    if (options & NSRegularExpressionUseUnixLineSeparators) flags |= UREGEX_UNIX_LINES;
    if (options & NSRegularExpressionUseUnicodeWordBoundaries) flags |= UREGEX_UWORD;
    return flags;
}

// ICU reports a start of -1 for a group that took no part in the match, and this becomes a
// not-found range. With (a)|(b) on "b", group 1 is not found and group 2 is {0, 1}. Keeping the
// placeholder means a group's number is still its index in the result.
NSRange groupRange(const icu::RegexMatcher& m, int32_t group) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t start = m.start(group, status);
    int32_t end = m.end(group, status);
    if (U_FAILURE(status) || start < 0) return {NSNotFound, 0};
    return {static_cast<NSUInteger>(start), static_cast<NSUInteger>(end - start)};
}

// Gives an empty string for a not-found range or one that starts past the end, because substr
// would throw on such a start. A length that runs over the end is cut off by substr.
std::string substringOf(const std::u16string& text, NSRange r) {
    if (!r.found() || r.location > text.size()) return {};
    return platform::utf8(std::u16string_view(text).substr(r.location, r.length));
}

// Compares against the ASCII digits directly, so the bytes of multi-byte UTF-8 characters, which
// may be negative as char, are simply not digits.
bool isPatternDigit(char c) {
    return c >= '0' && c <= '9';
}

// A matcher over a UTF-16 text, with the work limit set. The matcher reads the text in place,
// so the aliasing string is declared first and outlives it.
struct Matching {
    // The false tells ICU that the text has no terminating NUL to rely on. The caller's string is
    // aliased, not copied, so it must stay alive and unchanged while this object is in use. A null
    // matcher afterwards means creation failed, and users check for that.
    Matching(const icu::RegexPattern& pattern, const std::u16string& text)
        : input(false, text.data(), static_cast<int32_t>(text.size())) {
        UErrorCode status = U_ZERO_ERROR;
        matcher.reset(pattern.matcher(status));
        if (U_FAILURE(status)) {
            matcher.reset();
            return;
        }
        // The matcher keeps referring to this input member, so the object has to stay where it was
        // built; moving it would leave the matcher reading the old one.
        matcher->reset(input);
        matcher->setTimeLimit(kMatchTimeLimit, status);
    }
    icu::UnicodeString input;
    std::unique_ptr<icu::RegexMatcher> matcher;
};

}  // namespace

// Owns the ICU pattern. Matchers made from it refer back to it, so it must outlive them.
struct NSRegularExpression::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

// NSTextCheckingResult

NSTextCheckingResult NSTextCheckingResult::regularExpressionCheckingResult(std::vector<NSRange> ranges) {
    NSTextCheckingResult r;
    r.type_ = NSTextCheckingTypeRegularExpression;
    r.ranges_ = std::move(ranges);
    return r;
}

NSTextCheckingResult NSTextCheckingResult::linkCheckingResult(NSRange range, std::string url) {
    NSTextCheckingResult r;
    r.type_ = NSTextCheckingTypeLink;
    r.ranges_ = {range};
    r.text_ = std::move(url);
    return r;
}

// The number goes in the same text field that a link result uses for its URL, so the type must be
// checked to know which one it holds.
NSTextCheckingResult NSTextCheckingResult::phoneNumberCheckingResult(NSRange range, std::string phoneNumber) {
    NSTextCheckingResult r;
    r.type_ = NSTextCheckingTypePhoneNumber;
    r.ranges_ = {range};
    r.text_ = std::move(phoneNumber);
    return r;
}

NSTextCheckingResult NSTextCheckingResult::addressCheckingResult(NSRange range, ValueDictionary components) {
    NSTextCheckingResult r;
    r.type_ = NSTextCheckingTypeAddress;
    r.ranges_ = {range};
    r.components_ = std::move(components);
    return r;
}

// Index 0 is the whole match and later indexes are capture groups. An index past the last group
// yields a not-found range instead of an error, and template expansion depends on that.
NSRange NSTextCheckingResult::rangeAtIndex(NSUInteger index) const {
    return index < ranges_.size() ? ranges_[index] : NSRange{NSNotFound, 0};
}

NSTextCheckingResult NSTextCheckingResult::resultByAdjustingRangesWithOffset(NSInteger offset) const {
    NSTextCheckingResult r = *this;
    // The sum is done in signed arithmetic so that a negative offset works: location 10 with
    // offset -4 becomes 6. Not-found ranges are skipped, because shifting the NSNotFound marker
    // would turn it into an ordinary location.
    for (NSRange& range : r.ranges_)
        if (range.found()) range.location = static_cast<NSUInteger>(static_cast<NSInteger>(range.location) + offset);
    return r;
}

// NSRegularExpression

NSRegularExpression::NSRegularExpression() = default;
NSRegularExpression::~NSRegularExpression() = default;

std::shared_ptr<NSRegularExpression> NSRegularExpression::regularExpressionWithPattern(
    std::string_view pattern, NSRegularExpressionOptions options, NSErrorPtr* error) {
    auto regex = alloc<NSRegularExpression>();
    if (!regex->initWithPattern(pattern, options, error)) return nullptr;
    return regex;
}

// Stores the pattern and options even when compilation fails, but leaves compiled_ empty then,
// which the matching methods test first. The error is written only on failure, and only if the
// caller passed somewhere to put it.
bool NSRegularExpression::initWithPattern(std::string_view pattern, NSRegularExpressionOptions options,
                                          NSErrorPtr* error) {
    pattern_ = std::string(pattern);
    options_ = options;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::u16string units = platform::utf16(pattern);
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern.reset(icu::RegexPattern::compile(
        icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())), icuFlags(options), parseError, status));
    if (U_FAILURE(status) || !compiled->pattern) {
        compiled_.reset();
        if (error) {
            ValueDictionary info{{NSLocalizedDescriptionKey, "The value “" + pattern_ + "” is invalid."},
                                 {"NSInvalidValue", pattern_}};
            *error = NSError::errorWithDomain(NSCocoaErrorDomain, NSRegularExpressionInvalidPatternError,
                                              std::move(info));
        }
        return false;
    }
    compiled_ = std::move(compiled);
    return true;
}

// Group information is read from a matcher, so one is created without any input. The whole match
// is not counted: (a)(b) gives 2, while each of its results holds 3 ranges.
NSUInteger NSRegularExpression::numberOfCaptureGroups() const {
    if (!compiled_) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(status));
    return U_SUCCESS(status) ? static_cast<NSUInteger>(m->groupCount()) : 0;
}

// The common search loop. The range must already lie within the text, which is why callers clamp
// it first. The block returns false to stop. If ICU reports a failure midway, such as reaching the
// time limit, the loop ends quietly and the matches already reported stand.
void NSRegularExpression::enumerateMatchesInUTF16(const std::u16string& text, NSMatchingOptions options,
                                                  NSRange range,
                                                  const std::function<bool(const NSTextCheckingResult&)>& block) const {
    if (!compiled_) return;
    Matching matching(*compiled_->pattern, text);
    icu::RegexMatcher* m = matching.matcher.get();
    if (!m) return;
    UErrorCode status = U_ZERO_ERROR;
    m->region(static_cast<int64_t>(range.location), static_cast<int64_t>(range.end()), status);
    // Transparent bounds let lookaround and word boundaries see text outside the range. Anchoring
    // bounds make ^ and $ match at the edges of the range, and are on unless the option turns them
    // off.
    m->useTransparentBounds(options & NSMatchingWithTransparentBounds);
    m->useAnchoringBounds(!(options & NSMatchingWithoutAnchoringBounds));
    if (U_FAILURE(status)) return;
    const int32_t groups = m->groupCount();
    auto report = [&] {
        std::vector<NSRange> ranges;
        ranges.reserve(static_cast<std::size_t>(groups) + 1);
        // Runs through groups inclusive, because group 0, the whole match, is not part of
        // groupCount.
        for (int32_t g = 0; g <= groups; ++g) ranges.push_back(groupRange(*m, g));
        return block(NSTextCheckingResult::regularExpressionCheckingResult(std::move(ranges)));
    };
    // An anchored search can match only at the start of the range, so there is at most one result
    // and the block's answer does not matter.
    if (options & NSMatchingAnchored) {
        if (m->lookingAt(status) && U_SUCCESS(status)) report();
        return;
    }
    // Each find resumes after the previous match, and ICU steps forward after an empty one, so the
    // loop ends: x* on "ab" gives empty matches at 0, 1 and 2.
    while (m->find(status) && U_SUCCESS(status)) {
        if (!report()) return;
    }
}

// The result pointer is valid only during the call, so a block that wants to keep the result must
// copy it. Setting stop ends the search once the block returns.
void NSRegularExpression::enumerateMatchesInString(std::string_view string, NSMatchingOptions options, NSRange range,
                                                   const MatchBlock& block) const {
    std::u16string text = platform::utf16(string);
    bool stop = false;
    enumerateMatchesInUTF16(text, options, platform::clampedRange(range, text.size()),
                            [&](const NSTextCheckingResult& result) {
                                if (block) block(&result, NSMatchingFlags{}, stop);
                                return !stop;
                            });
}

std::vector<NSTextCheckingResult> NSRegularExpression::matchesInString(std::string_view string,
                                                                       NSMatchingOptions options,
                                                                       NSRange range) const {
    std::vector<NSTextCheckingResult> out;
    std::u16string text = platform::utf16(string);
    enumerateMatchesInUTF16(text, options, platform::clampedRange(range, text.size()),
                            [&](const NSTextCheckingResult& result) {
                                out.push_back(result);
                                return true;
                            });
    return out;
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatchInString(std::string_view string,
                                                                            NSMatchingOptions options,
                                                                            NSRange range) const {
    std::optional<NSTextCheckingResult> first;
    std::u16string text = platform::utf16(string);
    enumerateMatchesInUTF16(text, options, platform::clampedRange(range, text.size()),
                            [&](const NSTextCheckingResult& result) {
                                first = result;
                                // Returning false ends the search after one match, so the rest of
                                // the text is not scanned.
                                return false;
                            });
    return first;
}

NSUInteger NSRegularExpression::numberOfMatchesInString(std::string_view string, NSMatchingOptions options,
                                                        NSRange range) const {
    NSUInteger count = 0;
    std::u16string text = platform::utf16(string);
    enumerateMatchesInUTF16(text, options, platform::clampedRange(range, text.size()), [&](const NSTextCheckingResult&) {
        ++count;
        return true;
    });
    return count;
}

NSRange NSRegularExpression::rangeOfFirstMatchInString(std::string_view string, NSMatchingOptions options,
                                                       NSRange range) const {
    auto first = firstMatchInString(string, options, range);
    return first ? first->range() : NSRange{NSNotFound, 0};
}

namespace {

// Expands $n to the text of group n and a backslash to the literal character after it. A lone $ or
// a final backslash is copied as is. Working by bytes is fine for UTF-8, since the bytes of a
// multi-byte character never equal these ASCII signs.
std::string expandTemplate(std::string_view templ, const NSTextCheckingResult& result, const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        char c = templ[i];
        if (c == '\\' && i + 1 < templ.size()) {
            out += templ[++i];
            continue;
        }
        if (c == '$' && i + 1 < templ.size() && isPatternDigit(templ[i + 1])) {
            // The longest run of digits that still names a group.
            NSUInteger group = static_cast<NSUInteger>(templ[++i] - '0');
            while (i + 1 < templ.size() && isPatternDigit(templ[i + 1])) {
                NSUInteger longer = group * 10 + static_cast<NSUInteger>(templ[i + 1] - '0');
                // With two groups, numberOfRanges is 3, so $12 stops at group 1 and the 2 is
                // output as text; with twelve groups it means group 12. The first digit is not
                // checked here: a missing group such as $9 expands to nothing.
                if (longer >= result.numberOfRanges()) break;
                group = longer;
                ++i;
            }
            out += substringOf(text, result.rangeAtIndex(group));
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string NSRegularExpression::stringByReplacingMatchesInString(std::string_view string, NSMatchingOptions options,
                                                                  NSRange range, std::string_view templ) const {
    std::u16string text = platform::utf16(string);
    std::string out;
    // Marks the end of the text already written out. Matches arrive in order without overlapping,
    // so it never passes the next match. For \d+ replaced by # in "a1b22", it goes 0, 2, 5 and the
    // output is "a#b#".
    std::size_t copied = 0;
    enumerateMatchesInUTF16(text, options, platform::clampedRange(range, text.size()),
                            [&](const NSTextCheckingResult& result) {
                                NSRange r = result.range();
                                out += platform::utf8(std::u16string_view(text).substr(copied, r.location - copied));
                                out += expandTemplate(templ, result, text);
                                copied = r.end();
                                return true;
                            });
    // Adds what follows the last match, including text beyond the searched range; with no matches
    // this is the whole string.
    out += platform::utf8(std::u16string_view(text).substr(copied));
    return out;
}

// Searches twice, first to count and then to replace, and leaves the string untouched when nothing
// matches. The new text is complete before it is assigned, so the views into the old string are no
// longer needed.
NSUInteger NSRegularExpression::replaceMatchesInString(std::string& string, NSMatchingOptions options, NSRange range,
                                                       std::string_view templ) const {
    NSUInteger count = numberOfMatchesInString(string, options, range);
    if (count) string = stringByReplacingMatchesInString(string, options, range, templ);
    return count;
}

// Uses only the arguments, not this object's pattern. The offset is added to the result's ranges
// to fit the given string: for a match found at 10 in a text, passing the part that begins at 4
// needs offset -4.
std::string NSRegularExpression::replacementStringForResult(const NSTextCheckingResult& result,
                                                            std::string_view string, NSInteger offset,
                                                            std::string_view templ) const {
    return expandTemplate(templ, result.resultByAdjustingRangesWithOffset(offset), platform::utf16(string));
}

// Puts a backslash before each character that could have a special meaning, so the result matches
// the string literally: "a.b" becomes "a\.b".
std::string NSRegularExpression::escapedPatternForString(std::string_view string) {
    std::string out;
    for (char c : string) {
        if (std::string_view("\\*?+[](){}^$|./-").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The counterpart of expandTemplate: only the two characters special there are escaped, so "$5"
// becomes "\$5" and expands back to "$5".
std::string NSRegularExpression::escapedTemplateForString(std::string_view string) {
    std::string out;
    for (char c : string) {
        if (c == '\\' || c == '$') out += '\\';
        out += c;
    }
    return out;
}

// Asks ICU for a match of the full text instead of comparing the first match's length, which can
// differ: a|ab on "ab" first finds just "a", yet the whole string does match. A failure or timeout
// counts as no match.
bool NSRegularExpression::matchesEntireString(std::string_view string) const {
    if (!compiled_) return false;
    std::u16string text = platform::utf16(string);
    Matching matching(*compiled_->pattern, text);
    if (!matching.matcher) return false;
    UErrorCode status = U_ZERO_ERROR;
    bool whole = matching.matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

namespace platform {

bool textMatchesPattern(std::string_view text, std::string_view pattern, bool caseInsensitive) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, bool>, std::shared_ptr<NSRegularExpression>> cache;
    std::shared_ptr<NSRegularExpression> regex;
    {
        std::lock_guard lock(mutex);
        // Case sensitivity is part of the key because the same pattern compiles differently for
        // each setting.
        auto key = std::make_pair(std::string(pattern), caseInsensitive);
        auto it = cache.find(key);
        if (it == cache.end()) {
            // Patterns can come from bound values; keep the cache bounded.
            if (cache.size() >= 256) cache.clear();
            // A pattern that does not compile is stored as a null pointer, so it is not compiled
            // again on each call while it stays cached.
            it = cache
                     .emplace(std::move(key), NSRegularExpression::regularExpressionWithPattern(
                                                  pattern, caseInsensitive ? NSRegularExpressionCaseInsensitive
                                                                           : NSRegularExpressionOptions{}))
                     .first;
        }
        // Copying the shared pointer keeps the expression alive if another thread clears the cache
        // after the lock is released.
        regex = it->second;
    }
    // Matching runs outside the lock, so a slow pattern does not hold up other callers. An invalid
    // pattern matches nothing.
    return regex && regex->matchesEntireString(text);
}

}  // namespace platform
