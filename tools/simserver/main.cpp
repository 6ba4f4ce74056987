// kelo-simserver: the local operator server of the "simulator" environment.
//
// It answers the IP-dispatch endpoint with its own address and every API path with a plain
// success, so that the app reaches its API without the operator's servers. Replies are JSON
// sent as "text/html", as the operator's servers send them (the older client accepts no other
// type).

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kReplyType = "text/html; charset=utf-8";

void answerDispatch(httplib::Server& server, int port) {
    const std::string reply = "{\"code\":0,\"message\":\"ok\",\"host\":\"127.0.0.1:" + std::to_string(port) + "\"}";
    server.Get("/app/api_ips2/", [reply](const httplib::Request&, httplib::Response& res) {
        res.set_content(reply, kReplyType);
    });
}

void answerEverythingElse(httplib::Server& server) {
    auto success = [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"code\":0,\"message\":\"ok\"}", kReplyType);
    };
    server.Get(".*", success);
    server.Post(".*", success);
}

}  // namespace

int main(int argc, char** argv) {
    int port = 9010;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) port = std::atoi(argv[++i]);
    }
    httplib::Server server;
    answerDispatch(server, port);
    answerEverythingElse(server);
    std::printf("kelo-simserver listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    if (!server.listen("127.0.0.1", port)) {
        std::fprintf(stderr, "kelo-simserver: cannot listen on port %d\n", port);
        return 1;
    }
    return 0;
}
