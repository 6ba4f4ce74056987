#include "chat/store/CoreDataManager+Chat.h"

#include <charconv>
#include <cstdio>

#include "chat/store/MessageInfo.h"
#include "chat/store/MessageInfoEntity.h"
#include "core/store/CoreDataManager.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObject.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/managedstore/NSSortDescriptor.h"

namespace {

// A message id as the chat screen keeps it (decimal digits); nullopt for anything else.
std::optional<std::int64_t> chatMessageIdOf(std::string_view text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

namespace CoreDataManager_Chat {

std::shared_ptr<CoreDataManager> sharedChatManager() {
    MessageInfo::registerChatModel();
    return CoreDataManager::shareInstanceWithFileName(kChatStoreFileName, kChatModelName);
}

std::shared_ptr<NSManagedObjectContext> sharedChatContext() {
    MessageInfo::registerChatModel();
    return CoreDataManager::shareContrextWithFileName(kChatStoreFileName, kChatModelName);
}

std::shared_ptr<NSFetchRequest> fetchRequestByEntityNamePredicate(const std::string& entityName, std::string_view format,
                                                                  const ValueArray& arguments) {
    auto request = NSFetchRequest::fetchRequestWithEntityName(entityName);
    request->setPredicateWithFormatArgumentArray(format, arguments);
    return request;
}

std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyEntityName(const std::string& key, const std::string& entityName) {
    return fetchRequestByEntityNamePredicate(entityName, "msgKey = %@", {Value(key)});
}

std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyCreateTime(const std::string& key, const std::string& createTime) {
    return fetchRequestByEntityNamePredicate(kMessageInfoEntityName, "msgKey = %@ and createTime = %@",
                                             {Value(key), Value(createTime)});
}

std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyLessOrEqualThanMessageIDSendStatus(const std::string& key,
                                                                                           std::int64_t messageId,
                                                                                           std::int64_t sendStatus) {
    return fetchRequestByEntityNamePredicate(kMessageInfoEntityName,
                                             "msgKey = %@ and messageId <= %@ and sendStatus = %@",
                                             {Value(key), Value(messageId), Value(sendStatus)});
}

std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(
    const std::string& key, const std::optional<std::string>& lastMsgID, bool isHistory,
    const std::optional<std::string>& /*beforeTime*/) {
    std::string format = "msgKey = %@ and isVisible = 1";
    ValueArray arguments{Value(key)};
    if (isHistory) {
        if (lastMsgID && *lastMsgID != "0") {
            if (auto bound = chatMessageIdOf(*lastMsgID)) {
                format += " and messageId < %@";
                arguments.push_back(Value(*bound));
            }
        }
    } else {
        format += " and unread = 1";
    }
    auto request = fetchRequestByEntityNamePredicate(kMessageInfoEntityName, format, arguments);
    request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", false),
                                 NSSortDescriptor::sortDescriptorWithKey("createTime", false)});
    request->setFetchLimit(kChatPageSize);
    return request;
}

std::int64_t lastMessageIdBySessionKey(const std::string& key) {
    auto request = fetchRequestBySessionKeyEntityName(key, kMessageInfoEntityName);
    request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", false)});
    request->setFetchLimit(1);
    auto rows = sharedChatContext()->executeFetchRequest(*request);
    if (!rows || rows->empty()) return 0;
    return rows->front()->get<std::int64_t>("messageId");
}

std::int64_t nextMessageIdBySessionKey(const std::string& key) { return lastMessageIdBySessionKey(key) + 1; }

void insertMessageCreateTime(const std::shared_ptr<MessageInfoEntity>& message, const std::string& createTime,
                             std::function<void(const std::shared_ptr<MessageInfo>& row, const NSErrorPtr& error)> done) {
    if (!message) return;
    message->createTime = createTime;
    auto stored = std::make_shared<std::shared_ptr<NSManagedObject>>();
    sharedChatManager()->insertObject(
        [message, stored](const std::shared_ptr<NSManagedObject>& row) {
            *stored = row;
            row->setValue("createTime", message->createTime);
            row->setValue("messageId", nextMessageIdBySessionKey(message->msgKey));
            row->setValue("receiverId", message->receiverId);
            row->setValue("messageShowType", message->messageShowType);
            row->setValue("messageStyle", message->messageStyle);
            row->setValue("messageType", message->messageType);
            row->setValue("senderId", message->senderId);
            row->setValue("senderName", message->senderName);
            row->setValue("senderLogo", message->senderLogo);
            row->setValue("senderRole", message->senderRole);
            row->setValue("senderGender", message->senderGender);
            row->setValue("msgKey", message->msgKey);
            row->setValue("content", message->content);
            row->setValue("mediaInfo", message->mediaInfo);
            row->setValue("unread", false);
            row->setValue("sendStatus", message->sendStatus);
        },
        kMessageInfoEntityName,
        [done, stored] {
            if (done) done(std::dynamic_pointer_cast<MessageInfo>(*stored), nullptr);
        },
        [done](const NSErrorPtr& error) {
            if (done) done(nullptr, error);
        });
}

void deleteLocalMsgWithSessionKey(const std::string& key, std::function<void()> success,
                                  std::function<void(const NSErrorPtr& error)> failed) {
    sharedChatManager()->deleteObject(fetchRequestBySessionKeyEntityName(key, kMessageInfoEntityName),
                                      [success] { if (success) success(); },
                                      [failed](const NSErrorPtr& error) { if (failed) failed(error); });
}

std::string millisecondsText(double secondsSince1970) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", secondsSince1970 * 1000.0);
    return text;
}

std::optional<std::string> millisecondsFromServerTime(std::string_view stamp) {
    if (stamp.size() != 14) return std::nullopt;
    auto date = platform::dateFromString(stamp, "yyyyMMddHHmmss");
    if (!date) return std::nullopt;
    return millisecondsText(date->timeIntervalSince1970());
}

}  // namespace CoreDataManager_Chat
