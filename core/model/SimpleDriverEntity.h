#pragma once
// A driver shown on the waiting map.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class MapPointEntity;
class PersonalityEntity;
class UserStatEntity;

class SimpleDriverEntity : public JSONModel {
public:
    std::string user_cid;
    std::string name;
    std::int32_t gender = 0;  // 1 male, anything else female
    std::string logurl;       // avatar
    std::shared_ptr<PersonalityEntity> personality;
    std::string industry;
    std::string cartypename;  // brand and model
    std::string cartypelogo;
    std::int32_t carColor = 0;  // colour code
    std::string carphotourl;
    std::string bigCarphotourl;
    std::int32_t certify_status = 0;  // driver certification state; 3 certified
    std::string item_img_url;         // image of the map marker
    std::shared_ptr<UserStatEntity> stats;
    std::shared_ptr<MapPointEntity> driver_start_point;  // where the driver is placed

    bool isMale() const { return gender == 1; }

    KL_MODEL_DECLARE(SimpleDriverEntity)
};
