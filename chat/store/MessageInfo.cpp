/*
 * Declares the chat store's data model in code and derives a one-line summary from a stored row.
 * The model's builder is handed to the registry under kChatModelName, so registerChatModel has to
 * run before that name is looked up. The summary is chosen by the row's style and reads place,
 * trip and link bodies through ChatBodies. Attribute names here are the same strings the row's
 * accessors and MessageInfoEntity pass to get, so a rename has to be made in all of them.
 */
#include "chat/store/MessageInfo.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "chat/store/MessageBodies.h"
#include "chat/store/MessageInfoEntity.h"
#include "core/util/ApplicationUtils.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"

KELO_CLASS(MessageInfo) {}

namespace {

std::shared_ptr<NSManagedObjectModel> makeChatModel() {
    auto entity = NSEntityDescription::entityWithName(kMessageInfoEntityName, "MessageInfo");
    for (const char* name : {"messageId", "messageShowType", "messageStyle", "messageType", "receiverGender",
                             "receiverRole", "senderGender", "senderRole", "responseType", "otherResponseType"}) {
        entity->addAttribute(name, NSInteger64AttributeType);
    }
    for (const char* name : {"msgKey", "content", "createTime", "receiverId", "receiverName", "receiverLogo", "senderId",
                             "senderName", "senderLogo", "title", "responseValue", "responseName",
                             "otherResponseValue", "otherResponseName", "mediaValue", "mediaInfo"}) {
        entity->addAttribute(name, NSStringAttributeType);
    }
    // A row written without these three is visible, not unread and in state KLChatSendStatusSent
    // (0). Both flags are Boolean in the store, though unread() reads its flag as an integer.
    entity->addAttribute("unread", NSBooleanAttributeType, Value(false))
        .addAttribute("isVisible", NSBooleanAttributeType, Value(true))
        .addAttribute("sendStatus", NSInteger64AttributeType, Value(std::int64_t{0}))
        .addIndex({"msgKey", "messageId"});
    // The older layer's recent contacts; nothing writes them.
    auto contacts = NSEntityDescription::entityWithName("RecentContactInfo", "RecentContactInfo");
    for (const char* name : {"content", "createTime", "logo", "msgKey", "otherId", "title"})
        contacts->addAttribute(name, NSStringAttributeType);
    for (const char* name : {"isNew", "messageShowType", "visible", "otherGenger"})
        contacts->addAttribute(name, NSInteger64AttributeType);
    // A conversation asked to be deleted whose rows may not all be gone yet.
    auto deletions = NSEntityDescription::entityWithName(kConversationDeletionEntityName);
    deletions->addAttribute("msgKey", NSStringAttributeType);
    auto model = std::make_shared<NSManagedObjectModel>();
    model->addEntity(entity);
    model->addEntity(contacts);
    model->addEntity(deletions);
    return model;
}

}  // namespace

void MessageInfo::registerChatModel() {
    static std::once_flag once;
    // Concurrent first callers wait here until the registration has finished, so each returns with
    // the model registered.
    std::call_once(once, [] { NSManagedObjectModel::registerModelNamed(kChatModelName, makeChatModel); });
}

std::optional<std::string> MessageInfo::messageThumbnail(const ChatBodies::PlaceBodyFormat& place) const {
    switch (messageStyle()) {
        case KLChatMessageStyleText:
        case KLChatMessageStyleTip: return content();
        case KLChatMessageStylePlace: {
            auto point = ChatBodies::placePoint(mediaInfo(), place);
            std::string address = point ? point->short_address() : std::string();
            // In the ride format {"shortaddress":"","address":"Xidan"} gives "[分享位置：Xidan]"; with
            // both addresses empty the brackets stay with nothing after the colon.
            if (address.empty() && point) address = point->address();
            return "[分享位置：" + address + "]";
        }
        case KLChatMessageStyleVideo: return std::string("[视频]");
        case KLChatMessageStyleImage: return std::string("[图片]");
        case KLChatMessageStyleTripCard: {
            auto body = ChatBodies::bodyObject(mediaInfo());
            std::string start;
            if (body && body->is_object()) {
                auto it = body->find("plan_start_time");
                // A start time that is not a string leaves `start` empty, and the formatter below
                // then gets an empty text.
                if (it != body->end() && it->is_string()) start = it->get<std::string>();
            }
            return "[发送订单：" + ApplicationUtils::staticDateFormatWithTimeString(start) + "出发]";
        }
        case KLChatMessageStyleLink: {
            // A link keeps its body in `content`, while places and trips keep theirs in
            // `mediaInfo`.
            auto body = ChatBodies::bodyObject(content());
            if (body && body->is_object()) {
                auto it = body->find("content");
                if (it != body->end() && it->is_string()) return it->get<std::string>();
            }
            // Empty rather than nullopt: the style is known, only its body gave no text.
            return std::string();
        }
        default: return std::nullopt;
    }
}
