#pragma once
// The records of the ride-bound chat's replies: the fetch (the user's conversation counters
// and the messages) and the send (the server's id and time of the sent message); and the
// wrapper of a carpool group record that came with them (GroupInfo), which no reply fills.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class GroupSimpleEntity;
class MessageInfo;
class NSManagedObjectContext;

class UserChatSessionInfo : public JSONModel {
public:
    std::int32_t ride_id = 0;
    std::string user_cid;
    std::int32_t other_unread_count = 0;
    std::int32_t other_last_access_msg_id = 0;
    std::int32_t unread_count = 0;
    std::int32_t unread_scount = 0;
    std::int32_t last_access_msg_id = 0;
    std::string last_write_time;
    std::string last_read_time;
    KL_MODEL_DECLARE(UserChatSessionInfo)
};

class BMsgEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // the server's message id ("id")
    std::int32_t session_id = 0;
    std::string sender_cid;
    std::int32_t msg_type = 0;
    std::string text;
    std::string url;
    std::string image_url;
    std::string media_info;
    std::string create_time;  // "yyyyMMddHHmmss"
    std::string ruserid;
    std::string ruserlogo;
    std::string rusername;
    std::int32_t rgender = 0;
    std::int32_t receiverrole = 0;
    std::string suserlogo;
    std::string susername;
    std::int32_t sgender = 0;
    std::int32_t senderrole = 0;

    // Inserts the message as an unread, visible row of the conversation (styles 1, 2 and 4
    // only; nullptr for the others) with the server's id, status 4 when lastMsgId is not 0 and
    // not below that id, else 0. The caller saves the context.
    std::shared_ptr<MessageInfo> getMessageInfoEntityWithContextSessionStoreKeyLastMsgId(
        const std::shared_ptr<NSManagedObjectContext>& context, const std::string& sessionStoreKey,
        std::int64_t lastMsgId) const;

    KL_MODEL_DECLARE(BMsgEntity)
};

class ChatMessageInfo : public JSONModel {
public:
    std::shared_ptr<UserChatSessionInfo> userSession;
    std::vector<std::shared_ptr<BMsgEntity>> bmsMessages;
    KL_MODEL_DECLARE(ChatMessageInfo)
};

class MsgSend : public JSONModel {
public:
    std::string msg_id;
    std::string createdTiem;  // "create_time", "yyyyMMddHHmmss"
    KL_MODEL_DECLARE(MsgSend)
};

class GroupInfo : public JSONModel {
public:
    std::shared_ptr<GroupSimpleEntity> groupSimpleEntity;
    KL_MODEL_DECLARE(GroupInfo)
};
