#pragma once
// A streamed reply onto its connection: compressed as the client accepts it (gzip, else
// deflate), each piece flushed so its bytes leave at once, and cut only when the client goes
// away or its kernel acknowledges no byte for the write gap while bytes wait for it (however
// long the whole reply takes to drain).

#include <cstdint>
#include <functional>
#include <string>

#include "tools/simserver/core/Reply.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace simserver {

// How long a client may acknowledge no byte of a reply written to it, at the least.
inline constexpr double kReplyWriteGapSeconds = 30;
// The slowest reader a reply is still written to. A receiving kernel acknowledges a slow
// reader's bytes only once it has freed a good part of its buffer, so the span a client is given
// grows with the bytes waiting for it: at this rate they drain within it.
inline constexpr double kReplySlowestReaderBytesPerSecond = 2 * 1024;

// How long a client may acknowledge nothing before its reply is cut.
struct WriteGap {
    double seconds = kReplyWriteGapSeconds;
    double slowestBytesPerSecond = kReplySlowestReaderBytesPerSecond;

    // The span for a client with `waiting` bytes still to read: the gap, or longer when the
    // slowest reader needs longer for them.
    double spanFor(std::uint64_t waiting) const {
        if (!(slowestBytesPerSecond > 0)) return seconds;
        const double draining = static_cast<double>(waiting) / slowestBytesPerSecond;
        return draining > seconds ? draining : seconds;
    }
};

// Sets `res` to write `writer`'s pieces as they come. `cut` hears how many bytes went out when
// the client stopped taking them (or went away) and the reply was cut.
void serveStreamedReply(const httplib::Request& req, httplib::Response& res, Reply::Writer writer, WriteGap gap,
                        std::function<void(const std::string&)> cut);

}  // namespace simserver
