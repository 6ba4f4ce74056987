#pragma once
// The operator's world in one SQLite file: users, sessions, check codes and their SMS outbox,
// devices and their push queue, uploads, cities, rides (with their places beside them),
// friends, blacklists, settings, drivers' lines, follows and the shake log.
// Schema changes are migrations numbered by PRAGMA user_version. Every operation is safe to
// call from any request thread.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Database.h"
#include "tools/simserver/core/ServerCrypto.h"

namespace simserver {

// The status words of a ride (ride/RideStates.h moves them).
inline constexpr const char* kRideStatuses[] = {"new", "replied", "paid", "onride", "offride", "cancelled"};
// A driver's three document photos in the driver record: the photo's state ("3" certified) and
// its address.
struct DocumentPhotoKey {
    const char* state;
    const char* url;
};
inline constexpr DocumentPhotoKey kDocumentPhotos[] = {
    {"havelicensephoto", "licensephotourl"}, {"havedriverlicensephoto", "driverlicensephotourl"}, {"havecarphoto", "carphotourl"}};
// A ride its passenger has boarded: past "paid", a ride made.
inline bool rideBoarded(const std::string& status) { return status == "onride" || status == "offride"; }

// The figures of "stat_info" that World::statRecord counts from the world.
inline constexpr const char* kComputedStats[] = {
    "booking_num", "booking_pay_num", "reply_booking_num", "booking_serve_num", "as_passenger_sum_meters", "as_driver_sum_meters",
    "as_passenger_reviews_num", "as_passenger_average_score", "as_driver_reviews_num", "as_driver_average_score",
    "as_driver_one2one", "as_driver_ontime", "as_driver_clean"};

struct User {
    std::int64_t id = 0;
    std::string cid;
    std::string phone;
    std::string passwordHash;  // empty: no password set (an account made by check-code login)
    std::string name;
    std::string gender;  // "1" male, "2" female, empty: not chosen
    int role = 1;         // registered role
    int currentRole = 1;  // role in use
    std::string logoUrl;
    std::string bigLogoUrl;
    double regTime = 0;
    double latestLogin = 0;
    double lastActive = 0;
    std::string latestLon;
    std::string latestLat;
    std::string email;
    std::string inviteCode;
    std::string friendsStamp;
    nlohmann::json profile = nlohmann::json::object();      // user_profile_info beyond the defaults
    nlohmann::json personality = nlohmann::json::object();  // personality
    nlohmann::json driver = nlohmann::json::object();       // driverinfo beyond the defaults
    nlohmann::json stats = nlohmann::json::object();        // stat_info
    nlohmann::json wallet = nlohmann::json::object();       // payaccount_info
};

enum class CodeCheck { Ok, NoCode, Wrong, Expired, TooManyTries, UpstreamPending };

struct IssuedCode {
    std::string code;        // empty when refused
    double waitSeconds = 0;  // > 0: a code was sent too recently
};

struct OutboxMessage {
    std::int64_t id = 0;
    std::string phone;
    int type = 0;
    std::string code;
    std::string text;
    double time = 0;
};

struct PushMessage {
    std::int64_t seq = 0;
    std::string kind;  // "message" (a custom message) or "notification"
    nlohmann::json payload;
    double time = 0;
};

// A driver's published route: the record the route list gives (BasicRouteEntity) without its
// "id" and "timeout", which are added when it is read out.
struct RouteRow {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    int routeType = 0;
    double planStart = 0;
    bool cancelled = false;
    nlohmann::json record = nlohmann::json::object();
};

// An advertisement: kind "event" (a SysAdEventEntity record of "/Menu/getSysEventList", by role
// and ad type), "boot" (the boot ad), "onekey" (a one-key ad of a role) or "startup" (a startup
// page). Shown while the server's clock lies in [begin, end); role 0 counts for both roles.
struct AdRow {
    std::string kind;
    int role = 0;
    std::string adType;
    std::optional<double> begin;
    std::optional<double> end;
    nlohmann::json record = nlohmann::json::object();
};

// A blocked user and when the block was made.
struct BlacklistEntry {
    User user;
    double time = 0;
};

struct Session {
    std::string token;  // handed out once; only its hash is kept
    User user;
};

class World {
public:
    // Check codes live this long, allow this many wrong tries, and a new one waits this long.
    static constexpr double kCodeLifetime = 600;
    static constexpr int kCodeTries = 5;
    static constexpr double kCodeResendWait = 60;
    static constexpr double kSessionLifetime = 30 * 86400.0;
    static constexpr int kSchemaVersion = 12;

    World(Clock& clock, std::string webSignSalt);

    // Opens (creating and migrating) the world file; `fresh` empties it first. An error text
    // on failure.
    std::optional<std::string> open(const std::string& path, bool fresh);
    // Whether the last open made the world (a new file, or `fresh`): only such a world takes
    // a scenario's seed.
    bool created() const { return created_; }
    // Everything gone, the schema kept.
    bool reset();
    Database& database() { return db_; }
    // Uploads are kept by path ("/files/avatar/x.jpg"); records give them under this base.
    void setFilesBase(std::string base) { filesBase_ = std::move(base); }
    // The web host's address, for stored addresses that begin "{{WEB}}" (a scenario's pictures).
    void setWebBase(std::string base) { webBase_ = std::move(base); }
    std::string absoluteUrl(const std::string& pathOrUrl) const;
    Clock& clock() { return clock_; }
    // PBKDF2 rounds of the password hashes this world makes (kPasswordHashRounds unless set).
    void setPasswordRounds(int rounds) { passwordRounds_ = rounds; }
    int passwordRounds() const { return passwordRounds_; }

    // ---- Users
    std::optional<User> userById(std::int64_t id);
    std::optional<User> userByCid(const std::string& cid);
    std::optional<User> userByPhone(const std::string& phone);
    // A new user; nullopt when the phone has an account.
    std::optional<User> createUser(const std::string& phone, const std::string& passwordHash, const std::string& name,
                                   const std::string& gender, int role);
    bool saveUser(const User& user);
    std::int64_t userCount();

    // The payment module's view of a wallet ("payaccount_info"); without one, the user's
    // stored figures.
    void setWalletView(std::function<nlohmann::json(const User&)> view) { walletView_ = std::move(view); }

    // The user's statistics ("stat_info"). The figures of rides and reviews are counted from
    // the world's rides and received reviews at every read, so every record of the user says
    // the same and none can be seeded apart (kComputedStats): rides booked ("booking_num") and
    // taken as a driver ("reply_booking_num") whatever became of them; rides boarded
    // (rideBoarded) as a passenger ("booking_pay_num") and as a driver ("booking_serve_num")
    // with their "distance" in metres; received reviews per role, their number, the average
    // score to a tenth and, as a driver, the share of each tick to a thousandth. Only the money
    // figures are stored ones.
    nlohmann::json statRecord(const User& user);
    // The full user record as the client's UserInfoEntity reads it; with the session token
    // when one is given.
    nlohmann::json userRecord(const User& user, const std::string& token = {});
    // Another user as UserSimpleEntity reads it, seen by `viewer`.
    nlohmann::json userSimpleRecord(const User& user, std::optional<std::int64_t> viewer);
    // The short summary of SimpleUserEntity.
    nlohmann::json simpleUserRecord(const User& user);

    // ---- Sessions
    Session createSession(const User& user);
    std::optional<User> userForToken(const std::string& token);
    // Ends every session of the user except the one of `keepToken` (none kept when empty).
    int revokeSessions(std::int64_t userId, const std::string& keepToken = {});
    // True when key_sign is md5(cid + token + salt) of a live session of the user.
    bool webSignValid(const std::string& cid, const std::string& keySign);

    // ---- Check codes
    IssuedCode issueCode(const std::string& phone, int type, bool upstream);
    CodeCheck checkCode(const std::string& phone, const std::vector<int>& types, const std::string& code, bool consume);
    // Uses up a code that "/User/checkCode" accepted within its lifetime.
    bool consumeVerifiedCode(const std::string& phone, int type);
    // The phone sent an upstream SMS with this text: codes it names are now accepted.
    int receiveUpstreamSms(const std::string& phone, const std::string& text);
    // An upstream SMS whose sender is not known (the carrier of the simulated phone): it counts
    // for the phones whose live upstream codes the text names.
    int receiveUpstreamSmsNamingCodes(const std::string& text);
    std::vector<OutboxMessage> outbox(const std::string& phone = {}, int limit = 50);

    // ---- Devices and pushes
    bool registerDevice(const std::string& deviceToken, const std::string& registrationId, const std::string& idfa,
                        std::optional<std::int64_t> userId);
    void bindDevice(const std::string& deviceToken, std::int64_t userId);
    // Queues the push for every device of the user; the number of devices.
    int pushToUser(std::int64_t userId, const std::string& kind, const nlohmann::json& payload);
    // The device's queued pushes after `afterSeq`; nullopt for an unknown device.
    std::optional<std::vector<PushMessage>> pushesForDevice(const std::string& deviceToken, std::int64_t afterSeq);
    // The device has had every push up to `upToSeq`: they are dropped from its queue.
    void acknowledgePushes(const std::string& deviceToken, std::int64_t upToSeq);
    // The newest push number handed out since the world began (kept when pushes are dropped).
    std::int64_t lastPushSeq();

    // ---- Uploads (avatars, voice notes)
    std::int64_t addUpload(std::int64_t userId, const std::string& kind, const std::string& file, const std::string& url,
                           int duration);
    std::optional<DbRow> uploadByUrl(const std::string& url);

    // ---- Settings, cities, rides, friends, blacklist, channel messages
    std::optional<nlohmann::json> setting(const std::string& key);
    bool setSetting(const std::string& key, const nlohmann::json& value);
    nlohmann::json cities();
    bool replaceCities(const nlohmann::json& list);
    std::optional<nlohmann::json> ride(std::int64_t id, std::int64_t* passengerId = nullptr, std::int64_t* driverId = nullptr);
    bool putRide(std::int64_t id, std::int64_t passengerId, std::int64_t driverId, const nlohmann::json& record);
    bool addFriends(std::int64_t a, std::int64_t b);
    // Both leave each other's list; both lists get a new stamp.
    bool removeFriends(std::int64_t a, std::int64_t b);
    std::vector<User> friendsOf(std::int64_t userId);
    bool isFriend(std::int64_t a, std::int64_t b);
    bool addToBlacklist(std::int64_t userId, std::int64_t blackId);
    bool removeFromBlacklist(std::int64_t userId, std::int64_t blackId);
    std::vector<User> blacklistOf(std::int64_t userId);
    // Newest block first.
    std::vector<BlacklistEntry> blacklistEntries(std::int64_t userId);
    bool isBlacklisted(std::int64_t userId, std::int64_t other);
    bool addChannelMessage(std::optional<std::int64_t> userId, const nlohmann::json& record);
    // Messages for the user not delivered to it yet; marks them delivered.
    nlohmann::json takeChannelMessages(std::int64_t userId);

    // ---- Routes, advertisements, shakes
    // The new route's id; 0 when it cannot be stored.
    std::int64_t addRoute(std::int64_t userId, int routeType, double planStart, const nlohmann::json& record);
    std::optional<RouteRow> route(std::int64_t id);
    // The user's routes, earliest planned start first.
    std::vector<RouteRow> routesOf(std::int64_t userId, bool withCancelled = false);
    bool updateRoute(const RouteRow& route);
    bool addAd(const AdRow& ad);
    // The ads of a kind shown at `now`, in the order they were added; role and ad type when given.
    std::vector<AdRow> ads(const std::string& kind, std::optional<int> role, std::optional<std::string> adType, double now);
    // Shakes of the user at or after `since`.
    int shakesSince(std::int64_t userId, double since);

private:
    std::optional<std::string> migrate();
    std::optional<User> userWhere(const std::string& where, const DbValue& value);

    Clock& clock_;
    std::string webSignSalt_;
    std::string filesBase_;
    std::string webBase_;
    int passwordRounds_ = kPasswordHashRounds;
    Database db_;
    bool created_ = false;
    std::function<nlohmann::json(const User&)> walletView_;
};

}  // namespace simserver
