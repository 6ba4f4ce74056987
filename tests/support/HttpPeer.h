#pragma once
// Real HTTP peers on 127.0.0.1 for integration tests.
//
//     kelotest::HttpPeer peer;
//     peer.route("POST", "/echo", [](const httplib::Request& req, httplib::Response& res) {...});
//     peer.start();
//     ... NSURL::URLWithString(peer.url("/echo")) ...
//
// Routes are added (include <httplib.h>) before start(); earlier routes are matched first.
// A request that reaches a route is recorded (with its body) before the route's handler runs,
// so a test that got its reply can read it at once.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace kelotest {

class TlsIdentity;

struct RecordedPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // empty for a multipart body, which is read into `parts`
    std::vector<RecordedPart> parts;

    // The first value of a header (names without case), or nullopt.
    std::optional<std::string> header(std::string_view name) const;
    // The multipart part of that name, or nullptr.
    const RecordedPart* part(std::string_view name) const;
};

class HttpPeer {
public:
    // Plain HTTP.
    HttpPeer();
    // HTTPS with the given certificate and key.
    explicit HttpPeer(const TlsIdentity& identity);
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // A recorded route: method "GET", "POST", "PUT", "DELETE" or "*" (all four); the pattern
    // is a regular expression over the path.
    void route(const std::string& method, const std::string& pattern, Handler handler);
    // The server itself, for what routes cannot say (its requests are not recorded).
    httplib::Server& server() { return *server_; }
    // Binds an ephemeral port on 127.0.0.1 and serves until destroyed.
    void start();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (https for a TLS peer).
    std::string baseURL() const;
    std::string url(std::string_view path) const { return baseURL() + std::string(path); }

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;

private:

    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = 0;
    std::thread thread_;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// A TCP port on 127.0.0.1 held for the life of the object.
class LoopbackPort {
public:
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    int port() const { return port_; }
    std::string url(std::string_view path) const;

protected:
    explicit LoopbackPort(bool listening);
    int socket() const { return fd_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A peer that takes connections (the system completes them) but never reads or answers.
class SilentPeer : public LoopbackPort {
public:
    SilentPeer() : LoopbackPort(true) {}
};

// A port that refuses connections (bound, not listening).
class ClosedPort : public LoopbackPort {
public:
    ClosedPort() : LoopbackPort(false) {}
};

}  // namespace kelotest
