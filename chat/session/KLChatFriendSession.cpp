#include "chat/session/KLChatFriendSession.h"

#include <nlohmann/json.hpp>

#include "chat/session/ChatBodies.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/store/ChatReceivedJournal.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/ChatReplyReader.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/KLRecentChat.h"
#include "chat/store/MessageInfo.h"
#include "core/api/HttpManager.h"
#include "core/api/RepeatedRequests.h"
#include "core/api/RequestUtils.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/SessionGeneration.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/net/FileLoadClient.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/NSDate.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

std::string nowMilliseconds() { return CoreDataManager_Chat::millisecondsText(NSDate::date().timeIntervalSince1970()); }

// How a reply that holds no message reads: one that reads, with its list absent, null or
// empty. nullopt for any other body, which goes to the journal and is read there as every
// reply is.
std::optional<ChatReplyReader::Scan> messagelessReply(const NSData& body) {
    auto scan = ChatReplyReader::scan(std::string_view(reinterpret_cast<const char*>(body.bytes()), body.length()));
    if (!scan.readable || !scan.mappable || !scan.batches.empty()) return std::nullopt;
    return scan;
}

}  // namespace

std::string KLChatFriendSession::sessionStoreKey() const { return senderCID() + "_" + receiverCID(); }

std::optional<ValueDictionary> KLChatFriendSession::chatRequestLoadingInfo() {
    if (isQueryingHistory()) return std::nullopt;
    ValueDictionary params;
    params.set("user_cid", senderCID());
    params.set("friend_cid", receiverCID());
    return ChatBodies::requestInfo(kReceiveChatMsgPath, std::move(params));
}

std::optional<ValueDictionary> KLChatFriendSession::chatRequestSendingDataByMessageRideId(
    const MessageInfoEntity& message, const std::optional<std::string>& rideId) const {
    ValueDictionary params = ChatBodies::sendingParams(senderCID());
    params.set("msg_type", message.messageStyle);
    const bool body = message.messageStyle == KLChatMessageStylePlace || message.messageStyle == KLChatMessageStyleTripCard;
    params.set("message", body ? message.mediaInfo : message.content);
    if (!message.mediaInfo.empty()) params.set("media_info", message.mediaInfo);
    if (!message.receiverId.empty()) params.set("friend_cid", message.receiverId);
    if (rideId && !rideId->empty()) params.set("ride_id", *rideId);
    if (!idType().empty()) params.set("id_type", idType());
    return ChatBodies::requestInfo(kSendChatMsgPath, std::move(params));
}

void KLChatFriendSession::loadChatMessageSuccessFailure(LoadSuccess success, Failure failure) {
    auto info = chatRequestLoadingInfo();
    if (!info) return;
    auto keep = self<KLChatFriendSession>();
    auto http = HttpManager::sharedHttpManager();
    NSErrorPtr error;
    auto request = http->signedRequest((*info)["url"].stringValue().value_or(""), ChatBodies::requestParams(*info),
                                       kReceiveChatMsgReplyMaximumLength, &error);
    if (!request) {
        dispatch_async(dispatch_get_main_queue(), [keep, http, failure, error] {
            if (failure) failure(nullptr, http->checkErrorWithError(error));
        });
        return;
    }
    // The server marks what it hands out as it sends it: a reply is worth having however long
    // it keeps arriving, and however far it expands within its bound.
    auto road = request->mutableCopy();
    road->setTotalDeadline(platform::kNoRequestDeadline);
    platform::URLResponseLimits limits = road->responseLimits();
    limits.limitsExpansion = false;
    road->setResponseLimits(limits);
    const std::uint64_t session = KLAuthSessionGeneration();
    auto hear = [keep, success, failure, session](const ChatReceivedJournal::ReplyReading& reading) {
        const auto& scan = reading.scan;
        const ServerReply::Reading status = ServerReply::read(scan.readable ? std::optional<Json>(ChatReplyReader::status(scan)) : std::nullopt,
                                                              kHttpManagerRoad);
        if (status.kind == ServerReplyKind::SessionEnded) {
            ServerReply::endSession(status.message, kHttpManagerRoad.sessionEnd, session);
            return;
        }
        std::shared_ptr<ChatMessageEntityInfo> list;
        if (status.kind == ServerReplyKind::Success) {
            if (!scan.mappable) {
                if (failure) failure(nullptr, HttpManager::mappingFailure());
                return;
            }
            list = alloc<ChatMessageEntityInfo>();
            list->received = scan.count;
            if (scan.count > 0) keep->resetPollingMessage();
        }
        if (success) success(nullptr, list, ServerReply::errorEntity(status));
    };
    // Counted until the reply is handed on (or the load is dropped).
    auto activity = platform::NetworkActivity::begin();
    // The reply goes to the journal as it arrives, off the main thread: handed out once, it is
    // on disk the moment it is whole, before anything reads it.
    auto file = ChatReceivedJournal::newReply(sessionStoreKey(), receiverCID(), receiverGender());
    // Its messages go in before those of any later fetch of the chat, whichever reply ends first.
    ChatReceivedReplies::shared()->expect(file.number, sessionStoreKey());
    auto landed = [http, hear, failure, activity, number = file.number](const NSHTTPURLResponsePtr& response, bool whole,
                                                                         std::uint64_t length, const NSErrorPtr& error) {
        NSErrorPtr refused = error ? error : http->replyError(response, length > 0);
        if (!whole || refused) {
            if (whole) ChatReceivedJournal::removeReply(number);
            ChatReceivedReplies::shared()->abandon(number);
            if (failure) failure(nullptr, http->checkErrorWithError(refused));
            return;
        }
        ChatReceivedReplies::shared()->take(number, hear);
    };
    auto client = std::make_shared<platform::FileLoadClient>(
        file.path, file.head, kReceiveChatMsgReplyMaximumLength,
        [landed](NSHTTPURLResponsePtr response, bool whole, std::uint64_t length, NSErrorPtr error) {
            dispatch_async(dispatch_get_main_queue(), [landed, response, whole, length, error] { landed(response, whole, length, error); });
        });
    // A reply that brings nothing is heard from memory: no file, no flush.
    client->holdShortBodies(kReceiveChatMsgHeldReplyLength, [http, hear, failure, activity, number = file.number](
                                                                const NSHTTPURLResponsePtr& response, const NSData& body) {
        auto scan = messagelessReply(body);
        if (!scan) return false;
        dispatch_async(dispatch_get_main_queue(), [http, hear, failure, activity, number, response, scan = std::move(*scan),
                                                   length = body.length()] {
            // Nothing to store: later replies of the chat need not wait for this one.
            ChatReceivedReplies::shared()->abandon(number);
            if (NSErrorPtr refused = http->replyError(response, length > 0)) {
                if (failure) failure(nullptr, http->checkErrorWithError(refused));
                return;
            }
            ChatReceivedJournal::ReplyReading reading;
            reading.scan = scan;
            hear(reading);
        });
        return true;
    });
    RepeatedRequests::startLoad(road, client);
}

std::optional<std::string> KLChatFriendSession::rideIdForSending() const {
    if (rideOrRouteId() && !rideOrRouteId()->empty()) return rideOrRouteId();
    if (rideEntity()) return std::to_string(static_cast<std::int32_t>(rideEntity()->_id));
    return std::nullopt;
}

void KLChatFriendSession::sendChatMessageSuccessFailure(const MessageInfoEntityRef& message, SendSuccess success,
                                                       Failure failure) {
    if (!message) return;
    auto request = chatRequestSendingDataByMessageRideId(*message, rideIdForSending());
    if (!request) return;
    auto keep = self<KLChatFriendSession>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        (*request)["url"].stringValue().value_or(""), ChatBodies::requestParams(*request),
        [keep, success](const HTTPRequestOperationPtr& operation, const std::shared_ptr<NSObject>& model,
                        const ErrorEntityPtr& status) {
            if (success) success(operation, std::dynamic_pointer_cast<MsgFriendSend>(model), status);
        },
        [keep, failure](const HTTPRequestOperationPtr& operation, const NSErrorPtr& error) {
            if (failure) failure(operation, error);
        },
        HttpModelClass::of<MsgFriendSend>());
}

std::shared_ptr<KLMapPoint> KLChatFriendSession::poiPointFromJson(const std::string& json) const {
    auto point = std::make_shared<KLMapPoint>();
    point->setCoordinate(CLLocationCoordinate2D{0, 0});
    if (auto body = ChatBodies::bodyObject(json)) {
        point->setCoordinate(ChatBodies::bodyCoordinate(*body, "latitude", "longitude"));
        point->setAddress(ChatBodies::bodyText(*body, "long_address"), ChatBodies::bodyText(*body, "short_address"));
    }
    return point;
}

std::string KLChatFriendSession::poiJsonFromShortAddressLongAddressLatitudeLongitude(const std::string& shortAddress,
                                                                                    const std::string& longAddress,
                                                                                    double latitude, double longitude) const {
    return NSString::stringWithFormat(R"({"long_address":%@,"short_address":%@,"longitude":"%f","latitude":"%f"})",
                                      {ChatBodies::jsonText(longAddress), ChatBodies::jsonText(shortAddress), longitude, latitude});
}

std::optional<Json> KLChatFriendSession::rideInfoFromJson(const std::string& json) const { return ChatBodies::bodyObject(json); }

std::string KLChatFriendSession::rideInfoJson(const std::optional<std::string>& rideId,
                                              const std::optional<std::string>& planStartTime,
                                              const std::optional<std::string>& startShortAddress,
                                              const std::optional<std::string>& endAddress,
                                              const std::optional<std::string>& rideIdInserted) {
    return "{\"ride_id\":" + ChatBodies::jsonText(rideId) + ", \"plan_start_time\":" + ChatBodies::jsonText(planStartTime) +
           ", \"start_address\": " + ChatBodies::jsonText(startShortAddress) + ", \"end_address\": " + ChatBodies::jsonText(endAddress) +
           ", \"insert_ride_id\": " + ChatBodies::jsonText(rideIdInserted) + "}";
}

std::string KLChatFriendSession::rideInfoJsonFromRideIdPlanStartTimeStartShorAddressEndAddressRideIdInserted(
    const std::optional<std::string>& rideId, const std::optional<std::string>& planStartTime,
    const std::optional<std::string>& startShortAddress, const std::optional<std::string>& endAddress,
    const std::optional<std::string>& rideIdInserted) const {
    return rideInfoJson(rideId, planStartTime, startShortAddress, endAddress, rideIdInserted);
}

std::optional<Json> KLChatFriendSession::linkMsgFromJson(const std::string& json) const { return ChatBodies::bodyObject(json); }

std::string KLChatFriendSession::linkMsgWithMsgLink(const std::string& text, const std::string& link) const {
    return "{\"content\" : " + ChatBodies::jsonText(text) + ", \"url\" : " + ChatBodies::jsonText(link) + "}";
}

void KLChatFriendSession::sendMessage(const std::string& content, std::int64_t messageStyle,
                                      const std::optional<std::string>& successMsg) {
    auto message = std::make_shared<MessageInfoEntity>();
    message->createTime = nowMilliseconds();
    message->content = content;
    message->messageShowType = 1;
    message->messageStyle = messageStyle;
    message->messageType = 1;
    message->receiverId = receiverCID();
    message->receiverGender = receiverGender();
    message->receiverName = receiverName();
    message->receiverLogo = receiverLogourl();
    if (auto user = GlobalObj::userInfoEntity()) {
        message->senderId = user->cid;
        message->senderName = user->name;
        message->senderRole = user->role;
        message->senderGender = user->gender == "1" ? 1 : 0;
        message->senderLogo = user->logoUrl;
    }
    if (message->senderId.empty()) message->senderId = KLAuth::userCid().value_or(senderCID());
    message->msgKey = sessionStoreKey();
    message->sendStatus = KLChatSendStatusQueued;
    if (messageStyle == KLChatMessageStylePlace || messageStyle == KLChatMessageStyleTripCard) message->mediaInfo = content;
    // Stored before it leaves: a process ended while it is on its way keeps the text in the
    // chat (failed, with its resend, at the next run).
    CoreDataManager_Chat::storeOutgoingMessage(message);
    auto keep = self<KLChatFriendSession>();
    sendChatMessageSuccessFailure(
        message,
        [keep, message, successMsg](const HTTPRequestOperationPtr&, const std::shared_ptr<MsgFriendSend>& sent,
                                    const ErrorEntityPtr& status) {
            if (status && status->code() == 0) {
                message->sendStatus = KLChatSendStatusSent;
                const std::string at = CoreDataManager_Chat::millisecondsFromServerTime(sent ? sent->timestamp : "")
                                           .value_or(nowMilliseconds());
                keep->insertMessageMessageImfo(at, message);
                ChatBodies::toast(successMsg);
                return;
            }
            ChatBodies::toast(status ? status->message() : std::nullopt);
            message->sendStatus = KLChatSendStatusFailed;
            keep->insertMessageMessageImfo(nowMilliseconds(), message);
        },
        [keep, message](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            if (error) ChatBodies::toast(error->localizedDescription());
            CoreDataManager_Chat::removeOutgoingMessage(message);
        });
}

void KLChatFriendSession::insertMessageMessageImfo(const std::string& createTime, const MessageInfoEntityRef& message,
                                                   std::function<void(const NSErrorPtr& error)> done) {
    if (!message) return;
    // A place's or trip's body is its text too.
    if (message->messageStyle == KLChatMessageStylePlace || message->messageStyle == KLChatMessageStyleTripCard)
        message->mediaInfo = message->content;
    auto keep = self<KLChatFriendSession>();
    CoreDataManager_Chat::finishOutgoingMessage(
        message, createTime, [keep, done](const std::shared_ptr<MessageInfo>& row, const NSErrorPtr& error) {
            if (row) keep->saveDraftAndLastMsg(*row);
            if (done) done(error);
        });
}

void KLChatFriendSession::saveDraftAndLastMsg(const MessageInfo& row) {
    const double createdMs = NSString::doubleValue(row.createTime());
    KLRecentChatManager::saveLastMessageOfSession(
        sessionStoreKey(), rideEntity() ? std::to_string(static_cast<std::int32_t>(rideEntity()->_id)) : std::string(),
        row.receiverId(), receiverLogourl(), receiverName(), row.messageThumbnailBySession(*this).value_or(""),
        NSDate::dateWithTimeIntervalSince1970(createdMs / 1000.0));
}
