/*
 * Defines the stored properties of a person and three ways to fill them from server data: a full
 * user entity, a chat entry or a dictionary. Each writes the same six properties (cid, phone,
 * name, logourl, gender, driver_state) and leaves the friend, blacklist and remaining ones alone,
 * so a refresh keeps them. Texts the source lacks are written as empty, replacing what was there
 * before.
 */
#include "core/model/KLRealmUserInfo.h"

#include <charconv>

#include "core/model/ChatUserEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserInfoEntity.h"

RLM_OBJECT_DEFINE(KLRealmUserInfo, KLRealmObject) {
    schema.text("phone", "")
        .text("tag", "")
        .text("cid", "")
        .text("name", "")
        .text("contactName", "")
        .text("firstLetter", "#")
        .integer("gender", 0)
        .text("logourl", "")
        .integer("driver_state", 0)
        .integer("times", 0)
        .text("last_ride_time", "")
        .integer("isMyFriend", 0)
        .integer("isRequestAddFriend", 0)
        .integer("isAcceptAddFriend", 0)
        .integer("isExistPhone", 0)
        .text("requestComment", "")
        .integer("isInBlackList", 0)
        .integer("isKeloUser", 0)
        .indexed("cid")
        .indexed("phone");
}

void KLRealmUserInfo::setEntityWithUserInfoEntity(const std::shared_ptr<UserInfoEntity>& entity) {
    if (!entity) return;
    setValue("cid", entity->cid);
    setValue("phone", entity->phone);
    setValue("name", entity->name);
    setValue("logourl", entity->logoUrl);
    std::int64_t gender = 0;
    const std::string& text = entity->gender;
    // On text without a leading number from_chars leaves the 0 in place: "2" gives 2, "" gives 0.
    std::from_chars(text.data(), text.data() + text.size(), gender);
    setValue("gender", gender);
    setValue("driver_state", std::int64_t(entity->driverInfo ? entity->driverInfo->allVerified : 0));
}

void KLRealmUserInfo::setUserInfo(const std::shared_ptr<ChatUserEntity>& entry) {
    if (!entry) return;
    // An entry without user_info is read as a default-constructed user, so an earlier cid and name
    // are overwritten instead of staying beside the new phone.
    const SimpleUserEntity empty;
    const SimpleUserEntity& user = entry->user_info ? *entry->user_info : empty;
    setValue("cid", user.cid);
    setValue("name", user.name);
    setValue("logourl", user.logourl);
    setValue("phone", entry->phone.value_or(""));
    setValue("gender", std::int64_t(user.gender));
    setValue("driver_state", std::int64_t(user.driver_state));
}

void KLRealmUserInfo::setEntityWithDictionary(const ValueDictionary& record) {
    auto text = [&record](const char* key) { return record[key].stringValue().value_or(""); };
    setValue("cid", text("cid"));
    setValue("phone", text("phone"));
    setValue("name", text("name"));
    setValue("gender", record["gender"].integerValue());
    setValue("logourl", text("logourl"));
    setValue("driver_state", record["driver_state"].integerValue());
}
