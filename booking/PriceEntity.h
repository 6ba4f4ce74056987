#pragma once
// The price estimate of a booking form's choices ("V3/BookingPassenger/request...PriceRange")
// and the thanks-fee rules it carries. Every field is optional: an absent key leaves zero or
// nil, extra keys are dropped. Prices are yuan.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

// The server's thanks-fee rules: the fee chooser offers min...max in steps of incrby and
// starts on recommend_price while the passenger has chosen none.
class TipInfoEntity : public JSONModel {
public:
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t incrby = 0;
    std::int32_t recommend_price = 0;
    std::int32_t init_price = 0;  // carried, not read

    KL_MODEL_DECLARE(TipInfoEntity)
};

class PriceEntity : public JSONModel {
public:
    std::int32_t distance_meters = 0;  // carried, not read
    double taxi_price = 0;             // carried, not read
    double suggest_price = 0;
    double max_price = 0;  // carried, not read
    double coupon_price = 0;
    double unit_cost = 0;  // added after the coupon is taken off
    std::string msg_content;  // carried, not read
    std::string msg_url;      // carried, not read
    std::shared_ptr<TipInfoEntity> tip_info;  // nil when the reply has no rules
    std::string multi_save_price_info;        // what a successful 1+1 ride saves ("15%")
    double multi_price = 0;                   // the price with the 1+1 ride

    // Re-reads the prices the form shows through the money check (KLReplyMoney); none is
    // below 0. false when one of them is no amount: every mapping then refuses the estimate.
    bool readAmounts(const Json& reply);
    bool validate(const Json& dictionary) override { return readAmounts(dictionary); }

    KL_MODEL_DECLARE(PriceEntity)
};
using PriceEntityRef = std::shared_ptr<PriceEntity>;
