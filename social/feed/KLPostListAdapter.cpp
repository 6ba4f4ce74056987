/*
 * Fetches posts page by page and appends them to one vector that the screens read live. reload and
 * loadNext decide whether a request may go out, start sets the counters, request builds the form
 * and finish takes the reply. currentPage_ is the page being asked for and arrivedPage_ the last
 * one that came; keeping both lets a failed page be repeated. Subclasses step in through path,
 * addListParameters and adType. The banner request runs apart from loading_ and the page counters.
 */
#include "social/feed/KLPostListAdapter.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/SysAdEventEntity.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLPostListAdapter) {}
KELO_CLASS(KLNearbyPostListAdapter) {}
KELO_CLASS(KLTopicListAdapter) {}
KELO_CLASS(KLRecommendListAdapter) {}
KELO_CLASS(KLMyPostListAdapter) {}
KELO_CLASS(KLUserPostListAdapter) {}

namespace {

constexpr const char* kPostListEmptyTip = "发现一块处女地，马上发布结伴动态";

// A reply's non-empty "message".
std::optional<std::string> replyMessage(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object()) return std::nullopt;
    auto it = reply->find("message");
    if (it == reply->end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

PostDictionary KLPostListAdapter::postAtIndex(std::int64_t index) const {
    // A negative index is refused before the cast to an unsigned type.
    if (index < 0 || static_cast<std::size_t>(index) >= currentPosts_.size()) return nullptr;
    return currentPosts_[static_cast<std::size_t>(index)];
}

void KLPostListAdapter::reload(Callback callback) {
    // A reload in flight already brings the first page; a next page in flight is abandoned.
    if (loading_ && reloading_) return;
    start(true, std::move(callback));
}

void KLPostListAdapter::loadNext(Callback callback) {
    if (loading_) return;
    if (!hasNext_) {
        if (callback) callback(std::nullopt);
        return;
    }
    start(false, std::move(callback));
}

void KLPostListAdapter::setFilter(const ValueDictionary& options, Callback callback) {
    for (const auto& [key, value] : options) options_.set(key, value);
    reload(std::move(callback));
}

void KLPostListAdapter::start(bool reloading, Callback callback) {
    loading_ = true;
    reloading_ = reloading;
    if (reloading) {
        currentPage_ = 1;
        arrivedPage_ = 0;
        currentPosts_.clear();
    } else {
        // On a new adapter arrivedPage_ is 0, so a loadNext without an earlier reload asks for
        // page 1.
        currentPage_ = arrivedPage_ + 1;
    }
    request(std::move(callback));
}

void KLPostListAdapter::request(Callback callback) {
    // The form is a copy, so the paging keys do not leak into options_. They are set after the
    // options and therefore win over an option of the same name.
    ValueDictionary params = options_;
    params.set("page", currentPage_);
    params.set("page_size", kPageSize);
    addListParameters(params);
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    // The captured pointer keeps the adapter alive until the reply has been handled.
    auto me = self<KLPostListAdapter>();
    // A reply of a request that a later one abandoned is dropped.
    KLPhpClient::request(path(), params,
                         replies_.newestOnly([me, callback = std::move(callback)](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             me->finish(error, reply, callback);
                         }));
}

void KLPostListAdapter::finish(const NSErrorPtr& error, const std::optional<Json>& reply, const Callback& callback) {
    // Cleared before the callback runs, so the callback may itself ask for the next page.
    loading_ = false;
    const Json* list = nullptr;
    if (reply && reply->is_object() && KLPhpClient::replyHasCode(reply, 0)) {
        auto it = reply->find("list");
        if (it != reply->end() && it->is_array()) list = &*it;
    }
    if (list) {
        // Each post is copied into its own shared object and outlives the reply.
        for (const Json& post : *list) currentPosts_.push_back(std::make_shared<Json>(post));
        hasNext_ = !list->empty();
        arrivedPage_ = currentPage_;
        if (callback) callback(std::nullopt);
        return;
    }
    // The failed page is asked for again by the next loadNext.
    currentPage_ = arrivedPage_;
    // The server's own message comes first; the transport error is used only when there is none.
    std::optional<std::string> message = replyMessage(reply);
    if (!message && error) message = error->localizedDescription();
    if (callback) callback(message);
}

void KLPostListAdapter::reloadAd(AdCallback callback) {
    auto type = adType();
    if (!type) return;
    ValueDictionary params = options_;
    // Set after the options, so an option named ad_type cannot replace it. The options themselves
    // go along, which filters the banner like the list.
    params.set("ad_type", *type);
    auto me = self<KLPostListAdapter>();
    const bool needsCodeZero = adNeedsCodeZero();
    KLPhpClient::request("/Menu/getSysEventList", params,
                         [me, needsCodeZero, callback = std::move(callback)](const NSErrorPtr&, const std::optional<Json>& reply) {
                             // Each early return leaves the banner of an earlier reply in place.
                             if (!reply || !reply->is_object()) return;
                             if (needsCodeZero && !KLPhpClient::replyHasCode(reply, 0)) return;
                             auto it = reply->find("list");
                             if (it == reply->end() || !it->is_array() || it->empty()) return;
                             auto ad = SysAdEventEntity::fromDictionary((*it)[0]);
                             if (!ad) return;
                             me->sysAdEntity_ = ad;
                             if (callback) callback(ad);
                         });
}

std::string KLPostListAdapter::emptyListTip() const { return kPostListEmptyTip; }

void KLTopicListAdapter::addListParameters(ValueDictionary& params) const {
    params.set("filter_by", "category");
    params.set("category_id", category_id_);
}

void KLRecommendListAdapter::addListParameters(ValueDictionary& params) const {
    params.set("filter_by", "nearDest");
    params.set("from_post_id", post_cid_);
    // The centre is sent as a pair or not at all; one coordinate alone is left out.
    if (!latitude_.empty() && !longitude_.empty()) {
        params.set("center_lat", latitude_);
        params.set("center_lon", longitude_);
    }
}

void KLMyPostListAdapter::addListParameters(ValueDictionary& params) const {
    // While logged out there is no cid, and the request goes out without this key.
    if (auto cid = KLAuth::userCid()) params.set("post_user_cid", *cid);
}

std::string KLMyPostListAdapter::emptyListTip() const { return "还未发布结伴动态，马上去发布吧"; }

std::string KLUserPostListAdapter::emptyListTip() const { return "Ta还没有发布任何动态哦"; }
