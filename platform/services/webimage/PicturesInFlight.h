#pragma once
// What pictures hold while they arrive, before the decoded-picture budget sees them, counted
// in bytes against one limit: bodies being downloaded (at what they hold as they grow, never
// at a length they only declare, until the last holder lets go of them) and decodes (the pixel
// memory they take). A download costs nothing until its body arrives, so any number go side
// by side while their bytes fit; a body that needs more room than is left waits (its load is
// held) until work ends. Decodes are let in before any body that waits, since they end what
// is held; past the limit they go one at a time. When every byte counted belongs to bodies
// that wait, nothing would end: the body that holds the most goes on past the limit. So what
// is in flight passes the limit by at most one decode and the rest of one body.
// Thread-safe.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/base/NSObject.h"

namespace platform {

class PicturesInFlight : public NSObject {
public:
    static constexpr std::size_t kDefaultLimit = 64ull * 1024 * 1024;

    static std::shared_ptr<PicturesInFlight> shared();
    explicit PicturesInFlight(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    // The share of the work let in: held while the work holds its memory, and let go of (its
    // last copy destroyed) when it no longer does, which lets waiting work in.
    class Ticket {
    public:
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        std::size_t cost() const;
        // The work holds less than it was counted at (a body shorter than it declared).
        void shrinkTo(std::size_t cost);
        // The work needs `cost` in all: true when it is counted now; false when it waits, and
        // `granted` runs once it is (on the thread that made room), unless the ticket is let go
        // of first. One wait at a time.
        bool growTo(std::size_t cost, std::function<void()> granted);
        // Counted now, room or not: the bytes are already held (a transport that cannot wait).
        void countNow(std::size_t cost);

    private:
        friend class PicturesInFlight;
        Ticket(std::shared_ptr<PicturesInFlight> owner, std::size_t cost, bool decode)
            : owner_(std::move(owner)), cost_(cost), decode_(decode) {}
        std::shared_ptr<PicturesInFlight> owner_;
        std::size_t cost_;
        bool decode_;
        bool waiting_ = false;
    };
    using TicketPtr = std::shared_ptr<Ticket>;
    // Runs once the work is let in: at once, on the caller's thread, when it fits now; else
    // on the thread that let go of the ticket that made room.
    using Start = std::function<void(TicketPtr ticket)>;

    // A download's ticket, counting nothing until its body grows it.
    TicketPtr openDownload();
    void admitDecode(std::size_t cost, Start start);

    std::size_t limit() const;
    void setLimit(std::size_t limit);
    std::size_t inFlight() const;
    // The most that was in flight at once since made (or since resetPeak).
    std::size_t peak() const;
    void resetPeak();
    // Decodes and bodies waiting for room.
    std::size_t waiting() const;

private:
    struct Waiting {
        std::size_t cost;
        Start start;
    };
    struct Growth {
        Ticket* ticket;
        std::size_t cost;
        std::function<void()> granted;
    };
    // Under the lock: what may go now, in order, already counted.
    std::deque<std::function<void()>> letInLocked();
    static void run(std::deque<std::function<void()>> ready);
    void release(Ticket& ticket);
    void grantLocked(std::deque<Growth>::iterator growth, std::deque<std::function<void()>>& ready);

    mutable std::mutex mutex_;
    std::size_t limit_;
    std::size_t total_ = 0;
    std::size_t peak_ = 0;
    std::size_t decodesRunning_ = 0;
    // What the bodies that wait to grow hold now.
    std::size_t heldByWaiting_ = 0;
    std::deque<Waiting> decodes_;
    std::deque<Growth> growths_;
};

}  // namespace platform
