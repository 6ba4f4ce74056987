/*
 * Limits how many background requests to the API host run at once, by kind, and queues the rest. A
 * thread's marker decides whether a request is held; run and startLoad wrap a held one in
 * callbacks and hand it to admit, which starts it or queues it under a ticket. A started request
 * owns a Place, whose release runs giveUp and so starts the next of its kind. A queued one leaves
 * by its turn, its time-out, leave or cancelWaiting, and whichever takes the entry first under the
 * guard's mutex wins.
 */
#include "core/api/RepeatedRequests.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSThread.h"

namespace {

// Belongs to one thread, so a request must be made on the thread where its Background stands; a
// block dispatched elsewhere from that scope does not carry the mark.
thread_local std::optional<RepeatedRequests::Kind> markedKind;

// The kind's value is its index in Guard::running, so each value must stay below kKinds.
std::size_t slot(RepeatedRequests::Kind kind) { return static_cast<std::size_t>(kind); }

struct Entry {
    RepeatedRequests::Ticket ticket = 0;
    RepeatedRequests::Waiting request;
    // A waiting request is under way as far as the indicator and the scripts' waits go.
    std::shared_ptr<platform::NetworkActivity::Activity> activity;
};

// The shared queue and counts; the mutex covers every field. While a request of a kind waits, all
// places of that kind are taken, because giveUp lowers the count only when it finds none waiting.
// A newcomer therefore cannot overtake the queue.
class Guard : public NSObject {
public:
    std::mutex mutex;
    // Places taken by kind, including one passed on whose start is still queued on the main
    // thread.
    std::array<std::size_t, RepeatedRequests::kKinds> running{};
    // All kinds share one queue in order of arrival; searching from the front for a kind gives
    // that kind's oldest request.
    std::deque<Entry> waiting;
    RepeatedRequests::Ticket lastTicket = 0;

    // The waiting request with the ticket, taken out of the queue; none when it no longer waits.
    std::optional<Entry> take(RepeatedRequests::Ticket ticket) {
        // The caller must hold the mutex. Tickets are not reused, so a late call with an old one
        // finds nothing and cannot remove another request.
        auto found = std::find_if(waiting.begin(), waiting.end(), [ticket](const Entry& e) { return e.ticket == ticket; });
        if (found == waiting.end()) return std::nullopt;
        Entry entry = std::move(*found);
        waiting.erase(found);
        return entry;
    }
};

std::shared_ptr<Guard> guard() { return platform::Singleton<Guard>::shared(); }

RepeatedRequests::Place placeOf(const std::shared_ptr<Guard>& owner, RepeatedRequests::Kind kind);

// A place given up goes to the first request of its kind waiting, started on the main thread;
// with none waiting it is free again.
void giveUp(const std::weak_ptr<Guard>& weak, RepeatedRequests::Kind kind) {
    auto g = weak.lock();
    if (!g) return;
    std::optional<Entry> next;
    {
        std::lock_guard lock(g->mutex);
        auto found = std::find_if(g->waiting.begin(), g->waiting.end(), [kind](const Entry& e) { return e.request.kind == kind; });
        if (found == g->waiting.end()) {
            // With one place and two requests waiting, the first two releases leave the count at 1
            // and hand the place on; the third finds none waiting and brings it to 0.
            if (g->running[slot(kind)] > 0) --g->running[slot(kind)];
            return;
        }
        next = std::move(*found);
        g->waiting.erase(found);
    }
    // The place passes on as it is: the count stays. So does the activity, until it started.
    dispatch_async(dispatch_get_main_queue(), [g, kind, start = std::move(next->request.start), activity = std::move(next->activity)] {
        if (start) start(placeOf(g, kind));
    });
}

RepeatedRequests::Place placeOf(const std::shared_ptr<Guard>& owner, RepeatedRequests::Kind kind) {
    std::weak_ptr<Guard> weak = owner;
    // The pointer is null but the deleter still runs when the last copy goes, so a Place tests
    // false even while it is held. The weak reference makes a release after the guard's end do
    // nothing.
    return RepeatedRequests::Place(static_cast<void*>(nullptr), [weak, kind](void*) { giveUp(weak, kind); });
}

}  // namespace

namespace RepeatedRequests {

// Saves the mark it replaces, so scopes nest and must end in reverse order on the same thread. An
// empty kind inside a background scope makes the requests there count as the user's own.
Background::Background(std::optional<Kind> kind) : outer_(markedKind) { markedKind = kind; }

Background::~Background() { markedKind = outer_; }

std::optional<Kind> background() { return markedKind; }

std::optional<Kind> heldAs(const NSURLRequestPtr& request) {
    if (!markedKind || !request || !request->URL() || !KLHttpClient::isApiServerURL(*request->URL())) return std::nullopt;
    return markedKind;
}

Ticket admit(Waiting request) {
    auto g = guard();
    // Read before the request is moved into the queue; a time-out of zero or less takes the
    // default interval.
    const double timeout = request.timeout > 0 ? request.timeout : NSURLRequestDefaultTimeoutInterval;
    const Kind kind = request.kind;
    Ticket ticket = 0;
    {
        std::lock_guard lock(g->mutex);
        if (g->running[slot(kind)] < kPlacesPerKind) {
            ++g->running[slot(kind)];
        } else {
            // Counted up before use, so the first ticket is 1 and 0 stays free to mean started at
            // once.
            ticket = ++g->lastTicket;
            g->waiting.push_back({ticket, std::move(request), platform::NetworkActivity::begin()});
        }
    }
    if (ticket == 0) {
        // Runs on the caller's thread before admit returns, with the lock released: a start that
        // drops its place at once enters giveUp, which locks the same mutex.
        if (request.start) request.start(placeOf(g, kind));
        return 0;
    }
    std::weak_ptr<Guard> weak = g;
    // The timer is not withdrawn when the request starts or leaves; it then finds no entry for its
    // ticket and does nothing.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, platform::secondsToNanos(timeout)), dispatch_get_main_queue(), [weak, ticket] {
        auto g = weak.lock();
        if (!g) return;
        std::optional<Entry> entry;
        {
            std::lock_guard lock(g->mutex);
            entry = g->take(ticket);
        }
        // Called outside the lock because expire may lead back into leave.
        if (entry && entry->request.expire) entry->request.expire();
    });
    return ticket;
}

void leave(Ticket ticket) {
    if (ticket == 0) return;
    auto g = guard();
    std::optional<Entry> entry;
    {
        std::lock_guard lock(g->mutex);
        entry = g->take(ticket);
    }
    // Its handlers and activity go here, outside the lock.
}

void cancelWaiting(const void* owner) {
    auto g = guard();
    // Entries are collected first and told after the lock is released, since a cancel can come
    // back through leave. Loads from startLoad set no owner, so a manager's pointer does not match
    // them.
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
    std::size_t n = 0;
    for (std::size_t count : g->running) n += count;
    return n;
}

std::size_t waiting() {
    auto g = guard();
    std::lock_guard lock(g->mutex);
    return g->waiting.size();
}

std::size_t running(Kind kind) {
    auto g = guard();
    std::lock_guard lock(g->mutex);
    return g->running[slot(kind)];
}

std::size_t waiting(Kind kind) {
    auto g = guard();
    std::lock_guard lock(g->mutex);
    return static_cast<std::size_t>(
        std::count_if(g->waiting.begin(), g->waiting.end(), [kind](const Entry& e) { return e.request.kind == kind; }));
}

HTTPRequestOperationPtr run(const HTTPRequestManagerPtr& manager, const NSURLRequestPtr& request,
                            HTTPRequestManager::Success success, HTTPRequestManager::Failure failure) {
    // The mark is read now, on the calling thread; by the time a queued request starts, that scope
    // may have ended.
    const std::optional<Kind> kind = heldAs(request);
    if (!kind) return manager->HTTPRequestOperationWithRequest(request, std::move(success), std::move(failure));
    auto operation = std::make_shared<HTTPRequestOperation>(request, manager->responseSerializer());
    // The handlers hold the place: it is given up when they are gone, once the operation has
    // delivered its end, or when it is dropped without one.
    struct Held {
        Place place;
        Ticket ticket = 0;
        std::atomic<bool> expired{false};
    };
    auto held = std::make_shared<Held>();
    operation->setCompletionBlockWithSuccess(
        [held, success = std::move(success)](const HTTPRequestOperationPtr& op, Json& reply) {
            if (success) success(op, reply);
        },
        [held, failure = std::move(failure)](const HTTPRequestOperationPtr& op, const NSErrorPtr& error) {
            // Cancelled while it waits: it leaves the queue now, not at its turn.
            leave(held->ticket);
            if (!failure) return;
            // Never started: it ends as the transport ends a request that found no connection in time.
            failure(op, held->expired ? platform::urlError(NSURLErrorTimedOut, op->request()->URL()) : error);
        });
    std::weak_ptr<HTTPRequestManager> weakManager = manager;
    Waiting waiting;
    waiting.kind = *kind;
    waiting.timeout = request->timeoutInterval();
    waiting.owner = manager.get();
    // The guard holds the operation while it waits; after that its load does.
    waiting.start = [operation, held, weakManager](Place place) {
        // The weak reference keeps a queued request from prolonging its manager's life. On an
        // early return the place parameter is dropped, which passes the place to the next in line.
        auto manager = weakManager.lock();
        if (!manager || operation->isCancelled()) return;
        // Stored before the operation is queued, so that the place is already held however soon
        // the operation ends.
        held->place = std::move(place);
        manager->operationQueue()->addOperation(operation);
    };
    waiting.expire = [operation, held] {
        // Set before the cancel, because the failure handler reads it to report a time-out instead
        // of the cancellation.
        held->expired = true;
        operation->cancel();
    };
    waiting.cancel = [operation] { operation->cancel(); };
    held->ticket = admit(std::move(waiting));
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
        Ticket ticket = 0;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            // Both are taken out under the lock and used after it, so a second cancel finds
            // nothing left to do and callbacks do not meet a held mutex.
            load = std::move(load_);
            ticket = std::exchange(ticket_, 0);
        }
        // Still waiting: it leaves the queue now, not at its turn.
        leave(ticket);
        if (load) load->cancel();
    }
    void setTicket(Ticket ticket) {
        std::lock_guard lock(mutex_);
        // The load may have started before its ticket is stored here; a later cancel then passes
        // an outdated ticket, which leave ignores.
        if (!cancelled_) ticket_ = ticket;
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
        // Started without the lock, as the client may be called back from it. A cancel arriving
        // meanwhile finds no inner load to stop, so the flag is checked again below and the new
        // load cancelled there.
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
    Ticket ticket_ = 0;
    std::shared_ptr<platform::URLLoad> load_;
};

}  // namespace

std::shared_ptr<platform::URLLoad> startLoad(const NSURLRequestPtr& request, std::shared_ptr<platform::URLLoadClient> client) {
    const std::optional<Kind> kind = heldAs(request);
    if (!kind) return platform::startURLLoad(request, std::move(client));
    auto load = std::make_shared<WaitingLoad>();
    Waiting waiting;
    waiting.kind = *kind;
    waiting.timeout = request->timeoutInterval();
    waiting.start = [load, request, client](Place place) {
        // Returning here drops the place, and the next request of the kind gets its turn.
        if (load->cancelled()) return;
        load->start(request, std::make_shared<PlacedClient>(client, std::move(place)));
    };
    waiting.expire = [load, request, client] {
        // No real load exists yet, so the client is told directly, on the main thread; a cancelled
        // load stays silent.
        if (!load->cancelled()) client->loadDidFail(platform::urlError(NSURLErrorTimedOut, request->URL()));
    };
    load->setTicket(admit(std::move(waiting)));
    return load;
}

HTTPRequestOperationPtr post(const HTTPRequestManagerPtr& manager, const std::string& url, const Json& form,
                             HTTPRequestManager::Success success, HTTPRequestManager::Failure failure) {
    NSErrorPtr error;
    auto request = manager->requestSerializer()->requestWithMethod("POST", url, form, &error);
    // Without a request there is nothing to hold, so the same arguments go to the manager's own
    // POST, which deals with the failure.
    if (!request) return manager->POST(url, form, std::move(success), std::move(failure));
    return run(manager, request, std::move(success), std::move(failure));
}

}  // namespace RepeatedRequests
