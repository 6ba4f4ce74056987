#pragma once
// Reply of the payment submission ("V3/BookingPassenger/submitBookingRideOrder"): the payment
// order and the hand-over data of the chosen channel.

#include <memory>
#include <string>

#include "payment/pay/WeixinPayloadEntity.h"
#include "platform/foundation/model/JSONModel.h"

class OrderEntity;

class PayBackEntity : public JSONModel {
public:
    std::shared_ptr<OrderEntity> booking_ride_order;  // not read
    std::string payment_signed_order_info_string;     // the payment app
    std::string payment_alipay_wap_url;               // the card page
    std::string ezhifu_order_info_string;             // the wallet payment
    std::shared_ptr<WeixinPayloadEntity> weixin_payload;

    KL_MODEL_DECLARE(PayBackEntity)
};
