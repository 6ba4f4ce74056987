/*
 * Writes a form's text under one key to the cache of whoever is logged in at the time of each
 * call, either on request or from an observer that fires as the app leaves the foreground.
 */
#include "ui/screens/KLTypedTextKeeper.h"

#include "core/session/KLAuth.h"
#include "core/store/KLLocalCache.h"
#include "platform/foundation/values/NSData.h"
#include "platform/uikit/app/UIApplication+Leaving.h"

std::shared_ptr<KLTypedTextKeeper> KLTypedTextKeeper::keeperWithKey(std::string key, std::function<std::string()> text) {
    auto keeper = alloc<KLTypedTextKeeper>();
    keeper->key_ = std::move(key);
    keeper->text_ = std::move(text);
    // The keeper owns the observer, so a strong capture here could keep both alive after the form
    // has gone.
    std::weak_ptr<KLTypedTextKeeper> weak = keeper;
    keeper->leavingForeground_ = UIApplication_Leaving::observeLeavingForeground([weak] {
        if (auto me = weak.lock()) me->keep();
    });
    return keeper;
}

std::optional<std::string> KLTypedTextKeeper::keptText() const {
    auto data = KLLocalCache::userCache(KLAuth::userCid())->cacheForKey(key_);
    if (!data) return std::nullopt;
    return data->string();
}

bool KLTypedTextKeeper::keep() {
    const std::string text = text_ ? text_() : std::string();
    auto cache = KLLocalCache::userCache(KLAuth::userCid());
    if (text.empty()) {
        cache->removeCacheForKey(key_);
        return true;
    }
    return cache->cache(NSData::fromString(text), key_);
}

void KLTypedTextKeeper::drop() { KLLocalCache::userCache(KLAuth::userCid())->removeCacheForKey(key_); }

std::function<void()> KLTypedTextKeeper::dropLater() const {
    // Key and user are copied now, so a reply that arrives after a change of user still clears the
    // sender's cache.
    return [key = key_, user = KLAuth::userCid()] { KLLocalCache::userCache(user)->removeCacheForKey(key); };
}
