/*
 * Maps a user's wallet and gives access to its money figures by way of one table. readAmounts
 * walks the table, reads each figure through the money check and sets a bit in unread_ for a
 * figure that failed; figure() walks the same table to find that bit again. The row number ties
 * the two together.
 */
#include "core/model/UserPayaccountEntity.h"

#include <iterator>

#include "core/model/AliapydrawEntity.h"
#include "core/model/KLReplyMoney.h"
#include "core/model/WithdrawEntity.h"

KL_MODEL_DEFINE(UserPayaccountEntity, KL_FIELD(user_cid), KL_FIELD(total_balance), KL_FIELD(user_balance),
                KL_FIELD(driver_balance), KL_FIELD(coupon_count), KL_FIELD(billing_income),
                KL_FIELD(total_withdrawl_money), KL_FIELD(as_driver_sum_income), KL_FIELD(withdrawInfo),
                KL_FIELD(alipayWithdrawInfo), KL_FIELD(todayIncome), KL_FIELD(total_payout))

namespace {

using Figure = UserPayaccountEntity::Figure;
// A row's position is its bit in unread_: billing_income is row 3, so its failure sets 1 << 3 = 8.
const Figure kFigures[] = {
    {"total_balance", &UserPayaccountEntity::total_balance, true},
    {"user_balance", &UserPayaccountEntity::user_balance, true},
    {"driver_balance", &UserPayaccountEntity::driver_balance, true},
    {"billing_income", &UserPayaccountEntity::billing_income, false},
    {"total_withdrawl_money", &UserPayaccountEntity::total_withdrawl_money, false},
    {"as_driver_sum_income", &UserPayaccountEntity::as_driver_sum_income, false},
    {"todayIncome", &UserPayaccountEntity::todayIncome, false},
    {"total_payout", &UserPayaccountEntity::total_payout, false},
};
// A ninth row would need 1 << 8 = 256, which the cast to std::uint8_t turns into 0, so its failure
// would go unnoticed.
static_assert(std::size(kFigures) <= 8, "one bit of unread_ per figure");

}  // namespace

std::span<const Figure> UserPayaccountEntity::figures() { return kFigures; }

void UserPayaccountEntity::readAmounts(const Json& json) {
    // Cleared first so that failures of an earlier reading do not outlast it.
    unread_ = 0;
    for (std::size_t i = 0; i < std::size(kFigures); ++i) {
        const Figure& f = kFigures[i];
        const auto sign = f.mayBeNegative ? KLReplyMoney::Sign::Either : KLReplyMoney::Sign::NotNegative;
        if (!KLReplyMoney::readInto(json, f.key, this->*f.member, sign, KLReplyMoney::kTotalLimit))
            unread_ |= static_cast<std::uint8_t>(1u << i);
    }
}

std::optional<double> UserPayaccountEntity::figure(const double& member) const {
    for (std::size_t i = 0; i < std::size(kFigures); ++i) {
        // Compares addresses, not values: the argument must be the member of this very record. A
        // local copy of the number gives none.
        if (&(this->*kFigures[i].member) != &member) continue;
        if (unread_ & (1u << i)) return std::nullopt;
        return member;
    }
    return std::nullopt;  // not a figure of this record
}
