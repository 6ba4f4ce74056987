/*
 * Registers the summary's fields with the JSON model layer and flattens a full user into a
 * summary. Texts and numbers are copied, while the statistics and personality records are shared
 * with the source user.
 */
#include "core/model/SimpleUserEntity.h"

#include "core/model/DriverEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/model/UserStatEntity.h"

KL_MODEL_DEFINE(SimpleUserEntity, KL_FIELD(cid), KL_FIELD(phone), KL_FIELD(name), KL_FIELD(gender), KL_FIELD(logourl),
                KL_FIELD(stats), KL_FIELD(industry_id), KL_FIELD(industry_name), KL_FIELD(signature),
                KL_FIELD(personality), KL_FIELD(tags), KL_FIELD(driver_state))

void SimpleUserEntity::setSimpleUserEntity(const std::shared_ptr<UserSimpleEntity>& user) {
    // Stands in for a null user, so a reused summary loses the earlier user's values too.
    const UserSimpleEntity empty;
    const UserSimpleEntity& from = user ? *user : empty;
    cid = from.cid;
    phone = from.phone;
    name = from.name;
    gender = from.gender;
    logourl = from.logourl;
    stats = from.stat_info;
    industry_id = from.user_profile_info ? from.user_profile_info->industry_id : 0;
    // The text is the personality's profession, independent of industry_id: a user with industry 4
    // and profession "老师" gives 4 and "老师".
    industry_name = from.personality ? from.personality->profession : std::string();
    signature = from.user_profile_info ? from.user_profile_info->signature : std::string();
    personality = from.personality;
    driver_state = from.driverInfo ? from.driverInfo->allVerified : 0;
}
