#include "core/model/UserPayaccountEntity.h"

#include <tuple>

#include "core/model/AliapydrawEntity.h"
#include "core/model/KLReplyMoney.h"
#include "core/model/WithdrawEntity.h"

KL_MODEL_DEFINE(UserPayaccountEntity, KL_FIELD(user_cid), KL_FIELD(total_balance), KL_FIELD(user_balance),
                KL_FIELD(driver_balance), KL_FIELD(coupon_count), KL_FIELD(billing_income),
                KL_FIELD(total_withdrawl_money), KL_FIELD(as_driver_sum_income), KL_FIELD(withdrawInfo),
                KL_FIELD(alipayWithdrawInfo), KL_FIELD(todayIncome), KL_FIELD(total_payout))

bool UserPayaccountEntity::readAmounts(const Json& json) {
    using Sign = KLReplyMoney::Sign;
    bool read = true;
    for (auto [key, member, sign] :
         {std::tuple{"total_balance", &total_balance, Sign::Either}, {"user_balance", &user_balance, Sign::Either},
          {"driver_balance", &driver_balance, Sign::Either}, {"billing_income", &billing_income, Sign::NotNegative},
          {"total_withdrawl_money", &total_withdrawl_money, Sign::NotNegative},
          {"as_driver_sum_income", &as_driver_sum_income, Sign::NotNegative},
          {"todayIncome", &todayIncome, Sign::NotNegative}, {"total_payout", &total_payout, Sign::NotNegative}})
        read = KLReplyMoney::readInto(json, key, *member, sign) && read;
    return read;
}
