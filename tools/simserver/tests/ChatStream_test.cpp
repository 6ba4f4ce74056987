// A chat fetch's reply as it leaves the server, read by a client of the test's own over a
// socket: the first rows come before most of a long backlog is handed out, whatever the coding;
// a reader that drains slowly gets the whole reply, also through a large receive buffer and
// across a pause shorter than the gap; a reader that stops or goes away is cut, and the rows not
// written wait for the next fetch; one reply at a time takes a conversation.

#include <gtest/gtest.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "tools/simserver/core/World.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;
using Steady = std::chrono::steady_clock;

double since(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

// One fetch on a connection of its own: the response's head, its chunks undone and its coding
// inflated as the bytes come.
class RawFetch {
public:
    RawFetch(int port, const OperatorClient& client, const Params& params, const std::string& acceptEncoding, int receiveBuffer) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const auto [body, header] = client.form(params);
        std::string request = "POST /V3/Chat/receiveChatMsg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nklcinfo: " +
                              header + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        if (!acceptEncoding.empty()) request += "Accept-Encoding: " + acceptEncoding + "\r\n";
        request += "\r\n" + body;
        connected_ = connected_ && ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    }
    ~RawFetch() {
        close();
        if (inflating_) inflateEnd(&zip_);
    }
    RawFetch(const RawFetch&) = delete;
    RawFetch& operator=(const RawFetch&) = delete;

    bool connected() const { return connected_; }
    // Bytes the kernel holds for the reader, not read yet.
    std::size_t queued() const {
        int count = 0;
        return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &count) == 0 && count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    // Reads at most `most` bytes, waiting at most `bound` seconds for them; false once the
    // connection ended (or nothing came in time).
    bool readSome(std::size_t most, double bound) {
        if (ended_) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(bound * 1000)) <= 0) return false;
        std::string buffer(most, '\0');
        const ssize_t got = ::recv(fd_, buffer.data(), most, 0);
        if (got <= 0) {
            ended_ = true;
            return false;
        }
        received_ += static_cast<std::size_t>(got);
        raw_.append(buffer.data(), static_cast<std::size_t>(got));
        parse();
        return true;
    }
    // Reads until the body holds `text`, the connection ends or `bound` seconds pass.
    bool readUntil(const std::string& text, double bound) {
        const auto start = Steady::now();
        while (body_.find(text) == std::string::npos) {
            if (since(start) > bound || !readSome(64 * 1024, bound)) return body_.find(text) != std::string::npos;
        }
        return true;
    }
    // Reads to the connection's end, at most `bound` seconds.
    void readToEnd(double bound) {
        const auto start = Steady::now();
        while (since(start) < bound && readSome(64 * 1024, bound)) {
        }
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    const std::string& body() const { return body_; }
    const std::string& contentEncoding() const { return coding_; }
    bool lastChunkCame() const { return lastChunk_; }
    bool broken() const { return broken_; }
    std::size_t received() const { return received_; }

private:
    void parse() {
        if (!headDone_) {
            const auto end = raw_.find("\r\n\r\n");
            if (end == std::string::npos) return;
            std::string head = raw_.substr(0, end);
            raw_.erase(0, end + 4);
            headDone_ = true;
            static const std::regex kCoding("\r\ncontent-encoding: *([a-z]+)", std::regex::icase);
            std::smatch match;
            if (std::regex_search(head, match, kCoding)) coding_ = match[1];
            if (!coding_.empty()) inflating_ = inflateInit2(&zip_, 15 + 32) == Z_OK;  // gzip or zlib, by its header
        }
        while (!lastChunk_ && !broken_) {
            const auto line = raw_.find("\r\n");
            if (line == std::string::npos) return;
            const std::size_t size = std::stoul(raw_.substr(0, line), nullptr, 16);
            if (raw_.size() < line + 2 + size + 2) return;
            const std::string chunk = raw_.substr(line + 2, size);
            raw_.erase(0, line + 2 + size + 2);
            if (size == 0) lastChunk_ = true;
            else decode(chunk);
        }
    }
    void decode(const std::string& chunk) {
        if (coding_.empty()) {
            body_ += chunk;
            return;
        }
        zip_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        zip_.avail_in = static_cast<uInt>(chunk.size());
        unsigned char out[16384];
        do {
            zip_.next_out = out;
            zip_.avail_out = sizeof out;
            const int result = inflate(&zip_, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                broken_ = true;
                return;
            }
            body_.append(reinterpret_cast<char*>(out), sizeof out - zip_.avail_out);
        } while (zip_.avail_out == 0);
    }

    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    bool headDone_ = false;
    bool lastChunk_ = false;
    bool broken_ = false;
    std::string raw_, body_, coding_;
    std::size_t received_ = 0;
    z_stream zip_{};
    bool inflating_ = false;
};

// The numbers of the backlog's texts ("第N条") a body holds, in order.
std::vector<int> textNumbers(const std::string& body) {
    static const std::regex kNumber("\"message\":\"第([0-9]+)条");
    std::vector<int> numbers;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), kNumber); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

class ChatStreamTest : public SimFixture {
protected:
    // Short enough for fast tests, long against a loaded machine's pauses.
    static constexpr double kGap = 0.6;
    virtual double gap() const { return kGap; }
    // Fast enough that the bytes waiting give no reader here more than the gap.
    virtual double slowestRate() const { return 4.0 * 1024 * 1024; }

    void adjustOptions(simserver::ServerOptions& options) override {
        options.writeGapSeconds = gap();
        options.slowestReaderBytesPerSecond = slowestRate();
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
            logged_.notify_all();
        };
    }
    void SetUp() override {
        SimFixture::SetUp();
        receiver = logIn("13800000002", "abc123");
        receiverCid = server().world().userByPhone("13800000002")->cid;
        senderCid = server().world().userByPhone("13800000001")->cid;
    }
    void backlog(int count, int bytes) {
        const Json made = postJson(apiPort(), "/__sim/backlog", {{"from", "13800000001"}, {"to", "13800000002"}, {"count", count}, {"bytes", bytes}});
        ASSERT_EQ(made["code"], 0) << made.dump();
    }
    Params fetchParams() const { return {{"user_cid", receiverCid}, {"friend_cid", senderCid}}; }
    // The messages not handed out yet.
    std::int64_t waiting() {
        auto& db = server().world().database();
        auto guard = db.lock();
        auto count = db.first("SELECT COUNT(*) AS n FROM chat_messages WHERE json_extract(record, '$.handed') IS NULL", {});
        return count ? count->integer("n") : -1;
    }
    // Whether a log line holding `text` came within `bound` seconds.
    bool logged(const std::string& text, double bound) {
        std::unique_lock lock(logMutex_);
        return logged_.wait_for(lock, std::chrono::duration<double>(bound), [&] {
            for (const auto& line : log_) {
                if (line.find(text) != std::string::npos) return true;
            }
            return false;
        });
    }

    OperatorClient receiver{0, ClientKeys()};
    std::string receiverCid, senderCid;
    std::mutex logMutex_;
    std::condition_variable logged_;
    std::vector<std::string> log_;
};

TEST_F(ChatStreamTest, TheFirstRowsComeBeforeMostOfALongBacklogIsHandedOut) {
    constexpr int kBacklog = 200001;
    backlog(kBacklog, 0);
    struct Case {
        const char* accepted;
        const char* coding;
    };
    const Case cases[] = {{"gzip, deflate", "gzip"}, {"deflate", "deflate"}, {"gzip;q=0, deflate", "deflate"}, {"", ""}};
    int next = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accepted);
        const std::int64_t before = waiting();
        RawFetch fetch(apiPort(), receiver, fetchParams(), c.accepted, 8 * 1024);
        ASSERT_TRUE(fetch.connected());
        // The first row whole: its text and the next key.
        ASSERT_TRUE(fetch.readUntil("条\",\"msg_type\"", 20)) << fetch.received() << " bytes: " << fetch.body().substr(0, 200);
        const std::int64_t left = waiting();
        EXPECT_GT(left, before / 2) << "the rows are marked as they are written, not all before the first";
        EXPECT_EQ(fetch.contentEncoding(), c.coding);
        EXPECT_FALSE(fetch.broken());
        ASSERT_FALSE(textNumbers(fetch.body()).empty());
        EXPECT_GE(textNumbers(fetch.body()).front(), next) << "oldest first, none handed twice";
        fetch.close();
        // The fetch ends with the client gone; what it wrote is handed out.
        ASSERT_TRUE(logged("cut after", 20));
        {
            std::lock_guard lock(logMutex_);
            log_.clear();
        }
        next = kBacklog - static_cast<int>(waiting()) + 1;
    }
}

TEST_F(ChatStreamTest, AReaderThatDrainsSlowlyGetsTheWholeReply) {
    // 5.3 MB, past what the connection's buffers hold, read at about 1 MB/s through a receive
    // buffer the kernel sizes: seconds in all, milliseconds between reads. Waiting for the
    // socket's room alone cut such a reader: the kernel shows room only once a third of a
    // grown send buffer has drained.
    constexpr int kRows = 1333;
    backlog(kRows, 4000);
    RawFetch fetch(apiPort(), receiver, fetchParams(), "", 0);
    ASSERT_TRUE(fetch.connected());
    const auto start = Steady::now();
    while (!fetch.lastChunkCame()) {
        if (!fetch.readSome(16 * 1024, 10)) break;
        ::poll(nullptr, 0, 15);  // the throttle: about 1 MB/s
    }
    ASSERT_TRUE(fetch.lastChunkCame()) << "cut after " << fetch.received() << " bytes, " << since(start) << " s";
    EXPECT_GT(since(start), 3 * kGap) << "the reply must outlast the gap for the case to mean anything";
    const Json reply = Json::parse(fetch.body(), nullptr, false);
    ASSERT_TRUE(reply.is_object());
    EXPECT_EQ(reply["code"], 0);
    std::vector<int> expected(kRows);
    for (int i = 0; i < kRows; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(textNumbers(fetch.body()), expected);
    EXPECT_EQ(waiting(), 0);
}

TEST_F(ChatStreamTest, AReaderThatStopsOrGoesAwayIsCutAndTheUnwrittenRowsWaitForTheNextFetch) {
    for (const bool goesAway : {false, true}) {
        SCOPED_TRACE(goesAway ? "goes away" : "stops reading");
        constexpr int kRows = 401;
        backlog(kRows, 4000);
        RawFetch fetch(apiPort(), receiver, fetchParams(), "", 16 * 1024);
        ASSERT_TRUE(fetch.connected());
        ASSERT_TRUE(fetch.readUntil("第3条", 20));
        if (goesAway) fetch.close();
        ASSERT_TRUE(logged("cut after", 20)) << "the server waits no longer than its gap";
        if (!goesAway) {
            {
                std::lock_guard lock(logMutex_);
                EXPECT_NE(log_.back().find("took no byte"), std::string::npos) << log_.back();
            }
            fetch.readToEnd(20);
            EXPECT_FALSE(fetch.lastChunkCame());
        }
        {
            std::lock_guard lock(logMutex_);
            log_.clear();
        }
        const std::vector<int> got = textNumbers(fetch.body());
        ASSERT_FALSE(got.empty());
        ASSERT_GT(waiting(), 0) << "the rows never written are not handed out";
        const Json rest = receiver.post("V3/Chat/receiveChatMsg", fetchParams());
        ASSERT_EQ(rest["code"], 0);
        std::vector<int> next;
        for (const auto& m : rest["msg_list"]) next.push_back(std::stoi(m["message"].get<std::string>().substr(3)));
        ASSERT_FALSE(next.empty());
        EXPECT_GT(next.front(), got.back()) << "none twice";
        for (std::size_t i = 1; i < next.size(); ++i) ASSERT_EQ(next[i], next[i - 1] + 1) << "in order, none missing";
        EXPECT_EQ(next.back(), kRows);
        EXPECT_EQ(waiting(), 0);
    }
}

TEST_F(ChatStreamTest, OneReplyAtATimeTakesAConversation) {
    // Uncompressed through a small receive buffer: the first reply stands on its reader with most
    // of the backlog still waiting.
    constexpr int kRows = 401;
    backlog(kRows, 4000);
    const Json other = postJson(apiPort(), "/__sim/backlog", {{"from", "13800000003"}, {"to", "13800000002"}, {"count", 1}});
    ASSERT_EQ(other["code"], 0);
    RawFetch first(apiPort(), receiver, fetchParams(), "", 16 * 1024);
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(first.readUntil("第3条", 20));
    ASSERT_GT(waiting(), kRows / 2);

    // A second fetch of the pair meanwhile is answered at once, and takes nothing.
    const Json second = receiver.post("V3/Chat/receiveChatMsg", fetchParams());
    ASSERT_EQ(second["code"], 0) << second.dump();
    EXPECT_TRUE(second["msg_list"].empty()) << second["msg_list"].size() << " messages taken from the streaming reply";
    ASSERT_TRUE(first.readSome(64 * 1024, 5));
    // A text sent meanwhile is the first reply's, after the backlog.
    const Json sent = postJson(apiPort(), "/__sim/chat", {{"from", "13800000001"}, {"to", "13800000002"}, {"text", "我到北门了"}});
    ASSERT_EQ(sent["code"], 0) << sent.dump();
    // Another conversation of the same receiver is not held by it.
    const Json third = receiver.post("V3/Chat/receiveChatMsg",
                                     {{"user_cid", receiverCid}, {"friend_cid", server().world().userByPhone("13800000003")->cid}});
    ASSERT_EQ(third["code"], 0);
    ASSERT_EQ(third["msg_list"].size(), 1u);
    EXPECT_EQ(third["msg_list"][0]["message"], "第1条");

    while (!first.lastChunkCame() && first.readSome(64 * 1024, 10)) {
    }
    ASSERT_TRUE(first.lastChunkCame());
    const Json reply = Json::parse(first.body(), nullptr, false);
    ASSERT_TRUE(reply.is_object());
    const Json& list = reply["msg_list"];
    ASSERT_EQ(list.size(), static_cast<std::size_t>(kRows + 1));
    std::vector<int> expected(kRows);
    for (int i = 0; i < kRows; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(textNumbers(first.body()), expected);
    EXPECT_EQ(list.back()["message"], "我到北门了");
    EXPECT_EQ(waiting(), 0);
    // Once it ended, the next fetch takes what comes after it.
    ASSERT_EQ(postJson(apiPort(), "/__sim/chat", {{"from", "13800000001"}, {"to", "13800000002"}, {"text", "到了"}})["code"], 0);
    const Json next = receiver.post("V3/Chat/receiveChatMsg", fetchParams());
    ASSERT_EQ(next["msg_list"].size(), 1u);
    EXPECT_EQ(next["msg_list"][0]["message"], "到了");
}

// A gap of seconds, for readers that pause: the client's kernel acknowledges a slow reader's
// bytes only once it has freed a good part of its receive buffer, and a resumed reader takes a
// moment to do so.
class ChatStreamPauseTest : public ChatStreamTest {
protected:
    static constexpr double kPauseGap = 3;
    double gap() const override { return kPauseGap; }
};

TEST_F(ChatStreamPauseTest, AReaderBehindALargeReceiveBufferIsCutOnlyWhenItTookNothingForTheGap) {
    // 4 MB in 2 KiB reads through a receive buffer of a megabyte (the kernel's default is an
    // eighth of it); the reader pauses once a megabyte in, its buffer full.
    constexpr int kRows = 1000;
    struct Case {
        const char* name;
        double pause;  // seconds
        bool whole;
    };
    const Case cases[] = {
        {"no pause", 0, true},
        {"a pause under the gap", 0.53 * kPauseGap, true},
        {"a pause over the gap", 1.47 * kPauseGap, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backlog(kRows, 4000);
        RawFetch fetch(apiPort(), receiver, fetchParams(), "", 512 * 1024);
        ASSERT_TRUE(fetch.connected());
        const auto start = Steady::now();
        bool paused = c.pause <= 0;
        while (!fetch.lastChunkCame()) {
            if (!paused && fetch.received() > 1024 * 1024) {
                paused = true;
                ::poll(nullptr, 0, static_cast<int>(c.pause * 1000));  // the reader's pause
            }
            if (!fetch.readSome(2 * 1024, 10)) break;
            ::poll(nullptr, 0, 2);  // the reader's pace: 2 KiB at a time, about 1 MB/s
        }
        EXPECT_EQ(fetch.lastChunkCame(), c.whole) << fetch.received() << " bytes in " << since(start) << " s";
        if (c.whole) {
            EXPECT_GT(since(start), kPauseGap) << "the reply must outlast the gap for the case to mean anything";
            std::vector<int> expected(kRows);
            for (int i = 0; i < kRows; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
            EXPECT_EQ(textNumbers(fetch.body()), expected);
            EXPECT_EQ(waiting(), 0);
        } else {
            ASSERT_TRUE(logged("took no byte", 20));
            // The rows never written wait for the next fetch.
            EXPECT_GT(waiting(), 0);
            fetch.close();
            const std::vector<int> got = textNumbers(fetch.body());
            const Json rest = receiver.post("V3/Chat/receiveChatMsg", fetchParams());
            ASSERT_EQ(rest["code"], 0);
            ASSERT_FALSE(got.empty());
            ASSERT_FALSE(rest["msg_list"].empty());
            EXPECT_GT(std::stoi(rest["msg_list"][0]["message"].get<std::string>().substr(3)), got.back()) << "none twice";
            EXPECT_EQ(rest["msg_list"].back()["message"].get<std::string>().substr(0, 3 + std::to_string(kRows).size() + 3),
                      "第" + std::to_string(kRows) + "条");
        }
        std::lock_guard lock(logMutex_);
        if (c.whole) {
            EXPECT_TRUE(log_.empty()) << log_.front();
        }
        log_.clear();
    }
}

// The gap scaled down, the slowest rate up, the reader's buffer a megabyte: its kernel
// acknowledges nothing until its reader freed a good part of it, for longer than the gap at the
// rates below, so a reader that keeps draining is kept only by its span growing with the bytes
// waiting for it.
class ChatStreamSlowestReaderTest : public ChatStreamTest {
protected:
    static constexpr double kSmallGap = 0.2;
    static constexpr double kSlowest = 384 * 1024;
    static constexpr int kReceiveBuffer = 1024 * 1024;
    double gap() const override { return kSmallGap; }
    double slowestRate() const override { return kSlowest; }

    struct Drain {
        double longestQuiet = 0;  // the longest the reader's kernel went without new bytes, seconds
        bool ended = false;       // the connection ended (cut, or the reply was whole)
    };
    // Reads at `rate` bytes a second, by the clock (a late read catches up), for `seconds`.
    static Drain drainAt(RawFetch& fetch, double rate, double seconds) {
        Drain drain;
        const auto start = Steady::now();
        auto lastArrival = start;
        std::size_t left = fetch.queued();
        std::size_t read = 0;
        while (since(start) < seconds && !fetch.lastChunkCame()) {
            const std::size_t queued = fetch.queued();
            if (queued > left) {
                // New bytes came: the kernel opened its window, acknowledged, and took more.
                drain.longestQuiet = std::max(drain.longestQuiet, since(lastArrival));
                lastArrival = Steady::now();
            }
            const auto due = static_cast<std::size_t>(rate * since(start));
            if (due > read) {
                const std::size_t before = fetch.received();
                if (!fetch.readSome(std::min<std::size_t>(due - read, 4096), 1)) {
                    drain.ended = true;
                    return drain;
                }
                read += fetch.received() - before;
            }
            left = fetch.queued();
            ::poll(nullptr, 0, 2);
        }
        drain.longestQuiet = std::max(drain.longestQuiet, since(lastArrival));
        return drain;
    }
    static std::vector<int> allRows(int count) {
        std::vector<int> rows(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) rows[static_cast<std::size_t>(i)] = i + 1;
        return rows;
    }
    // After a cut: the rows not written wait for the next fetch, none handed twice, none lost.
    void expectTheRestInTheNextFetch(const RawFetch& fetch, int rows) {
        const std::vector<int> got = textNumbers(fetch.body());
        ASSERT_FALSE(got.empty());
        ASSERT_GT(waiting(), 0) << "the rows never written are not handed out";
        const Json rest = receiver.post("V3/Chat/receiveChatMsg", fetchParams());
        ASSERT_EQ(rest["code"], 0);
        std::vector<int> next;
        for (const auto& m : rest["msg_list"]) next.push_back(std::stoi(m["message"].get<std::string>().substr(3)));
        ASSERT_FALSE(next.empty());
        EXPECT_GT(next.front(), got.back()) << "none twice";
        for (std::size_t i = 1; i < next.size(); ++i) ASSERT_EQ(next[i], next[i - 1] + 1) << "in order, none missing";
        EXPECT_EQ(next.back(), rows);
        EXPECT_EQ(waiting(), 0);
    }
    void clearLog() {
        std::lock_guard lock(logMutex_);
        log_.clear();
    }
};

TEST_F(ChatStreamSlowestReaderTest, AReaderDrainingAtTheSlowestRateIsNeverCutThoughItsKernelAcknowledgesLessOftenThanTheGap) {
    // 4 MB; the reader drains a little over a third above the slowest rate for 4 s from a full
    // buffer, then reads the rest at once.
    constexpr int kRows = 1000;
    backlog(kRows, 4000);
    RawFetch fetch(apiPort(), receiver, fetchParams(), "", kReceiveBuffer);
    ASSERT_TRUE(fetch.connected());
    ASSERT_TRUE(fetch.readUntil("第1条", 20));
    ::poll(nullptr, 0, 300);  // the buffer fills
    const Drain drain = drainAt(fetch, 1.37 * kSlowest, 4);
    ASSERT_FALSE(drain.ended) << "cut after " << fetch.received() << " bytes";
    EXPECT_GT(drain.longestQuiet, 1.2 * kSmallGap) << "the gap alone would have cut this reader";
    {
        std::lock_guard lock(logMutex_);
        EXPECT_TRUE(log_.empty()) << log_.front() << "; longest quiet " << drain.longestQuiet << " s";
    }
    fetch.readToEnd(30);
    ASSERT_TRUE(fetch.lastChunkCame()) << fetch.received() << " bytes";
    EXPECT_EQ(textNumbers(fetch.body()), allRows(kRows));
    EXPECT_EQ(waiting(), 0);
}

TEST_F(ChatStreamSlowestReaderTest, AReaderBelowTheSlowestRateOrStoppedIsCutAndTheRestGoesToTheNextFetch) {
    constexpr int kRows = 1000;
    struct Case {
        const char* name;
        double rate;  // bytes a second; 0: it stops
    };
    // Below the rate the reader's kernel answers the server's window probes later and later:
    // well below it, it acknowledges nothing for the span.
    const Case cases[] = {{"stops", 0}, {"well below the slowest rate", 0.43 * kSlowest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backlog(kRows, 4000);
        RawFetch fetch(apiPort(), receiver, fetchParams(), "", kReceiveBuffer);
        ASSERT_TRUE(fetch.connected());
        ASSERT_TRUE(fetch.readUntil("第1条", 20));
        const auto start = Steady::now();
        // The reader's kernel holds what came before the cut: the log tells it.
        if (c.rate > 0) drainAt(fetch, c.rate, 3);
        ASSERT_TRUE(logged("took no byte", 20));
        EXPECT_GT(since(start), kSmallGap);
        fetch.readToEnd(20);
        EXPECT_FALSE(fetch.lastChunkCame());
        fetch.close();
        expectTheRestInTheNextFetch(fetch, kRows);
        clearLog();
    }
}

}  // namespace
}  // namespace simtest
