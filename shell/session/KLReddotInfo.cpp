/*
 * Keeps the state behind the app's red dots and reports changes through changed(). Dots that
 * follow from the user's data, the wallet and the profile, are recomputed by userInfoUpdate on
 * each user update, against a per-user JSON record of what was already looked at. Notices are held
 * in memory, newest first, and unread chats are left to KLLinks. Simple on/off dots live in the
 * user defaults. Logging out resets the in-memory state at the next user update.
 */
#include "shell/session/KLReddotInfo.h"

#include <nlohmann/json.hpp>

#include "core/api/ReceivedTexts.h"
#include "core/model/KLRealmMessage.h"
#include "core/model/KLReplyMoney.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/store/KLLocalCache.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/values/JsonValue.h"
#include "shell/links/KLLinks.h"
#include "shell/session/KLFriendManger.h"

namespace {

// The cid in the key keeps accounts on one device apart: cid "42" gives "42_reddot".
std::string reddotRecordKey(const std::string& cid) { return cid + "_reddot"; }
std::string materialEditKey(const std::string& cid) { return cid + "_material_edit_reddot"; }

std::string reddotText(const Value& value) {
    if (const std::string* text = value.string()) return *text;
    return value.stringValue().value_or("");
}

// The logged-in user's cid, or "" while logged out.
std::string reddotCid() {
    if (!KLAuth::isLoggedIn()) return "";
    // The user object may not hold a cid although somebody is logged in; the one kept by KLAuth
    // then stands in.
    std::string cid = reddotText(KLUser::currentUser()->valueForProperty("cid"));
    return cid.empty() ? KLAuth::userCid().value_or("") : cid;
}

}  // namespace

std::shared_ptr<KLReddotInfo> KLReddotInfo::shareInfo() {
    auto info = platform::Singleton<KLReddotInfo>::shared();
    if (!info->started_) {
        // Set before the first update runs, so that a call to shareInfo made during that update
        // does not start everything a second time.
        info->started_ = true;
        KLUser::currentUser()->on(kUserUpdateEvent, info, SEL("userInfoUpdate", &KLReddotInfo::userInfoUpdate));
        info->userInfoUpdate();
        info->systemMessage_.clear();
        info->activityMessage_.clear();
        info->privateMessage_.clear();
    }
    return info;
}

// The reference stays valid, as the list is a function-local static. These names are the keys both
// in the user's "personality" and in the stored record.
const std::vector<std::string>& KLReddotInfo::personalityFields() {
    static const std::vector<std::string> fields = {"ageSection", "appearArea", "homeTown", "profession", "stylishes"};
    return fields;
}

// Gives a JSON object in every case: no user, no cached data, unreadable text and a non-object all
// become an empty one. Callers can therefore add keys without checking. A filled record looks like
// {"income": seconds, "personality": {"homeTown": 1}}.
Json KLReddotInfo::reddotRecord() const {
    const std::string cid = reddotCid();
    if (cid.empty()) return Json::object();
    auto data = KLLocalCache::defaultCache()->cacheForKey(reddotRecordKey(cid));
    if (!data) return Json::object();
    auto record = platform::parseJson(*data);
    return record && record->is_object() ? *record : Json::object();
}

// Replaces the whole record, so callers must read it, change their key and pass all of it back;
// storing just "income" would lose the personality marks. Without a cid nothing is written.
void KLReddotInfo::storeRecord(const Json& record) const {
    const std::string cid = reddotCid();
    if (cid.empty()) return;
    KLLocalCache::defaultCache()->cache(NSData::fromString(platform::jsonPrettyString(record)), reddotRecordKey(cid));
}

void KLReddotInfo::userInfoUpdate() {
    // Both dots start from off and are turned on again only if their reason still holds. This also
    // overrides values set earlier through setUserProfile and setUserWallet.
    userWallet_ = false;
    userInfo_ = false;
    if (!KLAuth::isLoggedIn()) {
        driverComments_ = false;
        passengerComments_ = false;
        systemMessage_.clear();
        activityMessage_.clear();
        privateMessage_.clear();
        friendAddCount_ = 0;
        changed();
        return;
    }
    const Json record = reddotRecord();
    auto user = KLUser::currentUser();

    const Value account = user->valueForProperty("payaccount_info");
    const auto todayIncome = KLReplyMoney::amountOf(account.toJson(), "todayIncome", 0.0,
                                                     KLReplyMoney::Sign::NotNegative, KLReplyMoney::kTotalLimit);
    if (todayIncome && *todayIncome > 0) {
        const double looked = platform::doubleValue(record, "income");
        const std::string lookedDay = platform::stringFromDate(NSDate::dateWithTimeIntervalSince1970(looked), "yyyyMMdd");
        const std::string today = platform::stringFromDate(NSDate::date(), "yyyyMMdd");
        // Calendar days are compared, not elapsed hours: after a look at 23:50, income reported at
        // 00:10 lights the dot again, while a second payment on the day of the look does not.
        if (lookedDay != today) userWallet_ = true;
    }

    const Value personality = user->valueForProperty("personality");
    const Json* marked = platform::jsonMember(record, "personality");
    for (const std::string& field : personalityFields()) {
        const bool filled = platform::hasKey(personality, field);
        const bool seen = marked && platform::hasKey(*marked, field);
        // One field that is neither filled in nor marked as seen is enough for the profile dot, so
        // the search stops there. With four fields filled and "homeTown" marked, the dot stays
        // off.
        if (!filled && !seen) {
            userInfo_ = true;
            break;
        }
    }
    changed();
}

// The rule of userInfoUpdate for a single field: filled in or marked as seen means no dot. Logged
// out there is none either.
bool KLReddotInfo::redForPersonlity(const std::string& field) const {
    if (!KLAuth::isLoggedIn()) return false;
    if (platform::hasKey(KLUser::currentUser()->valueForProperty("personality"), field)) return false;
    const Json record = reddotRecord();
    const Json* marked = platform::jsonMember(record, "personality");
    return !(marked && platform::hasKey(*marked, field));
}

void KLReddotInfo::markPersonlity(const std::string& field) {
    if (!KLAuth::isLoggedIn()) return;
    Json record = reddotRecord();
    // Indexing a JSON value by name throws when it holds, say, a number or an array, so anything
    // but an object is replaced first.
    if (!record.contains("personality") || !record["personality"].is_object()) record["personality"] = Json::object();
    record["personality"][field] = 1;
    storeRecord(record);
    // The profile dot goes off at once, even if other fields are still unseen; the next
    // userInfoUpdate works it out again from the record.
    userInfo_ = false;
    changed();
}

// Changes the value in memory only, so it lasts until the next userInfoUpdate.
void KLReddotInfo::setUserProfile(bool on) {
    userInfo_ = on;
    changed();
}

void KLReddotInfo::setUserWallet(bool on) {
    userWallet_ = on;
    // The wallet was looked at: no dot again until another day's income.
    if (!on && KLAuth::isLoggedIn()) {
        Json record = reddotRecord();
        // Stores the moment of the look in seconds since 1970, which userInfoUpdate later turns
        // into a day. Turning the dot on stores nothing.
        record["income"] = NSDate::date().timeIntervalSince1970();
        storeRecord(record);
    }
    changed();
}

// Covers the three notice lists and unread chats; comments, friend requests, wallet and profile do
// not count here.
bool KLReddotInfo::hasMessage() const {
    return !systemMessage_.empty() || !activityMessage_.empty() || !privateMessage_.empty() || unreadChatMessagesCount() > 0;
}

// Adds to the list despite its name: earlier notices stay behind the new one until
// cleanSystemMessage empties the list.
void KLReddotInfo::setSystemMessage(const ValueDictionary& payload) {
    systemMessage_.insert(systemMessage_.begin(), payload);
    changed();
}

void KLReddotInfo::setActivityMessage(const ValueDictionary& payload) {
    activityMessage_.insert(activityMessage_.begin(), payload);
    changed();
}

// Besides lighting the dot, this writes the notice to the object database. cleanPrivateMessage
// empties only the list in memory, so the stored notice outlives the dot.
void KLReddotInfo::setPrivateMessage(const ValueDictionary& payload) {
    privateMessage_.insert(privateMessage_.begin(), payload);
    const Value extras = payload["extras"];
    // The link and the icon come from "extras"; when that is not a dictionary both are stored as
    // empty strings.
    const bool hasExtras = extras.dictionary() != nullptr;
    KLRealmObject::createNewWithBlock<KLRealmMessage>([&](const std::shared_ptr<KLRealmMessage>& notice) {
        if (!notice) return;
        // The time of arrival on this device, not a time taken from the payload.
        notice->setDate(NSDate::date());
        notice->setTitle(reddotText(payload["title"]));
        notice->setContent(reddotText(payload["content"]));
        notice->setLink(hasExtras ? reddotText(extras["url"]) : "");
        notice->setIconURL(hasExtras ? reddotText(extras["m"]) : "");
    });
    changed();
}

void KLReddotInfo::cleanSystemMessage() {
    systemMessage_.clear();
    changed();
}

void KLReddotInfo::cleanActivityMessage() {
    activityMessage_.clear();
    changed();
}

void KLReddotInfo::cleanPrivateMessage() {
    privateMessage_.clear();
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

bool KLReddotInfo::storedFlag(const std::string& key) {
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(key);
    // A flag that was never stored counts as on, so a new dot shows until it is first switched
    // off.
    return stored.isNil() ? true : stored.boolValue();
}

void KLReddotInfo::setStoredFlag(bool on, const std::string& key) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBool(on, key);
    defaults->synchronize();
    changed();
}

// These three flags use keys without a cid, so they belong to the device and are shared by the
// accounts used on it.
bool KLReddotInfo::userPoints() const { return storedFlag(kUserPointReddotKey); }
void KLReddotInfo::setUserPoints(bool on) { setStoredFlag(on, kUserPointReddotKey); }
bool KLReddotInfo::invited() const { return storedFlag(kUserInvitedReddotKey); }
void KLReddotInfo::setInvited(bool on) { setStoredFlag(on, kUserInvitedReddotKey); }
bool KLReddotInfo::showPostList() const { return storedFlag(kPostListReddotKey); }
void KLReddotInfo::setShowPostList(bool on) { setStoredFlag(on, kPostListReddotKey); }

void KLReddotInfo::setChatMessage(const ValueDictionary& payload) {
    std::string text = reddotText(payload["content"]);
    std::string name;
    const Value extras = payload["extras"];
    if (text.empty() || !extras.dictionary()) return;
    static const std::string kColon = "：";
    // Splits at the first full-width colon only: "小王：到了：好" gives the name "小王" and the text
    // "到了：好". The colon takes three bytes, hence kColon.size(). The name has to be taken first,
    // because the text is then overwritten.
    if (const std::size_t colon = text.find(kColon); colon != std::string::npos) {
        // Two fields now: each closes what it opens.
        name = platform::sanitizedText(text.substr(0, colon), ReceivedTexts::policyForKey("name"));
        text = platform::sanitizedText(text.substr(colon + kColon.size()), ReceivedTexts::policyForKey("content"));
    }
    const std::string sender = reddotText(extras["sender"]);
    // An unread chat is filed under its sender, so a message without one is dropped.
    if (sender.empty()) return;
    std::string avatar;
    if (auto record = KLFriendManger::friendInfoWithCid(sender)) {
        const std::string friendName = record->name();
        // The name in the message wins; the stored friend's name only fills a gap. For a sender
        // not in the friend store the avatar stays empty.
        if (name.empty() && !friendName.empty()) name = friendName;
        avatar = record->logourl();
    }
    KLLinks::setLastUnreadChat(text, sender, name, avatar);
    changed();
}

long KLReddotInfo::unreadChatMessagesCount() const {
    if (!KLAuth::isLoggedIn()) return 0;
    return KLLinks::unreadChatMessages();
}

void KLReddotInfo::cleanAllUnreadChatMessages() { KLLinks::clearUnreadChats(); }

void KLReddotInfo::setFriendAddCount(std::int64_t count) {
    // An unchanged count returns early, so repeated polling with the same number does not announce
    // a change.
    if (count == friendAddCount_) return;
    friendAddCount_ = count;
    changed();
}

bool KLReddotInfo::showMaterialEdit() const {
    const std::string cid = reddotCid();
    // Without a cid there is no dot. The test comes first because storedFlag would answer true for
    // a key never stored.
    return !cid.empty() && storedFlag(materialEditKey(cid));
}

void KLReddotInfo::setMaterialEdit(bool on) {
    const std::string cid = reddotCid();
    // Without this return a logged-out call would write a flag under a key with no user in it.
    if (cid.empty()) return;
    setStoredFlag(on, materialEditKey(cid));
}
