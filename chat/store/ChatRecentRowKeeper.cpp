// Each conversation's recent-chat row follows its newest stored message, whatever stored it (a
// fetch of an open chat, a reply a fetch left when the chat was left, the replies the last run
// left) and whichever way the app ends afterwards: when the chat store says messages of the
// logged-in user's conversation were stored and the newest stored message came with them, the
// row takes its thumbnail and time at once (KLRecentChatManager::saveNewestStoredMessage), made
// when missing. A backlog's older batches, stored after its newest, leave the row as it is.
//
// Written in the store's announcement, before the reply's files go: a run that ends after the
// rows are in and before the row is written leaves the files, and the next run's announcement
// writes it. The partner's details are the chat screen's to write (at its opening and leaving),
// or the messages tab's to ask for.

#include <memory>
#include <string>

#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/KLRecentChat.h"
#include "chat/store/MessageBodies.h"
#include "chat/store/MessageInfo.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/managedstore/NSSortDescriptor.h"

namespace {

void keepRecentRowOfStored(const ValueDictionary& info) {
    const std::string user = KLAuth::userCid().value_or("");
    const std::string key = info[kChatStoredKey].stringValue().value_or("");
    // Only the logged-in user's conversations have rows in that user's database.
    if (user.empty() || key.size() <= user.size() + 1 || !key.starts_with(user + "_") || !info[kChatStoredLastIdKey].isNumber())
        return;
    const std::string friendCid = key.substr(user.size() + 1);
    // The conversation's newest row, read alone (one step of the index).
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyEntityName(key, kMessageInfoEntityName);
    request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", false),
                                 NSSortDescriptor::sortDescriptorWithKey("createTime", false)});
    request->setFetchLimit(1);
    auto rows = CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(*request);
    auto newest = rows && !rows->empty() ? std::dynamic_pointer_cast<MessageInfo>(rows->front()) : nullptr;
    if (!newest || newest->messageId() > info[kChatStoredLastIdKey].integerValue()) return;
    KLRecentChatManager::saveNewestStoredMessage(
        key, friendCid, newest->messageThumbnail(ChatBodies::kFriendPlaceBody).value_or(""),
        NSDate::dateWithTimeIntervalSince1970(NSString::doubleValue(newest->createTime()) / 1000.0));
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
