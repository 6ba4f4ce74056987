#include "payment/wallet/KLUserPayaccountHisEntity.h"

KL_MODEL_DEFINE(UserPayaccountHisEntity, KL_FIELD(_id), KL_FIELD(user_cid), KL_FIELD(change_type), KL_FIELD(sub_change_type),
                KL_FIELD(order_cid), KL_FIELD(order_id), KL_FIELD(changeId), KL_FIELD(category), KL_FIELD(request_time),
                KL_FIELD(user_balance_change), KL_FIELD(driver_balance_change), KL_FIELD(comment), KL_FIELD(create_time),
                KL_FIELD(name))
KL_MODEL_DEFINE(KLUserPayaccountHisEntity, KL_FIELD(code), KL_FIELD(message), KL_FIELD(user_balance),
                KL_FIELD(user_payaccount_his_list), KL_FIELD(total_count))
