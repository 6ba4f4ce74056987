#pragma once
// The complaint reasons of a role ("V3/User/getFeedbackList") and the complaint filed for a ride
// ("V3/User/getFeedbackInfo").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class FeedBackV3Entity;

class KLFeedBackEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id"
    std::int32_t type = 0;
    std::string content;  // the reason as shown and as sent

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(KLFeedBackEntity)
};

class KLFeedBackListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<KLFeedBackEntity>> list;

    KL_MODEL_DECLARE(KLFeedBackListEntity)
};

class KLFeedbackInfo : public JSONModel {
public:
    std::shared_ptr<FeedBackV3Entity> feedback_info;

    KL_MODEL_DECLARE(KLFeedbackInfo)
};
