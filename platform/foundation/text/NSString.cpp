/*
 * Implements string operations on UTF-8 views whose indexes and ranges count UTF-16 units. Most
 * methods convert the input to UTF-16, work on unit positions and convert the result back, so a
 * call costs time in proportion to the whole text. Prefix and suffix tests and splitting by a
 * string stay in UTF-8, on a repaired copy where the input is malformed. Searching and replacing
 * share one find routine, and the composed-character methods share one ICU break iterator per
 * thread, which refers to the caller's text without copying it.
 */
#include "platform/foundation/text/NSString.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>

#include "platform/foundation/text/ComposedCharacters.h"
#include "platform/foundation/text/NumberParsing.h"

namespace {

using platform::utf16;
using platform::codePointAt;
using platform::utf8;

// A view of the text that is valid UTF-8: the text itself, or a repaired copy.
class ValidUTF8 {
public:
    // The view points either at the caller's text or at copy_, so the caller's text must outlive
    // this object. Do not copy or move the object itself: the new view_ could still point into the
    // old object's copy_.
    explicit ValidUTF8(std::string_view s) : view_(s) {
        if (!platform::isValidUTF8(s)) {
            copy_ = platform::sanitizedUTF8(s);
            view_ = copy_;
        }
    }
    std::string_view view() const { return view_; }

private:
    std::string copy_;
    std::string_view view_;
};

// This is ICU's simple folding, one code point to one code point, so a search does not equate "ß"
// with "ss". The string version, foldCase, can change the length and does equate them.
char32_t fold(char32_t c, bool caseInsensitive) {
    return caseInsensitive ? static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)) : c;
}

// The end of a match of needle at pos in hay (not past limit), code point by code point.
std::optional<std::size_t> matchAt(std::u16string_view hay, std::size_t pos, std::size_t limit,
                                   std::u16string_view needle, bool caseInsensitive) {
    // i walks the text and j the needle, and they advance separately, so the end returned is what
    // was really consumed in the text. An empty needle would match at once; find turns it away
    // first.
    std::size_t i = pos, j = 0;
    while (j < needle.size()) {
        if (i >= limit) return std::nullopt;
        std::size_t ni, nj;
        // Cutting the view at limit keeps codePointAt from reading the second half of a pair that
        // straddles the end of the range.
        char32_t a = codePointAt(hay.substr(0, limit), i, &ni);
        char32_t b = codePointAt(needle, j, &nj);
        if (fold(a, caseInsensitive) != fold(b, caseInsensitive)) return std::nullopt;
        i = ni;
        j = nj;
    }
    return i;
}

// With a pair at units 2 and 3 this is true for 3 and false for 2. Searches skip such positions so
// that no match begins with half a character.
bool isInsidePair(std::u16string_view s, std::size_t i) {
    return i > 0 && i < s.size() && U16_IS_TRAIL(s[i]) && U16_IS_LEAD(s[i - 1]);
}

// The range must already be clamped to the text, because its location and end are used as loop
// bounds without another check.
NSRange find(std::u16string_view hay, std::u16string_view needle, NSRange within, NSStringCompareOptions options) {
    const NSRange notFound{NSNotFound, 0};
    if (needle.empty() || within.length == 0) return notFound;
    const bool ci = options & NSCaseInsensitiveSearch;
    const bool anchored = options & NSAnchoredSearch;
    const std::size_t start = within.location, limit = within.end();
    if (options & NSBackwardsSearch) {
        // The test compares before it decrements, so limit 5 and start 2 try 4, 3 and 2. A start
        // of 0 also ends properly, although pos is unsigned.
        for (std::size_t pos = limit; pos-- > start;) {
            if (isInsidePair(hay, pos)) continue;
            auto end = matchAt(hay, pos, limit, needle, ci);
            // Anchored means touching the end of the range when searching backwards: "ab" in
            // "abab" is accepted at 2, where the match ends at 4. A match that ends earlier is
            // passed over.
            if (end && (!anchored || *end == limit)) return {pos, *end - pos};
        }
        return notFound;
    }
    for (std::size_t pos = start; pos < limit; ++pos) {
        if (isInsidePair(hay, pos)) continue;
        if (auto end = matchAt(hay, pos, limit, needle, ci)) return {pos, *end - pos};
        // A forward anchored search gives up after the first position it tries.
        if (anchored) break;
    }
    return notFound;
}

// One character break iterator per thread; making one costs far more than using it.
icu::BreakIterator& characterIterator(const icu::UnicodeString& text) {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    }();
    // ICU keeps a reference to the text, so it must stay alive and unchanged while the iterator is
    // in use. The next call on this thread points the same iterator at another text.
    iterator->setText(text);
    return *iterator;
}

// Makes a read-only alias of the characters instead of a copy, so s must outlive the result and
// must not be resized meanwhile.
icu::UnicodeString aliasing(const std::u16string& s) {
    return icu::UnicodeString(false, s.data(), static_cast<int32_t>(s.size()));
}

// The sequence holding the unit at index. ICU moves an offset inside a surrogate pair back to
// the pair's start, so the boundaries are found from the next boundary after the index.
NSRange sequenceAt(icu::BreakIterator& it, NSUInteger length, NSUInteger index) {
    if (index >= length) return {length, 0};
    // The next boundary lies strictly after index, and stepping back from it gives the start. For
    // "e" plus a combining accent and then "x", index 1 gives end 2 and start 0, so {0, 2}.
    int32_t end = it.following(static_cast<int32_t>(index));
    if (end == icu::BreakIterator::DONE) end = static_cast<int32_t>(length);
    int32_t start = it.previous();
    if (start == icu::BreakIterator::DONE) start = 0;
    return {static_cast<NSUInteger>(start), static_cast<NSUInteger>(end - start)};
}

// Widens a range until it covers whole sequences. With "e", a combining accent and "x", the range
// {1, 2} becomes {0, 3}.
NSRange sequencesFor(icu::BreakIterator& it, NSUInteger length, NSRange range) {
    range = platform::clampedRange(range, length);
    if (range.location >= length) return {length, 0};
    NSRange first = sequenceAt(it, length, range.location);
    // An empty range stays empty but moves to the start of its sequence. It must return here,
    // since end() - 1 below would name a unit before the range.
    if (range.length == 0) return {first.location, 0};
    NSRange last = sequenceAt(it, length, range.end() - 1);
    return {first.location, last.end() - first.location};
}

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string mapCase(std::string_view s, CaseMapper mapper) {
    std::u16string src = utf16(s);
    if (src.empty()) return {};
    // Case mapping can lengthen text, as "ß" becomes "SS" in upper case. Sixteen spare units are
    // meant to let the first attempt succeed for ordinary input.
    std::u16string out(src.size() + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = mapper(out.data(), static_cast<int32_t>(out.size()), src.data(), static_cast<int32_t>(src.size()),
                       "", &status);
    // On overflow ICU reports the length it needs in n, so the second attempt has exactly enough
    // room. The status must be reset first, because ICU functions return at once when handed a
    // failed status.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), u'\0');
        status = U_ZERO_ERROR;
        n = mapper(out.data(), n, src.data(), static_cast<int32_t>(src.size()), "", &status);
    }
    // A buffer filled to the last unit leaves no room for a terminator, which ICU reports as a
    // warning; U_FAILURE lets that pass. On a real failure the text comes back unmapped.
    if (U_FAILURE(status)) return std::string(s);
    out.resize(static_cast<std::size_t>(n));
    return utf8(out);
}

// Drops the break iterator argument so that the function fits CaseMapper. The null makes ICU open
// its standard iterator for finding word starts.
int32_t toTitle(UChar* dest, int32_t capacity, const UChar* src, int32_t length, const char* locale, UErrorCode* status) {
    return u_strToTitle(dest, capacity, src, length, nullptr, locale, status);
}

// Uses the same two attempts as mapCase but works on UTF-16 throughout. Folding here may change
// the length ("ß" gives "ss"), so positions in the result do not map back to the input.
std::u16string foldCase(const std::u16string& s) {
    if (s.empty()) return s;
    std::u16string out(s.size() + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), s.data(), static_cast<int32_t>(s.size()),
                              U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), u'\0');
        status = U_ZERO_ERROR;
        n = u_strFoldCase(out.data(), n, s.data(), static_cast<int32_t>(s.size()), U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status)) return s;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Canonical decomposition without the non-spacing marks: "é" compares as "e".
std::u16string stripDiacritics(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    // The normalizer is a shared ICU instance and must not be deleted.
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return s;
    icu::UnicodeString decomposed = nfd->normalize(aliasing(s), status);
    if (U_FAILURE(status)) return s;
    std::u16string out;
    out.reserve(static_cast<std::size_t>(decomposed.length()));
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        // All non-spacing marks go, not just Latin accents. What remains stays decomposed, so the
        // result suits comparison with text treated the same way rather than display.
        if (u_charType(c) != U_NON_SPACING_MARK) {
            // Code points above U+FFFF have to be written back as two surrogates.
            if (c > 0xFFFF) {
                out += static_cast<char16_t>(U16_LEAD(c));
                out += static_cast<char16_t>(U16_TRAIL(c));
            } else {
                out += static_cast<char16_t>(c);
            }
        }
        i += U16_LENGTH(c);
    }
    return out;
}

// Full-width and other Unicode digits do not count, so a numeric comparison treats them as
// ordinary characters.
bool isAsciiDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

// Compares the digit runs starting at i and j by value; advances both past them.
int compareDigitRuns(std::u16string_view a, std::size_t& i, std::u16string_view b, std::size_t& j) {
    // Skips leading zeros but keeps the last digit, so "000" becomes "0" and "007" becomes "7".
    auto run = [](std::u16string_view s, std::size_t& k) {
        while (k < s.size() && s[k] == u'0' && k + 1 < s.size() && isAsciiDigit(s[k + 1])) ++k;
        std::size_t from = k;
        while (k < s.size() && isAsciiDigit(s[k])) ++k;
        return s.substr(from, k - from);
    };
    std::u16string_view x = run(a, i), y = run(b, j);
    // Without leading zeros the longer run is the larger number, so "10" beats "9". Runs of equal
    // length compare digit by digit. Nothing is converted to an integer, so a run of any length
    // cannot overflow.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// An index past the end gives 0, and a character outside the basic plane gives one half of its
// pair. The whole text is converted on each call, so a loop over all indexes takes quadratic time.
unichar NSString::characterAtIndex(std::string_view s, NSUInteger index) {
    std::u16string u = utf16(s);
    return index < u.size() ? u[index] : u'\0';
}

std::string NSString::substringWithRange(std::string_view s, NSRange range) {
    std::u16string u = utf16(s);
    NSRange r = platform::clampedRange(range, u.size());
    return utf8(std::u16string_view(u).substr(r.location, r.length));
}

std::string NSString::substringToIndex(std::string_view s, NSUInteger index) {
    return substringWithRange(s, {0, index});
}

std::string NSString::substringFromIndex(std::string_view s, NSUInteger index) {
    std::u16string u = utf16(s);
    // Without this check, an index beyond the end would make substr throw.
    if (index >= u.size()) return {};
    return utf8(std::u16string_view(u).substr(index));
}

NSRange NSString::rangeOfString(std::string_view s, std::string_view search, NSStringCompareOptions options) {
    return rangeOfString(s, search, options, {0, NSNotFound});
}

NSRange NSString::rangeOfString(std::string_view s, std::string_view search, NSStringCompareOptions options,
                                NSRange range) {
    std::u16string hay = utf16(s);
    // The converted needle is a temporary that lives until find returns, which is enough because
    // the result holds positions and no view.
    return find(hay, utf16(search), platform::clampedRange(range, hay.size()), options);
}

NSRange NSString::rangeOfCharacterFromSet(std::string_view s, const NSCharacterSet& set,
                                          NSStringCompareOptions options) {
    std::u16string u = utf16(s);
    NSRange found{NSNotFound, 0};
    for (std::size_t i = 0; i < u.size();) {
        std::size_t next;
        char32_t c = codePointAt(u, i, &next);
        if (set.longCharacterIsMember(c)) {
            found = {i, next - i};
            // A backwards search still scans from the front; it just keeps overwriting found, so
            // the last member remains.
            if (!(options & NSBackwardsSearch)) break;
        }
        i = next;
    }
    return found;
}

bool NSString::hasPrefix(std::string_view s, std::string_view prefix) {
    // An empty prefix gives false, unlike starts_with, which would give true.
    if (prefix.empty()) return false;
    ValidUTF8 a(s), b(prefix);
    // Comparing bytes is enough because both sides are valid UTF-8, so a match ends on a character
    // boundary. Nothing is normalized: a precomposed "é" is no prefix match for "e" with a
    // combining accent.
    return a.view().starts_with(b.view());
}

bool NSString::hasSuffix(std::string_view s, std::string_view suffix) {
    if (suffix.empty()) return false;
    ValidUTF8 a(s), b(suffix);
    return a.view().ends_with(b.view());
}

NSRange NSString::rangeOfComposedCharacterSequenceAtIndex(std::string_view s, NSUInteger index) {
    std::u16string u = utf16(s);
    // The iterator refers to text, and text refers to u, so both have to stay in scope until the
    // boundaries have been read.
    icu::UnicodeString text = aliasing(u);
    return sequenceAt(characterIterator(text), u.size(), index);
}

NSRange NSString::rangeOfComposedCharacterSequencesForRange(std::string_view s, NSRange range) {
    std::u16string u = utf16(s);
    icu::UnicodeString text = aliasing(u);
    return sequencesFor(characterIterator(text), u.size(), range);
}

void NSString::enumerateSubstringsInRange(std::string_view s, NSRange range, NSStringEnumerationOptions options,
                                          const SubstringBlock& block) {
    // Without the composed-sequence option, or with an empty block, the call does nothing.
    if (!(options & NSStringEnumerationByComposedCharacterSequences) || !block) return;
    std::u16string u = utf16(s);
    icu::UnicodeString text = aliasing(u);
    icu::BreakIterator& it = characterIterator(text);
    // The range is widened first, so the block may receive text from just outside the range it was
    // asked for.
    NSRange whole = sequencesFor(it, u.size(), range);
    bool stop = false;
    // The piece is passed twice, since a sequence and the range enclosing it are the same here.
    auto call = [&](NSRange piece) { block(utf8(std::u16string_view(u).substr(piece.location, piece.length)), piece, piece, stop); };
    if (!(options & NSStringEnumerationReverse)) {
        // Forward, each sequence is handed as it is found: nothing is kept per sequence.
        for (NSUInteger at = whole.location; at < whole.end() && !stop;) {
            const NSRange piece = sequenceAt(it, u.size(), at);
            call(piece);
            at = piece.end();
        }
        return;
    }
    // Boundaries are found front to back, so the reverse order collects the ranges first. The
    // substrings are still built one at a time, and stopping early saves the rest.
    std::vector<NSRange> pieces;
    for (NSUInteger at = whole.location; at < whole.end();) {
        NSRange piece = sequenceAt(it, u.size(), at);
        pieces.push_back(piece);
        at = piece.end();
    }
    for (auto piece = pieces.rbegin(); piece != pieces.rend() && !stop; ++piece) call(*piece);
}

NSUInteger platform::countOfComposedCharacterSequences(std::string_view s, NSRange range) {
    std::u16string u = utf16(s);
    icu::UnicodeString text = aliasing(u);
    icu::BreakIterator& it = characterIterator(text);
    const NSRange whole = sequencesFor(it, u.size(), range);
    // Each boundary after the first sequence's start ends one sequence.
    NSUInteger count = 0;
    // For "e", a combining accent and "x" the boundaries after 0 are 2 and 3, so the count is 2.
    // No range or substring is built on the way.
    for (int32_t at = static_cast<int32_t>(whole.location); at < static_cast<int32_t>(whole.end()); ++count) {
        at = it.following(at);
        if (at == icu::BreakIterator::DONE) break;
    }
    return count;
}

std::string NSString::stringByReplacingCharactersInRange(std::string_view s, NSRange range,
                                                         std::string_view replacement) {
    std::u16string u = utf16(s);
    NSRange r = platform::clampedRange(range, u.size());
    // A zero-length range inserts the replacement and removes nothing.
    u.replace(r.location, r.length, utf16(replacement));
    return utf8(u);
}

std::vector<std::string> NSString::componentsSeparatedByString(std::string_view s, std::string_view separator) {
    ValidUTF8 text(s), sep(separator);
    std::string_view t = text.view(), p = sep.view();
    // An empty separator would be found at the same place again and again, so the text is returned
    // as a single component.
    if (p.empty()) return {std::string(t)};
    std::vector<std::string> out;
    std::size_t from = 0;
    // Neighbouring separators give empty components: "a,,b" split at "," gives "a", "" and "b".
    // The last piece is added after the loop, so even an empty text yields one component.
    for (std::size_t at; (at = t.find(p, from)) != std::string_view::npos; from = at + p.size())
        out.emplace_back(t.substr(from, at - from));
    out.emplace_back(t.substr(from));
    return out;
}

std::vector<std::string> NSString::componentsSeparatedByCharactersInSet(std::string_view s,
                                                                        const NSCharacterSet& set) {
    std::u16string u = utf16(s);
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < u.size();) {
        std::size_t next;
        char32_t c = codePointAt(u, i, &next);
        if (set.longCharacterIsMember(c)) {
            out.push_back(utf8(std::u16string_view(u).substr(from, i - from)));
            // Skips the separator, which takes one or two units. Separators in a row leave empty
            // strings between them, as when splitting by a string.
            from = next;
        }
        i = next;
    }
    out.push_back(utf8(std::u16string_view(u).substr(from)));
    return out;
}

std::string NSString::stringByReplacingOccurrencesOfString(std::string_view s, std::string_view target,
                                                           std::string_view replacement,
                                                           NSStringCompareOptions options) {
    std::u16string hay = utf16(s), needle = utf16(target), with = utf16(replacement);
    // An empty target leaves the text as it is, apart from the round trip through UTF-16.
    if (needle.empty()) return utf8(hay);
    // Case-insensitivity is the one option passed on. A backwards search would find the last
    // occurrence first, and the loop would then skip the earlier ones.
    const auto forward = static_cast<NSStringCompareOptions>(options & NSCaseInsensitiveSearch);
    std::u16string out;
    std::size_t pos = 0;
    while (pos < hay.size()) {
        NSRange r = find(hay, needle, {pos, hay.size() - pos}, forward);
        if (!r.found()) break;
        out.append(hay, pos, r.location - pos);
        out += with;
        // Going on after the match in the original text means that inserted text is not searched,
        // so replacing "a" by "aa" ends. Matches do not overlap: "aaa" with "aa" replaced by "b"
        // gives "ba".
        pos = r.end();
    }
    out.append(hay, pos, std::u16string::npos);
    return utf8(out);
}

std::string NSString::stringByTrimmingCharactersInSet(std::string_view s, const NSCharacterSet& set) {
    std::u16string u = utf16(s);
    std::size_t start = 0, end = u.size();
    while (start < end) {
        std::size_t next;
        char32_t c = codePointAt(u, start, &next);
        if (!set.longCharacterIsMember(c)) break;
        start = next;
    }
    while (end > start) {
        std::size_t at = end - 1;
        // Steps back to the first half of a pair so that the whole code point is tested. The check
        // against start keeps the step inside what the front loop left.
        if (at > start && U16_IS_TRAIL(u[at]) && U16_IS_LEAD(u[at - 1])) --at;
        std::size_t next;
        char32_t c = codePointAt(u, at, &next);
        if (!set.longCharacterIsMember(c)) break;
        end = at;
    }
    return utf8(std::u16string_view(u).substr(start, end - start));
}

std::string NSString::uppercaseString(std::string_view s) {
    return mapCase(s, u_strToUpper);
}

std::string NSString::lowercaseString(std::string_view s) {
    return mapCase(s, u_strToLower);
}

std::string NSString::capitalizedString(std::string_view s) {
    return mapCase(s, toTitle);
}

NSComparisonResult NSString::compare(std::string_view a, std::string_view b, NSStringCompareOptions options) {
    std::u16string x = utf16(a), y = utf16(b);
    // Both sides get the same treatment before the walk, so the options change what is compared
    // and not how.
    if (options & NSDiacriticInsensitiveSearch) {
        x = stripDiacritics(x);
        y = stripDiacritics(y);
    }
    if (options & NSCaseInsensitiveSearch) {
        x = foldCase(x);
        y = foldCase(y);
    }
    const bool numeric = options & NSNumericSearch;
    std::size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (numeric && isAsciiDigit(x[i]) && isAsciiDigit(y[j])) {
            // Equal runs move both positions past their digits and the walk goes on, so "a07" and
            // "a7" compare as the same. "file10" comes after "file9".
            if (int c = compareDigitRuns(x, i, y, j)) return c < 0 ? NSOrderedAscending : NSOrderedDescending;
            continue;
        }
        std::size_t ni, nj;
        char32_t p = codePointAt(x, i, &ni), q = codePointAt(y, j, &nj);
        // The order is by code point, not by language rules or by UTF-16 unit. An emoji therefore
        // sorts after U+FF0C, although its first surrogate is the smaller unit.
        if (p != q) return p < q ? NSOrderedAscending : NSOrderedDescending;
        i = ni;
        j = nj;
    }
    // One text has run out without a difference, so the one with something left sorts later.
    if (i < x.size()) return NSOrderedDescending;
    if (j < y.size()) return NSOrderedAscending;
    return NSOrderedSame;
}

std::int32_t NSString::intValue(std::string_view s) {
    return platform::leadingInt32(s);
}

NSInteger NSString::integerValue(std::string_view s) {
    return platform::leadingInteger(s);
}

// Uses the same parser as integerValue, so both read a text by the same rules.
long long NSString::longLongValue(std::string_view s) {
    return platform::leadingInteger(s);
}

double NSString::doubleValue(std::string_view s) {
    return platform::leadingDouble(s);
}

float NSString::floatValue(std::string_view s) {
    // The text is parsed as a double and then narrowed, which leaves about seven significant
    // digits.
    return static_cast<float>(platform::leadingDouble(s));
}

bool NSString::boolValue(std::string_view s) {
    return platform::leadingBool(s);
}

namespace platform {

std::string foldedForComparison(std::string_view s, bool caseInsensitive, bool diacriticInsensitive) {
    // Even with nothing to fold the text is repaired, so the result does not carry malformed bytes
    // into a comparison.
    if (!caseInsensitive && !diacriticInsensitive) return sanitizedUTF8(s);
    std::u16string u = utf16(s);
    // These are the steps of NSString::compare in the same order. Keep them alike, so that equal
    // results here mean what an equal comparison means there under these two options.
    if (diacriticInsensitive) u = stripDiacritics(u);
    if (caseInsensitive) u = foldCase(u);
    return utf8(u);
}

std::string prefixOfComposedSequences(std::string_view s, NSUInteger maxLength) {
    std::u16string u = utf16(s);
    // maxLength counts UTF-16 units, not bytes or visible characters.
    if (u.size() <= maxLength) return sanitizedUTF8(s);
    icu::UnicodeString text = aliasing(u);
    // The sequence holding the first unit past the limit starts at the cut.
    NSRange over = sequenceAt(characterIterator(text), u.size(), maxLength);
    // A sequence that straddles the limit is dropped whole. For "a", "e" and a combining accent
    // with limit 2, the unit at index 2 belongs to the sequence starting at 1, so "a" is returned.
    // If the first sequence is already too long, the result is empty.
    return utf8(std::u16string_view(u).substr(0, over.location));
}

}  // namespace platform
