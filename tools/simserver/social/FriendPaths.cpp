/*
 * Serves friendships and the ways to find friends: requests, uploaded address books,
 * recommendations and invitations. A friend request waits as a row of friend_requests until its
 * target accepts or refuses; accepting makes the two friends and sends the requester a push.
 * Uploaded numbers are kept under the account and, if known, the device, and they decide both who
 * appears in the contact list and whose phone a viewer may see. partnerRecord builds the record of
 * a person as one viewer may see it, and the list handlers share it. Address books, the contact
 * list's cursor and the phones in those records are encrypted with the same phone key.
 */
#include "tools/simserver/social/FriendPaths.h"

#include <httplib.h>

#include <algorithm>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Router.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/push/PushModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// The creation time of the last ride the two shared, "" when none.
std::string lastSharedRide(ServerContext& ctx, std::int64_t a, std::int64_t b) {
    // Either of the two may have been the driver, so the pair is matched both ways round, which is
    // why the ids are bound as a, b, b, a. The highest ride id counts as the latest ride.
    auto row = ctx.world.database().first(
        "SELECT record FROM rides WHERE (passenger_id = ? AND driver_id = ?) OR (passenger_id = ? AND driver_id = ?) "
        "ORDER BY id DESC LIMIT 1",
        {a, b, b, a});
    if (!row) return "";
    // A record that does not parse, or has no textual "create_time", is treated like no shared
    // ride instead of failing the whole list.
    const Json record = Json::parse(row->text("record"), nullptr, false);
    return record.is_object() && record.contains("create_time") && record["create_time"].is_string()
               ? record["create_time"].get<std::string>()
               : std::string();
}

// The requester of a pending request to `target`, or nullopt.
std::optional<User> pendingRequester(ServerContext& ctx, const std::string& cid, std::int64_t target) {
    // Direction matters: this finds a request sent to `target`, not one that `target` sent.
    auto requester = ctx.world.userByCid(cid);
    if (!requester) return std::nullopt;
    if (!ctx.world.database().first("SELECT 1 AS x FROM friend_requests WHERE requester_id = ? AND target_id = ?",
                                    {requester->id, target}))
        return std::nullopt;
    return requester;
}

// The request's device: its advertising id, which stays with the phone across accounts.
std::string requestDevice(const ApiRequest& r) {
    // find() gives end() also when the client info is no object, so a request without usable info
    // simply has no device.
    const auto idfa = r.clientInfo.find("idfa");
    return idfa != r.clientInfo.end() && idfa->is_string() ? idfa->get<std::string>() : std::string();
}

// The prefixes let accounts and devices share one owner column: account 42 is "u:42", while a
// device whose id is "42" is "d:42".
std::string userOwner(std::int64_t id) { return "u:" + std::to_string(id); }
// No device id gives an empty owner, not a bare "d:". Otherwise the phones that send no id would
// all share one address book. uploadContacts stores nothing under an empty owner, so a search for
// it finds nothing.
std::string deviceOwner(const std::string& device) { return device.empty() ? std::string() : "d:" + device; }

// Accepts 5 to 20 ASCII digits and nothing else; a leading plus sign, spaces or an empty text
// fail.
bool isPhoneDigits(const std::string& text) {
    return text.size() >= 5 && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Whether the viewer, or the viewer's device, uploaded the number.
bool uploadedNumber(ServerContext& ctx, const std::string& phone, std::int64_t viewer, const std::string& device) {
    // A person without a number cannot have been uploaded, so no query is needed.
    if (phone.empty()) return false;
    return ctx.world.database()
        .first("SELECT 1 AS x FROM contact_uploads WHERE phone = ? AND (owner = ? OR owner = ?)",
               {phone, userOwner(viewer), deviceOwner(device)})
        .has_value();
}

// Sends the whole list each time; a timestamp in the request is not read. With friends but no
// stamp of their own, the user gets "0", which stays distinct from the "1" of an empty list.
Reply getFriends(ServerContext& ctx, ApiRequest& r) {
    Json friends = Json::array();
    const auto list = ctx.world.friendsOf(r.user->id);
    for (const User& f : list) friends.push_back(partnerRecord(ctx, f, r.user->id));
    // "1" for an empty list: the client sends "1" while it holds no friend, so it then finds
    // nothing new and stops asking.
    const std::string stamp = list.empty() ? "1" : r.user->friendsStamp.empty() ? "0" : r.user->friendsStamp;
    return Reply::ok("", {{"timestamp", stamp}, {"friends", friends}});
}

// An unknown cid and a person who is no friend get the same reply, so removing the same friend a
// second time is refused.
Reply removeFriend(ServerContext& ctx, ApiRequest& r) {
    const std::string cid = r.param("friend_cid");
    if (cid.empty()) return Reply::fail(kCodeBadValue, "参数无效：friend_cid");
    auto other = ctx.world.userByCid(cid);
    if (!other || !ctx.world.isFriend(r.user->id, other->id)) return Reply::fail(kCodeBadValue, "对方不是您的好友");
    if (!ctx.world.removeFriends(r.user->id, other->id)) return Reply::fail(500, "服务器繁忙");
    return Reply::ok("删除成功");
}

Reply requestFriend(ServerContext& ctx, ApiRequest& r) {
    auto other = ctx.world.userByCid(r.param("friend_cid"));
    // Asking oneself is answered like asking an unknown user, which keeps rows with the same
    // requester and target out of the table.
    if (!other || other->id == r.user->id) return Reply::fail(kCodeBadValue, "用户不存在");
    const std::string comment = r.param("comment");
    // The encoding is checked before the length, since counting units makes sense only for valid
    // UTF-8. Both failures share one message.
    if (!isValidUtf8(comment) || utf16Length(comment) > kFriendRequestCommentMax)
        return Reply::fail(kCodeBadValue, "验证信息不能超过200字");
    if (ctx.world.isFriend(r.user->id, other->id)) return Reply::fail(kCodeAlreadyFriends, "你们已经是好友了");
    // A pair has at most one row in each direction. Asking again replaces the comment and the
    // time, which moves the request back to the top of the target's list. A request the other way
    // is a separate row and stays.
    ctx.world.database().run(
        "INSERT INTO friend_requests (requester_id, target_id, comment, created) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(requester_id, target_id) DO UPDATE SET comment = excluded.comment, created = excluded.created",
        {r.user->id, other->id, comment, ctx.clock.now()});
    // Sent for a repeated request as well, so the target is notified each time.
    sendPush(ctx, other->id, "message",
             {{"content", r.user->name + "请求添加您为好友"}, {"extras", {{"pushInfoType", 701}, {"sender", r.user->cid}}}});
    return Reply::ok("成功");
}

// There is no page number or cursor: "page_size" just limits how many of the newest requests are
// returned.
Reply getFriendAddedRequest(ServerContext& ctx, ApiRequest& r) {
    long long size = 20;
    if (r.has("page_size")) {
        auto asked = parseInteger(r.param("page_size"));
        if (!asked || *asked < 1 || *asked > kFriendRequestPageMax) return Reply::fail(kCodeBadValue, "分页参数无效");
        size = *asked;
    }
    Json requests = Json::array();
    // The requester's id settles ties between requests of the same instant, so the order is the
    // same on each call.
    auto rows = ctx.world.database().query(
        "SELECT requester_id, comment FROM friend_requests WHERE target_id = ? ORDER BY created DESC, requester_id DESC LIMIT ?",
        {r.user->id, static_cast<std::int64_t>(size)});
    for (const auto& row : rows.value_or(std::vector<DbRow>{})) {
        auto requester = ctx.world.userById(row.integer("requester_id"));
        // A requester who can no longer be loaded is left out, so the list may be shorter than the
        // size asked for.
        if (!requester) continue;
        requests.push_back({{"user_info", partnerRecord(ctx, *requester, r.user->id)}, {"comment", row.text("comment")}});
    }
    return Reply::ok("", {{"requests", requests}});
}

Reply handleFriendAddedRequest(ServerContext& ctx, ApiRequest& r) {
    // 1 accepts and 2 refuses; anything else is turned down before the request is touched.
    auto op = parseInteger(r.param("op"));
    if (!op || (*op != 1 && *op != 2)) return Reply::fail(kCodeBadValue, "操作无效");
    // The caller has to be the target, so nobody can accept a request they sent themselves.
    auto requester = pendingRequester(ctx, r.param("friend_cid"), r.user->id);
    if (!requester) return Reply::fail(kCodeBadValue, "没有这条好友申请");
    // Clears both directions, so two people who asked each other are left with no stale request
    // once either answers. This holds for a refusal too: it also drops the caller's own request to
    // that person.
    ctx.world.database().run("DELETE FROM friend_requests WHERE (requester_id = ? AND target_id = ?) OR (requester_id = ? AND target_id = ?)",
                             {requester->id, r.user->id, r.user->id, requester->id});
    // Only accepting creates the friendship and tells the requester. A refusal removes the request
    // without any push.
    if (*op == 1) {
        ctx.world.addFriends(r.user->id, requester->id);
        sendPush(ctx, requester->id, "message",
                 {{"content", r.user->name + "已同意添加您为好友"}, {"extras", {{"pushInfoType", 702}, {"sender", r.user->cid}}}});
    }
    return Reply::ok("成功");
}

// The HTTP status is set only when control is off; the other failures show in "code" alone.
void answerFriendControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Column names cannot be bound as parameters, so they are joined into the statement; pass fixed
// names only, never request data. With `mine` "target_id" and `theirs` "requester_id" it lists the
// requests received, swapped the ones sent.
Json requestsWhere(ServerContext& ctx, const char* mine, const char* theirs, std::int64_t userId) {
    Json out = Json::array();
    auto rows = ctx.world.database().query(std::string("SELECT ") + theirs + " AS other, comment FROM friend_requests WHERE " + mine +
                                               " = ? ORDER BY created DESC",
                                           {userId});
    for (const auto& row : rows.value_or(std::vector<DbRow>{})) {
        if (auto other = ctx.world.userById(row.integer("other"))) out.push_back({{"cid", other->cid}, {"comment", row.text("comment")}});
    }
    return out;
}

// An upload replaces the previous book instead of adding to it, and takes effect as a whole or not
// at all. The entire text is checked before the database is touched, so one bad number leaves the
// old book in place.
Reply uploadContacts(ServerContext& ctx, ApiRequest& r) {
    if (!r.has("phones_data")) return Reply::fail(kCodeBadValue, "参数无效：phones_data");
    auto plain = desDecryptBase64(r.param("phones_data"), ctx.secrets.phoneKey);
    if (!plain) return Reply::fail(kCodeBadValue, "通讯录数据无效");
    std::vector<std::string> phones;
    std::size_t start = 0;
    // For "12345,67890" the first pass ends at index 5 and the second starts at 6; the start then
    // becomes 12, past the length of 11, and the loop stops. A trailing comma leaves one more,
    // empty number, which is refused. An empty text skips the loop, so the upload clears the book.
    while (!plain->empty() && start <= plain->size()) {
        // find() gives npos after the last comma; min() turns that into the end of the text.
        const std::size_t comma = std::min(plain->find(',', start), plain->size());
        std::string phone = plain->substr(start, comma - start);
        if (!isPhoneDigits(phone)) return Reply::fail(kCodeBadValue, "通讯录数据无效");
        phones.push_back(std::move(phone));
        // Tested after adding, so exactly kContactUploadMax numbers pass and the next one is
        // refused.
        if (phones.size() > kContactUploadMax) return Reply::fail(kCodeBadValue, "通讯录号码过多");
        start = comma + 1;
    }
    Database& db = ctx.world.database();
    // A savepoint belongs to the connection, not to the thread. The lock is held until the
    // function returns so that statements of other requests do not fall inside it and get rolled
    // back with it.
    auto guard = db.lock();
    if (!db.exec("SAVEPOINT contacts")) return Reply::fail(500, "服务器繁忙");
    std::vector<std::string> owners{userOwner(r.user->id)};
    // The device gets its own copy of the book, so the numbers remain known when another account
    // is used on that phone. A later upload from the device replaces that copy, whichever account
    // sends it.
    if (const std::string device = deviceOwner(requestDevice(r)); !device.empty()) owners.push_back(device);
    bool stored = true;
    for (const std::string& owner : owners) {
        // Once a statement fails, `stored` stays false and the && skips the remaining ones.
        stored = stored && db.run("DELETE FROM contact_uploads WHERE owner = ?", {owner});
        for (const std::string& phone : phones) {
            // OR IGNORE lets a number that occurs twice in one book pass without failing the
            // upload.
            stored = stored && db.run("INSERT OR IGNORE INTO contact_uploads (owner, phone) VALUES (?, ?)", {owner, phone});
        }
    }
    if (!stored) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it is
        // what closes it.
        db.exec("ROLLBACK TO contacts");
        db.exec("RELEASE contacts");
        return Reply::fail(500, "服务器繁忙");
    }
    db.exec("RELEASE contacts");
    return Reply::ok("成功");
}

// Registered users among the numbers the caller or the caller's device uploaded, by number.
Reply getContactList(ServerContext& ctx, ApiRequest& r) {
    // "count" is required here: a request without a readable one is refused, unlike the page sizes
    // elsewhere, which have a default.
    auto count = parseInteger(r.param("count"));
    if (!count || *count < 1 || *count > kContactPageMax) return Reply::fail(kCodeBadValue, "分页参数无效");
    // The cursor is the phone number after which the page starts. The encrypted "phone" of the
    // last record received can be sent back as "last". On the first page it stays empty, and an
    // empty text sorts before any number.
    std::string after;
    if (r.has("last") && !r.param("last").empty()) {
        auto last = desDecryptBase64(r.param("last"), ctx.secrets.phoneKey);
        if (!last || !isPhoneDigits(*last)) return Reply::fail(kCodeBadValue, "参数无效：last");
        after = *last;
    }
    const std::string device = requestDevice(r);
    // DISTINCT is needed because a number is usually stored under both the account and the device.
    // The order by phone must match the cursor's comparison, or pages would skip or repeat people.
    // Numbers are compared as text, not by value.
    auto rows = ctx.world.database().query(
        "SELECT DISTINCT u.id AS id, u.phone AS phone FROM contact_uploads c JOIN users u ON u.phone = c.phone "
        "WHERE (c.owner = ? OR c.owner = ?) AND c.phone > ? AND u.id != ? ORDER BY u.phone LIMIT ?",
        {userOwner(r.user->id), deviceOwner(device), after, r.user->id, static_cast<std::int64_t>(*count)});
    Json list = Json::array();
    for (const auto& row : rows.value_or(std::vector<DbRow>{})) {
        // The device is passed on so that a number known only through the device still appears in
        // the record; without it the client would have no cursor for the next page.
        if (auto person = ctx.world.userById(row.integer("id"))) list.push_back(partnerRecord(ctx, *person, r.user->id, device));
    }
    return Reply::ok("", {{"list", list}});
}

Reply inviteFriend(ServerContext& ctx, ApiRequest& r) {
    const std::string phone = r.param("friend_phone");
    if (!isPhoneDigits(phone)) return Reply::fail(kCodeBadValue, "手机号码无效");
    const std::string name = r.param("friend_name");
    if (!isValidUtf8(name) || utf16Length(name) > kInviteeNameMax) return Reply::fail(kCodeBadValue, "联系人姓名过长");
    // One reading of the clock gives both the day and the stored time, so an invitation at
    // midnight cannot be counted on one day and dated on another.
    const double now = ctx.clock.now();
    // The first eight characters of the compact time are the key by which a day's invitations are
    // counted.
    const std::string day = Clock::compactTime(now).substr(0, 8);
    auto sent = ctx.world.database().first("SELECT COUNT(*) AS n FROM invitations WHERE user_id = ? AND day = ?", {r.user->id, day});
    if (sent && sent->integer("n") >= kInvitationsPerDay) return Reply::fail(kCodeBadValue, "今天的邀请次数已用完，明天再来吧");
    // The invitation is recorded before its text is handed out, so a text that was returned has
    // been counted. Inviting the same number again counts again.
    if (!ctx.world.database().run("INSERT INTO invitations (user_id, phone, name, day, created) VALUES (?, ?, ?, ?, ?)",
                                  {r.user->id, phone, name, day, now}))
        return Reply::fail(500, "服务器繁忙");
    // No message is sent from here: the text goes back in "sms_msg". An inviter without a name is
    // called a friend, and a missing contact name drops the greeting together with its comma.
    const std::string inviter = r.user->name.empty() ? std::string("你的朋友") : r.user->name;
    const std::string greeting = name.empty() ? std::string() : name + "，";
    return Reply::ok("", {{"sms_msg", greeting + inviter + "邀请你一起用可洛拼车，上下班顺路拼车省钱又方便，下载地址：" + ctx.webBase +
                                          "/app/download/"}});
}

// People who shared a ride with the caller, newest ride first, then the scenario's
// recommendations; never the caller, a friend or a user the caller blocked.
Reply getRecommendedFriends(ServerContext& ctx, ApiRequest& r) {
    // Absent values become page 1 and size 20. A value that is present but unreadable ends up as
    // nullopt and is refused.
    auto page = r.has("page") ? parseInteger(r.param("page")) : std::optional<long long>(1);
    auto size = r.has("page_size") ? parseInteger(r.param("page_size")) : std::optional<long long>(20);
    if (!page || *page < 1 || !size || *size < 1 || *size > kFriendRequestPageMax) return Reply::fail(kCodeBadValue, "分页参数无效");
    const std::int64_t me = r.user->id;
    // Rides the caller booked count only once they have a driver; rides the caller drove need no
    // such test.
    auto rows = ctx.world.database().query(
        "SELECT passenger_id, driver_id FROM rides WHERE (passenger_id = ? AND driver_id > 0) OR driver_id = ? ORDER BY id DESC",
        {me, me});
    std::vector<std::int64_t> people;
    for (const auto& row : rows.value_or(std::vector<DbRow>{})) {
        const std::int64_t other = row.integer("passenger_id") == me ? row.integer("driver_id") : row.integer("passenger_id");
        // People are kept in the order found, so a repeated partner stays at the place of the
        // newest shared ride.
        if (other <= 0 || other == me || std::find(people.begin(), people.end(), other) != people.end()) continue;
        if (ctx.world.isFriend(me, other) || ctx.world.isBlacklisted(me, other)) continue;
        people.push_back(other);
    }
    // The setting maps a user's phone to a list of phones. Its people pass the same filters as
    // ride partners and come after them; an entry that names no user is skipped.
    const Json recommended = ctx.world.setting("recommended_friends").value_or(Json::object());
    if (recommended.is_object() && recommended.contains(r.user->phone) && recommended[r.user->phone].is_array()) {
        for (const Json& phone : recommended[r.user->phone]) {
            auto person = phone.is_string() ? ctx.world.userByPhone(phone.get<std::string>()) : std::nullopt;
            if (!person || person->id == me || std::find(people.begin(), people.end(), person->id) != people.end()) continue;
            if (ctx.world.isFriend(me, person->id) || ctx.world.isBlacklisted(me, person->id)) continue;
            people.push_back(person->id);
        }
    }
    Json friends = Json::array();
    // Paging happens on the merged list, since it comes from two sources. Page 2 with size 20
    // covers the indexes 20 to 39, and a page past the end is empty.
    const auto first = static_cast<std::size_t>((*page - 1) * *size);
    for (std::size_t i = first; i < people.size() && i < first + static_cast<std::size_t>(*size); ++i) {
        if (auto person = ctx.world.userById(people[i])) friends.push_back(partnerRecord(ctx, *person, me));
    }
    return Reply::ok("", {{"friends", friends}});
}

}  // namespace

// Builds the record for one viewer: the same person may come with a phone for one and without it
// for another. A field that does not apply is left out, not sent empty.
Json partnerRecord(ServerContext& ctx, const User& person, std::int64_t viewer, const std::string& device) {
    const Json simple = ctx.world.simpleUserRecord(person);
    Json info = Json::object();
    // Copying named keys keeps the other fields of the simple record out of the reply. `simple` is
    // const, so a key listed here must exist in it; operator[] would not create it.
    for (const char* key : {"cid", "name", "gender", "logourl", "driver_state", "stats"}) info[key] = simple[key];
    Json record = {{"user_info", info}};
    const std::string ride = lastSharedRide(ctx, viewer, person.id);
    if (!ride.empty()) record["last_ride_time"] = ride;
    // The number is revealed to a friend, or to a viewer who already has it in an uploaded book.
    // If it cannot be encrypted, the key is omitted instead of sending plain digits.
    if (ctx.world.isFriend(viewer, person.id) || uploadedNumber(ctx, person.phone, viewer, device)) {
        if (auto cipher = desEncryptBase64(person.phone, ctx.secrets.phoneKey)) record["phone"] = *cipher;
    }
    return record;
}

// The handlers keep a reference to the context, which therefore must stay alive while the router
// serves.
void registerFriendRoutes(ServerContext& ctx) {
    ctx.router.add("/User/getFriends", Access::User, [&ctx](ApiRequest& r) { return getFriends(ctx, r); });
    ctx.router.add("/User/removeFriend", Access::User, [&ctx](ApiRequest& r) { return removeFriend(ctx, r); });
    ctx.router.add("/User/requestFriend", Access::User, [&ctx](ApiRequest& r) { return requestFriend(ctx, r); });
    ctx.router.add("/User/getFriendAddedRequest", Access::User, [&ctx](ApiRequest& r) { return getFriendAddedRequest(ctx, r); });
    ctx.router.add("/User/getRecommendedFriends", Access::User, [&ctx](ApiRequest& r) { return getRecommendedFriends(ctx, r); });
    ctx.router.add("/User/handleFriendAddedRequest", Access::User,
                   [&ctx](ApiRequest& r) { return handleFriendAddedRequest(ctx, r); });
    ctx.router.add("/User/uploadContacts", Access::User, [&ctx](ApiRequest& r) { return uploadContacts(ctx, r); });
    ctx.router.add("/User/getContactList", Access::User, [&ctx](ApiRequest& r) { return getContactList(ctx, r); });
    ctx.router.add("/User/inviteFriend", Access::User, [&ctx](ApiRequest& r) { return inviteFriend(ctx, r); });
}

// Returns nullopt on success and otherwise the message for the first problem. The users must be
// loaded before this runs, because both parts look people up by phone.
std::optional<std::string> loadFriendScenario(World& world, const Json& scenario) {
    if (scenario.contains("friend_requests")) {
        const Json& list = scenario["friend_requests"];
        if (!list.is_array()) return std::string("\"friend_requests\" is not a list");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& q = list[i];
            const std::string where = "friend_requests[" + std::to_string(i) + "]";
            if (!q.is_object()) return where + " is not an object";
            auto from = world.userByPhone(q.value("from", ""));
            auto to = world.userByPhone(q.value("to", ""));
            if (!from || !to || from->id == to->id) return where + ": \"from\" and \"to\" name two users";
            // Later entries get later times: of three, the first is dated 3 seconds back, the
            // second 2 and the last 1. The last entry thus heads the target's list, and a request
            // made after loading goes above them all.
            if (!world.database().run("INSERT OR REPLACE INTO friend_requests (requester_id, target_id, comment, created) VALUES (?, ?, ?, ?)",
                                      {from->id, to->id, q.value("comment", ""), world.clock().now() - static_cast<double>(list.size() - i)}))
                return where + ": cannot be stored";
        }
    }
    // The map is checked completely before it is stored, so one unknown number leaves the previous
    // setting as it was.
    if (scenario.contains("recommended_friends")) {
        const Json& map = scenario["recommended_friends"];
        if (!map.is_object()) return std::string("\"recommended_friends\" is not an object");
        for (const auto& [phone, people] : map.items()) {
            if (!world.userByPhone(phone) || !people.is_array()) return "recommended_friends[" + phone + "] needs a user and a list";
            for (const Json& p : people) {
                if (!p.is_string() || !world.userByPhone(p.get<std::string>()))
                    return "recommended_friends[" + phone + "] names no user";
            }
        }
        if (!world.setSetting("recommended_friends", map)) return std::string("recommended_friends cannot be stored");
    }
    return std::nullopt;
}

void serveFriendControl(ServerContext& ctx, httplib::Server& server, bool control) {
    // An address book of 5,000 numbers is a form far beyond the HTTP library's 8 KiB for form
    // bodies: this path reads its body itself (at most 1 MiB) and hands it to the router.
    server.Post(R"(.*/User/uploadContacts)", [&ctx](const httplib::Request& req, httplib::Response& res,
                                                    const httplib::ContentReader& content) {
        constexpr std::size_t kUploadBodyMax = 1 << 20;
        // The request is const and its body arrives through the reader, so a copy is filled
        // instead. The copy keeps the path and headers, and the router can treat it like any other
        // request.
        httplib::Request whole = req;
        bool fits = true;
        content([&](const char* data, std::size_t length) {
            // The assignment records the overflow, and its value false tells the library to stop
            // reading. A body of exactly 1,048,576 bytes still fits.
            if (whole.body.size() + length > kUploadBodyMax) return fits = false;
            whole.body.append(data, length);
            return true;
        });
        // The partial body must not reach the router, which would take the truncated form for a
        // complete one.
        if (!fits) {
            res.status = 413;
            return;
        }
        ctx.router.serve(whole, res);
    });
    // Shows a user's friends and open requests as stored, for a tester. It is registered with
    // control off too, so the caller then gets the explanation and a 403.
    server.Get("/__sim/friends", [&ctx, control](const httplib::Request& req, httplib::Response& res) {
        if (!control) return answerFriendControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
        auto user = ctx.world.userByPhone(req.get_param_value("phone"));
        if (!user) return answerFriendControl(res, kCodeNoAccount, "no user with that phone");
        Json friends = Json::array();
        const auto list = ctx.world.friendsOf(user->id);
        for (const User& f : list) friends.push_back(partnerRecord(ctx, f, user->id));
        // "requests" holds those waiting for this user's answer, "sent" those the user is waiting
        // on. The timestamp is the stored stamp as it is, without the "0" that getFriends puts in
        // for an empty one.
        answerFriendControl(res, kCodeOk, "ok",
                            {{"friends", friends},
                             {"requests", requestsWhere(ctx, "target_id", "requester_id", user->id)},
                             {"sent", requestsWhere(ctx, "requester_id", "target_id", user->id)},
                             {"timestamp", list.empty() ? "1" : user->friendsStamp}});
    });
}

}  // namespace simserver
