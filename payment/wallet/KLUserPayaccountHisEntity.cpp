#include "payment/wallet/KLUserPayaccountHisEntity.h"

#include <nlohmann/json.hpp>

#include "core/model/KLReplyMoney.h"
#include "platform/foundation/values/JsonValue.h"

KL_MODEL_DEFINE(UserPayaccountHisEntity, KL_FIELD(_id), KL_FIELD(user_cid), KL_FIELD(change_type), KL_FIELD(sub_change_type),
                KL_FIELD(order_cid), KL_FIELD(order_id), KL_FIELD(changeId), KL_FIELD(category), KL_FIELD(request_time),
                KL_FIELD(user_balance_change), KL_FIELD(driver_balance_change), KL_FIELD(comment), KL_FIELD(create_time),
                KL_FIELD(name))
KL_MODEL_DEFINE(KLUserPayaccountHisEntity, KL_FIELD(code), KL_FIELD(message), KL_FIELD(user_balance),
                KL_FIELD(user_payaccount_his_list), KL_FIELD(total_count))

bool KLUserPayaccountHisEntity::readAmounts(const Json& reply) {
    KLReplyMoney::readInto(reply, "user_balance", user_balance);  // not shown
    const Json* array = platform::jsonMember(reply, "user_payaccount_his_list");
    if (!array || !array->is_array()) return true;
    // Every object of the array made one entry, in order; other elements made none.
    std::size_t next = 0;
    for (const Json& element : *array) {
        if (!element.is_object() || next >= user_payaccount_his_list.size()) continue;
        auto& entry = user_payaccount_his_list[next++];
        if (!entry) continue;
        const bool user = KLReplyMoney::readInto(element, "user_balance_change", entry->user_balance_change);
        const bool driver = KLReplyMoney::readInto(element, "driver_balance_change", entry->driver_balance_change);
        entry->amountsRead = user && driver;
    }
    return true;
}
