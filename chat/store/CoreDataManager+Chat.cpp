#include "chat/store/CoreDataManager+Chat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "chat/store/ChatReceivedJournal.h"
#include "chat/store/MessageInfo.h"
#include "chat/store/MessageInfoEntity.h"
#include "core/store/CoreDataManager.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/services/managedstore/NSEntityDescription.h"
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

// Whether this process has looked for sends the last run left unfinished; forgotten with
// the singletons (a relaunch).
class ChatStoreOpening : public NSObject {
public:
    bool checked = false;
};

void logChatStoreProblem(const NSErrorPtr& error) {
    platform::logProblem("访问数据库错误 " + (error ? error->description() : std::string()));
}

// Rows of a conversation deleted per transaction: a step's memory and its hold on the store's
// write lock stay small however long the conversation is.
constexpr std::size_t kDeleteStep = 2000;

// Deletes the conversation's rows on the store's writer, in the store's order of operations,
// without making an object of them: up to its highest id when the work starts, in steps of
// kDeleteStep transactions along the (msgKey, messageId) index. The rows of that highest id go
// last, with the conversation's deletion record, in one save: a run that ends before it leaves
// the record, and the next run deletes the rest. A row written meanwhile past the store's order
// (a message sent on the main thread) takes an id above that highest one and stays. The main
// context's objects of the rows deleted then leave it.
void queueConversationDeletion(const std::string& key, std::function<void()> success,
                               std::function<void(const NSErrorPtr& error)> failed) {
    auto refusal = std::make_shared<NSErrorPtr>();
    auto finish = [success = std::move(success), failed = std::move(failed), refusal](const NSErrorPtr& error) {
        CoreDataManager_Chat::sharedChatContext()->refreshAllObjects();
        const NSErrorPtr why = *refusal ? *refusal : error;
        if (!why) {
            if (success) success();
            return;
        }
        logChatStoreProblem(why);
        if (failed) failed(why);
    };
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjectsInBackground(
        [key, refusal](const std::shared_ptr<NSManagedObjectContext>& context) {
            const std::int64_t highest = CoreDataManager_Chat::lastMessageIdBySessionKey(key, context);
            auto step = CoreDataManager_Chat::fetchRequestByEntityNamePredicate(kMessageInfoEntityName, "msgKey = %@ and messageId < %@",
                                                                                {Value(key), Value(highest)});
            step->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", true)});
            step->setFetchLimit(kDeleteStep);
            for (;;) {
                auto deleted = context->executeBatchDelete(*step, refusal.get());
                if (!deleted) return;
                if (*deleted < kDeleteStep) break;
            }
            for (const auto& request :
                 {CoreDataManager_Chat::fetchRequestByEntityNamePredicate(
                      kMessageInfoEntityName, "msgKey = %@ and (messageId <= %@ or messageId = nil)", {Value(key), Value(highest)}),
                  CoreDataManager_Chat::fetchRequestByEntityNamePredicate(kConversationDeletionEntityName, "msgKey = %@", {Value(key)})}) {
                auto rows = context->executeFetchRequest(*request, refusal.get());
                if (!rows) {
                    context->rollback();
                    return;
                }
                for (const auto& row : *rows) context->deleteObject(row);
            }
        },
        [finish] { finish(nullptr); }, finish);
}

// What the last run left unfinished, once per process when the store opens: received messages
// it did not store go in first (their ids were taken then); conversations it was deleting lose
// the rest of their rows; rows still queued or sending were cut off, and nothing will finish
// them now.
void finishLastRun() {
    auto opening = platform::Singleton<ChatStoreOpening>::shared();
    if (opening->checked || !NSThread::isMainThread()) return;
    opening->checked = true;
    auto context = CoreDataManager::shareContrextWithFileName(kChatStoreFileName, kChatModelName);
    ChatReceivedJournal::replay(context);
    // Replies the last run left are stored in batches off the main thread, after the first
    // frame; until then their ids stay taken.
    ChatReceivedJournal::keepLeftIds();
    if (auto deleting = context->executeFetchRequest(*NSFetchRequest::fetchRequestWithEntityName(kConversationDeletionEntityName))) {
        std::set<std::string> keys;
        for (const auto& row : *deleting) keys.insert(row->get<std::string>("msgKey"));
        for (const auto& key : keys) queueConversationDeletion(key, nullptr, nullptr);
    }
    CoreDataManager_Chat::storeOpenedHooks().run();
    auto request = NSFetchRequest::fetchRequestWithEntityName(kMessageInfoEntityName);
    request->setPredicateWithFormatArgumentArray("sendStatus = %@ or sendStatus = %@",
                                                 {Value(std::int64_t{KLChatSendStatusQueued}),
                                                  Value(std::int64_t{KLChatSendStatusSending})});
    NSErrorPtr error;
    auto rows = context->executeFetchRequest(*request, &error);
    if (!rows) return;
    for (const auto& row : *rows) row->setValue("sendStatus", std::int64_t{KLChatSendStatusFailed});
    if (!rows->empty() && !context->save(&error)) {
        context->rollback();
        logChatStoreProblem(error);
    }
}

// The fields every writer of a sent message sets, from the message.
void fillSentRow(const std::shared_ptr<NSManagedObject>& row, const MessageInfoEntity& message) {
    row->setValue("createTime", message.createTime);
    row->setValue("receiverId", message.receiverId);
    row->setValue("messageShowType", message.messageShowType);
    row->setValue("messageStyle", message.messageStyle);
    row->setValue("messageType", message.messageType);
    row->setValue("senderId", message.senderId);
    row->setValue("senderName", message.senderName);
    row->setValue("senderLogo", message.senderLogo);
    row->setValue("senderRole", message.senderRole);
    row->setValue("senderGender", message.senderGender);
    row->setValue("msgKey", message.msgKey);
    row->setValue("content", message.content);
    row->setValue("mediaInfo", message.mediaInfo);
    row->setValue("unread", false);
    row->setValue("sendStatus", message.sendStatus);
}

// Held by the writers that read a conversation's highest id and save the next ones outside
// the store's queue order: the main thread's own send, and a received batch off the main thread.
std::mutex& messageIdLock() {
    static std::mutex lock;
    return lock;
}

// Per conversation, the highest id taken for received messages not stored yet: above what the
// store holds until they are in it.
class ReceivedIdsTaken : public NSObject {
public:
    std::mutex lock;
    std::map<std::string, std::int64_t, std::less<>> highest;
};

// The highest taken id of the conversation above `stored`, or `stored`; a mark the store has
// caught up with goes.
std::int64_t aboveTakenIds(const std::string& key, std::int64_t stored) {
    auto taken = platform::Singleton<ReceivedIdsTaken>::shared();
    std::lock_guard lock(taken->lock);
    auto found = taken->highest.find(key);
    if (found == taken->highest.end()) return stored;
    if (found->second > stored) return found->second;
    taken->highest.erase(found);
    return stored;
}

void markIdsTaken(const std::string& key, std::int64_t id) {
    auto taken = platform::Singleton<ReceivedIdsTaken>::shared();
    std::lock_guard lock(taken->lock);
    auto& highest = taken->highest[key];
    highest = std::max(highest, id);
}

using RowDone = std::function<void(const std::shared_ptr<MessageInfo>& row, const NSErrorPtr& error)>;

// The outcome blocks of a writer: `done` hears the row it wrote, or nullptr and the error.
CoreDataManager::SuccessBlock rowWritten(RowDone done, std::shared_ptr<std::shared_ptr<NSManagedObject>> stored) {
    return [done, stored] {
        if (done) done(std::dynamic_pointer_cast<MessageInfo>(*stored), nullptr);
    };
}
CoreDataManager::FailureBlock rowRefused(RowDone done) {
    return [done](const NSErrorPtr& error) {
        if (done) done(nullptr, error);
    };
}

// The stored row of a message still on its way.
std::shared_ptr<NSFetchRequest> outgoingRowRequest(const MessageInfoEntity& message) {
    auto request = NSFetchRequest::fetchRequestWithEntityName(kMessageInfoEntityName);
    request->setPredicateWithFormatArgumentArray("msgKey = %@ and messageId = %@ and sendStatus = %@",
                                                 {Value(message.msgKey), Value(message.messageId),
                                                  Value(std::int64_t{KLChatSendStatusSending})});
    return request;
}

}  // namespace

namespace CoreDataManager_Chat {

std::shared_ptr<CoreDataManager> sharedChatManager() {
    MessageInfo::registerChatModel();
    auto manager = CoreDataManager::shareInstanceWithFileName(kChatStoreFileName, kChatModelName);
    finishLastRun();
    return manager;
}

platform::HookList<>& storeOpenedHooks() {
    static auto* hooks = new platform::HookList<>();
    return *hooks;
}

std::shared_ptr<NSManagedObjectContext> sharedChatContext() {
    MessageInfo::registerChatModel();
    auto context = CoreDataManager::shareContrextWithFileName(kChatStoreFileName, kChatModelName);
    finishLastRun();
    return context;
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

std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyAfterMsgID(const std::string& key, std::int64_t messageId) {
    auto request = fetchRequestByEntityNamePredicate(kMessageInfoEntityName, "msgKey = %@ and isVisible = 1 and messageId > %@",
                                                     {Value(key), Value(messageId)});
    request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", true),
                                 NSSortDescriptor::sortDescriptorWithKey("createTime", true)});
    request->setFetchLimit(kChatPageSize);
    return request;
}

std::int64_t lastMessageIdBySessionKey(const std::string& key) { return lastMessageIdBySessionKey(key, sharedChatContext()); }

std::int64_t lastMessageIdBySessionKey(const std::string& key, const std::shared_ptr<NSManagedObjectContext>& context) {
    auto request = fetchRequestBySessionKeyEntityName(key, kMessageInfoEntityName);
    request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", false)});
    request->setFetchLimit(1);
    auto rows = context->executeFetchRequest(*request);
    const std::int64_t stored = rows && !rows->empty() ? rows->front()->get<std::int64_t>("messageId") : 0;
    return aboveTakenIds(key, stored);
}

void takeReceivedMessageIds(std::vector<ReceivedChatMessage>& messages) {
    // Under the lock of the other writers that take ids outside the store's queue order.
    std::lock_guard lock(messageIdLock());
    std::map<std::string, std::int64_t, std::less<>> next;
    for (auto& m : messages) {
        auto found = next.find(m.msgKey);
        if (found == next.end()) found = next.emplace(m.msgKey, lastMessageIdBySessionKey(m.msgKey) + 1).first;
        m.messageId = found->second++;
    }
    for (const auto& [key, following] : next) markIdsTaken(key, following - 1);
}

void keepReceivedMessageIds(const std::vector<ReceivedChatMessage>& messages) {
    for (const auto& m : messages)
        if (m.messageId > 0) markIdsTaken(m.msgKey, m.messageId);
}

void keepReceivedMessageIds(const std::string& key, std::int64_t highest) {
    if (highest > 0) markIdsTaken(key, highest);
}

std::int64_t takeReceivedMessageIds(const std::string& key, std::uint64_t count) {
    std::lock_guard lock(messageIdLock());
    const std::int64_t first = lastMessageIdBySessionKey(key) + 1;
    if (count > 0) markIdsTaken(key, first + static_cast<std::int64_t>(count) - 1);
    return first;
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
            row->setValue("messageId", nextMessageIdBySessionKey(message->msgKey));
            fillSentRow(row, *message);
        },
        kMessageInfoEntityName, rowWritten(done, stored), rowRefused(done));
}

bool storeOutgoingMessage(const std::shared_ptr<MessageInfoEntity>& message, NSErrorPtr* error) {
    if (!message) return false;
    auto context = sharedChatContext();
    // A received batch written meanwhile off the main thread would take the same id.
    std::lock_guard lock(messageIdLock());
    NSErrorPtr failure;
    auto row = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(kMessageInfoEntityName, context,
                                                                                         &failure);
    if (row) {
        // Fresh, and never below an id the message already holds in a list.
        const std::int64_t id = std::max(nextMessageIdBySessionKey(message->msgKey), message->messageId);
        fillSentRow(row, *message);
        row->setValue("messageId", id);
        row->setValue("sendStatus", std::int64_t{KLChatSendStatusSending});
        if (context->save(&failure)) {
            message->messageId = id;
            return true;
        }
        context->rollback();
    }
    logChatStoreProblem(failure);
    if (error) *error = failure;
    return false;
}

void finishOutgoingMessage(const std::shared_ptr<MessageInfoEntity>& message, const std::string& createTime,
                           std::function<void(const std::shared_ptr<MessageInfo>& row, const NSErrorPtr& error)> done) {
    if (!message) return;
    message->createTime = createTime;
    auto stored = std::make_shared<std::shared_ptr<NSManagedObject>>();
    sharedChatManager()->insertBatchObjects(
        [message, stored](const std::shared_ptr<NSManagedObjectContext>& context) {
            auto rows = context->executeFetchRequest(*outgoingRowRequest(*message));
            if (rows && !rows->empty()) {
                *stored = rows->front();
                (*stored)->setValue("createTime", message->createTime);
                (*stored)->setValue("sendStatus", message->sendStatus);
                return;
            }
            // Not stored before it left (the store refused it then): written now.
            *stored = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(kMessageInfoEntityName,
                                                                                                 context);
            if (!*stored) return;
            (*stored)->setValue("messageId", nextMessageIdBySessionKey(message->msgKey));
            fillSentRow(*stored, *message);
        },
        rowWritten(done, stored), rowRefused(done));
}

void removeOutgoingMessage(const std::shared_ptr<MessageInfoEntity>& message) {
    if (!message) return;
    sharedChatManager()->deleteObject(outgoingRowRequest(*message), nullptr, logChatStoreProblem);
}

std::optional<std::vector<ValueDictionary>> missingReceivedRows(const std::shared_ptr<NSManagedObjectContext>& context,
                                                        const std::vector<ReceivedChatMessage>& messages) {
    // Each conversation's ids of the file lie in one range that no other message takes.
    std::map<std::string_view, std::pair<std::int64_t, std::int64_t>> ranges;
    for (const auto& m : messages) {
        auto [at, added] = ranges.try_emplace(m.msgKey, m.messageId, m.messageId);
        if (!added) at->second = {std::min(at->second.first, m.messageId), std::max(at->second.second, m.messageId)};
    }
    std::set<std::pair<std::string, std::int64_t>> stored;
    for (const auto& [key, range] : ranges) {
        auto request = NSFetchRequest::fetchRequestWithEntityName(kMessageInfoEntityName);
        request->setPredicateWithFormatArgumentArray("msgKey = %@ and messageId >= %@ and messageId <= %@",
                                                     {Value(std::string(key)), Value(range.first), Value(range.second)});
        auto rows = context->executeFetchRequest(*request);
        if (!rows) return std::nullopt;
        for (const auto& row : *rows) stored.emplace(std::string(key), row->get<std::int64_t>("messageId"));
    }
    std::vector<ValueDictionary> rows;
    for (const auto& m : messages)
        if (stored.insert({m.msgKey, m.messageId}).second) rows.push_back(receivedRowValues(m, m.messageId));
    return rows;
}


ValueDictionary receivedRowValues(const ReceivedChatMessage& message, std::int64_t messageId) {
    const bool body = message.msgType == KLChatMessageStylePlace || message.msgType == KLChatMessageStyleTripCard;
    // A message without a time it can be shown under takes the moment it is stored, kept with it.
    auto createTime = millisecondsFromServerTime(message.timestamp);
    if (!createTime) createTime = millisecondsText(platform::Clock::wallTime());
    return ValueDictionary{{body ? "mediaInfo" : "content", Value(message.message)},
                           {"createTime", Value(*createTime)},
                           {"senderId", Value(message.senderId)},
                           {"senderGender", Value(message.senderGender)},
                           {"messageId", Value(messageId)},
                           {"msgKey", Value(message.msgKey)},
                           {"messageShowType", Value(std::int64_t{1})},
                           {"messageStyle", Value(message.msgType)},
                           {"messageType", Value(std::int64_t{1})},
                           {"isVisible", Value(true)},
                           {"unread", Value(true)},
                           {"sendStatus", Value(std::int64_t{KLChatSendStatusSent})}};
}

void fillReceivedRow(const std::shared_ptr<NSManagedObject>& row, const ReceivedChatMessage& message, std::int64_t messageId) {
    for (const auto& [key, value] : receivedRowValues(message, messageId))
        row->setValue(key, value);
}

namespace {

// A received batch with its ids: the rows of one step, then (maybe) the rest.
struct ReceivedBatch {
    std::shared_ptr<const std::vector<ReceivedChatMessage>> messages;
    std::vector<std::int64_t> ids;
    std::vector<std::size_t> firstStep;
    std::vector<std::size_t> secondStep;
};

// Writes the rows at `indices` straight into the store, in one transaction: no object per message.
void insertReceivedRows(const std::shared_ptr<NSManagedObjectContext>& context, const ReceivedBatch& batch,
                        const std::vector<std::size_t>& indices, NSErrorPtr* refusal) {
    std::vector<ValueDictionary> rows;
    rows.reserve(indices.size());
    for (std::size_t i : indices) rows.push_back(receivedRowValues((*batch.messages)[i], batch.ids[i]));
    NSErrorPtr error;
    if (!context->executeBatchInsert(kMessageInfoEntityName, rows, &error)) *refusal = error;
}

void writeSecondStep(std::shared_ptr<ReceivedBatch> batch, std::function<void(const ReceivedWriteStep& step)> done) {
    auto refusal = std::make_shared<NSErrorPtr>();
    auto finish = [batch, done, refusal](const NSErrorPtr& error) {
        ReceivedWriteStep step;
        step.error = *refusal ? *refusal : error;
        if (!step.error) {
            step.stored = batch->secondStep;
        } else {
            step.reserved.assign(batch->ids.size(), 0);
            for (std::size_t i : batch->secondStep) step.reserved[i] = batch->ids[i];
        }
        if (done) done(step);
    };
    sharedChatManager()->insertBatchObjectsInBackground(
        // Its ids were taken with the first step's, below them.
        [batch, refusal](const std::shared_ptr<NSManagedObjectContext>& context) {
            insertReceivedRows(context, *batch, batch->secondStep, refusal.get());
        },
        [finish] { finish(nullptr); }, finish);
}

}  // namespace

void storeReceivedMessages(std::vector<ReceivedChatMessage> messages, std::function<void(const ReceivedWriteStep& step)> done) {
    storeReceivedMessages(std::make_shared<const std::vector<ReceivedChatMessage>>(std::move(messages)), std::move(done));
}

void storeReceivedMessages(std::shared_ptr<const std::vector<ReceivedChatMessage>> messages,
                           std::function<void(const ReceivedWriteStep& step)> done) {
    auto batch = std::make_shared<ReceivedBatch>();
    batch->messages = messages ? std::move(messages) : std::make_shared<const std::vector<ReceivedChatMessage>>();
    auto refusal = std::make_shared<NSErrorPtr>();
    auto finish = [batch, done, refusal](const NSErrorPtr& error) {
        ReceivedWriteStep step;
        step.error = *refusal ? *refusal : error;
        step.last = step.error || batch->secondStep.empty();
        if (!step.error) step.stored = batch->firstStep;
        if (done) done(step);
        if (!step.last) writeSecondStep(batch, done);
    };
    sharedChatManager()->insertBatchObjectsInBackground(
        [batch, refusal](const std::shared_ptr<NSManagedObjectContext>& context) {
            // The ids are read and taken in one step with the main thread's own writer.
            std::lock_guard lock(messageIdLock());
            const auto& list = *batch->messages;
            // Each conversation's rows, in the batch's order.
            std::map<std::string_view, std::vector<std::size_t>> byConversation;
            for (std::size_t i = 0; i < list.size(); ++i) byConversation[list[i].msgKey].push_back(i);
            // The next id of each conversation, read once per conversation of the batch.
            batch->ids.assign(list.size(), 0);
            std::vector<bool> first(list.size(), true);
            for (const auto& [key, indices] : byConversation) {
                std::int64_t next = lastMessageIdBySessionKey(std::string(key), context) + 1;
                for (std::size_t i : indices) batch->ids[i] = list[i].messageId > 0 ? list[i].messageId : next++;
                if (indices.size() > kReceivedNewestFirst)
                    for (std::size_t k = 0; k + kReceivedNewestFirst < indices.size(); ++k) first[indices[k]] = false;
            }
            for (std::size_t i = 0; i < list.size(); ++i) (first[i] ? batch->firstStep : batch->secondStep).push_back(i);
            insertReceivedRows(context, *batch, batch->firstStep, refusal.get());
        },
        [finish] { finish(nullptr); }, finish);
}

void storeReceivedRows(std::shared_ptr<const std::vector<ReceivedChatMessage>> batch, bool mayBeStored, bool synced,
                       std::function<void(const NSErrorPtr& error, std::size_t written)> done) {
    auto refusal = std::make_shared<NSErrorPtr>();
    auto written = std::make_shared<std::size_t>(0);
    auto finish = [done, refusal, written](const NSErrorPtr& error) {
        if (done) done(*refusal ? *refusal : error, *refusal || error ? 0 : *written);
    };
    sharedChatManager()->insertBatchObjectsInBackground(
        [batch, mayBeStored, synced, refusal, written](const std::shared_ptr<NSManagedObjectContext>& context) {
            std::optional<std::vector<ValueDictionary>> rows;
            if (mayBeStored) {
                rows = missingReceivedRows(context, *batch);
            } else {
                rows.emplace();
                rows->reserve(batch->size());
                for (const auto& m : *batch) rows->push_back(receivedRowValues(m, m.messageId));
            }
            if (!rows) {
                *refusal = NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadUnknownError, "the store cannot be read");
                return;
            }
            NSErrorPtr error;
            // With no rows left to write, synced still makes the earlier ones durable.
            if ((synced || !rows->empty()) && !context->executeBatchInsert(kMessageInfoEntityName, *rows, &error, synced))
                *refusal = error;
            *written = rows->size();
        },
        [finish] { finish(nullptr); }, finish);
}

void deleteLocalMsgWithSessionKey(const std::string& key, std::function<void()> success,
                                  std::function<void(const NSErrorPtr& error)> failed) {
    // Recorded at once, before the rows go: a run that ends first leaves them to the next.
    NSErrorPtr error;
    if (!sharedChatContext()->executeBatchInsert(kConversationDeletionEntityName, {ValueDictionary{{"msgKey", Value(key)}}}, &error))
        logChatStoreProblem(error);
    queueConversationDeletion(key, std::move(success), std::move(failed));
}

std::string millisecondsText(double secondsSince1970) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", secondsSince1970 * 1000.0);
    return text;
}

std::optional<std::string> millisecondsFromServerTime(std::string_view stamp) {
    if (stamp.size() != 14) return std::nullopt;
    auto whole = [stamp]() -> std::optional<std::string> {
        auto date = platform::dateFromString(stamp, "yyyyMMddHHmmss");
        if (!date) return std::nullopt;
        return millisecondsText(date->timeIntervalSince1970());
    };
    // A reply of thousands of messages spans a few hours: the formatter, which knows the
    // zone's rules, reads each hour once and the minutes and seconds are added here. Anything
    // but plain digits in range goes to the formatter whole, as before.
    const bool digits = std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int minute = digits ? (stamp[10] - '0') * 10 + (stamp[11] - '0') : 99;
    const int second = digits ? (stamp[12] - '0') * 10 + (stamp[13] - '0') : 99;
    if (minute > 59 || second > 59) return whole();
    // Per thread: the received batches are read off the main thread. A reply spans a few
    // hours, so a small ring in the thread's own storage holds them; it takes no more of the
    // heap (the zone's name aside) however many days of hours the app reads. An empty start: an hour the formatter
    // refuses, or whose offset changes within it (some zones move at :30 or :45), so that adding
    // minutes to its start would not give the formatter's answer.
    struct HourStart {
        std::array<char, 10> hour{};
        bool known = false;
        std::optional<double> start;
    };
    thread_local struct {
        std::string zone;
        std::array<HourStart, 16> slots;
        std::size_t next = 0;
    } hours;
    const std::string& zone = platform::settings().timeZoneName;
    if (hours.zone != zone) {
        hours.zone = zone;
        hours.slots = {};
    }
    const std::string_view hour = stamp.substr(0, 10);
    auto found = std::find_if(hours.slots.begin(), hours.slots.end(), [hour](const HourStart& slot) {
        return slot.known && std::string_view(slot.hour.data(), slot.hour.size()) == hour;
    });
    if (found == hours.slots.end()) {
        found = hours.slots.begin() + static_cast<std::ptrdiff_t>(hours.next);
        hours.next = (hours.next + 1) % hours.slots.size();
        const std::string text(hour);
        auto start = platform::dateFromString(text + "0000", "yyyyMMddHHmmss");
        auto last = platform::dateFromString(text + "5959", "yyyyMMddHHmmss");
        std::optional<double> uniform;
        if (start && last && last->timeIntervalSince1970() - start->timeIntervalSince1970() == 59 * 60 + 59)
            uniform = start->timeIntervalSince1970();
        std::copy(hour.begin(), hour.end(), found->hour.begin());
        found->known = true;
        found->start = uniform;
    }
    if (!found->start) return whole();
    return millisecondsText(*found->start + minute * 60 + second);
}

}  // namespace CoreDataManager_Chat
