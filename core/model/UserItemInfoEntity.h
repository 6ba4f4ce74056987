#pragma once
// A user inside an order list item.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class DriverEntity;
class VoiceMsgEntity;

class UserItemInfoEntity : public JSONModel {
public:
    std::string cid;
    std::string name;
    std::string gender;  // "1" male, anything else female
    std::string phone;
    std::int32_t role = 0;         // registered role
    std::int32_t currentrole = 0;  // role in use
    std::string logourl;
    // Last login, read from the key of its own name (the list replies have no other).
    std::optional<NSDate> atestlogintime;
    std::optional<NSDate> lastactivedate;
    std::shared_ptr<DriverEntity> driverinfo;
    std::string email;
    std::int32_t haveemail = 0;
    std::shared_ptr<VoiceMsgEntity> voice_msg;

    bool isMale() const { return gender == "1"; }

    KL_MODEL_DECLARE(UserItemInfoEntity)
};
