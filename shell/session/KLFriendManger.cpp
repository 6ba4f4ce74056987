/*
 * Keeps the logged-in account's friends and phone contacts in that account's local database and
 * matches them with the server. One record per person is found by cid or phone and updated with
 * partial values keyed by ID, so friendship, request and address-book flags live side by side and
 * are cleared without deleting the record. Queries and writes first need a logged-in owner and
 * otherwise yield nothing. The friend-list reply and the contacts callback also compare the owner
 * with the cid they started with, since the account may change while they wait.
 */
#include <nlohmann/json.hpp>

#include <cctype>

#include "shell/session/KLFriendManger.h"

#include "core/api/KLBundleSettings.h"
#include "core/api/KLPhpClient.h"
#include "core/api/NSString+Encoding.h"
#include "core/model/ChatUserEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/session/KLAuth.h"
#include "core/store/KLRealmService.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/NSString+Chinese.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"

KELO_CLASS(KLFriendManger) {}

namespace {

// A logged-in session without a cid also gives nullopt, so callers need only this one test before
// touching the store.
std::optional<std::string> friendStoreOwner() { return KLAuth::isLoggedIn() ? KLAuth::userCid() : std::nullopt; }

// The owner's database; nullptr while nobody is logged in.
std::shared_ptr<KLRealmService> friendStoreService() {
    return friendStoreOwner() ? KLRealmService::userService() : nullptr;
}

// The key carries the cid, so each account keeps its own stamp: "C700" gives
// "C700_friendsListTimestampKeyStr".
std::string friendStampKey(const std::string& cid) { return cid + "_friendsListTimestampKeyStr"; }
std::string contactsSyncKey(const std::string& cid) { return "synchroContactInfoTime_" + cid; }
constexpr const char* kContactsTagKey = "contactsTagStr";

// By default the highest ID comes first, which is why callers may take front() as the newest
// match. The results are copied into a vector, so writing to the records while looping does not
// disturb the loop.
KLFriendManger::Records friendRecordsWhere(std::string_view format, const ValueArray& arguments,
                                           std::string_view property = "ID", bool ascending = false) {
    auto service = friendStoreService();
    if (!service) return {};
    KLFriendManger::Records out;
    for (const auto& object : service->objectsWhere(format, arguments, property, ascending, KLRealmUserInfo::storedClassName())) {
        if (auto record = std::dynamic_pointer_cast<KLRealmUserInfo>(object)) out.push_back(record);
    }
    return out;
}

// The record with the highest ID whose property holds the value; nullptr for an empty value.
KLFriendManger::Record friendRecordBy(const char* property, const std::optional<std::string>& value) {
    if (!value || value->empty()) return nullptr;
    // The property name becomes part of the query text and must be a fixed name from this code;
    // the value goes in separately as an argument.
    auto found = friendRecordsWhere(std::string(property) + " == %@", ValueArray{Value(*value)});
    return found.empty() ? nullptr : found.front();
}

std::int64_t nextFriendRecordId() {
    auto service = friendStoreService();
    // The 1 returned without a store is never written, since createOrUpdateWithValue() also stops
    // when there is no store.
    return service ? service->nextIdOfClass(KLRealmUserInfo::storedClassName()) : 1;
}

// Missing, empty and undecipherable input all end as nullopt, so callers treat the number as
// unknown and do not store the cipher text as a phone.
std::optional<std::string> decipherPhone(const std::optional<std::string>& cipher) {
    if (!cipher || cipher->empty()) return std::nullopt;
    auto plain = NSString_Encoding::DESDecryptWithKey(*cipher, KLBundleSettings::phoneCipherKey());
    if (!plain || plain->empty()) return std::nullopt;
    return plain;
}

// "A" to "Z" from the pinyin of the name's first character; nullopt for anything else.
std::optional<std::string> contactIndexLetter(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // The first byte of a UTF-8 character tells its length. "李" starts with 0xE6, which is at
    // least 0xE0 but below 0xF0, so three bytes are taken; plain ASCII stays at one.
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(name[0]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    const std::string pinyin = NSString_Chinese::convertToPinYin(name.substr(0, std::min(length, name.size())));
    if (pinyin.empty()) return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(pinyin[0])));
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    return std::string(1, letter);
}

// A missing list or one of another type becomes an empty array, so callers can loop without
// checks.
Json partnerList(const std::optional<Json>& reply) {
    if (!reply) return Json::array();
    const Json* list = platform::jsonMember(*reply, "friends");
    return list && list->is_array() ? *list : Json::array();
}

}  // namespace

// ---- Record dictionaries ------------------------------------------------------------------

ValueDictionary KLFriendManger::userInfoDicWithCid(const std::optional<std::string>& cid,
                                                   const std::optional<std::string>& phone) {
    // The cid is tried first and the phone second. A person known only from the address book is
    // thus found again when a cid turns up, and the same record gains it instead of a second one
    // being created.
    Record found = friendRecordBy("cid", cid);
    if (!found) found = friendRecordBy("phone", phone);
    ValueDictionary value;
    value.set("ID", found ? found->ID() : nextFriendRecordId());
    value.set("cid", cid.value_or(""));
    std::string number = phone.value_or("");
    // The number passed in wins over the stored one. With neither, the key is left out so that no
    // empty phone is written.
    if (number.empty() && found) number = found->phone();
    if (!number.empty()) value.set("phone", number);
    return value;
}

ValueDictionary KLFriendManger::getValueWithChatUser(const ChatUserEntity& entry) {
    // Stands in when the entry has no user_info, so the fields below take their defaults. It must
    // outlive the reference to it, hence a local of the whole function.
    const SimpleUserEntity empty;
    const SimpleUserEntity& user = entry.user_info ? *entry.user_info : empty;
    ValueDictionary value = userInfoDicWithCid(user.cid, decipherPhone(entry.phone));
    value.set("name", user.name);
    value.set("cid", user.cid);
    value.set("last_ride_time", entry.last_ride_time);
    // Paid bookings plus served ones, 3 and 2 giving 5. The first operand is widened before
    // adding, so the sum cannot overflow a smaller type; without stats it is 0.
    const std::int64_t times =
        user.stats ? static_cast<std::int64_t>(user.stats->booking_pay_num) + user.stats->booking_serve_num : 0;
    value.set("times", times);
    value.set("logourl", user.logourl);
    value.set("gender", static_cast<std::int64_t>(user.gender));
    value.set("driver_state", static_cast<std::int64_t>(user.driver_state));
    // An entry from the server belongs to a registered user; the flag takes the record out of
    // getLocalNotKeloUserList(), which asks for 0.
    value.set("isKeloUser", std::int64_t(1));
    return value;
}

// ---- Writes ---------------------------------------------------------------------------------

KLFriendManger::Record KLFriendManger::createOrUpdateWithValue(const ValueDictionary& value) {
    // Callers rely on partial updates: keys missing from the value keep what the record with that
    // ID already holds. Without a logged-in owner nothing is written and the result is nullptr.
    auto service = friendStoreService();
    if (!service) return nullptr;
    return std::dynamic_pointer_cast<KLRealmUserInfo>(
        service->createOrUpdateWithClass(KLRealmUserInfo::storedClassName(), value));
}

KLFriendManger::Record KLFriendManger::addorUpdateLocalFriend(const std::shared_ptr<ChatUserEntity>& entry) {
    // An entry without a phone is not stored here, whereas the two methods for requested and
    // accepted friends below do take one.
    if (!entry || !entry->phone) return nullptr;
    return createOrUpdateWithValue(getValueWithChatUser(*entry));
}

KLFriendManger::Record KLFriendManger::addorUpdateLocalMyAddFriends(const std::shared_ptr<ChatUserEntity>& entry) {
    if (!entry) return nullptr;
    ValueDictionary value = getValueWithChatUser(*entry);
    value.set("isRequestAddFriend", std::int64_t(1));
    return createOrUpdateWithValue(value);
}

KLFriendManger::Record KLFriendManger::addorUpdateLocalMyAcceptFriends(const std::shared_ptr<ChatUserEntity>& entry,
                                                                      const std::string& comment) {
    if (!entry) return nullptr;
    ValueDictionary value = getValueWithChatUser(*entry);
    value.set("isAcceptAddFriend", std::int64_t(1));
    // Both flags are needed, because getLocalmyAcceptAddFriendsList() asks for accepted and friend
    // together.
    value.set("isMyFriend", std::int64_t(1));
    value.set("requestComment", comment);
    return createOrUpdateWithValue(value);
}

void KLFriendManger::removeLocalAcceptAddFriendWithCid(const std::string& cid) {
    ValueDictionary value = userInfoDicWithCid(cid, std::nullopt);
    value.set("cid", cid);
    // Only the accepted flag is cleared. The friendship flag is not in the value, so a friend
    // stays in getLocalMyFriendsList().
    value.set("isAcceptAddFriend", std::int64_t(0));
    createOrUpdateWithValue(value);
}

void KLFriendManger::updateLocalFriend(const std::shared_ptr<UserSimpleEntity>& user) {
    if (!user) return;
    Record found = friendRecordBy("cid", user->cid);
    // Unknown users are ignored: this refreshes a record and does not create one.
    if (!found) return;
    ValueDictionary value;
    // Ties the update to the record found. The relation and contact flags are left out on purpose
    // of the partial update, so they survive a profile refresh.
    value.set("ID", found->ID());
    value.set("name", user->name);
    const std::int64_t times =
        user->stat_info ? static_cast<std::int64_t>(user->stat_info->booking_pay_num) + user->stat_info->booking_serve_num : 0;
    value.set("times", times);
    value.set("logourl", user->logourl);
    value.set("gender", static_cast<std::int64_t>(user->gender));
    value.set("driver_state", static_cast<std::int64_t>(user->driverInfo ? user->driverInfo->allVerified : 0));
    createOrUpdateWithValue(value);
}

// Marks the given people as friends but does not unmark anyone else, so a full refresh has to call
// removeLocalAllMyFriends() first. Records that cannot be parsed are skipped one by one.
void KLFriendManger::saveLocalMyFriendsList(const Json& friends) {
    if (!friends.is_array()) return;
    for (const Json& record : friends) {
        auto entry = ChatUserEntity::fromJson(record);
        if (!entry) continue;
        ValueDictionary value = getValueWithChatUser(*entry);
        value.set("isMyFriend", std::int64_t(1));
        createOrUpdateWithValue(value);
    }
}

void KLFriendManger::updateLocalMyFriends(const Json& friends) {
    saveLocalMyFriendsList(friends);
    // Posted once after the whole list is stored, so listeners read a complete list and not one in
    // the middle of saving.
    NSNotificationCenter::defaultCenter()->postNotificationName(kLocalFriendListChangeNotification, nullptr);
}

void KLFriendManger::removeLocalAllMyFriends() {
    // Clears the flag and keeps the records, since the same record may also hold address-book or
    // request data.
    for (const Record& record : friendRecordsWhere("isMyFriend == 1", {})) {
        createOrUpdateWithValue(ValueDictionary{{"ID", record->ID()}, {"isMyFriend", std::int64_t(0)}});
    }
}

void KLFriendManger::deleteLocalMyFriend(const std::optional<std::string>& cid) {
    if (!cid) return;
    auto service = friendStoreService();
    if (!service || !service->realm()) return;
    const Records found = friendRecordsWhere("cid == %@", ValueArray{Value(*cid)});
    if (found.empty()) return;
    // The records are changed directly, so this needs a write transaction of its own. All records
    // with the cid are changed in one go, leaving no duplicate that still counts as a friend.
    service->realm()->transactionWithBlock([&found] {
        for (const Record& record : found) record->setValue("isMyFriend", std::int64_t(0));
    });
}

// ---- Reads ----------------------------------------------------------------------------------

KLFriendManger::Record KLFriendManger::friendInfoWithCid(const std::optional<std::string>& cid) {
    // Only nullopt is refused here. An empty cid does run the query and can match records stored
    // with "".
    if (!cid) return nullptr;
    auto found = friendRecordsWhere("cid == %@", ValueArray{Value(*cid)});
    return found.empty() ? nullptr : found.front();
}

KLFriendManger::Record KLFriendManger::friendInfoWithPhone(const std::optional<std::string>& phone) {
    if (!phone) return nullptr;
    auto found = friendRecordsWhere("phone == %@", ValueArray{Value(*phone)});
    return found.empty() ? nullptr : found.front();
}

void KLFriendManger::openStoreWhenIdle() {
    // Called for its effect of opening the database; the result is dropped. Queuing it lets the
    // caller finish first.
    dispatch_async(dispatch_get_main_queue(), [] { friendStoreService(); });
}

bool KLFriendManger::isMyFriend(const std::optional<std::string>& cid) {
    // Needed before the lookup, because friendInfoWithCid() would accept an empty cid and could
    // match a record without one.
    if (!cid || cid->empty()) return false;
    Record found = friendInfoWithCid(cid);
    return found && found->isMyFriend() == 1;
}

KLFriendManger::Records KLFriendManger::getLocalMyFriendsList() { return friendRecordsWhere("isMyFriend == 1", {}); }

KLFriendManger::Records KLFriendManger::getLocalmyAcceptAddFriendsList() {
    return friendRecordsWhere("isAcceptAddFriend == 1 AND isMyFriend == 1", {});
}

KLFriendManger::Records KLFriendManger::getLocalmyAddSuccessFriendsList() {
    // Friends who are also in the phone's address book, in ascending order of index letter.
    return friendRecordsWhere("isMyFriend == 1 AND isExistPhone == 1", {}, "firstLetter", true);
}

// People known only from the address book: any friendship, request or registered-user flag
// excludes them.
KLFriendManger::Records KLFriendManger::getLocalNotKeloUserList() {
    return friendRecordsWhere(
        "isMyFriend == 0 AND isRequestAddFriend == 0 AND isAcceptAddFriend == 0 AND isKeloUser == 0 AND isExistPhone == 1",
        {}, "firstLetter", true);
}

std::optional<std::string> KLFriendManger::localTimestamp() {
    auto cid = friendStoreOwner();
    if (!cid) return std::nullopt;
    return NSUserDefaults::standardUserDefaults()->stringForKey(friendStampKey(*cid));
}

// ---- Server ---------------------------------------------------------------------------------

void KLFriendManger::getServerMyFriendsListToLocal() {
    auto owner = friendStoreOwner();
    if (!owner) return;
    const std::string cid = *owner;
    std::optional<std::string> stamp = localTimestamp();
    // With no friends stored locally, a saved stamp would let the server's equal stamp keep the
    // list empty. Sending "1" instead makes any other stamp in the reply count as a change.
    if (getLocalMyFriendsList().empty()) stamp = "1";
    const std::string sent = stamp.value_or("");
    KLPhpClient::request(
        "/User/getFriends", ValueDictionary{{"user_cid", cid}, {"timestamp", sent}},
        [cid, sent](const NSErrorPtr&, const std::optional<Json>& reply) {
            if (!reply || !reply->is_object()) return;
            // Another account's list must not land in this one's database.
            if (friendStoreOwner().value_or("") != cid) return;
            const std::optional<std::string> next =
                platform::hasKey(*reply, "timestamp") ? platform::stringValue(*reply, "timestamp") : std::nullopt;
            // Only a new stamp touches the store. If "10" was sent and "10" comes back, nothing is
            // rewritten; "12" replaces the list and becomes the next stamp.
            if (next && !next->empty() && *next != sent) {
                // Clearing first is what drops people who are no longer in the server's list, as
                // saving only adds flags.
                removeLocalAllMyFriends();
                updateLocalMyFriends(partnerList(reply));
                auto defaults = NSUserDefaults::standardUserDefaults();
                // Stored after the list, so an interruption in between leaves the old stamp and
                // the list is fetched again.
                defaults->setObject(Value(*next), friendStampKey(cid));
                defaults->synchronize();
            }
            if (platform::hasKey(*reply, "message")) {
                if (auto message = ServerReply::message(*reply); message && !message->empty()) KLNotifyView::showMessage(*message);
            }
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

void KLFriendManger::synchroLocalAddServerContactInfo() {
    auto owner = friendStoreOwner();
    if (!owner) return;
    const std::string cid = *owner;
    auto defaults = NSUserDefaults::standardUserDefaults();
    const double last = defaults->doubleForKey(contactsSyncKey(cid));
    const double now = NSDate::date().timeIntervalSince1970();
    // An account that never synced reads 0 here, so its first call goes through. After that the
    // interval is measured for each account separately.
    if (now - last < kContactsSyncInterval) return;
    ApplicationUtils::getContactsList([cid, now](const ValueDictionary& contacts) {
        // The contacts arrive later through a callback; if another account has logged in by then,
        // they must not land in its database.
        if (friendStoreOwner().value_or("") != cid) return;
        // Every contact flag is cleared before the book is read in, so numbers deleted from the
        // phone lose theirs. The records themselves remain.
        for (const Record& record : friendRecordsWhere("isExistPhone == 1", {})) {
            createOrUpdateWithValue(ValueDictionary{{"ID", record->ID()}, {"isExistPhone", std::int64_t(0)}});
        }
        if (const ValueArray* list = contacts["list"].array()) {
            for (const Value& entry : *list) {
                const std::string phone = entry["phone"].stringValue().value_or("");
                if (phone.empty()) continue;
                Record found = friendRecordBy("phone", phone);
                std::string name = entry["contactName"].stringValue().value_or("");
                if (name.empty()) name = phone;
                // The new ID is asked for inside the loop, after the previous contact was written,
                // so two new contacts do not get the same one.
                ValueDictionary value{{"ID", found ? found->ID() : nextFriendRecordId()},
                                      {"phone", phone},
                                      {"isExistPhone", std::int64_t(1)},
                                      {"contactName", name}};
                if (auto letter = contactIndexLetter(name)) value.set("firstLetter", *letter);
                createOrUpdateWithValue(value);
            }
        }
        auto store = NSUserDefaults::standardUserDefaults();
        char text[64];
        // Saved as decimal text, for example 1000.5 as "1000.500000"; doubleForKey() turns such a
        // string back into a number on the next call.
        std::snprintf(text, sizeof text, "%f", now);
        store->setObject(Value(std::string(text)), contactsSyncKey(cid));
        store->synchronize();
        // Screens that listed the store before the book was in it list it again.
        NSNotificationCenter::defaultCenter()->postNotificationName(kLocalContactsSyncedNotification, nullptr);
        uploadContacts(contacts["phones"].stringValue().value_or(""));
    });
}

void KLFriendManger::uploadContacts(const std::string& phones) {
    const std::string digest = NSString_Encoding::md5String(phones);
    // The same set of numbers gives the same digest and is not sent twice. With no digest stored
    // yet the comparison fails and the upload goes ahead.
    if (NSUserDefaults::standardUserDefaults()->stringForKey(kContactsTagKey) == digest) return;
    auto cipher = NSString_Encoding::DESEncryptWithKey(phones, KLBundleSettings::phoneCipherKey());
    // Without a cipher text nothing is sent and no digest is stored, so a later sync tries again.
    if (!cipher) return;
    ValueDictionary params;
    if (auto owner = friendStoreOwner()) params.set("user_cid", *owner);
    params.set("phones_data", *cipher);
    KLPhpClient::request(
        "/User/uploadContacts", params,
        [digest](const NSErrorPtr&, const std::optional<Json>&) {
            auto defaults = NSUserDefaults::standardUserDefaults();
            // Written only in the success callback; a failed upload therefore stays due for the
            // next sync.
            defaults->setObject(Value(digest), kContactsTagKey);
            defaults->synchronize();
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

void KLFriendManger::deleteFriend(const std::string& cid, KLPhpClient::Completion success, KLPhpClient::Completion failure) {
    // An empty cid ends here and neither callback runs, so a caller must not wait for one.
    if (cid.empty()) return;
    ValueDictionary params;
    if (auto owner = friendStoreOwner()) params.set("user_cid", *owner);
    params.set("friend_cid", cid);
    KLPhpClient::request(
        "/User/removeFriend", params,
        [cid, success](const NSErrorPtr&, const std::optional<Json>& reply) {
            // The local flag changes only after the server agreed, and before the caller's
            // callback, which can then read the updated list.
            deleteLocalMyFriend(cid);
            KLNotifyView::showMessage("删除好友成功");
            if (success) success(nullptr, reply);
        },
        [failure](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // The server's own message is preferred, then the error's description. With neither,
            // nothing is shown, but the failure callback still runs.
            std::optional<std::string> message = reply ? ServerReply::message(*reply) : std::nullopt;
            if ((!message || message->empty()) && error) message = error->localizedDescription();
            if (message && !message->empty()) KLNotifyView::showMessage(*message);
            if (failure) failure(error, reply);
        });
}

// ---- The request form -----------------------------------------------------------------------

void KLFriendManger::addFriendOperation(const std::shared_ptr<SimpleUserEntity>& user, const std::string& lastRideTime,
                                        const std::optional<std::string>& title) {
    addFriendOperation(user, lastRideTime, title, std::nullopt);
}

void KLFriendManger::addFriendOperation(const std::shared_ptr<SimpleUserEntity>& user, const std::string& lastRideTime,
                                        const std::optional<std::string>& title, const std::optional<std::string>& des) {
    // The form works on a copy of the user, so changes made there do not reach the caller's
    // object. This object is the form's delegate and passes the outcome on through
    // addFriendResult().
    auto form = KLLinks::friendRequestForm({.user = user ? std::dynamic_pointer_cast<SimpleUserEntity>(user->copy()) : nullptr,
                                            .lastRideTime = lastRideTime,
                                            .title = title,
                                            .description = des,
                                            .delegate = self<KLFriendManger>()});
    if (!form) return;
    auto navigation = alloc<KLBaseNavigationController>();
    navigation->initWithRootViewController(form);
    auto window = UIApplication::sharedApplication()->keyWindow();
    // Asked second, when the application names no key window. If no root controller is found
    // either way, the form is not shown.
    if (!window) window = UIWindow::keyWindow();
    auto root = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
    if (root) root->presentViewController(navigation, true);
}

void KLFriendManger::addFriendResult(long result) {
    // Relays the result to whoever started the request; without a delegate it is dropped.
    if (auto delegate = addFriendOperationDelegate()) delegate->addFriendResult(result);
}
