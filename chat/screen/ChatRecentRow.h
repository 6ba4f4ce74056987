#pragma once
// The private chat's row among the recent chats (the row whose keyPath is the chat's store
// key): leaving the screen writes the partner's details, the trimmed draft, an unread count
// of 0 (the messages stored so far read) and the newest stored message (the highest messageId,
// read alone, so leaving a long chat reads one row), then posts "recent_chat_did_save"; a
// failed read writes the rest all the same. Leaving the foreground, the screen's appearing and the partner's details arriving
// write the details and the draft alone, at once (the newest message is written as it is
// stored, ChatRecentRowKeeper.cpp), so the row is whole whichever way the app ends. Coming back
// puts a non-empty draft into the input bar. Nothing is written without a logged-in user or a
// partner.
//
// Of the screen it asks: the partner's details, the ride, its store key and the input bar.
// Partner details that are only a link's claims are not written.

struct KLRecentChatVisit;
class SPrivateChatViewController;

namespace ChatRecentRow {

// What the row keeps of the chat now: the partner and the typed text.
KLRecentChatVisit visitOf(const SPrivateChatViewController& screen);
void saveLeaving(const SPrivateChatViewController& screen);
void saveDraft(const SPrivateChatViewController& screen);
void restoreDraft(const SPrivateChatViewController& screen);

}  // namespace ChatRecentRow
