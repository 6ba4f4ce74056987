// What pictures hold while they arrive stays within one limit: bodies are counted as they
// grow and wait in order while they do not fit, decodes go before waiting bodies and past the
// limit one at a time, a ticket let go of (or shrunk) lets the waiting work in, and when only
// waiting bodies hold memory the one that holds the most goes on.

#include "platform/services/webimage/PicturesInFlight.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::PicturesInFlight;

constexpr std::size_t kMiB = 1024 * 1024;

// Decodes let in keep their ticket here under their name until the test lets go of it;
// bodies keep theirs in `bodies`, and note when a growth they waited for was granted.
struct Started {
    std::vector<std::string> order;
    std::map<std::string, PicturesInFlight::TicketPtr> tickets;

    PicturesInFlight::Start as(const std::string& name) {
        return [this, name](PicturesInFlight::TicketPtr ticket) {
            order.push_back(name);
            tickets[name] = std::move(ticket);
        };
    }
    // A body's ticket, counting nothing yet.
    void open(PicturesInFlight& gate, const std::string& name) { tickets[name] = gate.openDownload(); }
    // The body grows to `cost`: true when counted at once, else noted in `order` once granted.
    bool grow(const std::string& name, std::size_t cost) {
        return tickets[name]->growTo(cost, [this, name] { order.push_back(name); });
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

// Any number of bodies start at once; each counts what it grows to, and one that does not fit
// waits in order (a small one behind it does not pass it) until room is made.
TEST(PicturesInFlightTest, BodiesCountWhatTheyHoldAndWaitInOrderForRoom) {
    auto gate = std::make_shared<PicturesInFlight>(40 * kMiB);
    Started started;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) started.open(*gate, name);
    EXPECT_EQ(gate->inFlight(), 0u) << "a download costs nothing until its body arrives";
    EXPECT_TRUE(started.grow("a", 1 * kMiB));
    EXPECT_TRUE(started.grow("b", 1 * kMiB));
    EXPECT_TRUE(started.grow("c", 1 * kMiB));
    EXPECT_TRUE(started.grow("d", 1 * kMiB));
    EXPECT_TRUE(started.grow("e", 1 * kMiB));
    EXPECT_TRUE(started.grow("a", 30 * kMiB));
    EXPECT_EQ(gate->inFlight(), 34 * kMiB);
    EXPECT_FALSE(started.grow("b", 8 * kMiB));
    EXPECT_FALSE(started.grow("f", 1 * kMiB));
    EXPECT_EQ(gate->waiting(), 2u);
    EXPECT_EQ(gate->inFlight(), 34 * kMiB);
    EXPECT_TRUE(started.order.empty());
    // A growth already counted asks nothing.
    EXPECT_TRUE(started.grow("c", 1 * kMiB));
    // "a"'s body came in shorter than it declared: room for "b" (35 MiB), then "f" (36 MiB).
    started.tickets["a"]->shrinkTo(24 * kMiB);
    EXPECT_EQ(started.order, (std::vector<std::string>{"b", "f"}));
    EXPECT_EQ(gate->inFlight(), 36 * kMiB);
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) started.end(name);
    EXPECT_EQ(gate->inFlight(), 0u);
    EXPECT_EQ(gate->peak(), 36 * kMiB);
}

// A body let go of while it waits (its load failed) leaves the line, and its growth is never
// granted.
TEST(PicturesInFlightTest, ABodyLetGoOfWhileItWaitsLeavesTheLine) {
    auto gate = std::make_shared<PicturesInFlight>(10 * kMiB);
    Started started;
    for (const char* name : {"a", "b", "c"}) started.open(*gate, name);
    EXPECT_TRUE(started.grow("a", 8 * kMiB));
    EXPECT_FALSE(started.grow("b", 4 * kMiB));
    EXPECT_FALSE(started.grow("c", 2 * kMiB));
    started.end("b");
    EXPECT_EQ(started.order, (std::vector<std::string>{"c"}));
    EXPECT_EQ(gate->waiting(), 0u);
    EXPECT_EQ(gate->inFlight(), 10 * kMiB);
}

// When everything counted belongs to bodies that wait, none would ever end: the one holding
// the most goes on past the limit, alone, and its end lets the others in.
TEST(PicturesInFlightTest, WhenOnlyWaitingBodiesHoldMemoryTheLargestGoesOn) {
    auto gate = std::make_shared<PicturesInFlight>(12 * kMiB);
    Started started;
    for (const char* name : {"a", "b", "c"}) started.open(*gate, name);
    EXPECT_TRUE(started.grow("a", 4 * kMiB));
    EXPECT_TRUE(started.grow("b", 5 * kMiB));
    EXPECT_TRUE(started.grow("c", 3 * kMiB));
    EXPECT_FALSE(started.grow("a", 5 * kMiB));
    EXPECT_FALSE(started.grow("c", 4 * kMiB));
    EXPECT_TRUE(started.order.empty()) << "b is not waiting and can still end";
    EXPECT_TRUE(started.grow("b", 6 * kMiB)) << "now only waiting bodies hold memory: b, the largest, goes on";
    EXPECT_EQ(gate->inFlight(), 13 * kMiB);
    EXPECT_TRUE(started.grow("b", 7 * kMiB)) << "still the largest";
    EXPECT_TRUE(started.order.empty());
    started.end("b");
    EXPECT_EQ(started.order, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(gate->inFlight(), 9 * kMiB);
    EXPECT_EQ(gate->peak(), 14 * kMiB);
}

// Bodies fill the limit; their decodes still go, one at a time past the limit, and before any
// body that waits: what is in flight passes the limit by one decode at most.
TEST(PicturesInFlightTest, DecodesGoFirstAndPastTheLimitOneAtATime) {
    auto gate = std::make_shared<PicturesInFlight>(32 * kMiB);
    Started started;
    for (const char* name : {"body 1", "body 2", "body 3"}) started.open(*gate, name);
    EXPECT_TRUE(started.grow("body 1", 16 * kMiB));
    EXPECT_TRUE(started.grow("body 2", 16 * kMiB));
    EXPECT_FALSE(started.grow("body 3", 16 * kMiB));
    gate->admitDecode(20 * kMiB, started.as("decode 1"));
    gate->admitDecode(20 * kMiB, started.as("decode 2"));
    EXPECT_EQ(started.order, (std::vector<std::string>{"decode 1"}));
    EXPECT_EQ(gate->inFlight(), 52 * kMiB);
    // Body 1 is done with: still no room for decode 2 (36 MiB with it), and the waiting
    // body goes after it.
    started.end("body 1");
    EXPECT_EQ(started.order, (std::vector<std::string>{"decode 1"}));
    started.end("decode 1");
    EXPECT_EQ(started.order, (std::vector<std::string>{"decode 1", "decode 2"}));
    started.end("decode 2");
    EXPECT_EQ(started.order, (std::vector<std::string>{"decode 1", "decode 2", "body 3"}));
    EXPECT_EQ(gate->peak(), 52 * kMiB);
    // Small decodes that fit go side by side.
    started.end("body 2");
    started.end("body 3");
    gate->admitDecode(4 * kMiB, started.as("small 1"));
    gate->admitDecode(4 * kMiB, started.as("small 2"));
    EXPECT_TRUE(started.has("small 1") && started.has("small 2"));
}

// Bytes a transport hands over without asking are counted as they are, room or not.
TEST(PicturesInFlightTest, BytesAlreadyHeldAreCountedAtOnce) {
    auto gate = std::make_shared<PicturesInFlight>(4 * kMiB);
    auto ticket = gate->openDownload();
    ticket->countNow(6 * kMiB);
    EXPECT_EQ(gate->inFlight(), 6 * kMiB);
    ticket->shrinkTo(5 * kMiB);
    EXPECT_EQ(gate->inFlight(), 5 * kMiB);
    ticket.reset();
    EXPECT_EQ(gate->inFlight(), 0u);
}

}  // namespace
