#pragma once
// A streamed reply onto its connection: compressed as the client accepts it (gzip, else
// deflate), each piece flushed so its bytes leave at once, and cut only when the client goes
// away or its kernel acknowledges no byte for `gapSeconds` while bytes wait for it (however
// long the whole reply takes to drain).

#include <functional>
#include <string>

#include "tools/simserver/core/Reply.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace simserver {

// How long a client may acknowledge no byte of a reply written to it.
inline constexpr double kReplyWriteGapSeconds = 30;

// Sets `res` to write `writer`'s pieces as they come. `cut` hears how many bytes went out when
// the client stopped taking them (or went away) and the reply was cut.
void serveStreamedReply(const httplib::Request& req, httplib::Response& res, Reply::Writer writer, double gapSeconds,
                        std::function<void(const std::string&)> cut);

}  // namespace simserver
