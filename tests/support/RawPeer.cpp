#include "tests/support/RawPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelotest {

RawPeer::RawPeer(std::string reply) : LoopbackPort(true), reply_(std::move(reply)) {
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
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 2000) <= 0) break;
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t sent = 0;
        while (sent < reply_.size()) {
            ssize_t n = ::send(connection, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
        ++connections_;
    }
}

}  // namespace kelotest
