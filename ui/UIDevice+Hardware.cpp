/*
 * Asks sysctl for the machine name in two calls, first for its length and then for its bytes.
 */
#include "ui/UIDevice+Hardware.h"

#include <vector>

#include "platform/services/device/DeviceInfo.h"

namespace UIDevice_Hardware {

std::string hardwareString() {
    std::size_t size = 0;
    if (sysctlbyname("hw.machine", nullptr, &size, nullptr, 0) != 0 || size == 0) return {};
    std::vector<char> value(size);
    // A failure of either call gives an empty string.
    if (sysctlbyname("hw.machine", value.data(), &size, nullptr, 0) != 0) return {};
    return std::string(value.data());
}

}  // namespace UIDevice_Hardware
