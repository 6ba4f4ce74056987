#pragma once
// An advertisement or event banner. The id is read from "_id"; "description" fills
// _description.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class SysAdEventEntity : public JSONModel {
public:
    std::int32_t _id = 0;
    std::string cid;
    std::string ad_type;
    std::int32_t city_id = 0;  // city it is shown in
    std::string title;
    std::string _description;
    std::string image_url;
    std::string url;  // opened on a tap
    std::string begin_time;
    std::string end_time;
    std::string status;
    std::string create_time;

    static JSONKeyMapper keyMapper() { return {{"description", "_description"}}; }
    KL_MODEL_DECLARE(SysAdEventEntity)
};
