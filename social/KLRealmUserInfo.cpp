/*
 * Defines the stored columns of a person record and fills them from a user entity or a friend
 * dictionary; neither way touches isInBlackList.
 */
#include "social/KLRealmUserInfo.h"

#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"

RLM_OBJECT_DEFINE(KLRealmUserInfo, KLRealmObject) {
    schema.text("cid", "")
        .text("phone", "")
        .text("name", "")
        .integer("gender", 0)
        .text("logourl", "")
        .integer("allVerified", 0)
        .integer("isInBlackList", 0)
        .indexed("cid");
}

void KLRealmUserInfo::setEntityWithUserInfoEntity(const std::shared_ptr<UserInfoEntity>& entity) {
    if (!entity) return;
    setValue("cid", entity->cid);
    setValue("phone", entity->phone);
    setValue("name", entity->name);
    // The entity's gender is text: "1" becomes 1, empty becomes 0 and anything else becomes 2.
    setValue("gender", std::int64_t(entity->gender == "1" ? 1 : entity->gender.empty() ? 0 : 2));
    setValue("logourl", entity->logoUrl);
    setValue("allVerified", std::int64_t(entity->driverInfo ? entity->driverInfo->allVerified : 0));
}

void KLRealmUserInfo::setEntityWithDictionary(const ValueDictionary& record) {
    // A missing text is stored as "", so a refill also clears what the record held before.
    auto text = [&record](const char* key) { return record[key].stringValue().value_or(""); };
    setValue("cid", text("cid"));
    setValue("phone", text("phone"));
    setValue("name", text("name"));
    // Taken over as a number, without the mapping used for entities; the certification state comes
    // from "driver_state".
    setValue("gender", record["gender"].integerValue());
    setValue("logourl", text("logourl"));
    setValue("allVerified", record["driver_state"].integerValue());
}
