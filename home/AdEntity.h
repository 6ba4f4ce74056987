#pragma once
// Advertisement records: the boot ad of the home information (AdEntity) and a list of system
// ad events (ADListEntity).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class SysAdEventEntity;

class AdEntity : public JSONModel {
public:
    std::string title;
    std::string desc;       // "description"
    std::string ad_url;     // the page a tap opens; empty: none
    std::string image_url;

    static JSONKeyMapper keyMapper() { return {{"description", "desc"}}; }
    KL_MODEL_DECLARE(AdEntity)
};

class ADListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<SysAdEventEntity>> list;
    std::int32_t total_count = 0;

    KL_MODEL_DECLARE(ADListEntity)
};
