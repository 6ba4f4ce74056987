/*
 * Holds app-wide settings in one shared state object, with some of them also written to the
 * standard user defaults. The two switches are written to both places and read from memory first;
 * the version time and device token go straight to the defaults; the role and the match count stay
 * in memory. A new user record is handed to KLUser when that has a user to merge into, and is kept
 * here directly otherwise.
 */
#include "core/session/GlobalObj.h"

#include <optional>

#include "core/model/UserInfoEntity.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSUserDefaults.h"

namespace {

constexpr const char* kGlobalObjSaveFlowKey = "saveFlowMode";
constexpr const char* kGlobalObjPushSettingKey = "pushSetting";
constexpr const char* kGlobalObjVersionTimeKey = "verupdatetime";
constexpr const char* kGlobalObjDeviceTokenKey = "deviceToken";

struct GlobalObjState : NSObject {
    std::shared_ptr<UserInfoEntity> user;
    // Empty means not set in this run, which differs from a stored false: only then does the
    // getter ask the defaults.
    std::optional<bool> saveFlow;
    std::optional<bool> pushSwitch;
    bool carOwner = false;
    int nearbyMatchCount = 0;
};

std::shared_ptr<GlobalObjState> globalObjState() {
    return platform::Singleton<GlobalObjState>::shared();
}

void globalObjStoreFlag(const char* key, bool on) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(on), key);
    defaults->synchronize();
}

}  // namespace

std::shared_ptr<UserInfoEntity> GlobalObj::userInfoEntity() {
    return globalObjState()->user;
}

void GlobalObj::setUserInfoEntity(std::shared_ptr<UserInfoEntity> entity) {
    if (!entity) return;
    // Asked before currentUser() so that merely setting a record does not bring the KLUser
    // singleton into being.
    if (platform::Singleton<KLUser>::exists()) {
        auto user = KLUser::currentUser();
        if (user->userInfo()) {
            // Returns without touching the state here: the merged record comes back through
            // showCurrentUser once KLUser has reloaded.
            user->setCompactObject(entity);
            return;
        }
    }
    globalObjState()->user = std::move(entity);
}

void GlobalObj::showCurrentUser(std::shared_ptr<UserInfoEntity> entity) {
    // Replaces the record without merging, and accepts null, which setUserInfoEntity ignores; this
    // is how the record can be cleared.
    globalObjState()->user = std::move(entity);
}

void GlobalObj::setSaveFlowStatus(bool on) {
    globalObjState()->saveFlow = on;
    globalObjStoreFlag(kGlobalObjSaveFlowKey, on);
}

bool GlobalObj::getSaveFlowStatus() {
    auto state = globalObjState();
    if (state->saveFlow) return *state->saveFlow;
    return NSUserDefaults::standardUserDefaults()->boolForKey(kGlobalObjSaveFlowKey);
}

void GlobalObj::setPushSwitchStatus(bool on) {
    globalObjState()->pushSwitch = on;
    globalObjStoreFlag(kGlobalObjPushSettingKey, on);
}

bool GlobalObj::getPushSwitchStatus() {
    auto state = globalObjState();
    if (state->pushSwitch) return *state->pushSwitch;
    return NSUserDefaults::standardUserDefaults()->boolForKey(kGlobalObjPushSettingKey);
}

void GlobalObj::setCarOwnerRole(bool driver) { globalObjState()->carOwner = driver; }
bool GlobalObj::getCarOwnerRole() { return globalObjState()->carOwner; }

void GlobalObj::setVersionUpdateTime(const Value& time) {
    NSUserDefaults::standardUserDefaults()->setValue(time, kGlobalObjVersionTimeKey);
}

Value GlobalObj::getVersionUpdateTime() {
    return NSUserDefaults::standardUserDefaults()->objectForKey(kGlobalObjVersionTimeKey);
}

void GlobalObj::setDeviceToken(const std::string& token) {
    NSUserDefaults::standardUserDefaults()->setValue(Value(token), kGlobalObjDeviceTokenKey);
}

std::string GlobalObj::deviceToken() {
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(kGlobalObjDeviceTokenKey);
    // string() is tested first because the stored value may be absent or of another type; an empty
    // token counts as none as well.
    if (!stored.string() || stored.string()->empty()) return "simulatorToken";
    return *stored.string();
}

void GlobalObj::setNearbyMatchCount(int count) { globalObjState()->nearbyMatchCount = count; }
int GlobalObj::nearbyMatchCount() { return globalObjState()->nearbyMatchCount; }
