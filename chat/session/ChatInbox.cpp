/*
 * A thin front over the shared ChatReceivedReplies, holding no state here. A fetch's reply passes
 * on only its journal number, while messages handed over directly are first written as a journal
 * reply, so both end in the same take().
 */
#include "chat/session/ChatInbox.h"

#include "chat/session/ChatMessageEntity.h"
#include "chat/store/ChatReceivedJournal.h"
#include "platform/foundation/base/Singleton.h"

std::shared_ptr<ChatInbox> ChatInbox::shared() { return platform::Singleton<ChatInbox>::shared(); }

// Called for its side effect, opening the store; the returned context is not needed.
void ChatInbox::sessionStarted() { CoreDataManager_Chat::sharedChatContext(); }

void ChatInbox::receive(const KLChatSession& session, const std::vector<std::shared_ptr<ChatMessageEntity>>& messages) {
    std::vector<CoreDataManager_Chat::ReceivedChatMessage> arrived;
    arrived.reserve(messages.size());
    for (const auto& item : messages)
        if (item) arrived.push_back(item->receivedBy(session));
    // Comes before the empty check, so even a call without messages retries what waits, and older
    // replies resume before the new one.
    writePending();
    if (arrived.empty()) return;
    // On disk before anything else, then the same road as a fetch's reply.
    if (const std::uint64_t number = ChatReceivedJournal::writeReply(arrived)) ChatReceivedReplies::shared()->take(number);
}

void ChatInbox::expectReply(std::uint64_t number, const std::string& key) { ChatReceivedReplies::shared()->expect(number, key); }

void ChatInbox::abandonReply(std::uint64_t number) { ChatReceivedReplies::shared()->abandon(number); }

void ChatInbox::receiveReply(std::uint64_t number, ChatReceivedReplies::Heard heard) {
    writePending();
    ChatReceivedReplies::shared()->take(number, std::move(heard));
}

std::size_t ChatInbox::pendingCount(const std::string& key) const { return ChatReceivedReplies::shared()->pendingCount(key); }

void ChatInbox::writePending() { ChatReceivedReplies::shared()->resume(); }
