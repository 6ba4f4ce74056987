#pragma once
// The app-wide badge model: which red dots and counts are pending outside the home screen.
// One shared emitter of "update" after every change; push handlers and screens write into it,
// the root tabs and the me and messages screens read it.
//
//   wallet, profile       recomputed from the current user at every "User_Update" (income
//                         today not yet looked at; a profile field neither filled nor marked)
//   notices               system, activity and private pushes, newest first, in memory (a
//                         private one is also stored as a KLRealmMessage)
//   unread chats          the recent chats of the user's database (the chat's, through KLLinks)
//   friend requests,      in memory; a logout clears them with the notices
//   reviews
//   points, invitation,   device-wide booleans in the user defaults, on while the key is absent
//   post list
//   profile material      "%@_material_edit_reddot" per user, on while absent
//
// The per-user record (key "%@_reddot" of the default file cache) holds the marked profile
// fields ("personality") and the time the wallet was last looked at ("income"): clearing the
// wallet dot while logged in stores now, so the dot stays off for the rest of that day.
// Per-user operations do nothing while logged out. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/store/EventEmitter.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

inline constexpr const char* kReddotUpdateEvent = "update";
inline constexpr const char* kUserPointReddotKey = "user_point_reddot";
inline constexpr const char* kUserInvitedReddotKey = "user_invited_reddot";
inline constexpr const char* kPostListReddotKey = "post_list_reddot";

class KLReddotInfo : public EventEmitter {
public:
    // Made on first use; it then follows the current user's "User_Update".
    static std::shared_ptr<KLReddotInfo> shareInfo();
    // The profile fields the profile dot watches, in order.
    static const std::vector<std::string>& personalityFields();

    // Recomputes the wallet and profile dots (logged out: also clears the notices, reviews and
    // friend requests); emits.
    void userInfoUpdate();

    bool redForPersonlity(const std::string& field) const;
    void markPersonlity(const std::string& field);
    bool userProfile() const { return userInfo_; }
    void setUserProfile(bool on);
    bool userWallet() const { return userWallet_; }
    void setUserWallet(bool on);

    bool hasMessage() const;
    const std::vector<ValueDictionary>& systemMessage() const { return systemMessage_; }
    const std::vector<ValueDictionary>& activityMessage() const { return activityMessage_; }
    const std::vector<ValueDictionary>& privateMessage() const { return privateMessage_; }
    void setSystemMessage(const ValueDictionary& payload);
    void setActivityMessage(const ValueDictionary& payload);
    void setPrivateMessage(const ValueDictionary& payload);
    void cleanSystemMessage();
    void cleanActivityMessage();
    void cleanPrivateMessage();

    bool driverComments() const { return driverComments_; }
    void setDriverComments(bool on);
    bool passengerComments() const { return passengerComments_; }
    void setPassengerComments(bool on);
    bool userComments() const { return driverComments_ || passengerComments_; }

    bool userPoints() const;
    void setUserPoints(bool on);
    bool invited() const;
    void setInvited(bool on);
    bool showPostList() const;
    void setShowPostList(bool on);
    bool sideMenu() const { return userWallet() || userPoints(); }

    // A chat push ("content", "extras"."sender"): "name：text" gives the sender's name, else the
    // local friend record does; the sender's recent chat counts one more. Emits only then.
    void setChatMessage(const ValueDictionary& payload);
    // Logged out: 0.
    long unreadChatMessagesCount() const;
    // Does not emit.
    void cleanAllUnreadChatMessages();

    // Emits only when the count changes.
    void setFriendAddCount(std::int64_t count);
    std::int64_t getFriendAddCount() const { return friendAddCount_; }

    bool showMaterialEdit() const;
    void setMaterialEdit(bool on);

    // The per-user record of the logged-in user (an empty object when missing or unreadable).
    Json reddotRecord() const;

private:
    void changed() { emit(kReddotUpdateEvent); }
    void storeRecord(const Json& record) const;
    static bool storedFlag(const std::string& key);
    void setStoredFlag(bool on, const std::string& key);

    bool userInfo_ = false;
    bool userWallet_ = false;
    bool driverComments_ = false;
    bool passengerComments_ = false;
    std::vector<ValueDictionary> systemMessage_;
    std::vector<ValueDictionary> activityMessage_;
    std::vector<ValueDictionary> privateMessage_;
    std::int64_t friendAddCount_ = 0;
    bool started_ = false;
};
