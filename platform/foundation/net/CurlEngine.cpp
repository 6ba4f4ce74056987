#include "platform/foundation/net/CurlEngine.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/base/SharedLibrary.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/RequestRedaction.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/runloop/BackgroundExecutor.h"

namespace platform {

long urlErrorCodeForCurlCode(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_OK: return 0;
        // Schemes are checked before a load starts, so this comes from the reply: libcurl says
        // it of a status line it cannot read ("HTTX/1.1", "HTTP/9").
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_RANGE_ERROR: return NSURLErrorBadServerResponse;
        case CURLE_URL_MALFORMAT: return NSURLErrorBadURL;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST: return NSURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT:
        case CURLE_INTERFACE_FAILED: return NSURLErrorCannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT: return NSURLErrorTimedOut;
        case CURLE_PARTIAL_FILE:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_UNRECOVERABLE_POLL: return NSURLErrorNetworkConnectionLost;
        case CURLE_TOO_MANY_REDIRECTS: return NSURLErrorHTTPTooManyRedirects;
        case CURLE_FILESIZE_EXCEEDED: return NSURLErrorDataLengthExceedsMaximum;
        case CURLE_BAD_CONTENT_ENCODING: return NSURLErrorCannotDecodeRawData;
        case CURLE_ABORTED_BY_CALLBACK: return NSURLErrorCancelled;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: return NSURLErrorServerCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_SHUTDOWN_FAILED: return NSURLErrorSecureConnectionFailed;
        default: return NSURLErrorUnknown;
    }
}

namespace {

using SteadyClock = std::chrono::steady_clock;

double now() {
    return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count();
}

bool hasLineBreakOrNul(const std::string& s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

bool curlIsWebScheme(const std::optional<std::string>& scheme) {
    return scheme && (equalsIgnoringASCIICase(*scheme, "http") || equalsIgnoringASCIICase(*scheme, "https"));
}

int curlEffectivePort(const NSURL& url) {
    if (auto port = url.port()) return *port;
    return equalsIgnoringASCIICase(url.scheme().value_or(""), "https") ? 443 : 80;
}

bool curlSameOrigin(const NSURL& a, const NSURL& b) {
    return equalsIgnoringASCIICase(a.scheme().value_or(""), b.scheme().value_or("")) &&
           equalsIgnoringASCIICase(a.host().value_or(""), b.host().value_or("")) && curlEffectivePort(a) == curlEffectivePort(b);
}

bool curlFollowsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// libcurl and the two dozen libraries it brings (TLS, Kerberos, LDAP, SSH...) are opened by the
// transfer thread when it starts, not at the start of every run: --version, and a launch whose
// first screen asks nothing of the network, never load them.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    decltype(&::curl_share_cleanup) share_cleanup = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_pause) easy_pause = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    bool loaded = false;
    std::string error;
};

const CurlLibrary& curlLibrary() {
    static const CurlLibrary api = [] {
        static SharedLibrary library("libcurl.so.4");
        CurlLibrary api;
        bool found = true;
        found = found && (api.global_init = library.function<decltype(&::curl_global_init)>("curl_global_init"));
        found = found && (api.share_init = library.function<decltype(&::curl_share_init)>("curl_share_init"));
        found = found && (api.share_setopt = library.function<decltype(&::curl_share_setopt)>("curl_share_setopt"));
        found = found && (api.share_cleanup = library.function<decltype(&::curl_share_cleanup)>("curl_share_cleanup"));
        found = found && (api.multi_init = library.function<decltype(&::curl_multi_init)>("curl_multi_init"));
        found = found && (api.multi_setopt = library.function<decltype(&::curl_multi_setopt)>("curl_multi_setopt"));
        found = found && (api.multi_wakeup = library.function<decltype(&::curl_multi_wakeup)>("curl_multi_wakeup"));
        found = found && (api.multi_cleanup = library.function<decltype(&::curl_multi_cleanup)>("curl_multi_cleanup"));
        found = found && (api.multi_remove_handle = library.function<decltype(&::curl_multi_remove_handle)>("curl_multi_remove_handle"));
        found = found && (api.multi_perform = library.function<decltype(&::curl_multi_perform)>("curl_multi_perform"));
        found = found && (api.multi_info_read = library.function<decltype(&::curl_multi_info_read)>("curl_multi_info_read"));
        found = found && (api.multi_poll = library.function<decltype(&::curl_multi_poll)>("curl_multi_poll"));
        found = found && (api.multi_add_handle = library.function<decltype(&::curl_multi_add_handle)>("curl_multi_add_handle"));
        found = found && (api.easy_init = library.function<decltype(&::curl_easy_init)>("curl_easy_init"));
        found = found && (api.easy_setopt = library.function<decltype(&::curl_easy_setopt)>("curl_easy_setopt"));
        found = found && (api.easy_reset = library.function<decltype(&::curl_easy_reset)>("curl_easy_reset"));
        found = found && (api.easy_cleanup = library.function<decltype(&::curl_easy_cleanup)>("curl_easy_cleanup"));
        found = found && (api.easy_getinfo = library.function<decltype(&::curl_easy_getinfo)>("curl_easy_getinfo"));
        found = found && (api.easy_strerror = library.function<decltype(&::curl_easy_strerror)>("curl_easy_strerror"));
        found = found && (api.easy_pause = library.function<decltype(&::curl_easy_pause)>("curl_easy_pause"));
        found = found && (api.slist_append = library.function<decltype(&::curl_slist_append)>("curl_slist_append"));
        found = found && (api.slist_free_all = library.function<decltype(&::curl_slist_free_all)>("curl_slist_free_all"));
        api.loaded = found;
        if (!found) api.error = library.error();
        return api;
    }();
    return api;
}

// The sockets libcurl opened for connections, by number: the pre-request callback names a
// connection only by its ports. Numbers no longer sockets are dropped as they are met; the set
// is bounded by the process's descriptors.
struct ConnectionSockets {
    std::mutex mutex;
    std::set<int> numbers;
};

ConnectionSockets& connectionSockets() {
    static auto* sockets = new ConnectionSockets;
    return *sockets;
}

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// Whether bytes wait unread on libcurl's connection between these ports.
bool bytesWaitOnConnection(int remotePort, int localPort) {
    auto& sockets = connectionSockets();
    std::lock_guard lock(sockets.mutex);
    for (auto it = sockets.numbers.begin(); it != sockets.numbers.end();) {
        sockaddr_storage local{}, remote{};
        socklen_t localLength = sizeof local, remoteLength = sizeof remote;
        if (::getsockname(*it, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) {
            it = sockets.numbers.erase(it);
            continue;
        }
        if (portOf(local) == localPort &&
            ::getpeername(*it, reinterpret_cast<sockaddr*>(&remote), &remoteLength) == 0 && portOf(remote) == remotePort) {
            char byte;
            return ::recv(*it, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
        }
        ++it;
    }
    return false;
}

// Loads handed to libcurl whose end (last event, or cancellation) has not come yet.
std::atomic<std::size_t> g_loadsUnderWay{0};
std::atomic<bool> g_engineMade{false};

}  // namespace

std::size_t CurlEngine::loadsUnderWay() {
    return g_loadsUnderWay.load();
}

bool CurlEngine::exists() {
    return g_engineMade.load();
}

// The engine's threads take turns: one at a time owns libcurl (the multi handle, the active
// transfers and the spare handles) and waits on the network; the thread that collected a
// transfer's end gives the network up before it hands the end over, so a completion that takes
// its time (or waits for the main thread) holds up no other transfer. When the other thread
// waits idle to take over, the end is handed over with leave to run the completion's queue
// work right here (BackgroundExecutor::RunHere): one thread switch fewer per round trip. A
// load started while the network is idle is sent by the starting thread itself, and an engine
// thread is woken to wait for its reply while the request travels.
struct CurlEngine::Impl : std::enable_shared_from_this<CurlEngine::Impl> {
    struct Transfer;
    struct Add {
        std::shared_ptr<Transfer> transfer;
    };
    struct Cancel {
        std::shared_ptr<Transfer> transfer;
    };
    // A transfer its client held goes on.
    struct Resume {
        std::shared_ptr<Transfer> transfer;
    };
    // The clients of the loads the worker dropped, handed back to the thread that cancelled
    // them: they may hold the last references to the app's objects, which must not end on the
    // worker.
    struct Dropped {
        std::mutex mutex;
        std::condition_variable handedOver;
        bool done = false;
        std::vector<std::shared_ptr<URLLoadClient>> clients;

        void handOver(std::vector<std::shared_ptr<URLLoadClient>> dropped) {
            {
                std::lock_guard lock(mutex);
                clients = std::move(dropped);
                done = true;
            }
            handedOver.notify_all();
        }
    };
    struct CancelAll {
        std::shared_ptr<Dropped> dropped;
    };
    using Command = std::variant<Add, Cancel, CancelAll, Resume>;

    struct Transfer : URLLoad {
        std::weak_ptr<Impl> impl;
        NSURLRequestPtr request;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> ended{false};  // counted out of the loads under way

        // The owner of libcurl only (see above), but for the client, which the end's handover
        // and a cancellation take under the lock.
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        HTTPHeaderFields responseHeaders;
        bool responseSent = false;
        std::uint64_t bodyBytes = 0;
        long failCode = 0;  // set by a callback that stops the transfer
        std::string failDetail;
        double lastActivity = 0;
        double idleTimeout = 60;
        double deadline = 0;   // absolute; kept across redirects
        int redirects = 0;
        bool redirecting = false;  // the reply is a redirect to follow: its body is not read
        bool held = false;         // its client holds it (loadShouldReceiveData)
        bool freshConnection = false;  // sent again on a new connection (goesAgainOnNewConnection)
        bool uncleanConnection = false;  // stopped before its request went on a connection with bytes waiting
        curl_off_t lastDown = 0, lastUp = 0;
        std::shared_ptr<URLLoadClient> client;
        std::mutex clientMutex;

        std::shared_ptr<URLLoadClient> takeClient() {
            std::lock_guard lock(clientMutex);
            return std::move(client);
        }
        void cancel() override {
            if (cancelled.exchange(true)) return;
            if (auto engine = impl.lock()) engine->post(Cancel{std::static_pointer_cast<Transfer>(self.lock())});
        }
        bool isOnNetwork() const override { return true; }
        void resumeReceiving() override {
            if (cancelled) return;
            if (auto engine = impl.lock()) engine->post(Resume{std::static_pointer_cast<Transfer>(self.lock())});
        }
        std::weak_ptr<URLLoad> self;
    };

    // A transfer's end, collected by the owner of libcurl and handed to the client after.
    struct End {
        std::shared_ptr<Transfer> transfer;
        NSErrorPtr error;  // none: finished
    };

    enum class Owner { None, Thread, Caller };

    std::mutex mutex;
    std::condition_variable wake;  // engine threads waiting off the network
    std::deque<Command> commands;
    bool stopping = false;
    bool started = false;   // libcurl is open and the handles are made
    bool refusing = false;  // libcurl cannot be used
    Owner owner = Owner::None;
    int idleThreads = 0;            // engine threads waiting for work
    int workingThreads = 2;         // engine threads not yet ended, and not handing an end over
    std::condition_variable threadsDone;
    std::size_t activeCount = 0;    // active.size() as of the last change of owner
    std::string extraRoots;
    std::string noProxy;

    // Transfers whose end an engine thread is handing over (under the lock).
    std::vector<std::shared_ptr<Transfer>> handing;

    // The owner of libcurl only.
    CURLM* multi = nullptr;  // replaced under the lock (CancelAll), read under it by post()
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active;
    static constexpr std::size_t kSpareHandles = 8;
    std::vector<CURL*> spare;
    std::vector<End> ends;
    // TLS sessions and DNS answers shared by every handle.
    CURLSH* share = nullptr;

    Impl() {
        noProxy = "localhost,127.0.0.1,::1";
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            if (const char* value = std::getenv(name); value && *value) noProxy = std::string(value) + "," + noProxy;
        }
    }

    // Two threads that live as long as the engine's state: they keep it (a completion that
    // never returns at exit keeps it too, and nobody waits for it).
    void startThreads() {
        auto self = shared_from_this();
        std::thread([self] { self->serve(true); }).detach();
        std::thread([self] { self->serve(false); }).detach();
    }

    // On the first engine thread: opens libcurl and makes the handles.
    bool start() {
        const CurlLibrary& api = curlLibrary();
        if (!api.loaded) {
            log::error("URL loading: libcurl cannot be used: {}", api.error);
            return false;
        }
        api.global_init(CURL_GLOBAL_DEFAULT);
        CURLSH* s = api.share_init();
        api.share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        api.share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        CURLM* m = newMulti();
        std::lock_guard lock(mutex);
        share = s;
        multi = m;
        return true;
    }

    void serve(bool opensLibrary) {
        if (opensLibrary) {
            const bool ok = start();
            {
                std::lock_guard lock(mutex);
                (ok ? started : refusing) = true;
            }
            wake.notify_all();
            if (!ok) {
                refuseEverything();
                leave();
                return;
            }
        }
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || started || refusing; });
        if (!started) {
            lock.unlock();
            leave();
            return;
        }
        for (;;) {
            ++idleThreads;
            wake.wait(lock, [this] {
                return stopping || (owner == Owner::None && (!commands.empty() || activeCount > 0));
            });
            --idleThreads;
            if (stopping) break;
            owner = Owner::Thread;
            drive(lock);
            std::vector<End> collected;
            collected.swap(ends);
            for (const End& e : collected) handing.push_back(e.transfer);
            activeCount = active.size();
            owner = Owner::None;
            if (!commands.empty() || activeCount > 0) wake.notify_one();
            if (collected.empty()) continue;
            // Whatever comes while the ends are handed over goes to the other thread if it
            // waits; a completion may then take its time here.
            const bool covered = idleThreads > 0;
            --workingThreads;
            lock.unlock();
            threadsDone.notify_all();
            {
                // Every end is handed over before any queue work left for this thread runs
                // (when the RunHere goes), so that work that waits long holds up no end.
                std::optional<BackgroundExecutor::RunHere> here;
                if (covered) here.emplace();
                for (End& end : collected) handOver(end);
            }
            lock.lock();
            std::erase_if(handing, [&](const auto& t) {
                return std::any_of(collected.begin(), collected.end(), [&](const End& e) { return e.transfer == t; });
            });
            collected.clear();
            ++workingThreads;
        }
        lock.unlock();
        leave();
    }

    void leave() {
        {
            std::lock_guard lock(mutex);
            --workingThreads;
        }
        threadsDone.notify_all();
    }

    // Owns libcurl until ends were collected or nothing is left to wait for; called and
    // returning with the lock held.
    void drive(std::unique_lock<std::mutex>& lock) {
        for (;;) {
            std::deque<Command> pending;
            pending.swap(commands);
            lock.unlock();
            for (auto& command : pending) handle(command);

            int running = 0;
            curlLibrary().multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curlLibrary().multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = active.find(msg->easy_handle);
                if (it == active.end()) continue;
                auto transfer = it->second;
                CURLcode code = msg->data.result;
                active.erase(it);
                finish(transfer, code);
            }

            // Idle time-outs (the request's timeoutInterval is time without progress).
            double t = now();
            double wait = 1.0;
            std::vector<std::shared_ptr<Transfer>> expired;
            for (auto& [easy, transfer] : active) {
                // A held transfer waits for its client, not for the network: only its deadline runs.
                const double idleEnd = transfer->held ? transfer->deadline : transfer->lastActivity + transfer->idleTimeout;
                double left = std::min(idleEnd, transfer->deadline) - t;
                if (left <= 0) {
                    expired.push_back(transfer);
                } else {
                    wait = std::min(wait, left);
                }
            }
            for (auto& transfer : expired) {
                active.erase(transfer->easy);
                release(*transfer);
                fail(transfer, urlError(NSURLErrorTimedOut, transfer->request->URL()));
            }
            lock.lock();
            if (stopping || !ends.empty()) return;
            if (!commands.empty()) continue;
            if (active.empty()) return;
            lock.unlock();
            int waitMs = static_cast<int>(wait * 1000) + 1;
            curlLibrary().multi_poll(multi, nullptr, 0, waitMs, nullptr);
            lock.lock();
        }
    }

    // Without libcurl every request fails at once, as on a phone without a network stack.
    void refuseEverything() {
        while (true) {
            std::deque<Command> pending;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !commands.empty(); });
                if (stopping) return;
                pending.swap(commands);
            }
            for (auto& command : pending) {
                if (auto* add = std::get_if<Add>(&command)) {
                    fail(add->transfer, urlError(NSURLErrorUnknown, add->transfer->request->URL(),
                                                 "libcurl cannot be loaded"));
                } else if (auto* cancel = std::get_if<Cancel>(&command)) {
                    cancel->transfer->takeClient();
                    end(*cancel->transfer);
                } else if (std::holds_alternative<Resume>(command)) {
                    // Nothing runs to be resumed.
                } else if (auto* all = std::get_if<CancelAll>(&command)) {
                    std::vector<std::shared_ptr<URLLoadClient>> dropped;
                    for (const End& e : ends) dropEnd(*e.transfer, dropped);
                    if (all->dropped) all->dropped->handOver(std::move(dropped));
                }
            }
            std::vector<End> collected;
            collected.swap(ends);
            for (End& end : collected) handOver(end);
        }
    }

    static CURLM* newMulti() {
        CURLM* m = curlLibrary().multi_init();
        curlLibrary().multi_setopt(m, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(kConnectionsPerHost));
        return m;
    }

    // The last holder of the state (the engine or one of its threads) lets libcurl go.
    ~Impl() {
        if (!multi) return;  // libcurl never started
        for (auto& [easy, t] : active) release(*t);
        active.clear();
        for (CURL* easy : spare) curlLibrary().easy_cleanup(easy);
        curlLibrary().multi_cleanup(multi);
        curlLibrary().share_cleanup(share);
    }

    // Waits until the threads have let libcurl go; one that is handing an end over (whose
    // completion may wait for the main thread, which is here) is not waited for.
    void stop() {
        std::unique_lock lock(mutex);
        stopping = true;
        if (owner == Owner::Thread && multi) curlLibrary().multi_wakeup(multi);
        wake.notify_all();
        threadsDone.wait(lock, [this] { return workingThreads == 0; });
    }

    void post(Command command) {
        std::lock_guard lock(mutex);
        commands.push_back(std::move(command));
        // The owner waits on the network; the others wait for work.
        if (owner == Owner::Thread) {
            if (multi) curlLibrary().multi_wakeup(multi);
        } else {
            wake.notify_one();
        }
    }

    // Finished handles are kept for the next transfers: making one costs more than resetting.
    void release(Transfer& t) {
        if (t.easy) {
            curlLibrary().multi_remove_handle(multi, t.easy);
            if (spare.size() < kSpareHandles) {
                curlLibrary().easy_reset(t.easy);
                spare.push_back(t.easy);
            } else {
                curlLibrary().easy_cleanup(t.easy);
            }
            t.easy = nullptr;
        }
        if (t.headerList) {
            curlLibrary().slist_free_all(t.headerList);
            t.headerList = nullptr;
        }
    }

    void handle(Command& command) {
        if (auto* add = std::get_if<Add>(&command)) {
            auto& t = add->transfer;
            if (t->cancelled) return;
            t->deadline = now() + t->request->totalDeadline();
            begin(t);
        } else if (auto* cancel = std::get_if<Cancel>(&command)) {
            auto& t = cancel->transfer;
            if (t->easy) {
                active.erase(t->easy);
                release(*t);
            }
            t->takeClient();
            end(*t);
        } else if (auto* resume = std::get_if<Resume>(&command)) {
            auto& t = resume->transfer;
            if (!t || !t->held || !t->easy || t->cancelled) return;
            t->held = false;
            t->lastActivity = now();
            // The chunk held back is offered again from in here.
            curlLibrary().easy_pause(t->easy, CURLPAUSE_CONT);
        } else {
            std::vector<std::shared_ptr<URLLoadClient>> dropped;
            for (auto& [easy, t] : active) {
                t->cancelled = true;
                release(*t);
                end(*t);
                if (auto client = t->takeClient()) dropped.push_back(std::move(client));
            }
            active.clear();
            // Ends collected but not yet heard of are dropped too: no event comes after this.
            {
                std::lock_guard lock(mutex);
                for (const End& e : ends) dropEnd(*e.transfer, dropped);
                for (const auto& t : handing) dropEnd(*t, dropped);
            }
            auto& all = std::get<CancelAll>(command);
            if (all.dropped) all.dropped->handOver(std::move(dropped));
            // A fresh handle: idle connections are closed, so peers see them end now.
            CURLM* fresh = newMulti();
            CURLM* old;
            {
                std::lock_guard lock(mutex);
                old = std::exchange(multi, fresh);
            }
            curlLibrary().multi_cleanup(old);
        }
    }

    // Starts (or, after a redirect, restarts) a transfer's request.
    void begin(const std::shared_ptr<Transfer>& t) {
        if (long code = configure(*t)) {
            release(*t);
            fail(t, urlError(code, t->request->URL()));
            return;
        }
        t->lastActivity = now();
        active.emplace(t->easy, t);
        curlLibrary().multi_add_handle(multi, t->easy);
    }

    // 0, or the error code of a request that cannot be sent.
    long configure(Transfer& t) {
        const NSURLRequest& r = *t.request;
        if (!r.URL()) return NSURLErrorBadURL;
        if (!curlIsWebScheme(r.URL()->scheme())) return NSURLErrorUnsupportedURL;
        if (!spare.empty()) {
            t.easy = spare.back();
            spare.pop_back();
        } else {
            t.easy = curlLibrary().easy_init();
        }
        if (!t.easy) return NSURLErrorUnknown;
        CURL* e = t.easy;
        curlLibrary().easy_setopt(e, CURLOPT_SHARE, share);
        curlLibrary().easy_setopt(e, CURLOPT_PRIVATE, &t);
        curlLibrary().easy_setopt(e, CURLOPT_URL, r.URL()->absoluteString().c_str());
        curlLibrary().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curlLibrary().easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curlLibrary().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Redirects are followed here (followRedirect), where each hop is checked.
        curlLibrary().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curlLibrary().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curlLibrary().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curlLibrary().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curlLibrary().easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
        if (t.freshConnection) curlLibrary().easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curlLibrary().easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &Impl::onSocket);
        // Over TLS what waits may be the protocol's own (a session ticket): plain HTTP only.
        if (equalsIgnoringASCIICase(r.URL()->scheme().value_or(""), "http")) {
            curlLibrary().easy_setopt(e, CURLOPT_PREREQFUNCTION, &Impl::onPrerequest);
            curlLibrary().easy_setopt(e, CURLOPT_PREREQDATA, &t);
        }
        {
            std::lock_guard lock(mutex);
            if (!extraRoots.empty()) {
                curl_blob blob{extraRoots.data(), extraRoots.size(), CURL_BLOB_COPY};
                curlLibrary().easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
            }
        }

        const std::string& method = r.HTTPMethod();
        const auto& body = r.HTTPBody();
        bool sendsBody = body && method != "GET" && method != "HEAD";
        if (method == "GET") {
            curlLibrary().easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curlLibrary().easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            if (method.empty() || hasLineBreakOrNul(method) || method.find(' ') != std::string::npos)
                return NSURLErrorBadURL;
            if (method == "POST" || sendsBody) {
                curlLibrary().easy_setopt(e, CURLOPT_POST, 1L);
                curlLibrary().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sendsBody ? body->length() : 0));
                curlLibrary().easy_setopt(e, CURLOPT_POSTFIELDS, sendsBody ? reinterpret_cast<const char*>(body->bytes()) : "");
            }
            if (method != "POST") curlLibrary().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        // No "Expect: 100-continue" round trip for larger bodies.
        t.headerList = curlLibrary().slist_append(t.headerList, "Expect:");
        for (const auto& [name, value] : r.allHTTPHeaderFields()) {
            if (name.empty() || hasLineBreakOrNul(name) || hasLineBreakOrNul(value) ||
                name.find(':') != std::string::npos)
                continue;  // never let a field smuggle in another line
            if (equalsIgnoringASCIICase(name, "Content-Length")) continue;  // libcurl counts the body itself
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.headerList = curlLibrary().slist_append(t.headerList, line.c_str());
        }
        curlLibrary().easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

        // A declared length over the bound fails before the body is read.
        curlLibrary().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maximumReplyLength()));

        t.idleTimeout = r.timeoutInterval() > 0 ? r.timeoutInterval() : NSURLRequestDefaultTimeoutInterval;
        curlLibrary().easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curlLibrary().easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curlLibrary().easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curlLibrary().easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curlLibrary().easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curlLibrary().easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        curlLibrary().easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        return 0;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        std::size_t n = size * count;
        if (t.cancelled) return 0;
        t.lastActivity = now();
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            t.responseHeaders.clear();  // a new response: redirect, 100 Continue, or the final one
        } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            // Folded continuation of the previous field: ignored (obsolete form).
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            t.responseHeaders.add(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        }
        return n;
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        std::size_t n = size * count;
        if (t.cancelled) return 0;
        t.lastActivity = now();
        if (!t.responseSent) {
            if (redirectTarget(t)) {
                t.redirecting = true;
                return 0;  // the redirect's own body is of no use
            }
            if (!sendResponse(t)) return 0;
        }
        const std::uint64_t bodyBytes = t.bodyBytes + n;
        if (bodyBytes > t.request->maximumReplyLength()) {
            t.failCode = NSURLErrorDataLengthExceedsMaximum;
            t.failDetail = "the reply is larger than " + std::to_string(t.request->maximumReplyLength()) + " bytes";
            return 0;
        }
        if (bodyBytes > kExpansionAllowance && t.request->responseLimits().limitsExpansion &&
            t.responseHeaders.contains("Content-Encoding")) {
            // libcurl counts the bytes as they came over the wire, before decoding.
            curl_off_t wire = 0;
            curlLibrary().easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &wire);
            if (bodyBytes > static_cast<std::uint64_t>(std::max<curl_off_t>(wire, 1)) * kMaximumExpansionRatio) {
                t.failCode = NSURLErrorDataLengthExceedsMaximum;
                t.failDetail = "the compressed reply expands more than " + std::to_string(kMaximumExpansionRatio) +
                               " times";
                return 0;
            }
        }
        if (n > 0 && t.client) {
            // libcurl keeps the chunk of a paused transfer and offers it again on resuming.
            if (!t.client->loadShouldReceiveData(n, t.self)) {
                t.held = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            t.client->loadDidReceiveBytes(reinterpret_cast<const std::uint8_t*>(data), n);
        }
        t.bodyBytes = bodyBytes;
        return n;
    }

    static int onSocket(void*, curl_socket_t socket, curlsocktype purpose) {
        if (purpose == CURLSOCKTYPE_IPCXN) {
            auto& sockets = connectionSockets();
            std::lock_guard lock(sockets.mutex);
            sockets.numbers.insert(socket);
        }
        return CURL_SOCKOPT_OK;
    }

    // Before a request goes on a connection: bytes that already wait there are the rest of the
    // earlier reply on it (a body longer than it declared, come after libcurl was done with it)
    // or a server speaking out of turn. The connection is closed, never read from, and the
    // request goes on a new one, whatever its method.
    static int onPrerequest(void* user, char*, char*, int remotePort, int localPort) {
        auto& t = *static_cast<Transfer*>(user);
        if (t.freshConnection || !bytesWaitOnConnection(remotePort, localPort)) return CURL_PREREQFUNC_OK;
        t.uncleanConnection = true;
        return CURL_PREREQFUNC_ABORT;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
        auto& t = *static_cast<Transfer*>(user);
        if (t.cancelled) return 1;
        if (down != t.lastDown || up != t.lastUp) {
            t.lastDown = down;
            t.lastUp = up;
            t.lastActivity = now();
        }
        return 0;
    }

    // The absolute URL a reply sends the request on to, when it is a redirect to follow.
    static std::optional<std::string> redirectTarget(Transfer& t) {
        long status = 0;
        curlLibrary().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (!curlFollowsRedirectStatus(status)) return std::nullopt;
        char* target = nullptr;
        curlLibrary().easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &target);
        if (!target || !*target) return std::nullopt;
        return std::string(target);
    }

    // The request of the next hop, or an error code: API requests stay on their origin;
    // others may leave it, but without the client's credentials or body; none goes from
    // https to http.
    static std::variant<NSURLRequestPtr, long> nextHop(const Transfer& t, const std::string& target, long status,
                                                        std::string& detail) {
        const NSURLRequest& from = *t.request;
        NSURLPtr url = NSURL::URLWithString(target);
        if (!url) {
            detail = "the redirect's location is not a URL";
            return NSURLErrorBadServerResponse;
        }
        if (!curlIsWebScheme(url->scheme())) return NSURLErrorUnsupportedURL;
        if (t.redirects >= kMaximumRedirects) return NSURLErrorHTTPTooManyRedirects;
        if (equalsIgnoringASCIICase(from.URL()->scheme().value_or(""), "https") &&
            !equalsIgnoringASCIICase(url->scheme().value_or(""), "https")) {
            detail = "a redirect from https to http is not followed";
            return NSURLErrorAppTransportSecurityRequiresSecureConnection;
        }
        const bool crossOrigin = !curlSameOrigin(*from.URL(), *url);
        if (crossOrigin && from.requestKind() != URLRequestKind::Media) {
            detail = "an API request is not redirected to another origin (" + url->host().value_or("") + ")";
            return NSURLErrorBadServerResponse;
        }
        auto next = from.mutableCopy();
        next->setURL(url);
        const std::string& method = from.HTTPMethod();
        const bool toGet = (status == 303 && method != "HEAD") ||
                           ((status == 301 || status == 302) && method == "POST") || (crossOrigin && from.HTTPBody());
        if (toGet) {
            next->setHTTPMethod("GET");
            next->setHTTPBody(std::nullopt);
            next->setValueForHTTPHeaderField(std::nullopt, "Content-Type");
        }
        if (crossOrigin) {
            for (const char* field : {"klcinfo", "Authorization", "Cookie"}) next->setValueForHTTPHeaderField(std::nullopt, field);
        }
        return NSURLRequestPtr(next);
    }

    // Hands the response over; false when the request's limits refuse it.
    static bool sendResponse(Transfer& t) {
        t.responseSent = true;
        long status = 0;
        curlLibrary().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (t.request->responseLimits().requiresSuccessStatus && (status < 200 || status > 299)) {
            t.failCode = NSURLErrorBadServerResponse;
            return false;
        }
        char* effective = nullptr;
        curlLibrary().easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
        NSURLPtr url = effective ? NSURL::URLWithString(effective) : nullptr;
        if (!url) url = t.request->URL();
        auto response = std::make_shared<NSHTTPURLResponse>(url, static_cast<int>(status), t.responseHeaders);
        if (t.client) t.client->loadDidReceiveResponse(response);
        return true;
    }

    void finish(const std::shared_ptr<Transfer>& transfer, CURLcode code) {
        Transfer& t = *transfer;
        if (t.cancelled) {
            release(t);
            end(t);
            return;
        }
        if (t.failCode == 0 && (t.redirecting || code == CURLE_OK)) {
            if (auto target = redirectTarget(t)) {
                followRedirect(transfer, *target);
                return;
            }
        }
        if (goesAgainOnNewConnection(t, code)) {
            release(t);
            t.freshConnection = true;
            restart(transfer);
            return;
        }
        long failCode = t.failCode;
        if (code == CURLE_OK && !t.responseSent && !sendResponse(t)) failCode = t.failCode;
        std::string detail = code == CURLE_OK ? std::string() : curlLibrary().easy_strerror(code);
        NSURLPtr url = t.request->URL();
        release(t);
        if (failCode != 0) {
            fail(transfer, urlError(failCode, url, t.failDetail));
        } else if (code != CURLE_OK) {
            fail(transfer, urlError(urlErrorCodeForCurlCode(code), url, detail));
        } else {
            ends.push_back({transfer, nullptr});
        }
    }

    void followRedirect(const std::shared_ptr<Transfer>& transfer, const std::string& target) {
        Transfer& t = *transfer;
        long status = 0;
        curlLibrary().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        release(t);
        std::string detail;
        auto hop = nextHop(t, target, status, detail);
        if (auto* code = std::get_if<long>(&hop)) {
            fail(transfer, urlError(*code, t.request->URL(), detail));
            return;
        }
        t.request = std::get<NSURLRequestPtr>(hop);
        ++t.redirects;
        restart(transfer);
    }

    // A connection found unclean before the request went (onPrerequest), or a reply that could
    // not be read as one at all on a connection an earlier reply left open: what was read may be
    // the rest of that reply, a body longer than it declared that came only after the request
    // (libcurl closes a connection when the rest comes with the body, not when it comes later).
    // libcurl has closed the connection; the request goes once more on a new one, unless it was
    // sent and may not be repeated.
    static bool goesAgainOnNewConnection(Transfer& t, CURLcode code) {
        if (t.freshConnection || t.responseSent || t.failCode != 0) return false;
        // Found before anything was sent (onPrerequest): any request goes again.
        if (code == CURLE_ABORTED_BY_CALLBACK) return t.uncleanConnection;
        if (code != CURLE_UNSUPPORTED_PROTOCOL && code != CURLE_WEIRD_SERVER_REPLY) return false;
        const std::string& method = t.request->HTTPMethod();
        if (method != "GET" && method != "HEAD") return false;
        long connects = 0;
        curlLibrary().easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects);
        return connects == 0;
    }

    // Sends the transfer's request again, from its first byte (its handle released).
    void restart(const std::shared_ptr<Transfer>& transfer) {
        Transfer& t = *transfer;
        t.responseHeaders.clear();
        t.responseSent = false;
        t.redirecting = false;
        t.held = false;
        t.bodyBytes = 0;
        t.lastDown = t.lastUp = 0;
        begin(transfer);
    }

    // After the last event was handed over (its work is queued by then), or at cancellation.
    static void end(Transfer& t) {
        if (!t.ended.exchange(true)) g_loadsUnderWay.fetch_sub(1);
    }

    void fail(const std::shared_ptr<Transfer>& t, const NSErrorPtr& error) { ends.push_back({t, error}); }

    // A collected end that is cancelled before it is heard of; its client goes to `dropped`.
    static void dropEnd(Transfer& t, std::vector<std::shared_ptr<URLLoadClient>>& dropped) {
        t.cancelled = true;
        if (auto client = t.takeClient()) dropped.push_back(std::move(client));
        end(t);
    }

    // The end to the client, off libcurl.
    static void handOver(End& end) {
        Transfer& t = *end.transfer;
        if (t.cancelled) {
            t.takeClient();
            Impl::end(t);
            return;
        }
        const NSErrorPtr& error = end.error;
        // The method, the URL with its secrets masked and the code; never headers or bodies.
        if (error && t.request) {
            log::debug("{} {} failed: {} {}", t.request->HTTPMethod(),
                       t.request->URL() ? redactedURLString(*t.request->URL()) : std::string("(no URL)"), error->code(),
                       error->userInfo()["NSLocalizedFailureReason"].stringValue().value_or(""));
        }
        if (auto client = t.takeClient()) {
            if (error) {
                client->loadDidFail(error);
            } else {
                client->loadDidFinish();
            }
        }
        Impl::end(t);
    }

    // Sends a load from the starting thread when the network is idle; false when an engine
    // thread is to start it instead.
    bool startHere(const std::shared_ptr<Transfer>& t) {
        const NSURLRequest& r = *t->request;
        if (!r.URL() || !curlIsWebScheme(r.URL()->scheme())) return false;  // the engine thread reports it
        if (configure(*t) != 0) {
            release(*t);
            return false;
        }
        t->deadline = now() + r.totalDeadline();
        t->lastActivity = now();
        active.emplace(t->easy, t);
        curlLibrary().multi_add_handle(multi, t->easy);
        int running = 0;
        curlLibrary().multi_perform(multi, &running);
        return true;
    }

    std::shared_ptr<URLLoad> enqueue(const NSURLRequestPtr& request, std::shared_ptr<URLLoadClient> client) {
        auto t = std::make_shared<Transfer>();
        t->impl = weak_from_this();
        t->request = request;
        t->client = std::move(client);
        t->self = t;
        g_loadsUnderWay.fetch_add(1);
        std::unique_lock lock(mutex);
        if (started && !stopping && owner == Owner::None && commands.empty() && activeCount == 0) {
            owner = Owner::Caller;
            lock.unlock();
            const bool sent = startHere(t);
            lock.lock();
            if (!sent) commands.push_back(Add{t});
            activeCount = active.size();
            owner = Owner::None;
            wake.notify_one();  // an engine thread waits for the reply
            return t;
        }
        commands.push_back(Add{t});
        if (owner == Owner::Thread) {
            if (multi) curlLibrary().multi_wakeup(multi);
        } else {
            wake.notify_one();
        }
        return t;
    }
};

CurlEngine::CurlEngine() : impl_(std::make_shared<Impl>()) {
    g_engineMade = true;
    impl_->startThreads();
}

CurlEngine::~CurlEngine() {
    impl_->stop();
}

CurlEngine& CurlEngine::shared() {
    static CurlEngine engine;
    return engine;
}

std::shared_ptr<URLLoad> CurlEngine::start(const NSURLRequestPtr& request, std::shared_ptr<URLLoadClient> client) {
    return impl_->enqueue(request, std::move(client));
}

void CurlEngine::setAdditionalTrustedCertificates(std::string pem) {
    std::lock_guard lock(impl_->mutex);
    impl_->extraRoots = std::move(pem);
}

void CurlEngine::cancelAll() {
    auto dropped = std::make_shared<Impl::Dropped>();
    impl_->post(Impl::CancelAll{dropped});
    // The worker answers between two rounds of its loop; the bound only guards a stuck one.
    std::vector<std::shared_ptr<URLLoadClient>> clients;
    {
        std::unique_lock lock(dropped->mutex);
        dropped->handedOver.wait_for(lock, std::chrono::seconds(30), [&] { return dropped->done; });
        clients = std::move(dropped->clients);
    }
    clients.clear();  // here, on the caller's thread
}


}  // namespace platform
