/*
 * Holds the badge state and announces each accepted change. A setter stores its value first and
 * then calls changed(), so a listener that reads back during the event finds the new state.
 * System, private and activity messages are kept whole, while chat messages are folded into one
 * line per sender with an unread counter. Login is tested when the chat total and the material dot
 * are read, not when they are stored.
 */
#include "home/KLReddotInfo.h"

#include "platform/foundation/base/Singleton.h"
#include "shell/session/KLAuth.h"

std::shared_ptr<KLReddotInfo> KLReddotInfo::shareInfo() { return platform::Singleton<KLReddotInfo>::shared(); }

void KLReddotInfo::setFriendAddCount(long count) {
    // A negative count is stored as 0, so -2 reads back as 0.
    friendAddCount_ = count < 0 ? 0 : count;
    changed();
}

bool KLReddotInfo::hasMessage() const {
    // The three lists count even when logged out; chats add nothing then, because their total is
    // 0.
    return !systemMessages_.empty() || !privateMessages_.empty() || !activityMessages_.empty() ||
           unreadChatMessagesCount() > 0;
}

void KLReddotInfo::setSystemMessage(const ValueDictionary& payload) {
    systemMessages_.insert(systemMessages_.begin(), payload);
    changed();
}

void KLReddotInfo::setActivityMessage(const ValueDictionary& payload) {
    activityMessages_.insert(activityMessages_.begin(), payload);
    changed();
}

void KLReddotInfo::setPrivateMessage(const ValueDictionary& payload) {
    privateMessages_.insert(privateMessages_.begin(), payload);
    changed();
}

void KLReddotInfo::setChatMessage(const ValueDictionary& payload) {
    const Value sender = payload["extras"]["sender"];
    const std::string key = sender.string() ? *sender.string() : sender.stringValue().value_or("");
    // Without a sender there is no chat to file the message under, so nothing is stored and no
    // event goes out.
    if (key.empty()) return;
    const std::string content = payload["content"].stringValue().value_or("");
    static const std::string kColon = "：";
    ChatLine& line = chats_[key];
    const std::size_t colon = content.find(kColon);
    if (colon != std::string::npos && colon > 0) {
        line.name = content.substr(0, colon);
        // Only the first colon splits: "A：b：c" gives name "A" and text "b：c". The colon takes
        // several bytes, hence size() and not 1.
        line.text = content.substr(colon + kColon.size());
    } else {
        // With no colon, or one at the very start, the whole content is the text and an earlier
        // name stays.
        line.text = content;
    }
    ++line.unread;
    changed();
}

long KLReddotInfo::unreadChatMessagesCount() const {
    if (!KLAuth::isLoggedIn()) return 0;
    long total = 0;
    for (const auto& [sender, line] : chats_) total += line.unread;
    return total;
}

void KLReddotInfo::clearMessages() {
    systemMessages_.clear();
    privateMessages_.clear();
    activityMessages_.clear();
    chats_.clear();
    // One event covers all four clears; the friend count and the dots are left alone.
    changed();
}

bool KLReddotInfo::showMaterialEdit() const { return KLAuth::isLoggedIn() && materialEdit_; }

void KLReddotInfo::setShowMaterialEdit(bool on) {
    materialEdit_ = on;
    changed();
}

void KLReddotInfo::setShowPostList(bool on) {
    showPostList_ = on;
    changed();
}

void KLReddotInfo::setDriverComments(bool on) {
    driverComments_ = on;
    changed();
}

void KLReddotInfo::setPassengerComments(bool on) {
    passengerComments_ = on;
    changed();
}
