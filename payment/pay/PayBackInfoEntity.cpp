/*
 * Reads a pay state strictly from JSON and hands it out as an optional number. The codec fills the
 * wrapper or refuses the value, and payState() unwraps it, so an absent state is not mistaken for
 * 0.
 */
#include "payment/pay/PayBackInfoEntity.h"

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

KL_MODEL_DEFINE(PayBackInfoEntity, KL_FIELD(pay_state), KL_FIELD(pay_msg_title), KL_FIELD(pay_message))

bool platform::model::Codec<PayStateCode>::read(const Json& json, PayStateCode& out) {
    if (json.is_number_integer()) {
        out.value = json.get<std::int64_t>();
        return true;
    }
    if (json.is_number_float()) {
        const double value = json.get<double>();
        // Up to 9e15 a double holds whole numbers exactly, so the cast loses nothing: 1.0 gives 1,
        // while 0.5 is refused.
        if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9e15) return false;
        out.value = static_cast<std::int64_t>(value);
        return true;
    }
    if (!json.is_string()) return false;
    const std::string& text = json.get_ref<const std::string&>();
    // Eighteen characters cannot overflow 64 bits, so std::stoll below does not throw.
    if (text.empty() || text.size() > 18) return false;
    const std::size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    out.value = std::stoll(text);
    return true;
}

std::optional<std::int64_t> PayBackInfoEntity::payState() const {
    if (!pay_state) return std::nullopt;
    return pay_state->value;
}
