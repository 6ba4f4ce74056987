/*
 * Keeps a user's own quick replies in a JSON file and fetches the shared list from the server.
 * Loading, saving and deleting find the file through the current user's cid and go through one
 * reader, which tells a missing file from a damaged one. Each change reads the whole object,
 * alters one member and writes the whole object back, so nothing is held in memory between calls.
 * The server request is separate: it does not touch the file and hands its result to a callback.
 */
#include "chat/screen/ChatUtils+QuickChat.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/api/HttpManager.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/store/KLStorePaths.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "ui/overlays/KLNotifyView.h"

KL_MODEL_DEFINE(KLQuickChatEntity, KL_FIELD(_id).key("id"), KL_FIELD(content))
KL_MODEL_DEFINE(KLQuickChatListEntity, KL_FIELD(list))

namespace ChatUtils_QuickChat {
namespace {

std::string quickChatFolder() { return NSPath::stringByAppendingPathComponent(platform::documentsDirectory(), "chat"); }

// Two kinds of failure are kept apart because saving treats them differently: Missing simply
// starts a new object, while Damaged first moves the old file aside.
enum class QuickChatFile { Missing, Damaged, Read };

// The file's object: Missing (no folder or file), Damaged (unreadable or not an object).
QuickChatFile readQuickChatFile(const std::string& path, Json& object) {
    bool isFolder = false;
    // The empty path of a user without a cid counts as Missing too. The object is assigned only on
    // Read, so in the other cases the caller's value stays as it was.
    if (path.empty() || !NSFileManager::defaultManager()->fileExistsAtPath(quickChatFolder(), &isFolder) || !isFolder ||
        !NSFileManager::defaultManager()->fileExistsAtPath(path))
        return QuickChatFile::Missing;
    auto data = platform::readFile(path);
    if (!data) return QuickChatFile::Damaged;
    auto json = platform::parseJson(*data);
    if (!json || !json->is_object()) return QuickChatFile::Damaged;
    object = std::move(*json);
    return QuickChatFile::Read;
}

// The member names in saving order: by their times, then by name.
std::vector<std::string> quickChatKeysInOrder(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    // Times compare as numbers, not text: "99.500000" comes before "100.250000", though as text
    // "1" sorts before "9". A name that does not start with a number reads as 0 and so comes
    // before the positive times. Equal times fall back to the name, which keeps the order the same
    // on each read.
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        const double ta = std::strtod(a.c_str(), nullptr);
        const double tb = std::strtod(b.c_str(), nullptr);
        return ta != tb ? ta < tb : a < b;
    });
    return keys;
}

void writeQuickChatFile(const std::string& path, const Json& object) {
    const std::string text = object.dump(2);
    std::shared_ptr<NSError> error;
    // A failed write is only logged; saving and deleting return nothing, so their callers do not
    // learn of it.
    if (!platform::writeFile(path, text.data(), text.size(), true, &error))
        platform::log::warn("quick replies were not written: {}", error ? error->description() : std::string());
}

}  // namespace

std::string quickChatFilePath() {
    auto user = GlobalObj::userInfoEntity();
    // Without a user or cid the path is empty: loading then gives nullopt, and saving and deleting
    // do nothing.
    if (!user || user->cid.empty()) return {};
    return NSPath::stringByAppendingPathComponent(quickChatFolder(), KLStorePaths::folderName(user->cid) + ".json");
}

std::optional<std::vector<std::string>> loadQuickChatMsgs() { return loadQuickChatMsgsAtPath(quickChatFilePath()); }

std::optional<std::vector<std::string>> loadQuickChatMsgsAtPath(const std::string& path) {
    Json object;
    if (readQuickChatFile(path, object) != QuickChatFile::Read) return std::nullopt;
    std::vector<std::string> phrases;
    // The names come from this same object, so the lookup by operator[] finds an existing member
    // and adds none.
    for (const std::string& key : quickChatKeysInOrder(object)) {
        // A member that is no text is no phrase.
        const Json& value = object[key];
        if (value.is_string()) phrases.push_back(value.get<std::string>());
    }
    return phrases;
}

void saveCustomQuickChat(const std::string& phrase) {
    const std::string path = quickChatFilePath();
    if (path.empty()) return;
    bool isFolder = false;
    if (!NSFileManager::defaultManager()->fileExistsAtPath(quickChatFolder(), &isFolder) &&
        !NSFileManager::defaultManager()->createDirectoryAtPath(quickChatFolder(), false))
        return;
    Json object = Json::object();
    if (readQuickChatFile(path, object) == QuickChatFile::Damaged) {
        // Kept beside, never written over.
        NSFileManager::defaultManager()->removeItemAtPath(path + ".bad");
        NSFileManager::defaultManager()->moveItemAtPath(path, path + ".bad");
        object = Json::object();
    }
    // A fresh name: two phrases saved within the same microsecond must not share one.
    double seconds = NSDate::date().timeIntervalSinceReferenceDate();
    char key[64];
    // "%f" prints six decimals, so the step is one unit of the last digit: if "800000000.000001"
    // is taken, "800000000.000002" is tried next, until a name is free. Without this, the
    // assignment below would replace the phrase already saved under that name.
    for (;;) {
        std::snprintf(key, sizeof key, "%f", seconds);
        if (!object.contains(key)) break;
        seconds += 0.000001;
    }
    object[key] = phrase;
    writeQuickChatFile(path, object);
}

void deleteCustomQuickChat(const std::string& phrase) {
    const std::string path = quickChatFilePath();
    Json object;
    if (readQuickChatFile(path, object) != QuickChatFile::Read) return;
    for (const std::string& key : quickChatKeysInOrder(object)) {
        const Json& value = object[key];
        if (value.is_string() && value.get<std::string>() == phrase) {
            // The loop runs over copied names, so erasing does not disturb it, but value refers to
            // the erased member and must not be used after this. Returning here also leaves a
            // second member with the same text in place.
            object.erase(key);
            writeQuickChatFile(path, object);
            return;
        }
    }
}

bool hasQuickChatMsgsReachMax() {
    auto phrases = loadQuickChatMsgs();
    // Five phrases are the first count to give true. A missing or damaged file gives false, as
    // there is nothing to count.
    return phrases && phrases->size() > 4;
}

void requestQuickChatList(std::function<void(const std::shared_ptr<KLQuickChatListEntity>& list)> listed) {
    auto user = GlobalObj::userInfoEntity();
    ValueDictionary params;
    params.set("user_cid", user ? user->cid : std::string());
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        kQuickChatListPath, std::move(params), true, kQuickChatCacheSeconds,
        [listed](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            // The callback gets a null list when the model is of another type, so it must check.
            // It is not called at all for another code, a missing status or a failed request.
            if (status && status->code() == 0) {
                if (listed) listed(std::dynamic_pointer_cast<KLQuickChatListEntity>(model));
            } else if (status) {
                KLNotifyView::showMessage(status->message().value_or(""));
            }
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            if (error) KLNotifyView::showMessage(error->localizedDescription());
        },
        HttpModelClass::of<KLQuickChatListEntity>());
}

}  // namespace ChatUtils_QuickChat
