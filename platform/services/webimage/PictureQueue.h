#pragma once
// Which picture downloads hold a connection. A host gives pictures as many places at once as the
// transport opens connections to it (platform::kConnectionsPerHost), less what its other loads
// hold (API requests, a long poll: HostLoads.h) and, on a host that serves more than pictures,
// less one kept for the user's next request (kUserShare), so that stalled pictures from the
// API's own host never make a tap wait. The others wait here, pictures for views first
// (WebImageHighPriority), then in the order asked, so that a queue inside the transport never
// decides; a place an other load gives up goes to the next. A download its caller cancels (its view gone or reused) leaves its place at
// once. A download gives way to a newer one that waits (for a place, or for room in
// PicturesInFlight) when its body has made no progress for kStalledAfter, or has no declared
// length and has held its place for kEndlessHoldsFor: a body near its end that trickles a byte
// now and then, or one that never ends, holds neither a connection nor memory for long. A body
// that keeps coming on a slow link is progress however slow the link: it keeps its place.
// Thread-safe; times on the one clock (virtual in tests).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/base/NSObject.h"

namespace platform {

class URLLoad;

class PictureQueue : public NSObject {
public:
    static constexpr double kStalledAfter = 10;
    static constexpr double kEndlessHoldsFor = 10;
    // Fewer bytes than this in kStalledAfter are no progress: a byte now and then is a server
    // holding the connection, while the slowest link that carries pictures brings thousands in
    // that time (350 B/s: 3,500). No rate is asked of a body, only that it still comes.
    static constexpr std::size_t kProgressBytes = 64;
    // Places left on a host that serves more than pictures for the user's next request.
    static constexpr std::size_t kUserShare = 1;

    ~PictureQueue() override;

    static std::shared_ptr<PictureQueue> shared();

    // Starts the download's load (called once, on whichever thread let it in).
    using Start = std::function<std::shared_ptr<URLLoad>()>;
    // Ends a download that gives way (its load already cancelled): the caller hears a failure.
    using GiveWay = std::function<void()>;

    class Entry;
    using EntryPtr = std::shared_ptr<Entry>;

    // A download to come; `host` is what shares the connections ("host:port").
    EntryPtr entry(std::string host, bool highPriority);
    // Starts it when its turn comes (at once when a place is free).
    void enqueue(const EntryPtr& entry, Start start, GiveWay giveWay);
    // The body's bytes as they arrive; a declared length; the body held for room in flight or
    // let go on (when held, whether anything gives way is looked at on the main queue).
    void received(const EntryPtr& entry, std::size_t bytes);
    void declaredLength(const EntryPtr& entry);
    void heldForRoom(const EntryPtr& entry, bool held);
    // The load ended by itself: its place goes to the next.
    void ended(const EntryPtr& entry);
    // The caller no longer wants it: a waiting one never starts, a running one is cancelled.
    void cancel(const EntryPtr& entry);

    std::size_t running(const std::string& host) const;
    std::size_t waiting() const;

private:
    using Entries = std::list<EntryPtr>;
    struct Moves {
        std::list<std::pair<EntryPtr, Start>> starts;
        std::list<std::pair<std::shared_ptr<URLLoad>, GiveWay>> givingWay;
        double checkAt = std::numeric_limits<double>::infinity();  // when a running download may have to give way
    };
    // Under the lock: the waiting downloads that may start now, and the running ones that give way.
    Moves movesLocked();
    void leaveLocked(Entry& entry);
    void carryOut(Moves moves);
    void checkLater(double at);
    void check();
    // The places pictures may hold on the host now.
    static std::size_t placesOn(const std::string& host);
    void watchOtherLoads();
    void otherLoadEnded(const std::string& host);

    mutable std::mutex mutex_;
    Entries waiting_;
    Entries running_;
    std::uint64_t nextOrder_ = 0;
    bool checkArmed_ = false;
    double checkArmedAt_ = 0;
    std::atomic<bool> watching_{false};
    std::atomic<std::uint64_t> watchId_{0};
};

}  // namespace platform
