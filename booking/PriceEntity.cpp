/*
 * Binds the two price models to their reply keys and re-reads the four amounts through the money
 * check, gathering one verdict.
 */
#include "booking/PriceEntity.h"

#include "core/model/KLReplyMoney.h"

KL_MODEL_DEFINE(TipInfoEntity, KL_FIELD(min), KL_FIELD(max), KL_FIELD(incrby), KL_FIELD(recommend_price), KL_FIELD(init_price))

KL_MODEL_DEFINE(PriceEntity, KL_FIELD(distance_meters), KL_FIELD(taxi_price), KL_FIELD(suggest_price), KL_FIELD(max_price),
                KL_FIELD(coupon_price), KL_FIELD(unit_cost), KL_FIELD(msg_content), KL_FIELD(msg_url), KL_FIELD(tip_info),
                KL_FIELD(multi_save_price_info), KL_FIELD(multi_price))

bool PriceEntity::readAmounts(const Json& reply) {
    bool read = true;
    // readInto stands left of && so that the remaining amounts are still read after one has
    // failed.
    for (auto [key, member] : {std::pair{"suggest_price", &suggest_price}, {"coupon_price", &coupon_price},
                               {"unit_cost", &unit_cost}, {"multi_price", &multi_price}})
        read = KLReplyMoney::readInto(reply, key, *member) && read;
    return read;
}
