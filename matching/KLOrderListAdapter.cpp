/*
 * Drives a paged list through one cycle: reload and loadNext lead to start, which raises the
 * loading flag and fixes the page number; the virtual request then builds the form, post sends it
 * and finish takes the reply. The loading flag guards all of this: start sets it and only finish
 * clears it, so an overriding request has to reach post or the list stays loading.
 */
#include "matching/KLOrderListAdapter.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLOrderListAdapter) {}

const Json* KLOrderListAdapter::orderAtIndex(std::int64_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= currentOrders_.size()) return nullptr;
    // Points into the vector, so it holds only until the next reply with a list clears or grows
    // it.
    return &currentOrders_[static_cast<std::size_t>(index)];
}

void KLOrderListAdapter::reload(Callback callback) {
    if (loading_) {
        pendingReload_ = true;
        pendingCallbacks_.push_back(std::move(callback));
        return;
    }
    start(true, std::move(callback));
}

void KLOrderListAdapter::loadNext(Callback callback) {
    if (loading_ || !hasNext_) {
        if (callback) callback(std::nullopt);
        return;
    }
    start(false, std::move(callback));
}

void KLOrderListAdapter::setFilter(const ValueDictionary& options, Callback callback) {
    for (const auto& [key, value] : options) options_.set(key, value);
    reload(std::move(callback));
}

void KLOrderListAdapter::start(bool reloading, Callback callback) {
    loading_ = true;
    inFlightReloads_ = reloading;
    // The counter moves before the request goes out and is not put back on failure. A failure also
    // clears hasNext_, so loadNext refuses until a reload has set the counter to 1 again.
    currentPage_ = reloading ? 1 : currentPage_ + 1;
    // The request's own completion takes the reply; this adapter is kept alive until then.
    request(std::move(callback));
}

ValueDictionary KLOrderListAdapter::pageParameters() const {
    ValueDictionary params = options_;
    params.set("page", currentPage_);
    params.set("page_size", kPageSize);
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    return params;
}

void KLOrderListAdapter::request(Callback callback) {
    ValueDictionary params = pageParameters();
    params.set("ride_type", type_);
    post("/BookingDriver/getBookingRideList", params, std::move(callback));
}

std::string KLOrderListAdapter::emptyListTip() const { return "马上公开行程，让乘客也能找到你"; }

void KLOrderListAdapter::post(const std::string& path, const ValueDictionary& params, Callback callback) {
    auto me = self<KLOrderListAdapter>();
    KLPhpClient::request(path, params, [me, callback = std::move(callback)](const NSErrorPtr& error, const std::optional<Json>& reply) {
        me->finish(error, reply, callback);
    });
}

void KLOrderListAdapter::finish(const NSErrorPtr& error, const std::optional<Json>& reply, const Callback& callback) {
    // Cleared before the callback runs, so that a callback can itself start the next load.
    loading_ = false;
    const Json* list = reply && reply->is_object() && reply->contains("list") ? &(*reply)["list"] : nullptr;
    if (list && list->is_array()) {
        if (inFlightReloads_) currentOrders_.clear();
        currentOrders_.insert(currentOrders_.end(), list->begin(), list->end());
        hasNext_ = !list->empty();
        // Comes before the callback, so whatever an override keeps from the reply is in place when
        // the caller hears of it.
        takeReply(*reply);
        if (callback) callback(std::nullopt);
    } else {
        hasNext_ = false;
        std::optional<std::string> message = reply ? ServerReply::message(*reply) : std::nullopt;
        if ((!message || message->empty()) && error) message = error->localizedDescription();
        // A successful code with nothing to show is no failure to report: the empty list's
        // tip says enough. Any other code without a text still reads as a failure.
        const bool quietSuccess = reply && KLPhpClient::replyHasCode(*reply, 0);
        if (!message || message->empty()) message = quietSuccess ? std::nullopt : std::optional<std::string>(kReplyMessageServiceFailure);
        if (callback) callback(message);
    }
    startPendingReload();
}

void KLOrderListAdapter::startPendingReload() {
    // A callback may have started a load of its own: the pending one waits for that reply.
    if (!pendingReload_ || loading_) return;
    pendingReload_ = false;
    // Emptied before start, because reloads that arrive during the new request have to queue for
    // the one after it.
    auto callbacks = std::exchange(pendingCallbacks_, {});
    // The waiting callers all get the same message; one that starts a load from here does not keep
    // the rest from being answered.
    start(true, [callbacks](const std::optional<std::string>& message) {
        for (const Callback& callback : callbacks) {
            if (callback) callback(message);
        }
    });
}
