#pragma once
// A person the app knows socially, kept in the logged-in user's object database: friends,
// people asked or accepted, blocked users and address-book entries. Records are never
// deleted, only their 0/1 flags cleared; several may carry one cid or phone and the one with
// the highest ID counts. Made by the program it is an unmanaged value until stored (the
// friend picker hands one to the booking form this way).

#include <cstdint>
#include <memory>
#include <string>

#include "core/store/KLRealmObject.h"
#include "platform/foundation/values/Value.h"

class ChatUserEntity;
class UserInfoEntity;

class KLRealmUserInfo : public KLRealmObject {
    RLM_OBJECT(KLRealmUserInfo)

    void init() {}
    // id, phone, name and avatar (empty texts for what the entity lacks), gender as a number,
    // the driver's certification state. Nothing for nullptr.
    void setEntityWithUserInfoEntity(const std::shared_ptr<UserInfoEntity>& entity);
    // A server entry: cid, name, avatar, gender and driver state from its user, the phone as
    // received (still enciphered). Nothing for nullptr.
    void setUserInfo(const std::shared_ptr<ChatUserEntity>& entry);
    // The same from a friend record ("cid", "phone", "name", "gender", "logourl", "driver_state").
    void setEntityWithDictionary(const ValueDictionary& record);

    std::string phone() const { return get<std::string>("phone"); }
    void setPhone(const std::string& value) { setValue("phone", value); }
    std::string tag() const { return get<std::string>("tag"); }
    std::string cid() const { return get<std::string>("cid"); }
    void setCid(const std::string& value) { setValue("cid", value); }
    std::string name() const { return get<std::string>("name"); }
    std::string contactName() const { return get<std::string>("contactName"); }
    std::string firstLetter() const { return get<std::string>("firstLetter"); }
    std::int64_t gender() const { return get<std::int64_t>("gender"); }  // 1 male, 2 female
    std::string logourl() const { return get<std::string>("logourl"); }
    std::int64_t driver_state() const { return get<std::int64_t>("driver_state"); }  // 3 certified
    std::int64_t times() const { return get<std::int64_t>("times"); }
    std::string last_ride_time() const { return get<std::string>("last_ride_time"); }
    std::int64_t isMyFriend() const { return get<std::int64_t>("isMyFriend"); }
    std::int64_t isRequestAddFriend() const { return get<std::int64_t>("isRequestAddFriend"); }
    std::int64_t isAcceptAddFriend() const { return get<std::int64_t>("isAcceptAddFriend"); }
    std::int64_t isExistPhone() const { return get<std::int64_t>("isExistPhone"); }
    std::string requestComment() const { return get<std::string>("requestComment"); }
    std::int64_t isInBlackList() const { return get<std::int64_t>("isInBlackList"); }
    void setIsInBlackList(std::int64_t value) { setValue("isInBlackList", value); }
    std::int64_t isKeloUser() const { return get<std::int64_t>("isKeloUser"); }
};
using KLRealmUserInfoRef = std::shared_ptr<KLRealmUserInfo>;
