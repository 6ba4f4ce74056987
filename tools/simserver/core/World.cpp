/*
 * Keeps the simulated server's state in one SQLite database and turns its rows into the JSON
 * records that go out in replies. open() has to succeed first: it creates or upgrades the schema
 * on which the other statements rely. A user is read as a whole User, changed by the caller and
 * written back by saveUser, while the record builders lay stored JSON over defaults and add counts
 * taken from rides and reviews. Methods whose statements must agree hold the database lock for
 * their whole length, and some call others that take it again, so that lock has to be re-entrant.
 */
#include "tools/simserver/core/World.h"

#include <cmath>
#include <filesystem>
#include <string_view>

#include "platform/foundation/crypto/Crypto.h"
#include "tools/simserver/core/ServerCrypto.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Migration n brings the schema from version n-1 to n.
const char* const kWorldMigrations[] = {
    // 1: the first schema.
    R"sql(
    CREATE TABLE users (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        cid TEXT NOT NULL UNIQUE,
        phone TEXT NOT NULL UNIQUE,
        password_hash TEXT NOT NULL DEFAULT '',
        name TEXT NOT NULL DEFAULT '',
        gender TEXT NOT NULL DEFAULT '',
        role INTEGER NOT NULL DEFAULT 1,
        current_role INTEGER NOT NULL DEFAULT 1,
        logo_url TEXT NOT NULL DEFAULT '',
        big_logo_url TEXT NOT NULL DEFAULT '',
        reg_time REAL NOT NULL DEFAULT 0,
        latest_login REAL NOT NULL DEFAULT 0,
        last_active REAL NOT NULL DEFAULT 0,
        latest_lon TEXT NOT NULL DEFAULT '',
        latest_lat TEXT NOT NULL DEFAULT '',
        email TEXT NOT NULL DEFAULT '',
        invite_code TEXT NOT NULL DEFAULT '',
        friends_stamp TEXT NOT NULL DEFAULT '',
        profile TEXT NOT NULL DEFAULT '{}',
        personality TEXT NOT NULL DEFAULT '{}',
        driver TEXT NOT NULL DEFAULT '{}',
        stats TEXT NOT NULL DEFAULT '{}',
        wallet TEXT NOT NULL DEFAULT '{}'
    );
    CREATE TABLE sessions (
        token_hash TEXT PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        web_sign TEXT NOT NULL,
        created REAL NOT NULL,
        expires REAL NOT NULL,
        revoked INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX sessions_user ON sessions(user_id);
    CREATE TABLE codes (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        phone TEXT NOT NULL,
        type INTEGER NOT NULL,
        code TEXT NOT NULL,
        created REAL NOT NULL,
        expires REAL NOT NULL,
        tries INTEGER NOT NULL DEFAULT 0,
        state TEXT NOT NULL DEFAULT 'live',
        verified_at REAL NOT NULL DEFAULT 0,
        upstream INTEGER NOT NULL DEFAULT 0,
        upstream_ok INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX codes_phone ON codes(phone, type);
    CREATE TABLE sms (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        phone TEXT NOT NULL,
        type INTEGER NOT NULL,
        code TEXT NOT NULL,
        text TEXT NOT NULL,
        created REAL NOT NULL
    );
    CREATE TABLE devices (
        device_token TEXT PRIMARY KEY,
        registration_id TEXT NOT NULL DEFAULT '',
        idfa TEXT NOT NULL DEFAULT '',
        user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
        updated REAL NOT NULL
    );
    CREATE TABLE pushes (
        seq INTEGER PRIMARY KEY AUTOINCREMENT,
        device_token TEXT NOT NULL,
        kind TEXT NOT NULL,
        payload TEXT NOT NULL,
        created REAL NOT NULL
    );
    CREATE INDEX pushes_device ON pushes(device_token, seq);
    CREATE TABLE uploads (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        kind TEXT NOT NULL,
        file TEXT NOT NULL,
        url TEXT NOT NULL UNIQUE,
        duration INTEGER NOT NULL DEFAULT 0,
        created REAL NOT NULL
    );
    CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE cities (ord INTEGER PRIMARY KEY, record TEXT NOT NULL);
    CREATE TABLE rides (
        id INTEGER PRIMARY KEY,
        passenger_id INTEGER,
        driver_id INTEGER,
        record TEXT NOT NULL
    );
    CREATE TABLE friends (user_id INTEGER NOT NULL, friend_id INTEGER NOT NULL, PRIMARY KEY (user_id, friend_id));
    CREATE TABLE blacklist (user_id INTEGER NOT NULL, black_id INTEGER NOT NULL, PRIMARY KEY (user_id, black_id));
    CREATE TABLE channel_messages (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER,
        record TEXT NOT NULL,
        delivered TEXT NOT NULL DEFAULT ''
    );
    )sql",
    // 2: booking: scenic spots, preset phrases, fixed quotes, the passengers' booking state
    // (phone check, coupon), cities taken out of or put into service, chat messages.
    R"sql(
    CREATE TABLE scenes (id INTEGER PRIMARY KEY, ord INTEGER NOT NULL, record TEXT NOT NULL);
    CREATE INDEX scenes_ord ON scenes(ord);
    CREATE TABLE phrases (kind TEXT NOT NULL, ord INTEGER NOT NULL, content TEXT NOT NULL, PRIMARY KEY (kind, ord));
    CREATE TABLE quotes (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER,
        ride_type INTEGER NOT NULL DEFAULT 0,
        record TEXT NOT NULL
    );
    CREATE TABLE booking_accounts (
        user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        phone_checked INTEGER NOT NULL DEFAULT 1,
        coupon REAL NOT NULL DEFAULT 0
    );
    CREATE TABLE served_cities (city TEXT PRIMARY KEY, served INTEGER NOT NULL);
    CREATE TABLE chat_messages (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        sender_id INTEGER NOT NULL,
        receiver_id INTEGER NOT NULL,
        record TEXT NOT NULL,
        created REAL NOT NULL
    );
    CREATE INDEX rides_passenger ON rides(passenger_id);
    )sql",
    // 3: drivers' published routes, advertisements (events, boot and one-key ads, startup
    // pages) and the shake log.
    R"sql(
    CREATE TABLE routes (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        route_type INTEGER NOT NULL,
        plan_start REAL NOT NULL,
        cancelled INTEGER NOT NULL DEFAULT 0,
        record TEXT NOT NULL,
        created REAL NOT NULL
    );
    CREATE INDEX routes_by_user ON routes (user_id, cancelled);
    CREATE TABLE ads (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        kind TEXT NOT NULL,
        role INTEGER NOT NULL DEFAULT 0,
        ad_type TEXT NOT NULL DEFAULT '',
        begin_time REAL,
        end_time REAL,
        record TEXT NOT NULL
    );
    CREATE TABLE shakes (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, time REAL NOT NULL);
    )sql",
    // 4: the matching lists' tables: drivers' subscribed lines, the passengers a driver
    // follows, the shake log (the driver shown, when one was), and what the lists search and
    // sort rides by (status, type, places, times, thanks fee, 1+1 prices, scene) kept beside
    // every ride by triggers, so a list reads only the records of the page it answers.
    R"sql(
    CREATE TABLE lines (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        intercity INTEGER NOT NULL,
        record TEXT NOT NULL,
        created REAL NOT NULL
    );
    CREATE INDEX lines_by_user ON lines (user_id);
    CREATE TABLE follows (
        user_id INTEGER NOT NULL,
        followed_id INTEGER NOT NULL,
        created REAL NOT NULL,
        PRIMARY KEY (user_id, followed_id)
    );
    ALTER TABLE shakes ADD COLUMN driver_id INTEGER NOT NULL DEFAULT 0;
    CREATE INDEX shakes_by_user ON shakes (user_id, time);
    CREATE TABLE ride_places (
        ride_id INTEGER PRIMARY KEY,
        passenger_id INTEGER,
        driver_id INTEGER,
        status TEXT NOT NULL,
        type INTEGER NOT NULL,
        from_lat REAL,
        from_lon REAL,
        to_lat REAL,
        to_lon REAL,
        plan_start TEXT NOT NULL,
        thanks REAL NOT NULL,
        reply_time TEXT NOT NULL,
        cancel_time TEXT NOT NULL,
        multi_ride INTEGER NOT NULL,
        scene_id INTEGER
    );
    CREATE INDEX ride_places_by_status ON ride_places (status, type);
    CREATE INDEX ride_places_by_start ON ride_places (from_lat);
    CREATE VIEW ride_places_of_rides AS SELECT id, passenger_id, driver_id,
        COALESCE(json_extract(record, '$.status'), 'new'), COALESCE(json_extract(record, '$.type'), 3),
        CAST(json_extract(record, '$.from_poi.latitude') AS REAL), CAST(json_extract(record, '$.from_poi.longitude') AS REAL),
        CAST(json_extract(record, '$.to_poi.latitude') AS REAL), CAST(json_extract(record, '$.to_poi.longitude') AS REAL),
        COALESCE(json_extract(record, '$.plan_start_time'), ''),
        COALESCE(CAST(json_extract(record, '$.thanks_price') AS REAL), 0),
        COALESCE(json_extract(record, '$.reply_time'), ''), COALESCE(json_extract(record, '$.cancel_time'), ''),
        json_type(record, '$.mride_price_info') IS NOT NULL,
        CAST(json_extract(record, '$.tourism_info.scene.id') AS INTEGER)
        FROM rides;
    CREATE TRIGGER rides_placed AFTER INSERT ON rides BEGIN
        DELETE FROM ride_places WHERE ride_id = new.id;
        INSERT INTO ride_places SELECT * FROM ride_places_of_rides WHERE id = new.id;
    END;
    CREATE TRIGGER rides_replaced AFTER UPDATE ON rides BEGIN
        DELETE FROM ride_places WHERE ride_id IN (old.id, new.id);
        INSERT INTO ride_places SELECT * FROM ride_places_of_rides WHERE id = new.id;
    END;
    CREATE TRIGGER rides_removed AFTER DELETE ON rides BEGIN
        DELETE FROM ride_places WHERE ride_id = old.id;
    END;
    INSERT INTO ride_places SELECT * FROM ride_places_of_rides;
    )sql",
    // 5: payment, every amount in cents: the ledger of each user, payment orders, coupon kinds,
    // coupons and codes, saved withdrawal accounts.
    R"sql(
    CREATE TABLE ledger (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        kind TEXT NOT NULL,
        cents INTEGER NOT NULL,
        ride_id INTEGER,
        order_id INTEGER,
        arrives REAL,
        created REAL NOT NULL,
        note TEXT NOT NULL DEFAULT ''
    );
    CREATE INDEX ledger_by_user ON ledger (user_id);
    CREATE TABLE pay_orders (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        reference TEXT NOT NULL UNIQUE,
        user_id INTEGER NOT NULL,
        ride_id INTEGER NOT NULL,
        request_key TEXT NOT NULL,
        channel TEXT NOT NULL DEFAULT '',
        sum_cents INTEGER NOT NULL,
        coupon_id INTEGER NOT NULL DEFAULT 0,
        credit_cents INTEGER NOT NULL DEFAULT 0,
        cost_cents INTEGER NOT NULL DEFAULT 0,
        balance_cents INTEGER NOT NULL DEFAULT 0,
        money_cents INTEGER NOT NULL DEFAULT 0,
        state TEXT NOT NULL,
        reason TEXT NOT NULL DEFAULT '',
        created REAL NOT NULL,
        paid REAL
    );
    CREATE INDEX pay_orders_by_ride ON pay_orders (ride_id, state);
    CREATE TABLE coupon_sets (
        id INTEGER PRIMARY KEY,
        coupon_type INTEGER NOT NULL,
        unit_price_cents INTEGER NOT NULL,
        unit_cost_cents INTEGER NOT NULL DEFAULT 0,
        discount_pct INTEGER NOT NULL DEFAULT 0,
        min_cents INTEGER NOT NULL DEFAULT 0,
        ride_types TEXT NOT NULL DEFAULT '',
        record TEXT NOT NULL
    );
    CREATE TABLE coupons (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        set_id INTEGER NOT NULL,
        code TEXT NOT NULL DEFAULT '',
        valid_begin REAL,
        valid_end REAL NOT NULL,
        used INTEGER NOT NULL DEFAULT 0,
        order_id INTEGER,
        created REAL NOT NULL
    );
    CREATE INDEX coupons_by_user ON coupons (user_id);
    CREATE TABLE coupon_codes (
        code TEXT PRIMARY KEY,
        set_id INTEGER NOT NULL,
        uses_left INTEGER NOT NULL,
        valid_days INTEGER NOT NULL
    );
    CREATE TABLE withdraw_accounts (
        user_id INTEGER NOT NULL,
        kind TEXT NOT NULL,
        record TEXT NOT NULL,
        PRIMARY KEY (user_id, kind)
    );
    )sql",
    // 6: ratings: reviews of rides (direction "p2d" or "d2p"), the tags users were given, when a
    // block was made, complaints about rides (one per user and ride) and service feedback.
    R"sql(
    CREATE TABLE reviews (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        ride_id INTEGER NOT NULL,
        author_id INTEGER NOT NULL,
        reviewee_id INTEGER NOT NULL,
        direction TEXT NOT NULL,
        score INTEGER NOT NULL,
        one2one INTEGER NOT NULL DEFAULT 1,
        ontime INTEGER NOT NULL DEFAULT 1,
        clean INTEGER NOT NULL DEFAULT 1,
        content TEXT NOT NULL,
        tags TEXT NOT NULL DEFAULT '',
        created REAL NOT NULL,
        answer TEXT,
        answered REAL,
        appeal_reason TEXT,
        appeal_status INTEGER,
        UNIQUE (ride_id, direction)
    );
    CREATE INDEX reviews_by_reviewee ON reviews (reviewee_id, direction);
    CREATE INDEX reviews_by_author ON reviews (author_id, direction);
    CREATE TABLE user_tags (
        user_id INTEGER NOT NULL,
        tag TEXT NOT NULL,
        count INTEGER NOT NULL DEFAULT 1,
        PRIMARY KEY (user_id, tag)
    );
    ALTER TABLE blacklist ADD COLUMN black_time REAL NOT NULL DEFAULT 0;
    CREATE TABLE ride_complaints (
        ride_id INTEGER NOT NULL,
        user_id INTEGER NOT NULL,
        content TEXT NOT NULL,
        created REAL NOT NULL,
        PRIMARY KEY (ride_id, user_id)
    );
    CREATE TABLE service_feedback (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        qa_id INTEGER,
        content TEXT NOT NULL,
        created REAL NOT NULL
    );
    )sql",
    // 7: the operator's notices (broadcast 1, activity 2).
    R"sql(
    CREATE TABLE notices (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        sys_type INTEGER NOT NULL,
        title TEXT NOT NULL,
        text TEXT NOT NULL,
        url TEXT NOT NULL,
        image_url TEXT NOT NULL,
        created REAL NOT NULL
    );
    )sql",
    // 8: companion posts: topics, posts (ids from 600001), their photos (issued by the upload,
    // tied to one post when it is published), likes, replies and reports.
    R"sql(
    CREATE TABLE post_categories (
        id INTEGER PRIMARY KEY,
        ord INTEGER NOT NULL,
        title TEXT NOT NULL,
        desc TEXT NOT NULL DEFAULT '',
        image_url TEXT NOT NULL DEFAULT ''
    );
    CREATE TABLE posts (
        id INTEGER PRIMARY KEY,
        user_id INTEGER NOT NULL,
        category_id INTEGER NOT NULL,
        content TEXT NOT NULL,
        city TEXT NOT NULL DEFAULT '',
        cur TEXT,
        cur_lat REAL,
        cur_lon REAL,
        dest TEXT,
        dest_lat REAL,
        dest_lon REAL,
        image_ids TEXT NOT NULL DEFAULT '',
        created REAL NOT NULL,
        updated REAL NOT NULL,
        deleted INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX posts_by_user ON posts (user_id, created);
    CREATE INDEX posts_by_city ON posts (city, created);
    CREATE TABLE post_photos (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        url TEXT NOT NULL,
        thumb_url TEXT NOT NULL,
        post_id INTEGER,
        created REAL NOT NULL
    );
    CREATE INDEX post_photos_by_user ON post_photos (user_id, created);
    CREATE TABLE post_likes (
        post_id INTEGER NOT NULL,
        user_id INTEGER NOT NULL,
        created REAL NOT NULL,
        PRIMARY KEY (post_id, user_id)
    );
    CREATE TABLE post_replies (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        post_id INTEGER NOT NULL,
        user_id INTEGER NOT NULL,
        re_user_id INTEGER,
        content TEXT NOT NULL,
        created REAL NOT NULL,
        deleted INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX post_replies_by_post ON post_replies (post_id, created);
    CREATE TABLE post_complaints (
        post_id INTEGER NOT NULL,
        user_id INTEGER NOT NULL,
        reason TEXT NOT NULL,
        created REAL NOT NULL,
        PRIMARY KEY (post_id, user_id)
    );
    )sql",
    // 9: the service's answers to feedback.
    R"sql(
    ALTER TABLE service_feedback ADD COLUMN response TEXT NOT NULL DEFAULT '';
    ALTER TABLE service_feedback ADD COLUMN solved_at REAL;
    )sql",
    // 10: friend requests waiting for an answer.
    R"sql(
    CREATE TABLE friend_requests (
        requester_id INTEGER NOT NULL,
        target_id INTEGER NOT NULL,
        comment TEXT NOT NULL DEFAULT '',
        created REAL NOT NULL,
        PRIMARY KEY (requester_id, target_id)
    );
    CREATE INDEX friend_requests_by_target ON friend_requests (target_id, created);
    )sql",
    // 11: address-book numbers uploaded by a user ("u:<id>") or from a device ("d:<idfa>"), and
    // the invitations sent by text message.
    R"sql(
    CREATE TABLE contact_uploads (owner TEXT NOT NULL, phone TEXT NOT NULL, PRIMARY KEY (owner, phone));
    CREATE INDEX contact_uploads_by_phone ON contact_uploads (phone);
    CREATE TABLE invitations (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        phone TEXT NOT NULL,
        name TEXT NOT NULL DEFAULT '',
        day TEXT NOT NULL,
        created REAL NOT NULL
    );
    )sql",
    // 12: the messages still waiting for their receiver's fetch, by conversation: a fetch reads
    // its next page without passing the ones handed out before.
    R"sql(
    CREATE INDEX chat_waiting ON chat_messages (receiver_id, sender_id, id) WHERE json_extract(record, '$.handed') IS NULL;
    )sql",
};

// What reset() empties. A table that a new migration creates has to be named here too, or its rows
// outlive a reset. The order carries no meaning of its own, since reset() clears every table in
// one transaction.
const char* const kWorldTables[] = {"users",    "sessions", "codes",   "sms",    "devices", "pushes", "uploads",
                                    "settings", "cities",   "rides",   "friends", "blacklist", "channel_messages",
                                    "scenes",   "phrases",  "quotes",  "booking_accounts", "served_cities",
                                    "chat_messages", "routes", "ads", "shakes", "lines", "follows", "ride_places",
                                    "ledger", "pay_orders", "coupon_sets", "coupons", "coupon_codes",
                                    "withdraw_accounts", "reviews", "user_tags", "ride_complaints",
                                    "service_feedback", "notices", "post_categories", "posts", "post_photos",
                                    "post_likes", "post_replies", "post_complaints", "friend_requests",
                                    "contact_uploads", "invitations"};

// Parses without exceptions: broken text gives a discarded value, which is not an object either,
// so it ends as {} just like "[1]" or "7". Callers can therefore index the result by key without
// checking it first.
Json parseObject(const std::string& text) {
    Json j = Json::parse(text, nullptr, false);
    return j.is_object() ? j : Json::object();
}

// Needs a row that carries every column of users, so joins that feed it select u.*. Further
// columns beside them do no harm: blacklistEntries adds black_time to the same row.
User userFromRow(const DbRow& r) {
    User u;
    u.id = r.integer("id");
    u.cid = r.text("cid");
    u.phone = r.text("phone");
    u.passwordHash = r.text("password_hash");
    u.name = r.text("name");
    u.gender = r.text("gender");
    u.role = static_cast<int>(r.integer("role"));
    u.currentRole = static_cast<int>(r.integer("current_role"));
    u.logoUrl = r.text("logo_url");
    u.bigLogoUrl = r.text("big_logo_url");
    u.regTime = r.real("reg_time");
    u.latestLogin = r.real("latest_login");
    u.lastActive = r.real("last_active");
    u.latestLon = r.text("latest_lon");
    u.latestLat = r.text("latest_lat");
    u.email = r.text("email");
    u.inviteCode = r.text("invite_code");
    u.friendsStamp = r.text("friends_stamp");
    // The JSON columns go through parseObject because the record builders call items() and value()
    // on them, and value() throws on anything that is not an object. One damaged column thus costs
    // its own content and not the whole user.
    u.profile = parseObject(r.text("profile"));
    u.personality = parseObject(r.text("personality"));
    u.driver = parseObject(r.text("driver"));
    u.stats = parseObject(r.text("stats"));
    u.wallet = parseObject(r.text("wallet"));
    return u;
}

// A time of 0 is the column default and stands for "not yet", so it goes out as an empty string
// and not as a date in 1970.
std::string timeText(double seconds) { return seconds > 0 ? Clock::displayTime(seconds) : std::string(); }

// Defaults under the stored values: a key the world holds wins.
Json merged(Json defaults, const Json& stored) {
    // Only the top level is merged. A stored nested object replaces the default one whole, and a
    // stored null counts as a value and wins as well. With defaults {a: 0, b: 1} and stored {b: 5,
    // c: 2} the result is {a: 0, b: 5, c: 2}.
    for (const auto& [key, value] : stored.items()) defaults[key] = value;
    return defaults;
}

// Works on a merged copy, so the absolute photo addresses exist only in the reply. u.driver keeps
// its stored paths, and a later saveUser does not write this server's address into the database.
Json driverRecord(const World& world, const User& u) {
    Json record = merged({{"cid", u.cid},
                   {"allVerified", 0},
                   {"havecarphoto", "0"},
                   {"havelicensephoto", "0"},
                   {"havedriverlicensephoto", "0"},
                   {"driver_info_state", 0},
                   {"rep_driver_lic_enable", 0}},
                  u.driver);
    // Rewrites just the photo keys that hold a string. contains() comes first because indexing an
    // absent key would add it to the record as null, and get<std::string>() throws on any other
    // type.
    for (const DocumentPhotoKey& photo : kDocumentPhotos) {
        if (record.contains(photo.url) && record[photo.url].is_string()) {
            record[photo.url] = world.absoluteUrl(record[photo.url].get<std::string>());
        }
    }
    // Absent photos stay absent here: the loop adds no empty address for a document that the user
    // has not stored.
    return record;
}

// The defaults a client sees for settings the user never changed; they are added on each read and
// not stored, so changing one here changes it for every user without a stored value. cid and
// invite_code come from the user's columns, yet a key of the same name inside the stored profile
// would still win.
Json profileRecord(const User& u) {
    return merged({{"cid", u.cid},
                   {"message_push_enabled", "1"},
                   {"message_push_state", 1},
                   {"push_days", 254},
                   {"push_time_preference", 0},
                   {"push_voice", 1},
                   {"push_watched", 1},
                   {"is_withdraw_password_empty", 1},
                   {"industry_id", 0},
                   {"signature", ""},
                   {"invite_code", u.inviteCode},
                   {"n_friend_msg_enable", 1},
                   {"phone_hidden", 0}},
                  u.profile);
}

}  // namespace

// Expands a stored address for a reply. "{{WEB}}/help" becomes webBase_ + "/help", "/files/a.png"
// becomes filesBase_ + "/files/a.png", and anything else, the empty string included, comes back
// unchanged. Since the base is added at reading time, a world moved to another address needs no
// rewriting.
std::string World::absoluteUrl(const std::string& pathOrUrl) const {
    static constexpr std::string_view kWebMark = "{{WEB}}";
    // rfind with position 0 can only match at the very start, which makes it a prefix test. The
    // mark itself is cut off, whereas the "/files/" prefix below stays part of the address.
    if (pathOrUrl.rfind(kWebMark, 0) == 0) return webBase_ + pathOrUrl.substr(kWebMark.size());
    return pathOrUrl.rfind("/files/", 0) == 0 ? filesBase_ + pathOrUrl : pathOrUrl;
}

namespace {

// Like driverRecord it changes a copy: the voice message's address is made absolute for the reply
// while u.personality keeps the stored form.
Json personalityRecord(const World& world, const User& u) {
    Json record = merged({{"married_status", 0}}, u.personality);
    // Each test guards the next one: indexing an absent key would insert a null into the reply,
    // and indexing a non-object by key throws. A voice message without a usable address is passed
    // on as it is stored.
    if (record.contains("voice_msg") && record["voice_msg"].is_object() && record["voice_msg"].contains("url") &&
        record["voice_msg"]["url"].is_string()) {
        // Only the address is replaced; whatever else is stored in voice_msg goes out beside it
        // untouched.
        record["voice_msg"]["url"] = world.absoluteUrl(record["voice_msg"]["url"].get<std::string>());
    }
    return record;
}

}  // namespace

// The salt enters a web sign only when createSession makes it. webSignValid compares with the
// stored sign, so sessions made under one salt stay valid when the world is opened again with
// another.
World::World(Clock& clock, std::string webSignSalt) : clock_(clock), webSignSalt_(std::move(webSignSalt)) {}

// Returns nothing on success and otherwise a message that starts with the path. With `fresh` the
// existing world is deleted first, so the flag is destructive and cannot be undone.
std::optional<std::string> World::open(const std::string& path, bool fresh) {
    auto guard = db_.lock();
    std::error_code ec;
    if (fresh) {
        // SQLite keeps its write-ahead log and shared memory in files beside the database. They
        // belong to the deleted file and have to go with it, or a new database would start next to
        // an old log. `ec` is not looked at, because a file that was never there is no error.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
    }
    // A bare file name such as "world.db" has an empty parent and needs no directory. A directory
    // that cannot be made is not reported here; opening the file then fails, and that message is
    // returned.
    if (auto parent = std::filesystem::path(path).parent_path(); !parent.empty()) {
        std::filesystem::create_directories(parent, ec);
    }
    if (auto error = db_.open(path)) return path + ": " + *error;
    // Has to be read before migrate() raises the number. SQLite gives a new file version 0, so 0
    // means this call created the world.
    created_ = db_.userVersion() == 0;
    if (auto error = migrate()) return path + ": " + *error;
    return std::nullopt;
}

// Runs the steps between the file's version and the newest one. A file at version 10 gets entries
// [10] and [11] of the array, which are migrations 11 and 12; a file already at 12 gets none.
// Steps that worlds have already run must not be edited, since they are not run a second time: a
// schema change is a new entry at the end.
std::optional<std::string> World::migrate() {
    const int have = db_.userVersion();
    constexpr int known = static_cast<int>(std::size(kWorldMigrations));
    // Breaks the build when a migration is added without raising kSchemaVersion, or the other way
    // round.
    static_assert(known == kSchemaVersion);
    // A file from a newer schema is refused before any statement changes it, because its tables
    // may not be what the queries here expect.
    if (have > known) {
        return "the world was written by a newer server (schema " + std::to_string(have) + ", this one knows " +
               std::to_string(known) + ")";
    }
    for (int v = have + 1; v <= known; ++v) {
        // Each step and its version number commit together; SQLite can roll back schema changes
        // like any others. When step 12 fails, the file is left whole at version 11 and the next
        // open() tries 12 again. The && chain stops at the first statement that fails.
        const bool done = db_.exec("BEGIN") && db_.exec(kWorldMigrations[v - 1]) && db_.setUserVersion(v) && db_.exec("COMMIT");
        if (!done) {
            // Taken before the ROLLBACK, which is a statement too and could replace the message
            // that explains the failure.
            const std::string error = db_.lastError();
            db_.exec("ROLLBACK");
            return "migration to schema " + std::to_string(v) + " failed: " + error;
        }
    }
    return std::nullopt;
}

// Empties the tables and leaves the schema and its version in place, so no migration runs
// afterwards. It opens its own transaction with BEGIN, which SQLite refuses inside another one; a
// caller that already holds a transaction gets false and nothing is deleted.
bool World::reset() {
    auto guard = db_.lock();
    if (!db_.exec("BEGIN")) return false;
    for (const char* table : kWorldTables) {
        // Table names cannot be bound as parameters, so they are joined into the statement. They
        // come from the fixed list above and from nowhere else.
        if (!db_.exec(std::string("DELETE FROM ") + table)) {
            db_.exec("ROLLBACK");
            return false;
        }
    }
    // sqlite_sequence holds the last id of each AUTOINCREMENT table. Clearing it makes ids start
    // at 1 again, so a scenario played after a reset gets the same numbers as in a new world.
    db_.exec("DELETE FROM sqlite_sequence");
    return db_.exec("COMMIT");
}

// ---- Users ---------------------------------------------------------------------------------

std::optional<User> World::userWhere(const std::string& where, const DbValue& value) {
    // `where` is pasted into the statement as a column name and only `value` is bound, so it must
    // be a name written in the code and never text from a request. The columns passed here, id,
    // cid and phone, are unique, so at most one row can match.
    auto row = db_.first("SELECT * FROM users WHERE " + where + " = ?", {value});
    if (!row) return std::nullopt;
    return userFromRow(*row);
}

std::optional<User> World::userById(std::int64_t id) { return userWhere("id", id); }
std::optional<User> World::userByCid(const std::string& cid) { return userWhere("cid", cid); }
std::optional<User> World::userByPhone(const std::string& phone) { return userWhere("phone", phone); }

// Answers nullopt both when the phone already has an account and when the insert fails, so a
// caller cannot tell the two apart. passwordHash is stored as given: hashing is the caller's task.
std::optional<User> World::createUser(const std::string& phone, const std::string& passwordHash, const std::string& name,
                                      const std::string& gender, int role) {
    // Held until the new row is read back. Another thread's insert in between would change
    // lastInsertId(), and two registrations of one phone could both pass the check below.
    auto guard = db_.lock();
    if (userByPhone(phone)) return std::nullopt;
    const double now = clock_.now();
    const std::string cid = newCid();
    const std::string invite = randomDigits(6);
    // The one role given fills both role and current_role. The columns not named here take their
    // defaults from the schema, among them '{}' for the JSON ones.
    if (!db_.run("INSERT INTO users (cid, phone, password_hash, name, gender, role, current_role, reg_time, invite_code) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {cid, phone, passwordHash, name, gender, std::int64_t{role}, std::int64_t{role}, now, invite})) {
        return std::nullopt;
    }
    // Reads the row back instead of filling a User by hand, so the caller sees the column defaults
    // as the database wrote them.
    return userById(db_.lastInsertId());
}

// Builds the statistics in two layers. Stored stats are laid over the defaults first, then the
// ride and review figures are written on top, so a stored "booking_num" is overruled by the count
// while a stored "as_driver_sum_income" stays. Each call runs two queries, which counts when
// records are built for a long list of users.
Json World::statRecord(const User& u) {
    Json stat = merged({{"user_cid", u.cid},
                        {"as_driver_sum_income", 0},
                        {"as_passenger_sum_payout", 0}},
                       u.stats);
    // Rides: booked and taken whatever became of them; boarded ones count as rides made and
    // add their distance.
    std::int64_t booked = 0, taken = 0, paid = 0, served = 0, passengerMetres = 0, driverMetres = 0;
    // A record without a status counts as 'new' and one without a distance as 0 metres. If the
    // query fails, the counters stay at 0 and the record is still answered.
    if (auto rows = db_.query("SELECT passenger_id, driver_id, COALESCE(json_extract(record, '$.status'), 'new') AS status, "
                              "COALESCE(CAST(json_extract(record, '$.distance') AS INTEGER), 0) AS distance "
                              "FROM rides WHERE passenger_id = ? OR driver_id = ?",
                              {u.id, u.id})) {
        for (const DbRow& r : *rows) {
            // Distance counts only for a boarded ride. A ride of 8000 metres that was never
            // boarded adds 1 to the booked number and nothing to the paid number or the metres.
            const bool boarded = rideBoarded(r.text("status"));
            const std::int64_t metres = boarded ? r.integer("distance") : 0;
            // Two separate tests and no else: the same row may name the user on either side, and
            // each side keeps its own counters.
            if (r.integer("passenger_id") == u.id) {
                ++booked;
                paid += boarded ? 1 : 0;
                passengerMetres += metres;
            }
            if (r.integer("driver_id") == u.id) {
                ++taken;
                served += boarded ? 1 : 0;
                driverMetres += metres;
            }
        }
    }
    stat["booking_num"] = booked;
    stat["booking_pay_num"] = paid;
    stat["reply_booking_num"] = taken;
    stat["booking_serve_num"] = served;
    stat["as_passenger_sum_meters"] = passengerMetres;
    stat["as_driver_sum_meters"] = driverMetres;
    // Reviews received, by role: how many, the average score to a tenth and, as a driver, the
    // share of each tick to a thousandth.
    stat["as_driver_reviews_num"] = 0;
    // The counts and averages get a 0 up front because GROUP BY returns no row for a direction
    // without reviews. The three tick shares get none: without a "p2d" review they stay as the
    // stored stats have them, or absent.
    stat["as_driver_average_score"] = 0;
    stat["as_passenger_reviews_num"] = 0;
    stat["as_passenger_average_score"] = 0;
    if (auto rows = db_.query("SELECT direction, COUNT(*) AS n, SUM(score) AS score, SUM(one2one) AS one2one, SUM(ontime) AS ontime, "
                              "SUM(clean) AS clean FROM reviews WHERE reviewee_id = ? GROUP BY direction",
                              {u.id})) {
        for (const DbRow& r : *rows) {
            const std::int64_t n = r.integer("n");
            // Keeps the divisions below from ever dividing by zero.
            if (n == 0) continue;
            const double count = static_cast<double>(n);
            // Scaling by 10 before rounding keeps one decimal: scores 5, 4 and 4 add up to 13, 13
            // / 3 is 4.33, times 10 rounds to 43, and the answer is 4.3.
            const double average = std::round(static_cast<double>(r.integer("score")) / count * 10) / 10;
            // The same with three decimals: 2 ticks in 3 reviews give 0.6667, times 1000 rounds to
            // 667, and the share is 0.667. It reads the current row and count by reference, so it
            // is valid only within this pass of the loop.
            auto share = [&](const char* column) { return std::round(static_cast<double>(r.integer(column)) / count * 1000) / 1000; };
            // The user is the one reviewed, so a "p2d" review was received as a driver and a "d2p"
            // one as a passenger. The tick shares are answered for the driver side only.
            if (r.text("direction") == "p2d") {
                stat["as_driver_reviews_num"] = n;
                stat["as_driver_average_score"] = average;
                stat["as_driver_one2one"] = share("one2one");
                stat["as_driver_ontime"] = share("ontime");
                stat["as_driver_clean"] = share("clean");
            } else if (r.text("direction") == "d2p") {
                stat["as_passenger_reviews_num"] = n;
                stat["as_passenger_average_score"] = average;
            }
        }
    }
    return stat;
}

// Writes the whole row from `u`, except cid and reg_time, which stay as createUser set them.
// Whatever changed in the row after `u` was read is overwritten, for instance a friends_stamp
// raised by addFriends or the login times set by createSession. A caller should therefore load,
// change and save without such calls in between.
bool World::saveUser(const User& u) {
    return db_.run(
        "UPDATE users SET phone = ?, password_hash = ?, name = ?, gender = ?, role = ?, current_role = ?, logo_url = ?, "
        "big_logo_url = ?, latest_login = ?, last_active = ?, latest_lon = ?, latest_lat = ?, email = ?, invite_code = ?, "
        "friends_stamp = ?, profile = ?, personality = ?, driver = ?, stats = ?, wallet = ? WHERE id = ?",
        {u.phone, u.passwordHash, u.name, u.gender, std::int64_t{u.role}, std::int64_t{u.currentRole}, u.logoUrl,
         u.bigLogoUrl, u.latestLogin, u.lastActive, u.latestLon, u.latestLat, u.email, u.inviteCode, u.friendsStamp,
         u.profile.dump(), u.personality.dump(), u.driver.dump(), u.stats.dump(), u.wallet.dump(), u.id});
}

std::int64_t World::userCount() {
    auto row = db_.first("SELECT COUNT(*) AS n FROM users");
    return row ? row->integer("n") : 0;
}

// The full record of an account. Its value types differ from userSimpleRecord: likecount is the
// string "0" here and the number 0 there, and gender is the stored text, so joining the two
// builders would change what goes out. When walletView_ is set it supplies the entire
// payaccount_info and the defaults beside it are not used. An empty token leaves the "token" key
// out.
Json World::userRecord(const User& u, const std::string& token) {
    Json r = {{"cid", u.cid},
              {"phone", u.phone},
              {"currentrole", u.currentRole},
              {"role", u.role},
              {"likecount", "0"},
              {"logourl", absoluteUrl(u.logoUrl)},
              {"biglogourl", absoluteUrl(u.bigLogoUrl)},
              {"latestlogintime", timeText(u.latestLogin)},
              {"lastactivedate", timeText(u.lastActive)},
              {"regtime", timeText(u.regTime)},
              {"latestlon", u.latestLon},
              {"latestlat", u.latestLat},
              {"groupcount", "0"},
              {"membercount", "0"},
              {"email", u.email},
              {"haveemail", u.email.empty() ? "0" : "1"},
              {"invite_code", u.inviteCode},
              {"coupon_count", u.wallet.value("coupon_count", 0)},
              {"driverinfo", driverRecord(*this, u)},
              {"stat_info", statRecord(u)},
              {"payaccount_info", walletView_ ? walletView_(u)
                                              : merged({{"user_cid", u.cid},
                                                        {"total_balance", 0},
                                                        {"user_balance", 0},
                                                        {"driver_balance", 0},
                                                        {"coupon_count", 0},
                                                        {"todayIncome", 0}},
                                                       u.wallet)},
              {"user_profile_info", profileRecord(u)},
              {"personality", personalityRecord(*this, u)},
              {"drivertriplist", Json::array()},
              {"passengertriplist", Json::array()}};
    // A new account has no name and no gender yet: the keys stay out, so the client asks for them.
    if (!u.name.empty()) r["name"] = u.name;
    if (!u.gender.empty()) r["gender"] = u.gender;
    if (!token.empty()) r["token"] = token;
    return r;
}

// A user as seen by someone else. Gender becomes a number: "1" gives 1, an empty one 0, any other
// text 2. The two states at the end run from the viewer to `u`: black_state tells whether the
// viewer blocked this user, not whether this user blocked the viewer. Without a viewer both are 0
// and neither lookup runs.
Json World::userSimpleRecord(const User& u, std::optional<std::int64_t> viewer) {
    Json r = {{"cid", u.cid},
              {"name", u.name},
              {"gender", u.gender == "1" ? 1 : u.gender.empty() ? 0 : 2},
              {"phone", u.phone},
              {"role", u.role},
              {"currentrole", u.currentRole},
              {"likecount", 0},
              {"logourl", absoluteUrl(u.logoUrl)},
              {"bigLogourl", absoluteUrl(u.bigLogoUrl)},
              {"latestlogintime", timeText(u.latestLogin)},
              {"lastactivedate", timeText(u.lastActive)},
              {"regtime", timeText(u.regTime)},
              {"driverinfo", driverRecord(*this, u)},
              {"stat_info", statRecord(u)},
              {"user_profile_info", profileRecord(u)},
              {"personality", personalityRecord(*this, u)},
              {"black_state", viewer && isBlacklisted(*viewer, u.id) ? 1 : 0},
              {"friend_state", viewer && isFriend(*viewer, u.id) ? 1 : 0}};
    return r;
}

// The shortest of the three user records, with single fields lifted out of the merged ones.
// value() falls back to its default only when the key is absent; a stored value of a type that
// cannot be converted throws, so industry_id has to be stored as a number and signature as text.
Json World::simpleUserRecord(const User& u) {
    const Json profile = profileRecord(u);
    return {{"cid", u.cid},
            {"phone", u.phone},
            {"name", u.name},
            {"gender", u.gender == "1" ? 1 : u.gender.empty() ? 0 : 2},
            {"logourl", absoluteUrl(u.logoUrl)},
            {"stats", statRecord(u)},
            {"industry_id", profile.value("industry_id", 0)},
            {"industry_name", u.personality.value("profession", "")},
            {"signature", profile.value("signature", "")},
            {"personality", personalityRecord(*this, u)},
            {"driver_state", driverRecord(*this, u).value("allVerified", 0)}};
}

// ---- Sessions ------------------------------------------------------------------------------

Session World::createSession(const User& user) {
    // The plain token exists only in the returned Session. The table gets its SHA-256, so the
    // token cannot be read back later and has to reach the client from here.
    Session s{newToken(), user};
    const double now = clock_.now();
    // MD5 over cid, token and salt, in that order. The sign is stored beside the token's hash
    // because it cannot be computed again afterwards: the token it was made from is not kept.
    const std::string sign = platform::md5Hex(user.cid + s.token + webSignSalt_);
    auto guard = db_.lock();
    db_.run("INSERT INTO sessions (token_hash, user_id, web_sign, created, expires) VALUES (?, ?, ?, ?, ?)",
            {sha256Hex(s.token), user.id, sign, now, now + kSessionLifetime});
    // The returned copy is brought level with the row updated next. The caller's own `user` keeps
    // the older times, so saving that one later would set the login back; s.user is the copy to go
    // on with.
    s.user.latestLogin = now;
    s.user.lastActive = now;
    db_.run("UPDATE users SET latest_login = ?, last_active = ? WHERE id = ?", {now, now, user.id});
    return s;
}

// The token is hashed and looked up by that hash, the table's primary key. A revoked session, one
// whose expiry has been reached and an unknown token all give the same nullopt.
std::optional<User> World::userForToken(const std::string& token) {
    if (token.empty()) return std::nullopt;
    // One statement: every signed request of a logged-in client comes through here.
    auto row = db_.first("SELECT u.* FROM sessions s JOIN users u ON u.id = s.user_id "
                         "WHERE s.token_hash = ? AND s.revoked = 0 AND s.expires > ?",
                         {sha256Hex(token), clock_.now()});
    if (!row) return std::nullopt;
    return userFromRow(*row);
}

// An empty keepToken revokes every session of the user: `keep` is then '', which equals no stored
// hash. Otherwise the one session with that token goes on, so a user can stay logged in where the
// change was made.
int World::revokeSessions(std::int64_t userId, const std::string& keepToken) {
    auto guard = db_.lock();
    const std::string keep = keepToken.empty() ? std::string() : sha256Hex(keepToken);
    db_.run("UPDATE sessions SET revoked = 1 WHERE user_id = ? AND revoked = 0 AND token_hash != ?", {userId, keep});
    // changes() tells the rows of the last statement, so the lock must still be held here.
    // Sessions revoked earlier are excluded by the WHERE and not counted again.
    return db_.changes();
}

// A user may have several live sessions, each with its own sign, and any one of them will do. The
// sign depends on the token, so it stops matching when that session is revoked or expires.
bool World::webSignValid(const std::string& cid, const std::string& keySign) {
    auto rows = db_.query(
        "SELECT s.web_sign FROM sessions s JOIN users u ON u.id = s.user_id WHERE u.cid = ? AND s.revoked = 0 AND s.expires > ?",
        {cid, clock_.now()});
    if (!rows) return false;
    for (const auto& r : *rows) {
        // The signs are compared here and not in the WHERE clause, so the time taken does not tell
        // how many leading characters of a guess were right.
        if (constantTimeEquals(r.text("web_sign"), keySign)) return true;
    }
    return false;
}

// ---- Check codes ---------------------------------------------------------------------------

IssuedCode World::issueCode(const std::string& phone, int type, bool upstream) {
    // Without the lock two requests at the same moment could both find the wait over and both
    // issue a code.
    auto guard = db_.lock();
    const double now = clock_.now();
    // An upstream code is one the user texts to the service, so nothing is sent to the phone and
    // no wait applies. Such codes do not start a wait for the others either, hence upstream = 0 in
    // the query.
    if (!upstream) {
        auto last = db_.first("SELECT created FROM codes WHERE phone = ? AND type = ? AND upstream = 0 ORDER BY id DESC LIMIT 1",
                              {phone, std::int64_t{type}});
        // The refusal carries an empty code and the seconds left: 20 seconds after the last code
        // that is kCodeResendWait - 20. The earlier code is untouched and can still be entered.
        if (last && now - last->real("created") < kCodeResendWait) {
            return {{}, kCodeResendWait - (now - last->real("created"))};
        }
    }
    // A new code replaces the older ones of the same purpose.
    db_.run("UPDATE codes SET state = 'dead' WHERE phone = ? AND type = ? AND state IN ('live', 'verified')",
            {phone, std::int64_t{type}});
    // The code stays text from here through its TEXT column to the comparison in checkCode, so
    // "0427" keeps its leading zero.
    const std::string code = randomDigits(4);
    db_.run("INSERT INTO codes (phone, type, code, created, expires, upstream) VALUES (?, ?, ?, ?, ?, ?)",
            {phone, std::int64_t{type}, code, now, now + kCodeLifetime, std::int64_t{upstream ? 1 : 0}});
    // No real message leaves the server: the row in sms is the delivery, and outbox() reads it.
    if (!upstream) {
        // The text promises ten minutes, while the expiry really applied is kCodeLifetime above.
        // Change one and the other has to follow.
        const std::string text = "【可洛拼车】您的验证码是" + code + "，10分钟内有效，请勿告诉他人。";
        db_.run("INSERT INTO sms (phone, type, code, text, created) VALUES (?, ?, ?, ?, ?)",
                {phone, std::int64_t{type}, code, text, now});
    }
    return {code, 0};
}

CodeCheck World::checkCode(const std::string& phone, const std::vector<int>& types, const std::string& code, bool consume) {
    // Looks at the newest code still open for any of the given types and ignores older ones. The
    // order of the tests decides the answer: an expired code reports Expired even when the digits
    // are right, and a code with no tries left refuses the right digits too. The lock keeps
    // parallel guesses from sharing one value of `tries`.
    auto guard = db_.lock();
    std::string typeList;
    // Gives "2,5" for the types 2 and 5. Only integers enter the statement this way, so nothing
    // needs quoting. An empty list leaves IN (), which SQLite accepts and which matches no row, so
    // the answer is NoCode.
    for (int t : types) typeList += (typeList.empty() ? "" : ",") + std::to_string(t);
    auto row = db_.first("SELECT * FROM codes WHERE phone = ? AND type IN (" + typeList +
                             ") AND state IN ('live', 'verified') ORDER BY id DESC LIMIT 1",
                         {phone});
    if (!row) return CodeCheck::NoCode;
    const std::int64_t id = row->integer("id");
    if (clock_.now() >= row->real("expires")) return CodeCheck::Expired;
    const std::int64_t tries = row->integer("tries");
    if (tries >= kCodeTries) return CodeCheck::TooManyTries;
    // A miss is counted in the row, so the limit holds across requests. The miss that reaches the
    // limit already answers TooManyTries: were the limit 5, a wrong code with tries at 4 would
    // answer it and not Wrong.
    if (!constantTimeEquals(row->text("code"), code)) {
        db_.run("UPDATE codes SET tries = tries + 1 WHERE id = ?", {id});
        return tries + 1 >= kCodeTries ? CodeCheck::TooManyTries : CodeCheck::Wrong;
    }
    // The digits are right but the user's text has not arrived. No try is counted and the state
    // stays 'live', which receiveUpstreamSms needs to find the code, so the client can simply ask
    // again.
    if (row->integer("upstream") && !row->integer("upstream_ok")) return CodeCheck::UpstreamPending;
    // A consumed code is closed for good. Otherwise it becomes 'verified', which leaves it open
    // for a repeated check and for the later consumeVerifiedCode.
    if (consume) db_.run("UPDATE codes SET state = 'used' WHERE id = ?", {id});
    else db_.run("UPDATE codes SET state = 'verified', verified_at = ? WHERE id = ?", {clock_.now(), id});
    return CodeCheck::Ok;
}

bool World::consumeVerifiedCode(const std::string& phone, int type) {
    // The second half of a two-step flow: checkCode without `consume` verifies, and this uses the
    // code up when the action itself arrives. Under the lock only one of two such actions can find
    // it still 'verified'. Verifying did not extend the life of the code; the expiry set when it
    // was issued still applies.
    auto guard = db_.lock();
    auto row = db_.first("SELECT id, expires FROM codes WHERE phone = ? AND type = ? AND state = 'verified' ORDER BY id DESC LIMIT 1",
                         {phone, std::int64_t{type}});
    if (!row || clock_.now() >= row->real("expires")) return false;
    return db_.run("UPDATE codes SET state = 'used' WHERE id = ?", {row->integer("id")});
}

int World::receiveUpstreamSms(const std::string& phone, const std::string& text) {
    // Confirms the phone's live upstream codes whose digits occur anywhere in the text, so words
    // around the code do not matter. The phone may have one live code for each type, and each one
    // the text contains is confirmed. The return value counts them, 0 meaning that the text
    // matched nothing.
    auto guard = db_.lock();
    auto rows = db_.query("SELECT id, code FROM codes WHERE phone = ? AND upstream = 1 AND state = 'live' AND expires > ?",
                          {phone, clock_.now()});
    int accepted = 0;
    // A failed query is treated like one without rows. value_or returns its vector by value, and
    // the loop keeps that temporary alive until it ends; the other loops written this way rely on
    // the same.
    for (const auto& r : rows.value_or(std::vector<DbRow>{})) {
        if (text.find(r.text("code")) == std::string::npos) continue;
        db_.run("UPDATE codes SET upstream_ok = 1 WHERE id = ?", {r.integer("id")});
        ++accepted;
    }
    return accepted;
}

int World::receiveUpstreamSmsNamingCodes(const std::string& text) {
    // For a text whose sender is not known: it is tried against each phone that has a live
    // upstream code, and the code in the text decides which one it confirms. The call inside takes
    // the lock a second time on the same thread.
    auto guard = db_.lock();
    auto rows = db_.query("SELECT DISTINCT phone FROM codes WHERE upstream = 1 AND state = 'live' AND expires > ?", {clock_.now()});
    int accepted = 0;
    for (const auto& r : rows.value_or(std::vector<DbRow>{})) accepted += receiveUpstreamSms(r.text("phone"), text);
    return accepted;
}

// Newest message first. An empty phone means the messages of all phones, and a negative limit
// means no limit to SQLite.
std::vector<OutboxMessage> World::outbox(const std::string& phone, int limit) {
    auto rows = phone.empty() ? db_.query("SELECT * FROM sms ORDER BY id DESC LIMIT ?", {std::int64_t{limit}})
                              : db_.query("SELECT * FROM sms WHERE phone = ? ORDER BY id DESC LIMIT ?", {phone, std::int64_t{limit}});
    std::vector<OutboxMessage> out;
    for (const auto& r : rows.value_or(std::vector<DbRow>{})) {
        out.push_back({r.integer("id"), r.text("phone"), static_cast<int>(r.integer("type")), r.text("code"), r.text("text"),
                       r.real("created")});
    }
    return out;
}

// ---- Devices and pushes --------------------------------------------------------------------

bool World::registerDevice(const std::string& deviceToken, const std::string& registrationId, const std::string& idfa,
                           std::optional<std::int64_t> userId) {
    // Without a token there is nothing to file the device under, since the token is the primary
    // key.
    if (deviceToken.empty()) return false;
    auto guard = db_.lock();
    const DbValue user = userId ? DbValue{*userId} : DbValue{nullptr};
    // Registering again updates the same row. A registration without a user keeps the one bound
    // before: a device of user 7 that registers anew while logged out still gets the pushes of
    // user 7. The registration id and idfa are replaced even by empty ones.
    return db_.run(
        "INSERT INTO devices (device_token, registration_id, idfa, user_id, updated) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(device_token) DO UPDATE SET registration_id = excluded.registration_id, idfa = excluded.idfa, "
        "user_id = COALESCE(excluded.user_id, devices.user_id), updated = excluded.updated",
        {deviceToken, registrationId, idfa, user, clock_.now()});
}

// The token is the primary key, so a device belongs to one user at a time and binding it to
// another takes it away from the first. A user may have several devices. The registration id and
// idfa of a known device are left alone.
void World::bindDevice(const std::string& deviceToken, std::int64_t userId) {
    if (deviceToken.empty()) return;
    auto guard = db_.lock();
    // A device only a request named so far is known from then on.
    db_.run("INSERT INTO devices (device_token, user_id, updated) VALUES (?, ?, ?) "
            "ON CONFLICT(device_token) DO UPDATE SET user_id = excluded.user_id, updated = excluded.updated",
            {deviceToken, userId, clock_.now()});
}

int World::pushToUser(std::int64_t userId, const std::string& kind, const Json& payload) {
    // Files one copy for each device of the user, each with its own seq, so devices fetch and
    // acknowledge independently. With no device bound the result is 0 and the push is kept
    // nowhere; a device bound later does not get it.
    auto guard = db_.lock();
    auto rows = db_.query("SELECT device_token FROM devices WHERE user_id = ?", {userId});
    int count = 0;
    for (const auto& r : rows.value_or(std::vector<DbRow>{})) {
        db_.run("INSERT INTO pushes (device_token, kind, payload, created) VALUES (?, ?, ?, ?)",
                {r.text("device_token"), kind, payload.dump(), clock_.now()});
        ++count;
    }
    return count;
}

std::optional<std::vector<PushMessage>> World::pushesForDevice(const std::string& deviceToken, std::int64_t afterSeq) {
    // nullopt says that the device is unknown, an empty list that it is known and has nothing new.
    // The caller may name the device by its token or its registration id; the test for '' keeps an
    // empty name from matching a device that has no registration id.
    auto guard = db_.lock();
    auto device = db_.first("SELECT device_token FROM devices WHERE device_token = ? OR (registration_id != '' AND registration_id = ?)",
                            {deviceToken, deviceToken});
    if (!device) return std::nullopt;
    // Uses the token from the devices row, because pushes are filed by token even when the caller
    // gave a registration id. At most 100 come at once, oldest first: with 250 waiting, a client
    // that passes the last seq it got receives 100, 100 and 50. Reading deletes nothing;
    // acknowledgePushes does.
    auto rows = db_.query("SELECT * FROM pushes WHERE device_token = ? AND seq > ? ORDER BY seq LIMIT 100",
                          {device->text("device_token"), afterSeq});
    std::vector<PushMessage> out;
    for (const auto& r : rows.value_or(std::vector<DbRow>{})) {
        out.push_back({r.integer("seq"), r.text("kind"), Json::parse(r.text("payload"), nullptr, false), r.real("created")});
    }
    return out;
}

void World::acknowledgePushes(const std::string& deviceToken, std::int64_t upToSeq) {
    // Sequence numbers start at 1, so 0 or less acknowledges nothing.
    if (upToSeq <= 0) return;
    auto guard = db_.lock();
    auto device = db_.first("SELECT device_token FROM devices WHERE device_token = ? OR (registration_id != '' AND registration_id = ?)",
                            {deviceToken, deviceToken});
    if (!device) return;
    // One number acknowledges everything up to it, so a client must have handled the earlier
    // pushes before it reports a later one. Repeating the same number deletes nothing more.
    db_.run("DELETE FROM pushes WHERE device_token = ? AND seq <= ?", {device->text("device_token"), upToSeq});
}

// sqlite_sequence has no row for a table before its first insert, which the COALESCE turns into 0.
// After reset() the counter is back at 0 as well, so a number remembered from before can be higher
// than new ones.
std::int64_t World::lastPushSeq() {
    // The table's own counter: pushes a device acknowledged are gone, their numbers are not.
    auto row = db_.first("SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'pushes'), 0) AS seq");
    return row ? row->integer("seq") : 0;
}

// ---- Uploads -------------------------------------------------------------------------------

std::int64_t World::addUpload(std::int64_t userId, const std::string& kind, const std::string& file, const std::string& url,
                              int duration) {
    // Returns the new id, or 0 when the row was refused; real ids start at 1. The url column is
    // unique, so a second upload under the same address is refused. The lock ties lastInsertId()
    // to this insert.
    auto guard = db_.lock();
    if (!db_.run("INSERT INTO uploads (user_id, kind, file, url, duration, created) VALUES (?, ?, ?, ?, ?, ?)",
                 {userId, kind, file, url, std::int64_t{duration}, clock_.now()})) {
        return 0;
    }
    return db_.lastInsertId();
}

// Matches the address exactly as addUpload stored it. One that absoluteUrl has expanded differs
// from the stored text and is not found.
std::optional<DbRow> World::uploadByUrl(const std::string& url) {
    return db_.first("SELECT * FROM uploads WHERE url = ?", {url});
}

// ---- Settings and the rest -----------------------------------------------------------------

std::optional<Json> World::setting(const std::string& key) {
    // An unknown key and a value that does not parse both give nullopt, so the caller's default
    // applies to both. A stored JSON null does parse and comes back as a null value, which is not
    // the same as nullopt.
    auto row = db_.first("SELECT value FROM settings WHERE key = ?", {key});
    if (!row) return std::nullopt;
    Json value = Json::parse(row->text("value"), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Any JSON value may be stored, a bare number or string included, since setting() parses whatever
// text it finds. An existing value is replaced whole and not merged.
bool World::setSetting(const std::string& key, const Json& value) {
    return db_.run("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                   {key, value.dump()});
}

// Keeps the order in which replaceCities got the list. A record that does not parse to an object
// is left out, so one damaged row does not spoil the list.
Json World::cities() {
    Json list = Json::array();
    for (const auto& r : db_.query("SELECT record FROM cities ORDER BY ord").value_or(std::vector<DbRow>{})) {
        Json city = Json::parse(r.text("record"), nullptr, false);
        if (city.is_object()) list.push_back(std::move(city));
    }
    return list;
}

bool World::replaceCities(const Json& list) {
    // Replaces the whole list or nothing. The lock keeps cities() from being asked for between the
    // deletion and the inserts by a method that takes the same lock.
    auto guard = db_.lock();
    // A savepoint, so a scenario's own transaction may hold this one.
    if (!db_.exec("SAVEPOINT cities")) return false;
    bool ok = db_.run("DELETE FROM cities");
    std::int64_t ord = 0;
    for (const auto& city : list) {
        // Entries that are not objects are skipped without using up a number: [A, 5, B] is stored
        // as A with ord 1 and B with ord 2. After the first failed insert `ok` stays false and the
        // remaining entries are passed over.
        if (ok && city.is_object()) ok = db_.run("INSERT INTO cities (ord, record) VALUES (?, ?)", {++ord, city.dump()});
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE below is needed
    // on both paths. With no transaction around it, the RELEASE is also what commits.
    if (!ok) db_.exec("ROLLBACK TO cities");
    db_.exec("RELEASE cities");
    return ok;
}

std::optional<Json> World::ride(std::int64_t id, std::int64_t* passengerId, std::int64_t* driverId) {
    // The passenger and driver are columns beside the record, handed out only through pointers
    // that are not null. When the ride does not exist, the targets are left as they were.
    auto row = db_.first("SELECT * FROM rides WHERE id = ?", {id});
    if (!row) return std::nullopt;
    if (passengerId) *passengerId = row->integer("passenger_id");
    if (driverId) *driverId = row->integer("driver_id");
    return parseObject(row->text("record"));
}

// Inserts the ride or replaces its record whole. The triggers of migration 4 fire on either path
// and bring ride_places up to date, so nothing has to be written there. ON CONFLICT keeps the row
// and makes the change an update, which the rides_replaced trigger handles.
bool World::putRide(std::int64_t id, std::int64_t passengerId, std::int64_t driverId, const Json& record) {
    return db_.run("INSERT INTO rides (id, passenger_id, driver_id, record) VALUES (?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                   "passenger_id = excluded.passenger_id, driver_id = excluded.driver_id, record = excluded.record",
                   {id, passengerId, driverId, record.dump()});
}

// The time in ms, but always past the last stamp: two changes in one millisecond must not
// share a stamp, or a client that synced between them would miss the second.
constexpr const char* kNextFriendsStamp =
    "UPDATE users SET friends_stamp = CAST(MAX(CAST(? AS INTEGER), CAST(friends_stamp AS INTEGER) + 1) AS TEXT) "
    "WHERE id IN (?, ?)";

// Friendship is two rows, one in each direction: 3 and 8 give (3, 8) and (8, 3). Lookups such as
// friendsOf and isFriend read one direction only and depend on both being there. Pairs that exist
// already are ignored, yet the stamps still rise.
bool World::addFriends(std::int64_t a, std::int64_t b) {
    auto guard = db_.lock();
    // Seconds to whole milliseconds, as text like the column: 1700.5 gives "1700500". If a user
    // already holds "1700500", the statement writes "1700501". A user never stamped holds '',
    // which CAST reads as 0, so the time itself becomes the first stamp.
    const std::string stamp = std::to_string(static_cast<std::int64_t>(clock_.now() * 1000));
    return db_.run("INSERT OR IGNORE INTO friends (user_id, friend_id) VALUES (?, ?), (?, ?)", {a, b, b, a}) &&
           db_.run(kNextFriendsStamp, {stamp, a, b});
}

// Deletes both directions, whichever way round the two ids are given. Both stamps are raised as
// for an addition, since a removal is also a change that the clients of both users have to notice.
bool World::removeFriends(std::int64_t a, std::int64_t b) {
    auto guard = db_.lock();
    const std::string stamp = std::to_string(static_cast<std::int64_t>(clock_.now() * 1000));
    return db_.run("DELETE FROM friends WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? AND friend_id = ?)", {a, b, b, a}) &&
           db_.run(kNextFriendsStamp, {stamp, a, b});
}

// The join leaves out friends whose user row is gone. Ordering by id gives the same list order on
// every call.
std::vector<User> World::friendsOf(std::int64_t userId) {
    std::vector<User> out;
    auto rows = db_.query("SELECT u.* FROM friends f JOIN users u ON u.id = f.friend_id WHERE f.user_id = ? ORDER BY u.id", {userId});
    for (const auto& r : rows.value_or(std::vector<DbRow>{})) out.push_back(userFromRow(r));
    return out;
}

bool World::isFriend(std::int64_t a, std::int64_t b) {
    return db_.first("SELECT 1 AS x FROM friends WHERE user_id = ? AND friend_id = ?", {a, b}).has_value();
}

// Blocking runs in one direction and leaves a friendship between the two as it is. Blocking
// someone again is ignored, so the time of the first block is kept.
bool World::addToBlacklist(std::int64_t userId, std::int64_t blackId) {
    return db_.run("INSERT OR IGNORE INTO blacklist (user_id, black_id, black_time) VALUES (?, ?, ?)",
                   {userId, blackId, clock_.now()});
}

bool World::removeFromBlacklist(std::int64_t userId, std::int64_t blackId) {
    return db_.run("DELETE FROM blacklist WHERE user_id = ? AND black_id = ?", {userId, blackId});
}

std::vector<User> World::blacklistOf(std::int64_t userId) {
    std::vector<User> out;
    // Built on blacklistEntries so that both lists have the same users in the same order; only the
    // time is dropped.
    for (const BlacklistEntry& e : blacklistEntries(userId)) out.push_back(e.user);
    return out;
}

std::vector<BlacklistEntry> World::blacklistEntries(std::int64_t userId) {
    std::vector<BlacklistEntry> out;
    // Newest block first, with the higher user id first among equal times so that the order is
    // fixed. Rows from before migration 6 carry the default time 0 and come last.
    auto rows = db_.query("SELECT u.*, b.black_time AS black_time FROM blacklist b JOIN users u ON u.id = b.black_id "
                          "WHERE b.user_id = ? ORDER BY b.black_time DESC, u.id DESC",
                          {userId});
    for (const auto& r : rows.value_or(std::vector<DbRow>{})) out.push_back({userFromRow(r), r.real("black_time")});
    return out;
}

// The order of the arguments matters: it asks whether userId blocked `other`. To learn whether
// either blocked the other, ask twice with the ids swapped.
bool World::isBlacklisted(std::int64_t userId, std::int64_t other) {
    return db_.first("SELECT 1 AS x FROM blacklist WHERE user_id = ? AND black_id = ?", {userId, other}).has_value();
}

// Without a user the row gets a NULL user_id, which takeChannelMessages treats as a message for
// everyone.
bool World::addChannelMessage(std::optional<std::int64_t> userId, const Json& record) {
    return db_.run("INSERT INTO channel_messages (user_id, record) VALUES (?, ?)",
                   {userId ? DbValue{*userId} : DbValue{nullptr}, record.dump()});
}

Json World::takeChannelMessages(std::int64_t userId) {
    // Reading the messages and marking them delivered must not be split. Two fetches at once could
    // otherwise hand out the same message twice, or one could write back a delivered list that
    // lacks the other's user.
    auto guard = db_.lock();
    // Broadcast messages (no user) are delivered to each user once: "delivered" lists who has them.
    const std::string mark = "," + std::to_string(userId) + ",";
    // The commas on both sides make the search exact: user 5 looks for ",5," and does not find it
    // in ",15,25,". Messages to one user are marked the same way and stay in the table after
    // delivery.
    auto rows = db_.query("SELECT id, record, delivered FROM channel_messages WHERE (user_id = ? OR user_id IS NULL) AND "
                          "instr(delivered, ?) = 0 ORDER BY id",
                          {userId, mark});
    Json list = Json::array();
    for (const auto& r : rows.value_or(std::vector<DbRow>{})) {
        Json record = Json::parse(r.text("record"), nullptr, false);
        // A record that is not an object is not handed out but is still marked below, so it is not
        // read again at each fetch.
        if (record.is_object()) list.push_back(std::move(record));
        std::string delivered = r.text("delivered");
        // The list starts and ends with a comma, as the search needs: an empty one becomes ",5,"
        // after user 5 and ",5,12," after user 12.
        delivered = (delivered.empty() ? "," : delivered) + std::to_string(userId) + ",";
        db_.run("UPDATE channel_messages SET delivered = ? WHERE id = ?", {delivered, r.integer("id")});
    }
    return list;
}

}  // namespace simserver

namespace simserver {

// ---- Routes and advertisements -------------------------------------------------------------

std::int64_t World::addRoute(std::int64_t userId, int routeType, double planStart, const Json& record) {
    // Returns the new id, or 0 when the insert failed; the lock keeps lastInsertId() from
    // reporting another thread's row. planStart goes into its own column, beside the record,
    // because routesOf sorts by it.
    auto guard = db_.lock();
    if (!db_.run("INSERT INTO routes (user_id, route_type, plan_start, record, created) VALUES (?, ?, ?, ?, ?)",
                 {userId, std::int64_t{routeType}, planStart, record.dump(), clock_.now()})) {
        return 0;
    }
    return db_.lastInsertId();
}

std::optional<RouteRow> World::route(std::int64_t id) {
    // Finds cancelled routes too, so a caller that must not show them has to look at the flag in
    // the returned row.
    auto row = db_.first("SELECT * FROM routes WHERE id = ?", {id});
    if (!row) return std::nullopt;
    return RouteRow{row->integer("id"),         row->integer("user_id"), static_cast<int>(row->integer("route_type")),
                    row->real("plan_start"),    row->integer("cancelled") != 0, parseObject(row->text("record"))};
}

// Fetches the ids in order of start time and then loads each route through route(), so the row is
// decoded in one place. A route that is gone by the time it is loaded is simply left out.
std::vector<RouteRow> World::routesOf(std::int64_t userId, bool withCancelled) {
    std::vector<RouteRow> out;
    auto rows = db_.query(withCancelled ? "SELECT id FROM routes WHERE user_id = ? ORDER BY plan_start, id"
                                        : "SELECT id FROM routes WHERE user_id = ? AND cancelled = 0 ORDER BY plan_start, id",
                          {userId});
    if (!rows) return out;
    for (const DbRow& r : *rows) {
        if (auto one = route(r.integer("id"))) out.push_back(std::move(*one));
    }
    return out;
}

// Only the cancelled flag and the record are written. Changes to the type, start time or owner in
// the RouteRow are not stored, so the sort order in routesOf stays as addRoute set it.
bool World::updateRoute(const RouteRow& route) {
    return db_.run("UPDATE routes SET cancelled = ?, record = ? WHERE id = ?",
                   {std::int64_t{route.cancelled ? 1 : 0}, route.record.dump(), route.id});
}

// A begin or end that is not set is stored as NULL, meaning no limit on that side. ads() tests for
// NULL before reading the number, since 0 would be a real time.
bool World::addAd(const AdRow& ad) {
    auto value = [](const std::optional<double>& v) -> DbValue { return v ? DbValue(*v) : DbValue(nullptr); };
    return db_.run("INSERT INTO ads (kind, role, ad_type, begin_time, end_time, record) VALUES (?, ?, ?, ?, ?, ?)",
                   {ad.kind, std::int64_t{ad.role}, ad.adType, value(ad.begin), value(ad.end), ad.record.dump()});
}

std::vector<AdRow> World::ads(const std::string& kind, std::optional<int> role, std::optional<std::string> adType,
                              double now) {
    // An unset role or adType switches that filter off. Only the kind is matched in SQL; role,
    // type and time are tested row by row, and the ads come out in the order they were added.
    std::vector<AdRow> out;
    auto rows = db_.query("SELECT * FROM ads WHERE kind = ? ORDER BY id", {kind});
    if (!rows) return out;
    for (const DbRow& r : *rows) {
        AdRow ad{r.text("kind"), static_cast<int>(r.integer("role")), r.text("ad_type"),
                 r.isNull("begin_time") ? std::nullopt : std::optional(r.real("begin_time")),
                 r.isNull("end_time") ? std::nullopt : std::optional(r.real("end_time")), parseObject(r.text("record"))};
        // Role 0 is shown to both roles.
        if (role && ad.role != 0 && ad.role != *role) continue;
        if (adType && ad.adType != *adType) continue;
        // The begin counts and the end does not: an ad from 100 to 200 is shown at 100 and at 199
        // but no longer at 200, so two ads that follow each other do not overlap.
        if ((ad.begin && now < *ad.begin) || (ad.end && now >= *ad.end)) continue;
        out.push_back(std::move(ad));
    }
    return out;
}

// A shake exactly at `since` is counted. A failed query also gives 0, which looks to the caller
// like a user who has not shaken yet.
int World::shakesSince(std::int64_t userId, double since) {
    auto row = db_.first("SELECT COUNT(*) AS n FROM shakes WHERE user_id = ? AND time >= ?", {userId, since});
    return row ? static_cast<int>(row->integer("n")) : 0;
}

}  // namespace simserver
