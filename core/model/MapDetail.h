#pragma once
// Reply wrapper of one older driver trip; the trip is required.

#include <memory>

#include "platform/foundation/model/JSONModel.h"

class DriverTripEntity;

class MapDetail : public JSONModel {
public:
    std::shared_ptr<DriverTripEntity> info;

    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(MapDetail)
};
