/*
 * Fetches the common configuration when the version check calls for it and reads it back from the
 * user defaults. A usable reply is stored first, then announced, then searched for example photos,
 * so an observer of the notification already reads the new copy. No configuration is held in the
 * manager: each read unarchives the stored data again. The version and the archive are two
 * defaults entries that count only as a pair.
 */
#include "core/store/KLCommonConfigsManager.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/store/CommonConfigsEntity.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/WebImageManager.h"

namespace {

constexpr const char* kExamplePhotoKeys[] = {"driver_license_example_url", "car_license_example_url",
                                             "car_photo_example_url"};

// Keeps a reply's "configs" object as the stored copy.
void store(const ValueDictionary& config) {
    // The version gets a key of its own, so storedVersion can compare it without unarchiving the
    // dictionary.
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setInteger(config["version"].intValue(), kCommonConfigVersionKey);
    defaults->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(config))), kCommonConfigKey);
    defaults->synchronize();
}

}  // namespace

std::shared_ptr<KLCommonConfigsManager> KLCommonConfigsManager::sharedInstance() {
    return platform::Singleton<KLCommonConfigsManager>::shared();
}

std::int32_t KLCommonConfigsManager::storedVersion() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    // With version 5 stored but no archive the result is 0, so even a server version of 3 leads to
    // a fetch that restores the pair.
    if (defaults->objectForKey(kCommonConfigVersionKey).isNil() || defaults->objectForKey(kCommonConfigKey).isNil()) {
        return 0;
    }
    return static_cast<std::int32_t>(defaults->integerForKey(kCommonConfigVersionKey));
}

ValueDictionary KLCommonConfigsManager::requestParameters() {
    ValueDictionary params;
    auto user = GlobalObj::userInfoEntity();
    if (user && !user->cid.empty()) params.set("user_cid", user->cid);
    params.set("version", NSString::stringWithFormat("%d", storedVersion()));
    if (auto token = KLAuth::token()) params.set("token", *token);
    return params;
}

void KLCommonConfigsManager::updateConfigsIfNecessaryCompareToServerVersion(std::int32_t serverVersion) {
    // With 5 stored, a server version of 5 or 4 stops here and 6 goes on to fetch. A server
    // version of 0 or below skips the comparison and fetches whatever is stored.
    if (serverVersion > 0 && storedVersion() >= serverVersion) return;
    // The callback holds a weak reference, so a pending request does not keep the manager alive.
    std::weak_ptr<KLCommonConfigsManager> weak = self<KLCommonConfigsManager>();
    KLPhpClient::request(
        kCommonConfigsPath, requestParameters(),
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto self = weak.lock();
            if (!self || !reply || !reply->is_object()) return;
            auto found = reply->find("configs");
            // Without a "configs" object the stored copy stays as it was and no notification is
            // posted.
            if (found == reply->end() || !found->is_object()) return;
            const Value config = Value::fromJson(*found);
            store(*config.dictionary());
            NSNotificationCenter::defaultCenter()->postNotificationName(kCommonConfigDidUpdateNotification, nullptr);
            self->cacheImagesInConfig(*config.dictionary());
        },
        // A failure changes nothing and shows nothing.
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

std::optional<ValueDictionary> KLCommonConfigsManager::configJson() const {
    auto data = NSUserDefaults::standardUserDefaults()->dataForKey(kCommonConfigKey);
    if (!data) return std::nullopt;
    Value stored = NSKeyedUnarchiver::unarchiveObjectWithData(*data);
    // An archive that does not hold a dictionary reads the same as no copy at all.
    if (!stored.dictionary()) return std::nullopt;
    return *stored.dictionary();
}

std::shared_ptr<CommonConfigsEntity> KLCommonConfigsManager::configs() const {
    auto config = configJson();
    if (!config) return nullptr;
    return CommonConfigsEntity::fromDictionary(Value(*config).toJson());
}

void KLCommonConfigsManager::cacheImagesInConfig(const ValueDictionary& config) {
    for (const char* key : kExamplePhotoKeys) {
        const std::string* url = config[key].string();
        // A missing, non-text or empty address skips this photo only; the loop goes on to the
        // others.
        if (!url || url->empty()) continue;
        WebImageManager::sharedManager()->downloadImageWithURL(
            *url, WebImageRetryFailed,
            [key = std::string(key)](const std::shared_ptr<UIImage>& image, const NSErrorPtr&, ImageCacheType,
                                     const std::string&) {
                // Readers find the photo by the setting's name, not by its address.
                if (image) ImageCache::sharedImageCache()->storeImage(image, key, true);
            });
    }
}
