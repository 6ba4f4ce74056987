/*
 * Turns a dictionary into encrypted bytes and back, with a key that lives in the keychain and is
 * cached for the process. seal() obtains or makes the key, archives the record and puts the IV in
 * front of the cipher text; open() undoes these steps in reverse and gives nullopt at the first
 * one that fails.
 */
#include "core/session/KLRecordVault.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/crypto/AuthenticatedCipher.h"
#include "platform/foundation/crypto/SecureRandom.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/services/device/Keychain.h"

namespace {

// The key, read from the keychain once per process.
struct RecordVaultKey : NSObject {
    std::optional<NSData> key;
    bool read = false;
};

ValueDictionary recordVaultKeyQuery() {
    ValueDictionary query;
    query.set(kSecClass, kSecClassGenericPassword);
    query.set(kSecAttrService, KLRecordVault::kKeyService);
    query.set(kSecAttrAccount, KLRecordVault::kKeyAccount);
    return query;
}

// The read flag goes up before the query, so an item that is missing, refused or of the wrong
// length is not looked up again in this process. The key then stays nullopt until
// recordVaultKeyForWriting() fills it in.
std::optional<NSData> recordVaultStoredKey() {
    auto state = platform::Singleton<RecordVaultKey>::shared();
    if (!state->read) {
        state->read = true;
        ValueDictionary query = recordVaultKeyQuery();
        query.set(kSecReturnData, true);
        Value found;
        if (SecItemCopyMatching(query, &found) == errSecSuccess && found.data() &&
            found.data()->length() == platform::kAesGcmKeyLength) {
            state->key = *found.data();
        }
    }
    return state->key;
}

// The key for a write: the stored one, else a new one kept in the keychain first.
std::optional<NSData> recordVaultKeyForWriting() {
    if (auto key = recordVaultStoredKey()) return key;
    auto fresh = platform::secureRandomBytes(platform::kAesGcmKeyLength);
    if (!fresh) {
        platform::log::error("records: no random key could be made; nothing is stored");
        return std::nullopt;
    }
    SecItemDelete(recordVaultKeyQuery());  // a damaged item of the wrong size
    ValueDictionary item = recordVaultKeyQuery();
    item.set(kSecValueData, *fresh);
    if (SecItemAdd(item, nullptr) != errSecSuccess) {
        platform::log::error("records: the keychain refused the record key; nothing is stored");
        return std::nullopt;
    }
    // Cached only once the keychain has accepted it: a record sealed under a key that was not kept
    // could not be opened after a restart. Records sealed under an earlier key stop opening from
    // here on.
    platform::Singleton<RecordVaultKey>::shared()->key = fresh;
    return fresh;
}

}  // namespace

std::optional<NSData> KLRecordVault::seal(const ValueDictionary& record, std::string_view purpose) {
    auto key = recordVaultKeyForWriting();
    if (!key) return std::nullopt;
    auto iv = platform::secureRandomBytes(platform::kAesGcmIvLength);
    if (!iv) {
        platform::log::error("records: no random IV could be made; nothing is stored");
        return std::nullopt;
    }
    NSData archive = NSKeyedArchiver::archivedDataWithRootObject(Value(record));
    if (archive.empty()) return std::nullopt;
    auto sealed = platform::aes256GcmSeal(archive, *key, *iv, NSData::fromString(purpose));
    if (!sealed) return std::nullopt;
    // The layout is the IV, then the cipher text with its tag. GCM does not pad, so an archive of
    // 100 bytes gives 100 bytes plus the IV and tag lengths, and open() splits at kAesGcmIvLength.
    NSData out = *iv;
    out.appendData(*sealed);
    return out;
}

std::optional<ValueDictionary> KLRecordVault::open(const Value& stored, std::string_view purpose) {
    const NSData* bytes = stored.data();
    // This check must come before the ranges below are taken: with fewer bytes than an IV, the
    // unsigned subtraction for the second range would wrap to a huge length.
    if (!bytes || bytes->length() < platform::kAesGcmIvLength + platform::kAesGcmTagLength) return std::nullopt;
    // Reading asks for the stored key only, so opening a record does not create a key or replace
    // the keychain item.
    auto key = recordVaultStoredKey();
    if (!key) return std::nullopt;
    NSData iv = bytes->subdataWithRange(NSMakeRange(0, platform::kAesGcmIvLength));
    NSData sealed = bytes->subdataWithRange(NSMakeRange(platform::kAesGcmIvLength, bytes->length() - platform::kAesGcmIvLength));
    auto archive = platform::aes256GcmOpen(sealed, *key, iv, NSData::fromString(purpose));
    if (!archive) return std::nullopt;
    Value record = NSKeyedUnarchiver::unarchiveObjectWithData(*archive);
    if (!record.dictionary()) return std::nullopt;
    return *record.dictionary();
}
