/*
 * Takes a driver's document photos and application from the app and lets the control interface
 * decide on them. The state sits in the user's driver JSON: a handler that changes it checks the
 * request, edits a copy of the user and saves that before replying, so a refusal leaves the stored
 * user as it was. An application goes from uploaded photos to under review, then to certified or
 * rejected, and a new photo reopens a rejected one. Once certified, car and licence photos change
 * through replacement records with their own review. The car list and the plate and colour checks
 * stand apart from this state.
 */
#include "tools/simserver/certification/CertificationModule.h"

#include <httplib.h>

#include <algorithm>
#include <ctime>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Router.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/media/MediaModule.h"
#include "tools/simserver/push/PushModule.h"

namespace simserver {

extern const char* const kCarListJson;

namespace {

using Json = nlohmann::json;

// Overall states of an application.
constexpr int kStateNone = 0;
constexpr int kStateReviewing = 1;
constexpr int kStateRejected = 2;
constexpr int kStateCertified = 3;

// Custom messages of the decisions.
constexpr int kPushCertified = 110;
constexpr int kPushRejected = 111;
constexpr int kPushReplacementPassed = 112;
constexpr int kPushReplacementRefused = 113;
constexpr int kPushLicenceDue = 119;

// The limit itself still passes: 5242880 bytes are accepted, one more is refused.
constexpr std::size_t kMaxCertificationPhotoBytes = 5 * 1024 * 1024;

// One document photo: its request type, its name in the control interface and its keys.
struct Document {
    int type;
    const char* name;
    // The photo's state is stored as text: "0" uploaded but not submitted, "1" under review, "2"
    // refused, "3" passed. infoKey holds the reason for a refusal and is empty otherwise.
    const char* stateKey;
    const char* urlKey;
    const char* infoKey;
};
const Document kDocuments[] = {
    {1, "license", "havelicensephoto", "licensephotourl", "licensePhotoInfo"},
    {2, "driverlicense", "havedriverlicensephoto", "driverlicensephotourl", "driverLicensePhotoInfo"},
    {3, "car", "havecarphoto", "carphotourl", "carPhotoInfo"},
};

// Text that is no integer, or a number outside the table, gives nullptr. The pointer leads into
// the constant table, so callers may keep it.
const Document* documentOfType(const std::string& text) {
    auto n = parseInteger(text);
    for (const Document& d : kDocuments) {
        if (n && *n == d.type) return &d;
    }
    return nullptr;
}

const char* const kProvinces[] = {"京", "沪", "粤", "冀", "津", "渝", "豫", "云", "辽", "黑", "湘", "皖",
                                  "鲁", "新", "苏", "浙", "赣", "鄂", "桂", "甘", "晋", "蒙", "陕", "吉",
                                  "闽", "贵", "青", "藏", "川", "宁", "琼", "黔", "滇", "港", "澳", "台"};
const char* const kColourCodes[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
const char* const kLicenceTerms[] = {"6年", "10年", "长期"};

// Reads both forms a state may have, the text "2" and the number 2. A missing key, unreadable text
// or another JSON type counts as 0, the same as a photo not yet submitted.
int photoState(const Json& driver, const char* key) {
    const Json value = driver.value(key, Json("0"));
    if (value.is_number_integer()) return value.get<int>();
    if (value.is_string()) return static_cast<int>(parseInteger(value.get<std::string>()).value_or(0));
    return 0;
}

// Unlike the photo states this one is stored as an integer, and text such as "3" would read as 0.
// Write it through recordState, which keeps the type and the history right.
int overallState(const Json& driver) {
    const Json value = driver.value("allVerified", Json(0));
    return value.is_number_integer() ? value.get<int>() : 0;
}

std::string text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The state and its moment, kept with the application.
void recordState(ServerContext& ctx, User& user, int state) {
    user.driver["allVerified"] = state;
    // Indexing creates a null entry for a user without a history, which the next line turns into
    // an array. Nothing reaches the database until the caller saves the user.
    Json& history = user.driver["verify_history"];
    if (!history.is_array()) history = Json::array();
    history.push_back({{"state", state}, {"time", ctx.clock.now()}});
}

// The record as "/User/userInfoGet" gives it, with the session's token, which the client keeps.
Reply withUserInfo(ServerContext& ctx, const User& user, const std::string& token, const std::string& message) {
    // Built from the caller's changed copy, so the app sees the new photo state at once.
    return Reply::ok(message, {{"userinfo", ctx.world.userRecord(user, token)}});
}

// A failed query and a code nobody holds both give nullopt, so callers can't tell them apart.
std::optional<User> ownerOfCode(ServerContext& ctx, const std::string& code) {
    auto rows = ctx.world.database().query("SELECT id FROM users WHERE invite_code = ?", {code});
    if (!rows || rows->empty()) return std::nullopt;
    return ctx.world.userById(rows->front().integer("id"));
}

bool isFiveLettersOrDigits(const std::string& code) {
    // The size is in bytes. The unsigned char parameter matters: isalnum is undefined for negative
    // values, which UTF-8 bytes become where char is signed.
    return code.size() == 5 && std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A code another user holds: the only code an application may carry.
bool isOthersCode(ServerContext& ctx, const User& user, const std::string& code) {
    // The shape is tested first, so malformed text costs no query. The user's own code fails the
    // last test.
    if (!isFiveLettersOrDigits(code)) return false;
    auto owner = ownerOfCode(ctx, code);
    return owner && owner->id != user.id;
}

// Adds the size limit in front of storeUpload. Callers tell failure by an empty path and then
// return the refusal; a request without a file is left to storeUpload.
StoredFile storeCertificationPhoto(ServerContext& ctx, const ApiRequest& r) {
    if (r.file && r.file->bytes.size() > kMaxCertificationPhotoBytes) {
        return {{}, {}, Reply::fail(kCodeBadValue, "图片需为5MB以内的JPEG")};
    }
    return storeUpload(ctx, "certification", r.file);
}

// Stores one of the three application photos. The state checks come before the file is stored, so
// a request refused by them leaves no file behind.
Reply carVerify(ServerContext& ctx, ApiRequest& r) {
    const Document* document = documentOfType(r.param("type"));
    if (!document) return Reply::fail(kCodeBadValue, "照片类型不正确");
    User user = *r.user;
    if (overallState(user.driver) == kStateReviewing) return Reply::fail(kCodeBadValue, "认证审核中，不能修改资料");
    // After a rejection the photos that passed stay at 3 and are locked here; only the others can
    // be sent again.
    if (photoState(user.driver, document->stateKey) == 3) return Reply::fail(kCodeBadValue, "该照片已认证，无需重新上传");
    StoredFile stored = storeCertificationPhoto(ctx, r);
    if (stored.path.empty()) return stored.refusal;
    ctx.world.addUpload(user.id, "certification", stored.path, stored.path, 0);
    user.driver[document->urlKey] = stored.url;
    // Back to "0" with the reason cleared, since the old verdict was about the old picture. If car
    // and license were both refused and only car is sent again, license stays at "2" and still
    // blocks the submission.
    user.driver[document->stateKey] = "0";
    user.driver[document->infoKey] = "";
    // A new photo after a refusal opens the application again.
    if (overallState(user.driver) == kStateRejected) recordState(ctx, user, kStateNone);
    ctx.world.saveUser(user);
    return withUserInfo(ctx, user, r.token, "上传成功");
}

// Appends a new car photo to the list of replacements. The photo in use, carphotourl, stays until
// controlCertification approves the new one, and the driver remains certified meanwhile.
Reply replaceCarPhoto(ServerContext& ctx, ApiRequest& r) {
    User user = *r.user;
    if (overallState(user.driver) != kStateCertified || photoState(user.driver, "havecarphoto") != 3) {
        return Reply::fail(kCodeBadValue, "车辆照片认证后才能替换");
    }
    Json& list = user.driver["carPhotoInfos"];
    if (!list.is_array()) list = Json::array();
    // Only the newest entry can be under review, because a further upload is refused while it is.
    // With no entries the empty object makes its state and its id read as 0.
    const Json last = list.empty() ? Json::object() : list.back();
    if (last.value("carPhotoState", 0) == 1) return Reply::fail(kCodeBadValue, "替换的照片正在审核中");
    auto photoId = parseInteger(r.param("photo_id"));
    if (!photoId) return Reply::fail(kCodeBadValue, "photo_id不正确");
    // 0 names no earlier photo and is accepted at any time; another id must be that of the newest
    // entry. With an empty list only 0 gets through.
    if (*photoId != 0 && *photoId != last.value("photo_id", 0LL)) return Reply::fail(kCodeForbidden, "无权操作");
    StoredFile stored = storeCertificationPhoto(ctx, r);
    if (stored.path.empty()) return stored.refusal;
    ctx.world.addUpload(user.id, "certification", stored.path, stored.path, 0);
    // The new id is one above the highest in the list: ids 1 and 2 give 3, and an empty list gives
    // 1.
    long long next = 0;
    for (const Json& e : list) next = std::max(next, e.value("photo_id", 0LL));
    Json photo = {{"photo_id", next + 1},
                  {"user_cid", user.cid},
                  {"carPhotoUrl", stored.url},
                  {"carPhotoInfo", ""},
                  {"carPhotoState", 1}};
    list.push_back(photo);
    ctx.world.saveUser(user);
    return Reply::ok("上传成功", {{"carPhoto", photo}});
}

// Takes a new driving licence photo. It works only while rep_driver_lic_enable is 1, which
// controlCertification sets when the licence is about to expire or a replacement was refused.
Reply replacePhoto(ServerContext& ctx, ApiRequest& r) {
    if (r.param("photo_type") != "1") return Reply::fail(kCodeBadValue, "照片类型不正确");
    User user = *r.user;
    if (user.driver.value("rep_driver_lic_enable", 0) != 1) return Reply::fail(kCodeBadValue, "驾驶证无需替换");
    StoredFile stored = storeCertificationPhoto(ctx, r);
    if (stored.path.empty()) return stored.refusal;
    ctx.world.addUpload(user.id, "certification", stored.path, stored.path, 0);
    // Just one replacement record is kept, overwritten each time; its id goes on counting from the
    // previous one, starting at 1.
    const Json previous = user.driver.value("rep_driver_lic", Json::object());
    const long long id = (previous.is_object() ? previous.value("id", 0LL) : 0LL) + 1;
    Json info = {{"id", id}, {"photo_url", stored.url}, {"photo_info", ""}, {"photo_type", 1}, {"photo_state", 1}};
    user.driver["rep_driver_lic"] = info;
    // One demand allows one upload. The flag goes down here, so a second photo can't overwrite the
    // one under review.
    user.driver["rep_driver_lic_enable"] = 0;
    ctx.world.saveUser(user);
    return Reply::ok("上传成功", {{"photo_info", info}});
}

// Puts the application under review. Every check runs before the first change, and both an
// untouched and a reopened application may be submitted.
Reply submitVerifyRequest(ServerContext& ctx, ApiRequest& r) {
    User user = *r.user;
    const int state = overallState(user.driver);
    if (state == kStateReviewing) return Reply::fail(kCodeBadValue, "认证正在审核中");
    if (state == kStateCertified) return Reply::fail(kCodeBadValue, "您已通过车主认证");
    for (const Document& d : kDocuments) {
        if (text(user.driver, d.urlKey).empty()) return Reply::fail(kCodeBadValue, "请先上传全部认证照片");
        // A refused photo keeps its old URL, so the test for an empty URL would let it through;
        // the state has to be tested as well.
        if (photoState(user.driver, d.stateKey) == 2) return Reply::fail(kCodeBadValue, "请重新上传未通过的照片");
    }
    const Json living = user.profile.value("living_point", Json());
    const Json working = user.profile.value("working_point", Json());
    if (!living.is_object() || !working.is_object()) return Reply::fail(kCodeBadValue, "地址完善后才能申请车主认证哦");
    const std::string code = r.param("invite_code");
    // The invite code is optional, but one that is given must belong to another user.
    if (!code.empty() && !isOthersCode(ctx, user, code)) return Reply::fail(kCodeBadValue, "邀请码无效");
    recordState(ctx, user, kStateReviewing);
    for (const Document& d : kDocuments) {
        // Photos that passed in an earlier round keep their 3. When only the car was refused and
        // sent again, the car goes from "0" to "1" and the other two stay at "3".
        if (photoState(user.driver, d.stateKey) != 3) user.driver[d.stateKey] = "1";
    }
    // Without a new code, one stored by an earlier submission is kept and goes into the reply.
    if (!code.empty()) user.driver["invite_code"] = code;
    ctx.world.saveUser(user);
    const Json& driver = user.driver;
    // The reply gives the states as text, although allVerified is stored as a number.
    Json info = {{"allVerified", std::to_string(overallState(driver))},
                 {"invite_code", text(driver, "invite_code")},
                 {"havecarphoto", std::to_string(photoState(driver, "havecarphoto"))},
                 {"havedriverlicensephoto", std::to_string(photoState(driver, "havedriverlicensephoto"))},
                 {"havelicensephoto", std::to_string(photoState(driver, "havelicensephoto"))}};
    return Reply::ok("提交成功", {{"driverInfo", {{"driverinfo", info}}}});
}

Reply checkInviteCode(ServerContext& ctx, ApiRequest& r) {
    // The same test as in submitVerifyRequest, so both agree on what a valid code is.
    if (!isOthersCode(ctx, *r.user, r.param("invite_code"))) return Reply::fail(kCodeBadValue, "邀请码不存在，请确认后重新输入");
    return Reply::ok("邀请码有效");
}

// A real "yyyyMMdd" day, not after today.
bool isPastDay(ServerContext& ctx, const std::string& day) {
    // With eight digits ensured, the stoi calls below can't throw.
    if (day.size() != 8 || !std::all_of(day.begin(), day.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
    std::tm tm{};
    tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(day.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(day.substr(6, 2));
    tm.tm_hour = 12;
    // timegm rewrites its argument into a real date, so it gets a copy to compare with. For
    // 20230230 the copy becomes 2 March, the month differs and the day is refused.
    std::tm copy = tm;
    const std::time_t t = timegm(&copy);
    if (copy.tm_year != tm.tm_year || copy.tm_mon != tm.tm_mon || copy.tm_mday != tm.tm_mday) return false;
    // Days are China's: today ends at 16:00 UTC.
    const double endOfToday = static_cast<double>((static_cast<long long>(ctx.clock.now()) + 8 * 3600) / 86400 + 1) * 86400;
    // Both sides count Chinese calendar days as if they were UTC days. At 20:00 UTC on 1 May it is
    // already 2 May in China, so the limit is 3 May 00:00: 2 May passes and 3 May doesn't.
    return static_cast<double>(t) - 12 * 3600 < endOfToday;
}

// Both bounds are included and count bytes. With a least of 0 empty text would pass; the callers
// ask for at least 1.
bool isLettersOrDigits(const std::string& value, std::size_t least, std::size_t most) {
    return value.size() >= least && value.size() <= most &&
           std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Records the typed licence and car details next to the application without touching allVerified.
// Only a certified driver is refused, so it also works during a review.
Reply perfectDriverAuthInfo(ServerContext& ctx, ApiRequest& r) {
    User user = *r.user;
    if (overallState(user.driver) == kStateCertified) return Reply::fail(kCodeBadValue, "您已通过车主认证");
    const std::string name = r.param("real_name");
    if (name.empty() || gbLength(name) > 20) return Reply::fail(kCodeBadValue, "姓名只能输入10个中文或20个英文");
    if (!isLettersOrDigits(r.param("driver_license_id_no"), 15, 18)) return Reply::fail(kCodeBadValue, "驾驶证号只能输入15-18个英文/数字");
    if (!isLettersOrDigits(r.param("car_license_engine_num"), 1, 30)) return Reply::fail(kCodeBadValue, "发动机号最多只能输入30个英文/数字");
    for (const char* key : {"driver_license_cdate", "driver_license_valid_begin_date", "car_license_cdate"}) {
        // The refusal carries the parameter's name, because three dates share this check.
        if (!isPastDay(ctx, r.param(key))) return Reply::fail(kCodeBadValue, std::string("日期不正确：") + key);
    }
    const std::string term = r.param("driver_license_valid_years");
    if (std::none_of(std::begin(kLicenceTerms), std::end(kLicenceTerms), [&](const char* t) { return term == t; })) {
        return Reply::fail(kCodeBadValue, "有效期限不正确");
    }
    // The record is built whole from the checked parameters and replaces the old one, so values of
    // two submissions never mix.
    Json fast = Json::object();
    for (const char* key : {"real_name", "driver_license_id_no", "driver_license_cdate", "driver_license_valid_begin_date",
                            "driver_license_valid_years", "car_license_engine_num", "car_license_cdate"}) {
        fast[key] = r.param(key);
    }
    user.driver["fast_review"] = fast;
    user.driver["driver_info_state"] = 1;
    ctx.world.saveUser(user);
    return Reply::ok("提交成功");
}

Json brandRecord(const Json& brand) {
    // The const operator[] requires the key to exist, so each brand in the car list must carry all
    // five fields read here.
    return {{"id", brand["id"]},
            {"logo", ""},
            {"name", brand["name"]},
            {"pinyin", brand["pinyin"]},
            {"ishot", brand["ishot"]},
            {"letter", brand["letter"]}};
}

// Joins each model with its brand, building the list anew on each call. A model whose brand is not
// in the list is left out, and so carModel doesn't find it either.
Json modelRecords() {
    const Json& cars = carTypeList();
    Json list = Json::array();
    for (const Json& model : cars["models"]) {
        for (const Json& brand : cars["brands"]) {
            // Brand ids are text in the brands but numbers in the models, so the number is turned
            // into text: 12 matches "12".
            if (brand["id"].get<std::string>() != std::to_string(model["brand_id"].get<int>())) continue;
            list.push_back({{"id", model["id"]},
                            {"brand_id", model["brand_id"]},
                            {"brand_name", brand["name"]},
                            {"brand_image", ""},
                            {"brand_is_hot", brand["ishot"].get<bool>() ? 1 : 0},
                            {"model", model["model"]},
                            {"model_ename", model["model_ename"]},
                            {"logo_image_url", ""},
                            {"brand_letter", brand["letter"]}});
        }
    }
    return list;
}

Reply carTypeListReply(ServerContext&, ApiRequest&) {
    Json list = Json::array();
    for (const Json& brand : carTypeList()["brands"]) list.push_back(brandRecord(brand));
    return Reply::ok("成功", {{"list", list}});
}

Reply carTypeModelReply(ServerContext&, ApiRequest&) { return Reply::ok("成功", {{"list", modelRecords()}}); }

void pushDecision(ServerContext& ctx, const User& user, int type, const std::string& content) {
    // The app's message type travels inside extras as pushInfoType, beside the text to show.
    sendPush(ctx, user.id, "message", {{"content", content}, {"extras", {{"pushInfoType", type}}}});
}

// Takes the body by value to add code and message to it, so the body must be an object. The
// outcome is told by the code in the JSON; the HTTP status is not set here.
void answer(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

Json documentsOf(const User& user) {
    Json out = Json::object();
    for (const char* key : {"allVerified", "havelicensephoto", "licensephotourl", "licensePhotoInfo", "havedriverlicensephoto",
                            "driverlicensephotourl", "driverLicensePhotoInfo", "havecarphoto", "carphotourl", "carPhotoInfo",
                            "carPhotoInfos", "rep_driver_lic_enable", "rep_driver_lic", "invite_code", "driver_info_state",
                            "fast_review", "verify_history"}) {
        // Keys the driver doesn't have are left out of the result. The test must come first, since
        // indexing a const object by a missing key is undefined.
        if (user.driver.contains(key)) out[key] = user.driver[key];
    }
    return out;
}

}  // namespace

// Parsed on the first call and kept for the whole run, so references into it stay valid.
const Json& carTypeList() {
    static const Json cars = Json::parse(kCarListJson);
    return cars;
}

bool isWholePlate(const std::string& plate) {
    for (const char* province : kProvinces) {
        const std::string p = province;
        if (plate.rfind(p, 0) != 0) continue;
        // A province is a multi-byte character, so the cut uses its byte length. After it come one
        // letter and five letters or digits: "京A12345" passes, "京12345" doesn't.
        const std::string rest = plate.substr(p.size());
        return rest.size() == 6 && std::isalpha(static_cast<unsigned char>(rest[0])) &&
               std::all_of(rest.begin() + 1, rest.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    }
    return false;
}

bool isCarColour(const std::string& code) {
    // Compared as text, so "1" is a colour and "01" is not.
    return std::any_of(std::begin(kColourCodes), std::end(kColourCodes), [&](const char* c) { return code == c; });
}

// Gives the record already joined with its brand. The id is compared as text, so "7" finds model 7
// and "07" finds nothing.
std::optional<Json> carModel(const std::string& id) {
    for (const Json& model : modelRecords()) {
        if (std::to_string(model["id"].get<int>()) == id) return model;
    }
    return std::nullopt;
}

void registerCertificationRoutes(ServerContext& ctx) {
    auto route = [&ctx](const char* path, Access access, Reply (*handler)(ServerContext&, ApiRequest&)) {
        // The handler pointer is copied because this lambda outlives the function, while ctx is
        // held by reference and must live as long as the router uses the routes.
        ctx.router.add(path, access, [&ctx, handler](ApiRequest& r) { return handler(ctx, r); });
    };
    route("V3/User/v3CarVerify", Access::User, carVerify);
    route("V3/BookingDriver/replaceCarPhoto", Access::User, replaceCarPhoto);
    route("V3/User/replacePhoto", Access::User, replacePhoto);
    route("V3/User/submitVerifyRequest", Access::User, submitVerifyRequest);
    for (const char* path : {"V3/User/v3CarVerify", "V3/BookingDriver/replaceCarPhoto", "V3/User/replacePhoto",
                             "V3/User/submitVerifyRequest"}) {
        ctx.router.acceptUnsignedForm(path);
    }
    route("V3/User/checkInviteCode", Access::User, checkInviteCode);
    route("V3/BookingDriver/perfectDriverAuthInfo", Access::User, perfectDriverAuthInfo);
    route("/Common/carTypeList", Access::User, carTypeListReply);
    route("/Common/getCarTypeModel", Access::User, carTypeModelReply);
}

// Applies a decision in one of three ways, tried in this order: an expiry notice, a replacement's
// verdict, or the verdict on the whole application. The user is saved before the push goes out, so
// an app that asks again on the push finds the new state.
void controlCertification(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    auto user = ctx.world.userByPhone(body.value("phone", std::string()));
    if (!user) return answer(res, kCodeNoAccount, "no user with that phone");
    const std::string decision = body.value("decision", std::string());
    // An expiry notice needs no decision, so it is handled before the decision is checked. It
    // leaves the driver certified and only opens replacePhoto.
    if (body.contains("expire")) {
        if (body["expire"] != "driverlicense") return answer(res, kCodeBadValue, "expire names \"driverlicense\"");
        if (overallState(user->driver) != kStateCertified) return answer(res, kCodeBadValue, "the driver is not certified");
        user->driver["rep_driver_lic_enable"] = 1;
        ctx.world.saveUser(*user);
        pushDecision(ctx, *user, kPushLicenceDue, "您的驾驶证即将过期，请尽快替换");
        return answer(res, kCodeOk, "ok", {{"documents", documentsOf(*user)}});
    }
    if (decision != "approve" && decision != "reject") return answer(res, kCodeBadValue, "decision is approve or reject");
    const bool approve = decision == "approve";
    // Must come before the test for a running review: a driver with a replacement is certified,
    // and that test would turn him away.
    if (body.contains("replacement")) {
        const std::string which = body.value("replacement", std::string());
        if (which == "car") {
            Json& list = user->driver["carPhotoInfos"];
            // The order matters, since back() on an empty list is undefined.
            if (!list.is_array() || list.empty() || list.back().value("carPhotoState", 0) != 1) {
                return answer(res, kCodeBadValue, "no car photo replacement under review");
            }
            Json& last = list.back();
            last["carPhotoState"] = approve ? 3 : 2;
            last["carPhotoInfo"] = approve ? "" : body.value("reason", std::string());
            // Only approval moves the new photo into use. After a refusal the old one stays valid
            // and the entry keeps the reason.
            if (approve) user->driver["carphotourl"] = last["carPhotoUrl"];
        } else if (which == "driverlicense") {
            Json& rep = user->driver["rep_driver_lic"];
            if (!rep.is_object() || rep.value("photo_state", 0) != 1) return answer(res, kCodeBadValue, "no driver licence replacement under review");
            rep["photo_state"] = approve ? 3 : 2;
            rep["photo_info"] = approve ? "" : body.value("reason", std::string());
            if (approve) user->driver["driverlicensephotourl"] = rep["photo_url"];
            else user->driver["rep_driver_lic_enable"] = 1;
        } else {
            return answer(res, kCodeBadValue, "replacement is car or driverlicense");
        }
        ctx.world.saveUser(*user);
        pushDecision(ctx, *user, approve ? kPushReplacementPassed : kPushReplacementRefused,
                     approve ? "您替换的照片已通过审核" : "您替换的照片未通过审核");
        return answer(res, kCodeOk, "ok", {{"documents", documentsOf(*user)}});
    }
    if (overallState(user->driver) != kStateReviewing) return answer(res, kCodeBadValue, "the application is not under review");
    const Json reasons = body.value("reasons", Json::object());
    if (!reasons.is_object()) return answer(res, kCodeBadValue, "reasons is an object");
    if (!approve && reasons.empty()) return answer(res, kCodeBadValue, "a refusal names at least one photo");
    // All names are checked before anything is written. A misspelt name would otherwise reject the
    // application with every photo marked as passed, leaving the driver nothing to send again.
    for (const auto& [name, reason] : reasons.items()) {
        const bool known = std::any_of(std::begin(kDocuments), std::end(kDocuments), [&](const Document& d) { return name == d.name; });
        if (!known || !reason.is_string()) return answer(res, kCodeBadValue, "reasons name license, driverlicense or car with a text");
    }
    // A photo not named in a refusal passes. Rejecting with {"car": "blurred"} sets the car to "2"
    // with that text and the other two to "3" with empty texts. On approval any reasons sent along
    // are ignored.
    for (const Document& d : kDocuments) {
        const bool refused = !approve && reasons.contains(d.name);
        user->driver[d.stateKey] = refused ? "2" : "3";
        user->driver[d.infoKey] = refused ? reasons[d.name].get<std::string>() : std::string();
    }
    recordState(ctx, *user, approve ? kStateCertified : kStateRejected);
    ctx.world.saveUser(*user);
    pushDecision(ctx, *user, approve ? kPushCertified : kPushRejected,
                 approve ? "恭喜您通过车主认证" : "您的车主认证未通过，请修改后重新提交");
    answer(res, kCodeOk, "ok", {{"documents", documentsOf(*user)}});
}

// Reads only: the phone comes from the query string, and the reply has the same form as after a
// decision.
void controlCertificationDocuments(ServerContext& ctx, const Json&, const httplib::Request& req, httplib::Response& res) {
    auto user = ctx.world.userByPhone(req.get_param_value("phone"));
    if (!user) return answer(res, kCodeNoAccount, "no user with that phone");
    answer(res, kCodeOk, "ok", {{"documents", documentsOf(*user)}});
}

}  // namespace simserver
