/*
 * Registers the fields of the two home records with the JSON model macros and gives each record a
 * check that can refuse it. A refusal travels outward: a failed statistics or complaint record
 * fails the home record, and a failed home record fails the whole reply.
 */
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

bool UserHomeEntity::validate(const Json& json) {
    // The income is read before the nested records are looked at, so todayIncome is filled in
    // whichever of them then refuses.
    const bool income = KLReplyMoney::readInto(json, "todayIncome", todayIncome);
    return income && keptWhereGiven(json, "stat_info", stat_info != nullptr) &&
           keptWhereGiven(json, "driver_complaint", driver_complaint != nullptr);
}

bool UserHomeInfoEntity::validate(const Json& reply) { return keptWhereGiven(reply, "info", info != nullptr); }
