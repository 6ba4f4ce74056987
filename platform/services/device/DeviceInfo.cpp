/*
 * Answers questions about the device from the run's settings, read anew on each call so that a
 * changed profile shows at once. The query by name also supports the usual two steps, first asking
 * for the size and then for the text.
 */
#include "platform/services/device/DeviceInfo.h"

#include <cerrno>
#include <cstring>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/text/NSString.h"

int sysctlbyname(const char* name, void* oldp, std::size_t* oldlenp, const void* newp, std::size_t newlen) {
    if (!name || std::strcmp(name, "hw.machine") != 0) {
        errno = ENOENT;
        return -1;
    }
    if (newp || newlen) {
        errno = EPERM;
        return -1;
    }
    const std::string value = platform::device::machine();
    // One more than the text for its terminating zero: "iPhone7,2" has 9 characters and needs 10
    // bytes.
    const std::size_t needed = value.size() + 1;
    if (!oldp) {
        if (oldlenp) *oldlenp = needed;
        return 0;
    }
    // Nothing is copied in part; the caller learns the needed size and can try again with a larger
    // buffer.
    if (!oldlenp || *oldlenp < needed) {
        if (oldlenp) *oldlenp = needed;
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldp, value.c_str(), needed);
    *oldlenp = needed;
    return 0;
}

namespace platform::device {

std::string machine() {
    return settings().deviceMachine;
}
std::string model() {
    return settings().deviceModel;
}
std::string name() {
    return settings().deviceName;
}
std::string systemName() {
    return settings().systemName;
}
std::string systemVersion() {
    return settings().systemVersion;
}
double systemVersionNumber() {
    return NSString::doubleValue(systemVersion());
}
double screenWidth() {
    return settings().screenWidth;
}
double screenHeight() {
    return settings().screenHeight;
}
double screenScale() {
    return settings().screenScale;
}

}  // namespace platform::device
