/*
 * Keeps the logged-in user's friend list in the user defaults, in step with the server, and opens
 * the friend request form. Lookups read the stored list through getLocalMyFriendsList. A sync
 * replaces the list together with its stamp, while deleteFriend and updateLocalFriend edit it in
 * place through changeLocalFriends and leave the stamp as it was. For requests, an instance stands
 * between the form and the screen that asked, passing the result on.
 */
#include <nlohmann/json.hpp>

#include <functional>

#include "social/friends/KLFriendManger.h"

#include "core/api/KLPhpClient.h"
#include "core/model/DriverEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/model/UserStatEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/screens/KLBaseNavigationController.h"
#include "shell/session/KLAuth.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLFriendManger) {}

namespace {

// The cid in both keys keeps accounts on one device apart: cid "42" uses "myFriendsList_42" and
// "myFriendsListTimestamp_42".
std::string friendManagerListKey(const std::string& cid) { return "myFriendsList_" + cid; }
std::string friendManagerStampKey(const std::string& cid) { return "myFriendsListTimestamp_" + cid; }

}  // namespace

std::optional<std::string> KLFriendManger::localTimestamp() {
    auto cid = KLAuth::isLoggedIn() ? KLAuth::userCid() : std::nullopt;
    if (!cid) return std::nullopt;
    return NSUserDefaults::standardUserDefaults()->stringForKey(friendManagerStampKey(*cid));
}

ValueArray KLFriendManger::getLocalMyFriendsList() {
    auto cid = KLAuth::isLoggedIn() ? KLAuth::userCid() : std::nullopt;
    if (!cid) return {};
    const Value list = NSUserDefaults::standardUserDefaults()->objectForKey(friendManagerListKey(*cid));
    // A missing value, or one that is not an array, counts as an empty list. The caller gets a
    // copy, so changing it does not change what is stored.
    if (const ValueArray* friends = list.array()) return *friends;
    return {};
}

std::optional<ValueDictionary> KLFriendManger::friendInfoWithCid(const std::optional<std::string>& cid) {
    if (!cid || cid->empty()) return std::nullopt;
    // Held by value, because the list being searched is a temporary that ends with the loop. The
    // search runs on after a match, which is how the last duplicate wins.
    std::optional<ValueDictionary> found;
    for (const Value& entry : getLocalMyFriendsList()) {
        const ValueDictionary* record = entry.dictionary();
        if (record && (*record)["cid"].stringValue() == *cid) found = *record;
    }
    return found;
}

void KLFriendManger::getServerMyFriendsListToLocal() {
    if (!KLAuth::isLoggedIn()) return;
    const std::string cid = KLAuth::userCid().value_or("");
    // Without friends at hand the whole list is asked for.
    const std::string sent = getLocalMyFriendsList().empty() ? std::string("1") : localTimestamp().value_or("");
    ValueDictionary params;
    params.set("user_cid", cid);
    params.set("timestamp", sent);
    // The callback outlives this method, so it holds its own copies of cid and the sent stamp. A
    // failed request leaves list and stamp untouched and shows nothing.
    KLPhpClient::request(
        "/User/getFriends", params,
        [cid, sent](const NSErrorPtr&, const std::optional<Json>& reply) {
            if (!reply || !reply->is_object()) return;
            // The session may have changed while the request ran.
            if (KLAuth::userCid().value_or("") != cid) return;
            const std::optional<std::string> next =
                platform::hasKey(*reply, "timestamp") ? platform::stringValue(*reply, "timestamp") : std::nullopt;
            // The stamps are compared for difference, not order: after sending "100", a reply of
            // "100" or without a stamp changes nothing, while "120" replaces the list. A user
            // without friends sends "1", so any other stamp stores the empty list and notifies
            // again.
            if (next && !next->empty() && *next != sent) {
                ValueArray friends;
                // Without a friends array the stored list becomes empty, and the next sync then
                // sends "1".
                if (const Json* list = platform::jsonMember(*reply, "friends"); list && list->is_array()) {
                    for (const Json& entry : *list) {
                        if (entry.is_object()) friends.push_back(Value::fromJson(entry));
                    }
                }
                auto defaults = NSUserDefaults::standardUserDefaults();
                defaults->setObject(Value(friends), friendManagerListKey(cid));
                defaults->setObject(Value(*next), friendManagerStampKey(cid));
                defaults->synchronize();
                // Posted after list and stamp are both written, so observers that read the list
                // find the new one.
                NSNotificationCenter::defaultCenter()->postNotificationName(kLocalFriendListChangeNotification, nullptr);
            }
            if (platform::hasKey(*reply, "message")) {
                if (auto message = ServerReply::message(*reply)) KLNotifyView::showMessage(*message);
            }
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

bool KLFriendManger::isMyFriend(const std::optional<std::string>& cid) {
    if (!cid || cid->empty()) return false;
    // Any one match is enough, so this stops at the first, unlike friendInfoWithCid.
    for (const Value& entry : getLocalMyFriendsList()) {
        if (entry["cid"].stringValue() == *cid) return true;
    }
    return false;
}

void KLFriendManger::addFriendOperation(const std::shared_ptr<SimpleUserEntity>& user, const std::string& lastRideTime,
                                        const std::optional<std::string>& title) {
    auto form = std::dynamic_pointer_cast<KLRequestFriendController>(
        UIStoryboard::storyboardWithName("Friend", nullptr)->instantiateViewControllerWithIdentifier("KLRequestFriendController"));
    if (!form) return;
    // The form works on its own copy, so what it changes there does not reach the caller's object.
    form->setUserInfo(user ? std::dynamic_pointer_cast<SimpleUserEntity>(user->copy()) : nullptr);
    form->setLast_ride_time(lastRideTime);
    // The form answers to this instance, whose addFriendResult forwards the number to the asking
    // screen.
    form->setRequestFriendDelegate(self<KLFriendManger>());
    if (title) form->setTitle(*title);
    auto navigation = alloc<KLBaseNavigationController>();
    navigation->initWithRootViewController(form);
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) window = UIWindow::keyWindow();
    // Without a window or a root screen the form is dropped and the delegate hears nothing.
    auto root = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
    if (root) root->presentViewController(navigation, true);
}

void KLFriendManger::addFriendResult(long result) {
    // The asking screen is held weakly; once it is gone the result is dropped.
    if (auto delegate = addFriendOperationDelegate()) delegate->addFriendResult(result);
}

namespace {

// The local list with each record of that cid changed by `change`; false when none has it.
bool changeLocalFriends(const std::string& cid, const std::function<bool(ValueDictionary&)>& change) {
    auto owner = KLAuth::isLoggedIn() ? KLAuth::userCid() : std::nullopt;
    if (!owner || cid.empty()) return false;
    ValueArray kept;
    bool changed = false;
    // `change` gets a copy of each matching record and decides its fate: true keeps the edited
    // copy, false leaves the record out. With A, B, C stored, returning false for B writes A, C.
    // The order stays, and duplicates of the cid are each treated the same way.
    for (const Value& entry : KLFriendManger::getLocalMyFriendsList()) {
        const ValueDictionary* record = entry.dictionary();
        if (record && (*record)["cid"].stringValue() == cid) {
            ValueDictionary copy = *record;
            changed = true;
            if (!change(copy)) continue;
            kept.push_back(Value(copy));
        } else {
            kept.push_back(entry);
        }
    }
    // Without a match nothing is written. A write does not post the list-change notification
    // either, so callers have to refresh what they show.
    if (!changed) return false;
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(kept), friendManagerListKey(*owner));
    defaults->synchronize();
    return true;
}

}  // namespace

void KLFriendManger::deleteFriend(const std::string& cid, KLPhpClient::Completion success, KLPhpClient::Completion failure) {
    if (cid.empty()) return;
    ValueDictionary params;
    if (auto own = KLAuth::isLoggedIn() ? KLAuth::userCid() : std::nullopt) params.set("user_cid", *own);
    params.set("friend_cid", cid);
    KLPhpClient::request(
        "/User/removeFriend", params,
        [cid, success](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // Returning false removes the record. This comes before the success callback, so a
            // screen that reloads there no longer finds the friend; the result is ignored because
            // the friend may not be in the local list.
            changeLocalFriends(cid, [](ValueDictionary&) { return false; });
            KLNotifyView::showMessage("删除好友成功");
            if (success) success(error, reply);
        },
        [failure](const NSErrorPtr& error, const std::optional<Json>& reply) {
            std::optional<std::string> message = reply ? ServerReply::message(*reply) : std::nullopt;
            // The error's description is used when the reply has no text of its own; with neither,
            // no message appears, but the failure callback still runs.
            if ((!message || message->empty()) && error) message = error->localizedDescription();
            if (message && !message->empty()) KLNotifyView::showMessage(*message);
            if (failure) failure(error, reply);
        });
}

void KLFriendManger::updateLocalFriend(const std::shared_ptr<UserSimpleEntity>& user) {
    if (!user) return;
    // Capturing by reference works because changeLocalFriends calls this before it returns. Fields
    // not set here, the cid among them, keep their stored values, and a user missing from the list
    // is not added.
    changeLocalFriends(user->cid, [&user](ValueDictionary& record) {
        record.set("name", user->name);
        // Paid bookings plus served ones, so 3 and 4 give 7, and 0 without statistics. The cast
        // comes first so that the sum is made in 64 bits.
        const std::int64_t times =
            user->stat_info ? static_cast<std::int64_t>(user->stat_info->booking_pay_num) + user->stat_info->booking_serve_num : 0;
        record.set("times", times);
        record.set("logourl", user->logourl);
        record.set("gender", static_cast<std::int64_t>(user->gender));
        record.set("driver_state", static_cast<std::int64_t>(user->driverInfo ? user->driverInfo->allVerified : 0));
        return true;
    });
}
