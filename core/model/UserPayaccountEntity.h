#pragma once
// A user's wallet, in yuan, with the two withdrawal accounts.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

    // Re-reads the wallet's figures from the object this record was read from, each on its own,
    // through the money check (KLReplyMoney) up to the bound of a wallet's figures
    // (kTotalLimit: lifetime totals pass a million): the three balances may be below 0 (a debt),
    // the incomes, the payout and the money withdrawn may not. A figure that is no amount reads
    // as 0 and is none through figure(); the rest of the wallet stands.
    void readAmounts(const Json& json);
    bool validate(const Json& dictionary) override {
        readAmounts(dictionary);
        return true;
    }
    // One of the figures above, as read: none when the reply's value was no amount. Kept with
    // this record only (a copy or an archive holds its 0).
    std::optional<double> figure(const double& member) const;

    // The figures in the order readAmounts reads them.
    struct Figure {
        const char* key;
        double UserPayaccountEntity::*member;
        bool mayBeNegative;  // a balance: a debt
    };
    static std::span<const Figure> figures();

    KL_MODEL_DECLARE(UserPayaccountEntity)

private:
    std::uint8_t unread_ = 0;  // a bit per figure, in readAmounts' order
};
