#pragma once
// What the client at the far end of a TCP connection has taken: the bytes its kernel
// acknowledged, the one sign a server has that a client still reads. Its own file, kept out of
// the unity build: the kernel's <linux/tcp.h> (which has the counter) and the C library's
// <netinet/tcp.h> (which the HTTP library includes) both declare struct tcp_info.

#include <cstdint>
#include <optional>

namespace simserver {

struct TcpProgress {
    std::uint64_t acknowledged = 0;  // bytes of the stream the peer acknowledged so far
    std::uint64_t waiting = 0;       // bytes written and not acknowledged yet (sent or not)
    std::uint64_t window = 0;        // the receive window the peer advertised last; 0 when not told
};

// The connection's progress; nullopt when the socket tells none (not TCP, closed).
std::optional<TcpProgress> tcpProgress(int sock);

}  // namespace simserver
