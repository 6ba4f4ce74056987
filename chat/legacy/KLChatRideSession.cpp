/*
 * Builds the requests of the chat bound to one ride and sends them through the shared HTTP
 * manager. Both the load and the send first ask a chatRequest method for a url and its parameters,
 * and stop silently when there is none; the reply is then cast to its record type and handed to
 * the caller's block. Paging rests on state kept in the session: the last message id, the id asked
 * before it, and the two history flags.
 */
#include "chat/legacy/KLChatRideSession.h"

#include <nlohmann/json.hpp>

#include "chat/legacy/ChatRideRecords.h"
#include "chat/session/ChatBodies.h"
#include "core/api/HttpManager.h"
#include "platform/foundation/text/NSString.h"

std::string KLChatRideSession::sessionStoreKey() const { return rideID_ + "_" + senderCID(); }

// Building a history request also records its page as asked, so call this only when the request
// will be sent. With last id "40" and no earlier one, the first call gives the history path and
// the second the new-message path, until the last id changes.
std::optional<ValueDictionary> KLChatRideSession::chatRequestLoadingInfo() {
    ValueDictionary params;
    params.set("user_cid", senderCID());
    params.set("ride_id", rideID_);
    // This test comes before the one for a complete history: a page already asked falls back to
    // new messages even when nothing older is left. Two unset ids are equal as well and take this
    // path.
    if (!isQueryingHistory() || lastMsgID() == precedMsgID()) return ChatBodies::requestInfo(kReceiveRideChatMessagesPath, std::move(params));
    if (hasAllHistoryMsgs()) return std::nullopt;
    setPrecedMsgID(lastMsgID());
    params.set("last_msg_id", lastMsgID().value_or(""));
    return ChatBodies::requestInfo(kReceiveRideChatHistoryPath, std::move(params));
}

// The ride id argument is ignored in favour of the session's own. Empty optional values are left
// out of the request, while the text is sent even when empty.
std::optional<ValueDictionary> KLChatRideSession::chatRequestSendingDataByMessageRideId(
    const MessageInfoEntity& message, const std::optional<std::string>&) const {
    ValueDictionary params = ChatBodies::sendingParams(senderCID());
    params.set("msg_type", message.messageStyle);
    if (!rideID_.empty()) params.set("ride_id", rideID_);
    params.set("txtMsg", message.content);
    if (!message.mediaInfo.empty()) params.set("media_info", message.mediaInfo);
    if (!message.receiverId.empty()) params.set("receiver_cid", message.receiverId);
    return ChatBodies::requestInfo(kSendRideChatMessagePath, std::move(params));
}

void KLChatRideSession::loadRideChatMessagesSuccessFailure(RideLoadSuccess success, Failure failure) {
    auto info = chatRequestLoadingInfo();
    // With nothing older to load, neither success nor failure is called, so a caller must not wait
    // for one.
    if (!info) return;
    // Captured by both blocks, so the session lives until the request is finished with them.
    auto keep = self<KLChatRideSession>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        (*info)["url"].stringValue().value_or(""), ChatBodies::requestParams(*info),
        [keep, success](const HTTPRequestOperationPtr& operation, const std::shared_ptr<NSObject>& model,
                        const ErrorEntityPtr& status) {
            auto reply = std::dynamic_pointer_cast<ChatMessageInfo>(model);
            // Happens before the caller's block, and only for status code 0 with at least one
            // message. The block itself runs for other codes too, and gets a null record when the
            // model has another type.
            if (status && status->code() == 0 && reply && !reply->bmsMessages.empty()) keep->resetPollingMessage();
            if (success) success(operation, reply, status);
        },
        [keep, failure](const HTTPRequestOperationPtr& operation, const NSErrorPtr& error) {
            if (failure) failure(operation, error);
        },
        HttpModelClass::of<ChatMessageInfo>());
}

void KLChatRideSession::sendRideChatMessageSuccessFailure(const MessageInfoEntityRef& message, RideSendSuccess success,
                                                          Failure failure) {
    if (!message) return;
    auto request = chatRequestSendingDataByMessage(*message);
    if (!request) return;
    auto keep = self<KLChatRideSession>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        (*request)["url"].stringValue().value_or(""), ChatBodies::requestParams(*request),
        [keep, success](const HTTPRequestOperationPtr& operation, const std::shared_ptr<NSObject>& model,
                        const ErrorEntityPtr& status) {
            // The status is passed on unchecked, so the caller has to look at its code before
            // using the record.
            if (success) success(operation, std::dynamic_pointer_cast<MsgSend>(model), status);
        },
        [keep, failure](const HTTPRequestOperationPtr& operation, const NSErrorPtr& error) {
            if (failure) failure(operation, error);
        },
        HttpModelClass::of<MsgSend>());
}

std::shared_ptr<KLMapPoint> KLChatRideSession::poiPointFromJson(const std::string& json) const {
    return ChatBodies::placePoint(json, ChatBodies::kRidePlaceBody);
}

std::string KLChatRideSession::poiJsonFromShortAddressLongAddressLatitudeLongitude(const std::string& shortAddress,
                                                                                  const std::string& longAddress,
                                                                                  double latitude, double longitude) const {
    // The addresses arrive from jsonText already quoted and escaped, so their %@ has no quotes of
    // its own; the numbers are quoted here. 116.4 becomes "116.400000", and longitude goes before
    // latitude in both the format and the arguments.
    return NSString::stringWithFormat(R"({"address":%@,"shortaddress":%@,"lon":"%f","lat":"%f"})",
                                      {ChatBodies::jsonText(longAddress), ChatBodies::jsonText(shortAddress), longitude,
                                       latitude});
}
