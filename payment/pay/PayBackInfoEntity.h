#pragma once
// Reply of the pay-state query ("V3/BookingPassenger/queryBookingRideOrderPayInfo"): 0 means
// the order is paid; otherwise the title and message say why not.
//
// Only a number confirms: "pay_state" is read only from an integral JSON number or a text
// that is wholly an integer. A missing, null or other value reads as none, which is no
// confirmation.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/model/JSONModel.h"
#include "platform/foundation/values/Value.h"

// The pay state as the server sent it: only an integral JSON number or a text wholly of
// digits (an optional minus) is read; a bool, a fraction, other text, an array or an object
// is unreadable and leaves the field empty.
struct PayStateCode {
    std::int64_t value = 0;
};

namespace platform::model {
template <>
struct Codec<PayStateCode> {
    static constexpr FieldKind kind = FieldKind::Integer;
    static bool read(const ::Json& json, PayStateCode& out);
    static bool write(::Json& json, const PayStateCode& code) { io::write(json, code.value); return true; }
    static Value toValue(const PayStateCode& code) { return Value(code.value); }
    static bool fromValue(const Value& value, PayStateCode& out) {
        return io::withJson(value, [&](const ::Json& json) { return read(json, out); });
    }
    static PayStateCode copy(const PayStateCode& code) { return code; }
};
}  // namespace platform::model

class PayBackInfoEntity : public JSONModel {
public:
    std::optional<PayStateCode> pay_state;
    std::string pay_msg_title;
    std::string pay_message;

    std::optional<std::int64_t> payState() const;

    KL_MODEL_DECLARE(PayBackInfoEntity)
};
