#pragma once
// The reply of "/User/getUserHomeInfo" as typed records, kept beside the dictionary that the
// screens read through KLHomeInfo (every field optional).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"
#include "platform/foundation/values/Value.h"

class RideItemInfoEntity;
class CarPhotoInfoEntity;
class UserStatEntity;
class DriverComplaintEntity;

class UserHomeEntity : public JSONModel {
public:
    std::int32_t passenger_todo_count = 0;
    std::int32_t driver_todo_count = 0;
    std::string car_photo;
    std::string havelicensephoto;
    std::string havedriverlicensephoto;
    std::int32_t autoReport = 0;
    std::int32_t customReport = 0;
    std::int32_t driver_allVerified = 0;
    std::int32_t passenger_todo_count_v3 = 0;
    std::vector<std::shared_ptr<RideItemInfoEntity>> passengerRideList;
    std::vector<std::shared_ptr<RideItemInfoEntity>> driverRideList;
    std::vector<std::shared_ptr<CarPhotoInfoEntity>> carPhotoInfos;
    std::shared_ptr<UserStatEntity> stat_info;
    double todayIncome = 0;
    std::shared_ptr<DriverComplaintEntity> driver_complaint;
    std::int32_t driver_account_status = 0;
    std::int32_t drivers_count = 0;
    std::int32_t config_version = 0;
    std::vector<Value> nearby_user_avatars;

    // Today's income through the money check (KLReplyMoney), never below 0; refused too when
    // the statistics or the complaint it was given failed their own.
    bool validate(const Json& json) override;

    KL_MODEL_DECLARE(UserHomeEntity)
};

class UserHomeInfoEntity : public JSONModel {
public:
    std::shared_ptr<UserHomeEntity> info;

    // Refused when its "info" was.
    bool validate(const Json& reply) override;

    KL_MODEL_DECLARE(UserHomeInfoEntity)
};
