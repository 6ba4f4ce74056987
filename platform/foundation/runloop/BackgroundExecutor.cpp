#include "platform/foundation/runloop/BackgroundExecutor.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/foundation/runloop/NSRunLoop.h"

namespace platform {

namespace {

std::atomic<BackgroundExecution> g_mode{BackgroundExecution::Threads};

thread_local const DispatchQueue* t_currentQueue = nullptr;
thread_local BackgroundExecutor::RunHere* t_runHere = nullptr;

// Marks this thread as running a block of `queue` for the block's duration.
class QueueScope {
public:
    explicit QueueScope(const DispatchQueue* queue) : saved_(t_currentQueue) { t_currentQueue = queue; }
    ~QueueScope() { t_currentQueue = saved_; }
    QueueScope(const QueueScope&) = delete;
    QueueScope& operator=(const QueueScope&) = delete;

private:
    const DispatchQueue* saved_;
};

void runOn(const DispatchQueue* queue, const dispatch_block_t& block) {
    QueueScope scope(queue);
    if (block) block();
}

// Worker threads that grow when every thread is busy, so a block that waits for another block
// cannot starve the pool. The pool lives for the whole process (threads are detached).
class ThreadPool {
public:
    static ThreadPool& shared() {
        static auto* pool = new ThreadPool();
        return *pool;
    }

    void submit(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        tasks_.push_back(std::move(task));
        if (tasks_.size() > idle_) {
            std::thread([this] { work(); }).detach();
            ++idle_;  // the new thread counts as idle until it takes a task
        } else {
            wake_.notify_one();
        }
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !tasks_.empty(); });
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            --idle_;
            lock.unlock();
            task();
            task = nullptr;  // release captures outside the lock
            lock.lock();
            ++idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;
};

// Deterministic work, in submission order.
struct Waiting {
    dispatch_queue_t queue;
    dispatch_block_t block;
};
std::mutex g_waitingMutex;
std::deque<Waiting> g_waiting;

// Takes the first waiting block (of `queue`, when given).
bool takeWaiting(const DispatchQueue* queue, Waiting& out) {
    std::lock_guard lock(g_waitingMutex);
    for (auto it = g_waiting.begin(); it != g_waiting.end(); ++it) {
        if (queue == nullptr || it->queue.get() == queue) {
            out = std::move(*it);
            g_waiting.erase(it);
            return true;
        }
    }
    return false;
}

std::size_t runWaiting(const DispatchQueue* queue, std::size_t limit) {
    std::size_t count = 0;
    Waiting item;
    while (count < limit && takeWaiting(queue, item)) {
        runOn(item.queue.get(), item.block);
        item = Waiting{};
        ++count;
    }
    return count;
}

}  // namespace

void BackgroundExecutor::setMode(BackgroundExecution mode) {
    g_mode.store(mode);
    if (mode == BackgroundExecution::Threads) {
        // Blocks left from a deterministic phase go to the threads, still in order.
        std::deque<Waiting> left;
        {
            std::lock_guard lock(g_waitingMutex);
            left.swap(g_waiting);
        }
        for (auto& item : left) submit(item.queue, std::move(item.block));
    } else {
        NSRunLoop::mainRunLoop()->wakeUp();
    }
}

BackgroundExecution BackgroundExecutor::mode() {
    return g_mode.load();
}

void BackgroundExecutor::submit(const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!queue || !block) return;
    if (isDeterministic()) {
        {
            std::lock_guard lock(g_waitingMutex);
            g_waiting.push_back({queue, std::move(block)});
        }
        // Work queued from another thread must wake a main loop waiting for it.
        if (mode() == BackgroundExecution::Automatic) NSRunLoop::mainRunLoop()->wakeUp();
        return;
    }
    if (!queue->isSerial()) {
        ThreadPool::shared().submit([queue, block = std::move(block)] { runOn(queue.get(), block); });
        return;
    }
    bool startDrain = false;
    {
        std::lock_guard lock(queue->mutex_);
        queue->threadPending_.push_back(std::move(block));
        if (!queue->draining_) startDrain = queue->draining_ = true;
    }
    if (startDrain) ThreadPool::shared().submit([queue] { drainSerial(queue); });
}

BackgroundExecutor::RunHere::RunHere() : outer_(t_runHere) {
    t_runHere = this;
}

BackgroundExecutor::RunHere::~RunHere() {
    // The queues run as on any thread of theirs: what their blocks submit goes the usual way.
    t_runHere = outer_;
    for (const auto& queue : queues_) drainSerial(queue);
}

void BackgroundExecutor::submitHere(const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!queue || !block) return;
    if (queue->isMain() || !t_runHere || isDeterministic() || !queue->isSerial()) {
        dispatch_async(queue, std::move(block));
        return;
    }
    {
        std::lock_guard lock(queue->mutex_);
        queue->threadPending_.push_back(std::move(block));
        if (queue->draining_) return;  // its drainer runs it, in order
        queue->draining_ = true;
    }
    t_runHere->queues_.push_back(queue);
}

void BackgroundExecutor::drainSerial(const dispatch_queue_t& queue) {
    for (;;) {
        dispatch_block_t block;
        {
            std::lock_guard lock(queue->mutex_);
            if (queue->threadPending_.empty()) {
                queue->draining_ = false;
                return;
            }
            block = std::move(queue->threadPending_.front());
            queue->threadPending_.pop_front();
        }
        runOn(queue.get(), block);
    }
}

void BackgroundExecutor::runSync(const dispatch_queue_t& queue, const dispatch_block_t& block) {
    if (!queue || !block) return;
    if (isDeterministic()) {
        // A serial queue finishes what it was given before this block.
        if (queue->isSerial()) runPending(queue.get());
        runOn(queue.get(), block);
        return;
    }
    if (!queue->isSerial() || t_currentQueue == queue.get()) {
        runOn(queue.get(), block);
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    submit(queue, [&block, &done] {
        block();
        done.set_value();
    });
    finished.wait();
}

std::size_t BackgroundExecutor::runPending() {
    return runWaiting(nullptr, static_cast<std::size_t>(-1));
}

std::size_t BackgroundExecutor::runPending(const DispatchQueue* queue) {
    if (!queue) return 0;
    return runWaiting(queue, static_cast<std::size_t>(-1));
}

bool BackgroundExecutor::runNext() {
    return runWaiting(nullptr, 1) == 1;
}

std::size_t BackgroundExecutor::runWaitingSnapshot() {
    return runWaiting(nullptr, pendingCount());
}

std::size_t BackgroundExecutor::pendingCount() {
    std::lock_guard lock(g_waitingMutex);
    return g_waiting.size();
}

const DispatchQueue* BackgroundExecutor::currentQueue() {
    return t_currentQueue;
}

void BackgroundExecutor::resetForTesting() {
    std::deque<Waiting> dropped;
    std::lock_guard lock(g_waitingMutex);
    dropped.swap(g_waiting);
}

}  // namespace platform
