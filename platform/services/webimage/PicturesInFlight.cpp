/*
 * Keeps a running byte total of what tickets hold and works out, when that total, the queues or
 * the limit change, which queued decodes and body growths may go on. The owner's one mutex guards
 * the counters, the queues and each ticket's changing fields. Calls that can let work in share one
 * path: change the counts under the lock, collect callbacks from letInLocked, unlock, then run
 * them. Work is counted before its callback runs, so a callback can call back in and find the
 * total up to date.
 */
#include "platform/services/webimage/PicturesInFlight.h"

#include <algorithm>

#include "platform/foundation/base/Singleton.h"

namespace platform {

std::shared_ptr<PicturesInFlight> PicturesInFlight::shared() { return Singleton<PicturesInFlight>::shared(); }

// A queued Growth points at its ticket by raw pointer, so release takes it out of the line before
// the ticket's memory goes. release locks the owner's mutex, which is not recursive: the last
// TicketPtr must not be dropped under that lock.
PicturesInFlight::Ticket::~Ticket() { owner_->release(*this); }

std::size_t PicturesInFlight::Ticket::cost() const {
    std::lock_guard lock(owner_->mutex_);
    return cost_;
}

void PicturesInFlight::Ticket::shrinkTo(std::size_t cost) {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(owner_->mutex_);
        if (cost >= cost_) return;
        owner_->total_ -= cost_ - cost;
        if (waiting_) owner_->heldByWaiting_ -= cost_ - cost;
        cost_ = cost;
        ready = owner_->letInLocked();
    }
    run(std::move(ready));
}

bool PicturesInFlight::Ticket::growTo(std::size_t cost, std::function<void()> granted) {
    std::deque<std::function<void()>> ready;
    bool counted = false;
    {
        auto& owner = *owner_;
        std::lock_guard lock(owner.mutex_);
        if (cost <= cost_) return true;
        if (waiting_) return false;
        waiting_ = true;
        owner.heldByWaiting_ += cost_;
        // Queued without its callback, so a growth granted at once is told by the return value
        // alone. letInLocked only removes growths, so one that still waits is the last, and back()
        // below is this one.
        owner.growths_.push_back(Growth{this, cost, nullptr});
        ready = owner.letInLocked();
        counted = !waiting_;
        // Not let in at once: it waits with its callback.
        if (!counted) owner.growths_.back().granted = std::move(granted);
    }
    run(std::move(ready));
    return counted;
}

void PicturesInFlight::Ticket::countNow(std::size_t cost) {
    std::lock_guard lock(owner_->mutex_);
    if (cost <= cost_ || waiting_) return;
    owner_->total_ += cost - cost_;
    owner_->peak_ = std::max(owner_->peak_, owner_->total_);
    cost_ = cost;
}

PicturesInFlight::TicketPtr PicturesInFlight::openDownload() {
    // The ticket's owner is this object, alive while anyone can call in.
    return TicketPtr(new Ticket(self<PicturesInFlight>(), 0, false));
}

void PicturesInFlight::admitDecode(std::size_t cost, Start start) {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        decodes_.push_back(Waiting{cost, std::move(start)});
        ready = letInLocked();
    }
    run(std::move(ready));
}

void PicturesInFlight::grantLocked(std::deque<Growth>::iterator growth, std::deque<std::function<void()>>& ready) {
    Ticket& ticket = *growth->ticket;
    heldByWaiting_ -= ticket.cost_;
    total_ += growth->cost - ticket.cost_;
    peak_ = std::max(peak_, total_);
    ticket.cost_ = growth->cost;
    ticket.waiting_ = false;
    if (growth->granted) ready.push_back(std::move(growth->granted));
    growths_.erase(growth);
}

std::deque<std::function<void()>> PicturesInFlight::letInLocked() {
    std::deque<std::function<void()>> ready;
    const auto fits = [this](std::size_t cost) { return total_ + cost <= limit_; };
    // Past the limit, a decode goes only when no other decode runs.
    while (!decodes_.empty() && (fits(decodes_.front().cost) || decodesRunning_ == 0)) {
        // With 32 counted against a limit of 32, a first decode of 20 goes and makes 52; a second
        // waits until the first one's ticket is gone.
        Waiting next = std::move(decodes_.front());
        decodes_.pop_front();
        total_ += next.cost;
        peak_ = std::max(peak_, total_);
        ++decodesRunning_;
        auto ticket = TicketPtr(new Ticket(self<PicturesInFlight>(), next.cost, true));
        // With an empty start, the ticket goes when run destroys its queue, which gives the cost
        // back outside the lock.
        ready.push_back([start = std::move(next.start), ticket = std::move(ticket)]() mutable {
            if (start) start(std::move(ticket));
        });
    }
    if (!decodes_.empty()) return ready;
    // Only the difference is asked for. It stays above zero, since growTo queues larger costs only
    // and a waiting ticket can only shrink. With a limit of 40 and 28 counted, growing from 1 to 8
    // asks for 7 and makes 35.
    while (!growths_.empty() && fits(growths_.front().cost - growths_.front().ticket->cost_)) {
        grantLocked(growths_.begin(), ready);
    }
    // Nothing counted can end by itself: the body that holds the most goes on, past the limit.
    if (!growths_.empty() && decodesRunning_ == 0 && total_ == heldByWaiting_) {
        // Among equals the first found wins, which is the one that has waited longest.
        auto largest = std::max_element(growths_.begin(), growths_.end(), [](const Growth& a, const Growth& b) {
            return a.ticket->cost_ < b.ticket->cost_;
        });
        grantLocked(largest, ready);
    }
    return ready;
}

void PicturesInFlight::run(std::deque<std::function<void()>> ready) {
    for (auto& item : ready) item();
}

void PicturesInFlight::release(Ticket& ticket) {
    std::deque<std::function<void()>> ready;
    std::function<void()> dropped;  // a callback that never runs, let go of outside the lock
    {
        std::lock_guard lock(mutex_);
        total_ -= ticket.cost_;
        if (ticket.decode_) --decodesRunning_;
        if (ticket.waiting_) {
            heldByWaiting_ -= ticket.cost_;
            auto growth = std::find_if(growths_.begin(), growths_.end(), [&](const Growth& g) { return g.ticket == &ticket; });
            if (growth != growths_.end()) {
                // Destroying the callback could drop a ticket it captured, whose destructor would
                // lock the mutex again.
                dropped = std::move(growth->granted);
                growths_.erase(growth);
            }
        }
        ready = letInLocked();
    }
    run(std::move(ready));
}

std::size_t PicturesInFlight::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

// A lower limit takes nothing back from work already counted; it only holds back what comes next.
void PicturesInFlight::setLimit(std::size_t limit) {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        limit_ = limit;
        ready = letInLocked();
    }
    run(std::move(ready));
}

std::size_t PicturesInFlight::inFlight() const {
    std::lock_guard lock(mutex_);
    return total_;
}

std::size_t PicturesInFlight::peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

void PicturesInFlight::resetPeak() {
    std::lock_guard lock(mutex_);
    peak_ = total_;
}

std::size_t PicturesInFlight::waiting() const {
    std::lock_guard lock(mutex_);
    return decodes_.size() + growths_.size();
}

}  // namespace platform
