/*
 * Fetches a post's replies page by page and holds the latest page. reload and loadNext only choose
 * the page number and mark the kind of load; both then go through request, whose completion
 * replaces the held records, decides whether paging goes on and calls the handler.
 */
#include "social/detail/KLPostReplyListAdapter.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/util/NSDictionary+Nullable.h"
#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLPostReplyListAdapter) {}

void KLPostReplyListAdapter::init() {
    // Page 0 means nothing was asked for yet, so a first loadNext asks for page 1.
    currentPage_ = 0;
    pageSize_ = 10;
    hasNext_ = true;
    options_.clear();
    loading_ = Loading::None;
    currentPosts_.clear();
}

void KLPostReplyListAdapter::reload(Handler handler) {
    if (loading_ == Loading::Reload) return;
    loading_ = Loading::Reload;
    currentPage_ = 1;
    // Emptied before the request goes out, so postCount is 0 until the reply arrives.
    currentPosts_.clear();
    request(std::move(handler));
}

void KLPostReplyListAdapter::loadNext(Handler handler) {
    if (loading_ != Loading::None) return;
    if (!hasNext_) {
        if (handler) handler(std::nullopt);
        return;
    }
    loading_ = Loading::Next;
    ++currentPage_;
    request(std::move(handler));
}

void KLPostReplyListAdapter::request(Handler handler) {
    // Works on a copy, so the paging and user keys never end up in the stored options.
    ValueDictionary params = options_;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("post_id", postId_);
    params.set("page", std::to_string(currentPage_));
    params.set("page_size", std::to_string(pageSize_));
    auto weak = weakSelf<KLPostReplyListAdapter>();
    KLPhpClient::request(kRepliesPath, params, replies_.newestOnly([weak, handler](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        // Cleared before the handler runs, so the handler may start the next load itself.
        me->loading_ = Loading::None;
        const bool ok = !error && reply && KLPhpClient::replyHasCode(*reply, 0) && reply->contains("list") &&
                        (*reply)["list"].is_array();
        if (ok) {
            me->currentPosts_.clear();
            for (const Json& record : (*reply)["list"]) {
                if (record.is_object()) me->currentPosts_.push_back(record);
            }
            // Judged by the list as received, not by the records kept. A page of 3 still leaves a
            // next page; only an empty one ends paging.
            me->hasNext_ = !(*reply)["list"].empty();
            if (handler) handler(std::nullopt);
            return;
        }
        me->currentPosts_.clear();
        me->hasNext_ = false;
        // Stays empty if neither source has a text, yet is still passed on, so the handler can
        // tell failure from success.
        std::string message;
        if (reply && NSDictionary_Nullable::hasKey(*reply, "message") && (*reply)["message"].is_string()) {
            message = (*reply)["message"].get<std::string>();
        } else if (error) {
            message = error->localizedDescription();
        }
        if (handler) handler(message);
    }));
}

void KLPostReplyListAdapter::setFilterWithCallback(const ValueDictionary& filter, Handler handler) {
    // Merges: options missing from the filter keep their earlier values.
    for (const auto& [key, value] : filter) options_.set(key, value);
    reload(std::move(handler));
}

// The index counts within the held page, not across all pages; outside it the result is empty.
std::optional<Json> KLPostReplyListAdapter::postAtIndex(long index) const {
    if (index < 0 || index >= postCount()) return std::nullopt;
    return currentPosts_[static_cast<std::size_t>(index)];
}
