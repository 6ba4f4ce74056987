#pragma once
// Generic-password keychain items, kept where a phone keeps them: outside the app's sandbox, in
// the device area, so that they survive a reinstall (the sandbox wiped) and go with a device
// reset (the device area wiped). One owner-only (0600) property-list file holds every item; a
// file that cannot be read as a list of items is kept aside as "<file>.corrupt" and the
// keychain starts empty (errSecDecode only when it cannot be moved aside).
//
// Queries are dictionaries of the keys below. An item is identified by class, account, service
// and access group; a query matches the items that have every attribute it names (a query
// without an access group matches any group).

#include <cstdint>

#include "platform/foundation/values/Value.h"

using OSStatus = std::int32_t;
enum : OSStatus {
    errSecSuccess = 0,
    errSecUnimplemented = -4,
    errSecParam = -50,
    errSecIO = -36,
    errSecDuplicateItem = -25299,
    errSecItemNotFound = -25300,
    errSecDecode = -26275,
};

// Keys of item attributes and of queries.
inline constexpr const char* kSecClass = "class";
inline constexpr const char* kSecClassGenericPassword = "genp";
inline constexpr const char* kSecAttrAccount = "acct";
inline constexpr const char* kSecAttrService = "svce";
inline constexpr const char* kSecAttrAccessGroup = "agrp";
inline constexpr const char* kSecAttrLabel = "labl";
inline constexpr const char* kSecAttrDescription = "desc";
inline constexpr const char* kSecAttrGeneric = "gena";
inline constexpr const char* kSecAttrAccessible = "pdmn";
inline constexpr const char* kSecValueData = "v_Data";
inline constexpr const char* kSecReturnData = "r_Data";
inline constexpr const char* kSecReturnAttributes = "r_Attributes";
inline constexpr const char* kSecMatchLimit = "m_Limit";
inline constexpr const char* kSecMatchLimitOne = "m_LimitOne";
inline constexpr const char* kSecMatchLimitAll = "m_LimitAll";

// Adds an item (class, attributes and optionally kSecValueData). errSecDuplicateItem when an
// item with the same identity exists. `result` (may be null) gets what the return keys ask for.
OSStatus SecItemAdd(const ValueDictionary& attributes, Value* result);
// The first matching item (kSecMatchLimitAll: every one, as an array): its data with
// kSecReturnData, its attributes (with kSecValueData when data is asked too) with
// kSecReturnAttributes. errSecItemNotFound when nothing matches.
OSStatus SecItemCopyMatching(const ValueDictionary& query, Value* result);
// Changes the attributes (and data) of every matching item.
OSStatus SecItemUpdate(const ValueDictionary& query, const ValueDictionary& attributesToUpdate);
// Removes every matching item.
OSStatus SecItemDelete(const ValueDictionary& query);

namespace platform {
// The file that holds the items (in the device area).
std::string keychainFilePath();
}  // namespace platform
