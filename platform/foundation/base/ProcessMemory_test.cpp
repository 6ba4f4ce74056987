#include "platform/foundation/base/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct HeapMappings {
    std::uint64_t bytes = 0;       // the heap's mappings
    std::uint64_t advised = 0;     // of which marked for huge pages ("hg" among the VmFlags)
    std::uint64_t advisedOff = 0;  // of which marked against them ("nh")
    std::uint64_t advisedResident = 0;  // of the marked for huge pages, in memory
};

HeapMappings heapMappings() {
    HeapMappings found;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    std::uint64_t size = 0, resident = 0;
    bool heap = false;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.find('-') != std::string::npos && first.find(':') == std::string::npos) {
            const auto dash = first.find('-');
            size = std::stoull(first.substr(dash + 1), nullptr, 16) - std::stoull(first.substr(0, dash), nullptr, 16);
            heap = line.find("[heap]") != std::string::npos;
            if (heap) found.bytes += size;
        } else if (heap && first == "Rss:") {
            fields >> resident;
            resident *= 1024;
        } else if (heap && first == "VmFlags:") {
            for (std::string flag; fields >> flag;) {
                if (flag == "hg") found.advised += size, found.advisedResident += resident;
                if (flag == "nh") found.advisedOff += size;
            }
        }
    }
    return found;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerAllocates = true;
#else
constexpr bool kSanitizerAllocates = false;
#endif

TEST(ProcessMemoryTest, TheSystemHeapServesWhereNoSanitizerAllocates) {
    EXPECT_EQ(platform::systemHeapServes(), !kSanitizerAllocates);
    if (!platform::systemHeapServes()) {
        EXPECT_LT(heapMappings().bytes, 16ull << 20);
    }
}

// The test program, like the app, set its heap up first thing: a reserve of 112 MiB, of which
// only the part a launch fills is advised for huge pages and the rest against them, so that a
// screen growing the heap later never has the kernel zero 2 MiB at once on the main thread,
// even where the kernel's mode is "always".
TEST(ProcessMemoryTest, OnlyTheHeapsFirstPartIsAdvisedForHugePages) {
    if (!platform::systemHeapServes()) GTEST_SKIP() << "another allocator (a sanitizer's) serves: the system heap is unused";
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) GTEST_SKIP() << "no huge pages here";
    const HeapMappings heap = heapMappings();
    ASSERT_GT(heap.bytes, 96ull << 20);
    // From the first whole huge page of the heap on: one page short of the part at most.
    EXPECT_GT(heap.advised, 30ull << 20);
    EXPECT_LE(heap.advised, 32ull << 20);
    // The reserve's rest: 112 - 32 MiB, less what the heap held before (at most a huge page's
    // alignment and the few blocks made before main).
    EXPECT_GT(heap.advisedOff, 76ull << 20);
    EXPECT_GE(heap.advised + heap.advisedOff, 108ull << 20);
}

// The launch's part faulted in ahead: all of it in memory.
TEST(ProcessMemoryTest, TheLaunchsPartIsFaultedInAhead) {
    if (!platform::systemHeapServes()) GTEST_SKIP() << "another allocator (a sanitizer's) serves: the system heap is unused";
    const std::uint64_t before = heapMappings().advisedResident;
    platform::prefaultLaunchHeap();
    const HeapMappings heap = heapMappings();
    ASSERT_GT(heap.advised, 30ull << 20);
    EXPECT_EQ(heap.advisedResident, heap.advised) << before << " bytes in memory before";
}

}  // namespace
