#pragma once
// Checks that paths with a "user_cid" share: the value names the session's own user (216
// otherwise, also without a session), and list paths read their page numbers (215 for a value
// that does not parse).

#include <optional>

#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/Router.h"

namespace simserver {

// A refusal when "user_cid" is given but is not the session's user.
std::optional<Reply> refuseOtherUser(const ApiRequest& request);

struct Page {
    long long page = 1;  // from 1
    long long size = 20;  // 1 ... 100
};
// "page" and "page_size" (both optional); a refusal when either does not parse or lies out of range.
std::optional<Reply> readPage(const ApiRequest& request, Page& page);

}  // namespace simserver
