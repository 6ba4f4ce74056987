/*
 * Reads and writes the conversation rows of a user's object database and keeps the separate
 * message store in step with them. The writers share one path: find a row by key or by friend, set
 * its fields inside one transaction and, where the row may be new, hand it to addOrUpdateObject.
 * Saving a draft and leaving a chat both go through recentChatVisitedRow, which builds on
 * recentChatOfKey. Notifications and the marking of stored messages come after the transaction, so
 * that whoever reacts finds the row already written.
 */
#include "chat/store/KLRecentChat.h"

#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "core/api/KLServerConfig.h"
#include "core/session/KLAuth.h"
#include "core/store/CoreDataManager.h"
#include "core/store/KLRealmService.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/Random.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/services/objectdb/RLMResults.h"
#include "shell/session/KLReddotInfo.h"

// keyPath is the primary key, so adding a row whose key exists updates that row instead of making
// a second one. The defaults decide how a row with few fields set behaves: it is visible, has
// gender 1, counts nothing unread and has no text. The date default is a function, so the time
// isn't fixed when the schema is defined.
RLM_OBJECT_DEFINE(KLRecentChat, RLMObject) {
    schema.text("rideId", "")
        .text("friendCid", "")
        .integer("friendGender", 1)
        .text("friendAvatarUrl", "")
        .text("friendPhone", "")
        .text("friendNickName", "")
        .date("lastChattingDate")
        .integer("visible", 1)
        .text("lastUnreadMsg", "")
        .text("lastReadMsg", "")
        .text("draft", "")
        .integer("unreadMsgsCount", 0)
        .text("keyPath", "")
        .primaryKey("keyPath")
        .defaultValue("lastChattingDate", [] { return Value(NSDate::date()); });
}

// A row can hold all three texts at once, so the order of the tests decides. Leaving a chat sets
// the count to 0 but keeps lastUnreadMsg, which therefore still comes first until one of the
// clearing methods empties it.
std::string KLRecentChat::messageForReading() const {
    if (std::string unread = lastUnreadMsg(); !unread.empty()) return unread;
    if (std::string read = lastReadMsg(); !read.empty()) return read;
    if (std::string text = draft(); !text.empty()) return "[草稿] " + text;
    return "";
}

namespace {

// The test rows' fixed details.
constexpr const char* kRobotAvatarUrl = "https://img.kelorusomi.com/avatar/robot.png";
constexpr const char* kRobotPhone = "13800000000";

// Callers ask for the realm in each operation instead of keeping it, as it belongs to whoever is
// logged in. It can be null, which each caller tests before use.
std::shared_ptr<RLMRealm> recentChatRealm() { return KLRealmService::userService()->realm(); }

// Copies the rows into a vector, so the list doesn't grow or shrink with later writes, unlike the
// RLMResults it came from. Null results give an empty list.
std::vector<KLRecentChatRef> recentChatRows(const std::shared_ptr<RLMResults>& results) {
    std::vector<KLRecentChatRef> rows;
    if (!results) return rows;
    for (const auto& object : results->objects()) {
        if (auto row = std::dynamic_pointer_cast<KLRecentChat>(object)) rows.push_back(row);
    }
    return rows;
}

// The row of the key, or a new one (not yet added) made with the ride id and the friend.
KLRecentChatRef recentChatOfKey(RLMRealm& realm, const std::string& keyPath, const std::string& rideId,
                                const std::string& friendCid) {
    auto row = std::dynamic_pointer_cast<KLRecentChat>(
        realm.objectsWhere<KLRecentChat>("keyPath = %@", keyPath)->firstObject());
    // A row that is found keeps its own ride id and friend; those arguments only fill a new one.
    // If "me_u1" is stored without a ride id, a call with "8812" leaves it empty. A found row is
    // already managed by the realm, so callers that go on to set its fields must be inside a
    // transaction.
    if (row) return row;
    row = alloc<KLRecentChat>();
    row->setValue("rideId", rideId);
    row->setValue("friendCid", friendCid);
    row->setValue("keyPath", keyPath);
    return row;
}

// The conversation's messages stored so far are read (a later row keeps its own state): the
// stored rows agree with a count set to 0, and a later count of what is unread finds none of them.
void markStoredMessagesRead(const std::string& keyPath) {
    // The highest id is read now because the update itself runs later in the background. With ids
    // 1 and 2 stored, a message that gets id 3 before the update runs is outside the bound and
    // stays unread.
    const std::int64_t last = CoreDataManager_Chat::lastMessageIdBySessionKey(keyPath);
    if (last <= 0) return;
    // The key and the id are captured by value, since the block may run after this function has
    // returned.
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjectsInBackground(
        [keyPath, last](const std::shared_ptr<NSManagedObjectContext>& context) {
            auto request = CoreDataManager_Chat::fetchRequestByEntityNamePredicate(
                kMessageInfoEntityName, "msgKey = %@ and messageId <= %@ and unread = 1", {Value(keyPath), Value(last)});
            context->executeBatchUpdate(*request, ValueDictionary{{"unread", Value(false)}});
        },
        nullptr, nullptr);
}

void postRecentChatDidSave() {
    NSNotificationCenter::defaultCenter()->postNotificationName(kRecentChatDidSaveNotification, nullptr);
}

}  // namespace

std::vector<KLRecentChatRef> KLRecentChatManager::recentChatsOfFriends() {
    auto realm = recentChatRealm();
    if (!realm) return {};
    // Hidden rows and rows with only a draft are included here, unlike in
    // recentVisibleChatsOfFriends.
    return recentChatRows(realm->allObjects<KLRecentChat>()->sortedResultsUsingProperty("lastChattingDate", false));
}

std::shared_ptr<RLMResults> KLRecentChatManager::recentVisibleChatsOfFriends() {
    auto realm = recentChatRealm();
    if (!realm) return nullptr;
    // A row needs a read or an unread text to be listed, so one that holds only a draft stays out
    // although messageForReading could show it.
    return realm->objectsWhere<KLRecentChat>("visible = 1 and (lastReadMsg != '' or lastUnreadMsg != '')")
        ->sortedResultsUsingProperty("lastChattingDate", false);
}

long KLRecentChatManager::unreadChatMessages() {
    auto realm = recentChatRealm();
    if (!realm) return 0;
    long total = 0;
    for (const auto& row : realm->objectsWhere<KLRecentChat>("visible = 1")->objects()) {
        const long count = row->get<long>("unreadMsgsCount");
        // Zero and negative counts are skipped so that they can't lower the sum: counts of 3, 0
        // and -2 give 3, not 1.
        if (count > 0) total += count;
    }
    return total;
}

void KLRecentChatManager::clearAllUnreadMsgs() {
    auto realm = recentChatRealm();
    if (!realm) return;
    auto rows = realm->allObjects<KLRecentChat>()->objects();
    realm->transactionWithBlock([&rows] {
        for (const auto& row : rows) {
            // The read text stays. A row whose only text was the unread one then no longer matches
            // the query of the visible list and drops out of it.
            row->setValue("lastUnreadMsg", std::string());
            row->setValue("unreadMsgsCount", 0);
        }
    });
}

void KLRecentChatManager::clearUnreadMsgsWithFriend(const std::string& friendCid) {
    auto realm = recentChatRealm();
    if (!realm) return;
    auto row = realm->objectsWhere<KLRecentChat>("friendCid = %@", friendCid)->firstObject();
    // An unknown friend ends here, before a transaction is opened.
    if (!row) return;
    realm->transactionWithBlock([&row] {
        row->setValue("unreadMsgsCount", 0);
        row->setValue("lastUnreadMsg", std::string());
    });
}

KLRecentChatRef KLRecentChatManager::recentChatWithFriend(const std::string& friendCid) {
    auto realm = recentChatRealm();
    if (!realm) return nullptr;
    // Only keyPath is unique, so several rows can share a friendCid; the sort makes the first one
    // the latest.
    auto rows = realm->objectsWhere<KLRecentChat>("friendCid = %@", friendCid)->sortedResultsUsingProperty("lastChattingDate", false);
    return std::dynamic_pointer_cast<KLRecentChat>(rows->firstObject());
}

void KLRecentChatManager::setLastUnreadMsg(const std::string& text, const std::string& friendCid, const std::string& name,
                                           const std::string& avatarUrl) {
    if (!KLAuth::isLoggedIn() || friendCid.empty()) return;
    auto realm = recentChatRealm();
    if (!realm) return;
    KLRecentChatRef row = std::dynamic_pointer_cast<KLRecentChat>(
        realm->objectsWhere<KLRecentChat>("friendCid = %@", friendCid)->firstObject());
    realm->transactionWithBlock([&] {
        if (!row) {
            row = alloc<KLRecentChat>();
            row->setValue("friendCid", friendCid);
            row->setValue("friendNickName", name);
            // This has to be the same key the chat screen uses for the conversation, or a later
            // visit would make a second row. User "me" and friend "u1" give "me_u1".
            row->setValue("keyPath", KLAuth::userCid().value_or("") + "_" + friendCid);
        }
        // Text and count change together: a second text takes the count from 1 to 2, while an
        // empty one leaves both as they were.
        if (!text.empty()) {
            row->setValue("lastUnreadMsg", text);
            row->setValue("unreadMsgsCount", row->unreadMsgsCount() + 1);
        }
        // Avatar and date are set for every accepted push, even one without text, so such a push
        // still moves the row to the top of the list.
        row->setValue("friendAvatarUrl", avatarUrl);
        row->setValue("lastChattingDate", Value(NSDate::date()));
        realm->addOrUpdateObject(row);
    });
}

namespace {

// The row of the visit's key (made when missing) with the user's details and the trimmed draft.
KLRecentChatRef recentChatVisitedRow(RLMRealm& realm, const KLRecentChatVisit& visit) {
    // Call this inside a write transaction, because the row may be a stored one that is changed in
    // place. The caller still has to pass the result to addOrUpdateObject, without which a new row
    // would be lost.
    auto row = recentChatOfKey(realm, visit.keyPath, visit.rideId, visit.friendCid);
    if (visit.withDetails) {
        row->setValue("friendAvatarUrl", visit.friendAvatarUrl);
        row->setValue("friendNickName", visit.friendNickName);
        row->setValue("friendPhone", visit.friendPhone);
        row->setValue("friendGender", visit.friendGender);
    }
    // An empty draft (a chat opened, or left with nothing typed) needs no trimming, nor the
    // character set's building on a first opening.
    row->setValue("draft", visit.inputText.empty()
                               ? std::string()
                               : NSString::stringByTrimmingCharactersInSet(visit.inputText, NSCharacterSet::whitespaceCharacterSet()));
    return row;
}

}  // namespace

bool KLRecentChatManager::saveDraftOfChat(const KLRecentChatVisit& visit) {
    auto realm = recentChatRealm();
    // An empty key is refused because all conversations without a key would end up in one row.
    if (!realm || visit.keyPath.empty()) return false;
    // Neither the date nor the count is touched, so saving a draft doesn't move the row in the
    // list or mark anything as read. The result is that of the transaction.
    return realm->transactionWithBlock([&] { realm->addOrUpdateObject(recentChatVisitedRow(*realm, visit)); });
}

void KLRecentChatManager::saveLeavingChat(const KLRecentChatVisit& visit) {
    auto realm = recentChatRealm();
    if (!realm || visit.keyPath.empty()) return;
    realm->transactionWithBlock([&] {
        auto row = recentChatVisitedRow(*realm, visit);
        // The present time is only a fallback: when the visit brings a message time, it is
        // replaced below, and the row is sorted by its last message rather than by the moment of
        // leaving.
        row->setValue("lastChattingDate", Value(NSDate::date()));
        row->setValue("unreadMsgsCount", 0);
        // The time decides for both fields: without it lastReadMsg keeps its old value even if the
        // visit carries a text.
        if (visit.lastCreateTime) {
            row->setValue("lastReadMsg", visit.lastReadMsg.value_or(""));
            // The time arrives as text in milliseconds: "1469587020000" becomes 1469587020.0
            // seconds. Dividing by 1000.0 keeps fractions of a second.
            row->setValue("lastChattingDate",
                          Value(NSDate::dateWithTimeIntervalSince1970(NSString::doubleValue(*visit.lastCreateTime) / 1000.0)));
        }
        realm->addOrUpdateObject(row);
    });
    markStoredMessagesRead(visit.keyPath);
    postRecentChatDidSave();
}

void KLRecentChatManager::setFriendDetails(const std::string& friendCid, const std::string& avatarUrl,
                                           const std::string& name, const std::string& phone, std::int32_t gender) {
    auto realm = recentChatRealm();
    if (!realm || friendCid.empty()) return;
    auto rows = realm->objectsWhere<KLRecentChat>("friendCid = %@", friendCid)->objects();
    bool changed = false;
    realm->transactionWithBlock([&] {
        for (const auto& object : rows) {
            auto row = std::dynamic_pointer_cast<KLRecentChat>(object);
            // Rows that already hold all four values are skipped, so repeating the same details
            // writes nothing and posts no notification.
            if (!row || (row->friendAvatarUrl() == avatarUrl && row->friendNickName() == name &&
                         row->friendPhone() == phone && row->friendGender() == gender))
                continue;
            row->setValue("friendAvatarUrl", avatarUrl);
            row->setValue("friendNickName", name);
            row->setValue("friendPhone", phone);
            row->setValue("friendGender", gender);
            changed = true;
        }
    });
    if (changed) postRecentChatDidSave();
}

void KLRecentChatManager::saveLastMessageOfSession(const std::string& keyPath, const std::string& rideId,
                                                   const std::string& friendCid, const std::string& avatarUrl,
                                                   const std::string& name, const std::string& lastReadMsg, NSDate date) {
    auto realm = recentChatRealm();
    if (!realm || keyPath.empty()) return;
    realm->transactionWithBlock([&] {
        // The ride id and friend matter only if the key has no row yet. The date is the caller's,
        // not the present time.
        auto row = recentChatOfKey(*realm, keyPath, rideId, friendCid);
        row->setValue("friendAvatarUrl", avatarUrl);
        row->setValue("friendNickName", name);
        row->setValue("lastReadMsg", lastReadMsg);
        row->setValue("lastChattingDate", Value(date));
        realm->addOrUpdateObject(row);
    });
    postRecentChatDidSave();
}

void KLRecentChatManager::saveStoredMessages(const KLRecentChatStored& stored) {
    if (stored.owner.empty() || stored.keyPath.empty()) return;
    // With nobody logged in userCid() holds no value, which never equals the owner, so the owner's
    // database is then opened separately.
    const bool loggedIn = KLAuth::userCid() == stored.owner;
    // Another user's database is opened for the write alone.
    auto service = loggedIn ? KLRealmService::userService() : alloc<KLRealmService>()->initWithDomain(stored.owner);
    auto realm = service->realm();
    if (!realm) return;
    realm->transactionWithBlock([&] {
        auto row = recentChatOfKey(*realm, stored.keyPath, std::string(), stored.friendCid);
        // Text and date belong to the same newest message, so the date is ignored when no text is
        // given.
        if (stored.lastReadMsg) {
            row->setValue("lastReadMsg", *stored.lastReadMsg);
            row->setValue("lastChattingDate", Value(stored.date));
        }
        // The count is only ever raised here: a row at 3 stays at 3 when 2 are counted and becomes
        // 5 when 5 are. Lowering it is left to the clearing methods and to leaving the chat.
        if (stored.unread && *stored.unread > row->unreadMsgsCount()) row->setValue("unreadMsgsCount", *stored.unread);
        realm->addOrUpdateObject(row);
    });
    // Rows written to another user's database don't appear in the list of the one logged in, so
    // nothing is posted for them.
    if (loggedIn) postRecentChatDidSave();
}

void KLRecentChatManager::deleteRecentChatWithFriend(const std::string& friendCid) {
    auto realm = recentChatRealm();
    if (!realm) return;
    auto rows = realm->objectsWhere<KLRecentChat>("friendCid = %@", friendCid);
    // Removes all rows of the friend at once, but neither touches their stored messages nor emits
    // the badge event, unlike the two methods below.
    realm->transactionWithBlock([&] { realm->deleteObjects(*rows); });
}

void KLRecentChatManager::deleteRecentChat(const KLRecentChatRef& chat) {
    auto realm = recentChatRealm();
    // Realm refuses to delete an object it doesn't manage or one already deleted, so both are
    // tested first. The event below is emitted even when the deletion is skipped.
    if (realm && chat && chat->isManaged() && !chat->isInvalidated()) {
        realm->transactionWithBlock([&] { realm->deleteObject(chat); });
    }
    KLReddotInfo::shareInfo()->emit(kReddotUpdateEvent);
}

void KLRecentChatManager::deleteRecentChatAndMessages(const KLRecentChatRef& chat) {
    if (!chat || chat->isInvalidated()) return;
    // The key has to be read before the row goes, as a deleted row's fields can no longer be read.
    CoreDataManager_Chat::deleteLocalMsgWithSessionKey(chat->keyPath(), nullptr, nullptr);
    deleteRecentChat(chat);
}

void KLRecentChatManager::createRobotRecentChatting() {
    if (KLServerConfig::Enviroment() == "online" || !KLAuth::isLoggedIn()) return;
    auto realm = recentChatRealm();
    if (!realm) return;
    const auto present = realm->objectsWhere<KLRecentChat>("friendCid BEGINSWITH 'robot'")->count();
    if (present >= 5) return;
    const std::string me = KLAuth::userCid().value_or("");
    realm->transactionWithBlock([&] {
        // Starts at the number already there, so 2 existing rows lead to 3 new ones.
        for (auto i = present; i < 5; ++i) {
            const std::string n = std::to_string(platform::arc4random_uniform(1000000));
            auto row = alloc<KLRecentChat>();
            row->setValue("friendCid", "robot" + n);
            row->setValue("friendNickName", "我是机器人" + n);
            row->setValue("friendGender", 1);
            row->setValue("friendAvatarUrl", std::string(kRobotAvatarUrl));
            row->setValue("friendPhone", std::string(kRobotPhone));
            row->setValue("keyPath", me + "_robot" + n);
            row->setValue("lastChattingDate", Value(NSDate::date()));
            // With both texts empty these rows stay out of the visible list until a message
            // arrives.
            row->setValue("lastReadMsg", std::string());
            realm->addOrUpdateObject(row);
        }
    });
}
