#include "payment/pay/PayBackInfoEntity.h"

#include <cmath>
#include <limits>

KL_MODEL_DEFINE(PayBackInfoEntity, KL_FIELD(pay_state), KL_FIELD(pay_msg_title), KL_FIELD(pay_message))

std::optional<std::int64_t> PayBackInfoEntity::payState() const {
    if (pay_state.type() == Value::Type::Bool) return std::nullopt;
    if (pay_state.isNumber()) {
        const double value = pay_state.doubleValue();
        if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9e15) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    const auto text = pay_state.string();
    if (!text || text->empty() || text->size() > 18) return std::nullopt;
    std::size_t start = (*text)[0] == '-' ? 1 : 0;
    if (start == text->size()) return std::nullopt;
    for (std::size_t i = start; i < text->size(); ++i) {
        if ((*text)[i] < '0' || (*text)[i] > '9') return std::nullopt;
    }
    return std::stoll(*text);
}
