// One POST round trip on loopback through NSURLSession (request copy, the libcurl worker
// thread, the delegate queue) against libcurl's easy interface alone, to the same cpp-httplib
// peer; the report ends with their ratio (target: at most 1.15). Also: decoding a 20 KB JSON
// reply with the request manager's JSON serializer.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "platform/foundation/net/HTTPResponseSerializer.h"
#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/net/URLLoading.h"

namespace {

// Both clients post these same bytes, so a difference in time comes from the client and not from
// the payload. The peer answers only with their count.
const std::string kBody = "cid=1001&token=abcdef0123456789&from=%E5%8C%97%E4%BA%AC&to=%E5%A4%A9%E6%B4%A5&seats=2";

// The peer both clients talk to; keeps connections open as a real server does.
class Peer {
public:
    Peer() {
        // The limit counts requests on one connection. With a low one the peer would close now and
        // then, and some round trips would pay for a new TCP connection.
        server_.set_keep_alive_max_count(1000000);
        // Without this, small writes may be held back until earlier ones are acknowledged, and
        // that wait could outweigh the work being measured.
        server_.set_tcp_nodelay(true);
        server_.Post("/V3/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("{\"code\":0,\"size\":" + std::to_string(req.body.size()) + "}", "application/json");
        });
        // The system picks a free port, and port_ is set before the thread starts. The wait below
        // means url() can be used as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~Peer() {
        // Stopping makes the listening call return, so the join can finish. Destroying a thread
        // that is still joinable would end the process.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/V3/echo"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Built on the first call and shared from then on, so the benchmarks use one server whichever of
// them a filter selects.
Peer& peer() {
    static Peer p;
    return p;
}

// Turns the asynchronous task into a blocking round trip: start one, sleep until its handler
// reports, then start the next. One request is in flight at a time, so this measures latency and
// not throughput.
void BM_NSURLSessionPost(benchmark::State& state) {
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(peer().url()));
    request->setHTTPMethod("POST");
    request->setHTTPBody(NSData::fromString(kBody));
    auto session = NSURLSession::sharedSession();
    std::mutex mutex;
    std::condition_variable done;
    for (auto _ : state) {
        // The handler writes both flags by reference from another thread. Waiting for finished
        // before the iteration ends keeps them alive for as long as it needs them.
        bool finished = false;
        bool ok = false;
        session
            ->dataTaskWithRequest(request,
                                  [&](const std::optional<NSData>& data, const NSHTTPURLResponsePtr& response,
                                      const NSErrorPtr& error) {
                                      std::lock_guard lock(mutex);
                                      ok = !error && response && response->statusCode() == 200 && data;
                                      finished = true;
                                      done.notify_one();
                                  })
            ->resume();
        std::unique_lock lock(mutex);
        // The predicate covers a reply that arrives before the wait begins, as well as spurious
        // wakeups.
        done.wait(lock, [&] { return finished; });
        if (!ok) {
            state.SkipWithError("the round trip failed");
            break;
        }
    }
}
// The calling thread mostly sleeps while others work, so its CPU time would understate the cost.
// Wall time is used for both clients.
BENCHMARK(BM_NSURLSessionPost)->UseRealTime();

// libcurl may deliver one reply in several pieces, hence the append. Returning anything but the
// full byte count would abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// One handle serves every iteration, so after the first request the open connection is reused.
void BM_CurlEasyPost(benchmark::State& state) {
    CURL* easy = curl_easy_init();
    std::string url = peer().url();
    std::string reply;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // libcurl keeps this pointer without copying the data, so the body must outlive the transfers.
    // Setting it also makes the request a POST.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(kBody.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The same exchange on the wire as the session's: its header fields and gzip.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_slist* fields = nullptr;
    const std::string agent = "User-Agent: " + platform::defaultUserAgent();
    // A field name with nothing after its colon tells libcurl not to send that header. The append
    // copies each string.
    for (const char* field : {"Expect:", "Content-Type: application/x-www-form-urlencoded", agent.c_str()})
        fields = curl_slist_append(fields, field);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, fields);
    for (auto _ : state) {
        reply.clear();
        if (curl_easy_perform(easy) != CURLE_OK) {
            state.SkipWithError("the round trip failed");
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    // The handle refers to the header list without owning it, so the list is freed last.
    curl_easy_cleanup(easy);
    curl_slist_free_all(fields);
}
BENCHMARK(BM_CurlEasyPost)->UseRealTime();

// About 20 KB of a ride list as the API sends it.
std::string twentyKilobyteReply() {
    Json rides = Json::array();
    // Dumping the whole list on each pass is slow but happens before any timing. The loop ends
    // once the array alone reaches 20,480 bytes; the envelope adds a little more.
    for (int i = 0; rides.dump().size() < 20 * 1024; ++i) {
        rides.push_back({{"_id", "5f1e" + std::to_string(100000 + i)},
                         {"status", i % 2 ? "new" : "paid"},
                         {"start_point", {{"lat", 39.9 + i * 0.001}, {"lng", 116.4 - i * 0.001}, {"name", "北京南站"}}},
                         {"price", 35.5 + i},
                         {"seats", 2},
                         {"remark", "可洛拼车 行程备注 " + std::to_string(i)}});
    }
    return Json{{"code", 0}, {"message", ""}, {"data", {{"list", rides}}}}.dump();
}

void BM_JSONReply20KB(benchmark::State& state) {
    const NSData body = NSData::fromString(twentyKilobyteReply());
    // The JSON is labelled text/html, so the serializer below is given that type as acceptable.
    platform::HTTPHeaderFields fields{{"Content-Type", "text/html; charset=utf-8"}};
    auto response = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString(peer().url()), 200, fields);
    auto serializer = JSONResponseSerializer::serializer();
    serializer->setAcceptableContentTypes(std::set<std::string>{"text/html"});
    for (auto _ : state) {
        NSErrorPtr error;
        Json object = serializer->responseObjectForResponse(response, body, error);
        benchmark::DoNotOptimize(object);
    }
    // Bytes per iteration times iterations lets the report show a decoding rate.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.length()));
}
BENCHMARK(BM_JSONReply20KB);

// Shows the usual table, then the session/easy ratio: of the medians when run with
// --benchmark_repetitions (steadier on a busy machine), else of the single runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            // The bare function name is the key because the full run name also carries suffixes,
            // such as the one for real time, and the lookups in Finalize would miss it.
            std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration) {
                singles_[name] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // One median is enough to set the single runs aside, so the two kinds are never mixed.
        // Times of 115 and 100 print 1.15x. If either benchmark was filtered out or failed, no
        // ratio is printed.
        const auto& times = medians_.empty() ? singles_ : medians_;
        auto session = times.find("BM_NSURLSessionPost");
        auto easy = times.find("BM_CurlEasyPost");
        if (session != times.end() && easy != times.end() && easy->second > 0)
            std::printf("NSURLSession / libcurl easy round trip: %.2fx (target <= 1.15x)\n", session->second / easy->second);
    }

private:
    std::map<std::string, double> medians_, singles_;
};

int runWithRatio(int argc, char** argv) {
    // Initialize removes the flags it knows from argv, so whatever is left is a mistyped option
    // and ends the run with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace

KELO_BENCH_ENTRY(runWithRatio);
