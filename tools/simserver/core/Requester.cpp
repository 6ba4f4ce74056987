/*
 * Refuses requests that name another user's "user_cid" and reads page numbers into a Page, where
 * an absent parameter leaves the caller's value as it was.
 */
#include "tools/simserver/core/Requester.h"

#include "tools/simserver/core/Fields.h"

namespace simserver {

std::optional<Reply> refuseOtherUser(const ApiRequest& r) {
    if (!r.has("user_cid")) return std::nullopt;
    if (!r.user || r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权查看其他用户的数据");
    return std::nullopt;
}

std::optional<Reply> readPage(const ApiRequest& r, Page& page) {
    if (r.has("page")) {
        auto n = parseInteger(r.param("page"));
        if (!n || *n < 1) return Reply::fail(kCodeBadValue, "page无效");
        // Stored before "page_size" is read, so a refusal further down can leave the page half
        // filled.
        page.page = *n;
    }
    if (r.has("page_size")) {
        auto n = parseInteger(r.param("page_size"));
        if (!n || *n < 1 || *n > 100) return Reply::fail(kCodeBadValue, "page_size无效");
        page.size = *n;
    }
    return std::nullopt;
}

}  // namespace simserver
