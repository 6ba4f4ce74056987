#pragma once
// A kind of coupon: its texts, its type (1 a fixed amount, 2 a discount) and the amounts the
// payment arithmetic takes: the cap of the deduction, the discount, the extra cost the payer
// adds. The rule fields are the server's; they are kept as received.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class CouponSetEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // JSON "_id"
    std::string title;
    std::string descriptio;  // JSON "description"
    std::string code_rule;
    std::string general_code;
    std::string user_type_allowed;
    std::int32_t user_daily_max = 0;
    std::string order_type_allowed;
    std::int32_t order_value_min = 0;
    std::string start_time;
    std::string end_time;
    double unit_cost = 0;   // yuan the payer adds when the coupon is used
    double unit_price = 0;  // yuan: the cap of the deduction
    std::int32_t quantity = 0;
    std::int32_t used_quantity = 0;
    std::int32_t coupon_type = 0;  // 1 fixed amount, 2 discount
    double discount = 0;           // the share left to pay (0.8: 20 % off)

    static JSONKeyMapper keyMapper() { return {{"description", "descriptio"}}; }

    KL_MODEL_DECLARE(CouponSetEntity)
};
