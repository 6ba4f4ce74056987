#pragma once
// A tourist scenic spot.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class KLLocation;

class SceneEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // scene id ("id")
    float lon = 0;
    float lat = 0;
    std::string name;
    std::string address;       // short address
    std::string long_address;  // full address
    std::string image_url;
    std::string url;  // the spot's web page
    std::string desc;

    // A location at (lat, lon), widened exactly, with both addresses; no city.
    std::shared_ptr<KLLocation> location() const;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(SceneEntity)
};
