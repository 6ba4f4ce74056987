#include "chat/session/KLChatFriendSession.h"

#include <map>
#include <vector>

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
#include "platform/foundation/net/FileLoadClient.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/NSDate.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

std::string nowMilliseconds() { return CoreDataManager_Chat::millisecondsText(NSDate::date().timeIntervalSince1970()); }

// The fetch's request description: "user_cid", "friend_cid".
ValueDictionary fetchRequestInfo(const KLChatSession& session) {
    ValueDictionary params;
    params.set("user_cid", session.senderCID());
    params.set("friend_cid", session.receiverCID());
    return ChatBodies::requestInfo(kReceiveChatMsgPath, std::move(params));
}

// How a reply that holds no message reads: one that reads, with its list absent, null or
// empty. nullopt for any other body, which goes to the journal and is read there as every
// reply is.
std::optional<ChatReplyReader::Scan> messagelessReply(const NSData& body) {
    auto scan = ChatReplyReader::scan(std::string_view(reinterpret_cast<const char*>(body.bytes()), body.length()));
    if (!scan.readable || !scan.mappable || !scan.batches.empty()) return std::nullopt;
    return scan;
}

// A reply's place, from its fetch's start to its end (main thread): its number in the journal,
// its turn among the chat's replies (later replies of the chat wait for it) and the network
// activity it counts as. At the end the whole reply is handed on, to be stored in that turn,
// or the place is given up (its file goes), so that the replies behind it go on. A fetch
// cancelled while its end may still come keeps its place until that end is known.
class ReplyPlace {
public:
    ReplyPlace(const std::string& msgKey, const std::string& senderId, std::int64_t senderGender)
        : file_(ChatReceivedJournal::newReply(msgKey, senderId, senderGender)), activity_(platform::NetworkActivity::begin()) {
        ChatReceivedReplies::shared()->expect(file_.number, msgKey);
    }
    const ChatReceivedJournal::ReplyFile& file() const { return file_; }
    bool taken() const { return activity_ != nullptr; }

    void handOn(ChatReceivedReplies::Heard heard) {
        if (!taken()) return;
        activity_.reset();
        ChatReceivedReplies::shared()->take(file_.number, std::move(heard));
    }
    // fileWhole: the reply's file is whole on disk (a refused reply), and goes.
    void giveUp(bool fileWhole) {
        if (!taken()) return;
        activity_.reset();
        if (fileWhole) ChatReceivedJournal::removeReply(file_.number);
        ChatReceivedReplies::shared()->abandon(file_.number);
    }

private:
    ChatReceivedJournal::ReplyFile file_;
    std::shared_ptr<platform::NetworkActivity::Activity> activity_;
};

// Who asked for a fetch of the chat, and hears its reply.
struct Asker {
    KLChatFriendSessionRef session;  // kept alive until the fetch ends
    KLChatHttpRequestsOperation::LoadSuccess success;
    KLChatHttpRequestsOperation::Failure failure;
    // Where the ask came from (a poll tick, or the user's own opening), read when it was made:
    // a fetch sent later for it still goes as what it is.
    std::optional<RepeatedRequests::Kind> origin = RepeatedRequests::background();
};

// A fetch shared by several asks is the user's own when any of them is.
std::optional<RepeatedRequests::Kind> originOf(const std::vector<Asker>& askers) {
    for (const auto& asker : askers)
        if (!asker.origin) return std::nullopt;
    return askers.front().origin;
}

// One fetch of a chat's messages, for everyone who asked since the chat's previous fetch was
// sent. Its reply comes by one of two roads, each starting on the transport's thread and going
// on on the main thread: a reply in a file (the journal's, written as it arrives) and a short
// one in memory (a poll that brings nothing: no file, no flush). Both end in landed(), the one
// handler of the reply, on the main thread.
class ChatFetch : public NSObject {
public:
    ChatFetch(std::vector<Asker> askers, std::uint64_t generation)
        : askers_(std::move(askers)),
          generation_(generation),
          place_(key(), askers_.front().session->receiverCID(), askers_.front().session->receiverGender()) {}

    // Main thread.
    void start(const NSURLRequestPtr& request);
    // The session that asked has ended (main thread): the load stops, the place is given up
    // once no end of the load can come, and no handler runs.
    void cancel();
    std::uint64_t generation() const { return generation_; }
    std::string key() const { return askers_.front().session->sessionStoreKey(); }
    // Its owner is gone: the load and its client are let go, so that nothing this fetch holds
    // holds it (a reply still coming lands as before, and finds no owner to tell).
    void letGo() {
        load_.reset();
        client_.reset();
    }

private:
    // What a road brings to the main thread.
    struct Landing {
        NSHTTPURLResponsePtr response;
        std::uint64_t length = 0;
        NSErrorPtr error;
        bool whole = false;
        std::optional<ChatReplyReader::Scan> held;  // the short road's reply, read
    };
    std::shared_ptr<platform::FileLoadClient> fileRoad();
    void landed(const Landing& landing);
    void hear(const ChatReceivedJournal::ReplyReading& reading);
    void fail(const NSErrorPtr& error);

    std::vector<Asker> askers_;
    std::uint64_t generation_;
    ReplyPlace place_;
    std::shared_ptr<platform::FileLoadClient> client_;
    std::shared_ptr<platform::URLLoad> load_;  // until the reply lands
    bool ended_ = false;
    bool cancelled_ = false;
};

// The chat fetches under way (main thread), one per conversation: an ask while the
// conversation's fetch is out waits, and the askers who waited share one fetch sent when it
// ends. So the server hands a conversation to one reply at a time, and its messages are stored
// in the order it handed them. A session that ends (a logout, a forced one, a login) cancels
// its fetches, and its waiting askers are let go without a word.
class ChatFetches : public NSObject {
public:
    static std::shared_ptr<ChatFetches> shared() { return platform::Singleton<ChatFetches>::shared(); }
    ~ChatFetches() override {
        for (auto& [key, conversation] : conversations_)
            if (conversation.out) conversation.out->letGo();
    }

    void ask(Asker asker) {
        observeSessions();
        std::string key = asker.session->sessionStoreKey();
        Conversation& conversation = conversations_[key];
        if (conversation.out) {
            conversation.waiting.push_back(std::move(asker));
            return;
        }
        std::vector<Asker> askers;
        askers.push_back(std::move(asker));
        sendFetch(std::move(key), std::move(askers), KLAuthSessionGeneration());
    }
    // The fetch's reply landed, or it failed: the askers who waited meanwhile are sent for.
    void ended(const ChatFetch* fetch) {
        auto found = conversations_.find(fetch->key());
        if (found == conversations_.end() || found->second.out.get() != fetch) return;
        found->second.out = nullptr;
        std::vector<Asker> waiting = std::exchange(found->second.waiting, {});
        if (waiting.empty()) {
            conversations_.erase(found);
            return;
        }
        std::string key = found->first;
        sendFetch(std::move(key), std::move(waiting), fetch->generation());
    }

private:
    struct Conversation {
        std::shared_ptr<ChatFetch> out;
        std::vector<Asker> waiting;
    };

    void observeSessions() {
        if (observer_) return;
        observer_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            kAuthStateChangedNotification, nullptr, nullptr, [weak = weakSelf<ChatFetches>()](const std::shared_ptr<NSNotification>&) {
                if (auto me = weak.lock()) me->sessionChanged();
            });
    }
    void sendFetch(std::string key, std::vector<Asker> askers, std::uint64_t generation);
    void sessionChanged() {
        const std::uint64_t current = KLAuthSessionGeneration();
        std::vector<std::shared_ptr<ChatFetch>> ended;
        for (auto it = conversations_.begin(); it != conversations_.end();) {
            if (it->second.out && it->second.out->generation() != current) {
                ended.push_back(it->second.out);
                it = conversations_.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& fetch : ended) fetch->cancel();
    }

    std::map<std::string, Conversation, std::less<>> conversations_;
    std::shared_ptr<NSObject> observer_;
};

void ChatFetches::sendFetch(std::string key, std::vector<Asker> askers, std::uint64_t generation) {
    // Signed now, whatever the askers' sessions do meanwhile (a history page): every session of
    // the key asks the same.
    const ValueDictionary info = fetchRequestInfo(*askers.back().session);
    auto http = HttpManager::sharedHttpManager();
    NSErrorPtr error;
    auto request = http->signedRequest(info["url"].stringValue().value_or(""), ChatBodies::requestParams(info),
                                       kReceiveChatMsgReplyMaximumLength, &error);
    if (!request) {
        conversations_.erase(key);
        dispatch_async(dispatch_get_main_queue(), [askers = std::move(askers), http, error] {
            for (const auto& asker : askers)
                if (asker.failure) asker.failure(nullptr, http->checkErrorWithError(error));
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
    const RepeatedRequests::Background origin(originOf(askers));
    auto fetch = alloc<ChatFetch>(std::move(askers), generation);
    conversations_[key].out = fetch;
    fetch->start(road);
}

void ChatFetch::start(const NSURLRequestPtr& request) {
    client_ = fileRoad();
    // Road 2, the short reply in memory. Transport thread: a body of a few bytes is read; one
    // that brings no message is taken here, and goes on on the main thread.
    client_->holdShortBodies(kReceiveChatMsgHeldReplyLength, [me = self<ChatFetch>()](const NSHTTPURLResponsePtr& response,
                                                                                      const NSData& body) {
        auto scan = messagelessReply(body);
        if (!scan) return false;
        dispatch_async(dispatch_get_main_queue(), [me, landing = Landing{response, body.length(), nullptr, true, std::move(scan)}] {
            me->landed(landing);
        });
        return true;
    });
    load_ = RepeatedRequests::startLoad(request, client_);
}

std::shared_ptr<platform::FileLoadClient> ChatFetch::fileRoad() {
    // Road 1, the reply in a file. Transport thread: the body goes to the journal as it arrives
    // (handed out once, it is on disk the moment it is whole, before anything reads it); its
    // end goes on on the main thread.
    return std::make_shared<platform::FileLoadClient>(
        place_.file().path, place_.file().head, kReceiveChatMsgReplyMaximumLength,
        [me = self<ChatFetch>()](NSHTTPURLResponsePtr response, bool whole, std::uint64_t length, NSErrorPtr error) {
            dispatch_async(dispatch_get_main_queue(), [me, landing = Landing{std::move(response), length, std::move(error), whole, std::nullopt}] {
                me->landed(landing);
            });
        });
}

void ChatFetch::landed(const Landing& landing) {
    const bool onDisk = !landing.held && landing.whole;
    // The load's end came: its client, which holds this fetch, is no longer needed.
    client_.reset();
    if (cancelled_) {
        // Cancelled while its end was under way: what the server handed out is kept, in its turn.
        if (onDisk && !landing.error) place_.handOn(nullptr);
        else place_.giveUp(onDisk);
        return;
    }
    if (ended_) return;
    ended_ = true;
    load_.reset();
    auto http = HttpManager::sharedHttpManager();
    const NSErrorPtr refused = landing.error ? landing.error : http->replyError(landing.response, landing.length > 0);
    if (onDisk && !refused) {
        place_.handOn([me = self<ChatFetch>()](const ChatReceivedJournal::ReplyReading& reading) { me->hear(reading); });
    } else {
        // Nothing of it to store: later replies of the chat need not wait for it.
        place_.giveUp(onDisk);
        if (!landing.whole || refused) {
            fail(http->checkErrorWithError(refused));
        } else {
            ChatReceivedJournal::ReplyReading reading;
            reading.scan = *landing.held;
            hear(reading);
        }
    }
    ChatFetches::shared()->ended(this);
}

void ChatFetch::fail(const NSErrorPtr& error) {
    for (const auto& asker : askers_)
        if (asker.failure) asker.failure(nullptr, error);
}

void ChatFetch::hear(const ChatReceivedJournal::ReplyReading& reading) {
    const auto& scan = reading.scan;
    const ServerReply::Reading status =
        ServerReply::read(scan.readable ? std::optional<Json>(ChatReplyReader::status(scan)) : std::nullopt, kHttpManagerRoad);
    if (status.kind == ServerReplyKind::SessionEnded) {
        ServerReply::endSession(status.message, kHttpManagerRoad.sessionEnd, generation_);
        return;
    }
    std::shared_ptr<ChatMessageEntityInfo> list;
    if (status.kind == ServerReplyKind::Success) {
        if (!scan.mappable) {
            fail(HttpManager::mappingFailure());
            return;
        }
        list = alloc<ChatMessageEntityInfo>();
        list->received = scan.count;
    }
    for (const auto& asker : askers_) {
        if (list && scan.count > 0) asker.session->resetPollingMessage();
        if (asker.success) asker.success(nullptr, list, ServerReply::errorEntity(status));
    }
}

void ChatFetch::cancel() {
    if (ended_ || cancelled_) return;
    cancelled_ = true;
    if (auto load = std::exchange(load_, nullptr)) load->cancel();
    // An end already under way lands, and keeps or gives up the place then.
    if (!client_ || !client_->cancelUnlessEnded()) return;
    place_.giveUp(false);
    client_.reset();
}

}  // namespace

std::string KLChatFriendSession::sessionStoreKey() const { return senderCID() + "_" + receiverCID(); }

std::optional<ValueDictionary> KLChatFriendSession::chatRequestLoadingInfo() {
    if (isQueryingHistory()) return std::nullopt;
    return fetchRequestInfo(*this);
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
    if (!chatRequestLoadingInfo()) return;
    ChatFetches::shared()->ask(Asker{self<KLChatFriendSession>(), std::move(success), std::move(failure)});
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
    return ChatBodies::placePoint(json, ChatBodies::kFriendPlaceBody);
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
        row.receiverId(), receiverLogourl(), receiverName(), row.messageThumbnail(ChatBodies::kFriendPlaceBody).value_or(""),
        NSDate::dateWithTimeIntervalSince1970(createdMs / 1000.0));
}
