#pragma once
// The push-notification service's SDK, as the app uses it, and its test side.
//
// Set-up (with the launch options, the app key, a channel and the production flag) connects
// to the service: on the next turns of the main run loop it posts the "network did set up"
// and "registered" notifications (from then on registrationID() answers). Once the device
// token from the system is handed over (registerDeviceToken) and the service is registered,
// it logs in and posts the "did log in" notification (once per token handed over). On the
// simulator (settings' isSimulator) nothing of this happens. While logged in, custom messages
// arrive as the "did receive message" notification whose user info is the message ("content",
// "extras"...).
//
// Tags and alias are set with a result callback (code, tags reported, alias reported) on the
// main queue: codes come from the results a test scripted, in order, else 0 (success).
// Every call is written to the service journal ("push" ...).
//
// Where pushes come from: the test side (PushHub, and the driver hooks "push.receive JSON",
// "push.tap [JSON]", "push.token HEX", "push.login") or, once an address is set
// (setServiceAddress: the simulator environment points it at the simulation server), a long
// poll of "<address>push/poll?device_token=<registration id>&after=<seq>&wait=25", whose
// messages are delivered in order: "message" as a custom message, "notification" as a remote
// notification (to the application while it is active, else kept as shown until tapped).
// After an answer that brought something new the next poll goes at once; after a good one
// that brought nothing, 25 s after the poll was sent. An unreadable answer or a failed poll
// waits 1 s, doubling with each one in a row up to 60 s; a good answer ends the streak.
//
// A message is handed to the app once, also across launches: the last sequence is kept per
// registration id in the sandbox (Library/PushFeed.json, written when an answer moves it), and
// the first poll of a launch goes on from it (a record that cannot be read is set aside and the
// feed starts from 0). An answer whose "last" is below the kept sequence and that brings
// nothing is a feed that started over (a reset server): the poll goes on at once from it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"

class UILocalNotification;

inline constexpr const char* kPushNetworkDidSetupNotification = "PushNetworkDidSetupNotification";
inline constexpr const char* kPushNetworkDidCloseNotification = "PushNetworkDidCloseNotification";
inline constexpr const char* kPushNetworkDidRegisterNotification = "PushNetworkDidRegisterNotification";
inline constexpr const char* kPushNetworkDidLoginNotification = "PushNetworkDidLoginNotification";
inline constexpr const char* kPushNetworkDidReceiveMessageNotification = "PushNetworkDidReceiveMessageNotification";

class PushService {
public:
    using TagSet = std::set<std::string>;
    // (result code: 0 success; the tags and the alias the request carried, nullopt when it
    // carried none).
    using TagsAliasCallback =
        std::function<void(int code, const std::optional<TagSet>& tags, const std::optional<std::string>& alias)>;

    static void setupWithOption(const ValueDictionary& launchOptions, const std::string& appKey,
                                const std::optional<std::string>& channel, bool production);
    // Notification types: badge 1, sound 2, alert 4.
    static void registerForRemoteNotificationTypes(unsigned types, const ValueArray& categories);
    static void registerDeviceToken(const NSData& deviceToken);
    // The service's own statistics of a notification the app received.
    static void handleRemoteNotification(const ValueDictionary& payload);
    // Empty until registered.
    static std::string registrationID();
    static bool isLoggedIn();

    static void setTagsAlias(const std::optional<TagSet>& tags, const std::optional<std::string>& alias,
                             TagsAliasCallback callback);
    static void setBadge(long badge);
    static void resetBadge();
    static void deleteLocalNotification(const std::shared_ptr<UILocalNotification>& notification);
    static void clearAllLocalNotifications();

    // Where the service's pushes come from (see the top); empty stops polling.
    static void setServiceAddress(const std::string& address);
};

// The test side of the push service.
class PushHub {
public:
    struct TagCall {
        std::optional<PushService::TagSet> tags;
        std::optional<std::string> alias;
        int answer = 0;
    };

    // A custom message while the app runs (nothing when the service is not logged in).
    static bool deliverCustomMessage(const ValueDictionary& message);
    // A remote notification: to the application at once while it is active; else shown (kept
    // until tapped).
    static void deliverRemoteNotification(const ValueDictionary& payload);
    // The user taps a notification (the newest shown one when none is given).
    static bool tapNotification(const std::optional<ValueDictionary>& payload = std::nullopt);
    static std::vector<ValueDictionary> shownNotifications();
    // The token the system gives at the next registration.
    static void setDeviceToken(const NSData& token);
    // Logs the service in now (as after a new token).
    static void login();

    // Results of the next tag/alias requests, in order (then 0).
    static void scriptTagResults(std::vector<int> codes);
    // The newest tag/alias requests, oldest first (kRecentRecordKept of RecentRecord.h); the
    // handled notifications likewise.
    static std::vector<TagCall> tagCalls();
    static long badge();
    static bool isSetUp();
    static std::string appKey();
    static unsigned registeredTypes();
    static std::vector<ValueDictionary> handledNotifications();
    // The sequence number the poll has reached.
    static std::int64_t lastPolledSequence();
    // Polls of the feed sent so far, and whether one awaits its answer.
    static std::size_t feedPollsSent();
    static bool feedPollInFlight();
};
