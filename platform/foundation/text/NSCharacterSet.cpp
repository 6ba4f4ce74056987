/*
 * Builds sets of code points with ICU and keeps each one as a plain list of ranges. ICU's
 * UnicodeSet serves only while a set is made or combined: patterns, strings and set operations go
 * through it and come back by way of rangesOf. Membership tests then need just a binary search
 * over the list, which relies on the ranges being sorted and disjoint. The named sets are built at
 * their first use and kept, and callers get copies that share the same list.
 */
#include "platform/foundation/text/NSCharacterSet.h"

#include <unicode/uniset.h>

#include <algorithm>

namespace {

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

// UnicodeSet hands out its ranges in ascending order, with overlapping and touching ones merged,
// and this is where the stored list gets the order that lookup and comparison need.
Ranges rangesOf(const icu::UnicodeSet& set) {
    Ranges out;
    out.reserve(static_cast<std::size_t>(set.getRangeCount()));
    for (int32_t i = 0; i < set.getRangeCount(); ++i)
        out.emplace_back(static_cast<char32_t>(set.getRangeStart(i)), static_cast<char32_t>(set.getRangeEnd(i)));
    return out;
}

icu::UnicodeSet setOf(const Ranges& ranges) {
    icu::UnicodeSet set;
    for (const auto& [a, b] : ranges) set.add(static_cast<UChar32>(a), static_cast<UChar32>(b));
    return set;
}

// ASCII letters and digits plus the given punctuation: the URL component sets.
constexpr const char* kUrlQueryPunctuation = "!$&'()*+,-./:;=?@_~";
// Unlike the query set this leaves out '?', which would start the query, and ';'. None of the
// three lists has '%' or '#', so those get escaped everywhere.
constexpr const char* kUrlPathPunctuation = "!$&'()*+,-./:=@_~";
// Square brackets are allowed for IPv6 literals; '/', '?' and '@' are not, since they would end
// the host or mark off user information.
constexpr const char* kUrlHostPunctuation = "!$&'()*+,-.:;=[]_~";

}  // namespace

// An empty list and not a null pointer, so the other members can dereference ranges_ without a
// check.
NSCharacterSet::NSCharacterSet() : ranges_(std::make_shared<const Ranges>()) {}

NSCharacterSet::NSCharacterSet(Ranges ranges) : ranges_(std::make_shared<const Ranges>(std::move(ranges))) {}

NSCharacterSet NSCharacterSet::fromPattern(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
                        status);
    // A pattern that ICU cannot parse gives the empty set without any report, so to the caller it
    // looks like a set that matches nothing.
    if (U_FAILURE(status)) return NSCharacterSet();
    return NSCharacterSet(rangesOf(set));
}

NSCharacterSet NSCharacterSet::characterSetWithPattern(std::string_view pattern) {
    return fromPattern(pattern);
}

NSCharacterSet NSCharacterSet::whitespaceCharacterSet() {
    // The doubled backslash passes the escape on for ICU to read. The static is initialized once,
    // even when several threads make the first call together.
    static const NSCharacterSet set = fromPattern("[[:Zs:]\\u0009]");
    return set;
}

NSCharacterSet NSCharacterSet::whitespaceAndNewlineCharacterSet() {
    // Z covers the line and paragraph separators U+2028 and U+2029 as well as the spaces, so only
    // the control characters have to be added.
    static const NSCharacterSet set = fromPattern("[[:Z:]\\u0009-\\u000D\\u0085]");
    return set;
}

NSCharacterSet NSCharacterSet::newlineCharacterSet() {
    static const NSCharacterSet set = fromPattern("[\\u000A-\\u000D\\u0085\\u2028\\u2029]");
    return set;
}

NSCharacterSet NSCharacterSet::decimalDigitCharacterSet() {
    // Nd takes in the digits of other scripts, such as U+0661, so a member is not necessarily '0'
    // to '9'.
    static const NSCharacterSet set = fromPattern("[:Nd:]");
    return set;
}

NSCharacterSet NSCharacterSet::letterCharacterSet() {
    static const NSCharacterSet set = fromPattern("[[:L:][:M:]]");
    return set;
}

NSCharacterSet NSCharacterSet::alphanumericCharacterSet() {
    static const NSCharacterSet set = fromPattern("[[:L:][:M:][:N:]]");
    return set;
}

NSCharacterSet NSCharacterSet::punctuationCharacterSet() {
    // Symbols are a separate category: '$' and '+' are not members.
    static const NSCharacterSet set = fromPattern("[:P:]");
    return set;
}

NSCharacterSet NSCharacterSet::uppercaseLetterCharacterSet() {
    // Lt adds the titlecase letters, such as U+01C5, which are neither Lu nor Ll.
    static const NSCharacterSet set = fromPattern("[[:Lu:][:Lt:]]");
    return set;
}

NSCharacterSet NSCharacterSet::lowercaseLetterCharacterSet() {
    static const NSCharacterSet set = fromPattern("[:Ll:]");
    return set;
}

NSCharacterSet NSCharacterSet::spaceSeparatorCharacterSet() {
    static const NSCharacterSet set = fromPattern("[:Zs:]");
    return set;
}

NSCharacterSet NSCharacterSet::characterSetWithCharactersInString(std::string_view characters) {
    icu::UnicodeSet set;
    // Adds the code points one by one, so repeats and order make no difference.
    set.addAll(icu::UnicodeString::fromUTF8(icu::StringPiece(characters.data(), static_cast<int32_t>(characters.size()))));
    return NSCharacterSet(rangesOf(set));
}

NSCharacterSet NSCharacterSet::characterSetWithRange(NSRange codePoints) {
    if (codePoints.length == 0 || codePoints.location > 0x10FFFF) return NSCharacterSet();
    // The end is inclusive and cut at the last code point: location 0x10FFF0 with length 0x20
    // would reach 0x11000F and stops at 0x10FFFF.
    NSUInteger last = std::min<NSUInteger>(codePoints.location + codePoints.length - 1, 0x10FFFF);
    return NSCharacterSet(Ranges{{static_cast<char32_t>(codePoints.location), static_cast<char32_t>(last)}});
}

static NSCharacterSet urlSet(const char* punctuation) {
    return NSCharacterSet::characterSetWithCharactersInString(
        std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") + punctuation);
}

NSCharacterSet NSCharacterSet::URLQueryAllowedCharacterSet() {
    static const NSCharacterSet set = urlSet(kUrlQueryPunctuation);
    return set;
}

NSCharacterSet NSCharacterSet::URLFragmentAllowedCharacterSet() {
    return URLQueryAllowedCharacterSet();
}

NSCharacterSet NSCharacterSet::URLPathAllowedCharacterSet() {
    static const NSCharacterSet set = urlSet(kUrlPathPunctuation);
    return set;
}

NSCharacterSet NSCharacterSet::URLHostAllowedCharacterSet() {
    static const NSCharacterSet set = urlSet(kUrlHostPunctuation);
    return set;
}

NSCharacterSet NSCharacterSet::invertedSet() const {
    // Works on a temporary copy, as the stored list is const and may be shared with other sets.
    icu::UnicodeSet set = setOf(*ranges_);
    set.complement();
    return NSCharacterSet(rangesOf(set));
}

NSCharacterSet NSCharacterSet::unionWith(const NSCharacterSet& other) const {
    icu::UnicodeSet set = setOf(*ranges_);
    set.addAll(setOf(*other.ranges_));
    return NSCharacterSet(rangesOf(set));
}

NSCharacterSet NSCharacterSet::subtracting(const NSCharacterSet& other) const {
    icu::UnicodeSet set = setOf(*ranges_);
    set.removeAll(setOf(*other.ranges_));
    return NSCharacterSet(rangesOf(set));
}

bool NSCharacterSet::longCharacterIsMember(char32_t c) const {
    const Ranges& r = *ranges_;
    // Finds the first range that starts after c; only the one before it can hold c. With 0-9 and
    // a-z, '5' lands on a-z, steps back to 0-9 and is a member, while ':' steps back to the same
    // range and lies past its end.
    auto it = std::upper_bound(r.begin(), r.end(), c,
                               [](char32_t value, const std::pair<char32_t, char32_t>& range) { return value < range.first; });
    if (it == r.begin()) return false;
    --it;
    return c <= it->second;
}

bool operator==(const NSCharacterSet& a, const NSCharacterSet& b) {
    // Comparing the lists is enough because touching ranges are merged when a set is made, so
    // equal sets have equal lists.
    return *a.ranges_ == *b.ranges_;
}
