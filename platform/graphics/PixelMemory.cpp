#include "platform/graphics/PixelMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/graphics/PixelRegion.h"

namespace platform::pixelmemory {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// The region grows by parts of this size; only the pages touched take memory.
constexpr std::size_t kPartBytes = 64 * 1024 * 1024;

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// A mapping of `bytes` (a multiple of the huge page) that starts on a huge page, advised to be
// backed by huge pages; nullptr when the system refuses it.
void* mapAligned(std::size_t bytes) {
    const std::size_t span = bytes + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Never destroyed: buffers may be freed by objects that outlive static destruction.
Region& shared() {
    static auto* region = new Region;
    return *region;
}

}  // namespace

Region::~Region() {
    for (const auto& [address, held] : held_) munmap(reinterpret_cast<void*>(address), held.bytes);
    for (std::uintptr_t part : parts_) munmap(reinterpret_cast<void*>(part), kPartBytes);
}

void* Region::take(std::size_t bytes) {
    const std::size_t size = roundUp(bytes, kPage);
    if (size > kOwnMappingBytes) {
        const std::size_t mapped = roundUp(size, kHugePage);
        void* block = mapAligned(mapped);
        if (!block) throw std::bad_alloc();
        std::lock_guard lock(mutex_);
        held_.emplace(reinterpret_cast<std::uintptr_t>(block), Held{mapped, true});
        liveBytes_ += mapped;
        return block;
    }
    std::lock_guard lock(mutex_);
    auto fit = bySize_.lower_bound({size, 0});
    if (fit == bySize_.end()) {
        if (!addPart()) throw std::bad_alloc();
        fit = bySize_.lower_bound({size, 0});
    }
    const auto [length, address] = *fit;
    removeFree(address, length);
    if (length > size) addFree(address + size, length - size);
    held_.emplace(address, Held{size, false});
    liveBytes_ += size;
    return reinterpret_cast<void*>(address);
}

void Region::give(void* block) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    std::unique_lock lock(mutex_);
    const auto it = held_.find(address);
    if (it == held_.end()) std::abort();  // not a buffer of this region: freeing it would corrupt memory
    const Held held = it->second;
    held_.erase(it);
    liveBytes_ -= held.bytes;
    if (held.ownMapping) {
        lock.unlock();
        munmap(block, held.bytes);
        return;
    }
    // Merged with the free extents on either side (parts that happen to lie side by side
    // merge too: both stay mapped for the life of the region).
    std::uintptr_t start = address;
    std::size_t length = held.bytes;
    const auto next = byAddress_.find(address + length);
    if (next != byAddress_.end()) {
        const auto [a, l] = *next;
        removeFree(a, l);
        length += l;
    }
    const auto after = byAddress_.lower_bound(address);
    if (after != byAddress_.begin()) {
        const auto before = std::prev(after);
        if (before->first + before->second == address) {
            const auto [a, l] = *before;
            removeFree(a, l);
            start = a;
            length += l;
        }
    }
    addFree(start, length);
}

void Region::releaseFree() {
    std::lock_guard lock(mutex_);
    for (const auto& [address, length] : byAddress_) madvise(reinterpret_cast<void*>(address), length, MADV_DONTNEED);
}

void Region::prefault(std::size_t bytes) {
    std::uintptr_t start = 0;
    std::size_t length = 0;
    {
        std::lock_guard lock(mutex_);
        // Before the first buffer, the first part is where it will go.
        if (bySize_.empty() && !addPart()) return;
        const auto [size, address] = *bySize_.rbegin();
        start = address;
        length = std::min(size, roundUp(bytes, kPage));
    }
    // The extent may be taken meanwhile: populating never changes what a page holds.
    madvise(reinterpret_cast<void*>(start), length, MADV_POPULATE_WRITE);
}

std::size_t Region::liveBytes() {
    std::lock_guard lock(mutex_);
    return liveBytes_;
}

std::size_t Region::freeBytes() {
    std::lock_guard lock(mutex_);
    return freeBytes_;
}

std::size_t Region::residentFreeBytes() {
    std::lock_guard lock(mutex_);
    std::size_t resident = 0;
    std::vector<unsigned char> pages;
    for (const auto& [address, length] : byAddress_) {
        pages.assign(length / kPage, 0);
        if (mincore(reinterpret_cast<void*>(address), length, pages.data()) != 0) continue;
        for (unsigned char page : pages) resident += (page & 1) ? kPage : 0;
    }
    return resident;
}

bool Region::addPart() {
    void* part = mapAligned(kPartBytes);
    if (!part) return false;
    parts_.push_back(reinterpret_cast<std::uintptr_t>(part));
    addFree(reinterpret_cast<std::uintptr_t>(part), kPartBytes);
    return true;
}

void Region::addFree(std::uintptr_t address, std::size_t length) {
    byAddress_.emplace(address, length);
    bySize_.emplace(length, address);
    freeBytes_ += length;
}

void Region::removeFree(std::uintptr_t address, std::size_t length) {
    byAddress_.erase(address);
    bySize_.erase({length, address});
    freeBytes_ -= length;
}

void* allocate(std::size_t bytes) {
    if (bytes < kSeparateBytes) {
        if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
        throw std::bad_alloc();
    }
    if (bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
    return shared().take(bytes);
}

void deallocate(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kSeparateBytes) {
        std::free(block);
        return;
    }
    shared().give(block);
}

void releaseFree() { shared().releaseFree(); }

void prefault(std::size_t bytes) { shared().prefault(bytes); }
std::size_t liveBytes() { return shared().liveBytes(); }
std::size_t freeBytes() { return shared().freeBytes(); }
std::size_t residentFreeBytes() { return shared().residentFreeBytes(); }

}  // namespace platform::pixelmemory
