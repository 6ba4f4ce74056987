#pragma once
// Global settings of the app. Holds the current user's record for the readers that need it.

#include <memory>

class UserInfoEntity;

class GlobalObj {
public:
    // The current user's record, or nullptr; a record without a cid means nobody is logged in.
    static std::shared_ptr<UserInfoEntity> userInfoEntity();
    static void setUserInfoEntity(std::shared_ptr<UserInfoEntity> entity);
};
