#pragma once
// One page of the blacklist screen ("V3/User/getBlackList"): the blocked users and whether a
// further page exists. Every property is optional.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class BlackUserInfoEntity : public JSONModel {
public:
    std::string user_cid;
    std::string nick_name;
    std::string image_url;
    std::int32_t gender = 0;  // 1 male, anything else female
    std::string black_time;   // yyyyMMddHHmmss

    KL_MODEL_DECLARE(BlackUserInfoEntity)
};

class BlackListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<BlackUserInfoEntity>> blackList;
    bool hasmore = false;

    KL_MODEL_DECLARE(BlackListEntity)
};
