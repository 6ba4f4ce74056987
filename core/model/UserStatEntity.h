#pragma once
// A user's statistics: bookings, ratings, income and distances.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class UserStatEntity : public JSONModel {
public:
    std::string user_cid;
    std::int32_t booking_num = 0;        // bookings made
    std::int32_t booking_pay_num = 0;    // bookings paid
    std::int32_t reply_booking_num = 0;  // bookings taken as a driver
    std::int32_t booking_serve_num = 0;
    std::int32_t as_passenger_reviews_num = 0;
    std::int32_t as_driver_reviews_num = 0;
    double as_passenger_average_score = 0;
    double as_driver_average_score = 0;
    double as_driver_sum_income = 0;  // yuan
    std::int32_t as_passenger_sum_meters = 0;
    double as_driver_one2one = 0;  // share of ratings with each tag
    double as_driver_ontime = 0;
    double as_driver_clean = 0;
    std::int32_t as_driver_invited_count = 0;
    std::int32_t as_driver_sum_meters = 0;
    double as_passenger_sum_payout = 0;  // yuan

    // Re-reads the income and the payout from the object it was read from through the money
    // check (KLReplyMoney) up to the bound of lifetime totals; neither is below 0. false when one of them is no amount: every
    // mapping then refuses the record.
    bool readAmounts(const Json& json);
    bool validate(const Json& dictionary) override { return readAmounts(dictionary); }

    KL_MODEL_DECLARE(UserStatEntity)
};
