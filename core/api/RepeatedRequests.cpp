#include "core/api/RepeatedRequests.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSThread.h"

namespace {

// What the app sends again and again without the user asking, by the path on the API host.
constexpr std::string_view kRepeatedPaths[] = {
    "/V3/User/getUserSimpleInfo",      // a partner's details, on every showing of a list
    "/V3/Chat/receiveChatMsg",         // the open chat's poll, every 3 to 30 s
    "/V3/Message/msgGet",              // the message list, on coming to the foreground
    "/V3/Channel/channelMsgGet",       // the channel messages, on a push asking for them
    "/V3/Channel/channelMsgUnRead",    // the channels' unread counts
    "/V3/Common/getVersion",           // the version check
    "/V3/User/updateCurrentInfo",      // the position, on location updates and actions
    "/V3/System/updateDeviceInfo",     // the device and its push token, at each launch
    "/V3/User/lastActiveUserInfo",     // the activity report
    "/V3/DriverTrip/driverHome",       // the home frames, on every showing of home
    "/V3/PassengerTrip/passengerHome",
    "/V3/Menu/getSysEventList",        // the banners, on every showing of home
};

struct Entry {
    std::uint64_t id = 0;
    RepeatedRequests::Waiting request;
    // A waiting request is under way as far as the indicator and the scripts' waits go.
    std::shared_ptr<platform::NetworkActivity::Activity> activity;
};

class Guard : public NSObject {
public:
    std::mutex mutex;
    std::size_t running = 0;
    std::deque<Entry> waiting;
    std::uint64_t lastId = 0;
};

std::shared_ptr<Guard> guard() { return platform::Singleton<Guard>::shared(); }

RepeatedRequests::Place placeOf(const std::shared_ptr<Guard>& owner);

// A place given up goes to the first waiting request, started on the main thread; with none
// waiting it is free again.
void giveUp(const std::weak_ptr<Guard>& weak) {
    auto g = weak.lock();
    if (!g) return;
    std::optional<Entry> next;
    {
        std::lock_guard lock(g->mutex);
        if (g->waiting.empty()) {
            if (g->running > 0) --g->running;
            return;
        }
        next = std::move(g->waiting.front());
        g->waiting.pop_front();
    }
    // The place passes on as it is: the count stays. So does the activity, until it started.
    dispatch_async(dispatch_get_main_queue(), [g, start = std::move(next->request.start), activity = std::move(next->activity)] {
        if (start) start(placeOf(g));
    });
}

RepeatedRequests::Place placeOf(const std::shared_ptr<Guard>& owner) {
    std::weak_ptr<Guard> weak = owner;
    return RepeatedRequests::Place(static_cast<void*>(nullptr), [weak](void*) { giveUp(weak); });
}

}  // namespace

namespace RepeatedRequests {

bool isRepeatedPath(std::string_view path) {
    return std::find(std::begin(kRepeatedPaths), std::end(kRepeatedPaths), path) != std::end(kRepeatedPaths);
}

bool isRepeated(const NSURL& url) { return isRepeatedPath(url.path()); }

void admit(Waiting request) {
    auto g = guard();
    const double timeout = request.timeout > 0 ? request.timeout : NSURLRequestDefaultTimeoutInterval;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(g->mutex);
        if (g->running < kAtOnce) {
            ++g->running;
        } else {
            id = ++g->lastId;
            g->waiting.push_back({id, std::move(request), platform::NetworkActivity::begin()});
        }
    }
    if (id == 0) {
        if (request.start) request.start(placeOf(g));
        return;
    }
    std::weak_ptr<Guard> weak = g;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, platform::secondsToNanos(timeout)), dispatch_get_main_queue(), [weak, id] {
        auto g = weak.lock();
        if (!g) return;
        std::optional<Entry> entry;
        {
            std::lock_guard lock(g->mutex);
            auto found = std::find_if(g->waiting.begin(), g->waiting.end(), [id](const Entry& e) { return e.id == id; });
            if (found == g->waiting.end()) return;
            entry = std::move(*found);
            g->waiting.erase(found);
        }
        if (entry->request.expire) entry->request.expire();
    });
}

void cancelWaiting(const void* owner) {
    auto g = guard();
    std::vector<Entry> cancelled;
    {
        std::lock_guard lock(g->mutex);
        for (auto it = g->waiting.begin(); it != g->waiting.end();) {
            if (it->request.owner == owner) {
                cancelled.push_back(std::move(*it));
                it = g->waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& entry : cancelled)
        if (entry.request.cancel) entry.request.cancel();
}

std::size_t running() {
    auto g = guard();
    std::lock_guard lock(g->mutex);
    return g->running;
}

std::size_t waiting() {
    auto g = guard();
    std::lock_guard lock(g->mutex);
    return g->waiting.size();
}

HTTPRequestOperationPtr run(const HTTPRequestManagerPtr& manager, const NSURLRequestPtr& request,
                            HTTPRequestManager::Success success, HTTPRequestManager::Failure failure) {
    if (!request || !request->URL() || !isRepeated(*request->URL()))
        return manager->HTTPRequestOperationWithRequest(request, std::move(success), std::move(failure));
    auto operation = std::make_shared<HTTPRequestOperation>(request, manager->responseSerializer());
    // The handlers hold the place: it is given up when they are gone, once the operation has
    // delivered its end, or when it is dropped without one.
    struct Held {
        Place place;
        std::atomic<bool> expired{false};
    };
    auto held = std::make_shared<Held>();
    operation->setCompletionBlockWithSuccess(
        [held, success = std::move(success)](const HTTPRequestOperationPtr& op, Json& reply) {
            if (success) success(op, reply);
        },
        [held, failure = std::move(failure)](const HTTPRequestOperationPtr& op, const NSErrorPtr& error) {
            if (!failure) return;
            // Never started: it ends as the transport ends a request that found no connection in time.
            failure(op, held->expired ? platform::urlError(NSURLErrorTimedOut, op->request()->URL()) : error);
        });
    std::weak_ptr<HTTPRequestManager> weakManager = manager;
    Waiting waiting;
    waiting.timeout = request->timeoutInterval();
    waiting.owner = manager.get();
    // The guard holds the operation while it waits; after that its load does.
    waiting.start = [operation, held, weakManager](Place place) {
        auto manager = weakManager.lock();
        if (!manager || operation->isCancelled()) return;
        held->place = std::move(place);
        manager->operationQueue()->addOperation(operation);
    };
    waiting.expire = [operation, held] {
        held->expired = true;
        operation->cancel();
    };
    waiting.cancel = [operation] { operation->cancel(); };
    admit(std::move(waiting));
    return operation;
}

namespace {

// The client's events passed on; the place goes once the end has been heard.
class PlacedClient : public platform::URLLoadClient {
public:
    PlacedClient(std::shared_ptr<platform::URLLoadClient> client, Place place)
        : client_(std::move(client)), place_(std::move(place)) {}

    void loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) override { client_->loadDidReceiveResponse(response); }
    void loadDidReceiveData(const NSData& chunk) override { client_->loadDidReceiveData(chunk); }
    void loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length) override {
        client_->loadDidReceiveBytes(bytes, length);
    }
    bool loadShouldReceiveData(std::size_t length, const std::weak_ptr<platform::URLLoad>& load) override {
        return client_->loadShouldReceiveData(length, load);
    }
    void loadDidFinish() override {
        client_->loadDidFinish();
        place_.reset();
    }
    void loadDidFail(const NSErrorPtr& error) override {
        client_->loadDidFail(error);
        place_.reset();
    }

private:
    std::shared_ptr<platform::URLLoadClient> client_;
    Place place_;
};

// A load that may still wait for its place.
class WaitingLoad : public platform::URLLoad {
public:
    void cancel() override {
        std::shared_ptr<platform::URLLoad> load;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            load = std::move(load_);
        }
        if (load) load->cancel();
    }
    bool isOnNetwork() const override {
        std::lock_guard lock(mutex_);
        return load_ && load_->isOnNetwork();
    }
    void resumeReceiving() override {
        std::shared_ptr<platform::URLLoad> load;
        {
            std::lock_guard lock(mutex_);
            load = load_;
        }
        if (load) load->resumeReceiving();
    }
    // Starts the load unless cancelled meanwhile.
    void start(const NSURLRequestPtr& request, std::shared_ptr<platform::URLLoadClient> client) {
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
        }
        auto load = platform::startURLLoad(request, std::move(client));
        std::lock_guard lock(mutex_);
        if (cancelled_) {
            if (load) load->cancel();
            return;
        }
        load_ = std::move(load);
    }
    bool cancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::shared_ptr<platform::URLLoad> load_;
};

}  // namespace

std::shared_ptr<platform::URLLoad> startLoad(const NSURLRequestPtr& request, std::shared_ptr<platform::URLLoadClient> client) {
    if (!request || !request->URL() || !isRepeated(*request->URL())) return platform::startURLLoad(request, std::move(client));
    auto load = std::make_shared<WaitingLoad>();
    Waiting waiting;
    waiting.timeout = request->timeoutInterval();
    waiting.start = [load, request, client](Place place) {
        if (load->cancelled()) return;
        load->start(request, std::make_shared<PlacedClient>(client, std::move(place)));
    };
    waiting.expire = [load, request, client] {
        if (!load->cancelled()) client->loadDidFail(platform::urlError(NSURLErrorTimedOut, request->URL()));
    };
    admit(std::move(waiting));
    return load;
}

HTTPRequestOperationPtr post(const HTTPRequestManagerPtr& manager, const std::string& url, const Json& form,
                             HTTPRequestManager::Success success, HTTPRequestManager::Failure failure) {
    NSErrorPtr error;
    auto request = manager->requestSerializer()->requestWithMethod("POST", url, form, &error);
    if (!request) return manager->POST(url, form, std::move(success), std::move(failure));
    return run(manager, request, std::move(success), std::move(failure));
}

}  // namespace RepeatedRequests
