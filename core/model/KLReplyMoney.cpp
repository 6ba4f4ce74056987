#include "core/model/KLReplyMoney.h"

#include <cmath>

std::optional<double> KLReplyMoney::yuan(double amount) {
    if (!std::isfinite(amount) || amount < 0 || amount > kLimit) return std::nullopt;
    return amount;
}
