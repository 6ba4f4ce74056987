#pragma once
// A set of Unicode code points, as a value (immutable once made; copies share the ranges).

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/text/UTF16.h"

class NSCharacterSet {
public:
    // The empty set.
    NSCharacterSet();

    // U+0020 and U+0009 and the other space separators (general category Zs, U+3000 included).
    static NSCharacterSet whitespaceCharacterSet();
    // whitespaceCharacterSet plus U+000A-U+000D, U+0085, U+2028, U+2029.
    static NSCharacterSet whitespaceAndNewlineCharacterSet();
    static NSCharacterSet newlineCharacterSet();
    static NSCharacterSet decimalDigitCharacterSet();  // general category Nd
    static NSCharacterSet letterCharacterSet();        // L* and M*
    static NSCharacterSet alphanumericCharacterSet();  // L*, M* and N*
    static NSCharacterSet punctuationCharacterSet();   // P*
    static NSCharacterSet uppercaseLetterCharacterSet();
    static NSCharacterSet lowercaseLetterCharacterSet();
    static NSCharacterSet characterSetWithCharactersInString(std::string_view characters);
    static NSCharacterSet characterSetWithRange(NSRange codePoints);
    // Sets for percent encoding: what may stay unescaped in each part of a URL.
    static NSCharacterSet URLQueryAllowedCharacterSet();
    static NSCharacterSet URLPathAllowedCharacterSet();
    static NSCharacterSet URLHostAllowedCharacterSet();
    static NSCharacterSet URLFragmentAllowedCharacterSet();
    // Our own: every space separator (Zs) only, without tab or newlines.
    static NSCharacterSet spaceSeparatorCharacterSet();
    // A set in ICU's UnicodeSet syntax ("[:Zs:]", "[a-z\u4e00-\u9fa5]"); empty when invalid.
    static NSCharacterSet characterSetWithPattern(std::string_view pattern);

    NSCharacterSet invertedSet() const;
    NSCharacterSet unionWith(const NSCharacterSet& other) const;
    NSCharacterSet subtracting(const NSCharacterSet& other) const;

    bool characterIsMember(unichar c) const { return longCharacterIsMember(c); }
    bool longCharacterIsMember(char32_t codePoint) const;

    friend bool operator==(const NSCharacterSet& a, const NSCharacterSet& b);

private:
    using Ranges = std::vector<std::pair<char32_t, char32_t>>;  // inclusive, sorted, disjoint
    explicit NSCharacterSet(Ranges ranges);
    static NSCharacterSet fromPattern(std::string_view pattern);
    std::shared_ptr<const Ranges> ranges_;
};
