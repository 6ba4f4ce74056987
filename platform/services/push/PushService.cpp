/*
 * Plays a push service inside the process. Setup yields a registration id, the app hands in a
 * device token, and once both are there, in either order, the service logs in and, given a feed
 * address, polls the feed for messages. Each answer is delivered, through NSNotificationCenter or
 * to the application, and then decides when the next poll goes. PushService, PushHub and the
 * driver commands all work on one PushState singleton, and notifications of the registration go
 * out on a later main-queue turn.
 */
#include "platform/services/push/PushService.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLConnection.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/system/ServiceJournal.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIDevice.h"

namespace {

// The long poll: the feed holds a poll up to this long while nothing is queued. After a good
// answer that brought something new the next poll goes at once; after one that brought
// nothing, once the hold has run out (at once when the feed held the poll that long). An
// unreadable answer or a failed poll waits 1 s, doubling with each one in a row up to 60 s,
// until a good answer.
constexpr int kPushFeedWaitSeconds = 25;
constexpr double kPushFeedFirstRetrySeconds = 1;
// Reached at the seventh failure in a row: 1, 2, 4, 8, 16, 32, then 60 instead of 64.
constexpr double kPushFeedLongestRetrySeconds = 60;

// Everything the service remembers while the process runs; only lastSequence also goes to disk.
// Code that runs on a later turn fetches the state again instead of keeping a pointer to it.
struct PushState : NSObject {
    bool setUp = false;
    std::string appKey;
    std::optional<std::string> channel;
    bool production = false;
    unsigned types = 0;
    std::string registrationId;  // empty until registered
    std::optional<NSData> deviceToken;
    bool loggedIn = false;
    long badge = 0;
    // Answers for the coming setTagsAlias calls, used up from the front; an empty queue means 0.
    std::deque<int> scriptedTagResults;
    std::vector<PushHub::TagCall> tagCalls;
    std::vector<ValueDictionary> handled;
    // Notifications that came while the app was not active, the newest last, each waiting here
    // until it is tapped.
    std::vector<ValueDictionary> shown;
    // The long poll of the feed.
    std::string serviceAddress;
    // Raised with every new address. A poll carries the number it was started with, and its answer
    // is dropped when the two differ.
    std::uint64_t pollGeneration = 0;
    // True for the whole chain of polls, the pauses between them included, and keeps a second
    // chain from starting.
    bool polling = false;
    // True only while a request is out, so it is false during a pause although polling stays true.
    bool pollInFlight = false;
    std::size_t pollsSent = 0;
    int feedFailures = 0;  // unreadable answers and failed polls since the last good answer
    // The highest sequence number taken so far. The next poll asks for what comes after it.
    std::int64_t lastSequence = 0;
    // The registration id whose kept sequence lastSequence was read from.
    std::optional<std::string> sequenceOwner;
};

std::shared_ptr<PushState> pushState() { return platform::Singleton<PushState>::shared(); }

void pushJournal(const std::string& call, const std::string& detail = {}) {
    platform::ServiceJournal::shared()->record("push", call, detail);
}

// Posts with a null sender, so the app's observers get the name and the user info only.
void pushPost(const char* name, ValueDictionary userInfo = {}) {
    NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr, std::move(userInfo));
}

void pushOnMain(std::function<void()> block) {
    dispatch_async(dispatch_get_main_queue(), std::move(block));
}

// A registration id as the service hands them out: 19 hex digits, fixed per app key and
// device so that a test can predict it.
std::string pushMakeRegistrationId(const std::string& appKey) {
    // Per install, like the device token: two installs never share a feed.
    const std::string digest = platform::md5Hex(appKey + "|" + UIDevice::currentDevice()->identifierForVendor()->UUIDString());
    // The prefix of 2 and 17 of the digest's 32 digits make the 19.
    return "1a" + digest.substr(0, 17);
}

void pushStartPolling();

// Logs the service in once it is registered and has a device token.
void pushLoginWhenReady() {
    // Called both after registration and after a new device token; whichever comes last finds the
    // other already there and goes on. With only one of them it returns without a trace.
    auto state = pushState();
    if (!state->setUp || state->registrationId.empty() || !state->deviceToken) return;
    state->loggedIn = true;
    pushJournal("login");
    pushPost(kPushNetworkDidLoginNotification);
    // When the service is logged in already, a new token posts the login again, but the poll that
    // is running stays the only one.
    pushStartPolling();
}

UIApplicationRef pushApplication() { return UIApplication::sharedApplication(); }

void pushDeliverNotification(const ValueDictionary& payload) {
    // An active app gets the notification directly. In any other state it is only remembered as
    // shown, and the app hears of it when it is tapped.
    auto app = pushApplication();
    if (app->applicationState() == UIApplicationStateActive) {
        app->receiveRemoteNotification(payload);
    } else {
        pushState()->shown.push_back(payload);
    }
}

// The feed's last sequence is kept across launches, per registration id, so that a relaunch
// asks only for what came after it: a push is handed to the app once.
std::string pushFeedRecordPath() { return platform::libraryDirectory() + "/PushFeed.json"; }

// Returns a JSON object in every case, so callers can look up and assign keys at once: an empty
// one when there is no file or when its content is not an object.
Json pushReadFeedRecord() {
    const std::string path = pushFeedRecordPath();
    auto data = platform::readFile(path);
    if (!data) return Json::object();
    std::optional<Json> record = platform::parseJson(data->string());
    if (!record || !record->is_object()) {
        // The damaged file is moved out of the way before the next write would replace it.
        platform::setAsideDamagedFile(path, "push feed record", {}, "not a JSON object");
        return Json::object();
    }
    return *record;
}

// Gives 0, the start of the feed, for an id without an entry and for an entry that is not an
// integer or is negative.
std::int64_t pushKeptSequence(const std::string& registrationId) {
    const Json record = pushReadFeedRecord();
    const auto it = record.find(registrationId);
    if (it == record.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) return 0;
    return it->get<std::int64_t>();
}

// Reads the whole record and changes one entry, because the file holds the sequences of other
// registration ids too.
void pushKeepSequence(const std::string& registrationId, std::int64_t sequence) {
    Json record = pushReadFeedRecord();
    record[registrationId] = sequence;
    const std::string text = record.dump();
    if (!platform::writeFile(pushFeedRecordPath(), text.data(), text.size(), true)) {
        // Polling goes on from the number in memory. Only a relaunch would notice, by getting
        // again what came after the last number that was written.
        platform::logProblem("push: the feed's last sequence could not be kept");
    }
}

// How a poll ended, which sets the pause before the next: growing with Unreadable, up to a whole
// wait with NothingNew, none with SomethingNew.
enum class FeedAnswer { Unreadable, NothingNew, SomethingNew };

// One answer of the feed: its messages in order.
FeedAnswer pushTakeFeedAnswer(const NSData& data) {
    auto state = pushState();
    // The feed is outside input: nesting is bounded by the reader, and members of the wrong
    // type skip their message instead of throwing out of the run loop.
    const std::optional<Json> answer = platform::parseJson(data.string());
    if (!answer || !answer->is_object() || !answer->contains("messages") || !(*answer)["messages"].is_array()) {
        platform::logProblem("push: the feed's answer is not a message list; it is skipped");
        return FeedAnswer::Unreadable;
    }
    // Kept to tell at the end whether the answer moved the sequence, and to compare "last" with
    // the state before this answer.
    const std::int64_t before = state->lastSequence;
    for (const Json& message : (*answer)["messages"]) {
        // contains() comes before each [] because the value is const and a missing key must not be
        // read. A message without an integer seq cannot be put in order and is passed over.
        if (!message.is_object() || !message.contains("seq") || !message["seq"].is_number_integer()) continue;
        const std::int64_t seq = message["seq"].get<std::int64_t>();
        // Numbers have to rise within an answer as well: after 4, with 5, 5, 3 in the list, the
        // second 5 and the 3 are skipped.
        if (seq <= state->lastSequence) continue;  // already delivered
        // Moved on before the payload is looked at, so a message with an unusable payload or an
        // unknown kind counts as taken and is not fetched again.
        state->lastSequence = seq;
        const Value payload = message.contains("payload") ? Value::fromJson(message["payload"]) : Value();
        if (!payload.dictionary()) continue;
        const std::string kind =
            message.contains("kind") && message["kind"].is_string() ? message["kind"].get<std::string>() : std::string();
        if (kind == "message") {
            PushHub::deliverCustomMessage(*payload.dictionary());
        } else if (kind == "notification") {
            pushDeliverNotification(*payload.dictionary());
        }
    }
    if (answer->contains("last") && (*answer)["last"].is_number_integer()) {
        const std::int64_t last = (*answer)["last"].get<std::int64_t>();
        // A "last" below what the device has seen, with nothing in the answer, is a feed that
        // started over (a reset server): go on from its number, else nothing new would come.
        if (last >= 0 && last < before && (*answer)["messages"].empty()) {
            // For example, the device is at 40 and an empty answer says 3: the next poll asks for
            // what comes after 3.
            state->lastSequence = last;
        } else {
            // "last" can run ahead of the messages listed, but it does not pull the number back:
            // at 9, a last of 12 gives 12 and a last of 7 leaves 9.
            state->lastSequence = std::max(state->lastSequence, last);
        }
    }
    // Any change counts, the step back after a restarted feed included: it is kept on disk and
    // followed by a poll at once.
    if (state->lastSequence == before) return FeedAnswer::NothingNew;
    // Written once for the whole answer, after its messages were delivered, under the id that the
    // poll was sent for.
    if (state->sequenceOwner) pushKeepSequence(*state->sequenceOwner, state->lastSequence);
    return FeedAnswer::SomethingNew;
}

void pushPollOnce(std::uint64_t generation);

// Real time, whatever the app's clock: the feed holds a poll in real seconds.
double pushRealSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The pause before the next poll, from how the last one ended.
double pushNextPollDelay(FeedAnswer answer, double sentAt, double sentAtReal) {
    auto state = pushState();
    if (answer == FeedAnswer::Unreadable) {
        // The count before this failure is the exponent, so the first failure gives 1 s. Stopping
        // at 16 keeps the shift within an int however long the feed is down; the 60 s limit
        // applies long before.
        const int doublings = std::min(state->feedFailures++, 16);
        return std::min(kPushFeedFirstRetrySeconds * (1 << doublings), kPushFeedLongestRetrySeconds);
    }
    // An answer without news is a good answer too and ends the row of failures.
    state->feedFailures = 0;
    if (answer == FeedAnswer::SomethingNew) return 0;
    // The feed holds a poll in real seconds. One it held for the whole wait is followed at once,
    // whatever the app's clock says: a virtual one (a test, a script) may have stood still all
    // that time on a loaded machine, and would put the next poll a whole wait later.
    if (pushRealSeconds() - sentAtReal >= kPushFeedWaitSeconds) return 0;
    // What is left of the wait on the app's clock: sent at 100 and answered empty at 103, the next
    // poll goes in 22 s. max() covers a clock that has already passed the end.
    return std::max(0.0, sentAt + kPushFeedWaitSeconds - platform::Clock::monotonicTime());
}

void pushPollOnce(std::uint64_t generation) {
    auto state = pushState();
    if (generation != state->pollGeneration || state->serviceAddress.empty() || !state->loggedIn) {
        state->polling = false;
        return;
    }
    std::string address = state->serviceAddress;
    // Accepts an address with or without its final slash. back() is valid because an empty address
    // has been turned away above.
    if (address.back() != '/') address += '/';
    const std::string key = state->registrationId;
    // True on the first poll and whenever the registration id has changed. The kept number is then
    // read from disk once, and later polls go on from the one in memory.
    if (state->sequenceOwner != key) {
        state->sequenceOwner = key;
        state->lastSequence = pushKeptSequence(key);
    }
    auto url = NSURL::URLWithString(address + "push/poll?device_token=" + key + "&after=" +
                                    std::to_string(state->lastSequence) + "&wait=" + std::to_string(kPushFeedWaitSeconds));
    if (!url) {
        // No further poll is planned, but with the flag cleared a new address or another login can
        // start one.
        state->polling = false;
        platform::logProblem("push: the feed address is not a URL");
        return;
    }
    // The timeout is 35 s, 10 more than the feed may hold the poll, so a full hold is not taken
    // for a failure.
    auto request = NSMutableURLRequest::requestWithURL(url, NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                                       kPushFeedWaitSeconds + 10);
    // It waits for news: a script waiting for the app's work does not wait for it.
    request->setNetworkServiceType(NSURLRequestNetworkServiceType::Background);
    // Both clocks are read just before sending, since pushNextPollDelay measures the hold on each
    // of them.
    const double sentAt = platform::Clock::monotonicTime(), sentAtReal = pushRealSeconds();
    state->pollInFlight = true;
    ++state->pollsSent;
    NSURLConnection::sendAsynchronousRequest(
        request, nullptr,
        [generation, sentAt, sentAtReal](const NSHTTPURLResponsePtr& response, const std::optional<NSData>& data,
                                         const NSErrorPtr&) {
            auto now = pushState();
            // Comes before anything is changed: after a new address the flag below belongs to the
            // newer poll, and the old answer's messages must not be delivered.
            if (generation != now->pollGeneration) return;
            now->pollInFlight = false;
            // A failed connection, a missing body and any status but 200 are all treated like an
            // unreadable answer and lengthen the pause.
            const bool answered = data && response && response->statusCode() == 200;
            // The messages are delivered before the next poll is sent, so that poll already asks
            // from the new sequence.
            const FeedAnswer answer = answered ? pushTakeFeedAnswer(*data) : FeedAnswer::Unreadable;
            const double delay = pushNextPollDelay(answer, sentAt, sentAtReal);
            if (delay <= 0) {
                pushPollOnce(generation);
                return;
            }
            // The pause is in seconds and the timer takes nanoseconds: 1 s becomes 1000000000.
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(delay * NSEC_PER_SEC)),
                           dispatch_get_main_queue(), [generation] { pushPollOnce(generation); });
        });
}

void pushStartPolling() {
    auto state = pushState();
    // Called after each login and after each new address, in whatever order these come. It does
    // nothing until both are there, and nothing while a chain is running.
    if (state->polling || state->serviceAddress.empty() || !state->loggedIn) return;
    // Set before the first poll, which clears it again when it cannot go on.
    state->polling = true;
    pushPollOnce(state->pollGeneration);
}

// Only a JSON object counts as a payload. For anything else, a list or a bare number included, it
// returns nullopt and fills in error.
std::optional<ValueDictionary> pushParsePayload(const std::string& text, std::string& error) {
    const std::optional<Json> json = platform::parseJson(text);
    if (!json || !json->is_object()) {
        error = "the payload is not a JSON object";
        return std::nullopt;
    }
    // The dictionary can be read without a check because the value was found to be an object
    // above.
    return *Value::fromJson(*json).dictionary();
}

platform::DriverCommandResult pushHookReceive(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("push.receive expects one JSON payload");
    std::string error;
    auto payload = pushParsePayload(args[0], error);
    if (!payload) return platform::DriverCommandResult::failed("push.receive: " + error);
    if (!PushHub::deliverCustomMessage(*payload)) {
        // The payload is fine and only the login is missing, so the answer is "not yet" and
        // differs from the failures above, which no waiting would change.
        return platform::DriverCommandResult::notYet("push.receive: the push service is not logged in");
    }
    return platform::DriverCommandResult::done();
}

platform::DriverCommandResult pushHookNotify(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("push.notify expects one JSON payload");
    std::string error;
    auto payload = pushParsePayload(args[0], error);
    if (!payload) return platform::DriverCommandResult::failed("push.notify: " + error);
    // Needs no login, unlike push.receive: the notification goes to the application or to the
    // shown list in any case.
    PushHub::deliverRemoteNotification(*payload);
    return platform::DriverCommandResult::done();
}

platform::DriverCommandResult pushHookTap(const std::vector<std::string>& args) {
    if (args.size() > 1) return platform::DriverCommandResult::failed("push.tap expects at most one JSON payload");
    // Stays empty without an argument, which makes tapNotification take the newest notification
    // shown.
    std::optional<ValueDictionary> payload;
    if (!args.empty()) {
        std::string error;
        payload = pushParsePayload(args[0], error);
        if (!payload) return platform::DriverCommandResult::failed("push.tap: " + error);
    }
    if (!PushHub::tapNotification(payload)) return platform::DriverCommandResult::failed("push.tap: no notification is shown");
    return platform::DriverCommandResult::done();
}

platform::DriverCommandResult pushHookToken(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("push.token expects the token in hex");
    // An empty argument is refused here, before the hex reader sees it.
    auto token = args[0].empty() ? std::nullopt : platform::dataWithHexString(args[0]);
    if (!token) return platform::DriverCommandResult::failed("push.token: not an even number of hex digits");
    PushHub::setDeviceToken(*token);
    return platform::DriverCommandResult::done();
}

platform::DriverCommandResult pushHookLogin(const std::vector<std::string>& args) {
    if (!args.empty()) return platform::DriverCommandResult::failed("push.login takes no arguments");
    if (!PushHub::isSetUp()) return platform::DriverCommandResult::failed("push.login: the push service is not set up");
    PushHub::login();
    // Hands the registration id to the script; it is the id that the polls send to the feed.
    return platform::DriverCommandResult::done(PushService::registrationID());
}

// The variable exists only so that its initializer runs at program start and puts the commands in
// place at boot.
[[maybe_unused]] const bool kPushServiceDriverHooks = platform::registerBootHook("PushService.driverHooks", 0, [] {
    platform::registerDriverCommand("push.receive", "push.receive JSON", pushHookReceive);
    platform::registerDriverCommand("push.notify", "push.notify JSON", pushHookNotify);
    platform::registerDriverCommand("push.tap", "push.tap [JSON]", pushHookTap);
    platform::registerDriverCommand("push.token", "push.token HEX", pushHookToken);
    platform::registerDriverCommand("push.login", "push.login", pushHookLogin);
});

}  // namespace

// ---- The SDK --------------------------------------------------------------------------------

void PushService::setupWithOption(const ValueDictionary& launchOptions, const std::string& appKey,
                                  const std::optional<std::string>& channel, bool production) {
    pushJournal("setup", std::string("channel=") + channel.value_or("none") + " production=" + (production ? "1" : "0") +
                             (launchOptions.contains(UIApplicationLaunchOptionsRemoteNotificationKey) ? " launch-push" : ""));
    // On a simulator the call leaves a journal entry and nothing else: setUp stays false, so no
    // registration follows and device tokens are ignored.
    if (platform::settings().isSimulator) return;
    auto state = pushState();
    state->setUp = true;
    state->appKey = appKey;
    state->channel = channel;
    state->production = production;
    // Registration follows on a later turn, so observers that the app adds right after this call
    // still hear all of it.
    pushOnMain([] {
        // Fetched and tested again, because the state may have been replaced between the call and
        // this turn.
        auto now = pushState();
        if (!now->setUp) return;
        pushPost(kPushNetworkDidSetupNotification);
        // Set after the setup notification and before the register one, so an observer of the
        // latter can already read registrationID().
        now->registrationId = pushMakeRegistrationId(now->appKey);
        pushJournal("registered");
        pushPost(kPushNetworkDidRegisterNotification, {{"RegistrationID", Value(now->registrationId)}});
        // Logs in now if the device token has already come; otherwise registerDeviceToken does it
        // later.
        pushLoginWhenReady();
    });
}

void PushService::registerForRemoteNotificationTypes(unsigned types, const ValueArray& categories) {
    pushJournal("registerTypes", std::to_string(types) + (categories.empty() ? "" : " with categories"));
    if (platform::settings().isSimulator) return;
    pushState()->types = types;
    // The service only asks the application here. The token comes back through the app, which
    // passes it to registerDeviceToken.
    auto app = pushApplication();
    app->registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(types));
    app->registerForRemoteNotifications();
}

void PushService::registerDeviceToken(const NSData& deviceToken) {
    pushJournal("registerDeviceToken", std::to_string(deviceToken.length()) + " bytes");
    auto state = pushState();
    if (!state->setUp) return;
    // The first test guards the second, which reads the stored token.
    const bool isNew = !state->deviceToken || *state->deviceToken != deviceToken;
    state->deviceToken = deviceToken;
    // The app may hand in the same token again and again; once logged in, only a different one
    // posts another login.
    if (isNew || !state->loggedIn) pushLoginWhenReady();
}

void PushService::handleRemoteNotification(const ValueDictionary& payload) {
    pushJournal("handleRemoteNotification");
    // Recorded for the test side and not acted upon.
    platform::appendToRecentRecord(pushState()->handled, payload);
}

std::string PushService::registrationID() { return pushState()->registrationId; }

bool PushService::isLoggedIn() { return pushState()->loggedIn; }

void PushService::setTagsAlias(const std::optional<TagSet>& tags, const std::optional<std::string>& alias,
                               TagsAliasCallback callback) {
    auto state = pushState();
    // 0 is the answer when nothing was scripted.
    int answer = 0;
    if (!state->scriptedTagResults.empty()) {
        answer = state->scriptedTagResults.front();
        state->scriptedTagResults.pop_front();
    }
    // Recorded at once together with its answer, so a test can see the call before the callback
    // has run.
    platform::appendToRecentRecord(state->tagCalls, {tags, alias, answer});
    std::string detail;
    // Tags a and b with alias x give the detail "tags=a,b, alias=x". Absent tags leave no trace,
    // while an empty set gives "tags=".
    if (tags) {
        detail += "tags=";
        for (const auto& tag : *tags) detail += tag + ",";
    }
    if (alias) detail += " alias=" + *alias;
    pushJournal("setTagsAlias", detail);
    if (!callback) return;
    // Runs on a later turn with its own copies, as the references passed in may be gone by then.
    pushOnMain([callback = std::move(callback), answer, tags, alias] { callback(answer, tags, alias); });
}

void PushService::setBadge(long badge) {
    pushJournal("setBadge", std::to_string(badge));
    pushState()->badge = badge;
}

void PushService::resetBadge() { setBadge(0); }

void PushService::deleteLocalNotification(const std::shared_ptr<UILocalNotification>& notification) {
    pushJournal("deleteLocalNotification");
    if (notification) pushApplication()->cancelLocalNotification(notification);
}

void PushService::clearAllLocalNotifications() {
    // The service schedules none of its own here: nothing but the record.
    pushJournal("clearAllLocalNotifications");
}

void PushService::setServiceAddress(const std::string& address) {
    auto state = pushState();
    // Setting the same address again leaves a running poll and its pause untouched.
    if (state->serviceAddress == address) return;
    state->serviceAddress = address;
    ++state->pollGeneration;  // an older poll's answer is dropped
    // Cleared by hand, since the old poll's answer is ignored and will not do it; with the flag
    // still set, pushStartPolling would return at once.
    state->polling = false;
    state->pollInFlight = false;
    state->feedFailures = 0;
    // An empty address goes no further than this, so setting one ends the polling.
    pushStartPolling();
}

// ---- The test side ----------------------------------------------------------------------------

bool PushHub::deliverCustomMessage(const ValueDictionary& message) {
    // Before login nothing is posted, and the false tells the caller that the message was not
    // delivered.
    if (!pushState()->loggedIn) return false;
    pushPost(kPushNetworkDidReceiveMessageNotification, message);
    return true;
}

void PushHub::deliverRemoteNotification(const ValueDictionary& payload) { pushDeliverNotification(payload); }

// Opens a notification as if the user had tapped it. A payload given need not have been shown
// before; without one there must be something in the shown list, or the result is false.
bool PushHub::tapNotification(const std::optional<ValueDictionary>& payload) {
    auto state = pushState();
    ValueDictionary tapped;
    if (payload) {
        tapped = *payload;
        for (auto it = state->shown.begin(); it != state->shown.end(); ++it) {
            // Only the first equal entry goes, so of two identical notifications one stays on
            // show.
            if (*it == tapped) {
                state->shown.erase(it);
                break;
            }
        }
    } else {
        if (state->shown.empty()) return false;
        tapped = state->shown.back();
        state->shown.pop_back();
    }
    // The entry has left the list before the app is told, so code running in the app sees the list
    // without it.
    pushApplication()->openRemoteNotification(tapped);
    return true;
}

std::vector<ValueDictionary> PushHub::shownNotifications() { return pushState()->shown; }

// Goes through the application as the result of its registration and leaves the push state alone,
// so the service learns the token only when the app registers it.
void PushHub::setDeviceToken(const NSData& token) { pushApplication()->setRemoteNotificationRegistrationResult(token); }

void PushHub::login() {
    auto state = pushState();
    // Fills in whatever is missing, the registration id and the device token, so a test can log in
    // without waiting for setup and registration to finish; values already there are kept.
    if (state->registrationId.empty()) state->registrationId = pushMakeRegistrationId(state->appKey);
    if (!state->deviceToken) state->deviceToken = NSData(std::vector<std::uint8_t>(32, 0));
    state->loggedIn = true;
    pushJournal("login");
    pushPost(kPushNetworkDidLoginNotification);
    pushStartPolling();
}

void PushHub::scriptTagResults(std::vector<int> codes) {
    auto state = pushState();
    // Replaces the answers still waiting from an earlier script instead of adding to them.
    state->scriptedTagResults.assign(codes.begin(), codes.end());
}

std::vector<PushHub::TagCall> PushHub::tagCalls() { return pushState()->tagCalls; }
long PushHub::badge() { return pushState()->badge; }
bool PushHub::isSetUp() { return pushState()->setUp; }
std::string PushHub::appKey() { return pushState()->appKey; }
unsigned PushHub::registeredTypes() { return pushState()->types; }
std::vector<ValueDictionary> PushHub::handledNotifications() { return pushState()->handled; }
// Read from memory: 0 until the first poll has loaded the kept number.
std::int64_t PushHub::lastPolledSequence() { return pushState()->lastSequence; }
std::size_t PushHub::feedPollsSent() { return pushState()->pollsSent; }
bool PushHub::feedPollInFlight() { return pushState()->pollInFlight; }
