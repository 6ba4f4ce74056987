#pragma once
// A reply to a post as the API delivers it. The detail keeps replies as their dictionaries;
// this record reads one for display. Every property is optional.

#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class PostItemUserEntity;

class PostReplyEntity : public JSONModel {
public:
    std::string post_cid;
    std::string user_cid;
    std::string re_user_name;  // the user answered; empty for a reply to the post
    std::shared_ptr<PostItemUserEntity> reply_user_info;
    std::string content;
    std::string create_time;  // "yyyyMMddHHmmss", local time

    KL_MODEL_DECLARE(PostReplyEntity)
};
