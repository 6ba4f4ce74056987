#pragma once
// A channel of the older home lists.

#include <string>

#include "platform/foundation/model/JSONModel.h"

class ChannelEntity : public JSONModel {
public:
    std::string channelId;    // "id"
    std::string channeName;   // "name"
    std::string channeCount;  // items in the channel ("count")
    std::string updateTime;

    static JSONKeyMapper keyMapper() { return {{"id", "channelId"}, {"name", "channeName"}, {"count", "channeCount"}}; }
    KL_MODEL_DECLARE(ChannelEntity)
};
