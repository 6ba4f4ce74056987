#pragma once
// One feedback message of the user and the service's answer to it: the customer-service
// history lists these, and the anonymous complaint about a ride reads the one filed for it.
// Times are texts "yyyyMMddHHmmss"; "response" is empty while unanswered.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class FeedBackV3Entity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id"
    std::string user_cid;
    std::string content;
    std::string feedbacktime;
    std::string response;
    std::string solvedtime;
    std::int32_t solved = 0;         // sent by the server; nothing reads it
    std::int32_t add2BlackList = 0;  // sent by the server; nothing reads it

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(FeedBackV3Entity)
};
