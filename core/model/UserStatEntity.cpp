/*
 * Registers a user's statistics with the JSON model layer and checks the two money totals among
 * them. validate in the header hands the source object to readAmounts, whose result decides
 * whether the record is accepted.
 */
#include "core/model/UserStatEntity.h"

#include "core/model/KLReplyMoney.h"

KL_MODEL_DEFINE(UserStatEntity, KL_FIELD(user_cid), KL_FIELD(booking_num), KL_FIELD(booking_pay_num),
                KL_FIELD(reply_booking_num), KL_FIELD(booking_serve_num), KL_FIELD(as_passenger_reviews_num),
                KL_FIELD(as_driver_reviews_num), KL_FIELD(as_passenger_average_score),
                KL_FIELD(as_driver_average_score), KL_FIELD(as_driver_sum_income), KL_FIELD(as_passenger_sum_meters),
                KL_FIELD(as_driver_one2one), KL_FIELD(as_driver_ontime), KL_FIELD(as_driver_clean),
                KL_FIELD(as_driver_invited_count), KL_FIELD(as_driver_sum_meters), KL_FIELD(as_passenger_sum_payout))

bool UserStatEntity::readAmounts(const Json& json) {
    // Lifetime totals, a wallet's kind of figure: they pass a million.
    using Sign = KLReplyMoney::Sign;
    // Both totals are read before the results are combined; joining the calls with && would skip
    // the payout after an unreadable income.
    const bool income = KLReplyMoney::readInto(json, "as_driver_sum_income", as_driver_sum_income, Sign::NotNegative,
                                               KLReplyMoney::kTotalLimit);
    const bool payout = KLReplyMoney::readInto(json, "as_passenger_sum_payout", as_passenger_sum_payout, Sign::NotNegative,
                                               KLReplyMoney::kTotalLimit);
    // One bad total is enough to refuse the record, unlike in UserPayaccountEntity.
    return income && payout;
}
