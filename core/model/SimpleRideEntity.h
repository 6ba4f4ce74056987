#pragma once
// The order notice an order push brings: the driver and a message. Both keys are required,
// so a notice without either is none.

#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class UserSimpleEntity;

class SimpleRideEntity : public JSONModel {
public:
    std::shared_ptr<UserSimpleEntity> driver_user_info;
    std::string rideMessage;

    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(SimpleRideEntity)
};

// Reply wrapper around a notice.
class SimpleRideInfo : public JSONModel {
public:
    std::shared_ptr<SimpleRideEntity> rideInfo;

    KL_MODEL_DECLARE(SimpleRideInfo)
};
