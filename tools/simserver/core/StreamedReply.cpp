#include "tools/simserver/core/StreamedReply.h"

#include <httplib.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "tools/simserver/core/TcpProgress.h"

namespace simserver {

namespace {

// Bytes handed to the connection at a time: a write never waits on more room than this.
constexpr std::size_t kStreamSlice = 16 * 1024;
// Bytes not yet sent that the kernel may hold for the reply. What sits there counts as written,
// so a client that goes away loses it: kept small, and the buffer's room shows at this grain.
constexpr int kStreamUnsentBytes = 128 * 1024;
// How often a write that waits for room looks whether the client took bytes meanwhile.
constexpr double kStreamLookSeconds = 0.25;

enum class Coding { Identity, Gzip, Deflate };

// The coding the client accepts, gzip first; a coding given "q=0" is refused.
Coding codingFor(const std::string& accepted) {
    bool gzip = false, deflate = false;
    std::size_t at = 0;
    while (at <= accepted.size()) {
        std::size_t end = accepted.find(',', at);
        if (end == std::string::npos) end = accepted.size();
        std::string item = accepted.substr(at, end - at);
        at = end + 1;
        const std::size_t semicolon = item.find(';');
        std::string name = item.substr(0, semicolon);
        std::erase_if(name, [](char c) { return c == ' ' || c == '\t'; });
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (semicolon != std::string::npos) {
            std::string params = item.substr(semicolon + 1);
            std::erase_if(params, [](char c) { return c == ' ' || c == '\t'; });
            if (params.rfind("q=", 0) == 0 && std::strtod(params.c_str() + 2, nullptr) <= 0) continue;
        }
        if (name == "gzip" || name == "x-gzip") gzip = true;
        if (name == "deflate") deflate = true;
    }
    return gzip ? Coding::Gzip : deflate ? Coding::Deflate : Coding::Identity;
}

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

std::string hostOf(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    return text;
}

// The connection's socket, for what its client acknowledged; -1 when none matches.
int connectionSocket(const httplib::Request& req) {
    // /proc/self/fd: cpp-httplib hands a content provider no socket, so it is found by the request's two ends.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        const int sock = static_cast<int>(fd);
        if (::getsockname(sock, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        if (portOf(local) != req.local_port) continue;
        if (::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        if (portOf(peer) != req.remote_port || hostOf(peer) != req.remote_addr) continue;
        found = sock;
        break;
    }
    ::closedir(dir);
    return found;
}

using Steady = std::chrono::steady_clock;

// The reply's bytes onto the connection.
class StreamOut {
public:
    StreamOut(httplib::DataSink& sink, int sock, Coding coding, WriteGap gap)
        : sink_(sink), sock_(sock), coding_(coding), gap_(gap) {
        if (coding_ != Coding::Identity) {
            // 31: a gzip wrapper; 15: the zlib wrapper "deflate" names.
            zipping_ = deflateInit2(&zip_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, coding_ == Coding::Gzip ? 31 : 15, 8,
                                    Z_DEFAULT_STRATEGY) == Z_OK;
        }
        if (sock_ >= 0) {
            const int unsent = kStreamUnsentBytes;
            ::setsockopt(sock_, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsent, sizeof unsent);
            if (const auto progress = tcpProgress(sock_)) acknowledged_ = progress->acknowledged;
        }
    }
    ~StreamOut() {
        if (zipping_) deflateEnd(&zip_);
    }
    StreamOut(const StreamOut&) = delete;
    StreamOut& operator=(const StreamOut&) = delete;

    // One piece, compressed and flushed so that all of it can be read at the other end. Of a
    // piece cut part way, a compressed one counts whole as reached if any of its bytes left:
    // its rows cannot be told apart in the compressed bytes. Nothing is written after a cut.
    Reply::Written write(std::string_view piece) {
        if (piece.empty() || failed_) return {!failed_, 0};
        const std::uint64_t before = tried_;
        if (code(piece, Z_SYNC_FLUSH)) return {true, piece.size()};
        failed_ = true;
        const std::uint64_t tried = tried_ - before;
        if (coding_ != Coding::Identity) return {false, tried > 0 ? piece.size() : 0};
        return {false, static_cast<std::size_t>(std::min<std::uint64_t>(tried, piece.size()))};
    }
    // The compressed stream's end.
    bool finish() { return !failed_ && (coding_ == Coding::Identity || code({}, Z_FINISH)); }

    std::uint64_t sent() const { return sent_; }
    bool stalled() const { return stalled_; }
    // The span the client was given when it was cut.
    double span() const { return span_; }

private:
    bool code(std::string_view piece, int flush) {
        if (coding_ == Coding::Identity) return send(piece.data(), piece.size());
        if (!zipping_) return false;
        zip_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        zip_.avail_in = static_cast<uInt>(piece.size());
        unsigned char out[kStreamSlice];
        for (;;) {
            zip_.next_out = out;
            zip_.avail_out = sizeof out;
            const int result = deflate(&zip_, flush);
            if (result == Z_STREAM_ERROR) return false;
            const std::size_t made = sizeof out - zip_.avail_out;
            if (made > 0 && !send(reinterpret_cast<const char*>(out), made)) return false;
            if (flush == Z_FINISH ? result == Z_STREAM_END : zip_.avail_out != 0) return true;
        }
    }

    bool send(const char* data, std::size_t size) {
        while (size > 0) {
            const std::size_t slice = std::min(size, kStreamSlice);
            if (!waitForRoom()) return false;
            tried_ += slice;  // handed to the library: some of it may leave, whatever it answers
            if (!sink_.write(data, slice)) return false;
            sent_ += slice;
            data += slice;
            size -= slice;
        }
        return true;
    }

    // Whether the connection has room for a slice, waiting while the client takes bytes; false
    // when it went away, or acknowledged no byte for its span while bytes waited for it. The span
    // runs over the whole reply, not from each write: what the client acknowledges is all that
    // shows it reads (its kernel may hold a large receive buffer that its reader drains slowly).
    bool waitForRoom() {
        if (sock_ < 0) return true;  // the library's own time-outs stand
        clientTook();
        const int look = static_cast<int>(std::max(1.0, std::min(gap_.seconds, kStreamLookSeconds) * 1000));
        for (;;) {
            pollfd p{sock_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, look);
            if (ready > 0) return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
            if (ready < 0 && errno != EINTR) return false;
            if (!clientTook()) {
                stalled_ = true;
                return false;
            }
        }
    }

    // Whether the client acknowledged a byte within its span, or had nothing waiting for it (the
    // writer's own pauses are not the client's). The span grows with the bytes waiting for the
    // reader: a receiving kernel acknowledges nothing until its reader freed a good part of its
    // buffer (receive-side silly-window avoidance), so those not acknowledged here are too few;
    // its buffer, as full as the largest window it advertised, is counted as waiting too, and a
    // reader at the slowest rate frees what it must within the span.
    bool clientTook() {
        const auto now = Steady::now();
        const auto progress = tcpProgress(sock_);
        if (!progress) return true;
        if (progress->acknowledged != acknowledged_ || progress->waiting == 0) {
            acknowledged_ = progress->acknowledged;
            lastTaken_ = now;
        }
        largestWindow_ = std::max(largestWindow_, progress->window);
        span_ = gap_.spanFor(progress->waiting + largestWindow_);
        return std::chrono::duration<double>(now - lastTaken_).count() < span_;
    }

    httplib::DataSink& sink_;
    const int sock_;
    const Coding coding_;
    const WriteGap gap_;
    double span_ = 0;
    std::uint64_t largestWindow_ = 0;
    z_stream zip_{};
    bool zipping_ = false;
    std::uint64_t sent_ = 0;
    std::uint64_t tried_ = 0;
    bool failed_ = false;
    bool stalled_ = false;
    std::uint64_t acknowledged_ = 0;
    Steady::time_point lastTaken_ = Steady::now();
};

}  // namespace

void serveStreamedReply(const httplib::Request& req, httplib::Response& res, Reply::Writer writer, WriteGap gap,
                        std::function<void(const std::string&)> cut) {
    const Coding coding = codingFor(req.get_header_value("Accept-Encoding"));
    // The library would compress the pieces again, flushing only at the end, by this header.
    // const_cast: the library passes its own request, not const, and reads the header once this returns.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    if (coding == Coding::Gzip) res.set_header("Content-Encoding", "gzip");
    if (coding == Coding::Deflate) res.set_header("Content-Encoding", "deflate");
    res.set_chunked_content_provider(
        kReplyContentType, [&req, writer = std::move(writer), coding, gap, cut = std::move(cut)](std::size_t, httplib::DataSink& sink) {
            StreamOut out(sink, connectionSocket(req), coding, gap);
            const bool whole = writer([&out](std::string_view piece) { return out.write(piece); }) && out.finish();
            if (!whole) {
                if (cut) {
                    cut("reply to " + req.path + " cut after " + std::to_string(out.sent()) + " bytes: " +
                        (out.stalled() ? "the client took no byte for " + std::to_string(out.span()) + " s" : std::string("it broke off")));
                }
                return false;
            }
            sink.done();
            return true;
        });
}

}  // namespace simserver
