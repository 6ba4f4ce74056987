#pragma once
// One insurance order of a ride.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class InsuranceOrderEntity : public JSONModel {
public:
    std::int32_t _id = 0;
    std::int32_t product_id = 0;  // the insurance product
    std::string user_cid;         // the insured user
    std::int64_t order_id = 0;    // the ride it covers
    std::string insurance_provider_cid;
    double insurance_fee = 0; // the premium
    std::string status;

    // Re-reads the premium from the object this record was read from through the money check
    // (KLReplyMoney); false when it is no amount (or below 0): every mapping then refuses the
    // insurance order.
    bool readAmounts(const Json& json);
    bool validate(const Json& dictionary) override { return readAmounts(dictionary); }

    KL_MODEL_DECLARE(InsuranceOrderEntity)
};
