/*
 * Runs two loopback peers on background threads, both writing bytes without checking them as HTTP.
 * RawPeer handles one connection at a time on a single thread, while KeepAlivePeer's accepting
 * thread gives each connection a thread of its own. The loops poll with short timeouts so that
 * they notice stopping_, which the destructors set before joining.
 */
#include "tests/support/RawPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace kelotest {

RawPeer::RawPeer(std::string reply) : LoopbackPort(true), reply_(std::move(reply)) {
    // Started in the body, when the members that serve() reads are already built.
    thread_ = std::thread([this] { serve(); });
}

RawPeer::~RawPeer() {
    stopping_ = true;
    thread_.join();
}

void RawPeer::serve() {
    while (!stopping_) {
        pollfd listening{socket(), POLLIN, 0};
        if (::poll(&listening, 1, 20) <= 0) continue;
        int connection = ::accept(socket(), nullptr, nullptr);
        if (connection < 0) continue;
        // The request's head, then the canned reply whatever it asked.
        std::string head;
        char buffer[4096];
        // Reading stops at the blank line, at 64 KB, or after 2 seconds of silence; the reply is
        // sent in each case.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 2000) <= 0) break;
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t sent = 0;
        while (sent < reply_.size()) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed
            // client an error here instead of a SIGPIPE that would end the test program.
            ssize_t n = ::send(connection, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
        ++connections_;
    }
}

namespace {

bool sendAll(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

KeepAlivePeer::KeepAlivePeer(Answerer answerer) : LoopbackPort(true), answerer_(std::move(answerer)) {
    thread_ = std::thread([this] { accept(); });
}

KeepAlivePeer::~KeepAlivePeer() {
    stopping_ = true;
    // The accepting thread joins the connection threads before it ends, so this one join covers
    // them all.
    thread_.join();
}

std::vector<std::string> KeepAlivePeer::paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

void KeepAlivePeer::accept() {
    while (!stopping_) {
        pollfd listening{socket(), POLLIN, 0};
        if (::poll(&listening, 1, 20) <= 0) continue;
        int connection = ::accept(socket(), nullptr, nullptr);
        if (connection < 0) continue;
        ++connections_;
        served_.emplace_back([this, connection] { serve(connection); });
    }
    for (auto& thread : served_) thread.join();
}

void KeepAlivePeer::serve(int connection) {
    std::string pending;  // read past the last request
    std::string beforeNext;
    char buffer[4096];
    while (!stopping_) {
        // "GET /path HTTP/1.1": the path; a body, by its Content-Length, is read and left.
        const std::size_t end = pending.find("\r\n\r\n");
        const std::string head = end == std::string::npos ? std::string() : pending.substr(0, end);
        const std::size_t field = head.find("Content-Length: ");
        const std::size_t bodyLength = field == std::string::npos ? 0 : std::stoul(head.substr(field + 16));
        // With the blank line at 40 and a Content-Length of 5, the request is whole at 49 bytes.
        // Until then the loop reads more and parses again; bytes past 49 stay in pending for the
        // next request.
        if (end == std::string::npos || pending.size() < end + 4 + bodyLength) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0) continue;
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        pending.erase(0, end + 4 + bodyLength);
        // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so from is 4 and the path is "/a".
        const std::size_t from = head.find(' ') + 1;
        const std::string path = head.substr(from, head.find(' ', from) - from);
        {
            std::lock_guard lock(mutex_);
            paths_.push_back(path);
        }
        // Called outside the lock and on the connection's thread, so an answerer can run for
        // several connections at once and must guard any state it shares.
        Answer answer = answerer_(path);
        // Sends what the previous answer left for this moment and stores this answer's own; on the
        // first request there is nothing to send.
        bool written = sendAll(connection, std::exchange(beforeNext, answer.beforeNext));
        for (const auto& bytes : answer.writes) written = written && sendAll(connection, bytes);
        if (!written) break;
        ++answersWritten_;
    }
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
}

}  // namespace kelotest
