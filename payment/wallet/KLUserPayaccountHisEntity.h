#pragma once
// One page of the wallet's history ("V3/Menu/getMyAccountInfo") and its entries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class UserPayaccountHisEntity : public JSONModel {
public:
    std::int32_t _id = 0;
    std::string user_cid;
    std::string change_type;      // "income", or anything else: outgoing
    std::string sub_change_type;  // "withdraw" and "withdraw_return" show the withdrawal number
    std::string order_cid;
    std::int32_t order_id = 0;
    std::string changeId;
    std::string category;
    std::string request_time;
    double user_balance_change = 0;
    double driver_balance_change = 0;
    std::string comment;
    std::string create_time;  // "yyyyMMddHHmmss"
    std::string name;
    // Not a field: false when one of the changes failed the money check; the entry then shows
    // no amount.
    bool amountsRead = true;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    // Re-reads both changes through the money check (KLReplyMoney); a change may be below 0 (a
    // payout). An entry whose change is no amount keeps its texts (amountsRead false).
    bool validate(const Json& json) override;
    KL_MODEL_DECLARE(UserPayaccountHisEntity)
};

class KLUserPayaccountHisEntity : public JSONModel {
public:
    std::int32_t code = 0;
    std::string message;
    double user_balance = 0;
    std::vector<std::shared_ptr<UserPayaccountHisEntity>> user_payaccount_his_list;
    std::int32_t total_count = 0;

    // The balance, not shown, through the money check; never refuses the page.
    bool validate(const Json& reply) override;

    KL_MODEL_DECLARE(KLUserPayaccountHisEntity)
};
