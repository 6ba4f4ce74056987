#pragma once
// How the session and the user's record are kept on the device: a keyed archive of the
// dictionary, encrypted with AES-256-GCM under a random key of this installation (a keychain
// item, made on the first write) with a fresh random IV in front of every write. The purpose
// (the defaults key the record is stored under) is bound to the cipher text, so one record
// cannot be passed off as another.
//
// A record that does not open (no key any more after a device reset, another key, changed or
// cut bytes, no archive of a dictionary inside) counts as absent.

#include <optional>
#include <string_view>

#include "platform/foundation/values/Value.h"

namespace KLRecordVault {

// The stored bytes, or nullopt when no key or random IV can be had (logged; nothing weaker is
// used instead).
std::optional<NSData> seal(const ValueDictionary& record, std::string_view purpose);
// The record, or nullopt.
std::optional<ValueDictionary> open(const Value& stored, std::string_view purpose);

// The keychain item that holds the key.
inline constexpr const char* kKeyService = "com.kelorusomi.records";
inline constexpr const char* kKeyAccount = "record-key";

}  // namespace KLRecordVault
