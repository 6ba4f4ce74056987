/*
 * Keeps the chat's row in the recent chats in step with the screen: on leaving it saves the
 * partner, the draft and the last message, in between it can save the draft state alone, and it
 * puts a saved draft back into the input bar. visitOf takes the snapshot both saves start from,
 * and saveLeaving adds the last message read from the store. The snapshot's keyPath is the
 * screen's store key, which restoreDraft later matches rows against.
 */
#include "chat/screen/ChatRecentRow.h"

#include "chat/screen/KLChatInputToolbar.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/KLRecentChat.h"
#include "chat/store/MessageBodies.h"
#include "chat/store/MessageInfo.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/store/CoreDataManager.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSSortDescriptor.h"

namespace {

// A user entity with an empty cid counts as no user, and both saves are then skipped.
bool recentRowHasUser() {
    auto user = GlobalObj::userInfoEntity();
    return user && !user->cid.empty();
}

}  // namespace

namespace ChatRecentRow {

// Copies the values out, so a save that finishes later does not need the screen any more.
KLRecentChatVisit visitOf(const SPrivateChatViewController& screen) {
    KLRecentChatVisit visit;
    visit.keyPath = screen.sessionStoreKey();
    visit.rideId = screen.rideEntity() ? std::to_string(screen.rideEntity()->_id) : std::string();
    visit.friendCid = screen.otherCid();
    visit.withDetails = screen.partnerChecked();
    visit.friendAvatarUrl = screen.otherAvatar();
    visit.friendNickName = screen.otherName();
    visit.friendPhone = screen.otherPhone();
    visit.friendGender = static_cast<std::int32_t>(screen.otherGenderValue());
    const auto& bar = screen.inputToolBarView();
    // No bar, or a bar without text, gives an empty draft.
    visit.inputText = bar && bar->hasInputText() ? bar->textInput() : std::string();
    return visit;
}

void saveLeaving(const SPrivateChatViewController& screen) {
    if (!recentRowHasUser() || screen.otherCid().empty()) return;
    KLRecentChatVisit visit = visitOf(screen);
    // The row of the highest messageId (of those, the latest), read alone: leaving a long chat
    // reads one row, not the chat.
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyEntityName(visit.keyPath, kMessageInfoEntityName);
    // Of rows with messageId 8 at time 300, 9 at 100 and 9 at 200, the one of 9 at 200 comes first
    // and, with the limit of 1, is the row returned.
    request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", false),
                                 NSSortDescriptor::sortDescriptorWithKey("createTime", false)});
    request->setFetchLimit(1);
    // Each callback holds its own copy of the visit and not the screen, which may be gone by then.
    // Both end in saveLeavingChat, so a failed read still saves the draft and the partner, just
    // without a last message.
    CoreDataManager_Chat::sharedChatManager()->retriveObject(
        request,
        [visit](const std::vector<std::shared_ptr<NSManagedObject>>& rows) mutable {
            std::shared_ptr<MessageInfo> last = rows.empty() ? nullptr : std::dynamic_pointer_cast<MessageInfo>(rows.front());
            // In a chat with no stored messages the last text and time keep their defaults, and
            // the visit is saved all the same.
            if (last) {
                visit.lastReadMsg = last->messageThumbnail(ChatBodies::kFriendPlaceBody).value_or("");
                visit.lastCreateTime = last->createTime();
            }
            KLRecentChatManager::saveLeavingChat(visit);
        },
        [visit](const NSErrorPtr&) { KLRecentChatManager::saveLeavingChat(visit); });
}

void saveDraft(const SPrivateChatViewController& screen) {
    // The system may end the app in the background without the screen ever going away.
    if (!recentRowHasUser() || screen.otherCid().empty()) return;
    // Saved straight from the snapshot without reading messages, so there is no store reply to
    // wait for before the app is suspended.
    KLRecentChatManager::saveDraftOfChat(visitOf(screen));
}

void restoreDraft(const SPrivateChatViewController& screen) {
    const std::string key = screen.sessionStoreKey();
    auto row = KLRecentChatManager::recentChatWithFriend(screen.otherCid());
    // A friend can have several rows, one per chat key, and the lookup by friend may give the row
    // of another chat, whose draft must not appear here. The loop then searches by key; if several
    // rows matched, the last would be used.
    if (!row || row->keyPath() != key) {
        // The row of this chat's key, when the newest of the friend is another.
        row = nullptr;
        for (const auto& chat : KLRecentChatManager::recentChatsOfFriends())
            if (chat->keyPath() == key) row = chat;
    }
    const auto& bar = screen.inputToolBarView();
    // With no row or an empty draft the bar is left as it is, so text already in it is not wiped.
    if (row && !row->draft().empty() && bar) {
        bar->setTextInput(row->draft());
        bar->readyToSendMessage();
    }
}

}  // namespace ChatRecentRow
