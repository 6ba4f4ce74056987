/*
 * Keeps the current user's record in one holder shared by the whole process; the getter hands out
 * the shared pointer itself, and the setter replaces it, null included.
 */
#include "shell/GlobalObj.h"

#include "core/model/UserInfoEntity.h"
#include "platform/foundation/base/Singleton.h"

namespace {

struct CurrentUserRecord : NSObject {
    std::shared_ptr<UserInfoEntity> entity;
};

std::shared_ptr<CurrentUserRecord> record() {
    return platform::Singleton<CurrentUserRecord>::shared();
}

}  // namespace

std::shared_ptr<UserInfoEntity> GlobalObj::userInfoEntity() {
    return record()->entity;
}

void GlobalObj::setUserInfoEntity(std::shared_ptr<UserInfoEntity> entity) {
    record()->entity = std::move(entity);
}
