#pragma once
// A short summary of a user: the passengers of a 1+1 ride, a friend being added.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class PersonalityEntity;
class UserSimpleEntity;
class UserStatEntity;

class SimpleUserEntity : public JSONModel {
public:
    std::string cid;
    std::string phone;
    std::string name;
    std::int32_t gender = 0;  // 1 male, anything else female
    std::string logourl;
    std::shared_ptr<UserStatEntity> stats;
    std::int32_t industry_id = 0;
    std::string industry_name;
    std::string signature;
    std::shared_ptr<PersonalityEntity> personality;
    std::string tags;
    std::int32_t driver_state = 0;  // driver certification state; 3 certified

    bool isMale() const { return gender == 1; }

    // Fills the summary from a full user of that kind; tags stay. Nested values the user
    // lacks (no profile, no car) come out empty, as does everything for no user.
    void setSimpleUserEntity(const std::shared_ptr<UserSimpleEntity>& user);

    KL_MODEL_DECLARE(SimpleUserEntity)
};
