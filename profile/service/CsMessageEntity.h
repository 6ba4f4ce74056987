#pragma once
// One message of a chat with the customer service, as the server sends one.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class CsMessageEntity : public JSONModel {
public:
    std::int64_t _id = 0;  // "id"
    std::string user_cid;
    std::string cs_id;
    std::string msg_type;
    std::string txtMsg;
    std::string url;
    std::string image_url;
    std::string media_info;
    std::int64_t is_got = 0;
    std::string create_time;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(CsMessageEntity)
};
