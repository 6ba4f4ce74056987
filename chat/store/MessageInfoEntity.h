#pragma once
// One chat message in memory: the chat screen's list, the cells and the sessions work on it,
// and it becomes a stored row (MessageInfo) only through the store's writers. Its fields are
// the row's attributes. It is also the record of the older channel message list, read by key
// from JSON ("creattime" is spelled so); the conversation key, `unread` and `isVisible` never
// come from JSON.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class MessageInfo;

// Message styles: the numbers of the server's "msg_type".
enum KLChatMessageStyle : std::int64_t {
    KLChatMessageStyleText = 1,
    KLChatMessageStyleTip = 2,
    KLChatMessageStylePlace = 4,
    KLChatMessageStyleVideo = 6,
    KLChatMessageStyleImage = 7,
    KLChatMessageStyleTripCard = 8,
    KLChatMessageStyleLink = 9,
};

// Send states of a message.
enum KLChatSendStatus : std::int64_t {
    KLChatSendStatusSent = 0,  // or received
    KLChatSendStatusQueued = 1,
    KLChatSendStatusSending = 2,
    KLChatSendStatusFailed = 3,
    KLChatSendStatusRead = 4,
};

class MessageInfoEntity : public JSONModel {
public:
    std::int64_t messageId = 0;
    std::string content;
    std::string createTime;  // whole milliseconds since 1970
    std::int64_t messageShowType = 0;
    std::int64_t messageStyle = 0;
    std::int64_t messageType = 0;
    std::string receiverId;
    std::string receiverLogo;
    std::int64_t receiverGender = 0;
    std::string senderId;
    std::string senderLogo;
    std::int64_t senderGender = 0;
    std::string receiverName;
    std::string senderName;
    std::string responseValue;
    std::int64_t responseType = 0;
    std::string responseName;
    std::string title;
    std::string msgKey;
    std::int64_t unread = 0;
    std::int64_t isVisible = 0;
    std::int64_t sendStatus = 0;
    std::int64_t senderRole = 0;
    std::int64_t receiverRole = 0;
    std::string otherResponseValue;
    std::int64_t otherResponseType = 0;
    std::string otherResponseName;
    std::string mediaValue;
    std::string mediaInfo;

    // A message made from a stored row, all 29 attributes copied.
    static std::shared_ptr<MessageInfoEntity> initWithMessageInfoEntity(const MessageInfo& row);

    KL_MODEL_DECLARE(MessageInfoEntity)
};
using MessageInfoEntityRef = std::shared_ptr<MessageInfoEntity>;
