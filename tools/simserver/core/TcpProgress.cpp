#include "tools/simserver/core/TcpProgress.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

namespace simserver {

std::optional<TcpProgress> tcpProgress(int sock) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(sock, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return std::nullopt;
    // A kernel older than the counter answers a shorter record.
    if (size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return std::nullopt;
    // SIOCOUTQ: on Linux exactly the bytes written and not acknowledged, sent or not (write_seq -
    // snd_una); tcpi_bytes_sent counts retransmitted bytes again and leaves out the unsent ones.
    int waiting = 0;
    if (::ioctl(sock, SIOCOUTQ, &waiting) != 0 || waiting < 0) return std::nullopt;
    std::uint64_t window = 0;
    if (size >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) window = info.tcpi_snd_wnd;
    return TcpProgress{info.tcpi_bytes_acked, static_cast<std::uint64_t>(waiting), window};
}

}  // namespace simserver
