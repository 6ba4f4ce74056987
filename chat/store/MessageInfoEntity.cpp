/*
 * Fills a MessageInfoEntity from either of two sources: JSON, through the key table, or a stored
 * row, attribute by attribute. The two lists are kept by hand and are independent of each other. A
 * new stored field therefore needs a line in the row copy and an attribute in the chat model, and
 * a line in the key table only if JSON carries it.
 */
#include "chat/store/MessageInfoEntity.h"

#include "chat/store/MessageInfo.h"

// The JSON keys differ from the field names in more than case: "ruserid" fills receiverId and
// "suserid" fills senderId, while "sendStatus" keeps its capital. The keys belong to the data
// being read, so renaming a field must leave its key as it is.
KL_MODEL_DEFINE(MessageInfoEntity, KL_FIELD(messageId).key("messageid"), KL_FIELD(content).key("content"),
                KL_FIELD(createTime).key("creattime"), KL_FIELD(messageShowType).key("messageshowtype"),
                KL_FIELD(messageStyle).key("messagestyle"), KL_FIELD(messageType).key("messagetype"),
                KL_FIELD(receiverId).key("ruserid"), KL_FIELD(receiverLogo).key("ruserlogo"),
                KL_FIELD(receiverGender).key("rgender"), KL_FIELD(senderId).key("suserid"),
                KL_FIELD(senderLogo).key("suserlogo"), KL_FIELD(senderGender).key("sgender"),
                KL_FIELD(receiverName).key("rusername"), KL_FIELD(senderName).key("susername"),
                KL_FIELD(responseValue).key("responsevalue"), KL_FIELD(responseType).key("responsetype"),
                KL_FIELD(responseName).key("responsename"), KL_FIELD(title).key("title"),
                KL_FIELD(sendStatus).key("sendStatus"), KL_FIELD(senderRole).key("senderrole"),
                KL_FIELD(receiverRole).key("receiverrole"), KL_FIELD(otherResponseValue).key("otherresponsevalue"),
                KL_FIELD(otherResponseType).key("otherresponsetype"),
                KL_FIELD(otherResponseName).key("otherresponsename"), KL_FIELD(mediaValue).key("mediavalue"),
                KL_FIELD(mediaInfo).key("mediainfo"))

std::shared_ptr<MessageInfoEntity> MessageInfoEntity::initWithMessageInfoEntity(const MessageInfo& row) {
    // Each value is copied into the new object, so later changes to the row do not show in the
    // message, nor the other way round.
    auto m = std::make_shared<MessageInfoEntity>();
    m->messageId = row.get<std::int64_t>("messageId");
    m->content = row.get<std::string>("content");
    m->createTime = row.get<std::string>("createTime");
    m->messageShowType = row.get<std::int64_t>("messageShowType");
    m->messageStyle = row.get<std::int64_t>("messageStyle");
    m->messageType = row.get<std::int64_t>("messageType");
    m->receiverId = row.get<std::string>("receiverId");
    m->receiverLogo = row.get<std::string>("receiverLogo");
    m->receiverGender = row.get<std::int64_t>("receiverGender");
    m->senderId = row.get<std::string>("senderId");
    m->senderLogo = row.get<std::string>("senderLogo");
    m->senderGender = row.get<std::int64_t>("senderGender");
    m->receiverName = row.get<std::string>("receiverName");
    m->senderName = row.get<std::string>("senderName");
    m->responseValue = row.get<std::string>("responseValue");
    m->responseType = row.get<std::int64_t>("responseType");
    m->responseName = row.get<std::string>("responseName");
    m->title = row.get<std::string>("title");
    // This key and the two flags after it have no entry in the key table; a message read from JSON
    // keeps their defaults, so isVisible is 0 there.
    m->msgKey = row.get<std::string>("msgKey");
    m->unread = row.get<std::int64_t>("unread");
    m->isVisible = row.get<std::int64_t>("isVisible");
    m->sendStatus = row.get<std::int64_t>("sendStatus");
    m->senderRole = row.get<std::int64_t>("senderRole");
    m->receiverRole = row.get<std::int64_t>("receiverRole");
    m->otherResponseValue = row.get<std::string>("otherResponseValue");
    m->otherResponseType = row.get<std::int64_t>("otherResponseType");
    m->otherResponseName = row.get<std::string>("otherResponseName");
    m->mediaValue = row.get<std::string>("mediaValue");
    m->mediaInfo = row.get<std::string>("mediaInfo");
    return m;
}
