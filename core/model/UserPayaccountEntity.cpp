#include "core/model/UserPayaccountEntity.h"

#include "core/model/AliapydrawEntity.h"
#include "core/model/KLReplyMoney.h"
#include "core/model/WithdrawEntity.h"

KL_MODEL_DEFINE(UserPayaccountEntity, KL_FIELD(user_cid), KL_FIELD(total_balance), KL_FIELD(user_balance),
                KL_FIELD(driver_balance), KL_FIELD(coupon_count), KL_FIELD(billing_income),
                KL_FIELD(total_withdrawl_money), KL_FIELD(as_driver_sum_income), KL_FIELD(withdrawInfo),
                KL_FIELD(alipayWithdrawInfo), KL_FIELD(todayIncome), KL_FIELD(total_payout))

bool UserPayaccountEntity::readAmounts(const Json& json) {
    bool read = true;
    for (auto [key, member] : {std::pair{"total_balance", &total_balance}, {"user_balance", &user_balance},
                               {"driver_balance", &driver_balance}, {"billing_income", &billing_income},
                               {"total_withdrawl_money", &total_withdrawl_money},
                               {"as_driver_sum_income", &as_driver_sum_income}, {"todayIncome", &todayIncome},
                               {"total_payout", &total_payout}})
        read = KLReplyMoney::readInto(json, key, *member) && read;
    return read;
}
