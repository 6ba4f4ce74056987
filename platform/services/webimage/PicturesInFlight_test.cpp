// What pictures hold while they arrive stays within one limit: work waits in order while it
// does not fit, decodes go before waiting downloads and past the limit one at a time, and a
// ticket let go of (or shrunk) lets the waiting work in.

#include "platform/services/webimage/PicturesInFlight.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::PicturesInFlight;

constexpr std::size_t kMiB = 1024 * 1024;

// Work let in keeps its ticket here under its name until the test lets go of it.
struct Started {
    std::vector<std::string> order;
    std::map<std::string, PicturesInFlight::TicketPtr> tickets;

    PicturesInFlight::Start as(const std::string& name) {
        return [this, name](PicturesInFlight::TicketPtr ticket) {
            order.push_back(name);
            tickets[name] = std::move(ticket);
        };
    }
    // Let go of outside the map: the work it lets in lands in the map.
    void end(const std::string& name) {
        auto found = tickets.find(name);
        if (found == tickets.end()) return;
        auto ticket = std::move(found->second);
        tickets.erase(found);
    }
    bool has(const std::string& name) const { return tickets.count(name) != 0; }
};

TEST(PicturesInFlightTest, DownloadsWaitInOrderUntilThereIsRoomForThem) {
    auto gate = std::make_shared<PicturesInFlight>(40 * kMiB);
    Started started;
    gate->admitDownload(16 * kMiB, started.as("a"));
    gate->admitDownload(16 * kMiB, started.as("b"));
    gate->admitDownload(16 * kMiB, started.as("c"));
    gate->admitDownload(1 * kMiB, started.as("d"));
    // 32 MiB in flight: "c" does not fit, and the small "d" does not pass it.
    EXPECT_EQ(started.order, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(gate->inFlight(), 32 * kMiB);
    EXPECT_EQ(gate->waiting(), 2u);
    // "a"'s body came in at 2 MiB: room for "c" (34 MiB), and then "d" (35 MiB).
    started.tickets["a"]->shrinkTo(2 * kMiB);
    EXPECT_EQ(started.order, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(gate->inFlight(), 35 * kMiB);
    // Growing is no shrinking: nothing changes.
    started.tickets["d"]->shrinkTo(8 * kMiB);
    EXPECT_EQ(gate->inFlight(), 35 * kMiB);
    for (const char* name : {"a", "b", "c", "d"}) started.end(name);
    EXPECT_EQ(gate->inFlight(), 0u);
    EXPECT_EQ(gate->peak(), 35 * kMiB);
}

TEST(PicturesInFlightTest, WorkLargerThanTheLimitGoesAloneOnceNothingIsInFlight) {
    auto gate = std::make_shared<PicturesInFlight>(10 * kMiB);
    Started started;
    gate->admitDownload(4 * kMiB, started.as("small"));
    gate->admitDownload(16 * kMiB, started.as("large"));
    gate->admitDownload(1 * kMiB, started.as("after"));
    EXPECT_EQ(started.order, (std::vector<std::string>{"small"}));
    started.end("small");
    EXPECT_EQ(started.order, (std::vector<std::string>{"small", "large"}));
    EXPECT_EQ(gate->inFlight(), 16 * kMiB);
    started.end("large");
    EXPECT_EQ(started.order, (std::vector<std::string>{"small", "large", "after"}));
}

// Bodies fill the limit; their decodes still go, one at a time past the limit, and before any
// download that waits: what is in flight passes the limit by one decode at most.
TEST(PicturesInFlightTest, DecodesGoFirstAndPastTheLimitOneAtATime) {
    auto gate = std::make_shared<PicturesInFlight>(32 * kMiB);
    Started started;
    gate->admitDownload(16 * kMiB, started.as("body 1"));
    gate->admitDownload(16 * kMiB, started.as("body 2"));
    gate->admitDownload(16 * kMiB, started.as("body 3"));
    gate->admitDecode(20 * kMiB, started.as("decode 1"));
    gate->admitDecode(20 * kMiB, started.as("decode 2"));
    EXPECT_EQ(started.order, (std::vector<std::string>{"body 1", "body 2", "decode 1"}));
    EXPECT_EQ(gate->inFlight(), 52 * kMiB);
    // Body 1 is done with: still no room for decode 2 (36 MiB with it), and the waiting
    // download goes after it.
    started.end("body 1");
    EXPECT_EQ(started.order, (std::vector<std::string>{"body 1", "body 2", "decode 1"}));
    started.end("decode 1");
    EXPECT_EQ(started.order, (std::vector<std::string>{"body 1", "body 2", "decode 1", "decode 2"}));
    EXPECT_FALSE(started.has("body 3"));
    started.end("decode 2");
    EXPECT_TRUE(started.has("body 3"));
    EXPECT_EQ(gate->peak(), 52 * kMiB);
    // Small decodes that fit go side by side.
    started.end("body 2");
    started.end("body 3");
    gate->admitDecode(4 * kMiB, started.as("small 1"));
    gate->admitDecode(4 * kMiB, started.as("small 2"));
    EXPECT_TRUE(started.has("small 1") && started.has("small 2"));
}

// Tickets let go of on any thread, and starts that end their work at once, leave nothing
// counted.
TEST(PicturesInFlightTest, WorkThatEndsAsItStartsLetsTheNextIn) {
    auto gate = std::make_shared<PicturesInFlight>(16 * kMiB);
    int ran = 0;
    for (int i = 0; i < 5; ++i) {
        gate->admitDownload(16 * kMiB, [&ran](PicturesInFlight::TicketPtr) { ++ran; });
    }
    EXPECT_EQ(ran, 5);
    EXPECT_EQ(gate->inFlight(), 0u);
    EXPECT_EQ(gate->waiting(), 0u);
}

}  // namespace
