#pragma once
// Runs the work of background queues (everything but the main queue).
//
// Threads:   real worker threads (the app, and tests that want real concurrency). Serial
//            queues run one block at a time in order; concurrent queues in parallel.
// Automatic: deterministic, for tests. Background blocks wait in one FIFO list and run on the
//            main thread whenever the main run loop does its ready work (VirtualClock::
//            runUntilIdle, advance, runUntil), so they run after the call that queued them,
//            in queue order, between main-queue blocks.
// Manual:    deterministic like Automatic, but blocks only run when the test says so
//            (runPending), which scripts races such as replies arriving out of order.
//
// While a deterministic background block runs, NSThread::isMainThread() answers false.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/foundation/runloop/Dispatch.h"

namespace platform {

enum class BackgroundExecution { Threads, Automatic, Manual };

class BackgroundExecutor {
public:
    static void setMode(BackgroundExecution mode);
    static BackgroundExecution mode();
    static bool isDeterministic() { return mode() != BackgroundExecution::Threads; }

    // Queues a block of a background queue.
    static void submit(const dispatch_queue_t& queue, dispatch_block_t block);

    // While one is alive on a thread, a serial queue that submitHere() on that thread finds
    // idle is left for this thread to drain instead of waking another thread for it: the
    // RunHere runs it when it goes (its block, then whatever the queue gets meanwhile; the
    // queue's order and one-at-a-time hold as ever). For a thread that has nothing else to do
    // and that nothing waits on: the URL engine hands a load's end over with one.
    class RunHere {
    public:
        RunHere();
        ~RunHere();
        RunHere(const RunHere&) = delete;
        RunHere& operator=(const RunHere&) = delete;

    private:
        friend class BackgroundExecutor;
        RunHere* outer_;
        std::vector<dispatch_queue_t> queues_;
    };
    // As submit() (dispatch_async for the main queue), except that under a RunHere, on real
    // threads, the block of a serial queue that is idle waits for the RunHere to run it.
    static void submitHere(const dispatch_queue_t& queue, dispatch_block_t block);
    // dispatch_sync to a background queue.
    static void runSync(const dispatch_queue_t& queue, const dispatch_block_t& block);

    // Deterministic modes: runs waiting blocks in FIFO order, including blocks they queue,
    // until none is left (of the given queue only, when one is given). Returns how many ran.
    static std::size_t runPending();
    static std::size_t runPending(const DispatchQueue* queue);
    // Runs the first waiting block; false when there is none.
    static bool runNext();
    // Runs the blocks that were waiting when called (not those they queue). For the run loop.
    static std::size_t runWaitingSnapshot();
    static std::size_t pendingCount();

    // The background queue whose block runs on this thread right now (nullptr otherwise).
    static const DispatchQueue* currentQueue();

    // Drops waiting deterministic work.
    static void resetForTesting();

private:
    // A worker's loop over a serial queue's blocks (real threads).
    static void drainSerial(const dispatch_queue_t& queue);
};

}  // namespace platform
