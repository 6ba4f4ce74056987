#pragma once
// The server's common configuration: the last copy fetched from "/System/getCommonConfigs",
// kept in the standard user defaults ("common_config_version" and the keyed archive of the
// "configs" dictionary under "common_config_v3"). Readers always read the stored copy. A new
// copy is fetched when the server names a newer version (or none); each successful fetch
// replaces the copy, posts "common_config_did_update" and prefetches the example photos into
// the image cache under their keys' names. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class CommonConfigsEntity;

inline constexpr const char* kCommonConfigVersionKey = "common_config_version";
inline constexpr const char* kCommonConfigKey = "common_config_v3";
inline constexpr const char* kCommonConfigDidUpdateNotification = "common_config_did_update";
inline constexpr const char* kCommonConfigsPath = "/System/getCommonConfigs";

class KLCommonConfigsManager : public NSObject {
public:
    static std::shared_ptr<KLCommonConfigsManager> sharedInstance();

    // Fetches unless the server's version is above 0 and the stored one is at least that.
    // Returns at once.
    void updateConfigsIfNecessaryCompareToServerVersion(std::int32_t serverVersion);

    // A record made from the stored dictionary, or nullptr before the first fetch.
    std::shared_ptr<CommonConfigsEntity> configs() const;
    // The stored dictionary as the server sent it, or nullopt.
    std::optional<ValueDictionary> configJson() const;
    // Downloads the example photos the configuration names and keeps each in the image cache
    // (memory and disk) under its key ("car_photo_example_url", ...).
    void cacheImagesInConfig(const ValueDictionary& config);

    // The version that counts: the stored one when both stored keys exist, else 0.
    static std::int32_t storedVersion();
    // What a fetch hands the API client: "user_cid" and "token" when there are some, and
    // "version", the stored version as text. ("version" is also a reserved parameter of the
    // signed requests, which the client sets anew, so the server sees the app's version.)
    static ValueDictionary requestParameters();
};
