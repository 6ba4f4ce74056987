#pragma once
// The reply of the drivers notified of a waiting order ("/BookingPassenger/getRideDrivers"):
// "drivers", each a driver as the waiting map shows one. An element that is no driver record
// is skipped; a reply without "drivers" has none.

#include <memory>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class SimpleDriverEntity;

class RideDriversEntityInfo : public JSONModel {
public:
    std::vector<std::shared_ptr<SimpleDriverEntity>> drivers;

    KL_MODEL_DECLARE(RideDriversEntityInfo)
};
