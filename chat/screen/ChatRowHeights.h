#pragma once
// The chat list's row heights, kept per message: a message is measured once, the first time
// the table asks its row, and again only when its time tag comes or goes (the message before
// it changed). Whether a row has a tag is kept with the height, so asking the heights of the
// whole list costs a look-up per row, not a text layout and a date format per row.
//
// A row not measured yet has an estimate (no text engine): the list hands it to the table for
// rows off screen, and the table asks the real height only of rows it shows. A measured row's
// estimate is its height.
//
// Entries belong to the messages the list holds: the list forgets those it lets go (forget)
// or all of them when it is rebuilt (clear). An entry whose message is gone is never used for
// another message at the same address.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "chat/cells/ChatUtils+Date.h"
#include "chat/store/MessageInfoEntity.h"
#include "platform/graphics/CGGeometry.h"

class ChatRowHeights {
public:
    // The height of the message's row with or without its time tag.
    using Measure = std::function<CGFloat(const MessageInfoEntity& message, bool tagged)>;
    // About that height without measuring; nullopt: the row is measured when asked.
    using Estimate = std::function<std::optional<CGFloat>(const MessageInfoEntity& message, bool tagged)>;

    explicit ChatRowHeights(Measure measure, Estimate estimate = nullptr)
        : measure_(std::move(measure)), estimate_(std::move(estimate)) {}

    // Whether the message's row has a time tag, after the createTime of the message before it
    // (none for the first row).
    bool tagged(const std::shared_ptr<MessageInfoEntity>& message, const std::optional<std::string>& previousTime);
    CGFloat height(const std::shared_ptr<MessageInfoEntity>& message, const std::optional<std::string>& previousTime);
    // The height when measured, else the estimate (nullopt without one).
    std::optional<CGFloat> estimate(const std::shared_ptr<MessageInfoEntity>& message, const std::optional<std::string>& previousTime);

    void forget(const MessageInfoEntity* message) { entries_.erase(message); }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    // Texts laid out so far (tests and benchmarks).
    std::size_t measurements() const { return measurements_; }

private:
    struct Entry {
        std::weak_ptr<MessageInfoEntity> message;
        std::optional<std::string> previousTime;
        bool tagged = false;
        std::optional<CGFloat> height;  // measured for `tagged`
    };
    Entry& entryFor(const std::shared_ptr<MessageInfoEntity>& message, const std::optional<std::string>& previousTime);

    Measure measure_;
    Estimate estimate_;
    std::unordered_map<const MessageInfoEntity*, Entry> entries_;
    std::size_t measurements_ = 0;
};

inline ChatRowHeights::Entry& ChatRowHeights::entryFor(const std::shared_ptr<MessageInfoEntity>& message,
                                                const std::optional<std::string>& previousTime) {
    auto [it, added] = entries_.try_emplace(message.get());
    Entry& entry = it->second;
    // A new entry, a message that died and left its address to this one, or a new neighbour.
    if (added || entry.message.lock() != message || entry.previousTime != previousTime) {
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

inline bool ChatRowHeights::tagged(const std::shared_ptr<MessageInfoEntity>& message, const std::optional<std::string>& previousTime) {
    if (!message) return false;
    return entryFor(message, previousTime).tagged;
}

inline CGFloat ChatRowHeights::height(const std::shared_ptr<MessageInfoEntity>& message, const std::optional<std::string>& previousTime) {
    if (!message) return 0;
    Entry& entry = entryFor(message, previousTime);
    if (!entry.height) {
        entry.height = measure_(*message, entry.tagged);
        ++measurements_;
    }
    return *entry.height;
}

inline std::optional<CGFloat> ChatRowHeights::estimate(const std::shared_ptr<MessageInfoEntity>& message,
                                                       const std::optional<std::string>& previousTime) {
    if (!message) return std::nullopt;
    Entry& entry = entryFor(message, previousTime);
    if (entry.height) return entry.height;
    if (!estimate_) return std::nullopt;
    return estimate_(*message, entry.tagged);
}
