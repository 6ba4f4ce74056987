/*
 * Answers the requests that read or change a user's stored record, from profile, address, car and
 * avatar to push settings, position and block list. The handlers that change the record share one
 * pattern: copy the caller's user, check the request's values while filling the copy, save it
 * through the world, then answer. A refusal on the way drops the copy, so half-checked values are
 * not saved. The profile update is the longest path: helpers check places, editor fields and the
 * voice note before plain keys are copied over. Block list changes go straight to the world, and
 * the route table at the end ties paths to handlers.
 */
#include "tools/simserver/user/UserModule.h"

#include <algorithm>
#include <cmath>

#include "tools/simserver/booking/BookingWorld.h"
#include "tools/simserver/certification/CertificationModule.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/home/HomeModule.h"
#include "tools/simserver/media/MediaModule.h"
#include "tools/simserver/ratings/RatingsModule.h"
#include "tools/simserver/social/PostStore.h"
#include "tools/simserver/user/Stylishes.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Keys of the profile requests that change the record, by where they go.
const char* const kUserProfileKeys[] = {"signature",          "industry_id",          "onwork_time", "offwork_time",
                                        "message_push_state", "push_time_preference", "n_friend_msg_enable",
                                        "living_point",       "working_point"};
// These go into the user's personality object. "stylishes" is stored as the text that was sent,
// after readEditorFields has parsed that text to check it.
const char* const kUserPersonalityKeys[] = {"ageSection",   "appearArea",   "homeTown",       "profession",
                                            "company_name", "company_logo", "married_status", "stylishes"};
// Copied into the user's driver object by setDriverInfo. "cartype" and "carcolor" are also handled
// by that method's car loop, so the copying loop skips them.
const char* const kUserDriverKeys[] = {"carplate",        "cartype",         "cartypename", "cartypelogo",     "carcolor",
                                       "carproducedate", "licenseissuedate", "invite_code", "driver_info_state"};
// Values under these keys are stored as numbers, so "3" for "industry_id" becomes 3 in the record.
// A new numeric key must be added here as well as to its own list, or it is kept as text.
const char* const kUserIntegerKeys[] = {"industry_id", "message_push_state", "push_time_preference", "n_friend_msg_enable",
                                        "married_status", "driver_info_state"};

// The comparison is by content, because one side is a std::string. Comparing two char pointers
// here would compare addresses instead.
bool isIntegerKey(const std::string& key) {
    for (const char* k : kUserIntegerKeys) {
        if (key == k) return true;
    }
    return false;
}

// A form value as the record keeps it: numbers for integer keys, objects for places.
std::optional<Json> recordValue(const std::string& key, const std::string& text) {
    // nullopt tells the caller to refuse the whole request, and both callers name the offending
    // key in their answer.
    if (isIntegerKey(key)) {
        auto n = parseInteger(text);
        if (!n) return std::nullopt;
        return Json(*n);
    }
    if (key == "living_point" || key == "working_point") {
        // With the third argument false a syntax error gives a discarded value instead of an
        // exception. That value is not an object, so broken JSON and JSON of another kind are
        // refused by the same test.
        Json place = Json::parse(text, nullptr, false);
        if (!place.is_object()) return std::nullopt;
        return place;
    }
    return Json(text);
}

// Declared ahead because readPlace needs it before its definition further down.
std::optional<double> coordinate(const std::string& text, double limit);

// Accepts exactly "HH:MM" with both hour digits: "09:30" and "23:59" pass, "9:30" fails on its
// length and "24:00" on its hour. The length test comes first, so the fixed indexes below stay
// inside the text.
bool isClockTime(const std::string& text) {
    if (text.size() != 5 || text[2] != ':') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return (text[0] - '0') * 10 + (text[1] - '0') < 24 && (text[3] - '0') * 10 + (text[4] - '0') < 60;
}

// The home or company of the address screen: "<prefix>_lon", "_lat", "_long_address" and
// "_short_address" together, or none of them. nullopt without them; a refusal for a bad set.
std::optional<Reply> readPlace(ServerContext& ctx, ApiRequest& r, const std::string& prefix, std::optional<Json>& place) {
    const char* const parts[] = {"_lon", "_lat", "_long_address", "_short_address"};
    int given = 0;
    // Counts the parts that are present, not those with content. An empty long address therefore
    // completes a set, while an empty coordinate or short name is refused further down.
    for (const char* part : parts) given += r.has(prefix + part) ? 1 : 0;
    if (given == 0) return std::nullopt;
    const std::string what = prefix == "living" ? "家的地址" : "公司地址";
    if (given != 4) return Reply::fail(kCodeBadValue, what + "不完整");
    const std::string lonText = r.param(prefix + "_lon");
    const std::string latText = r.param(prefix + "_lat");
    auto lon = coordinate(lonText, 180);
    auto lat = coordinate(latText, 90);
    if (!lon || !lat) return Reply::fail(kCodeBadValue, what + "的位置不正确");
    const std::string shortAddress = r.param(prefix + "_short_address");
    const std::size_t units = utf16Length(shortAddress);
    if (units < 1 || units > 100) return Reply::fail(kCodeBadValue, what + "的名称需为1到100个字");
    // The coordinates are kept as the text that was sent, and the parsed numbers serve just the
    // range check and the city lookup. changesStoredPlace compares these texts, so "116.4" and
    // "116.40" count as different positions. "business" repeats the short address, and
    // getUserSimpleInfo reads it from there.
    Json point = {{"longitude", lonText},
                  {"latitude", latText},
                  {"short_address", shortAddress},
                  {"long_address", r.param(prefix + "_long_address")},
                  {"business", shortAddress}};
    // cityAt takes latitude first. When it finds no city for the position the point is still
    // accepted, just without a "city" entry.
    if (const MapCity* city = bookingMapOf(ctx.resourcesFolder)->cityAt(*lat, *lon)) point["city"] = city->record;
    // Filled on success alone. The return value is nullopt both for an accepted place and for one
    // that was not sent, so the caller must look at place to tell them apart.
    place = point;
    return std::nullopt;
}

// Builds the record from the user passed in, so a handler that has just saved its copy must hand
// over that copy, not the request's user, to show the new values.
Reply withRecord(ServerContext& ctx, const User& user, const char* message) {
    return Reply::ok(message, {{"userinfo", ctx.world.userRecord(user)}});
}

// Up to four picture addresses of the user's latest posts: the photos of the posts the world
// keeps for the user, else the scenario's "post_thumbs" by phone (pictures for users whose
// posts the scenario does not hold; "{{WEB}}" there is the web host).
Json postThumbs(ServerContext& ctx, const User& user) {
    Json thumbs = Json::array();
    for (const std::string& address : social::latestPostThumbs(ctx, user.id, 4)) thumbs.push_back(address);
    // The two sources are not mixed: one picture from the kept posts is enough to leave the
    // scenario's list unread.
    if (!thumbs.empty()) return thumbs;
    auto stored = ctx.world.setting("post_thumbs");
    if (!stored || !stored->is_object() || !stored->contains(user.phone)) return thumbs;
    for (const Json& address : (*stored)[user.phone]) {
        // The limit counts accepted pictures, so entries that are not text are skipped without
        // using up a place.
        if (thumbs.size() == 4) break;
        if (address.is_string()) thumbs.push_back(ctx.world.absoluteUrl(withWebBase(ctx, address).get<std::string>()));
    }
    return thumbs;
}

// With another user's "usercid": that user's public record, never a token or settings; else
// the caller's own record. Both with the thumbnails of the latest posts, and an empty message.
Reply userInfoGet(ServerContext& ctx, ApiRequest& r) {
    const std::string queried = r.param("usercid");
    // The caller's own "usercid" is treated like a missing one and leads to the full record below.
    if (!queried.empty() && queried != r.user->cid) {
        auto other = ctx.world.userByCid(queried);
        if (!other) return Reply::fail(kCodeNoAccount, "用户不存在");
        Json record = ctx.world.userSimpleRecord(*other, r.user->id);
        // userSimpleRecord is built for a particular viewer, here the caller. These two entries
        // are taken out for this answer, while getUserSimpleInfo passes the record on without
        // removing them.
        record.erase("black_state");
        record.erase("friend_state");
        record["post_thumbs_list"] = postThumbs(ctx, *other);
        return Reply::ok("", {{"userinfo", record}});
    }
    // The request's token is handed over on this path alone, after the branch for other users has
    // returned.
    Json record = ctx.world.userRecord(*r.user, r.token);
    record["post_thumbs_list"] = postThumbs(ctx, *r.user);
    return Reply::ok("", {{"userinfo", record}});
}

// The own profile editor's fields, checked before anything is kept (the update is all or
// nothing): lengths in UTF-16 units, the age group from its list, the hometown as
// "province|city", the style tags as listed options (two a dimension at most). The editor's
// "age_section" and "hometown" are kept under the record's "ageSection" and "homeTown".
// The voice introduction: "voice_msg" is the note as its JSON text ({"url", "duration_seconds"}),
// "voice_url" its address alone; "_SYS_DELETE" as the address removes the note. The address must
// be a voice note this user uploaded, the length 1 to 60 seconds.
std::optional<Reply> readVoiceNote(ServerContext& ctx, ApiRequest& r, User& user, bool& changed) {
    // nullopt means nothing was sent or the note was accepted, and changed tells the caller which.
    // The user is touched after the last check, or for a removal.
    if (!r.has("voice_msg") && !r.has("voice_url")) return std::nullopt;
    std::string url = r.param("voice_url");
    std::optional<long long> seconds;
    if (r.has("voice_msg")) {
        const Json note = Json::parse(r.param("voice_msg"), nullptr, false);
        if (!note.is_object() || !note.contains("url") || !note["url"].is_string())
            return Reply::fail(kCodeBadValue, "voice_msg需为语音记录");
        // Both forms may come together, but then the addresses must be identical as text. With
        // "voice_url" alone this block is skipped and the length comes from the upload.
        if (!url.empty() && url != note["url"].get<std::string>()) return Reply::fail(kCodeBadValue, "voice_url与voice_msg不一致");
        url = note["url"].get<std::string>();
        // The length is accepted as a number or as its text, so 12 and "12" are equal. Anything
        // else leaves seconds empty, and the upload's own duration is used further down. The
        // reference is valid because it extends the life of the temporary that value() returns.
        const Json& length = note.value("duration_seconds", Json());
        if (length.is_number_integer()) seconds = length.get<long long>();
        else if (length.is_string()) seconds = parseInteger(length.get<std::string>());
    }
    // Must come before the upload lookup, since this marker is not the address of an upload and
    // would be refused there.
    if (url == "_SYS_DELETE") {
        user.personality.erase("voice_msg");
        changed = true;
        return std::nullopt;
    }
    // The lookup and the stored note both use the path taken from the address, not the address as
    // sent. An empty path skips the lookup and ends in the same refusal as an unknown upload.
    const std::string path = uploadPathOf(url);
    auto upload = path.empty() ? std::nullopt : ctx.world.uploadByUrl(path);
    if (!upload || upload->integer("user_id") != user.id || upload->text("kind") != "voice")
        return Reply::fail(kCodeBadValue, "voice_msg不是您上传的语音");
    if (!seconds) seconds = upload->integer("duration");
    // Applies to both sources of the length, so an upload recorded with a duration of 0 or 61 is
    // refused too.
    if (*seconds < 1 || *seconds > 60) return Reply::fail(kCodeBadValue, "语音时长需为1到60秒");
    user.personality["voice_msg"] = {{"url", path}, {"duration_seconds", *seconds}};
    changed = true;
    return std::nullopt;
}

// Mostly a gate: profession, signature, company name, industry, marital status and style tags are
// just checked here and stored later by the apply step of updateUserInfo. The age group, hometown
// and voice note are stored here, because their request names or shapes differ from the record's.
// The user must be the caller's working copy, since a later refusal can follow an earlier
// assignment.
std::optional<Reply> readEditorFields(ServerContext& ctx, ApiRequest& r, User& user, bool& changed) {
    const std::pair<const char*, std::size_t> limits[] = {{"profession", 7}, {"signature", 40}, {"company_name", 15}};
    for (const auto& [key, limit] : limits) {
        if (r.has(key) && utf16Length(r.param(key)) > limit)
            return Reply::fail(kCodeBadValue, std::string(key) + "最多" + std::to_string(limit) + "个字");
    }
    // "-1": the address screens' way of leaving the industry as it is.
    if (r.has("industry_id") && r.param("industry_id") != "-1") {
        auto id = parseInteger(r.param("industry_id"));
        if (!id) return Reply::fail(kCodeBadValue, "资料格式不正确：industry_id");
        // 0 is accepted without being in the list. If the "industries" setting is absent or not a
        // list, it is the one id that passes.
        bool listed = *id == 0;
        if (auto industries = ctx.world.setting("industries"); industries && industries->is_array()) {
            for (const auto& industry : *industries) listed = listed || industry.value("id", -1) == *id;
        }
        if (!listed) return Reply::fail(kCodeBadValue, "industry_id不在行业列表中");
    }
    if (r.has("married_status")) {
        auto status = parseInteger(r.param("married_status"));
        if (!status || *status < 0 || *status > 4) return Reply::fail(kCodeBadValue, "married_status需为0到4");
    }
    if (r.has("age_section")) {
        const std::string age = r.param("age_section");
        // An empty age group is valid and overwrites the stored one with empty text.
        bool known = age.empty();
        for (const char* group : {"老人家", "50后", "60后", "70后", "80后", "90后", "00后"}) known = known || age == group;
        if (!known) return Reply::fail(kCodeBadValue, "age_section不是年龄层");
        user.personality["ageSection"] = age;
        changed = true;
    }
    if (r.has("hometown")) {
        const std::string town = r.param("hometown");
        const std::size_t bar = town.find('|');
        // Exactly one bar with text on both sides: "a|b" passes, while "ab", "|b", "a|" and
        // "a|b|c" are refused. Empty text is allowed and clears the hometown.
        if (!town.empty() && (bar == std::string::npos || bar == 0 || bar + 1 == town.size() || town.find('|', bar + 1) != std::string::npos))
            return Reply::fail(kCodeBadValue, "hometown需为省|市");
        user.personality["homeTown"] = town;
        changed = true;
    }
    // An empty value skips the checks but still reaches the apply step, which stores it and so
    // clears the tags.
    if (r.has("stylishes") && !r.param("stylishes").empty()) {
        const Json chosen = Json::parse(r.param("stylishes"), nullptr, false);
        if (!chosen.is_array()) return Reply::fail(kCodeBadValue, "stylishes需为标签列表");
        const Json options = stylishOptions(ctx.world);
        int perType[4] = {0, 0, 0, 0};
        for (const auto& tag : chosen) {
            // The fallbacks on the two sides differ on purpose of comparison: -1 against -2, and
            // "\x01" against empty text. A field missing from both the tag and an option therefore
            // does not count as a match.
            const bool listed = tag.is_object() && std::any_of(options.begin(), options.end(), [&](const Json& option) {
                                    return tag.value("id", -1) == option.value("id", -2) && tag.value("type", -1) == option.value("type", -2) &&
                                           tag.value("content", std::string("\x01")) == option.value("content", std::string());
                                });
            if (!listed) return Reply::fail(kCodeBadValue, "stylishes含有未提供的标签");
            const int type = tag.value("type", 0);
            // The type indexes perType directly, so slot 0 stays unused and the range must be
            // tested before the increment. A third tag of one type raises its counter to 3 and is
            // refused.
            if (type < 1 || type > 3 || ++perType[type] > 2) return Reply::fail(kCodeBadValue, "stylishes每个维度最多2个");
        }
    }
    if (auto refused = readVoiceNote(ctx, r, user, changed)) return refused;
    return std::nullopt;
}

// Home and company may change once a server day (China time): the day of the user's last change
// is kept in the setting "address_changes" by cid. Filling an empty address is no change.
constexpr int kCodeAddressOncePerDay = 1612;

// True when a place that already has a short address would get another position, name or long
// address. "city" and "business" are left out because readPlace derives them from the compared
// fields.
bool changesStoredPlace(const User& user, const std::string& prefix, const Json& place) {
    const std::string key = prefix + "_point";
    if (!user.profile.contains(key) || !user.profile[key].is_object()) return false;
    const Json& stored = user.profile[key];
    if (stored.value("short_address", std::string()).empty()) return false;
    for (const char* field : {"longitude", "latitude", "short_address", "long_address"}) {
        if (stored.value(field, std::string()) != place.value(field, std::string())) return true;
    }
    return false;
}

// -1 stands for no recorded change. The caller compares the result with the start of the current
// day, so the value must not be one that a real day can have.
double lastAddressChangeDay(ServerContext& ctx, const std::string& cid) {
    const auto days = ctx.world.setting("address_changes");
    if (!days || !days->is_object() || !days->contains(cid) || !(*days)[cid].is_number()) return -1;
    return (*days)[cid].get<double>();
}

// Reads the whole map, sets one entry and writes the map back, which keeps the other users' days.
// A user has one entry, and a later change overwrites it.
void noteAddressChange(ServerContext& ctx, const std::string& cid, double day) {
    auto days = ctx.world.setting("address_changes");
    Json all = days && days->is_object() ? *days : Json::object();
    all[cid] = day;
    ctx.world.setSetting("address_changes", all);
}

// Works on a copy and saves once, after the last check. New checks belong before saveUser, so that
// a refused request leaves the stored record as it was.
Reply updateUserInfo(ServerContext& ctx, ApiRequest& r) {
    User user = *r.user;
    if (!r.param("user_id").empty() && r.param("user_id") != user.cid) return Reply::fail(kCodeForbidden, "无权操作");
    bool changed = false;
    // "nick_name" wins when both names are sent. Sending either one empty is refused, while
    // sending neither leaves the name alone.
    std::string name = r.has("nick_name") ? r.param("nick_name") : r.param("name");
    if (r.has("nick_name") || r.has("name")) {
        if (name.empty()) return Reply::fail(kCodeBadValue, "昵称不能为空");
        // The limit is in gbLength's units, in which the message's 8 Chinese characters and 16
        // letters both come to 16.
        if (gbLength(name) > 16) return Reply::fail(kCodeBadValue, "昵称最多8个汉字或16个字母");
        user.name = name;
        changed = true;
    }
    // The profile editor sends the gender it read: "0" or empty leaves it as it is.
    if (r.has("gender") && r.param("gender") != "0" && !r.param("gender").empty()) {
        const std::string gender = r.param("gender");
        if (gender != "1" && gender != "2") return Reply::fail(kCodeBadValue, "请选择性别");
        user.gender = gender;
        changed = true;
    }
    if (r.has("email")) {
        user.email = r.param("email");
        changed = true;
    }
    if (r.has("currentrole")) {
        auto role = parseInteger(r.param("currentrole"));
        // The range is checked before the cast to int, so the narrowing cannot change the value.
        if (!role || (*role != 1 && *role != 2)) return Reply::fail(kCodeBadValue, "角色无效");
        user.currentRole = static_cast<int>(*role);
        changed = true;
    }
    // Copies those listed keys that the request contains into the target object, converted by
    // recordValue. It stops at the first bad value, leaving earlier keys in the copy, which the
    // caller then drops.
    auto apply = [&](const char* const* keys, std::size_t count, Json& target) -> std::optional<Reply> {
        for (std::size_t i = 0; i < count; ++i) {
            if (!r.has(keys[i])) continue;
            // Skipped without setting changed, so a request holding nothing but "industry_id" =
            // "-1" ends in the nothing-to-save refusal.
            if (std::string_view(keys[i]) == "industry_id" && r.param(keys[i]) == "-1") continue;
            auto value = recordValue(keys[i], r.param(keys[i]));
            if (!value) return Reply::fail(kCodeBadValue, std::string("资料格式不正确：") + keys[i]);
            target[keys[i]] = *value;
            changed = true;
        }
        return std::nullopt;
    };
    // Checked here because recordValue would take these two as plain text of any form.
    for (const char* key : {"onwork_time", "offwork_time"}) {
        if (r.has(key) && !isClockTime(r.param(key))) return Reply::fail(kCodeBadValue, std::string("时间格式不正确：") + key);
    }
    bool placeChanged = false;
    for (const char* prefix : {"living", "working"}) {
        std::optional<Json> place;
        if (auto refused = readPlace(ctx, r, prefix, place)) return *refused;
        if (place) {
            // Compared with the request's user, which still holds the old places, not with the
            // copy being filled. The flag covers both prefixes, so moving home and company in one
            // request is a single change.
            placeChanged = placeChanged || changesStoredPlace(*r.user, prefix, *place);
            user.profile[std::string(prefix) + "_point"] = *place;
            changed = true;
        }
    }
    // Read once and used for both the check and the later note, so a request running across
    // midnight does not check one day and record another.
    const double today = Clock::startOfDay(ctx.clock.now());
    // Applies when a filled address would change. Sending the same address again, or filling an
    // empty one, passes even on a day that already has a change.
    if (placeChanged && lastAddressChangeDay(ctx, user.cid) == today)
        return Reply::fail(kCodeAddressOncePerDay, "家/公司地址每天只能修改一次");
    if (auto refused = readEditorFields(ctx, r, user, changed)) return *refused;
    if (auto refused = apply(kUserProfileKeys, std::size(kUserProfileKeys), user.profile)) return *refused;
    if (auto refused = apply(kUserPersonalityKeys, std::size(kUserPersonalityKeys), user.personality)) return *refused;
    if (!changed) return Reply::fail(kCodeBadValue, "没有可保存的资料");
    ctx.world.saveUser(user);
    // Recorded after every check has passed, so a refused request does not use up the day's
    // change.
    if (placeChanged) noteAddressChange(ctx, user.cid, today);
    return withRecord(ctx, user, "保存成功");
}

// Shared by two routes that differ in allowAvatar. A request with a file is an avatar change and
// returns from that branch, so car fields sent along with it are not read.
Reply setDriverInfo(ServerContext& ctx, ApiRequest& r, bool allowAvatar) {
    User user = *r.user;
    if (r.file) {
        if (!allowAvatar) return Reply::fail(kCodeBadValue, "不支持上传文件");
        StoredFile stored = storeUpload(ctx, "avatar", r.file);
        // An empty path means the file was not stored, and the reason is then in refusal.
        if (stored.path.empty()) return stored.refusal;
        ctx.world.addUpload(user.id, "avatar", stored.path, stored.path, 0);
        // Both logo fields point to the same stored file, as no separate large picture is made
        // here.
        user.logoUrl = stored.path;
        user.bigLogoUrl = stored.path;
        ctx.world.saveUser(user);
        return withRecord(ctx, user, "头像已更新");
    }
    bool changed = false;
    // The car of the car information page: checked against the plate rule and the world's car list.
    for (const char* key : {"carno", "cartype", "carcolor"}) {
        if (!r.has(key)) continue;
        // The test sits inside the loop so that it affects requests that send one of these three
        // keys. A driver record without "allVerified" counts as 0 and may be changed.
        if (user.driver.value("allVerified", 0) == 3) return Reply::fail(kCodeBadValue, "认证通过后不能修改车辆信息");
        const std::string value = r.param(key);
        if (std::string_view(key) == "carno") {
            if (!isWholePlate(value)) return Reply::fail(kCodeBadValue, "车牌号格式不正确");
            user.driver["carplate"] = value;
        } else if (std::string_view(key) == "cartype") {
            auto model = carModel(value);
            if (!model) return Reply::fail(kCodeBadValue, "车型不存在");
            user.driver["cartype"] = value;
            // The display name is joined from the model found, brand and model with a space
            // between, and the logo comes from the same entry, so the client need not send either.
            user.driver["cartypename"] = (*model)["brand_name"].get<std::string>() + " " + (*model)["model"].get<std::string>();
            user.driver["cartypelogo"] = (*model)["brand_image"];
        } else {
            if (!isCarColour(value)) return Reply::fail(kCodeBadValue, "车辆颜色不正确");
            user.driver["carcolor"] = value;
        }
        changed = true;
    }
    for (const char* key : kUserDriverKeys) {
        // These two were checked and stored by the loop above, so copying the request's text again
        // is not needed.
        if ((std::string_view(key) == "cartype" || std::string_view(key) == "carcolor") && r.has(key)) continue;
        if (!r.has(key)) continue;
        auto value = recordValue(key, r.param(key));
        if (!value) return Reply::fail(kCodeBadValue, std::string("资料格式不正确：") + key);
        user.driver[key] = *value;
        changed = true;
    }
    if (!changed) return Reply::fail(kCodeBadValue, "没有可保存的资料");
    ctx.world.saveUser(user);
    return withRecord(ctx, user, "保存成功");
}

// Gives the number when the whole text is one, within the limit on either side of zero and
// including it: for 90, "90" passes and "90.1" and "12a" do not. strtod also reads "nan" and
// "inf", hence the isfinite test. Empty text needs its own test because there the end pointer
// already stands on the terminator.
std::optional<double> coordinate(const std::string& text, double limit) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > limit) return std::nullopt;
    return v;
}

Reply updateCurrentInfo(ServerContext& ctx, ApiRequest& r) {
    User user = *r.user;
    // One coordinate is enough to enter this block, but both must be valid, so the stored pair is
    // replaced as a whole. Without either, the request just refreshes the activity time.
    if (r.has("latitude") || r.has("longitude")) {
        auto lat = coordinate(r.param("latitude"), 90);
        auto lon = coordinate(r.param("longitude"), 180);
        if (!lat || !lon) return Reply::fail(kCodeBadValue, "位置无效");
        user.latestLat = r.param("latitude");
        user.latestLon = r.param("longitude");
    }
    user.lastActive = ctx.clock.now();
    ctx.world.saveUser(user);
    return Reply::ok("成功");
}

// Refreshes the activity time and leaves the position untouched, unlike updateCurrentInfo.
Reply lastActiveUserInfo(ServerContext& ctx, ApiRequest& r) {
    User user = *r.user;
    user.lastActive = ctx.clock.now();
    ctx.world.saveUser(user);
    return Reply::ok("成功");
}

Reply getUserSimpleInfo(ServerContext& ctx, ApiRequest& r) {
    // Without a queried cid the caller gets their own simple record.
    const std::string queried = r.param("queried_user_cid").empty() ? r.user->cid : r.param("queried_user_cid");
    auto other = ctx.world.userByCid(queried);
    if (!other) return Reply::fail(kCodeNoAccount, "用户不存在");
    Json record = ctx.world.userSimpleRecord(*other, r.user->id);
    const Json profile = record.value("user_profile_info", Json::object());
    auto business = [&profile](const char* key) {
        // A place that is missing, is not an object or has no "business" gives empty text, so both
        // fields below are present in the answer whatever the profile holds.
        const auto point = profile.find(key);
        return point != profile.end() && point->is_object() ? point->value("business", "") : std::string();
    };
    ratings::addReceivedReviews(ctx, *other, r.user->id, record);
    record["living_business"] = business("living_point");
    record["working_business"] = business("working_point");
    record["watch_time"] = "";
    return Reply::ok("成功", {{"userinfo", record}});
}

// Without "page" every entry (the client's flag sync); with it, that page, newest block first.
Reply getBlackList(ServerContext& ctx, ApiRequest& r) {
    const auto entries = ctx.world.blacklistEntries(r.user->id);
    std::size_t first = 0, count = entries.size();
    if (r.has("page")) {
        auto page = parseInteger(r.param("page"));
        // The page size is 20 when not sent, and 50 at most.
        auto size = r.has("page_size") ? parseInteger(r.param("page_size")) : std::optional<long long>(20);
        if (!page || *page < 1 || !size || *size < 1 || *size > 50) return Reply::fail(kCodeBadValue, "分页参数无效");
        // Clamping makes a page past the end empty instead of an error. With 45 entries and size
        // 20, page 3 starts at 40 and holds 5, while page 4 starts at 45 and holds none.
        first = std::min(entries.size(), static_cast<std::size_t>((*page - 1) * *size));
        count = std::min(entries.size() - first, static_cast<std::size_t>(*size));
    }
    Json list = Json::array();
    for (std::size_t i = first; i < first + count; ++i) {
        const User& b = entries[i].user;
        Json entry = ctx.world.simpleUserRecord(b);
        entry["user_cid"] = b.cid;
        entry["nick_name"] = b.name;
        entry["image_url"] = entry["logourl"];
        entry["black_time"] = Clock::compactTime(entries[i].time);
        list.push_back(std::move(entry));
    }
    const bool more = first + count < entries.size();
    // The same entries go out under two names. "total_count" is the size of the full list, not of
    // the page, and "hasmore" is false when no page was asked for.
    return Reply::ok("成功", {{"blackList", list}, {"list", list}, {"hasmore", more}, {"total_count", entries.size()}});
}

// "black_user_cids": one known user other than oneself leaves the caller's block list.
Reply removeFromBlackList(ServerContext& ctx, ApiRequest& r) {
    auto other = ctx.world.userByCid(r.param("black_user_cids"));
    if (!other || other->id == r.user->id) return Reply::fail(kCodeBadValue, "用户不存在");
    if (!ctx.world.removeFromBlacklist(r.user->id, other->id)) return Reply::fail(500, "服务器繁忙");
    return Reply::ok("移除成功");
}

// "black_user_cids": one known user other than the caller joins the caller's block list
// (blocking again changes nothing).
Reply add2BlackList(ServerContext& ctx, ApiRequest& r) {
    // "user_cid" is optional here, but when sent it must be the caller's. The two privacy switches
    // below insist on it.
    if (r.has("user_cid") && r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    const std::string cid = r.param("black_user_cids");
    auto other = cid.empty() ? std::nullopt : ctx.world.userByCid(cid);
    if (!other) return Reply::fail(kCodeBadValue, "用户不存在");
    if (other->id == r.user->id) return Reply::fail(kCodeBadValue, "不能屏蔽自己");
    if (!ctx.world.addToBlacklist(r.user->id, other->id)) return Reply::fail(kCodeBadValue, "屏蔽失败");
    return Reply::ok("屏蔽成功");
}

// All five settings must come together: a missing or out-of-range one refuses the request, and the
// save after the loop means that none of the earlier ones is kept.
Reply updatePushConfigs(ServerContext& ctx, ApiRequest& r) {
    // One row ties a request parameter to the profile key it is stored under, with the lowest and
    // highest value allowed, both included.
    struct Field {
        const char* param;
        const char* key;
        long long low, high;
    };
    const Field fields[] = {{"push_status", "message_push_state", 0, 2},
                            {"push_days", "push_days", 0, 254},
                            {"time_preference", "push_time_preference", 0, 1},
                            {"voice", "push_voice", 0, 1},
                            {"watched", "push_watched", 0, 1}};
    User user = *r.user;
    for (const Field& f : fields) {
        auto value = parseInteger(r.param(f.param));
        if (!value || *value < f.low || *value > f.high) return Reply::fail(kCodeBadValue, std::string("参数无效：") + f.param);
        user.profile[f.key] = *value;
    }
    ctx.world.saveUser(user);
    return withRecord(ctx, user, "提交成功");
}

// A 0 or 1 of the parameter, or nullopt.
std::optional<long long> privacyFlag(const ApiRequest& r, const char* key) {
    auto value = parseInteger(r.param(key));
    if (!value || (*value != 0 && *value != 1)) return std::nullopt;
    return value;
}

// "enable" 0|1: whether strangers may send the user temporary chat messages.
Reply enableStrangersMsg(ServerContext& ctx, ApiRequest& r) {
    if (r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    auto enable = privacyFlag(r, "enable");
    if (!enable) return Reply::fail(kCodeBadValue, "参数无效：enable");
    User user = *r.user;
    // The same profile key can also be set through updateUserInfo, which reads it as an integer as
    // well.
    user.profile["n_friend_msg_enable"] = *enable;
    if (!ctx.world.saveUser(user)) return Reply::fail(kCodeBadValue, "设置失败");
    return Reply::ok("设置成功");
}

// "key_name" "phone_hidden" (the only privacy key), "value" 0|1.
Reply setPrivicySetting(ServerContext& ctx, ApiRequest& r) {
    if (r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    if (r.param("key_name") != "phone_hidden") return Reply::fail(kCodeBadValue, "参数无效：key_name");
    auto value = privacyFlag(r, "value");
    if (!value) return Reply::fail(kCodeBadValue, "参数无效：value");
    User user = *r.user;
    user.profile["phone_hidden"] = *value;
    if (!ctx.world.saveUser(user)) return Reply::fail(kCodeBadValue, "设置失败");
    return Reply::ok("设置成功");
}

}  // namespace

// The router keeps closures that refer to ctx, so the context must outlive them. The handler
// pointer is captured by value because it is a parameter of the helper, gone once the helper
// returns.
void registerUserRoutes(ServerContext& ctx) {
    auto route = [&ctx](const char* path, Access access, Reply (*handler)(ServerContext&, ApiRequest&)) {
        ctx.router.add(path, access, [&ctx, handler](ApiRequest& r) { return handler(ctx, r); });
    };
    route("/User/userInfoGet", Access::User, userInfoGet);
    // This handler reads "usercid" as the user being looked up, so the router has to let through a
    // value that is not the caller's.
    ctx.router.acceptOtherUsercid("/User/userInfoGet");
    route("/User/updateUserInfo", Access::User, updateUserInfo);
    // Registered directly because setDriverInfo takes a third argument, which the helper's handler
    // type has no room for. This route refuses files, the next one takes them as avatars.
    ctx.router.add("/User/driverInfoSet", Access::User, [&ctx](ApiRequest& r) { return setDriverInfo(ctx, r, false); });
    ctx.router.add("/User/infoModify", Access::User, [&ctx](ApiRequest& r) { return setDriverInfo(ctx, r, true); });
    route("/User/updateCurrentInfo", Access::User, updateCurrentInfo);
    route("V3/User/lastActiveUserInfo", Access::User, lastActiveUserInfo);
    ctx.router.acceptDataControlSignature("V3/User/lastActiveUserInfo");
    route("V3/User/getUserSimpleInfo", Access::User, getUserSimpleInfo);
    route("/User/getBlackList", Access::User, getBlackList);
    route("/User/add2BlackList", Access::User, add2BlackList);
    route("/User/removeFromBlackList", Access::User, removeFromBlackList);
    route("/User/updatePushConfigs", Access::User, updatePushConfigs);
    route("/User/enableStrangersMsg", Access::User, enableStrangersMsg);
    route("/User/setPrivicySetting", Access::User, setPrivicySetting);
}

}  // namespace simserver
