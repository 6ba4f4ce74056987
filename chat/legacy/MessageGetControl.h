#pragma once
// The older message requests of the data-control layer. Each operation fills a request
// descriptor (cache first, the address of the path on the API host, the common parameters
// with "cid" of the current user's record and the session's "token") and posts it with
// DATA_CONTROL_SEN_NOTIFICATION; nothing is sent without a cid on the record.
//
//   msgGetRequest(n)           "V3/Message/msgGet", reply MsgGet, no cache key, nothing told;
//                              carries {"MessageReturnCheckKey": n}, read by nobody
//   channelMsgGetRequest()     "V3/Channel/channelMsgGet", reply ChannelMsgGet, which writes the
//                              listed messages into the chat store; no cache key, nothing told
//   HomeFrameInfoGetRequest(r) the home frame of the record's role (1 passenger, 2 driver, else
//                              nothing): replies kept, fresh 5 s (0 when r), keyed by the GET
//                              form with "cid" alone (never the token or the time stamp), told
//                              as "passengerHome" / "driverHome"
//
// The app delegate sends the channel messages on a custom push asking for a refresh. The
// shared instance, which nobody creates, would send the message list (2) and the channel
// messages each time the app is about to enter the foreground.
//
// Below, the layer's reply models and server records. Only ChannelMsgGet acts: a reply that
// lists messages writes them into the chat message store. The other records are read by
// nothing the app sends.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/HttpManager.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/model/JSONModel.h"
#include "platform/services/managedstore/NSManagedObject.h"

class GroupEntity;

class NSNotification;

inline constexpr const char* kPassengerHomeFrameNotification = "passengerHome";
inline constexpr const char* kDriverHomeFrameNotification = "driverHome";
inline constexpr const char* kMessageReturnCheckKey = "MessageReturnCheckKey";

class MessageGetControl : public NSObject {
public:
    // Made once; it observes the application's will-enter-foreground notification.
    static std::shared_ptr<MessageGetControl> sharedConstant();
    void enterForegroundAction(std::shared_ptr<NSNotification> notification);

    static void msgGetRequest(long returnCheck);
    static void channelMsgGetRequest();
    static void HomeFrameInfoGetRequest(bool refresh);
};

class MessageInfoEntity;
class NSManagedObjectContext;

inline constexpr const char* kChannelMessageReceiveNotification = "ChannelMessageReceive";
// The sender id the server gives its own channel messages, and what the store keeps instead.
inline constexpr const char* kChannelServerSenderId = "0";
inline constexpr const char* kChannelStoredSenderId = "999-999-9999";

// Reply of "V3/Message/msgGet".
class MsgGet : public JSONModel {
public:
    std::vector<std::shared_ptr<MessageInfoEntity>> msgList;  // "list"
    KL_MODEL_DECLARE(MsgGet)
};

// Reply of "V3/Channel/channelMsgGet".
class ChannelMsgGet : public JSONModel {
public:
    std::optional<std::vector<std::shared_ptr<MessageInfoEntity>>> msgList;  // "list"; nullopt when absent

    // The reply model of the request: a reply with a readable "list" is handed to setMsgList.
    static HttpModelClass modelClass();

    // Keeps the list and writes it into the chat store in one batch (list order, the server's
    // message ids, sender "0" kept as "999-999-9999", msgKey "<current cid>_<receiver id>");
    // after the save "ChannelMessageReceive" on the main queue, after a failed one nothing.
    // An empty list still saves and tells.
    void setMsgList(std::vector<std::shared_ptr<MessageInfoEntity>> list);
    // Inserts one row of the message (the caller saves).
    static void parserMessageInfoWithContext(const MessageInfoEntity& message, const std::string& currentCid,
                                             const std::shared_ptr<NSManagedObjectContext>& context);

    KL_MODEL_DECLARE(ChannelMsgGet)
};

// Reply of "V3/Channel/channelMsgUnRead".
class ChannelMsgUnReadList : public JSONModel {
public:
    std::vector<Value> channelIdList;  // "list"

    // With a cid and a token on the current user's record: posts the cache-first request
    // (keyed by its GET form with every parameter, nothing stored); the reply comes back as
    // the named notification with the descriptor as object.
    static void requestUnreadListWithNotificationName(const std::string& notificationName);

    KL_MODEL_DECLARE(ChannelMsgUnReadList)
};

// An item of a channel list: a user with a trip.
class ChannelItemEntity : public JSONModel {
public:
    std::string cid;
    std::string name;         // "nickname"
    std::string mpno;
    std::string tripId;       // "tripid"
    std::string fromAddress;  // "startaddress"
    std::string toAddress;    // "endaddress"
    std::int32_t order = 0;
    std::string orderTime;  // "time"
    std::string avatar;
    std::int32_t isVerify = 0;  // "isverify"
    std::int32_t gender = 0;
    std::int32_t role = 0;
    bool isTwoWay = false;   // "istwoway"
    bool isVisible = false;  // "isvisible"
    KL_MODEL_DECLARE(ChannelItemEntity)
};

// Every field required.
class ChannelDetailEntity : public JSONModel {
public:
    std::string _description;  // "description"
    std::string name;
    std::int64_t setoutcount = 0;
    std::int64_t membercount = 0;
    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(ChannelDetailEntity)
};

class ChannelList : public JSONModel {
public:
    std::vector<std::shared_ptr<ChannelItemEntity>> list;
    std::vector<std::shared_ptr<ChannelItemEntity>> mytriplist;
    std::int32_t totalCount = 0;  // "totalcount"
    KL_MODEL_DECLARE(ChannelList)
};

// A carpool group.
class GroupSimpleEntity : public JSONModel {
public:
    std::string groupId;
    std::string driverId;  // "driverid"
    std::string tripId;    // "tripid"
    std::string groupName;  // "groupname"
    std::string memberCount;  // "membercount"
    std::string driverName;   // "drivername"
    std::string groupStatus;  // "groupstatus"
    std::string setoutStatus;  // "setoutstatus"
    std::string groupLogo;     // "grouplogo"
    KL_MODEL_DECLARE(GroupSimpleEntity)
};

// Every field required.
class GroupListByCid : public JSONModel {
public:
    std::vector<std::shared_ptr<GroupEntity>> groupList;
    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(GroupListByCid)
};

class JoinGroup : public JSONModel {
public:
    std::shared_ptr<GroupSimpleEntity> groupSimpleEntity;
    KL_MODEL_DECLARE(JoinGroup)
};

class MemberEntity : public JSONModel {
public:
    std::string cid;
    std::string avatar;
    std::string nickname;
    std::int32_t gender = 0;
    std::int32_t isverify = 0;
    std::string carinfo;
    std::string lastlogintime;
    KL_MODEL_DECLARE(MemberEntity)
};

class MemberEntityList : public JSONModel {
public:
    std::vector<std::shared_ptr<MemberEntity>> list;
    std::int32_t totalcount = 0;
    KL_MODEL_DECLARE(MemberEntityList)
};

// A short message.
class TakeAWordEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id"
    std::string content;
    std::string create_time;
    KL_MODEL_DECLARE(TakeAWordEntity)
};

class MessageEntityList : public JSONModel {
public:
    std::vector<std::shared_ptr<TakeAWordEntity>> list;
    KL_MODEL_DECLARE(MessageEntityList)
};

inline constexpr const char* kRecentContactInfoEntityName = "RecentContactInfo";

// A recent-contact row of the chat store's model (ten attributes; nothing writes them).
class RecentContactInfo : public NSManagedObject {
public:
    std::string content() const { return get<std::string>("content"); }
    std::string createTime() const { return get<std::string>("createTime"); }
    std::int64_t isNew() const { return get<std::int64_t>("isNew"); }
    std::string logo() const { return get<std::string>("logo"); }
    std::string msgKey() const { return get<std::string>("msgKey"); }
    std::string otherId() const { return get<std::string>("otherId"); }
    std::string title() const { return get<std::string>("title"); }
    std::int64_t messageShowType() const { return get<std::int64_t>("messageShowType"); }
    std::int64_t visible() const { return get<std::int64_t>("visible"); }
    std::int64_t otherGenger() const { return get<std::int64_t>("otherGenger"); }
};

// The same ten properties as a plain object.
class RecentContactInfoEntity {
public:
    std::string content;
    std::string createTime;
    std::int64_t isNew = 0;
    std::string logo;
    std::string msgKey;
    std::string otherId;
    std::string title;
    std::int64_t messageShowType = 0;
    std::int64_t visible = 0;
    std::int64_t otherGenger = 0;

    // Copies the ten from anything answering their getters (a stored row among them).
    template <class Row>
    static RecentContactInfoEntity initWithRecentContactInfoEntity(const Row& row) {
        RecentContactInfoEntity e;
        e.content = row.content();
        e.createTime = row.createTime();
        e.isNew = row.isNew();
        e.logo = row.logo();
        e.msgKey = row.msgKey();
        e.otherId = row.otherId();
        e.title = row.title();
        e.messageShowType = row.messageShowType();
        e.visible = row.visible();
        e.otherGenger = row.otherGenger();
        return e;
    }
};
