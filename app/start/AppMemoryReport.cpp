// The script hook "app.memory": one line of what the process holds, for long runs that must tell
// a cache filling to its cap from a leak. The heap as the allocator sees it (in use, free in its
// arenas, mapped on its own), SQLite's own heap (its page caches), and the caches that drawing
// keeps between frames.

#include <malloc.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/graphics/BlurCache.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/DecodedPictureBudget.h"
#include "platform/graphics/PixelMemory.h"

namespace {

std::string kib(std::size_t bytes) { return std::to_string(bytes / 1024); }

platform::DriverCommandResult memoryReport(const std::vector<std::string>&) {
    const struct mallinfo2 heap = ::mallinfo2();
    const auto scaled = platform::scaledImageCacheStats();
    const auto blurs = platform::blurCacheStats();
    return platform::DriverCommandResult::done(
        "memory: heap_in_use_kib=" + kib(heap.uordblks + heap.hblkhd) + " heap_free_kib=" + kib(heap.fordblks) +
        " heap_mapped_kib=" + kib(heap.hblkhd) + " sqlite_kib=" + kib(static_cast<std::size_t>(sqlite3_memory_used())) +
        " pixels_live_kib=" + kib(platform::pixelmemory::liveBytes()) + " pixels_free_kib=" + kib(platform::pixelmemory::freeBytes()) +
        " decoded_pictures_kib=" + kib(platform::DecodedPictureBudget::shared()->totalCost()) + " scaled_images_kib=" + kib(scaled.bytes) +
        " blurs_kib=" + kib(blurs.bytes));
}

[[maybe_unused]] const bool kMemoryReportHook = platform::registerBootHook("MemoryReport.driverHook", 0, [] {
    platform::registerDriverCommand("app.memory", "app.memory", memoryReport);
});

}  // namespace
