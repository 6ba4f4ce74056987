#include "platform/foundation/runloop/Clock.h"

#include <chrono>

namespace platform {

double Clock::wallTime() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double Clock::monotonicTime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool Clock::isVirtual() {
    return false;
}

}  // namespace platform
