// kelo-simserver: the local operator server of the "simulator" environment.

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    int port = 8720;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) port = std::atoi(argv[++i]);
    }
    httplib::Server server;
    server.Get("/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"code\":0,\"message\":\"ok\"}", "application/json");
    });
    std::printf("kelo-simserver listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    if (!server.listen("127.0.0.1", port)) {
        std::fprintf(stderr, "kelo-simserver: cannot listen on port %d\n", port);
        return 1;
    }
    return 0;
}
