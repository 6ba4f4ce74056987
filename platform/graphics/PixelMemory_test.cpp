#include "platform/graphics/PixelMemory.h"

#include <gtest/gtest.h>

#include "platform/graphics/PixelRegion.h"

#include <algorithm>
#include <cstring>

namespace {

namespace pm = platform::pixelmemory;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr std::size_t kPage = 4 * kKiB;

std::size_t pages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

struct Block {
    void* at;
    std::size_t bytes;
};

Block take(std::size_t bytes) { return {pm::allocate(bytes), bytes}; }
void give(const Block& b) { pm::deallocate(b.at, b.bytes); }
Block take(pm::Region& region, std::size_t bytes) { return {region.take(bytes), bytes}; }
void give(pm::Region& region, const Block& b) { region.give(b.at); }
// A block of the region with every byte set to `value`.
Block filled(pm::Region& region, std::size_t bytes, unsigned char value) {
    const Block b = take(region, bytes);
    std::memset(b.at, value, b.bytes);
    return b;
}
bool holdsOnly(const Block& b, unsigned char value) {
    const auto* bytes = static_cast<const unsigned char*>(b.at);
    return std::all_of(bytes, bytes + b.bytes, [value](unsigned char v) { return v == value; });
}
char* end(const Block& b) { return static_cast<char*>(b.at) + pages(b.bytes); }

// Large buffers are placed in the pixel region in whole pages; small ones stay in the heap;
// the largest get mappings of their own that are returned when freed.
TEST(PixelMemoryTest, EachSizeGoesWhereItBelongs) {
    struct Case {
        std::size_t bytes;
        std::size_t live;
        bool kept;  // freed, it stays in the region for the next buffer
    };
    const Case cases[] = {
        {1, 0, false},
        {pm::kSeparateBytes - 1, 0, false},
        {pm::kSeparateBytes, pm::kSeparateBytes, true},
        {pm::kSeparateBytes + 1, pm::kSeparateBytes + kPage, true},
        {750 * 1334 * 4, pages(750 * 1334 * 4), true},
        {pm::kOwnMappingBytes, pm::kOwnMappingBytes, true},
        {pm::kOwnMappingBytes + 1, pm::kOwnMappingBytes + 2 * kMiB, false},
    };
    for (const Case& c : cases) {
        const std::size_t live = pm::liveBytes();
        const Block b = take(c.bytes);
        ASSERT_NE(b.at, nullptr);
        EXPECT_EQ(pm::liveBytes() - live, c.live) << c.bytes;
        static_cast<unsigned char*>(b.at)[c.bytes - 1] = 1;  // writable to its last byte
        const std::size_t free = pm::freeBytes();
        give(b);
        EXPECT_EQ(pm::liveBytes(), live) << c.bytes;
        EXPECT_EQ(pm::freeBytes() - free, c.kept ? c.live : 0) << c.bytes;
    }
}

// A buffer takes the smallest free extent that holds it, so a screen's buffer freed is the
// place of the next one of its size, and a small one does not break up a large hole.
TEST(PixelMemoryTest, TheSmallestFittingHoleServesABuffer) {
    pm::Region region;
    const Block a = take(region, 1 * kMiB), sepA = take(region, 64 * kKiB), b = take(region, 3 * kMiB),
                sepB = take(region, 64 * kKiB), c = take(region, 2 * kMiB), sepC = take(region, 64 * kKiB);
    give(region, a);
    give(region, b);
    give(region, c);
    const Block mid = take(region, 2 * kMiB);
    EXPECT_EQ(mid.at, c.at) << "the 2 MiB hole, not the 3 MiB one";
    const Block small = take(region, 512 * kKiB);
    EXPECT_EQ(small.at, a.at) << "the 1 MiB hole";
    const Block big = take(region, 3 * kMiB);
    EXPECT_EQ(big.at, b.at);
    const Block rest = take(region, 512 * kKiB);
    EXPECT_EQ(static_cast<char*>(rest.at), end(small)) << "the rest of the 1 MiB hole";
    for (const Block& x : {mid, small, big, rest, sepA, sepB, sepC}) give(region, x);
    EXPECT_EQ(region.liveBytes(), 0u);
}

// Freed neighbours merge, so three freed buffers in a row hold one as large as the three.
TEST(PixelMemoryTest, FreedNeighboursMergeIntoOneHole) {
    pm::Region region;
    const Block a = take(region, 1 * kMiB), b = take(region, 1 * kMiB), c = take(region, 1 * kMiB);
    const Block after = take(region, 64 * kKiB);
    ASSERT_EQ(end(a), static_cast<char*>(b.at));
    ASSERT_EQ(end(b), static_cast<char*>(c.at));
    ASSERT_EQ(end(c), static_cast<char*>(after.at));
    // The middle one last: it joins a hole on either side.
    give(region, a);
    give(region, c);
    give(region, b);
    const Block whole = take(region, 3 * kMiB);
    EXPECT_EQ(whole.at, a.at);
    for (const Block& x : {whole, after}) give(region, x);
    // Larger than anything freed apart: it fits at the start only if all of it merged again.
    const Block all = take(region, 4 * kMiB);
    EXPECT_EQ(all.at, a.at);
    give(region, all);
}

// A low-memory call hands the free pages back: a freed buffer's bytes read as zero when its
// place is taken again, and no free page stays in memory; buffers in use keep their bytes.
TEST(PixelMemoryTest, ReleasingFreePagesKeepsTheBuffersInUse) {
    pm::Region region;
    const Block kept = filled(region, 256 * kKiB, 0x5a);
    const Block freed = filled(region, 1 * kMiB, 0xab);
    give(region, freed);
    EXPECT_GT(region.residentFreeBytes(), 0u);
    region.releaseFree();
    EXPECT_EQ(region.residentFreeBytes(), 0u);
    const Block again = take(region, 1 * kMiB);
    ASSERT_EQ(again.at, freed.at);
    EXPECT_TRUE(holdsOnly(again, 0));
    EXPECT_TRUE(holdsOnly(kept, 0x5a));
    give(region, again);
    give(region, kept);
}

// Faulting in ahead makes the place of the next large buffer resident (rounded up to whole
// pages, whatever the page size) and changes no byte, of buffers in use or of the place itself.
TEST(PixelMemoryTest, FaultingInAheadMakesTheNextPlaceResidentAndChangesNothing) {
    pm::Region region;
    const Block kept = filled(region, 256 * kKiB, 0x5a);
    const Block freed = filled(region, 1 * kMiB, 0xab);
    give(region, freed);
    region.releaseFree();
    ASSERT_EQ(region.residentFreeBytes(), 0u);
    region.prefault(3 * kMiB + 5 * kKiB);
    EXPECT_GE(region.residentFreeBytes(), 3 * kMiB + 8 * kKiB);
    const Block next = take(region, 3 * kMiB);
    EXPECT_EQ(next.at, freed.at) << "the largest hole's start was faulted in";
    EXPECT_TRUE(holdsOnly(next, 0));
    EXPECT_TRUE(holdsOnly(kept, 0x5a));
    give(region, next);
    give(region, kept);
}

// Before any buffer, faulting in ahead reserves the place the first buffers will take.
TEST(PixelMemoryTest, FaultingInAheadOfTheFirstBufferMakesItsPlaceResident) {
    pm::Region region;
    ASSERT_EQ(region.freeBytes(), 0u);
    region.prefault(2 * kMiB + 3 * kKiB);
    EXPECT_GE(region.residentFreeBytes(), 2 * kMiB + 4 * kKiB);
    const Block first = take(region, 2 * kMiB);
    EXPECT_TRUE(holdsOnly(first, 0));
    EXPECT_GE(region.residentFreeBytes(), 4 * kKiB) << "the rest of what was faulted in follows the buffer";
    give(region, first);
}

// A pixel vector over a reused extent starts as its constructor says, not as the last owner
// left it.
TEST(PixelMemoryTest, AReusedBufferStartsClear) {
    const std::size_t words = 512 * 512;
    const std::uint32_t* first = nullptr;
    {
        platform::PixelWords dirty(words, 0xdeadbeefu);
        first = dirty.data();
    }
    platform::PixelWords clear(words);
    EXPECT_EQ(clear.data(), first);
    EXPECT_TRUE(std::all_of(clear.begin(), clear.end(), [](std::uint32_t p) { return p == 0; }));
}

}  // namespace
