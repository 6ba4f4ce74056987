/*
 * Maps the violation record and its reply wrapper, and decides whether a mapping stands.
 * Validating a record re-reads its amounts, and one bad amount refuses it; the wrapper then checks
 * that a record it was sent is present.
 */
#include "core/model/DriverComplaintEntity.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/model/KLReplyMoney.h"

KL_MODEL_DEFINE(DriverComplaintEntity, KL_FIELD(ride_ids), KL_FIELD(con_ride_ids), KL_FIELD(money), KL_FIELD(con_money),
                KL_FIELD(explanation), KL_FIELD(reject_reson), KL_FIELD(state), KL_FIELD(pay_money), KL_FIELD(debt_money))
KL_MODEL_DEFINE(DriverComplaintInfoEntity, KL_FIELD(driver_complaint))

std::size_t DriverComplaintEntity::orderCount(const std::string& rideIds) {
    // The count is separators plus one, so without this test an empty text would give 1.
    if (rideIds.empty()) return 0;
    return static_cast<std::size_t>(std::count(rideIds.begin(), rideIds.end(), ';')) + 1;
}

std::string DriverComplaintEntity::statusTitle(std::int32_t state) {
    switch (state) {
        case 1: return "申诉提交成功";
        case 2: return "小可洛反馈";
        case 3:
        case 5: return "申诉成功";
        case 6: return "申诉失败";
        default: return {};
    }
}

bool DriverComplaintEntity::readAmounts(const Json& json) {
    bool read = true;
    // The call stands left of && so that each amount is read even after an earlier one failed;
    // with "read" first, a bad "money" would leave the others unread.
    for (auto [key, member] : {std::pair{"money", &money}, {"con_money", &con_money}, {"pay_money", &pay_money}})
        read = KLReplyMoney::readInto(json, key, *member) && read;
    return KLReplyMoney::readInto(json, "debt_money", debt_money, KLReplyMoney::Sign::Either) && read;
}

bool DriverComplaintInfoEntity::validate(const Json& reply) {
    return keptWhereGiven(reply, "driver_complaint", driver_complaint != nullptr);
}
