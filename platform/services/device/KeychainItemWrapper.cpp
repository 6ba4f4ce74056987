/*
 * Mirrors one keychain item in memory: opening reads the item into data_ and attributes_, later
 * reads are answered from those copies, and an accepted change sends the whole copy back. stored_
 * remembers whether the item is believed to exist and so decides between an update and an add. The
 * copy is not refreshed after opening, so a change made through another wrapper stays unseen here,
 * and the next write puts this wrapper's own values over it.
 */
#include "platform/services/device/KeychainItemWrapper.h"

#include "platform/foundation/logging/Log.h"

std::shared_ptr<KeychainItemWrapper> KeychainItemWrapper::initWithAccount(std::string account, std::string service,
                                                                          std::optional<std::string> accessGroup) {
    auto item = alloc<KeychainItemWrapper>(std::move(account), std::move(service), std::move(accessGroup));
    item->load();
    return item;
}

KeychainItemWrapper::KeychainItemWrapper(std::string account, std::string service,
                                         std::optional<std::string> accessGroup)
    : account_(std::move(account)), service_(std::move(service)), accessGroup_(std::move(accessGroup)) {}

ValueDictionary KeychainItemWrapper::identity() const {
    ValueDictionary query{{kSecClass, kSecClassGenericPassword},
                          {kSecAttrAccount, account_},
                          {kSecAttrService, service_}};
    if (accessGroup_) query.set(kSecAttrAccessGroup, *accessGroup_);
    return query;
}

void KeychainItemWrapper::load() {
    ValueDictionary query = identity();
    query.set(kSecReturnAttributes, true);
    query.set(kSecReturnData, true);
    query.set(kSecMatchLimit, kSecMatchLimitOne);
    Value found;
    // A status other than success, not just a missing item, counts as not stored, so the next
    // write() tries an add.
    stored_ = SecItemCopyMatching(query, &found) == errSecSuccess;
    attributes_.clear();
    data_ = NSData();
    if (!stored_ || !found.dictionary()) return;
    for (const auto& [key, value] : *found.dictionary()) {
        // The identity keys stay out of attributes_ because write() passes that dictionary whole
        // as the changes of an update; objectForKey() answers them from the members instead.
        if (key == kSecValueData) {
            if (value.data()) data_ = *value.data();
        } else if (key != kSecClass && key != kSecAttrAccount && key != kSecAttrService && key != kSecAttrAccessGroup) {
            attributes_.set(key, value);
        }
    }
}

Value KeychainItemWrapper::objectForKey(std::string_view key) const {
    if (key == kSecValueData) return Value(data_);
    if (key == kSecAttrAccount) return Value(account_);
    if (key == kSecAttrService) return Value(service_);
    if (key == kSecAttrAccessGroup) return accessGroup_ ? Value(*accessGroup_) : Value();
    return attributes_[key];
}

bool KeychainItemWrapper::setObjectForKey(const Value& value, std::string_view key) {
    if (key == kSecClass || key == kSecAttrAccount || key == kSecAttrService || key == kSecAttrAccessGroup) {
        platform::log::warn("keychain item: the identity attribute {} cannot change", key);
        return false;
    }
    if (key == kSecValueData) {
        if (value.data()) data_ = *value.data();
        else if (value.string()) data_ = NSData::fromString(*value.string());
        else data_ = NSData();
    } else {
        attributes_.set(key, value);
    }
    // The copy has already changed here, so after a refused write objectForKey() returns the new
    // value and the next write sends it again.
    return write();
}

bool KeychainItemWrapper::write() {
    ValueDictionary changes = attributes_;
    changes.set(kSecValueData, data_);
    OSStatus status = errSecSuccess;
    if (stored_) {
        status = SecItemUpdate(identity(), changes);
        if (status == errSecItemNotFound) stored_ = false;  // removed behind our back: add it again
    }
    // Not an else: an update that found nothing falls through to the add in the same call, which
    // then carries identity, attributes and data together.
    if (!stored_) {
        ValueDictionary item = identity();
        for (const auto& [key, value] : changes) item.set(key, value);
        status = SecItemAdd(item, nullptr);
        stored_ = status == errSecSuccess;
    }
    if (status != errSecSuccess) platform::log::warn("keychain item: write failed with {}", status);
    return status == errSecSuccess;
}

void KeychainItemWrapper::resetKeychainItem() {
    // The delete's status is dropped, as a missing item is fine here. The identity stays, so a
    // later set adds the item afresh.
    SecItemDelete(identity());
    stored_ = false;
    attributes_.clear();
    data_ = NSData();
}
