/*
 * Runs each warm-up's work at most once per process, unless the process is already exiting. A
 * started flag per warm-up and one exit flag decide this: warmUp claims the first with an atomic
 * exchange, registers markExiting as an exit handler, then queues a block that reads the exit flag
 * just before it would call the work.
 */
#include "platform/foundation/runloop/WarmUp.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <utility>

#include "platform/foundation/runloop/Dispatch.h"

namespace platform {

namespace {

std::array<std::atomic<bool>, kWarmUpCount> g_started{};
std::atomic<bool> g_exiting{false};

void markExiting() { g_exiting.store(true); }

}  // namespace

std::string_view warmUpName(WarmUp which) {
    switch (which) {
        case WarmUp::CommonFaces: return "CommonFaces";
        case WarmUp::LaunchHeap: return "LaunchHeap";
        case WarmUp::SigningTimeStamp: return "SigningTimeStamp";
        case WarmUp::CipherLibrary: return "CipherLibrary";
        case WarmUp::ChatRowPictures: return "ChatRowPictures";
        case WarmUp::ChatPagePixels: return "ChatPagePixels";
        case WarmUp::ChatTextGlyphs: return "ChatTextGlyphs";
    }
    return "?";
}

bool warmUp(WarmUp which, std::function<void()> work) {
    const auto index = static_cast<std::size_t>(which);
    // The exchange returns the old value, so of two threads asking at once exactly one sees false
    // and goes on. The range test must come first, as it guards the index.
    if (index >= g_started.size() || g_started[index].exchange(true)) return false;
    // Exit handlers run last-registered first: one registered now runs before the destructors
    // of everything made before this call, which is what the work would touch.
    std::atexit(markExiting);
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [work = std::move(work)] {
        if (!g_exiting.load() && work) work();
    });
    return true;
}

bool warmUpStarted(WarmUp which) {
    const auto index = static_cast<std::size_t>(which);
    return index < g_started.size() && g_started[index].load();
}

void resetWarmUpsForTesting() {
    for (auto& started : g_started) started.store(false);
}

}  // namespace platform
