#pragma once
// Quick replies ("常用语"): the phrases the server offers every user ("V3/User/getQuickChatList",
// cached by the older client for an hour) and the user's own, kept in
// Documents/chat/<KLStorePaths::folderName(cid)>.json: one JSON object whose members are the
// phrases, each named by its saving time ("%f" seconds since 2001-01-01 UTC). The file is
// written pretty-printed and atomically. The store does not limit the count (the editor
// stops at five) and two members may hold the same text.
//
// Own phrases read in the order of their member names' times (their saving order); a member
// that is not text is skipped. Two saves in one microsecond get two names. A file that
// does not decode to an object reads as no phrases; the next save keeps it as "<name>.bad" and
// starts a new object, so nothing the user had is overwritten unseen.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class KLQuickChatEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id", not used
    std::string content;
    KL_MODEL_DECLARE(KLQuickChatEntity)
};

class KLQuickChatListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<KLQuickChatEntity>> list;
    KL_MODEL_DECLARE(KLQuickChatListEntity)
};

namespace ChatUtils_QuickChat {

inline constexpr std::size_t kMaxCustomQuickChats = 5;
inline constexpr std::size_t kMaxQuickChatLength = 30;  // UTF-16 units
inline constexpr int kQuickChatCacheSeconds = 3600;
inline constexpr const char* kQuickChatListPath = "V3/User/getQuickChatList";

// The current user's file (empty without a cid).
std::string quickChatFilePath();
// The own phrases; nullopt when the folder or the file is missing or the file does not read as
// a JSON object.
std::optional<std::vector<std::string>> loadQuickChatMsgs();
// The same from a file path found on the main thread (any thread).
std::optional<std::vector<std::string>> loadQuickChatMsgsAtPath(const std::string& path);
// Adds the phrase under a fresh time key (the "chat" folder made when missing).
void saveCustomQuickChat(const std::string& phrase);
// Removes the first member (in reading order) whose text is the phrase; nothing else changes.
void deleteCustomQuickChat(const std::string& phrase);
// More than 4 own phrases.
bool hasQuickChatMsgsReachMax();

// Asks the server's phrases with "user_cid" (an answer younger than an hour comes from the
// older client's cache at once): listed gets the reply of code 0; another code toasts its
// message, a failed request the client's error text.
void requestQuickChatList(std::function<void(const std::shared_ptr<KLQuickChatListEntity>& list)> listed);

}  // namespace ChatUtils_QuickChat
