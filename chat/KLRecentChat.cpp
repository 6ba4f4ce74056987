#include "chat/KLRecentChat.h"

#include "core/store/KLRealmService.h"
#include "home/KLReddotInfo.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/services/objectdb/RLMResults.h"
#include "shell/session/KLAuth.h"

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

std::string KLRecentChat::messageForReading() const {
    if (std::string unread = lastUnreadMsg(); !unread.empty()) return unread;
    if (std::string read = lastReadMsg(); !read.empty()) return read;
    if (std::string text = draft(); !text.empty()) return "[草稿] " + text;
    return "";
}

namespace {

std::shared_ptr<RLMRealm> recentChatRealm() { return KLRealmService::userService()->realm(); }

}  // namespace

long KLRecentChatManager::unreadChatMessages() {
    auto realm = recentChatRealm();
    if (!realm) return 0;
    long total = 0;
    for (const auto& row : realm->objectsWhere<KLRecentChat>("visible = 1")->objects()) {
        const long count = row->get<long>("unreadMsgsCount");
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
            row->setValue("lastUnreadMsg", std::string());
            row->setValue("unreadMsgsCount", 0);
        }
    });
}

KLRecentChatRef KLRecentChatManager::recentChatWithFriend(const std::string& friendCid) {
    auto realm = recentChatRealm();
    if (!realm) return nullptr;
    auto rows = realm->objectsWhere<KLRecentChat>("friendCid = %@", friendCid)->sortedResultsUsingProperty("lastChattingDate", false);
    return std::dynamic_pointer_cast<KLRecentChat>(rows->firstObject());
}

void KLRecentChatManager::setLastUnreadMsg(const std::string& text, const std::string& friendCid, const std::string& name,
                                           const std::string& avatarUrl) {
    if (!KLAuth::isLoggedIn() || friendCid.empty()) return;
    auto realm = recentChatRealm();
    if (!realm) return;
    KLRecentChatRef row = recentChatWithFriend(friendCid);
    realm->transactionWithBlock([&] {
        if (!row) {
            row = alloc<KLRecentChat>();
            row->setValue("friendCid", friendCid);
            row->setValue("friendNickName", name);
            row->setValue("keyPath", KLAuth::userCid().value_or("") + "_" + friendCid);
        }
        if (!text.empty()) {
            row->setValue("lastUnreadMsg", text);
            row->setValue("unreadMsgsCount", row->unreadMsgsCount() + 1);
        }
        row->setValue("friendAvatarUrl", avatarUrl);
        row->setValue("lastChattingDate", Value(NSDate::date()));
        realm->addOrUpdateObject(row);
    });
}

void KLRecentChatManager::deleteRecentChat(const KLRecentChatRef& chat) {
    auto realm = recentChatRealm();
    if (realm && chat && chat->isManaged() && !chat->isInvalidated()) {
        realm->transactionWithBlock([&] { realm->deleteObject(chat); });
    }
    KLReddotInfo::shareInfo()->emit(kReddotUpdateEvent);
}
