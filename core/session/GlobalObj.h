#pragma once
// Global settings of the app, all class operations on the main thread: the current user's
// record as a UserInfoEntity (a view of the current-user object), and a few flags and values
// kept in the standard user defaults or in memory for the run.

#include <memory>
#include <string>

#include "platform/foundation/values/Value.h"

class UserInfoEntity;

class GlobalObj {
public:
    // The current user's record (the current user's compact object), or nullptr when no user
    // is cached; a record without a cid means nobody is logged in.
    static std::shared_ptr<UserInfoEntity> userInfoEntity();
    // Merges the entity into the cached current user, which is stored again and reloaded. A
    // nil entity changes nothing. Without a cached user (nothing to merge into: an old
    // archive being read, a test) the entity becomes the record readers see.
    static void setUserInfoEntity(std::shared_ptr<UserInfoEntity> entity);
    // What the current-user object publishes after each reload (its compact object).
    static void showCurrentUser(std::shared_ptr<UserInfoEntity> entity);

    // "saveFlowMode": the remembered value once set in this run, else read each time.
    static void setSaveFlowStatus(bool on);
    static bool getSaveFlowStatus();
    // "pushSetting", the same way.
    static void setPushSwitchStatus(bool on);
    static bool getPushSwitchStatus();
    // In memory only: false at every launch.
    static void setCarOwnerRole(bool driver);
    static bool getCarOwnerRole();
    // "verupdatetime": any value; nil when absent.
    static void setVersionUpdateTime(const Value& time);
    static Value getVersionUpdateTime();
    // "deviceToken"; reading gives "simulatorToken" when nothing usable is stored.
    static void setDeviceToken(const std::string& token);
    static std::string deviceToken();
    // In memory only: 0 at every launch.
    static void setNearbyMatchCount(int count);
    static int nearbyMatchCount();
};
