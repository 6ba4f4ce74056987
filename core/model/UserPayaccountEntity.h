#pragma once
// A user's wallet, in yuan, with the two withdrawal accounts.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class AliapydrawEntity;
class WithdrawEntity;

class UserPayaccountEntity : public JSONModel {
public:
    std::string user_cid;
    double total_balance = 0;
    double user_balance = 0;    // passenger balance
    double driver_balance = 0;  // driver balance
    std::int32_t coupon_count = 0;
    double billing_income = 0;
    double total_withdrawl_money = 0;
    double as_driver_sum_income = 0;
    std::shared_ptr<WithdrawEntity> withdrawInfo;         // bank card
    std::shared_ptr<AliapydrawEntity> alipayWithdrawInfo;  // Alipay
    double todayIncome = 0;
    double total_payout = 0;

    // Re-reads the wallet's figures from the object this record was read from through the
    // money check (KLReplyMoney): the three balances may be below 0 (a debt), the incomes, the
    // payout and the money withdrawn may not. false when one of them is no amount: every
    // mapping then refuses the wallet.
    bool readAmounts(const Json& json);
    bool validate(const Json& dictionary) override { return readAmounts(dictionary); }

    KL_MODEL_DECLARE(UserPayaccountEntity)
};
