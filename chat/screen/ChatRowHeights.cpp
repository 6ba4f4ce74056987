/*
 * Both queries go through entryFor, which finds or refreshes the message's entry before anything
 * is read from it; height then measures only when that left no height.
 */
#include "chat/screen/ChatRowHeights.h"

#include "chat/cells/ChatUtils+Date.h"
#include "chat/store/MessageInfoEntity.h"

ChatRowHeights::Entry& ChatRowHeights::entryFor(const std::shared_ptr<MessageInfoEntity>& message,
                                                const std::optional<std::string>& previousTime) {
    // The key is a bare address, so a hit alone does not prove the same message. Null must be
    // turned away before this call, since a new entry reads createTime.
    auto [it, added] = entries_.try_emplace(message.get());
    Entry& entry = it->second;
    // A new entry, a message that died and left its address to this one, or a new neighbour.
    if (added || entry.message.lock() != message || entry.previousTime != previousTime) {
        // Both flags are taken before the assignments below, which would make every message look
        // the same and keep an outdated height.
        const bool wasTagged = entry.tagged;
        const bool same = !added && entry.message.lock() == message;
        entry.message = message;
        entry.previousTime = previousTime;
        auto tag = ChatUtils_Date::getChatTimeTagWithPreviousTime(message->createTime, previousTime);
        entry.tagged = tag && !tag->empty();
        if (!same || entry.tagged != wasTagged) entry.height.reset();
    }
    return entry;
}

bool ChatRowHeights::tagged(const std::shared_ptr<MessageInfoEntity>& message, const std::optional<std::string>& previousTime) {
    if (!message) return false;
    return entryFor(message, previousTime).tagged;
}

CGFloat ChatRowHeights::height(const std::shared_ptr<MessageInfoEntity>& message, const std::optional<std::string>& previousTime) {
    if (!message) return 0;
    Entry& entry = entryFor(message, previousTime);
    if (!entry.height) {
        entry.height = measure_(*message, entry.tagged);
        ++measurements_;
    }
    return *entry.height;
}
