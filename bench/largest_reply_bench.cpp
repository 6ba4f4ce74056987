// Memory of the largest API reply the client accepts (a ride list as long as the loader's and
// the JSON reader's bounds allow): one
// POST on loopback through NSURLSession, then the JSON serializer the request managers use,
// the parsed reply held until both are done. Reported: the reply's size, and how far the
// resident set rose above where it stood before the request (the kernel's peak, reset first),
// in MiB and as a multiple of the reply; "cold" is the process's first such reply, "warm" the
// last, when the allocator has pages to reuse.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "bench/ResidentMemory.h"
#include "platform/foundation/net/HTTPResponseSerializer.h"
#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// A ride list as the API sends it. The rides differ as real ones do: the peer compresses, and
// a reply that shrinks a hundredfold is refused as a bomb.
std::string rideList(std::size_t rides) {
    const std::string head = R"({"code":0,"message":"","data":{"list":[)", tail = "]}}";
    std::string body = head;
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < rides; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i) body += ',';
        body += R"({"_id":"5f1e)" + std::to_string(100000 + i) + R"(","status":")" + (seed % 3 ? "paid" : "new") +
                R"(","start_point":{"lat":)" + std::to_string(39.9 + (seed % 10007) * 1e-5) + R"(,"lng":)" +
                std::to_string(116.4 - (seed % 9973) * 1e-5) + R"(,"name":"北京南站"},"price":)" +
                std::to_string(20 + seed % 90) + R"(,"seats":)" + std::to_string(1 + seed % 4) +
                R"(,"remark":"可洛拼车 行程备注 )" + std::to_string(seed) + "\"}";
    }
    return body + tail;
}

// The longest ride list the client takes: within the loader's bound on a reply's bytes and
// within the JSON reader's bound on what it builds (the tighter one for lists like this).
std::string largestReply() {
    std::size_t taken = 1, refused = platform::kAPIReplyMaximumLength / 64;
    while (taken + 1 < refused) {
        const std::size_t rides = (taken + refused) / 2;
        const std::string body = rideList(rides);
        (body.size() <= platform::kAPIReplyMaximumLength && platform::parseJson(body) ? taken : refused) = rides;
    }
    return rideList(taken);
}

class Peer {
public:
    explicit Peer(std::string reply) : reply_(std::move(reply)) {
        server_.set_tcp_nodelay(true);
        server_.Post("/V3/rides", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(reply_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~Peer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/V3/rides"; }
    std::size_t replyLength() const { return reply_.size(); }

private:
    std::string reply_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

using kelo::bench::resetPeakResidentSet;
using kelo::bench::statusKilobytes;

void LargestReply(benchmark::State& state) {
    Peer peer(largestReply());
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(peer.url()));
    request->setHTTPMethod("POST");
    request->setHTTPBody(NSData::fromString("cid=1001"));
    auto session = NSURLSession::sharedSession();
    auto serializer = JSONResponseSerializer::serializer();
    double cold = -1, warm = 0;
    std::size_t rides = 0;
    for (auto _ : state) {
        resetPeakResidentSet();
        const double before = statusKilobytes("VmRSS");
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Json reply;
        NSErrorPtr failure;
        session
            ->dataTaskWithRequest(request,
                                  [&](const std::optional<NSData>& data, const NSHTTPURLResponsePtr& response,
                                      const NSErrorPtr& error) {
                                      NSErrorPtr parseError;
                                      Json parsed = error || !data ? Json()
                                                                   : serializer->responseObjectForResponse(
                                                                         response, *data, parseError);
                                      std::lock_guard lock(mutex);
                                      failure = error ? error : parseError;
                                      reply = std::move(parsed);
                                      finished = true;
                                      done.notify_one();
                                  })
            ->resume();
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
        if (failure || !reply.is_object()) {
            std::fprintf(stderr, "%s\n", failure ? failure->localizedDescription().c_str() : "not an object");
            state.SkipWithError("the largest reply was not accepted");
            break;
        }
        rides = reply["data"]["list"].size();
        warm = statusKilobytes("VmHWM") - before;
        if (cold < 0) cold = warm;
    }
    const double replyMiB = static_cast<double>(peer.replyLength()) / (1024 * 1024);
    state.counters["reply_MiB"] = replyMiB;
    state.counters["rides"] = static_cast<double>(rides);
    state.counters["cold_peak_MiB"] = cold / 1024;
    state.counters["warm_peak_MiB"] = warm / 1024;
    state.counters["cold_x_reply"] = cold / 1024 / replyMiB;
}
BENCHMARK(LargestReply)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
