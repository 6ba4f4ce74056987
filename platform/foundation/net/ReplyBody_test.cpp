// Large bodies as they arrive: collected in pages of their own that grow without copies and
// that the NSData handed over shares, and loads a client holds while it has no room for more.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/net/ReplyBody.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/values/MappedBytes.h"
#include "platform/foundation/values/Value.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NetworkTest.h"

namespace reply_body {

constexpr std::size_t kMiB = 1024 * 1024;

// The byte at `i` of every body the peer serves.
std::uint8_t patternAt(std::size_t i) { return static_cast<std::uint8_t>((i * 31 + i / 4096) & 0xFF); }

std::string pattern(std::size_t offset, std::size_t length) {
    std::string out(length, '\0');
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>(patternAt(offset + i));
    return out;
}

bool isPattern(const NSData& data, std::size_t length) {
    if (data.length() != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (data.bytes()[i] != patternAt(i)) return false;
    }
    return true;
}

TEST(MappedBytesTest, GrowsPastItsFirstRoomKeepingItsBytesAndHoldsWholePages) {
    platform::MappedBytes bytes(4096);
    const std::string first = pattern(0, 3000);
    const std::string rest = pattern(3000, 3 * kMiB);
    ASSERT_TRUE(bytes.append(first.data(), first.size()));
    ASSERT_TRUE(bytes.append(rest.data(), rest.size()));
    EXPECT_EQ(bytes.size(), 3000 + 3 * kMiB);
    EXPECT_GE(bytes.capacity(), bytes.size());
    EXPECT_EQ(bytes.heldBytes() % platform::MappedBytes::pageSize(), 0u);
    EXPECT_LT(bytes.heldBytes() - bytes.size(), platform::MappedBytes::pageSize());
    bytes.trim();
    EXPECT_EQ(bytes.capacity(), bytes.heldBytes());
    NSData data = NSData::withSharedBytes(std::make_shared<platform::MappedBytes>(std::move(bytes)), nullptr, 0);
    EXPECT_TRUE(data.empty()) << "no bytes, nothing shared";
}

// An NSData over shared bytes reads as any other; copies share them; the first change copies
// them into the value's own storage, leaving the other copies as they were.
TEST(MappedBytesTest, SharedBytesReadAsAnyDataAndAChangeCopiesThem) {
    platform::ReplyBody body(1024);
    const std::string text = pattern(0, 5000);
    ASSERT_TRUE(body.append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    NSData shared = body.take();
    ASSERT_TRUE(shared.sharesBytes());
    EXPECT_EQ(body.length(), 0u);
    const NSData plain = NSData::fromString(text);
    EXPECT_EQ(shared, plain);
    EXPECT_EQ(shared.string(), text);
    EXPECT_EQ(shared.subdataWithRange(NSMakeRange(10, 20)), plain.subdataWithRange(NSMakeRange(10, 20)));
    EXPECT_EQ(platform::hexString(shared), platform::hexString(plain));

    NSData copy = shared;
    EXPECT_TRUE(copy.sharesBytes());
    EXPECT_EQ(copy.bytes(), shared.bytes()) << "a copy shares the pages";
    copy.mutableBytes()[0] ^= 0xFF;
    EXPECT_FALSE(copy.sharesBytes());
    EXPECT_NE(copy, shared);
    EXPECT_EQ(shared, plain) << "the other copy kept its bytes";
    NSData appended = shared;
    appended.appendData(NSData::fromString("!"));
    EXPECT_EQ(appended.string(), text + "!");
    EXPECT_EQ(shared.length(), text.size());

    // Assigned either way, and through a value that holds it.
    NSData assigned = NSData::fromString("plain");
    assigned = shared;
    EXPECT_TRUE(assigned.sharesBytes());
    EXPECT_EQ(assigned.bytes(), shared.bytes());
    assigned = plain;
    EXPECT_FALSE(assigned.sharesBytes());
    EXPECT_EQ(assigned, plain);
    const Value held(shared);
    Value heldCopy = held;
    ASSERT_NE(heldCopy.data(), nullptr);
    EXPECT_EQ(heldCopy.data()->bytes(), shared.bytes());
    heldCopy = Value(std::string("text"));
    EXPECT_EQ(held.data()->string(), text);
}

// A small body stays in a vector; one that declares or reaches the threshold lies in pages.
TEST(MappedBytesTest, OnlyLargeBodiesGoToPagesOfTheirOwn) {
    const std::string small = pattern(0, 1000);
    platform::ReplyBody a(64 * 1024);
    a.append(reinterpret_cast<const std::uint8_t*>(small.data()), small.size());
    EXPECT_FALSE(a.take().sharesBytes());
    platform::ReplyBody b(64 * 1024);
    b.expect(100 * 1024);
    b.append(reinterpret_cast<const std::uint8_t*>(small.data()), small.size());
    EXPECT_EQ(b.heldBytes(), platform::MappedBytes::pageSize()) << "only the page written is held";
    EXPECT_TRUE(b.take().sharesBytes());
}

// Holds the load at its first chunk past `holdFrom` bytes, until the test resumes it.
class HoldingClient : public platform::URLLoadClient {
public:
    void loadDidReceiveResponse(const NSHTTPURLResponsePtr&) override {}
    void loadDidReceiveData(const NSData& chunk) override {
        std::lock_guard lock(mutex);
        body.appendData(chunk);
    }
    bool loadShouldReceiveData(std::size_t, const std::weak_ptr<platform::URLLoad>& load) override {
        std::lock_guard lock(mutex);
        if (body.length() < holdFrom || released) return true;
        held = load;
        return false;
    }
    void loadDidFinish() override { ended = true; }
    void loadDidFail(const NSErrorPtr& e) override {
        error = e;
        ended = true;
    }
    bool isHeld() {
        std::lock_guard lock(mutex);
        return !held.expired();
    }
    void resume() {
        std::shared_ptr<platform::URLLoad> load;
        {
            std::lock_guard lock(mutex);
            released = true;
            load = held.lock();
        }
        if (load) load->resumeReceiving();
    }

    std::size_t holdFrom = 0;
    std::mutex mutex;
    std::weak_ptr<platform::URLLoad> held;
    bool released = false;
    NSData body;
    NSErrorPtr error;
    std::atomic<bool> ended{false};
};

class ReplyBodyTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // A body with no declared length, in 64 KiB chunks.
        peer.route("GET", "/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= kBodyLength) {
                    sink.done();
                    return true;
                }
                const std::string chunk = pattern(offset, std::min<std::size_t>(64 * 1024, kBodyLength - offset));
                return sink.write(chunk.data(), chunk.size());
            });
        });
        peer.start();
    }
    NSMutableURLRequestPtr request(double idleTimeout = 60) {
        auto r = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(peer.url("/chunked")));
        r->limitAsMediaDownload(16 * kMiB);
        r->setTimeoutInterval(idleTimeout);
        return r;
    }
    static constexpr std::size_t kBodyLength = 3 * kMiB + 12345;
    kelotest::HttpPeer peer;
};

// A body with no length collected whole: it arrives in pages of its own, which the NSData
// handed over shares rather than copies.
TEST_F(ReplyBodyTest, ALargeBodyWithoutLengthIsHandedOverInItsOwnPages) {
    std::optional<NSData> body;
    NSErrorPtr error;
    bool done = false;
    platform::startURLLoad(request(), std::make_shared<platform::CollectingLoadClient>(
                                          [&](NSHTTPURLResponsePtr, std::optional<NSData> b, NSErrorPtr e) {
                                              body = std::move(b);
                                              error = e;
                                              done = true;
                                          }));
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_FALSE(error);
    ASSERT_TRUE(body);
    EXPECT_TRUE(isPattern(*body, kBodyLength));
    EXPECT_TRUE(body->sharesBytes());
}

// A client with no room holds the load: nothing more arrives, the idle time-out does not run
// while it is held, and once resumed the body comes whole and in order.
TEST_F(ReplyBodyTest, AClientHoldsItsLoadUntilItResumesIt) {
    auto client = std::make_shared<HoldingClient>();
    client->holdFrom = 1 * kMiB;
    platform::startURLLoad(request(0.3), client);
    ASSERT_TRUE(runUntil([&] { return client->isHeld(); }));
    const std::size_t atHold = [&] {
        std::lock_guard lock(client->mutex);
        return client->body.length();
    }();
    EXPECT_GE(atHold, 1 * kMiB);
    EXPECT_LT(atHold, 2 * kMiB);
    // Longer than the idle time-out: the load is held, not idle.
    kelotest::pumpMainLoop(0.8);
    EXPECT_FALSE(client->ended.load());
    {
        std::lock_guard lock(client->mutex);
        EXPECT_EQ(client->body.length(), atHold) << "nothing arrives while held";
    }
    client->resume();
    ASSERT_TRUE(runUntil([&] { return client->ended.load(); }));
    EXPECT_FALSE(client->error);
    std::lock_guard lock(client->mutex);
    EXPECT_TRUE(isPattern(client->body, kBodyLength));
}

}  // namespace reply_body
