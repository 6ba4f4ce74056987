// The private chat and the recent chats' unread counts, for the features that open a chat
// and the red dots that count them; the channel messages a push asks to fetch.

#include "chat/legacy/MessageGetControl.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/store/KLRecentChat.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/links/KLLinks.h"

namespace {

[[maybe_unused]] const bool kChatLinksInstalled = platform::registerBootHook("ChatLinks", 0, [] {
    auto& links = KLLinks::table();
    links.chatScreen.install([](const KLChatLink& link) -> UIViewControllerRef {
        auto board = UIStoryboard::storyboardWithName("CoreBusiness", nullptr);
        auto chat = board ? std::dynamic_pointer_cast<SPrivateChatViewController>(
                                board->instantiateViewControllerWithIdentifier("SPrivateChatViewController"))
                          : nullptr;
        if (!chat) return nullptr;
        chat->setOtherCid(link.otherCid);
        chat->setOtherAvatar(link.otherAvatar);
        chat->setOtherName(link.otherName);
        chat->setOtherGender(link.otherGender);
        chat->setOtherPhone(link.otherPhone);
        if (link.fromOtherUserProfile) chat->setFromOtherUserProfile(true);
        if (!link.tripId.empty()) chat->setTripId(link.tripId);
        if (link.fateScore) chat->setFate_score(link.fateScore);
        if (!link.fateUrl.empty()) chat->setFate_url(link.fateUrl);
        if (link.idType) chat->setIdType(*link.idType);
        if (link.ride) chat->setRideEntity(link.ride);
        if (link.tripIdInserted) chat->setTripIdInserted(*link.tripIdInserted);
        return chat;
    });
    links.chatPeer.install([](const UIViewControllerRef& screen) -> std::optional<std::string> {
        auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(screen);
        if (!chat) return std::nullopt;
        return chat->otherCid();
    });
    links.unreadChatMessages.install([] { return KLRecentChatManager::unreadChatMessages(); });
    links.setLastUnreadChat.install([](const std::string& text, const std::string& sender, const std::string& name,
                                       const std::string& avatar) {
        KLRecentChatManager::setLastUnreadMsg(text, sender, name, avatar);
    });
    links.clearUnreadChats.install([] { KLRecentChatManager::clearAllUnreadMsgs(); });
});

}  // namespace
