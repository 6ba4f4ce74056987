/*
 * Maps a payment order's fields and reads its amounts again through the money check. validate in
 * the header hands readAmounts the source object, so the result of this second reading decides
 * whether the order is accepted.
 */
#include "core/model/OrderEntity.h"

#include "core/model/KLReplyMoney.h"

KL_MODEL_DEFINE(OrderEntity, KL_FIELD(_id), KL_FIELD(user_cid), KL_FIELD(product_type), KL_FIELD(product_id),
                KL_FIELD(unit_price), KL_FIELD(unit_service_fee), KL_FIELD(quantity), KL_FIELD(order_service_fee),
                KL_FIELD(insurance_fee), KL_FIELD(unit_subsidy), KL_FIELD(order_subsidy), KL_FIELD(sum),
                KL_FIELD(payment_pay_cid), KL_FIELD(payment_channel_cid), KL_FIELD(payment_trade_cid),
                KL_FIELD(money), KL_FIELD(user_balance_credit), KL_FIELD(driver_balance_credit),
                KL_FIELD(coupon_id), KL_FIELD(coupon_credit), KL_FIELD(status), KL_FIELD(create_time),
                KL_FIELD(pay_time), KL_FIELD(cancel_time), KL_FIELD(refund_time))

bool OrderEntity::readAmounts(const Json& json) {
    bool read = true;
    // Covers the record's eleven double members; a new amount has to be added here to be checked.
    // Only the first entry spells out std::pair, which fixes the element type for the rest.
    for (auto [key, member] : {std::pair{"unit_price", &unit_price}, {"unit_service_fee", &unit_service_fee},
                               {"order_service_fee", &order_service_fee}, {"insurance_fee", &insurance_fee},
                               {"unit_subsidy", &unit_subsidy}, {"order_subsidy", &order_subsidy}, {"sum", &sum},
                               {"money", &money}, {"user_balance_credit", &user_balance_credit},
                               {"driver_balance_credit", &driver_balance_credit}, {"coupon_credit", &coupon_credit}})
        read = KLReplyMoney::readInto(json, key, *member) && read;
    // readInto stands left of && in the loop, so the amounts after a failed one are still read: a
    // bad unit_price with a good sum reads sum and still ends in false.
    return read;
}
