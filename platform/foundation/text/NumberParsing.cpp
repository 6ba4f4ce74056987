/*
 * Turns text into numbers and numbers back into text. The readers step over ASCII white space and
 * at most one sign, then take what they can; text with no number gives zero or false rather than
 * an error. The 32-bit reader clamps the 64-bit result, so both agree on what counts as an
 * integer. No state is kept between calls apart from a C locale object that the double reader
 * creates on first need.
 */
#include "platform/foundation/text/NumberParsing.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>
#include <string>
#include <limits>

namespace platform {
namespace {

// Gives the index of the first other character, which is text.size() for blank text, so callers
// check the index before reading.
std::size_t skipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
        ++i;
    return i;
}

}  // namespace

std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = skipSpace(text);
    bool negative = false;
    // One sign is consumed. In "+-5" the second sign is not a digit, so the loop ends at once and
    // the result is 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate as a negative number so INT64_MIN fits.
    std::int64_t value = 0;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (saturated) continue;
        // Division truncates toward zero, which makes the test exact: at value -922337203685477580
        // a next digit 8 gives that same bound and passes, reaching min, while 9 gives
        // -922337203685477579 and saturates.
        if (value < (min + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated) return negative ? min : std::numeric_limits<std::int64_t>::max();
    if (negative) return value;
    // Negating min would overflow, so "9223372036854775808" becomes the maximum here.
    return value == min ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::int32_t leadingInt32(std::string_view text) {
    std::int64_t v = leadingInteger(text);
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

double leadingDouble(std::string_view text) {
    std::size_t i = skipSpace(text);
    std::string_view rest = text.substr(i);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    // from_chars takes no leading '+' and no second sign.
    if (rest.empty() || rest[0] == '+' || rest[0] == '-') return 0.0;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    // No match leaves ptr at the start, as for "-abc"; returning here gives 0.0 rather than -0.0.
    if (ptr == rest.data()) return 0.0;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone then; strtod in the C locale tells overflow
        // (infinity) from underflow (zero or a denormal).
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        // strtod_l needs a terminated string and the view need not have one, so the matched part
        // is copied; "1e400" then gives infinity.
        std::string number(rest.data(), ptr);
        value = std::fabs(strtod_l(number.c_str(), nullptr, cLocale));
    }
    // Text forms like "inf" and "nan" are not numbers to NSString.
    if (!std::isfinite(value) && ec != std::errc::result_out_of_range) return 0.0;
    return negative ? -value : value;
}

bool leadingBool(std::string_view text) {
    std::size_t i = skipSpace(text);
    // After the sign and zeros one character decides: "-0012" is true at the 1, "0.5" is false at
    // the dot.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string numberDescription(std::int64_t value) {
    return std::to_string(value);
}

std::string numberDescription(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Whole values below 1e15 print in full; the loop further down would turn 100000 into "1e+05".
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return std::string(buf) == "-0" ? "-0" : buf;
    }
    char buf[64];
    // Seventeen significant digits identify any finite double, so the last try reads back equal.
    // 0.1 stops at precision 1, 0.25 at precision 2.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    return buf;
}

}  // namespace platform
