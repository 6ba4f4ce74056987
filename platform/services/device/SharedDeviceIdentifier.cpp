/*
 * Keeps one identifier text in a file of the device area: a read returns the stored text or makes
 * and stores a new one, and both public calls hold the same mutex throughout.
 */
#include "platform/services/device/SharedDeviceIdentifier.h"

#include <mutex>

#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/NSUUID.h"

namespace {

constexpr const char* kPasteboardName = "org.shared.device-identifier";

// Allocated once and not deleted, so the mutex remains usable while static objects are destroyed
// at exit.
std::mutex& slotMutex() {
    static auto* m = new std::mutex();
    return *m;
}

std::string slotPath() {
    std::string folder = platform::deviceAreaDirectory("pasteboards");
    return folder.empty() ? std::string() : NSPath::stringByAppendingPathComponent(folder, kPasteboardName);
}

// Callers already hold the mutex, so this must not lock it. With no folder the path is empty and
// nothing is written.
void store(const std::string& value) {
    std::string path = slotPath();
    if (!path.empty()) platform::writeFile(path, NSData::fromString(value), true);
}

}  // namespace

std::string SharedDeviceIdentifier::value() {
    std::lock_guard lock(slotMutex());
    std::string path = slotPath();
    if (!path.empty()) {
        // An empty file counts as no identifier and leads to a new one.
        if (auto data = platform::readFile(path); data && !data->empty()) return data->string();
    }
    // 40 hex digits derived from a fresh random UUID.
    std::string seed = NSUUID::UUID()->UUIDString();
    // HMAC-SHA1 gives 20 bytes, hence 40 hex digits.
    NSData digest = platform::hmacSha1(seed, "device-identifier");
    std::string made = platform::hexString(digest);
    store(made);
    return made;
}

void SharedDeviceIdentifier::setValue(const std::string& value) {
    std::lock_guard lock(slotMutex());
    store(value);
}
