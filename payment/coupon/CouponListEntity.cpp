#include "payment/coupon/CouponListEntity.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/values/JsonValue.h"

KL_MODEL_DEFINE(CouponListEntity, KL_FIELD(list), KL_FIELD(total_count))

bool CouponListEntity::readAmounts(const Json& reply) {
    const Json* array = platform::jsonMember(reply, "list");
    if (!array || !array->is_array()) return true;
    // Every object of the array made one coupon, in order; other elements made none.
    std::vector<std::shared_ptr<UserCouponEntity>> kept;
    std::size_t next = 0;
    for (const Json& element : *array) {
        if (!element.is_object() || next >= list.size()) continue;
        auto& coupon = list[next++];
        if (coupon && coupon->readAmounts(element)) kept.push_back(coupon);
    }
    list = std::move(kept);
    return true;
}
