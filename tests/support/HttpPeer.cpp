/*
 * Serves scripted routes from a background thread and keeps a record of the requests that reach
 * them; it also offers bare loopback ports that never speak HTTP. Handlers run off the test's
 * thread, so the record sits behind a mutex in a block owned jointly by the peer, the route
 * closures and the serving thread. Routes come first, then start() binds and launches the thread,
 * and the destructor stops the server and joins it.
 */
#include "tests/support/HttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "platform/foundation/runloop/NSRunLoop.h"
#include "tests/support/TlsIdentity.h"

namespace kelotest {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative values, which a plain char
        // above 127 can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A TCP socket bound to 127.0.0.1 on an ephemeral port; listening when asked.
int boundSocket(bool listening, int& port) {
    // Close-on-exec keeps a child process from inheriting the socket and holding the port beyond
    // this object's life.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // On failure the descriptor is closed by hand: the throw leaves the LoopbackPort constructor,
    // so its destructor will not run.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || (listening && ::listen(fd, 16) != 0)) {
        ::close(fd);
        throw std::runtime_error("bind/listen failed");
    }
    // Port 0 let the system choose, so the real number is read back from the socket, in network
    // byte order.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return std::nullopt;
}

// The pointer leads into this request's own parts. Since requests() returns copies, keep the copy
// alive for as long as the part is used.
const RecordedPart* RecordedRequest::part(std::string_view name) const {
    for (const auto& p : parts) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

struct HttpPeer::Shared {
    std::mutex mutex;
    std::vector<RecordedRequest> requests;
    // Set once the serving loop has returned, so the destructor does not wait for a running state
    // that will not come.
    std::atomic<bool> finished{false};
};

HttpPeer::HttpPeer() : server_(std::make_unique<httplib::Server>()), shared_(std::make_shared<Shared>()) {}

HttpPeer::HttpPeer(const TlsIdentity& identity)
    : server_(std::make_unique<httplib::SSLServer>(identity.certificate(), identity.key())),
      tls_(true),
      shared_(std::make_shared<Shared>()) {}

HttpPeer::~HttpPeer() {
    // Without a started thread there is nothing to stop or join, as when start() was not called or
    // its bind failed.
    if (thread_.joinable()) {
        // stop() only takes effect once the accept loop runs.
        while (!server_->is_running() && !shared_->finished) std::this_thread::yield();
        server_->stop();
        thread_.join();
    }
}

void HttpPeer::route(const std::string& method, const std::string& pattern, Handler handler) {
    // The closure holds the shared block rather than the peer itself, so recording does not depend
    // on the peer's members.
    auto shared = shared_;
    auto recorded = [shared, handler](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        for (const auto& [name, value] : req.headers) r.headers.emplace_back(name, value);
        r.body = req.body;
        for (const auto& [name, file] : req.files) {
            r.parts.push_back({file.name, file.filename, file.content_type, file.content});
        }
        {
            // The lock covers just the push. The handler runs after its release, so a slow handler
            // does not block requests(), and it may call requests() itself.
            std::lock_guard lock(shared->mutex);
            shared->requests.push_back(std::move(r));
        }
        // A test waiting on the main run loop for this request hears of it now, not at its
        // next look.
        NSRunLoop::mainRunLoop()->wakeUp();
        handler(req, res);
    };
    bool any = method == "*";
    if (any || method == "GET") server_->Get(pattern, recorded);
    if (any || method == "POST") server_->Post(pattern, recorded);
    if (any || method == "PUT") server_->Put(pattern, recorded);
    if (any || method == "DELETE") server_->Delete(pattern, recorded);
}

void HttpPeer::start() {
    auto shared = shared_;
    // One request per connection: a connection kept open by the client would hold the
    // server's thread (and the test's end) for the whole keep-alive time.
    server_->set_keep_alive_max_count(1);
    // Binding on the caller's thread means that port() and url() are valid once start() returns,
    // and that a bind failure reaches the caller as an exception.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the peer could not bind");
    thread_ = std::thread([this, shared] {
        server_->listen_after_bind();
        shared->finished = true;
    });
}

std::string HttpPeer::baseURL() const {
    // Before start() the port is still 0, so a URL built earlier points nowhere useful.
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> HttpPeer::requests() const {
    std::lock_guard lock(shared_->mutex);
    // Returns a snapshot copied under the lock; requests that arrive later do not show up in it.
    return shared_->requests;
}

std::size_t HttpPeer::requestCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requests.size();
}

LoopbackPort::LoopbackPort(bool listening) {
    fd_ = boundSocket(listening, port_);
}

LoopbackPort::~LoopbackPort() {
    ::close(fd_);
}

std::string LoopbackPort::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace kelotest
