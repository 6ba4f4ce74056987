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

    // Re-reads today's income and the statistics' and complaint's amounts from the object this
    // record was read from through the money check (KLReplyMoney); false when one is no amount.
    bool readAmounts(const Json& json);

    KL_MODEL_DECLARE(UserHomeEntity)
};

class UserHomeInfoEntity : public JSONModel {
public:
    std::shared_ptr<UserHomeEntity> info;

    // The same for the reply's "info".
    bool readAmounts(const Json& reply);

    KL_MODEL_DECLARE(UserHomeInfoEntity)
};
