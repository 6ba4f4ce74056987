#pragma once
// One generic-password keychain item seen as a dictionary of attributes: opened by account,
// service and access group (an item not yet in the keychain starts with empty attributes and
// empty data), read by attribute key, and written to the keychain at once on every change.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/services/device/Keychain.h"

class KeychainItemWrapper : public NSObject {
public:
    // accessGroup nullopt: the app's own items.
    static std::shared_ptr<KeychainItemWrapper> initWithAccount(std::string account, std::string service,
                                                                std::optional<std::string> accessGroup = std::nullopt);

    // The attribute's value (kSecValueData: the item's data, empty when none); nil when unset.
    Value objectForKey(std::string_view key) const;
    // Sets one attribute (kSecValueData: data, or a text stored as its UTF-8 bytes) and writes
    // the item now. False when the keychain refused the write.
    bool setObjectForKey(const Value& value, std::string_view key);
    // Removes the item from the keychain and empties its data and attributes.
    void resetKeychainItem();

    KeychainItemWrapper(std::string account, std::string service, std::optional<std::string> accessGroup);

private:
    ValueDictionary identity() const;
    void load();
    bool write();

    std::string account_;
    std::string service_;
    std::optional<std::string> accessGroup_;
    ValueDictionary attributes_;  // without the identity keys
    NSData data_;
    bool stored_ = false;
};
