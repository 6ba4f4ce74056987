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
    double ride_money = 0; // yuan before coupon and balance, thanks fee included
    std::int32_t availableCoupons_count = 0;
    std::shared_ptr<UserPayaccountEntity> payaccount_info;  // only total_balance is read

    // The sum through the money check, never below 0 (a fare). The wallet's figures are read
    // each on its own (a balance below 0 or unreadable: the payment uses it as none).
    bool validate(const Json& json) override;

    KL_MODEL_DECLARE(KLRidePayInfoEntity)
};

class KLRidePayInfoBackEntity : public JSONModel {
public:
    std::shared_ptr<KLRidePayInfoEntity> payInfo;
    std::shared_ptr<UserCouponEntity> selected_coupon;
    std::vector<std::shared_ptr<PaymentEntity>> payment_info;

    // Refused when the amounts failed their checks: nothing of the reply may then be paid. A
    // preselected coupon that failed its own is none (the page offers the ride without one).
    bool validate(const Json& reply) override;

    KL_MODEL_DECLARE(KLRidePayInfoBackEntity)
};
