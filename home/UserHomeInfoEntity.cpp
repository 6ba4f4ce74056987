#include "home/UserHomeInfoEntity.h"

#include <nlohmann/json.hpp>

#include "core/model/CarPhotoInfoEntity.h"
#include "core/model/DriverComplaintEntity.h"
#include "core/model/KLReplyMoney.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserStatEntity.h"

KL_MODEL_DEFINE(UserHomeEntity, KL_FIELD(passenger_todo_count), KL_FIELD(driver_todo_count), KL_FIELD(car_photo),
                KL_FIELD(havelicensephoto), KL_FIELD(havedriverlicensephoto), KL_FIELD(autoReport), KL_FIELD(customReport),
                KL_FIELD(driver_allVerified), KL_FIELD(passenger_todo_count_v3), KL_FIELD(passengerRideList),
                KL_FIELD(driverRideList), KL_FIELD(carPhotoInfos), KL_FIELD(stat_info), KL_FIELD(todayIncome),
                KL_FIELD(driver_complaint), KL_FIELD(driver_account_status), KL_FIELD(drivers_count),
                KL_FIELD(config_version), KL_FIELD(nearby_user_avatars))
KL_MODEL_DEFINE(UserHomeInfoEntity, KL_FIELD(info))

namespace {

const Json& memberOf(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

}  // namespace

bool UserHomeEntity::readAmounts(const Json& json) {
    bool read = KLReplyMoney::readInto(json, "todayIncome", todayIncome);
    if (stat_info) read = stat_info->readAmounts(memberOf(json, "stat_info")) && read;
    if (driver_complaint) read = driver_complaint->readAmounts(memberOf(json, "driver_complaint")) && read;
    return read;
}

bool UserHomeInfoEntity::readAmounts(const Json& reply) {
    return !info || info->readAmounts(memberOf(reply, "info"));
}
