/*
 * Serves texts from the main bundle's info dictionary through a cache shared by the whole process.
 * Each named getter passes its key and a secrecy flag to cachedInfo, which answers from the cache
 * or reads through infoString, reports an empty result and registers a secret with the log
 * redactor. infoString itself goes to the bundle every time and neither caches nor redacts.
 */
#include "core/api/KLBundleSettings.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/logging/Redaction.h"

namespace {

// Values are read once per bundle: every request signs with them.
struct Cached {
    // Weak, so the cache does not keep a bundle alive; an entry counts only while this still
    // points to the current main bundle.
    std::weak_ptr<NSBundle> bundle;
    std::string value;
};

std::string cachedInfo(const char* key, bool isSecret) {
    // Allocated once and never deleted, so getters still work while static objects are being
    // destroyed at exit.
    static auto* mutex = new std::mutex();
    static auto* cache = new std::map<std::string, Cached, std::less<>>();
    auto bundle = NSBundle::mainBundle();
    {
        // The lock covers only the lookup. Two threads may therefore both miss and both read the
        // setting; the later one simply overwrites the entry.
        std::lock_guard lock(*mutex);
        auto it = cache->find(key);
        if (it != cache->end() && it->second.bundle.lock() == bundle) return it->second.value;
    }
    std::string value = KLBundleSettings::infoString(key);
    if (value.empty()) {
        platform::log::error("settings: {} is missing from the bundle", key);
    } else if (isSecret) {
        // Registered before the value is stored or returned, so no caller can hold a secret that
        // the redactor has not been given.
        platform::log::addSecretValue(value);
    }
    std::lock_guard lock(*mutex);
    (*cache)[key] = Cached{bundle, value};
    return value;
}

}  // namespace

std::string KLBundleSettings::infoString(const char* key) {
    const Value& value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    // A setting that is present but not a text, a number for instance, also gives the empty
    // string.
    return value.string() ? *value.string() : std::string();
}

std::string KLBundleSettings::apiActId() {
    return cachedInfo("KeloApiActId", false);
}

std::string KLBundleSettings::clientInfoKey() {
    return cachedInfo("KeloClientInfoKey", true);
}

std::string KLBundleSettings::keyDerivationSalt() {
    return cachedInfo("KeloKeyDerivationSalt", true);
}

std::string KLBundleSettings::mapServiceKey() {
    return cachedInfo("KeloMapServiceKey", true);
}

std::string KLBundleSettings::phoneCipherKey() {
    return cachedInfo("KeloPhoneCipherKey", true);
}

std::string KLBundleSettings::fallbackSignature() {
    return cachedInfo("KeloFallbackSignature", true);
}

std::string KLBundleSettings::multipartBoundary() {
    return cachedInfo("KeloMultipartBoundary", false);
}

std::string KLBundleSettings::officialAccountName() { return cachedInfo("KeloOfficialAccountName", false); }

std::string KLBundleSettings::serviceHotline() { return cachedInfo("KeloServiceHotline", false); }

std::string KLBundleSettings::appStoreId() { return cachedInfo("KeloAppStoreId", false); }

// Plain joining of two separately cached settings: if the id is absent, the address comes back
// alone.
std::string KLBundleSettings::storeReviewAddress() { return cachedInfo("KeloStoreReviewURL", false) + appStoreId(); }
