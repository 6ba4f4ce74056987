#pragma once
// A real HTTP peer on 127.0.0.1 that answers every path from a table the test fills (and may
// change while the peer runs), and records every request.
//
//     kelotest::ScriptedPeer peer;                       // started at once
//     peer.answer("/V3/User/userInfoGet", 200, R"({"code":0})", "text/html");
//     ... requests to peer.url(...) ...
//     peer.requestsTo("/V3/User/userInfoGet")

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/HttpPeer.h"

namespace kelotest {

class ScriptedPeer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/html";
    };

    ScriptedPeer();

    // The reply for a path (without the query). Paths without one get the default reply.
    void answer(const std::string& path, int status, std::string body, std::string contentType = "text/html");
    void setDefaultReply(Reply reply);

    int port() const { return peer_.port(); }
    std::string baseURL() const { return peer_.baseURL(); }
    std::string url(std::string_view path) const { return peer_.url(path); }
    // "127.0.0.1:<port>".
    std::string hostAndPort() const;

    std::vector<RecordedRequest> requests() const { return peer_.requests(); }
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    std::size_t requestCount() const { return peer_.requestCount(); }

private:
    struct Table {
        std::mutex mutex;
        std::map<std::string, Reply> replies;
        Reply fallback{200, R"({"code":0,"message":"ok"})", "text/html"};
    };
    std::shared_ptr<Table> table_;
    HttpPeer peer_;
};

}  // namespace kelotest
