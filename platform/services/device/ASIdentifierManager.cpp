/*
 * Keeps the advertising identifier and the tracking choice as two small text files in the device
 * area, with the current identifier also cached in memory. Reads and changes of either take one
 * mutex, so the file and the cache move together. A read tries the cache, then the file, and makes
 * a new identifier only when both fail. The availability switch stands apart and decides whether
 * the shared manager is handed out.
 */
#include "platform/services/device/ASIdentifierManager.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/NSData.h"

namespace {

// Availability and tracking are test switches of the run, not device state.
struct AdvertisingSwitches : NSObject {
    // Atomic because it is read and set without the file mutex.
    std::atomic<bool> available{true};
    // The identifier read last (the file is read again after a change through this API).
    std::shared_ptr<NSUUID> cached;
};

std::shared_ptr<AdvertisingSwitches> switches() {
    return platform::Singleton<AdvertisingSwitches>::shared();
}

// Allocated once and never freed, so it stays usable while other statics are destroyed at exit.
std::mutex& fileMutex() {
    static auto* m = new std::mutex();
    return *m;
}

// An empty path means there is no device area; writeText() then does nothing and readText() finds
// no value.
std::string fileNamed(const char* name) {
    std::string folder = platform::deviceAreaDirectory("adsupport");
    return folder.empty() ? std::string() : NSPath::stringByAppendingPathComponent(folder, name);
}

void writeText(const char* name, const std::string& text) {
    std::string path = fileNamed(name);
    if (!path.empty()) platform::writeFileFlushingLater(path, NSData::fromString(text));
}

std::optional<std::string> readText(const char* name) {
    std::string path = fileNamed(name);
    if (path.empty()) return std::nullopt;
    auto data = platform::readFile(path);
    if (!data) return std::nullopt;
    return data->string();
}

}  // namespace

std::shared_ptr<ASIdentifierManager> ASIdentifierManager::sharedManager() {
    if (!platform::advertising::isFrameworkAvailable()) return nullptr;
    return platform::Singleton<ASIdentifierManager>::shared();
}

std::shared_ptr<NSUUID> ASIdentifierManager::advertisingIdentifier() const {
    std::lock_guard lock(fileMutex());
    auto s = switches();
    if (s->cached) return s->cached;
    std::shared_ptr<NSUUID> uuid;
    // Text that does not parse leaves uuid null, so a damaged file is replaced just like an absent
    // one.
    if (auto text = readText("identifier")) uuid = NSUUID::initWithUUIDString(*text);
    if (!uuid) {
        uuid = NSUUID::UUID();
        writeText("identifier", uuid->UUIDString());
    }
    // Without a device area nothing was written, and this cache alone keeps later answers the
    // same.
    s->cached = uuid;
    return uuid;
}

bool ASIdentifierManager::isAdvertisingTrackingEnabled() const {
    std::lock_guard lock(fileMutex());
    auto text = readText("tracking");
    // Tracking counts as on unless the file holds exactly "0", so an absent file means enabled.
    return !text || *text != "0";
}

namespace platform::advertising {

bool setIdentifier(const std::string& uuidText) {
    // Parsed before anything is touched: bad text leaves both file and cache as they were.
    auto uuid = NSUUID::initWithUUIDString(uuidText);
    if (!uuid) return false;
    std::lock_guard lock(fileMutex());
    writeText("identifier", uuid->UUIDString());
    switches()->cached = uuid;
    return true;
}

void resetIdentifier() {
    std::lock_guard lock(fileMutex());
    auto uuid = NSUUID::UUID();
    writeText("identifier", uuid->UUIDString());
    // The cache must be replaced too, since advertisingIdentifier() looks there before the file.
    switches()->cached = uuid;
}

void setTrackingEnabled(bool enabled) {
    std::lock_guard lock(fileMutex());
    writeText("tracking", enabled ? "1" : "0");
}

void setFrameworkAvailable(bool available) {
    switches()->available = available;
}

bool isFrameworkAvailable() {
    return switches()->available;
}

}  // namespace platform::advertising
