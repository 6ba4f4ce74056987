#pragma once
// A voice note left with a ride, a route, a profile or a post. Both keys are required: a
// note without its length is no note.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class VoiceMsgEntity : public JSONModel {
public:
    std::string url;                    // address of the AMR file
    std::int32_t duration_seconds = 0;  // length in seconds

    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(VoiceMsgEntity)
};
