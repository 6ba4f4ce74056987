#pragma once
// Threads as the app sees them: which one is the main thread, and one-off background work.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"

class NSThread : public NSObject {
public:
    // True on the main thread, except while a background block runs there deterministically
    // (tests), so code that checks its thread sees what it would see in the app.
    static bool isMainThread();
    // Sends the selector to the target on the background executor (a pooled thread in the app,
    // deterministic under the virtual clock).
    static void detachNewThreadSelector(SEL selector, const std::shared_ptr<NSObject>& target, Value argument);
};

namespace platform {

// The thread that started the process (or the one markMainThread named).
bool isMainSystemThread();
// For hosts that run the main loop on another thread than the one that started the process.
void markMainThread();
// Logs a misuse off the main thread; stops debug builds there.
void assertMainThread(const char* what = nullptr);

}  // namespace platform
