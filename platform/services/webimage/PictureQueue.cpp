/*
 * Limits how many picture downloads run on a host at once, and ends a running one that stalls when
 * a newer one needs its place or room. Changes that free or claim a place are made under one
 * mutex, where movesLocked decides who starts and who gives way; carryOut acts on that after
 * unlocking, since std::mutex is not recursive and a callback may re-enter the queue. A caller
 * makes an entry, enqueues it, reports its bytes, then ends or cancels it. Deadlines are met by a
 * main-queue check that decides afresh from the lists.
 */
#include "platform/services/webimage/PictureQueue.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/HostLoads.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace platform {

class PictureQueue::Entry {
public:
    // Moves one way: Waiting, Running, Left, or straight from Waiting to Left on cancel. A new
    // entry is Waiting before it is in any list.
    enum class State { Waiting, Running, Left };

    std::string host;
    bool high = false;
    // Rank by time of enqueue, whatever the priority. Giving way compares this, not the place in
    // the list, so an older waiting picture never pushes out a newer running one.
    std::uint64_t order = 0;
    Start start;
    GiveWay giveWay;
    State state = State::Waiting;
    // Null until start has returned and carryOut has stored its result, so a Running entry may
    // have none yet.
    std::shared_ptr<URLLoad> load;
    double startedAt = 0;
    double progressAt = 0;
    std::size_t sinceProgress = 0;
    bool lengthKnown = false;
    bool held = false;
};

std::shared_ptr<PictureQueue> PictureQueue::shared() { return Singleton<PictureQueue>::shared(); }

PictureQueue::~PictureQueue() {
    if (watching_) stopObservingOtherLoadEnds(watchId_);
}

PictureQueue::EntryPtr PictureQueue::entry(std::string host, bool highPriority) {
    auto entry = std::make_shared<Entry>();
    entry->host = std::move(host);
    entry->high = highPriority;
    return entry;
}

void PictureQueue::enqueue(const EntryPtr& entry, Start start, GiveWay giveWay) {
    if (!entry) return;
    watchOtherLoads();
    Moves moves;
    {
        std::lock_guard lock(mutex_);
        // A second enqueue is ignored, and so is one after cancel, which marks even an entry not
        // yet queued as Left.
        if (entry->state != Entry::State::Waiting || entry->start) return;
        entry->start = std::move(start);
        entry->giveWay = std::move(giveWay);
        entry->order = nextOrder_++;
        // Pictures for views go before the others; each kind in the order asked.
        auto at = entry->high ? std::find_if(waiting_.begin(), waiting_.end(), [](const EntryPtr& e) { return !e->high; })
                              : waiting_.end();
        waiting_.insert(at, entry);
        moves = movesLocked();
    }
    carryOut(std::move(moves));
}

void PictureQueue::received(const EntryPtr& entry, std::size_t bytes) {
    if (!entry) return;
    std::lock_guard lock(mutex_);
    entry->sinceProgress += bytes;
    // Small pieces add up: 35 bytes twice make 70 and renew the mark, while one byte every 2 s
    // brings only 5 in 10 s and does not. A check already timed from an older mark finds the later
    // deadline and waits again.
    if (entry->sinceProgress >= kProgressBytes) {
        entry->sinceProgress = 0;
        entry->progressAt = Clock::monotonicTime();
    }
}

void PictureQueue::declaredLength(const EntryPtr& entry) {
    if (!entry) return;
    std::lock_guard lock(mutex_);
    // Lifts the kEndlessHoldsFor limit; from here only a stall can make the download give way.
    entry->lengthKnown = true;
}

void PictureQueue::heldForRoom(const EntryPtr& entry, bool held) {
    if (!entry) return;
    {
        std::lock_guard lock(mutex_);
        if (entry->held == held) return;
        entry->held = held;
        // Time spent waiting for room is not the network's: the stall counts from here.
        if (!held) {
            entry->progressAt = Clock::monotonicTime();
            entry->sinceProgress = 0;
            return;
        }
    }
    // Not here: the caller may hold what a download that gives way lets go of.
    std::weak_ptr<PictureQueue> weak = self<PictureQueue>();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        if (auto queue = weak.lock()) queue->check();
    });
}

void PictureQueue::ended(const EntryPtr& entry) {
    if (!entry) return;
    Moves moves;
    GiveWay unused;  // let go of outside the lock
    {
        std::lock_guard lock(mutex_);
        // A download that gave way or was cancelled is already Left, so a late end frees no second
        // place.
        if (entry->state != Entry::State::Running) return;
        leaveLocked(*entry);
        unused = std::move(entry->giveWay);
        moves = movesLocked();
    }
    carryOut(std::move(moves));
}

void PictureQueue::cancel(const EntryPtr& entry) {
    if (!entry) return;
    Moves moves;
    std::shared_ptr<URLLoad> load;
    Start unstarted;
    GiveWay unused;
    {
        std::lock_guard lock(mutex_);
        if (entry->state == Entry::State::Left) return;
        leaveLocked(*entry);
        // Null while start is still running on another thread; carryOut then sees Left and cancels
        // the load itself.
        load = std::move(entry->load);
        unstarted = std::move(entry->start);
        unused = std::move(entry->giveWay);
        moves = movesLocked();
    }
    if (load) load->cancel();
    carryOut(std::move(moves));
}

std::size_t PictureQueue::running(const std::string& host) const {
    std::lock_guard lock(mutex_);
    return std::count_if(running_.begin(), running_.end(), [&](const EntryPtr& e) { return e->host == host; });
}

std::size_t PictureQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void PictureQueue::leaveLocked(Entry& entry) {
    // Must be chosen before the state changes, as the state tells which list holds the entry.
    auto& from = entry.state == Entry::State::Waiting ? waiting_ : running_;
    from.remove_if([&](const EntryPtr& e) { return e.get() == &entry; });
    entry.state = Entry::State::Left;
}

PictureQueue::Moves PictureQueue::movesLocked() {
    Moves moves;
    const double now = Clock::monotonicTime();
    double checkAt = std::numeric_limits<double>::infinity();
    // Each departure can open a place, so the waiting list is gone through again until a pass
    // removes nobody.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            // A copy, not a reference: erasing the list node below would leave a reference
            // dangling.
            const EntryPtr entry = *it;
            const auto onHost = std::count_if(running_.begin(), running_.end(),
                                              [&](const EntryPtr& e) { return e->host == entry->host; });
            if (static_cast<std::size_t>(onHost) >= placesOn(entry->host)) {
                // Goes on rather than stopping, as a later entry may be for a host with room.
                ++it;
                continue;
            }
            it = waiting_.erase(it);
            entry->state = Entry::State::Running;
            entry->startedAt = entry->progressAt = now;
            entry->sinceProgress = 0;
            running_.push_back(entry);
            moves.starts.emplace_back(entry, std::move(entry->start));
        }
        // Deadlines from an earlier pass may belong to downloads that no longer stand in anyone's
        // way.
        checkAt = std::numeric_limits<double>::infinity();
        for (auto it = running_.begin(); it != running_.end();) {
            Entry& entry = **it;
            // Someone newer waits: for a place on this host, or for room any body can free.
            const bool placeWanted = std::any_of(waiting_.begin(), waiting_.end(), [&](const EntryPtr& e) {
                return e->host == entry.host && e->order > entry.order;
            });
            const bool roomWanted = !entry.held && std::any_of(running_.begin(), running_.end(), [&](const EntryPtr& e) {
                return e->held && e->order > entry.order;
            });
            // With nobody wanting its place, no deadline is noted; a later enqueue or hold decides
            // again.
            if (entry.held || (!placeWanted && !roomWanted)) {
                ++it;
                continue;
            }
            double due = entry.progressAt + kStalledAfter;
            // Started at 100 with progress at 108, a body without a length is due at 110, not 118.
            if (!entry.lengthKnown) due = std::min(due, entry.startedAt + kEndlessHoldsFor);
            if (now < due) {
                checkAt = std::min(checkAt, due);
                ++it;
                continue;
            }
            entry.state = Entry::State::Left;
            moves.givingWay.emplace_back(std::move(entry.load), std::move(entry.giveWay));
            it = running_.erase(it);
            changed = true;
        }
    }
    moves.checkAt = checkAt;
    return moves;
}

std::size_t PictureQueue::placesOn(const std::string& host) {
    // With six connections, two other loads and the user's share, three are kept and pictures get
    // three.
    const std::size_t kept = otherLoadsToHost(host) + (hostServesOtherLoads(host) ? kUserShare : 0);
    // Compared first because the subtraction is unsigned and would wrap to a huge count.
    return kept >= kConnectionsPerHost ? 0 : kConnectionsPerHost - kept;
}

void PictureQueue::watchOtherLoads() {
    // The exchange lets one caller register, however many threads enqueue at once.
    if (watching_.exchange(true)) return;
    std::weak_ptr<PictureQueue> weak = self<PictureQueue>();
    watchId_ = observeOtherLoadEnds([weak](const std::string& host) {
        if (auto queue = weak.lock()) queue->otherLoadEnded(host);
    });
}

void PictureQueue::otherLoadEnded(const std::string& host) {
    {
        std::lock_guard lock(mutex_);
        // With no picture waiting for this host, the freed connection changes nothing now; the
        // next enqueue counts it.
        if (std::none_of(waiting_.begin(), waiting_.end(), [&](const EntryPtr& e) { return e->host == host; })) return;
    }
    // On the main queue, as the other checks: the load ended on the transport's thread.
    std::weak_ptr<PictureQueue> weak = self<PictureQueue>();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        if (auto queue = weak.lock()) queue->check();
    });
}

void PictureQueue::carryOut(Moves moves) {
    // Old loads are cancelled before new ones start, so a replacement does not add to the
    // connections in use.
    for (auto& [load, giveWay] : moves.givingWay) {
        // Told first: a cancelled load's transport may let go of the download's last holder.
        if (giveWay) giveWay();
        if (load) load->cancel();
    }
    for (auto& [entry, start] : moves.starts) {
        auto load = start ? start() : nullptr;
        bool left = false;
        {
            std::lock_guard lock(mutex_);
            left = entry->state == Entry::State::Left;
            if (!left) entry->load = load;
        }
        // Cancelled, or gone on past its time, while it started.
        if (left && load) load->cancel();
    }
    if (moves.checkAt != std::numeric_limits<double>::infinity()) checkLater(moves.checkAt);
}

void PictureQueue::checkLater(double at) {
    {
        std::lock_guard lock(mutex_);
        // An earlier check will work out this deadline again. Armed for 25, a request for 30
        // returns; armed for 30, one for 25 sets a second timer, and the first merely checks once
        // more.
        if (checkArmed_ && checkArmedAt_ <= at) return;
        checkArmed_ = true;
        checkArmedAt_ = at;
    }
    const double delay = std::max(0.0, at - Clock::monotonicTime());
    std::weak_ptr<PictureQueue> weak = self<PictureQueue>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, secondsToNanos(delay)), dispatch_get_main_queue(), [weak] {
        if (auto queue = weak.lock()) queue->check();
    });
}

void PictureQueue::check() {
    Moves moves;
    {
        std::lock_guard lock(mutex_);
        // Cleared before deciding, so that carryOut can arm the next check.
        checkArmed_ = false;
        moves = movesLocked();
    }
    carryOut(std::move(moves));
}

}  // namespace platform
