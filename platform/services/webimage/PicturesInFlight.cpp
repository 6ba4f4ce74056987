#include "platform/services/webimage/PicturesInFlight.h"

#include <algorithm>

#include "platform/foundation/base/Singleton.h"

namespace platform {

std::shared_ptr<PicturesInFlight> PicturesInFlight::shared() { return Singleton<PicturesInFlight>::shared(); }

PicturesInFlight::Ticket::~Ticket() { owner_->release(cost_, decode_); }

std::size_t PicturesInFlight::Ticket::cost() const {
    std::lock_guard lock(owner_->mutex_);
    return cost_;
}

void PicturesInFlight::Ticket::shrinkTo(std::size_t cost) {
    std::deque<Ready> ready;
    {
        std::lock_guard lock(owner_->mutex_);
        if (cost >= cost_) return;
        owner_->total_ -= cost_ - cost;
        cost_ = cost;
        ready = owner_->letInLocked();
    }
    run(std::move(ready));
}

void PicturesInFlight::admitDownload(std::size_t cost, Start start) { admit(cost, std::move(start), false); }

void PicturesInFlight::admitDecode(std::size_t cost, Start start) { admit(cost, std::move(start), true); }

void PicturesInFlight::admit(std::size_t cost, Start start, bool decode) {
    std::deque<Ready> ready;
    {
        std::lock_guard lock(mutex_);
        (decode ? decodes_ : downloads_).push_back(Waiting{cost, std::move(start)});
        ready = letInLocked();
    }
    run(std::move(ready));
}

std::deque<PicturesInFlight::Ready> PicturesInFlight::letInLocked() {
    std::deque<Ready> ready;
    auto letIn = [&](std::deque<Waiting>& line, bool decode) {
        Waiting next = std::move(line.front());
        line.pop_front();
        total_ += next.cost;
        peak_ = std::max(peak_, total_);
        if (decode) ++decodesRunning_;
        // The ticket's owner is this object, alive while anyone can call in.
        ready.push_back(Ready{TicketPtr(new Ticket(self<PicturesInFlight>(), next.cost, decode)), std::move(next.start)});
    };
    const auto fits = [this](std::size_t cost) { return total_ + cost <= limit_; };
    // Past the limit, a decode goes only when no other decode runs.
    while (!decodes_.empty() && (fits(decodes_.front().cost) || decodesRunning_ == 0)) letIn(decodes_, true);
    while (decodes_.empty() && !downloads_.empty() && (fits(downloads_.front().cost) || total_ == 0)) {
        letIn(downloads_, false);
    }
    return ready;
}

void PicturesInFlight::run(std::deque<Ready> ready) {
    for (Ready& item : ready) {
        if (item.start) item.start(std::move(item.ticket));
    }
}

void PicturesInFlight::release(std::size_t cost, bool decode) {
    std::deque<Ready> ready;
    {
        std::lock_guard lock(mutex_);
        total_ -= cost;
        if (decode) --decodesRunning_;
        ready = letInLocked();
    }
    run(std::move(ready));
}

std::size_t PicturesInFlight::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

void PicturesInFlight::setLimit(std::size_t limit) {
    std::deque<Ready> ready;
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
    return decodes_.size() + downloads_.size();
}

}  // namespace platform
