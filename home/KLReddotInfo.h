#pragma once
// The app-wide badge model: pending friend requests, system, activity and private messages,
// unread chat messages, and the dots of the profile material, the post list and new comments.
// One shared emitter of "update" after every change. Kept in memory for the run.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/store/EventEmitter.h"
#include "platform/foundation/values/Value.h"

inline constexpr const char* kReddotUpdateEvent = "update";

class KLReddotInfo : public EventEmitter {
public:
    static std::shared_ptr<KLReddotInfo> shareInfo();

    long getFriendAddCount() const { return friendAddCount_; }
    void setFriendAddCount(long count);

    // Any system, activity or private message or unread chat message pending.
    bool hasMessage() const;
    const std::vector<ValueDictionary>& systemMessage() const { return systemMessages_; }
    const std::vector<ValueDictionary>& privateMessage() const { return privateMessages_; }
    const std::vector<ValueDictionary>& activityMessage() const { return activityMessages_; }
    // Newest first.
    void setSystemMessage(const ValueDictionary& payload);
    void setActivityMessage(const ValueDictionary& payload);
    void setPrivateMessage(const ValueDictionary& payload);
    // A chat message ("content", "extras"."sender"): the last unread message of that chat; a
    // content "name：text" gives the sender's name.
    void setChatMessage(const ValueDictionary& payload);
    // Unread chat messages of the logged-in user; 0 when logged out.
    long unreadChatMessagesCount() const;
    void clearMessages();

    bool showMaterialEdit() const;
    void setShowMaterialEdit(bool on);
    bool showPostList() const { return showPostList_; }
    void setShowPostList(bool on);
    bool driverComments() const { return driverComments_; }
    void setDriverComments(bool on);
    bool passengerComments() const { return passengerComments_; }
    void setPassengerComments(bool on);

    struct ChatLine {
        std::string name;
        std::string text;
        long unread = 0;
    };
    // The recent chats' last unread messages, by sender.
    const std::map<std::string, ChatLine>& chats() const { return chats_; }

private:
    void changed() { emit(kReddotUpdateEvent); }

    long friendAddCount_ = 0;
    std::vector<ValueDictionary> systemMessages_;
    std::vector<ValueDictionary> privateMessages_;
    std::vector<ValueDictionary> activityMessages_;
    std::map<std::string, ChatLine> chats_;
    bool materialEdit_ = false;
    bool showPostList_ = false;
    bool driverComments_ = false;
    bool passengerComments_ = false;
};
