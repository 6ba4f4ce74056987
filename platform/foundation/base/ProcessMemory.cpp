#include "platform/foundation/base/ProcessMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kHeapStep = 16 * 1024 * 1024;      // under the mapping threshold below
constexpr std::size_t kHeapReserve = 96 * 1024 * 1024;
constexpr std::uintptr_t kLaunchHeap = 32 * 1024 * 1024;  // what a launch fills, and some

bool g_heapReserved = false;
// The part advised for huge pages.
std::uintptr_t g_launchBegin = 0, g_launchEnd = 0;

// The heap grows once by a large step, and the kernel is asked to back its first part with huge
// pages where it allows them: a launch first-touches some 20 MB (screens, images, the PNG), and
// one fault per 2 MiB instead of per 4 KiB is most of what it costs under a hypervisor. The rest
// of the reserve is advised against them, which holds even where the kernel's mode is "always":
// a screen that grows the heap later would otherwise wait for the kernel to zero a whole huge
// page on the main thread. Only address space is reserved; pages are still taken as they are
// touched.
void adviseHugeHeap() {
    auto* before = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1)) return;
    mallopt(M_TOP_PAD, static_cast<int>(kHeapReserve));
    // Volatile: the compiler would otherwise drop an allocation that is freed unused.
    void* volatile step = std::malloc(kHeapStep);
    auto* after = static_cast<char*>(sbrk(0));
    std::free(step);
    mallopt(M_TOP_PAD, 1024 * 1024);
    // The block was mapped apart, or another allocator serves and the system heap never grew.
    if (after == reinterpret_cast<char*>(-1) || after <= before) return;
    g_heapReserved = true;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(after) & ~(page - 1);
    const std::uintptr_t end = std::min(top & ~(kHugePage - 1), begin + kLaunchHeap);
    if (end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0)
        g_launchBegin = begin, g_launchEnd = end;
    if (top > end) madvise(reinterpret_cast<void*>(end), top - end, MADV_NOHUGEPAGE);
}

}  // namespace

void keepFreedMemory() {
    // The largest threshold glibc takes; only larger blocks get mappings of their own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    adviseHugeHeap();
}

void returnFreedMemory() { malloc_trim(kHeapReserve); }

bool systemHeapServes() { return g_heapReserved; }

void prefaultLaunchHeap() {
    // Pages the launch has touched are left as they are; the allocator may hand out the rest
    // meanwhile: populating never changes what a page holds.
    if (g_launchEnd > g_launchBegin)
        madvise(reinterpret_cast<void*>(g_launchBegin), g_launchEnd - g_launchBegin, MADV_POPULATE_WRITE);
}

}  // namespace platform
