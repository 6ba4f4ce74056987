#pragma once
// Where the private chat leads when a message or the partner is tapped: a place card opens
// the map page "分享位置" at its point; a trip card opens the order page (role 2 when the
// user's driver information is complete, else 1), the navigation stack rebuilt as the screens
// up to the first order page, this chat, then the new page; a link tip asks the partner to be
// a friend ("kelorusomi://requestFriend", nobody else) or leaves through KLLinkOpener. The
// partner's avatar opens the profile, or goes back to it when the chat was opened from there;
// the user's own avatar does nothing. The friend manager of a friend request is kept, so its
// result comes back to the screen.
//
// Of the screen it asks: its session, the partner (cid, name, avatar, gender, role), whether
// it was opened from the profile, its navigation, and to be the friend request's delegate
// (KLAddFriendOperationDelegate).

#include <memory>
#include <string>

#include "chat/store/MessageInfoEntity.h"
#include "platform/foundation/base/NSObject.h"

class KLFriendManger;
class SPrivateChatViewController;

class ChatMessageTaps : public NSObject {
public:
    using Screen = std::shared_ptr<SPrivateChatViewController>;

    // A tap on a place, trip or link message.
    void openMessage(const Screen& screen, const MessageInfoEntityRef& message);
    void openOrder(const Screen& screen, const std::string& rideId, const std::string& insertRideId, long role);
    void openProfile(const Screen& screen, const std::string& senderId);
    void requestFriend(const Screen& screen);

private:
    std::shared_ptr<KLFriendManger> friendManager_;
};
