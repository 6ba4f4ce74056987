#pragma once
// A person known to the app, kept in the current user's object database by id: the friend
// chooser hands one over and the booking's friend notice reads it ("cid", "name", "logourl",
// "gender" by key), and the blacklist keeps its blocked flag on it (`isInBlackList` 1).
// Several records may carry one cid; the one with the highest ID counts. Made by the program
// it is an unmanaged value until added to the database.

#include <cstdint>
#include <memory>
#include <string>

#include "core/store/KLRealmObject.h"
#include "platform/foundation/values/Value.h"

class UserInfoEntity;

class KLRealmUserInfo : public KLRealmObject {
    RLM_OBJECT(KLRealmUserInfo)

    void init() {}
    // Copies id, phone, name, gender, avatar address and the driver's certification state;
    // empty texts (and 0) for what the entity lacks. Nothing for nullptr.
    void setEntityWithUserInfoEntity(const std::shared_ptr<UserInfoEntity>& entity);
    // The same from a friend record ("cid", "phone", "name", "gender", "logourl", "driver_state").
    void setEntityWithDictionary(const ValueDictionary& record);

    std::string cid() const { return get<std::string>("cid"); }
    void setCid(const std::string& value) { setValue("cid", value); }
    std::string phone() const { return get<std::string>("phone"); }
    void setPhone(const std::string& value) { setValue("phone", value); }
    std::string name() const { return get<std::string>("name"); }
    std::int64_t gender() const { return get<std::int64_t>("gender"); }  // 1 male
    std::string logourl() const { return get<std::string>("logourl"); }
    std::int64_t allVerified() const { return get<std::int64_t>("allVerified"); }
    std::int64_t isInBlackList() const { return get<std::int64_t>("isInBlackList"); }
    void setIsInBlackList(std::int64_t value) { setValue("isInBlackList", value); }
};
using KLRealmUserInfoRef = std::shared_ptr<KLRealmUserInfo>;
