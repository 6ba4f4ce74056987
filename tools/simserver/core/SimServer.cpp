#include "tools/simserver/core/SimServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "tools/simserver/account/AccountModule.h"
#include "tools/simserver/booking/BookingModule.h"
#include "tools/simserver/chat/ChatModule.h"
#include "tools/simserver/city/CityModule.h"
#include "tools/simserver/config/ConfigModule.h"
#include "tools/simserver/control/ControlModule.h"
#include "tools/simserver/core/Scenario.h"
#include "tools/simserver/certification/CertificationModule.h"
#include "tools/simserver/home/HomeModule.h"
#include "tools/simserver/route/RouteModule.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/device/DeviceModule.h"
#include "tools/simserver/matching/MatchingModule.h"
#include "tools/simserver/media/MediaModule.h"
#include "tools/simserver/media/TestPictures.h"
#include "tools/simserver/payment/PaymentModule.h"
#include "tools/simserver/ratings/RatingsModule.h"
#include "tools/simserver/ratings/Violations.h"
#include "tools/simserver/service/ServiceModule.h"
#include "tools/simserver/social/PostActions.h"
#include "tools/simserver/social/FriendPaths.h"
#include "tools/simserver/social/SocialModule.h"
#include "tools/simserver/push/PushModule.h"
#include "tools/simserver/ride/RideChanges.h"
#include "tools/simserver/ride/FinishedRides.h"
#include "tools/simserver/ride/RideDetail.h"
#include "tools/simserver/ride/RideModule.h"
#include "tools/simserver/user/Industries.h"
#include "tools/simserver/user/Stylishes.h"
#include "tools/simserver/user/UserTags.h"
#include "tools/simserver/user/UserModule.h"
#include "tools/simserver/web/WebModule.h"

namespace simserver {

namespace {

constexpr const char* kSimServerHost = "127.0.0.1";
// Long polls hold a thread each for up to half a minute.
constexpr std::size_t kSimServerThreads = 48;
constexpr time_t kSimServerReadTimeoutSeconds = 30;

// The library's pool starts all its threads with the server; most runs (a test, an e2e run)
// use a few of them, and making and ending 96 threads a start was most of the system time of
// the server's tests. This one starts a thread when a request finds none free, up to `limit`;
// beyond it requests wait their turn, as in the library's pool. Threads end at shutdown,
// after the requests taken.
class GrowingThreadPool : public httplib::TaskQueue {
public:
    explicit GrowingThreadPool(std::size_t limit) : limit_(limit) {}
    ~GrowingThreadPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!stopping_ && jobs_.size() > idle_ && threads_.size() < limit_) threads_.emplace_back([this] { work(); });
        else wake_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        wake_.notify_all();
        // No thread is added once stopping_ is set.
        for (auto& t : threads_) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                wake_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
                --idle_;
                if (jobs_.empty()) return;  // stopping, nothing left
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

std::unique_ptr<httplib::Server> makeHttpServer(double writeGapSeconds) {
    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [] { return new GrowingThreadPool(kSimServerThreads); };
    // Replies go out as header and body writes: without this, Nagle's algorithm holds the
    // body for the client's delayed acknowledgement (tens of milliseconds a request).
    server->set_tcp_nodelay(true);
    // A client on a loaded machine may pause mid-request (a large upload) longer than the
    // library's 5 s: the request is waited for, as a real operator's server would.
    server->set_read_timeout(kSimServerReadTimeoutSeconds, 0);
    // Each of the library's writes waits at most this long for room (a streamed reply's own
    // writer waits while bytes still leave, and hands the library no more than there is room for).
    const auto whole = static_cast<time_t>(writeGapSeconds);
    server->set_write_timeout(whole, static_cast<time_t>((writeGapSeconds - static_cast<double>(whole)) * 1e6));
    // SO_REUSEADDR alone: a second server on a port in use fails to bind instead of sharing it.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    });
    server->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"code":500,"message":"服务器开小差了，请稍后再试"})", kReplyContentType);
    });
    return server;
}

// Binds the port (any free one for 0); the port, or an error text.
std::optional<std::string> bindPort(httplib::Server& server, int wanted, int& bound, const char* which) {
    if (wanted == 0) {
        bound = server.bind_to_any_port(kSimServerHost);
        if (bound > 0) return std::nullopt;
        return std::string("cannot bind any ") + which + " port on " + kSimServerHost;
    }
    if (server.bind_to_port(kSimServerHost, wanted)) {
        bound = wanted;
        return std::nullopt;
    }
    return std::string(which) + " port " + std::to_string(wanted) + " on " + kSimServerHost +
           " is in use or not allowed (is another kelo-simserver running? choose another port)";
}

}  // namespace

SimServer::SimServer(ServerOptions options) : options_(std::move(options)) {}

SimServer::~SimServer() { stop(); }

std::string SimServer::apiBase() const { return "http://" + std::string(kSimServerHost) + ":" + std::to_string(apiPort_); }
std::string SimServer::webBase() const { return "http://" + std::string(kSimServerHost) + ":" + std::to_string(webPort_); }
World& SimServer::world() { return *world_; }
Router& SimServer::router() { return *router_; }
const Secrets& SimServer::secrets() const { return *secrets_; }
Clock& SimServer::clock() { return *clock_; }
ServerContext& SimServer::context() { return *context_; }

std::optional<std::string> SimServer::start() {
    stop();
    auto log = options_.log ? options_.log : [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    clock_ = std::make_unique<Clock>();
    if (options_.clockHeld) clock_->hold();
    if (options_.clockStart) clock_->setOffset(*options_.clockStart - clock_->now());
    secrets_ = std::make_unique<Secrets>();
    if (auto error = Secrets::load(Secrets::findResources(options_.resourcesFolder), *secrets_)) return error;
    if (options_.dataFolder.empty()) return std::string("no data folder given");
    const std::string dbPath = options_.databasePath.empty() ? options_.dataFolder + "/world.sqlite" : options_.databasePath;
    world_ = std::make_unique<World>(*clock_, secrets_->webSignSalt);
    world_->setPasswordRounds(options_.passwordRounds);
    if (auto error = world_->open(dbPath, options_.fresh)) return error;
    if (world_->created()) {
        for (const auto& file : options_.scenarios) {
            if (auto error = loadScenarioFile(*world_, file)) return error;
        }
    } else if (!options_.scenarios.empty()) {
        // Seeding again would credit the opening balances and coupons a second time.
        log("world: " + dbPath + " is kept as it is; scenarios seed a new world only (--fresh starts one)");
    }
    router_ = std::make_unique<Router>(*world_, *secrets_);
    router_->setLogSink(log);
    router_->setLogRequests(options_.logRequests);
    router_->setWriteGap({options_.writeGapSeconds, options_.slowestReaderBytesPerSecond});
    pushSignal_ = std::make_unique<PushSignal>();
    const std::string hotPatch = options_.hotPatchFolder.empty() ? options_.dataFolder + "/jspatch" : options_.hotPatchFolder;
    context_ = std::make_unique<ServerContext>(
        ServerContext{*world_, *router_, *secrets_, *clock_, *pushSignal_, options_.dataFolder, hotPatch, {}, {}, log,
                      Secrets::findResources(options_.resourcesFolder)});
    context_->hotPatchKeyFile = Secrets::findResources(options_.resourcesFolder) + "/../tools/simserver/keys/hotpatch-test-ed25519.pem";

    api_ = makeHttpServer(options_.writeGapSeconds);
    web_ = makeHttpServer(options_.writeGapSeconds);
    if (auto error = bindPort(*api_, options_.apiPort, apiPort_, "API")) {
        api_.reset();
        web_.reset();
        return error;
    }
    if (auto error = bindPort(*web_, options_.webPort, webPort_, "web")) {
        api_.reset();
        web_.reset();
        return error;
    }
    context_->apiBase = apiBase();
    world_->setFilesBase(apiBase());
    context_->webBase = webBase();
    world_->setWebBase(webBase());

    registerConfigRoutes(*context_);
    registerCityRoutes(*context_);
    registerAccountRoutes(*context_);
    registerUserRoutes(*context_);
    registerDeviceRoutes(*context_);
    registerMediaRoutes(*context_);
    registerPushRoutes(*context_);
    registerRideRoutes(*context_);
    registerBookingRoutes(*context_);
    registerChatRoutes(*context_);
    registerHomeRoutes(*context_);
    registerCertificationRoutes(*context_);
    registerRouteRoutes(*context_);
    registerRideChangeRoutes(*context_);
    registerMatchingRoutes(*context_);
    registerIndustryRoutes(*context_);
    registerStylishRoutes(*context_);
    registerUserTagRoutes(*context_);
    registerPaymentRoutes(*context_);
    registerRatingsRoutes(*context_);
    registerViolationRoutes(*context_);
    registerServiceRoutes(*context_);
    registerSocialRoutes(*context_);
    registerPostActionRoutes(*context_);
    registerFriendRoutes(*context_);

    serveFiles(*context_, *api_);
    servePushFeed(*context_, *api_);
    servePaymentFeeds(*context_, *api_, options_.control);
    serveRatingsControl(*context_, *api_, options_.control);
    serveViolationControl(*context_, *api_, options_.control);
    serveServiceControl(*context_, *api_, options_.control);
    serveBookingControl(*context_, *api_, options_.control);
    serveChatControl(*context_, *api_, options_.control);
    serveSocialFiles(*context_, *api_, options_.control);
    serveFriendControl(*context_, *api_, options_.control);
    serveTestPictures(*context_, *api_, options_.control);
    serveControl(*context_, *api_, options_.control);
    serveRideShare(*context_, *api_);
    serveReplyGuide(*context_, *api_);
    auto api = [this](const httplib::Request& req, httplib::Response& res) { router_->serve(req, res); };
    api_->Get(".*", api);
    api_->Post(".*", api);
    serveWeb(*context_, *web_);
    serveBookingWeb(*context_, *web_);
    servePaymentWeb(*context_, *web_);

    threads_.emplace_back([server = api_.get()] { server->listen_after_bind(); });
    threads_.emplace_back([server = web_.get()] { server->listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs; connections made meanwhile wait in
    // the listening socket's backlog.
    for (int i = 0; i < 5000 && !(api_->is_running() && web_->is_running()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

void SimServer::stop() {
    if (pushSignal_) pushSignal_->stop();
    if (router_) router_->releaseHolds();
    if (api_) api_->stop();
    if (web_) web_->stop();
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
    threads_.clear();
    api_.reset();
    web_.reset();
}

}  // namespace simserver
