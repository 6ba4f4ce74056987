/*
 * Declares which JSON fields fill the history page and its entries, and reads the money figures a
 * second time from the raw JSON through KLReplyMoney. Both validate methods return true whatever
 * those reads give, so a bad figure drops neither an entry nor the page.
 */
#include "payment/wallet/KLUserPayaccountHisEntity.h"

#include <nlohmann/json.hpp>

#include "core/model/KLReplyMoney.h"

KL_MODEL_DEFINE(UserPayaccountHisEntity, KL_FIELD(_id), KL_FIELD(user_cid), KL_FIELD(change_type), KL_FIELD(sub_change_type),
                KL_FIELD(order_cid), KL_FIELD(order_id), KL_FIELD(changeId), KL_FIELD(category), KL_FIELD(request_time),
                KL_FIELD(user_balance_change), KL_FIELD(driver_balance_change), KL_FIELD(comment), KL_FIELD(create_time),
                KL_FIELD(name))
KL_MODEL_DEFINE(KLUserPayaccountHisEntity, KL_FIELD(code), KL_FIELD(message), KL_FIELD(user_balance),
                KL_FIELD(user_payaccount_his_list), KL_FIELD(total_count))

bool UserPayaccountHisEntity::validate(const Json& json) {
    // Both reads run before their results are combined; joined in one && expression, a failed
    // first read would skip the second.
    const bool user = KLReplyMoney::readInto(json, "user_balance_change", user_balance_change, KLReplyMoney::Sign::Either);
    const bool driver =
        KLReplyMoney::readInto(json, "driver_balance_change", driver_balance_change, KLReplyMoney::Sign::Either);
    amountsRead = user && driver;
    return true;
}

bool KLUserPayaccountHisEntity::validate(const Json& reply) {
    KLReplyMoney::readInto(reply, "user_balance", user_balance, KLReplyMoney::Sign::Either);
    return true;
}
