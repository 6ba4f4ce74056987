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
    if (types_ & NSTextCheckingTypeLink) {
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
    if (types_ & NSTextCheckingTypePhoneNumber) {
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
