// The simulation server: requests per second of "/User/userInfoGet" over loopback with the
// operator's checks (8 connections), and the cost of those checks alone, without HTTP and
// with a handler that does nothing (target: under 10% of a request's time).

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>

#include "bench/BenchSimServer.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/text/Base64.h"
#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Router.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/core/Signature.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"

namespace {

// These benchmarks time one server at three depths. benchWorld makes the server, a user and a
// session on first use, and the benchmarks share them. signedParams turns them into a signed form
// and its header before the timed loop starts, so the client's signing stays out of the loopback
// and router figures. The form then goes over HTTP, or straight into the router, or only single
// steps of its checking are run.
struct BenchWorld {
    simserver::SimServer* server = nullptr;
    std::string token;
    std::string cid;
};

BenchWorld& benchWorld() {
    // The static's initializer runs once even when the eight threads of the loopback benchmark
    // enter together; the others wait until it is done. The object is never deleted, so the
    // returned reference holds until the process ends.
    static BenchWorld* world = [] {
        auto* w = new BenchWorld;
        w->server = &benchsim::server("simserver-bench");
        auto user = w->server->world().createUser("13800000001", simserver::hashPassword("abc123"), "乘客", "1", 1);
        auto session = w->server->world().createSession(*user);
        w->token = session.token;
        w->cid = user->cid;
        // The route is added inside the initializer, hence once. Its handler does no work, so what
        // BM_RequestChecksAlone measures is the router's own part.
        w->server->router().add("/Bench/noop", simserver::Access::User, [](simserver::ApiRequest&) { return simserver::Reply::ok(); });
        return w;
    }();
    return *world;
}

// A signed request as the client sends it.
std::map<std::string, std::string> signedParams(const BenchWorld& w, std::string& header) {
    // The header comes back through the reference and belongs to this form; the two must be sent
    // together.
    return benchsim::signedForm(*w.server, w.token, {{"cid", w.cid}, {"usercid", w.cid}}, header);
}

// Each of the eight threads runs this function with a client of its own, which gives the eight
// connections. One signed body is sent again in every iteration.
void BM_UserInfoGetOverLoopback(benchmark::State& state) {
    BenchWorld& w = benchWorld();
    std::string header;
    auto params = signedParams(w, header);
    std::string body;
    // Pairs are joined as k=v with "&" between them and no escaping, so keys and values must hold
    // no character that a form body reserves.
    for (const auto& [k, v] : params) body += (body.empty() ? "" : "&") + k + "=" + v;
    httplib::Client client("127.0.0.1", w.server->apiPort());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    httplib::Headers headers = {{"klcinfo", header}};
    for (auto _ : state) {
        auto res = client.Post("/V3/User/userInfoGet", headers, body, "application/x-www-form-urlencoded");
        // A failed transfer gives an empty result, so it is tested before the body is read. The
        // match is on text: a reply with a space after the colon would count as failed.
        if (!res || res->body.find("\"code\":0") == std::string::npos) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UserInfoGetOverLoopback)->Threads(8)->UseRealTime();

void BM_RequestChecksAlone(benchmark::State& state) {
    BenchWorld& w = benchWorld();
    std::string header;
    auto params = signedParams(w, header);
    params.erase("usercid");
    // The form was signed for cid and usercid. With usercid gone, the signature is made again over
    // cid alone, with the vkey the form already carries.
    params["sig"] = *simserver::computeSignature({{"cid", w.cid}}, params["vkey"]);
    for (auto _ : state) {
        auto reply = w.server->router().handle("/Bench/noop", params, header);
        // A refused request would be timed as a cheap one, so any code but 0 ends the run with the
        // router's message.
        if (reply.code != 0) {
            state.SkipWithError(reply.message.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestChecksAlone);

// The parts of the checks: the client information's DES, the signature, the session lookup.
void BM_CheckParts(benchmark::State& state) {
    BenchWorld& w = benchWorld();
    std::string header;
    auto params = signedParams(w, header);
    const auto& secrets = w.server->secrets();
    for (auto _ : state) {
        // The argument picks the part: 0 the DES, 1 the signature, 2 the session lookup. Each is
        // reported as its own row.
        switch (state.range(0)) {
            case 0: benchmark::DoNotOptimize(simserver::desDecryptBase64(header, secrets.clientInfoKey)); break;
            case 1:
                // This includes deriving the key from ts and building the parameter map, both done
                // anew in each iteration.
                benchmark::DoNotOptimize(simserver::computeSignature({{"cid", w.cid}, {"usercid", w.cid}},
                                                                     simserver::requestKey(secrets.actId, params["ts"], secrets.keyDerivationSalt)));
                break;
            default: benchmark::DoNotOptimize(w.server->world().userForToken(w.token)); break;
        }
    }
}
BENCHMARK(BM_CheckParts)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
