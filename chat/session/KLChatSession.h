#pragma once
// One conversation between the current user and another user: both users, the order the chat
// is about, the poll timer that makes the chat near real time, and the operations a concrete
// session gives (requests, message bodies, the conversation key).
//
// Polling: each tick clears the history flag and lastMsgID; with a delegate that answers
// pollingMessage it counts the poll, every fifth poll lengthens the interval by 3 s (at most
// 30 s) and restarts the timer, then asks the delegate. So polls 1-5 come 3 s apart, 6-10 6 s
// apart, and from the 45th on 30 s apart. Stopping sets the interval back to 3 s; the count
// goes on. The running timer keeps the session alive until it is stopped, or until a tick finds
// the delegate gone. Resetting starts the interval again at 3 s, and the timer only if one ran.
//
// The base's own operations for a concrete session log a problem ("You must override %@ in a
// subclass.") and answer nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chat/store/MessageInfoEntity.h"
#include "core/api/ErrorEntity.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/net/HTTPRequestManager.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

class ChatMessageEntityInfo;
class KLMapPoint;
class MsgFriendSend;
class NSTimer;
class RideEntity;

class KLChatHttpRequestsOperation {
public:
    virtual ~KLChatHttpRequestsOperation() = default;
    using LoadSuccess = std::function<void(const HTTPRequestOperationPtr& operation,
                                           const std::shared_ptr<ChatMessageEntityInfo>& info, const ErrorEntityPtr& status)>;
    using SendSuccess = std::function<void(const HTTPRequestOperationPtr& operation,
                                           const std::shared_ptr<MsgFriendSend>& sent, const ErrorEntityPtr& status)>;
    using Failure = std::function<void(const HTTPRequestOperationPtr& operation, const NSErrorPtr& error)>;

    // Asked of the delegate on every poll; only a delegate that answers it is asked.
    virtual bool answersPollingMessage() const { return false; }
    virtual void pollingMessage() {}
    virtual void loadChatMessageSuccessFailure(LoadSuccess, Failure) {}
    virtual void sendChatMessageSuccessFailure(const MessageInfoEntityRef&, SendSuccess, Failure) {}
};

class KLChatSession : public NSObject, public KLChatHttpRequestsOperation {
public:
    static constexpr double kFirstPollInterval = 3.0;
    static constexpr double kPollIntervalStep = 3.0;
    static constexpr double kLongestPollInterval = 30.0;

    KLChatSession() = default;
    ~KLChatSession() override;

    std::int64_t pollingTimes() const { return pollingTimes_; }
    double timerInterval() const { return timerInterval_; }
    bool isPollingMessage() const { return isPollingMessage_; }
    const std::shared_ptr<NSTimer>& pollingTimer() const { return pollingTimer_; }
    bool isQueryingHistory() const { return isQueryingHistory_; }
    void setIsQueryingHistory(bool on) { isQueryingHistory_ = on; }
    bool hasAllHistoryMsgs() const { return hasAllHistoryMsgs_; }
    void setHasAllHistoryMsgs(bool on) { hasAllHistoryMsgs_ = on; }

    const std::string& senderCID() const { return senderCID_; }
    void setSenderCID(std::string cid) { senderCID_ = std::move(cid); }
    const std::string& receiverCID() const { return receiverCID_; }
    void setReceiverCID(std::string cid) { receiverCID_ = std::move(cid); }
    const std::string& receiverLogourl() const { return receiverLogourl_; }
    void setReceiverLogourl(std::string url) { receiverLogourl_ = std::move(url); }
    const std::string& receiverName() const { return receiverName_; }
    void setReceiverName(std::string name) { receiverName_ = std::move(name); }
    std::int64_t receiverGender() const { return receiverGender_; }
    void setReceiverGender(std::int64_t gender) { receiverGender_ = gender; }
    const std::optional<std::string>& precedMsgID() const { return precedMsgID_; }
    void setPrecedMsgID(std::optional<std::string> id) { precedMsgID_ = std::move(id); }
    const std::optional<std::string>& lastMsgID() const { return lastMsgID_; }
    void setLastMsgID(std::optional<std::string> id) { lastMsgID_ = std::move(id); }
    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(std::shared_ptr<RideEntity> ride) { rideEntity_ = std::move(ride); }
    // The order or route the chat is about, by id, and what the id names ("ride" or "route").
    const std::optional<std::string>& rideOrRouteId() const { return rideOrRouteId_; }
    void setRideOrRouteId(std::optional<std::string> id) { rideOrRouteId_ = std::move(id); }
    const std::string& idType() const { return idType_; }
    void setIdType(std::string type) { idType_ = std::move(type); }
    std::weak_ptr<KLChatHttpRequestsOperation> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KLChatHttpRequestsOperation> delegate) { delegate_ = std::move(delegate); }

    void startPollingMessage();
    void stopPollingMessage();
    void resetPollingMessage();
    void polling();
    void invalidatePollingTimer();

    // Given by a concrete session.
    virtual std::string sessionStoreKey() const;
    // {"url": path, "params": parameters}, or nullopt.
    virtual std::optional<ValueDictionary> chatRequestLoadingInfo();
    virtual std::optional<ValueDictionary> chatRequestSendingDataByMessageRideId(const MessageInfoEntity& message,
                                                                               const std::optional<std::string>& rideId) const;
    std::optional<ValueDictionary> chatRequestSendingDataByMessage(const MessageInfoEntity& message) const {
        return chatRequestSendingDataByMessageRideId(message, std::nullopt);
    }
    // The place of a place message's body; a coordinate out of the WGS-84 ranges or not finite
    // is refused (kCLLocationCoordinate2DInvalid): the place keeps its address, without a map.
    virtual std::shared_ptr<KLMapPoint> poiPointFromJson(const std::string& json) const;
    virtual std::string poiJsonFromShortAddressLongAddressLatitudeLongitude(const std::string& shortAddress,
                                                                            const std::string& longAddress, double latitude,
                                                                            double longitude) const;
    virtual std::optional<Json> rideInfoFromJson(const std::string& json) const;
    virtual std::string rideInfoJsonFromRideIdPlanStartTimeStartShorAddressEndAddressRideIdInserted(
        const std::optional<std::string>& rideId, const std::optional<std::string>& planStartTime,
        const std::optional<std::string>& startShortAddress, const std::optional<std::string>& endAddress,
        const std::optional<std::string>& rideIdInserted) const;
    virtual std::optional<Json> linkMsgFromJson(const std::string& json) const;
    virtual std::string linkMsgWithMsgLink(const std::string& text, const std::string& link) const;

protected:
    // Logs that the concrete session does not give the operation.
    static void mustOverride(const char* operation);

private:
    std::int64_t pollingTimes_ = 0;
    std::shared_ptr<NSTimer> pollingTimer_;
    double timerInterval_ = kFirstPollInterval;
    bool isPollingMessage_ = false;
    bool isQueryingHistory_ = false;
    bool hasAllHistoryMsgs_ = false;
    std::string senderCID_;
    std::string receiverCID_;
    std::string receiverLogourl_;
    std::string receiverName_;
    std::int64_t receiverGender_ = 0;
    std::optional<std::string> precedMsgID_;
    std::optional<std::string> lastMsgID_;
    std::shared_ptr<RideEntity> rideEntity_;
    std::optional<std::string> rideOrRouteId_;
    std::string idType_ = "ride";
    std::weak_ptr<KLChatHttpRequestsOperation> delegate_;
};
using KLChatSessionRef = std::shared_ptr<KLChatSession>;
