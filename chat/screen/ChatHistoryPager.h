#pragma once
// The private chat's list as a window over the chat store. It owns the messages the list
// shows (oldest first), their row heights and the window's flags, and it changes the table by
// inserting and deleting rows, never by reloading a long list:
// - the first page and every history page (25 before the oldest shown message) go on top;
//   beyond SPrivateChatViewController::kWindowMessages the newest rows go and wait in the
//   store (hasNewerInStore);
// - rows that landed while the chat is open are marked read in one save off the main thread
//   (a landed batch by its id range, through the (msgKey, messageId) index: the cost follows the
//   batch, not the conversation) and appended when they fit the window; a longer backlog, or a
//   batch whose older rows are still to come, shows its newest page as a fresh list (older ones
//   by pulls); so does a batch landing between the list's rows (a backlog's older rows, when
//   the list was read after its newest batch), which a pull would never reach. Rows off screen hold estimated heights; only rows shown are measured. While the newest rows are away they stay in the store for the way down. Unread rows
//   below the newest row the list read from the store are history (a backlog's older rows); the
//   user's own messages added meanwhile do not count, so received rows whose ids were taken
//   before such a message still come in at the bottom;
// - scrolling within a screen of the window's end reads the next newer page, letting the
//   oldest rows go while the rows on screen keep their place; a send or a resend first brings
//   the newest page back (at once, on the main context).
// Store reads answer later, on the main thread; a newer page that finds the list changed
// meanwhile is dropped.
//
// Of the screen it asks: its table, its session (precedMsgID, hasAllHistoryMsgs) and store
// key, whether a server reply came yet (gotMessages) and, until one did, to fetch after every
// page read; it removes the loading header through the screen when a history read ends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/screen/ChatRowHeights.h"
#include "chat/store/MessageInfoEntity.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/CGGeometry.h"

class SPrivateChatViewController;
class UIScrollView;
class UITableView;

class ChatHistoryPager : public NSObject {
public:
    using Screen = std::shared_ptr<SPrivateChatViewController>;
    using Table = std::shared_ptr<UITableView>;

    ChatHistoryPager();

    const std::vector<MessageInfoEntityRef>& messages() const { return messages_; }
    const ChatRowHeights& rowHeights() const { return rowHeights_; }
    bool hasNewerInStore() const { return newerInStore_; }
    bool isLoadingHistory() const { return loadingHistory_; }

    // The list emptied, as for the first page.
    void reset();

    // ---- Reading the store ----
    // The history page before the message (the first page with no id or "0"); it replaces
    // the list when it is the first page.
    void readHistoryPage(const Screen& screen, const std::optional<std::string>& messageId,
                         const std::optional<std::string>& createTime);
    // Rows the store took for this chat: their ids and whether older ones of theirs are still
    // to come.
    struct Landed {
        std::int64_t first = 0;
        std::int64_t last = 0;
        bool olderToCome = false;
    };
    // The landed rows (without: every unread row) marked read; the new unread rows appended
    // oldest first in one change of the table when they fit the window, else their newest page
    // in place of the list.
    void readUnread(const Screen& screen, const std::optional<Landed>& landed = std::nullopt);
    // A pull beyond the top: the history page before the first row, once per first row.
    void pull(const Screen& screen);
    // The next newer page when the table scrolls near the window's end.
    void followScroll(const Screen& screen, const std::shared_ptr<UIScrollView>& scrollView);
    // A page (newest first) into the list, and the scroll that follows it.
    void showPage(const Screen& screen, const std::vector<MessageInfoEntityRef>& page, bool isHistory);

    // ---- The user's own messages ----
    // The newest page back in place of a window the newest had left.
    void bringNewestBack(const Screen& screen);
    // A new message of the user at the end: its row goes in, the others keep theirs.
    void append(const Table& table, const MessageInfoEntityRef& message);
    // A message to send again: out of its place now, then (requeued) at the end with the
    // table reloaded. The newest page comes back in between, before the message is stored.
    void takeOut(const MessageInfoEntityRef& message);
    void putBackAtEnd(const Table& table, const MessageInfoEntityRef& message);
    // A message the server refused for good: its row goes.
    void remove(const Table& table, const MessageInfoEntityRef& message);

    // ---- Rows ----
    std::optional<std::string> timestampAt(std::size_t row) const;
    CGFloat heightAt(std::size_t row) const;
    // The row's height without the text engine unless it was measured (rows off screen).
    std::optional<CGFloat> estimatedHeightAt(std::size_t row) const;
    std::optional<NSInteger> rowOf(const MessageInfoEntityRef& message) const;
    void scrollToBottom(const Table& table, bool animated) const;

    // The loading header of a history read: a spinner over the table's width.
    static void showLoadingHeader(const Table& table);
    static void clearLoadingHeader(const Table& table);

private:
    // The createTime of the message before the row's (the window's first row: the message the
    // window let go before it, if any).
    std::optional<std::string> previousTimeAt(std::size_t row) const;
    // Lets the newest (or the oldest) messages beyond the window go; how many went.
    std::size_t dropNewestBeyondWindow();
    std::size_t dropOldestBeyondWindow();
    // The table follows messages appended to a list of `before` rows whose first `dropped` went.
    void showAppendedRows(const Table& table, std::size_t before, std::size_t dropped);
    void loadNewerPage(const Screen& screen);
    void showNewestPage(const Screen& screen);
    // Rows read from the store: the newest of them bounds what later unread rows count as new.
    void noteRead(const std::vector<MessageInfoEntityRef>& rows);

    std::vector<MessageInfoEntityRef> messages_;
    mutable ChatRowHeights rowHeights_;
    std::optional<std::string> windowPreviousTime_;
    bool newerInStore_ = false;
    bool loadingNewer_ = false;
    bool firstLoad_ = true;
    bool loadingHistory_ = false;
    // The highest messageId of the rows the list read from the store (not the user's messages
    // it added itself): unread rows above it are new, below it history.
    std::int64_t newestRead_ = 0;
    std::uint64_t generation_ = 0;  // moves on with every reset: older pages of the list before are dropped
};
