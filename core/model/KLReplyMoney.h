#pragma once
// Money a reply gives, in yuan, checked where it is read. Every amount taken from a reply
// passes one check before a screen shows it or a request sends it: a number, or a text that
// is wholly a number, finite, within kLimit, and of the sign its use allows; -0 reads as 0.
// Anything else is no amount, and the screen shows none (or its failure state) rather than
// "-nan", "-inf", a figure of 300 digits, "-0.00" or a fare of "-5.00".
//
// Most amounts are never below 0: a fare, a price, a fee, a coupon, an income, a bill line
// (whose direction is its label's), and every amount the app sends. Only a use that names a
// direction by the sign asks for Sign::Either: a wallet balance (a debt is used as none), an
// account history change (a payout), the debt left after an appeal.
//
// The records read a text that is no number as 0 and saturate an overflowing or infinite
// number to the largest value of the member's type, so a record's member cannot tell a broken
// amount from a real one: readers take amounts from the reply itself (amountOf, readInto), or
// check a figure the app computed from them (amount) before sending it.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/foundation/values/Json.h"

class KLReplyMoney {
public:
    // A million yuan, either way: far above any fare, thanks fee, bill or wallet the service
    // holds. Amounts are doubles (never floats: single precision is a fen off from 131,072
    // yuan on): up to the limit the double nearest an amount of whole fen is within 2^-33 yuan
    // of it, so it prints back "%.2f" as its own digits, and sums taken in whole fen (fen,
    // yuanOf) stay exact.
    static constexpr double kLimit = 1'000'000;
    // A wallet's figures (its balances, its lifetime incomes and withdrawals) are the server's
    // account of many rides, not an amount the app works out or sends: they are read up to
    // this bound, where a double still holds every fen and "%.2f" prints it back, and fen
    // stays far within its saturation. What the user sends from them is bounded by kLimit.
    static constexpr double kTotalLimit = 1e12;
    // The hall's price labels: a price is never negative and fits the label.
    static constexpr double kPriceLimit = 99999.99;

    // The sign an amount's use allows: not below 0 unless the use says otherwise.
    enum class Sign { NotNegative, Either };

    // Each reader takes the bound of its use: kLimit, or kTotalLimit for a wallet's figures.
    static std::optional<double> amount(double value, Sign sign = Sign::NotNegative, double limit = kLimit);
    // A number, or a text holding one number and nothing else (blanks around it aside).
    static std::optional<double> amount(const Json& value, Sign sign = Sign::NotNegative, double limit = kLimit);
    // The amount under key of an object: `absent` when the key is missing or null there, no
    // amount when the value fails the check.
    static std::optional<double> amountOf(const Json& object, std::string_view key, std::optional<double> absent = 0.0,
                                          Sign sign = Sign::NotNegative, double limit = kLimit);
    // Re-reads a record's member from the object it was read from. A missing or null key
    // leaves the member as it is and passes; a value that fails sets the member to 0 and gives
    // false.
    static bool readInto(const Json& object, std::string_view key, double& member, Sign sign = Sign::NotNegative,
                         double limit = kLimit);

    // An amount in whole fen, the nearest to the decimal it was written as (halves away from
    // zero: 1.005 is 101), and back: the yuan nearest a number of fen. Arithmetic on money
    // goes through whole fen. A NaN is 0 fen; beyond ±10^13 yuan, fen saturates there.
    static std::int64_t fen(double yuan);
    static double yuanOf(std::int64_t fen) { return static_cast<double>(fen) / 100; }
    // What amounts come to, added in whole fen.
    static double sum(std::initializer_list<double> amounts);
    // max(0, price − off) + the amounts added, in whole fen (a price less a coupon, plus fees).
    static double priceLess(double price, double off, std::initializer_list<double> added = {});
    // The amount to the nearest fen, as "%.2f" shows it and a request sends it.
    static double toFen(double amount) { return yuanOf(fen(amount)); }
    // The amount to the nearest tenth of a yuan, halves away from zero, rounded once from its
    // decimal (3.45 gives 3.5, 3.449 gives 3.4).
    static double toTenth(double amount);
    // A part of a price, given in ten-thousandths (1500 is 15 %), at most `cap`, to the nearest
    // tenth of a yuan, halves away from zero. Rounded once from the exact product of the price's
    // fen and the part (15 % of 23 is 3.45, so 3.5), never from a double near it. A part below 0
    // gives a figure below 0; a price or cap beyond ±10^10 yuan counts as that bound.
    static double partToTenth(double price, std::int64_t tenThousandths, double cap);

    // The thanks fee of a price over a suggested price, worked in whole fen: none when either
    // is no amount (a price is never below 0), or what they leave is none. A price below the
    // suggested one leaves a fee below 0: no fee added.
    static std::optional<double> thanksFee(double price, double suggested);
    // The same from a ride's record: its "price" above its "suggest_price" (a missing one reads
    // as 0).
    static std::optional<double> thanksFee(const Json& ride);
    // The whole yuan of a price over a suggested price, the fraction cut toward zero (16.4 over
    // 10.4 is 6), both taken to the fen first; a price below the suggested one gives a negative
    // number. Saturated to the 32-bit range; a NaN counts as 0.
    static std::int32_t wholeYuanAbove(double price, double suggested);

    // A price for the hall's labels: an amount, not below 0, at most kPriceLimit.
    static std::optional<double> yuan(double amount);
};
