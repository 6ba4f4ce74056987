#pragma once
// Reply of the pay information of one order ("V3/BookingPassenger/getRidePayInfo"): the
// amounts and the wallet balance, the coupon the server preselects (none when absent) and the
// payment ways in display order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "payment/coupon/UserCouponEntity.h"
#include "payment/pay/PaymentEntity.h"
#include "platform/foundation/model/JSONModel.h"

class UserPayaccountEntity;

class KLRidePayInfoEntity : public JSONModel {
public:
    std::string ride_id;
    float ride_money = 0;  // yuan before coupon and balance, thanks fee included
    std::int32_t availableCoupons_count = 0;
    std::shared_ptr<UserPayaccountEntity> payaccount_info;  // only total_balance is read

    KL_MODEL_DECLARE(KLRidePayInfoEntity)
};

class KLRidePayInfoBackEntity : public JSONModel {
public:
    std::shared_ptr<KLRidePayInfoEntity> payInfo;
    std::shared_ptr<UserCouponEntity> selected_coupon;
    std::vector<std::shared_ptr<PaymentEntity>> payment_info;

    // The order's sum, the wallet and the preselected coupon through the money check; false
    // when one of their amounts is no amount: nothing of the reply may then be paid.
    bool readAmounts(const Json& reply);

    KL_MODEL_DECLARE(KLRidePayInfoBackEntity)
};
