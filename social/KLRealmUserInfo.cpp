#include "social/KLRealmUserInfo.h"

#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLRealmUserInfo) {
    cls.property("cid", &Self::cid);
    cls.property("phone", &Self::phone);
    cls.property("name", &Self::name);
    cls.property("gender", &Self::gender);
    cls.property("logourl", &Self::logourl);
    cls.property("allVerified", &Self::allVerified);
}

void KLRealmUserInfo::setEntityWithUserInfoEntity(const std::shared_ptr<UserInfoEntity>& entity) {
    if (!entity) return;
    cid = entity->cid;
    phone = entity->phone;
    name = entity->name;
    gender = entity->gender == "1" ? 1 : entity->gender.empty() ? 0 : 2;
    logourl = entity->logoUrl;
    allVerified = entity->driverInfo ? entity->driverInfo->allVerified : 0;
}

void KLRealmUserInfo::setEntityWithDictionary(const ValueDictionary& record) {
    auto text = [&record](const char* key) { return record[key].stringValue().value_or(""); };
    cid = text("cid");
    phone = text("phone");
    name = text("name");
    gender = record["gender"].integerValue();
    logourl = text("logourl");
    allVerified = record["driver_state"].integerValue();
}
