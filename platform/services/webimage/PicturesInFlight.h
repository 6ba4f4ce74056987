#pragma once
// What pictures hold while they arrive, before the decoded-picture budget sees them: bodies
// being downloaded (counted at the download bound until they are in, then at their length
// until the last holder lets go of them) and decodes (the pixel memory they take), counted in
// bytes against one limit. Work is let in while what is in flight and its own cost fit the
// limit; the rest waits in order. Decodes are let in before any waiting download, since they
// end what is held; past the limit they go one at a time. A download that does not fit goes
// once nothing is in flight. So what is in flight passes the limit by at most one decode.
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
        // The work holds less than it was let in with (a body shorter than the bound).
        void shrinkTo(std::size_t cost);

    private:
        friend class PicturesInFlight;
        Ticket(std::shared_ptr<PicturesInFlight> owner, std::size_t cost, bool decode)
            : owner_(std::move(owner)), cost_(cost), decode_(decode) {}
        std::shared_ptr<PicturesInFlight> owner_;
        std::size_t cost_;
        bool decode_;
    };
    using TicketPtr = std::shared_ptr<Ticket>;
    // Runs once the work is let in: at once, on the caller's thread, when it fits now; else
    // on the thread that let go of the ticket that made room.
    using Start = std::function<void(TicketPtr ticket)>;

    void admitDownload(std::size_t cost, Start start);
    void admitDecode(std::size_t cost, Start start);

    std::size_t limit() const;
    void setLimit(std::size_t limit);
    std::size_t inFlight() const;
    // The most that was in flight at once since made (or since resetPeak).
    std::size_t peak() const;
    void resetPeak();
    std::size_t waiting() const;

private:
    struct Waiting {
        std::size_t cost;
        Start start;
    };
    struct Ready {
        TicketPtr ticket;
        Start start;
    };
    void admit(std::size_t cost, Start start, bool decode);
    // Under the lock: the waiting work that may go now, in order, already counted.
    std::deque<Ready> letInLocked();
    static void run(std::deque<Ready> ready);
    void release(std::size_t cost, bool decode);

    mutable std::mutex mutex_;
    std::size_t limit_;
    std::size_t total_ = 0;
    std::size_t peak_ = 0;
    std::size_t decodesRunning_ = 0;
    std::deque<Waiting> decodes_;
    std::deque<Waiting> downloads_;
};

}  // namespace platform
