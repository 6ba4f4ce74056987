#pragma once
// The simulation server as the benchmarks run it: in-process, on free ports, a fresh world in a
// temporary folder of its own (removed when the program ends), nothing logged unless asked; and requests
// signed as the client signs them.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Secrets.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/core/Signature.h"
#include "tools/simserver/core/SimServer.h"

namespace benchsim {

// The program's one server, started at the first call (`adjust`, if any, sets what the bench
// needs beyond the defaults: the control interface, a log); the program ends when it cannot start.
inline simserver::SimServer& server(const char* program, const std::function<void(simserver::ServerOptions&)>& adjust = {}) {
    struct Running {
        std::string folder;
        std::unique_ptr<simserver::SimServer> server;
    };
    static Running* running = [program, &adjust] {
        auto* r = new Running;
        r->folder = (std::filesystem::temp_directory_path() / (std::string(program) + "-" + std::to_string(std::random_device{}()))).string();
        simserver::ServerOptions options;
        options.apiPort = 0;
        options.webPort = 0;
        options.dataFolder = r->folder;
        options.fresh = true;
        options.log = [](const std::string&) {};
        if (adjust) adjust(options);
        r->server = std::make_unique<simserver::SimServer>(options);
        if (auto error = r->server->start()) {
            std::fprintf(stderr, "%s: %s\n", program, error->c_str());
            std::exit(1);
        }
        std::atexit([] {
            running->server.reset();
            std::error_code ignored;
            std::filesystem::remove_all(running->folder, ignored);
        });
        return r;
    }();
    return *running->server;
}

// A request's form as the client sends it (the signed parameters, their signature and the
// reserved ones) and its client-information header, with the device at the place given.
inline std::map<std::string, std::string> signedForm(const simserver::SimServer& server, const std::string& token,
                                                     const std::map<std::string, std::string>& signedPart, std::string& header,
                                                     const std::string& latitude = "", const std::string& longitude = "") {
    const auto& secrets = server.secrets();
    const std::string ts = simserver::Clock::compactTime(simserver::Clock().now());
    const std::string vkey = simserver::requestKey(secrets.actId, ts, secrets.keyDerivationSalt);
    std::vector<simserver::SignedParam> signedList;
    for (const auto& [key, value] : signedPart) signedList.push_back({key, value});
    std::map<std::string, std::string> form = signedPart;
    form["sig"] = *simserver::computeSignature(signedList, vkey);
    form["token"] = token;
    form["actid"] = secrets.actId;
    form["version"] = "4.4.0";
    form["vkey"] = vkey;
    form["ts"] = ts;
    form["mobiletype"] = "1";
    const std::string info =
        R"({"version":"4.4.0","mobiletype":"1","model":"iPhone7,2","os":"iPhone OS 9.1","screen":"375x667","idfa":"X",)"
        R"("longitude":")" + longitude + R"(","latitude":")" + latitude +
        R"(","location_time":"","role":"1","net":"wifi","identifier":"com.kelorusomi.kelo"})";
    header = *simserver::desEncryptBase64(info, secrets.clientInfoKey);
    return form;
}

}  // namespace benchsim
