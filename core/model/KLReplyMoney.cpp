/*
 * Checks money values taken from JSON and does arithmetic on them in whole fen. The JSON readers
 * look up the key, take a number or a text, and end in the amount overload for doubles, which
 * applies the finite, limit and sign rules. Calculations turn each input into fen, work on 64-bit
 * integers and return through yuanOf, so binary fractions do not add up to errors. Converting to
 * fen clamps instead of refusing, so a caller that needs the limit must also go through amount.
 */
#include "core/model/KLReplyMoney.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The whole text as one number: "12.5" and " 12.5 " are, "12abc", "" and "0x10" are not.
std::optional<double> numberInText(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // std::from_chars accepts a leading minus but no plus, so "+5" needs its sign removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The end check refuses a partly read text such as "12abc", and "1e400" fails as out of range.
    // "nan" and "inf" do parse; amount refuses them afterwards.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The value under key, or nullptr when the key is missing or null (or there is no object).
const Json* present(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The amount in units of 10^-places yuan (places 1 or 2), the nearest to the decimal it was
// written as (its shortest text), halves away from zero: 1.005 is 101 fen although its double
// lies just below 1.005. Rounded once, from the decimal, so 3.449 is 3.4 and not 3.45 then 3.5.
std::int64_t roundedUnits(double yuan, int places) {
    constexpr double kBound = 1e13;  // yuan: far beyond the limit, far within the type
    const std::int64_t scale = places == 1 ? 10 : 100;
    // NaN would pass the bound test below and print as letters, which the digit loop cannot read.
    if (std::isnan(yuan)) return 0;
    if (std::fabs(yuan) >= kBound) return static_cast<std::int64_t>(yuan < 0 ? -kBound : kBound) * scale;
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, std::fabs(yuan), std::chars_format::fixed);
    // A tiny amount such as 1e-300 needs more than 64 characters in fixed notation; this fallback
    // gives 0 for it.
    if (error != std::errc()) return std::llround(yuan * static_cast<double>(scale));
    std::int64_t units = 0;
    const char* c = text;
    for (; c != end && *c != '.'; ++c) units = units * 10 + (*c - '0');
    if (c != end) ++c;
    // Decimals the text lacks count as zeros: 12.5 at two places goes 12, 125, 1250.
    for (int i = 0; i < places; ++i) units = units * 10 + (c != end ? *c++ - '0' : 0);
    // The first dropped digit alone decides: 1.005 at two places has 100 units and then a 5, so
    // 101; 3.449 at one place has 34 and then a 4, so 34.
    if (c != end && *c >= '5') ++units;
    return yuan < 0 ? -units : units;
}

}  // namespace

std::optional<double> KLReplyMoney::amount(double value, Sign sign, double limit) {
    if (!std::isfinite(value) || std::fabs(value) > limit) return std::nullopt;
    if (value == 0) return 0.0;  // -0 too
    if (value < 0 && sign == Sign::NotNegative) return std::nullopt;
    return value;
}

std::optional<double> KLReplyMoney::amount(const Json& value, Sign sign, double limit) {
    if (value.is_number()) return amount(value.get<double>(), sign, limit);
    if (value.is_string()) {
        const auto number = numberInText(value.get_ref<const std::string&>());
        return number ? amount(*number, sign, limit) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> KLReplyMoney::amountOf(const Json& object, std::string_view key, std::optional<double> absent,
                                             Sign sign, double limit) {
    const Json* value = present(object, key);
    // `absent` is returned unchecked; only a value that is present meets the limit and the sign
    // rule.
    return value ? amount(*value, sign, limit) : absent;
}

bool KLReplyMoney::readInto(const Json& object, std::string_view key, double& member, Sign sign, double limit) {
    const Json* value = present(object, key);
    if (!value) return true;
    const auto checked = amount(*value, sign, limit);
    member = checked.value_or(0);
    return checked.has_value();
}

std::int64_t KLReplyMoney::fen(double yuan) { return roundedUnits(yuan, 2); }

double KLReplyMoney::sum(std::initializer_list<double> amounts) {
    std::int64_t total = 0;
    for (const double amount : amounts) total += fen(amount);
    return yuanOf(total);
}

double KLReplyMoney::priceLess(double price, double off, std::initializer_list<double> added) {
    // The floor at 0 comes before the additions, so a large coupon cannot eat into the fees: 3
    // less 5 plus 0.3 gives 0.3.
    std::int64_t total = std::max<std::int64_t>(fen(price) - fen(off), 0);
    for (const double amount : added) total += fen(amount);
    return yuanOf(total);
}

double KLReplyMoney::toTenth(double amount) { return yuanOf(roundedUnits(amount, 1) * 10); }

double KLReplyMoney::partToTenth(double price, std::int64_t tenThousandths, double cap) {
    // In ten-thousandths of a fen. Bounded so the product stays exact within 64 bits.
    constexpr std::int64_t kWhole = 10000;
    constexpr std::int64_t kFenBound = 1'000'000'000'000;
    const std::int64_t part = std::clamp<std::int64_t>(tenThousandths, -2 * kWhole, 2 * kWhole);
    const std::int64_t share = part * std::clamp(fen(price), -kFenBound, kFenBound);
    const std::int64_t most = std::clamp(fen(cap), -kFenBound, kFenBound) * kWhole;
    // The cap is in the same unit as the share and applies before rounding: 23 at 1500 is 3450000,
    // a cap of 3.44 makes it 3440000, and the result is 3.4.
    const std::int64_t taken = std::min(share, most);
    constexpr std::int64_t kTenFen = 10 * kWhole;
    const std::int64_t magnitude = taken < 0 ? -taken : taken;
    // Adding half a tenth before the division rounds halves up, and working on the magnitude makes
    // that away from zero for negatives too: (3450000 + 50000) / 100000 is 35, so 3.5 yuan.
    const std::int64_t tenths = (magnitude + kTenFen / 2) / kTenFen;
    return yuanOf((taken < 0 ? -tenths : tenths) * 10);
}

std::optional<double> KLReplyMoney::thanksFee(double price, double suggested) {
    if (!amount(price) || !amount(suggested)) return std::nullopt;
    // Both inputs are known not to be negative here, but their difference may be: 8 over 10 leaves
    // -200 fen, so -2.
    return amount(yuanOf(fen(price) - fen(suggested)), Sign::Either);
}

std::optional<double> KLReplyMoney::thanksFee(const Json& ride) {
    const auto price = amountOf(ride, "price");
    const auto suggested = amountOf(ride, "suggest_price");
    if (!price || !suggested) return std::nullopt;
    return thanksFee(*price, *suggested);
}

// For 8.005 over 10 the fen are 801 and 1000, and -199 / 100 gives -1, not -2.
std::int32_t KLReplyMoney::wholeYuanAbove(double price, double suggested) {
    // fen saturates at ±10^15, so the difference cannot overflow; division cuts toward zero.
    const std::int64_t yuan = (fen(price) - fen(suggested)) / 100;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(yuan, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::optional<double> KLReplyMoney::yuan(double value) {
    const auto checked = amount(value);
    if (!checked || *checked < 0 || *checked > kPriceLimit) return std::nullopt;
    return checked;
}
