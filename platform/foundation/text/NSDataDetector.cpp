#include "platform/foundation/text/NSDataDetector.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/foundation/text/UTF16.h"

namespace {

constexpr NSTextCheckingTypes kSupportedTypes =
    NSTextCheckingTypePhoneNumber | NSTextCheckingTypeLink | NSTextCheckingTypeAddress;

constexpr const char* kPhonePattern =
    // Mobiles, with an optional country code.
    "(?<![0-9])(?:(?:\\+86|0086|86)[ \\-]?)?1[3-9][0-9](?:[ \\-]?[0-9]{4}){2}(?![0-9])"
    // Landlines.
    "|(?<![0-9])0[0-9]{2,3}-?[0-9]{7,8}(?![0-9])"
    // 400 and 800 service numbers.
    "|(?<![0-9])[48]00[ \\-]?[0-9]{3}[ \\-]?[0-9]{4}(?![0-9])";

constexpr const char* kLinkPattern =
    "(?:(?<![A-Za-z])https?://[A-Za-z0-9\\-._~%!$&'()*+,;=:@\\[\\]]+"
    "|(?<![A-Za-z0-9.\\-_/@])www\\.[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)*\\.[A-Za-z]{2,}(?::[0-9]+)?)"
    "(?:[/?#][A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]*)?";

const NSRegularExpression& phoneExpression() {
    static const auto regex = NSRegularExpression::regularExpressionWithPattern(kPhonePattern);
    return *regex;
}

const NSRegularExpression& linkExpression() {
    static const auto regex =
        NSRegularExpression::regularExpressionWithPattern(kLinkPattern, NSRegularExpressionCaseInsensitive);
    return *regex;
}

// Drops the punctuation that ends a sentence rather than the link.
NSUInteger trimmedLinkLength(std::u16string_view link) {
    std::size_t n = link.size();
    while (n > 0) {
        char16_t last = link[n - 1];
        if (std::u16string_view(u".,;:!?'\"").find(last) != std::u16string_view::npos) {
            --n;
            continue;
        }
        if (last == u')') {
            auto body = link.substr(0, n);
            if (std::count(body.begin(), body.end(), u'(') < std::count(body.begin(), body.end(), u')')) {
                --n;
                continue;
            }
        }
        break;
    }
    return n;
}

bool startsWithIgnoringCase(std::u16string_view s, std::u16string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = s[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// What every match of a rule holds, checked before the rules run: most texts hold neither, and
// they then never start the regular expression engine, whose first use in a process (its
// tables of character sets, the rules compiled) costs a frame's budget.
// A link holds "://" or "www." (any case).
bool mayHoldLink(std::u16string_view text) {
    if (text.find(u"://") != std::u16string_view::npos) return true;
    for (std::size_t at = text.find(u'.'); at != std::u16string_view::npos; at = text.find(u'.', at + 1)) {
        if (at >= 3 && startsWithIgnoringCase(text.substr(at - 3), u"www")) return true;
    }
    return false;
}

// A phone number holds at least ten digits in one run, a single space or dash between two of
// them keeping the run (a landline's 0, area code and number, 3 + 7 at the least; a service
// number's 3-3-4; a mobile's 11).
bool mayHoldPhoneNumber(std::u16string_view text) {
    constexpr int kFewestDigits = 10;
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    int run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (digit(c)) {
            if (++run >= kFewestDigits) return true;
        } else if (!((c == u' ' || c == u'-') && run > 0 && i + 1 < text.size() && digit(text[i + 1]))) {
            run = 0;
        }
    }
    return false;
}

}  // namespace

std::shared_ptr<NSDataDetector> NSDataDetector::dataDetectorWithTypes(NSTextCheckingTypes checkingTypes,
                                                                      NSErrorPtr* error) {
    if (!(checkingTypes & kSupportedTypes)) {
        if (error)
            *error = NSError::errorWithDomain(NSCocoaErrorDomain, 2048, "The value of the checking types is invalid.");
        return nullptr;
    }
    auto detector = alloc<NSDataDetector>();
    detector->types_ = checkingTypes & kSupportedTypes;
    return detector;
}

std::shared_ptr<NSDataDetector> NSDataDetector::sharedDetectorWithTypes(NSTextCheckingTypes checkingTypes) {
    static std::mutex mutex;
    static std::map<NSTextCheckingTypes, std::shared_ptr<NSDataDetector>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(checkingTypes);
    if (it != cache.end()) return it->second;
    auto detector = dataDetectorWithTypes(checkingTypes);
    if (detector) cache.emplace(checkingTypes, detector);
    return detector;
}

void NSDataDetector::enumerateMatchesInUTF16(const std::u16string& text, NSMatchingOptions options, NSRange range,
                                             const std::function<bool(const NSTextCheckingResult&)>& block) const {
    std::vector<NSTextCheckingResult> found;
    // Only the range can hold a match.
    const std::u16string_view searched =
        range.location < text.size() ? std::u16string_view(text).substr(range.location, range.length) : std::u16string_view();
    if ((types_ & NSTextCheckingTypeLink) && mayHoldLink(searched)) {
        enumeratePatternMatches(linkExpression(), text, options, range, [&](const NSTextCheckingResult& match) {
            NSRange r = match.range();
            std::u16string_view link = std::u16string_view(text).substr(r.location, r.length);
            r.length = trimmedLinkLength(link);
            link = link.substr(0, r.length);
            const bool web = startsWithIgnoringCase(link, u"www.");
            if (!web && link.find(u"://") + 3 >= link.size()) return true;  // a scheme and no host
            std::string url = platform::utf8(link);
            found.push_back(NSTextCheckingResult::linkCheckingResult(r, web ? "http://" + url : url));
            return true;
        });
    }
    if ((types_ & NSTextCheckingTypePhoneNumber) && mayHoldPhoneNumber(searched)) {
        enumeratePatternMatches(phoneExpression(), text, options, range, [&](const NSTextCheckingResult& match) {
            NSRange r = match.range();
            found.push_back(NSTextCheckingResult::phoneNumberCheckingResult(
                r, platform::utf8(std::u16string_view(text).substr(r.location, r.length))));
            return true;
        });
    }
    std::stable_sort(found.begin(), found.end(), [](const NSTextCheckingResult& a, const NSTextCheckingResult& b) {
        return a.range().location < b.range().location;
    });
    NSUInteger covered = 0;
    for (const NSTextCheckingResult& result : found) {
        if (result.range().location < covered) continue;
        covered = result.range().end();
        if (!block(result)) return;
    }
}
