/*
 * Implements the generic-password keychain on one property-list file. Each operation checks its
 * arguments, takes the mutex, loads the whole list, works on that copy in memory and, if it
 * changed something, writes the whole list back. Nothing is cached between calls, so a wiped
 * device area takes effect on the next call. Two comparisons do the work: identity decides whether
 * two items are the same one, while matching tests an item against whatever attributes a query
 * names.
 */
#include "platform/services/device/Keychain.h"

#include <mutex>
#include <string>

#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/storage/Sandbox.h"

namespace {

// Held from load to store. Two calls that overlapped would each write back their own list, and the
// later one would drop the other's change. It guards only callers within this process.
std::mutex& keychainMutex() {
    static auto* m = new std::mutex();
    return *m;
}

// These keys steer a call; they are neither stored with an item nor compared when matching.
bool isQueryKey(const std::string& key) {
    return key == kSecReturnData || key == kSecReturnAttributes || key == kSecMatchLimit;
}

// The identity of an item: the attributes that make two items the same item.
constexpr const char* kIdentityKeys[] = {kSecClass, kSecAttrAccount, kSecAttrService, kSecAttrAccessGroup};

// An absent attribute and one that is not a string both read as empty, so an item without an
// access group has the same identity as one whose group is "".
std::string stringAttribute(const ValueDictionary& item, const char* key) {
    const Value& v = item[key];
    return v.string() ? *v.string() : std::string();
}

// Other attributes do not count: two items with equal class, account, service and group but
// different labels are still the same item.
bool sameIdentity(const ValueDictionary& a, const ValueDictionary& b) {
    for (const char* key : kIdentityKeys) {
        if (stringAttribute(a, key) != stringAttribute(b, key)) return false;
    }
    return true;
}

// The data is left out, so an item cannot be searched for by its secret. A query that names just
// the class matches each item of that class.
bool matches(const ValueDictionary& item, const ValueDictionary& query) {
    for (const auto& [key, value] : query) {
        if (isQueryKey(key) || key == kSecValueData) continue;
        if (!(item[key] == value)) return false;
    }
    return true;
}

// The items; nullopt when there is no device area, or when the file is damaged and could not
// be moved aside. A damaged file (cut short, zeroed, overwritten) would otherwise fail every
// call for good, and with it every login and the per-install sealing key: it is kept aside as
// "<file>.corrupt" and the keychain starts empty.
std::optional<ValueArray> loadItems() {
    std::string path = platform::keychainFilePath();
    if (path.empty()) return std::nullopt;
    auto data = platform::readFile(path);
    if (!data) return ValueArray{};  // no keychain yet
    Value plist = NSPropertyListSerialization::propertyListWithData(*data);
    // A list that parses but is not an array is treated as damaged too.
    if (const ValueArray* items = plist.array()) return *items;
    if (!platform::setAsideDamagedFile(path, "keychain")) return std::nullopt;
    return ValueArray{};
}

// False when there is no device area, when the list cannot be serialized or when the write fails;
// callers report each of these as errSecIO.
bool storeItems(const ValueArray& items) {
    std::string path = platform::keychainFilePath();
    if (path.empty()) return false;
    auto data = NSPropertyListSerialization::dataWithPropertyList(Value(items), NSPropertyListBinaryFormat_v1_0);
    return data && platform::writeFileFlushingLater(path, *data, nullptr, 0600);
}

bool isGenericPassword(const ValueDictionary& query) {
    const Value& cls = query[kSecClass];
    return cls.string() && *cls.string() == kSecClassGenericPassword;
}

// Attributes take precedence: when both are asked for, the data comes inside the dictionary. With
// data alone an item that has none yields empty data, and with neither key the result is nil.
Value resultOf(const ValueDictionary& item, const ValueDictionary& query) {
    bool wantData = query[kSecReturnData].boolValue();
    bool wantAttributes = query[kSecReturnAttributes].boolValue();
    if (wantAttributes) {
        ValueDictionary attributes;
        for (const auto& [key, value] : item) {
            if (key == kSecValueData && !wantData) continue;
            attributes.set(key, value);
        }
        return Value(std::move(attributes));
    }
    if (wantData) {
        const Value& data = item[kSecValueData];
        return data.data() ? data : Value(NSData());
    }
    return Value();
}

}  // namespace

namespace platform {

std::string keychainFilePath() {
    std::string folder = deviceAreaDirectory("keychain");
    if (folder.empty()) return {};
    return NSPath::stringByAppendingPathComponent(folder, "keychain.plist");
}

}  // namespace platform

OSStatus SecItemAdd(const ValueDictionary& attributes, Value* result) {
    if (!isGenericPassword(attributes)) return errSecUnimplemented;
    const Value& data = attributes[kSecValueData];
    // Data may be left out, but a value of another type is refused before the file is touched.
    if (!data.isNil() && !data.data()) return errSecParam;
    std::lock_guard lock(keychainMutex());
    auto items = loadItems();
    if (!items) return errSecDecode;
    ValueDictionary item;
    for (const auto& [key, value] : attributes) {
        if (!isQueryKey(key)) item.set(key, value);
    }
    for (const Value& existing : *items) {
        if (const ValueDictionary* other = existing.dictionary(); other && sameIdentity(*other, item)) {
            return errSecDuplicateItem;
        }
    }
    items->push_back(Value(item));
    // The result is filled in only after the write has succeeded, so a failed add leaves it alone.
    if (!storeItems(*items)) return errSecIO;
    if (result) *result = resultOf(item, attributes);
    return errSecSuccess;
}

OSStatus SecItemCopyMatching(const ValueDictionary& query, Value* result) {
    if (!isGenericPassword(query)) return errSecUnimplemented;
    std::lock_guard lock(keychainMutex());
    auto items = loadItems();
    if (!items) return errSecDecode;
    const Value& limit = query[kSecMatchLimit];
    // Any other limit, or none, means the first match only.
    bool all = limit.string() && *limit.string() == kSecMatchLimitAll;
    ValueArray found;
    for (const Value& entry : *items) {
        const ValueDictionary* item = entry.dictionary();
        if (!item || !matches(*item, query)) continue;
        // Without return keys a nil value is added, so the list is still not empty and the call
        // can serve as a plain test for existence.
        found.push_back(resultOf(*item, query));
        if (!all) break;
    }
    // Asking for all items also ends here when nothing matches; the caller gets no empty array.
    if (found.empty()) return errSecItemNotFound;
    if (result) *result = all ? Value(std::move(found)) : found.front();
    return errSecSuccess;
}

OSStatus SecItemUpdate(const ValueDictionary& query, const ValueDictionary& attributesToUpdate) {
    if (!isGenericPassword(query)) return errSecUnimplemented;
    const Value& data = attributesToUpdate[kSecValueData];
    if (!data.isNil() && !data.data()) return errSecParam;
    std::lock_guard lock(keychainMutex());
    auto items = loadItems();
    if (!items) return errSecDecode;
    bool any = false;
    for (Value& entry : *items) {
        ValueDictionary* item = entry.dictionary();
        if (!item || !matches(*item, query)) continue;
        // Changes are made on a copy, so the check for a twin runs before the item itself is
        // altered.
        ValueDictionary updated = *item;
        for (const auto& [key, value] : attributesToUpdate) {
            // The class is skipped, so an update cannot move an item out of its class.
            if (!isQueryKey(key) && key != kSecClass) updated.set(key, value);
        }
        // An update may not turn one item into the twin of another.
        for (const Value& other : *items) {
            const ValueDictionary* o = other.dictionary();
            // Returns before anything is stored, which also discards items already changed in this
            // loop. If a query matches accounts "a" and "b" of one service and sets the account to
            // "c", the first becomes "c" in memory, the second then clashes with it, and the file
            // keeps "a" and "b".
            if (o && o != item && sameIdentity(*o, updated)) return errSecDuplicateItem;
        }
        *item = std::move(updated);
        any = true;
    }
    if (!any) return errSecItemNotFound;
    return storeItems(*items) ? errSecSuccess : errSecIO;
}

OSStatus SecItemDelete(const ValueDictionary& query) {
    if (!isGenericPassword(query)) return errSecUnimplemented;
    std::lock_guard lock(keychainMutex());
    auto items = loadItems();
    if (!items) return errSecDecode;
    // Entries that are not dictionaries never match and are written back unchanged.
    auto removed = std::erase_if(*items, [&](const Value& entry) {
        const ValueDictionary* item = entry.dictionary();
        return item && matches(*item, query);
    });
    // With nothing removed the file is not rewritten.
    if (removed == 0) return errSecItemNotFound;
    return storeItems(*items) ? errSecSuccess : errSecIO;
}
