#include "platform/foundation/base/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct HeapMappings {
    std::uint64_t bytes = 0;    // the heap's mappings
    std::uint64_t advised = 0;  // of which marked for huge pages ("hg" among the VmFlags)
};

HeapMappings heapMappings() {
    HeapMappings found;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    std::uint64_t size = 0;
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
        } else if (heap && first == "VmFlags:") {
            for (std::string flag; fields >> flag;)
                if (flag == "hg") found.advised += size;
        }
    }
    return found;
}

// The test program, like the app, set its heap up first thing: a large reserve, of which only
// the part a launch fills is advised for huge pages, so that a screen growing the heap later
// never has the kernel zero 2 MiB at once on the main thread.
TEST(ProcessMemoryTest, OnlyTheHeapsFirstPartIsAdvisedForHugePages) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) GTEST_SKIP() << "no huge pages here";
    const HeapMappings heap = heapMappings();
    ASSERT_GT(heap.bytes, 96ull << 20);
    // From the first whole huge page of the heap on: one page short of the part at most.
    EXPECT_GT(heap.advised, 30ull << 20);
    EXPECT_LE(heap.advised, 32ull << 20);
}

}  // namespace
