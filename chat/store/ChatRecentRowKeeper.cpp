// Each conversation's recent-chat row follows its newest stored message, whatever stored it (a
// fetch of an open chat, a reply a fetch left when the chat was left, the replies the last run
// left) and whoever is logged in when it is stored: the row is its owner's (the user whose cid
// leads the conversation's key), in that user's database, so a session that ended while its
// messages landed finds them listed at its next login. When the chat store says messages of a
// conversation were stored and the newest stored message came with them, the row takes its
// thumbnail and time at once, made when missing. A backlog's older batches, stored after its
// newest, leave the text as it is. Once a reply is all in, the row counts every stored message
// of the conversation still unread (a pushed text counted before may be among them).
//
// Written in the store's announcement, before the reply's files go: a run that ends after the
// rows are in and before the row is written leaves the files, and the next run's announcement
// writes it. The partner's details are the chat screen's to write (at its opening and leaving),
// or the messages tab's to ask for.

#include <memory>
#include <optional>
#include <string>

#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/KLRecentChat.h"
#include "chat/store/MessageBodies.h"
#include "chat/store/MessageInfo.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/managedstore/NSSortDescriptor.h"

namespace {

void keepRecentRowOfStored(const ValueDictionary& info) {
    const std::string key = info[kChatStoredKey].stringValue().value_or("");
    const std::string friendCid = info[kChatStoredFriendKey].stringValue().value_or("");
    if (friendCid.empty() || key.size() <= friendCid.size() + 1 || !key.ends_with("_" + friendCid) ||
        !info[kChatStoredLastIdKey].isNumber())
        return;
    const std::string owner = key.substr(0, key.size() - friendCid.size() - 1);
    auto context = CoreDataManager_Chat::sharedChatContext();
    // The conversation's newest row, read alone (one step of the index).
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyEntityName(key, kMessageInfoEntityName);
    request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", false),
                                 NSSortDescriptor::sortDescriptorWithKey("createTime", false)});
    request->setFetchLimit(1);
    auto rows = context->executeFetchRequest(*request);
    auto newest = rows && !rows->empty() ? std::dynamic_pointer_cast<MessageInfo>(rows->front()) : nullptr;
    if (!newest) return;
    KLRecentChatStored stored;
    stored.owner = owner;
    stored.keyPath = key;
    stored.friendCid = friendCid;
    if (newest->messageId() <= info[kChatStoredLastIdKey].integerValue()) {
        stored.lastReadMsg = newest->messageThumbnail(ChatBodies::kFriendPlaceBody).value_or("");
        stored.date = NSDate::dateWithTimeIntervalSince1970(NSString::doubleValue(newest->createTime()) / 1000.0);
    }
    // Counted once a reply is all in, not at each of a backlog's batches.
    if (!info[kChatStoredOlderToComeKey].boolValue()) {
        auto unread = CoreDataManager_Chat::fetchRequestByEntityNamePredicate(
            kMessageInfoEntityName, "msgKey = %@ and isVisible = 1 and unread = 1", {Value(key)});
        if (auto count = context->countForFetchRequest(*unread)) stored.unread = static_cast<std::int32_t>(*count);
    }
    if (!stored.lastReadMsg && !stored.unread) return;
    KLRecentChatManager::saveStoredMessages(stored);
}

// Listens from the store's opening on: nothing is stored before it.
class ChatRecentRowKeeper : public NSObject {
public:
    ChatRecentRowKeeper()
        : token_(NSNotificationCenter::defaultCenter()->addObserverForName(
              kChatMessagesStoredNotification, nullptr, nullptr,
              [](const std::shared_ptr<NSNotification>& note) {
                  if (note) keepRecentRowOfStored(note->userInfo());
              })) {}

private:
    std::shared_ptr<NSObject> token_;
};

[[maybe_unused]] const bool kRecentRowsKeptWhenTheStoreOpens = [] {
    CoreDataManager_Chat::storeOpenedHooks().add("ChatRecentRowKeeper", 0, [] { platform::Singleton<ChatRecentRowKeeper>::shared(); });
    return true;
}();

}  // namespace
