#pragma once
// The region that holds large pixel buffers (see PixelMemory.h), as a class so that one can be
// made apart from the process's own.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::pixelmemory {

class Region {
public:
    Region() = default;
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    // Unmaps everything: only for a region whose buffers are all freed.
    ~Region();

    // `bytes` rounded up to whole pages; throws std::bad_alloc when the system has no more.
    void* take(std::size_t bytes);
    // Aborts for a block this region did not hand out.
    void give(void* block) noexcept;

    void releaseFree();
    // Faults in the first `bytes` of the largest free extent, where the next buffer that fits
    // no smaller hole is placed (the first part's start, reserved now, before any buffer),
    // without changing any byte: the kernel zeroes fresh pages then, on the calling thread.
    // Nothing where the system cannot populate ahead.
    void prefault(std::size_t bytes);
    std::size_t liveBytes();
    std::size_t freeBytes();
    std::size_t residentFreeBytes();

private:
    struct Held {
        std::size_t bytes;
        bool ownMapping;
    };
    // Maps one more part and adds it whole to the free extents; false when the system refuses.
    bool addPart();
    void addFree(std::uintptr_t address, std::size_t length);
    void removeFree(std::uintptr_t address, std::size_t length);

    std::mutex mutex_;
    // Free extents, by address (to merge neighbours) and by size then address (to pick the
    // smallest that fits, the lowest of equal ones).
    std::map<std::uintptr_t, std::size_t> byAddress_;
    std::set<std::pair<std::size_t, std::uintptr_t>> bySize_;
    std::unordered_map<std::uintptr_t, Held> held_;
    std::vector<std::uintptr_t> parts_;
    std::size_t liveBytes_ = 0;
    std::size_t freeBytes_ = 0;
};

}  // namespace platform::pixelmemory
