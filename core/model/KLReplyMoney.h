#pragma once
// Money a reply gives, in yuan, checked before a screen shows it: an amount is usable when it is
// finite, not below 0 and at most kLimit. The records read a text that is no number as 0 and
// saturate an overflowing or infinite number to the largest double; those and negatives are no
// amount, and a screen shows none rather than "¥-5.00" or a figure of 300 digits.

#include <optional>

class KLReplyMoney {
public:
    // Far above any fare, and short enough for every price label.
    static constexpr double kLimit = 99999.99;

    static std::optional<double> yuan(double amount);
};
