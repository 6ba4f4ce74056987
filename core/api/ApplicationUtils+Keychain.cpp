/*
 * Supplies the server's base URL and an advertising identifier that stays the same once stored.
 * The first identifier read from the system goes into the keychain, and later calls return that
 * copy even after the system's own has changed.
 */
#include "core/util/ApplicationUtils.h"

#include <memory>

#include "core/api/KLHttpClient.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/device/ASIdentifierManager.h"
#include "platform/services/device/KeychainItemWrapper.h"

namespace {

// The keychain item of the process, opened once.
struct AdIdItem : NSObject {
    std::shared_ptr<KeychainItemWrapper> item =
        KeychainItemWrapper::initWithAccount("kelorusomi", "appAdId", std::nullopt);
};

}  // namespace

std::string ApplicationUtils::checkDynamicBaseURL() {
    std::string host = KLHttpClient::host();
    if (NSString::hasPrefix(host, "http")) return host;
    return NSString::stringWithFormat("http://%@/", host);
}

std::string ApplicationUtils::appAdId() {
    auto item = platform::Singleton<AdIdItem>::shared()->item;
    const Value stored = item->objectForKey(kSecValueData);
    std::string text = stored.data() ? stored.data()->string() : std::string();
    // Empty text counts as not stored, so the system is asked again on the next call.
    if (!text.empty()) return text;
    std::string current = realIDFA();
    item->setObjectForKey(Value(current), kSecValueData);
    return current;
}

std::string ApplicationUtils::realIDFA() {
    auto manager = ASIdentifierManager::sharedManager();
    if (!manager) return {};
    return manager->advertisingIdentifier()->UUIDString();
}
