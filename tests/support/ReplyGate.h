#pragma once
// A gate a peer's handler waits at until the test opens it: a reply that hangs for as long as
// the test wants. Open it before the peer stops (its destructor waits for its handlers),
// whatever ends the test.
//
//     auto gate = std::make_shared<kelotest::ReplyGate>();
//     peer.route("POST", ".*/slow", [gate](const httplib::Request&, httplib::Response& res) {
//         gate->wait();
//         res.status = 503;
//     });

#include <condition_variable>
#include <mutex>

namespace kelotest {

class ReplyGate {
public:
    // Until the gate is open (at once once it is).
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace kelotest
