#pragma once
// A payment order of a ride. Every field reads the key of its own name, so the id comes
// from "_id" and an "id" is ignored.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class OrderEntity : public JSONModel {
public:
    std::int32_t _id = 0;
    std::string user_cid;  // the paying user
    std::string product_type;
    std::int64_t product_id = 0;
    double unit_price = 0;  // yuan
    double unit_service_fee = 0;
    std::int32_t quantity = 0;
    double order_service_fee = 0;
    double insurance_fee = 0;
    double unit_subsidy = 0;
    double order_subsidy = 0;
    double sum = 0;
    std::string payment_pay_cid;
    std::string payment_channel_cid;
    std::string payment_trade_cid;
    double money = 0;  // paid through the channel
    double user_balance_credit = 0;
    double driver_balance_credit = 0;
    std::int32_t coupon_id = 0;
    double coupon_credit = 0;
    std::string status;
    std::optional<NSDate> create_time;
    std::optional<NSDate> pay_time;
    std::optional<NSDate> cancel_time;
    std::optional<NSDate> refund_time;

    // Re-reads the record's amounts from the object it was read from through the money check
    // (KLReplyMoney); none is ever below 0. false when one of them is no amount: every mapping
    // then refuses the order.
    bool readAmounts(const Json& json);
    bool validate(const Json& dictionary) override { return readAmounts(dictionary); }

    KL_MODEL_DECLARE(OrderEntity)
};
