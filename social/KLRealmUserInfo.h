#pragma once
// A person known to the app, as the friend chooser hands it over and the booking's friend
// notice reads it ("cid", "name", "logourl", "gender" by key). For now a plain record made
// from a user entity or a friend record of "/User/getFriends"; keeping it in the user's
// database comes with the friends screens.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class UserInfoEntity;

class KLRealmUserInfo : public NSObject {
public:
    void init() {}
    // Copies id, phone, name, gender, avatar address and the driver's certification state;
    // empty texts (and 0) for what the entity lacks. Nothing for nullptr.
    void setEntityWithUserInfoEntity(const std::shared_ptr<UserInfoEntity>& entity);
    // The same from a friend record ("cid", "phone", "name", "gender", "logourl", "driver_state").
    void setEntityWithDictionary(const ValueDictionary& record);

    std::string cid;
    std::string phone;
    std::string name;
    std::int64_t gender = 0;  // 1 male
    std::string logourl;
    std::int64_t allVerified = 0;
};
using KLRealmUserInfoRef = std::shared_ptr<KLRealmUserInfo>;
