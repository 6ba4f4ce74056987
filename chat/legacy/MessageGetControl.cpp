/*
 * Turns a call for messages, channel messages, a home frame or unread channels into a request
 * descriptor and posts that descriptor on the default notification center. The senders keep no
 * state of their own: each call reads the current user's record afresh and returns quietly when it
 * lacks what the request needs. Most replies are just decoded into a model, but the channel reply
 * goes on from modelClass to setMsgList, which inserts a row per message in one batch and tells
 * observers once it is saved. The shared instance repeats two of the requests on the way to the
 * foreground, from the moment something first asks for it.
 */
#include "chat/legacy/MessageGetControl.h"

#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "chat/store/MessageInfoEntity.h"
#include "core/api/RequestOrigin.h"
#include "core/api/RequestUtils.h"
#include "core/model/GroupEntity.h"
#include "core/model/MyTripEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/store/CoreDataManager.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/uikit/app/UIApplication.h"

KELO_CLASS(MessageGetControl) {}
KELO_CLASS(RecentContactInfo) {}

namespace {

// The current user's record, when it has a cid.
std::shared_ptr<UserInfoEntity> messageRequestUser() {
    // A missing record and a record with an empty cid both come back as null, so callers need a
    // single test before they read user->cid.
    auto user = GlobalObj::userInfoEntity();
    return user && !user->cid.empty() ? user : nullptr;
}

ValueDictionary messageRequestParameters(const std::string& cid) {
    ValueDictionary params;
    RequestUtils::generalParametersEncapsulate(params, RequestUtils::getTimeString());
    params.set("cid", cid);
    // Without a session token the key is still sent, with an empty string as its value.
    params.set("token", KLAuth::token().value_or(""));
    return params;
}

// Builds what the three MessageGetControl requests have in common. Cache saving, validity, key and
// notification name differ between them, so each caller sets those before posting.
std::shared_ptr<DataControlRender> cacheFirstMessageRender(const char* path, HttpModelClass model, ValueDictionary params) {
    auto render = alloc<DataControlRender>()->initWithName(RequestUtils::getRequestUrl(path));
    render->setViewRequestModal(DataControlRender::RequestCacheFirst);
    render->setModelClass(std::move(model));
    render->setRequestParameters(std::move(params));
    return render;
}

void postMessageRequest(const std::shared_ptr<DataControlRender>& render) {
    // The descriptor travels as the notification's object. Observers run inside this call, so a
    // setter called after the post would come too late for them.
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
}

}  // namespace

std::shared_ptr<MessageGetControl> MessageGetControl::sharedConstant() {
    return platform::Singleton<MessageGetControl>::shared([] {
        auto control = alloc<MessageGetControl>();
        // Registering inside the factory ties the observer to the one creation of the instance.
        // Registered on each call to sharedConstant instead, it would repeat both requests once
        // per registration.
        NSNotificationCenter::defaultCenter()->addObserver(
            control, SEL("enterForegroundAction:", &MessageGetControl::enterForegroundAction),
            UIApplicationWillEnterForegroundNotification, nullptr);
        return control;
    });
}

void MessageGetControl::enterForegroundAction(std::shared_ptr<NSNotification>) {
    // A named local lives until the method returns, so both requests below are posted while it is
    // in scope. Written as an unnamed temporary it would be destroyed before the first of them.
    const RepeatedRequests::Background foreground(RepeatedRequests::Kind::Refresh);
    msgGetRequest(2);
    channelMsgGetRequest();
}

void MessageGetControl::msgGetRequest(long returnCheck) {
    auto user = messageRequestUser();
    if (!user) return;
    auto render = cacheFirstMessageRender("V3/Message/msgGet", HttpModelClass::of<MsgGet>(), messageRequestParameters(user->cid));
    // The helper made this a cache-first request, yet the reply is not to be kept, its validity is
    // zero and no cache key is set.
    render->setSaveCache(false);
    render->setCacheValidTime(0);
    // The width of long depends on the platform; the cast fixes the stored type at 64 bits, so a
    // reader of the value can count on it.
    render->setReturnCheckParameters(ValueDictionary{{kMessageReturnCheckKey, Value(static_cast<std::int64_t>(returnCheck))}});
    postMessageRequest(render);
}

void MessageGetControl::channelMsgGetRequest() {
    auto user = messageRequestUser();
    if (!user) return;
    // Uses the model class made by ChannelMsgGet itself instead of HttpModelClass::of, because
    // decoding this reply must also write its messages to the chat store. With the plain model
    // class the list would be decoded and nothing stored.
    auto render = cacheFirstMessageRender("V3/Channel/channelMsgGet", ChannelMsgGet::modelClass(), messageRequestParameters(user->cid));
    render->setSaveCache(false);
    render->setCacheValidTime(0);
    postMessageRequest(render);
}

void MessageGetControl::HomeFrameInfoGetRequest(bool refresh) {
    auto user = messageRequestUser();
    if (!user || (user->role != 1 && user->role != 2)) return;
    // The guard above leaves only 1 and 2, so a false value here means role 2. Path, model and
    // notification name all follow from this one flag and must stay in step.
    const bool passenger = user->role == 1;
    const char* path = passenger ? "V3/PassengerTrip/passengerHome" : "V3/DriverTrip/driverHome";
    auto render = cacheFirstMessageRender(path, passenger ? HttpModelClass::of<PassengerHome>() : HttpModelClass::of<DriverHome>(),
                                   messageRequestParameters(user->cid));
    render->setSaveCache(true);
    // A refresh changes the validity alone: the reply is still saved, and under the same key as an
    // ordinary request.
    render->setCacheValidTime(refresh ? 0 : 5);
    render->setNotificationName(std::string(passenger ? kPassengerHomeFrameNotification : kDriverHomeFrameNotification));
    // The cid alone: a key with the time stamp would never be found again.
    render->setRequestURLType(
        DataControlRender::generateGetURLWithOriginalURL(render->requestName(), ValueDictionary{{"cid", Value(user->cid)}}));
    postMessageRequest(render);
}


// A field with .key is read from that name in the reply, any other from its own name: "nickname"
// fills ChannelItemEntity::name, while "cid" fills cid.
KL_MODEL_DEFINE(MsgGet, KL_FIELD(msgList).key("list"))
KL_MODEL_DEFINE(ChannelMsgGet, KL_FIELD(msgList).key("list"))
KL_MODEL_DEFINE(ChannelMsgUnReadList, KL_FIELD(channelIdList).key("list"))
KL_MODEL_DEFINE(ChannelItemEntity, KL_FIELD(cid), KL_FIELD(name).key("nickname"), KL_FIELD(mpno),
                KL_FIELD(tripId).key("tripid"), KL_FIELD(fromAddress).key("startaddress"),
                KL_FIELD(toAddress).key("endaddress"), KL_FIELD(order), KL_FIELD(orderTime).key("time"), KL_FIELD(avatar),
                KL_FIELD(isVerify).key("isverify"), KL_FIELD(gender), KL_FIELD(role), KL_FIELD(isTwoWay).key("istwoway"),
                KL_FIELD(isVisible).key("isvisible"))
KL_MODEL_DEFINE(ChannelDetailEntity, KL_FIELD(_description).key("description"), KL_FIELD(name), KL_FIELD(setoutcount),
                KL_FIELD(membercount))
KL_MODEL_DEFINE(ChannelList, KL_FIELD(list), KL_FIELD(mytriplist), KL_FIELD(totalCount).key("totalcount"))
KL_MODEL_DEFINE(GroupSimpleEntity, KL_FIELD(groupId), KL_FIELD(driverId).key("driverid"), KL_FIELD(tripId).key("tripid"),
                KL_FIELD(groupName).key("groupname"), KL_FIELD(memberCount).key("membercount"),
                KL_FIELD(driverName).key("drivername"), KL_FIELD(groupStatus).key("groupstatus"),
                KL_FIELD(setoutStatus).key("setoutstatus"), KL_FIELD(groupLogo).key("grouplogo"))
KL_MODEL_DEFINE(GroupListByCid, KL_FIELD(groupList))
KL_MODEL_DEFINE(JoinGroup, KL_FIELD(groupSimpleEntity))
KL_MODEL_DEFINE(MemberEntity, KL_FIELD(cid), KL_FIELD(avatar), KL_FIELD(nickname), KL_FIELD(gender), KL_FIELD(isverify),
                KL_FIELD(carinfo), KL_FIELD(lastlogintime))
KL_MODEL_DEFINE(MemberEntityList, KL_FIELD(list), KL_FIELD(totalcount))
KL_MODEL_DEFINE(TakeAWordEntity, KL_FIELD(_id).key("id"), KL_FIELD(content), KL_FIELD(create_time))
KL_MODEL_DEFINE(MessageEntityList, KL_FIELD(list))

HttpModelClass ChannelMsgGet::modelClass() {
    // Decodes first and stores second. When fromDictionary fails, the null record goes back to the
    // caller with whatever error it reported, and the store is not touched.
    return HttpModelClass("ChannelMsgGet", [](const Json& reply, NSErrorPtr* error) -> std::shared_ptr<NSObject> {
        auto record = ChannelMsgGet::fromDictionary(reply, error);
        // The test is for presence, not for content: an empty list passes it and still runs the
        // batch, an absent one does not. The argument is a copy, so setMsgList can assign msgList
        // without reading from the list it overwrites.
        if (record && record->msgList) record->setMsgList(*record->msgList);
        return record;
    });
}

void ChannelMsgGet::setMsgList(std::vector<std::shared_ptr<MessageInfoEntity>> list) {
    msgList = list;
    auto user = GlobalObj::userInfoEntity();
    // The cid is read once, before the batch, and captured by value, so every row of a reply gets
    // the same msgKey prefix even if the current user changes meanwhile.
    const std::string cid = user ? user->cid : std::string();
    // The batch closure owns this vector through the shared pointer and does not depend on the
    // record staying alive. The message objects themselves are shared with msgList, so they should
    // not be altered after this point.
    auto messages = std::make_shared<std::vector<std::shared_ptr<MessageInfoEntity>>>(std::move(list));
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjects(
        [messages, cid](const std::shared_ptr<NSManagedObjectContext>& context) {
            for (const auto& message : *messages) {
                // A null entry is skipped and the rest of the list is still written.
                if (message) parserMessageInfoWithContext(*message, cid, context);
            }
        },
        [] {
            // Hops to the main queue whatever thread the completion runs on, so observers may
            // touch the interface directly.
            dispatch_async(dispatch_get_main_queue(), [] {
                NSNotificationCenter::defaultCenter()->postNotificationName(kChannelMessageReceiveNotification, nullptr);
            });
        },
        [](const NSErrorPtr& error) {
            platform::log::warn("channel messages were not stored: {}", error ? error->description() : std::string());
        });
}

void ChannelMsgGet::parserMessageInfoWithContext(const MessageInfoEntity& m, const std::string& currentCid,
                                                 const std::shared_ptr<NSManagedObjectContext>& context) {
    auto row = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(kMessageInfoEntityName, context);
    // A row that cannot be made drops this one message; the loop in setMsgList carries on with the
    // next.
    if (!row) return;
    // Nothing looks for an existing row with the same messageId, so a repeated message gets a
    // second row. unread, isVisible and sendStatus are not copied from the message and keep the
    // model's defaults.
    row->setValue("content", m.content);
    row->setValue("messageId", m.messageId);
    row->setValue("createTime", m.createTime);
    row->setValue("messageShowType", m.messageShowType);
    row->setValue("messageStyle", m.messageStyle);
    row->setValue("messageType", m.messageType);
    row->setValue("receiverId", m.receiverId);
    row->setValue("receiverLogo", m.receiverLogo);
    row->setValue("receiverGender", m.receiverGender);
    row->setValue("receiverName", m.receiverName);
    // Only the exact id "0" is replaced; "u7", for instance, is stored as it came.
    row->setValue("senderId", m.senderId == kChannelServerSenderId ? std::string(kChannelStoredSenderId) : m.senderId);
    row->setValue("senderLogo", m.senderLogo);
    row->setValue("senderGender", m.senderGender);
    row->setValue("senderName", m.senderName);
    row->setValue("responseValue", m.responseValue);
    row->setValue("responseType", m.responseType);
    row->setValue("responseName", m.responseName);
    row->setValue("title", m.title);
    row->setValue("senderRole", m.senderRole);
    row->setValue("receiverRole", m.receiverRole);
    row->setValue("otherResponseValue", m.otherResponseValue);
    row->setValue("otherResponseType", m.otherResponseType);
    row->setValue("otherResponseName", m.otherResponseName);
    row->setValue("mediaValue", m.mediaValue);
    row->setValue("mediaInfo", m.mediaInfo);
    // Built from the receiver, even when the current user is that receiver: for the user "me", a
    // message to "u9" gets "me_u9" and one to "me" gets "me_me".
    row->setValue("msgKey", currentCid + "_" + m.receiverId);
}

void ChannelMsgUnReadList::requestUnreadListWithNotificationName(const std::string& notificationName) {
    auto user = GlobalObj::userInfoEntity();
    if (!user || user->cid.empty() || user->token.empty()) return;
    ValueDictionary params;
    RequestUtils::generalParametersEncapsulate(params, RequestUtils::getTimeString());
    params.set("cid", user->cid);
    params.set("token", user->token);
    auto render = alloc<DataControlRender>()->initWithName(RequestUtils::getRequestUrl("V3/Channel/channelMsgUnRead"));
    render->setViewRequestModal(DataControlRender::RequestCacheFirst);
    render->setNotificationName(notificationName);
    render->setModelClass(HttpModelClass::of<ChannelMsgUnReadList>());
    // No validity is set here, which leaves the descriptor's own default of 0.
    render->setSaveCache(false);
    // The key must be built before the next statement moves params away; afterwards the dictionary
    // could no longer be relied on to hold the parameters.
    render->setRequestURLType(DataControlRender::generateGetURLWithOriginalURL(render->requestName(), params));
    render->setRequestParameters(std::move(params));
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
}
