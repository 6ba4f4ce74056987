// The chat fetch of a long backlog from the simulation server's streamed reply, through the
// app's own road (the session, libcurl, the reply's file, the store's batches).
//
// SlowLink: 2,000 texts of 4,000 bytes wait for the user ("sim backlog"), fetched through a link
// of 20 KiB/s: a proxy in this program passes the server's bytes on at that pace, its socket's
// receive buffer kept small so that the server's writes wait on it as on a slow network. Arg 1:
// the proxy also hides the app's Accept-Encoding, so the reply crosses the link uncompressed
// (8 MB: minutes), as with texts that do not compress.
// MillionShort: 1,000,000 short texts, through the proxy at full speed.
// ChatLanding: the chat screen open on 1,001 or 3,001 short texts or 2,000 of 4,000 bytes, as
// fast as the link goes or at 20 KiB/s (uncompressed, or the long texts gzip too), the app on its real clock (its 3-s polls run while the
// first fetch's reply lands); 0.2 s after the chat is pushed the partner sends a text, whose
// push reaches the open chat. Counters: Stored, InOrder (1 when the store holds the backlog in
// the server's order, each once, then the pushed text), BottomNewest (the chat's bottom row is
// the pushed text), RowNewest (so is the conversation's 消息 row), Blank_s (seconds the chat
// showed no message row once it had shown one), Seconds (from the push of the chat to the
// last row stored).
// Counters: Seconds (from the request to the last row stored), Stored (the conversation's rows
// in the store), InOrder (1 when the store holds message i as "第i条" under id i, each once, for
// every i), LinkMiB (what the link passed from the server), FirstRow_s (the same backlog for
// another user of the app, fetched by this program's own reader: from the request to the first
// row decoded; goal under a second at any size), PeakRSS_MiB.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bench/BenchSimServer.h"
#include "bench/ChatBench.h"
#include "bench/ResidentMemory.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/KLRecentChat.h"
#include "chat/store/MessageInfo.h"
#include "core/api/KLHttpClient.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/ProcessMemory.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/NSDate.h"
#include "tools/simserver/core/Database.h"
#include "tools/simserver/core/World.h"

namespace {

using Steady = std::chrono::steady_clock;

double since(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

// The app's data folder of this program's own.
struct StreamBenchEnvironment {
    std::string root;
    StreamBenchEnvironment() {
        char pattern[] = "/tmp/kelo-chat-stream-bench-XXXXXX";
        root = ::mkdtemp(pattern) ? pattern : "/tmp";
        platform::loadSettings({"--data-dir", root});
        kelo::bench::useAppResources();
    }
    ~StreamBenchEnvironment() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    static StreamBenchEnvironment& shared() {
        static StreamBenchEnvironment environment;
        return environment;
    }
};

// The server, its control interface on.
simserver::SimServer& streamServer() {
    return benchsim::server("chat_stream_bench", [](simserver::ServerOptions& options) {
        options.control = true;
        options.log = [](const std::string& line) { std::fprintf(stderr, "server: %s\n", line.c_str()); };
    });
}

int listenAny(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int connectTo(int port, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// A link between the app and the server: the server's bytes go on at `rate` bytes a second
// (0: as fast as they come). One thread per connection.
class Link {
public:
    Link(int serverPort, double rate, bool hideAcceptEncoding)
        : serverPort_(serverPort), rate_(rate), hideAcceptEncoding_(hideAcceptEncoding) {
        listener_ = listenAny(port_);
        accepter_ = std::thread([this] { accept(); });
    }
    ~Link() {
        stopping_ = true;
        accepter_.join();
        for (auto& t : connections_) t.join();
        ::close(listener_);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::uint64_t passed() const { return passed_; }

private:
    void accept() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, client] { carry(client); });
        }
    }

    void carry(int client) {
        // A small window toward the server: its writes wait on this link's pace.
        const int upstream = connectTo(serverPort_, rate_ > 0 ? 32 * 1024 : 0);
        if (upstream < 0) {
            ::close(client);
            return;
        }
        double tokens = 0;
        auto last = Steady::now();
        std::vector<char> buffer(64 * 1024);
        bool open = true;
        while (open && !stopping_) {
            if (rate_ > 0) {
                const auto now = Steady::now();
                tokens = std::min(tokens + rate_ * std::chrono::duration<double>(now - last).count(), 4096.0);
                last = now;
            }
            const bool mayRead = rate_ <= 0 || tokens >= 1024;
            pollfd p[2] = {{client, POLLIN, 0}, {upstream, static_cast<short>(mayRead ? POLLIN : 0), 0}};
            if (::poll(p, 2, mayRead ? 50 : 5) < 0) break;
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
                if (got <= 0) break;
                std::string request(buffer.data(), static_cast<std::size_t>(got));
                if (hideAcceptEncoding_) {
                    for (std::size_t at = 0; (at = request.find("\r\nAccept-Encoding:", at)) != std::string::npos; at += 2)
                        request.replace(at + 2, 16, "X-Hidden-Coding:");
                }
                open = sendAll(upstream, request.data(), request.size());
            }
            if (mayRead && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const std::size_t most = rate_ > 0 ? static_cast<std::size_t>(tokens) : buffer.size();
                const ssize_t got = ::recv(upstream, buffer.data(), std::min(most, buffer.size()), 0);
                if (got <= 0) break;
                tokens -= static_cast<double>(got);
                passed_ += static_cast<std::uint64_t>(got);
                open = sendAll(client, buffer.data(), static_cast<std::size_t>(got));
            }
        }
        ::close(upstream);
        ::close(client);
    }

    const int serverPort_;
    const double rate_;
    const bool hideAcceptEncoding_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> passed_{0};
    std::mutex mutex_;
    std::thread accepter_;
    std::vector<std::thread> connections_;
};

// Seconds from a gzip fetch's request to its first row decoded, read on a socket of its own
// (the fetch then goes away; its rows are another user's).
double firstRowSeconds(simserver::SimServer& server, const std::string& token, const std::string& me, const std::string& partner) {
    std::string header;
    const auto form = benchsim::signedForm(server, token, {{"user_cid", me}, {"friend_cid", partner}}, header);
    std::string body;
    for (const auto& [key, value] : form) body += (body.empty() ? "" : "&") + key + "=" + httplib::detail::encode_query_param(value);
    const std::string request = "POST /V3/Chat/receiveChatMsg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Accept-Encoding: gzip\r\nContent-Type: application/x-www-form-urlencoded\r\nklcinfo: " +
                                header + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const auto start = Steady::now();
    const int fd = connectTo(server.apiPort(), 0);
    if (fd < 0 || !sendAll(fd, request.data(), request.size())) return -1;
    z_stream zip{};
    inflateInit2(&zip, 15 + 32);
    std::string raw, text;
    bool headDone = false;
    double seconds = -1;
    char buffer[16384];
    while (seconds < 0 && since(start) < 60) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        raw.append(buffer, static_cast<std::size_t>(got));
        if (!headDone) {
            const auto end = raw.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            raw.erase(0, end + 4);
            headDone = true;
        }
        for (;;) {
            const auto line = raw.find("\r\n");
            if (line == std::string::npos) break;
            const std::size_t size = std::stoul(raw.substr(0, line), nullptr, 16);
            if (size == 0 || raw.size() < line + 2 + size + 2) break;
            std::string chunk = raw.substr(line + 2, size);
            raw.erase(0, line + 2 + size + 2);
            zip.next_in = reinterpret_cast<Bytef*>(chunk.data());
            zip.avail_in = static_cast<uInt>(chunk.size());
            unsigned char out[16384];
            do {
                zip.next_out = out;
                zip.avail_out = sizeof out;
                if (inflate(&zip, Z_NO_FLUSH) == Z_DATA_ERROR) break;
                text.append(reinterpret_cast<char*>(out), sizeof out - zip.avail_out);
            } while (zip.avail_out == 0);
        }
        if (text.find("\"msg_type\"") != std::string::npos) seconds = since(start);
    }
    inflateEnd(&zip);
    ::close(fd);
    return seconds;
}

template <class Done>
bool runLoopUntil(Done done, double bound) {
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate until = NSDate::dateWithTimeIntervalSinceNow(bound);
    while (!done()) {
        if (NSDate::date().timeIntervalSinceDate(until) >= 0) return false;
        loop->runMode(loop->currentMode(), NSDate::dateWithTimeIntervalSinceNow(0.01));
    }
    return true;
}

// The conversation's rows in the store: how many, and whether row i (1-based) is "第i条..."
// under id i for the backlog's `backlog` rows, and the rows after them are `after`, in order.
std::pair<std::int64_t, bool> storedInOrder(const std::string& key, std::int64_t backlog, const std::vector<std::string>& after = {},
                                            std::string* outOfPlace = nullptr) {
    CoreDataManager_Chat::sharedChatContext();
    auto db = platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
    if (!db) return {0, false};
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db->handle(), "SELECT messageId, content FROM MessageInfo WHERE msgKey = ? ORDER BY messageId", -1, &statement,
                           nullptr) != SQLITE_OK)
        return {0, false};
    sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::int64_t count = 0;
    bool inOrder = true;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++count;
        const char* content = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        const std::size_t extra = static_cast<std::size_t>(count - backlog - 1);
        const bool matches = count <= backlog ? content && std::string(content).rfind("第" + std::to_string(count) + "条", 0) == 0
                                              : content && extra < after.size() && after[extra] == content;
        if (sqlite3_column_int64(statement, 0) != count || !matches) {
            if (inOrder && outOfPlace) *outOfPlace = "row " + std::to_string(count) + " is " + std::string(content ? content : "").substr(0, 16);
            inOrder = false;
        }
    }
    sqlite3_finalize(statement);
    return {count, inOrder && count == backlog + static_cast<std::int64_t>(after.size())};
}

// A control call of the server; whether it answered code 0.
bool control(simserver::SimServer& server, const std::string& path, const nlohmann::json& body) {
    httplib::Client client("127.0.0.1", server.apiPort());
    client.set_read_timeout(600, 0);
    auto res = client.Post(path, body.dump(), "application/json");
    return res && nlohmann::json::parse(res->body, nullptr, false).value("code", -1) == 0;
}

// A new receiver, logged in as the app's user, and a new sender whose `count` texts of `bytes`
// wait for the receiver on the server; with `prober`, a third user the server holds the same
// backlog from.
struct BacklogUsers {
    std::optional<simserver::User> receiver, sender, prober;
    std::string token;
};
std::optional<BacklogUsers> makeBacklog(simserver::SimServer& server, int count, int bytes, bool prober) {
    auto& world = server.world();
    static int round = 0;
    ++round;
    auto phone = [](int n) { return "139" + std::to_string(10000000 + n); };
    BacklogUsers users;
    users.receiver = world.createUser(phone(round * 3), simserver::hashPassword("abc123"), "乘客小王", "1", 1);
    users.sender = world.createUser(phone(round * 3 + 1), simserver::hashPassword("abc123"), "司机小李", "1", 2);
    if (prober) users.prober = world.createUser(phone(round * 3 + 2), simserver::hashPassword("abc123"), "司机小赵", "1", 2);
    if (!users.receiver || !users.sender || (prober && !users.prober)) return std::nullopt;
    world.addFriends(users.receiver->id, users.sender->id);  // so that the sender may write
    if (!control(server, "/__sim/backlog", {{"from", users.sender->phone}, {"to", users.receiver->phone}, {"count", count}, {"bytes", bytes}}))
        return std::nullopt;
    if (prober) {
        auto& db = world.database();
        auto guard = db.lock();
        db.run("INSERT INTO chat_messages (sender_id, receiver_id, record, created) SELECT ?, receiver_id, record, created FROM "
               "chat_messages WHERE sender_id = ? AND receiver_id = ? ORDER BY id",
               {users.prober->id, users.sender->id, users.receiver->id});
    }
    users.token = world.createSession(*users.receiver).token;
    chatbench::logInAs(users.receiver->cid, users.token);
    return users;
}

platform::ScriptedTransport& net() { return *platform::ScriptedTransport::shared(); }

// The app's requests through `link`.
void throughLink(const Link& link) {
    net().reset();
    net().install();
    net().setPassThroughBase(link.base());
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
}

// How many rows the conversation has in the store.
std::int64_t storedRows(const std::string& key) {
    CoreDataManager_Chat::sharedChatContext();
    auto db = platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
    sqlite3_stmt* statement = nullptr;
    if (!db || sqlite3_prepare_v2(db->handle(), "SELECT COUNT(*) FROM MessageInfo WHERE msgKey = ?", -1, &statement, nullptr) != SQLITE_OK)
        return 0;
    sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    const std::int64_t rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return rows;
}

// `count` texts of `bytes` from a new sender to a new receiver the app is logged in as, the same
// backlog from a third user to the receiver for the first-row probe; the fetch through a link
// of `rate` bytes a second.
void fetchBacklog(benchmark::State& state, int count, int bytes, double rate, bool hideAcceptEncoding) {
    StreamBenchEnvironment::shared();
    auto& server = streamServer();
    const auto users = makeBacklog(server, count, bytes, true);
    if (!users) {
        state.SkipWithError("the backlog was not made");
        return;
    }
    const auto& receiver = users->receiver;
    const auto& sender = users->sender;
    const auto& prober = users->prober;

    const double firstRow = firstRowSeconds(server, users->token, receiver->cid, prober->cid);
    Link link(server.apiPort(), rate, hideAcceptEncoding);
    throughLink(link);
    kelo::bench::resetPeakResidentSet();
    bool heard = false, failed = false;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        auto fetch = alloc<KLChatFriendSession>();
        fetch->setSenderCID(receiver->cid);
        fetch->setReceiverCID(sender->cid);
        fetch->loadChatMessageSuccessFailure(
            [&heard](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { heard = true; },
            [&heard, &failed](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
                std::fprintf(stderr, "fetch failed: %s\n", error ? error->description().c_str() : "?");
                heard = failed = true;
            });
        runLoopUntil([&] { return heard && ChatReceivedReplies::shared()->idle(); }, 1800);
        seconds = since(start);
        fetch->stopPollingMessage();
    }
    net().setPassThroughBase(std::nullopt);
    net().reset();
    const auto [stored, inOrder] = storedInOrder(receiver->cid + "_" + sender->cid, count);
    state.counters["Messages"] = count;
    state.counters["Seconds"] = seconds;
    state.counters["Stored"] = static_cast<double>(stored);
    state.counters["InOrder"] = inOrder ? 1 : 0;
    state.counters["LinkMiB"] = static_cast<double>(link.passed()) / (1024.0 * 1024.0);
    state.counters["FirstRow_s"] = firstRow;
    state.counters["PeakRSS_MiB"] = kelo::bench::statusKilobytes("VmHWM") / 1024.0;
    if (failed || stored != count || !inOrder) state.SkipWithError("not every message was stored once, in order");
}

void SlowLink(benchmark::State& state) { fetchBacklog(state, 2000, 4000, 20 * 1024, state.range(0) != 0); }
BENCHMARK(SlowLink)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void MillionShort(benchmark::State& state) { fetchBacklog(state, 1000000, 0, 0, false); }
BENCHMARK(MillionShort)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The backlog lands in the open chat on the app's real clock: its 3-s polls and the push's
// fetch run while the first fetch's reply streams.
void ChatLanding(benchmark::State& state) {
    StreamBenchEnvironment::shared();
    const int count = static_cast<int>(state.range(0));
    auto& server = streamServer();
    const auto users = makeBacklog(server, count, static_cast<int>(state.range(1)), false);
    if (!users) {
        state.SkipWithError("the backlog was not made");
        return;
    }
    const std::string key = users->receiver->cid + "_" + users->sender->cid;
    const std::string pushedText = "我到北门了，白色大众。";
    Link link(server.apiPort(), static_cast<double>(state.range(2)), state.range(3) != 0);
    throughLink(link);
    chatbench::ChatHost host;
    double seconds = 0, blank = 0;
    std::int64_t stored = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        auto chat = host.push(users->sender->cid);
        chatbench::FrameLoop frames(false);
        bool pushed = false, sent = false, shown = false;
        auto lastTurn = start, lastCount = start, allHanded = start;
        auto& db = server.world().database();
        frames.runUntil(
            [&] {
                const auto now = Steady::now();
                if (!pushed && since(start) >= 0.2) {
                    // The partner's text and its push, as the push handler hands it to the open chat.
                    pushed = true;
                    sent = control(server, "/__sim/chat", {{"from", users->sender->phone}, {"to", users->receiver->phone}, {"text", pushedText}});
                    NSNotificationCenter::defaultCenter()->postNotificationName(kDataMessageReceiveNotification, nullptr);
                }
                const bool rows = !chat->chatContentTableView()->visibleCells().empty();
                if (shown && !rows) blank += std::chrono::duration<double>(now - lastTurn).count();
                shown = shown || rows;
                lastTurn = now;
                if (std::chrono::duration<double>(now - lastCount).count() < 0.1) return false;
                lastCount = now;
                stored = storedRows(key);
                if (stored >= count + 1 && ChatReceivedReplies::shared()->idle()) return true;
                // A reply cut on the way: nothing more comes once the server has handed out all.
                std::int64_t waiting = 1;
                {
                    auto guard = db.lock();
                    if (auto row = db.first("SELECT COUNT(*) AS n FROM chat_messages WHERE receiver_id = ? AND sender_id = ? AND "
                                            "json_extract(record, '$.handed') IS NULL",
                                            {users->receiver->id, users->sender->id}))
                        waiting = row->integer("n");
                }
                if (waiting > 0 || !pushed || !ChatReceivedReplies::shared()->idle()) allHanded = now;
                return std::chrono::duration<double>(now - allHanded).count() > 10;
            },
            1800);
        seconds = since(start);
        std::string outOfPlace;
        const auto [rows, inOrder] = storedInOrder(key, count, {pushedText}, &outOfPlace);
        stored = rows;
        const auto recent = KLRecentChatManager::recentChatWithFriend(users->sender->cid);
        // The start of a text, cut at a character.
        const auto opening = [](const std::string& text) {
            std::size_t end = std::min<std::size_t>(text.size(), 18);
            while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
            return text.substr(0, end);
        };
        const std::string bottom = chat->messages().empty() ? std::string() : chat->messages().back()->content;
        std::fprintf(stderr, "landing of %d: %lld stored%s%s; the chat's bottom: %s; its 消息 row: %s; no row shown %.1f s; %.1f s\n",
                     count, static_cast<long long>(rows), inOrder ? ", in order" : ", out of order: ", opening(outOfPlace).c_str(),
                     opening(bottom).c_str(), recent ? opening(recent->messageForReading()).c_str() : "none", blank, seconds);
        state.counters["InOrder"] = inOrder ? 1 : 0;
        state.counters["BottomNewest"] = !chat->messages().empty() && chat->messages().back()->content == pushedText ? 1 : 0;
        state.counters["RowNewest"] = recent && recent->messageForReading() == pushedText ? 1 : 0;
        if (!sent) state.SkipWithError("the partner's text was not sent");
        else if (!inOrder) state.SkipWithError("not every message was stored once, in the server's order, the pushed text last");
        chat->stopPollingMessage();
        host.pop();
    }
    net().setPassThroughBase(std::nullopt);
    net().reset();
    state.counters["Messages"] = count;
    state.counters["Seconds"] = seconds;
    state.counters["Stored"] = static_cast<double>(stored);
    state.counters["Blank_s"] = blank;
    state.counters["LinkMiB"] = static_cast<double>(link.passed()) / (1024.0 * 1024.0);
}
// Args: texts, their bytes (0: short), the link's bytes a second (0: as fast as it goes), 1 when
// the link hides the app's Accept-Encoding (the reply crosses it uncompressed).
BENCHMARK(ChatLanding)
    ->Args({1001, 0, 0, 0})
    ->Args({3001, 0, 0, 0})
    ->Args({2000, 4000, 0, 0})
    ->Args({1001, 0, 20 * 1024, 1})
    ->Args({3001, 0, 20 * 1024, 1})
    ->Args({2000, 4000, 20 * 1024, 0})
    ->Args({2000, 4000, 20 * 1024, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int chatStreamBenchMain(int argc, char** argv) {
    platform::keepFreedMemory();
    return kelo::bench::defaultMain(argc, argv);
}

}  // namespace

KELO_BENCH_ENTRY(chatStreamBenchMain);
