#pragma once
// Where pixel buffers live. The buffers of pictures, drawing surfaces and map tiles are large
// and come and go with screens. In the heap, among small objects that live long, each one
// freed left a hole that the next buffer of another size did not fit, so the heap's top kept
// rising over a long session. Here a buffer of kSeparateBytes or more is placed in a region of
// its own that holds nothing but pixel buffers: the best-fitting free extent (the lowest of
// equal ones) serves it, and freed extents merge with their free neighbours, so large holes
// stay large. The region is backed by huge pages where the kernel allows: a page new to the
// process costs a fault, and under a hypervisor one fault per 2 MiB instead of per 4 KiB is
// most of what drawing a new screen costs. Freed extents stay in memory for the next screen;
// releaseFree (a low-memory warning) hands their pages back. A buffer larger than
// kOwnMappingBytes gets a mapping of its own, returned when it is freed. Smaller buffers stay
// in the heap, where they are cheap. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace platform::pixelmemory {

inline constexpr std::size_t kSeparateBytes = 64 * 1024;
inline constexpr std::size_t kOwnMappingBytes = 16 * 1024 * 1024;

void* allocate(std::size_t bytes);
void deallocate(void* block, std::size_t bytes) noexcept;

// Hands the pages of every free extent back to the system (memory is short).
void releaseFree();
// Faults in, ahead of need, the pages that about `bytes` of new pixel buffers will take
// (Region::prefault): called from a warm-up's worker (runloop/WarmUp.h), so that a screen about
// to draw a page of new content does not pay the kernel's zeroing of fresh huge pages on the
// main thread. No byte changes. The free extents go back at the next memory warning
// (releaseFree); the heap's top is not faulted in ahead: its pages would stay within the
// reserve the heap keeps, past any warning.
void prefault(std::size_t bytes);
// Bytes of the buffers held now (in pages), and of the free extents between and after them
// in the region's parts reserved so far.
std::size_t liveBytes();
std::size_t freeBytes();
// Of the free extents, the bytes still in memory.
std::size_t residentFreeBytes();

}  // namespace platform::pixelmemory

namespace platform {

template <class T>
struct PixelAllocator {
    using value_type = T;

    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(pixelmemory::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { pixelmemory::deallocate(p, n * sizeof(T)); }

    template <class U>
    friend bool operator==(const PixelAllocator&, const PixelAllocator<U>&) noexcept {
        return true;
    }
};

// Premultiplied ARGB32 words, as images and image contexts store them.
using PixelWords = std::vector<std::uint32_t, PixelAllocator<std::uint32_t>>;

}  // namespace platform
