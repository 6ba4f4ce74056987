#pragma once
// A peer on 127.0.0.1 that answers every request with the same bytes, as they are, and then
// closes the connection: for replies no HTTP server would send (a broken status line, a body
// cut short, nothing at all).

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// A peer on 127.0.0.1 that keeps each connection open for request after request and answers
// each with the bytes its answerer gives for the request's path, as they are: for replies that
// run past what they declare and for the connections such replies leave behind.
class KeepAlivePeer : public LoopbackPort {
public:
    struct Answer {
        std::vector<std::string> writes;  // each written by a send of its own
        std::string beforeNext;           // written on the connection just before its next reply
    };
    using Answerer = std::function<Answer(const std::string& path)>;
    explicit KeepAlivePeer(Answerer answerer);
    ~KeepAlivePeer();

    int connections() const { return connections_; }
    // Answers written whole (each write sent).
    int answersWritten() const { return answersWritten_; }
    // The paths asked, in the order they came.
    std::vector<std::string> paths() const;

private:
    void accept();
    void serve(int connection);

    Answerer answerer_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> answersWritten_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    std::vector<std::thread> served_;  // the accepting thread's only
    std::thread thread_;
};

}  // namespace kelotest
