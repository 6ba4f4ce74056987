#pragma once
// The device's hardware model string.

#include <string>

namespace UIDevice_Hardware {

// The hardware model identifier ("iPhone8,1"), as the system's information query gives it.
std::string hardwareString();

}  // namespace UIDevice_Hardware
