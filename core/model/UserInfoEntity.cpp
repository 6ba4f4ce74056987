/*
 * Scores how complete a user's profile is, empties the account, and supplies display texts and
 * archive reading for it. Most display texts are passed on from the personality and profile
 * settings records, which may both be absent. The job line has two routes that share one lookup: a
 * direct one for callers with an industry list, and one that requests the list first and shows the
 * line later. Restoring from an archive can also replace the current user in GlobalObj, so
 * decoding is not always free of side effects.
 */
#include "core/model/UserInfoEntity.h"

#include "core/api/HttpManager.h"
#include "core/model/DriverEntity.h"
#include "core/model/DriverTripEntity.h"
#include "core/model/IndustryEntity.h"
#include "core/model/IndustyEntityList.h"
#include "core/model/InsuredPersonEntity.h"
#include "core/model/PassengerTripEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/session/GlobalObj.h"
#include "core/store/UserInfoEntity+Activity.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/storage/NSCoder.h"

// Lists member names; the JSON keys that differ come from keyMapper. The mapping is easy to
// misread for the roles, where "currentrole" fills role and "role" fills roleInitial.
KL_MODEL_DEFINE(UserInfoEntity, KL_FIELD(cid), KL_FIELD(name), KL_FIELD(gender), KL_FIELD(phone), KL_FIELD(role),
                KL_FIELD(roleInitial), KL_FIELD(likeCount), KL_FIELD(logoUrl), KL_FIELD(bigLogoUrl),
                KL_FIELD(latestLoginTime), KL_FIELD(lastActivityTime), KL_FIELD(driverInfo), KL_FIELD(driverTriplist),
                KL_FIELD(passengerTriplist), KL_FIELD(latestLon), KL_FIELD(latestLat), KL_FIELD(regtime),
                KL_FIELD(groupcount), KL_FIELD(token), KL_FIELD(email), KL_FIELD(haveemail), KL_FIELD(membercount),
                KL_FIELD(insuared_person_list), KL_FIELD(stat_info), KL_FIELD(payaccount_info),
                KL_FIELD(user_profile_info), KL_FIELD(coupon_count), KL_FIELD(personality), KL_FIELD(invite_code))

KL_MODEL_DEFINE(UserInfo, KL_FIELD(userInfoEntity))

std::int32_t UserInfoEntity::userInfoFullLevel() const {
    // An item earns all its points or none: an avatar and a name alone give 20 + 10 = 30.
    auto weight = [](const std::string& item, std::int32_t points) { return item.empty() ? 0 : points; };
    std::int32_t level = weight(logoUrl, 20) + weight(name, 10);
    if (personality) {
        level += weight(personality->ageSection, 10) + weight(personality->profession, 20) +
                 weight(personality->homeTown, 20) + weight(personality->stylishes, 10);
    }
    if (user_profile_info) level += weight(user_profile_info->signature, 10);
    // The weights add up to exactly 100, so the limit takes effect only if they are ever raised.
    // isUserInfoComplete compares with 100, so lowering one would make it unreachable.
    return std::min(level, 100);
}

void UserInfoEntity::userInfoInitWithZero() {
    // A text field is kept unless it is listed here, as lastActivityTime is; a new account field
    // has to be added by hand.
    for (std::string* text : {&cid, &name, &gender, &phone, &likeCount, &logoUrl, &bigLogoUrl, &latestLoginTime,
                              &latestLat, &latestLon, &regtime, &groupcount, &token, &email, &haveemail, &membercount})
        text->clear();
    role = 0;
    roleInitial = 0;
    driverInfo.reset();
    driverTriplist.clear();
    passengerTriplist.clear();
}

void UserInfoEntity::refreshActivityTime() {
    UserInfoEntity_Activity::refreshActivityTime();
}

namespace {

// Calls a text getter on a record that may be absent. No value means no record, whereas a record
// with an empty field answers with its own placeholder.
template <class Record>
std::optional<std::string> textOf(const std::shared_ptr<Record>& record, std::string (Record::*text)() const) {
    if (!record) return std::nullopt;
    return ((*record).*text)();
}

}  // namespace

std::optional<std::string> UserInfoEntity::getHomeTownForShow() const {
    return textOf(personality, &PersonalityEntity::getHomeTownForShow);
}

std::optional<std::string> UserInfoEntity::getAgeLevelForShow() const {
    return textOf(personality, &PersonalityEntity::getAgeLevelForShow);
}

std::optional<std::string> UserInfoEntity::getMarriedStatusForShow() const {
    return textOf(personality, &PersonalityEntity::getMarriedStatusForShow);
}

std::optional<std::string> UserInfoEntity::getCompanyNameForShow() const {
    return textOf(personality, &PersonalityEntity::getCompanyNameForShow);
}

std::optional<std::string> UserInfoEntity::getStylishesForShow() const {
    return textOf(personality, &PersonalityEntity::getStylishesForShow);
}

std::optional<std::string> UserInfoEntity::getApperAreaForShow() const {
    return textOf(user_profile_info, &UserProfileEntity::getApperAreaForShow);
}

std::optional<std::string> UserInfoEntity::getSignatureForShow() const {
    return textOf(user_profile_info, &UserProfileEntity::getSignatureForShow);
}

std::string UserInfoEntity::jobProfession() const {
    if (!personality || personality->profession.empty()) return "保持神秘中";
    return personality->profession;
}

bool UserInfoEntity::jobNeedsIndustry() const {
    // True also guarantees that user_profile_info is set, which jobDescription and
    // requestJobDescription rely on when they read the id without another check.
    return user_profile_info && user_profile_info->industry_id != 0;
}

namespace {

std::optional<std::string> industryLine(const std::vector<std::shared_ptr<IndustryEntity>>& industries,
                                        std::int32_t industryId, const std::string& profession) {
    // Null entries are passed over, and the first entry with the id wins if several share it.
    for (const auto& industry : industries)
        if (industry && industry->_id == industryId) return industry->name + "  " + profession;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> UserInfoEntity::jobDescription(
    const std::vector<std::shared_ptr<IndustryEntity>>& industries) const {
    if (!jobNeedsIndustry()) return "  " + jobProfession();
    return industryLine(industries, user_profile_info->industry_id, jobProfession());
}

void UserInfoEntity::requestJobDescription(std::function<void(const std::string&)> show) const {
    if (!show) return;
    if (!jobNeedsIndustry()) {
        // Without an industry jobDescription always returns a line, so it can be dereferenced and
        // the list left empty. This call is made directly, on the caller's thread.
        show(*jobDescription({}));
        return;
    }
    // Copies the id and profession instead of capturing this, so the reply does not depend on the
    // user still existing. A profession changed in the meantime is not picked up.
    auto success = [show, industryId = user_profile_info->industry_id, profession = jobProfession()](
                       const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model,
                       const ErrorEntityPtr& entity) {
        auto list = std::dynamic_pointer_cast<IndustyEntityList>(model);
        // A reply counts only with code 0 and a model of the expected type; otherwise show is
        // never called.
        if (!entity || entity->code() != 0 || !list) return;
        if (auto line = industryLine(list->industries, industryId, profession))
            dispatch_async(dispatch_get_main_queue(), [show, text = *line] { show(text); });
    };
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/User/getIndustries", {}, true, 86400, success,
                                                         [](const HTTPRequestOperationPtr&, const NSErrorPtr&) {},
                                                         HttpModelClass::of<IndustyEntityList>());
}

std::shared_ptr<NSObject> UserInfoEntity::initWithCoder(NSCoder& coder) {
    // A readable JSON text without a cid is not enough and also falls through to the older form.
    if (JSONModel::initWithCoder(coder) && !cid.empty()) return self();
    // A fresh object keeps anything the first attempt filled in out of the result. Callers must
    // therefore use the returned pointer, not the object they called this on.
    auto user = alloc<UserInfoEntity>();
    const Value oldCid = coder.decodeObjectForKey("cid");
    // Only a non-empty text counts: a cid stored as the number 12 gives an empty user, and token
    // and role are not read.
    if (oldCid.string() && !oldCid.string()->empty()) {
        user->cid = *oldCid.string();
        user->token = coder.decodeObjectForKey("token").stringValue().value_or("");
        user->role = coder.decodeIntegerForKey("role");
        // Comes after the fields are set, so the new current user already has its token and role.
        GlobalObj::setUserInfoEntity(user);
    }
    return user;
}
