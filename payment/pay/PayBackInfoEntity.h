#pragma once
// Reply of the pay-state query ("V3/BookingPassenger/queryBookingRideOrderPayInfo"): 0 means
// the order is paid; otherwise the title and message say why not.
//
// Only a number confirms: "pay_state" is kept as the server sent it and payState() reads a
// JSON number or a text that is wholly an integer. A missing, null or other value reads as
// none, which is no confirmation.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/model/JSONModel.h"
#include "platform/foundation/values/Value.h"

class PayBackInfoEntity : public JSONModel {
public:
    Value pay_state;
    std::string pay_msg_title;
    std::string pay_message;

    std::optional<std::int64_t> payState() const;

    KL_MODEL_DECLARE(PayBackInfoEntity)
};
