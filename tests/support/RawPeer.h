#pragma once
// A peer on 127.0.0.1 that answers every request with the same bytes, as they are, and then
// closes the connection: for replies no HTTP server would send (a broken status line, a body
// cut short, nothing at all).

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/HttpPeer.h"

namespace kelotest {

class RawPeer : public LoopbackPort {
public:
    explicit RawPeer(std::string reply);
    ~RawPeer();

    // Connections answered so far.
    int connections() const { return connections_; }

private:
    void serve();

    std::string reply_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace kelotest
