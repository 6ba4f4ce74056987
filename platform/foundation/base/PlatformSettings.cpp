#include "platform/foundation/base/PlatformSettings.h"

namespace platform {

PlatformSettings& settings() {
    static PlatformSettings s;
    return s;
}

void resetSettings() {
    settings() = PlatformSettings{};
}

}  // namespace platform
