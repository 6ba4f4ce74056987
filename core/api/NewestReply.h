#pragma once
// Replies that cross. A screen that asks the server again (a reload, a refresh, another
// filter) may get its replies in another order than it sent the requests: an older request
// read the server before a newer one and still lands after it. Each request takes a ticket
// here, and its reply is applied only while that ticket is the newest, so a screen never shows
// an older state over a newer one, whichever reply comes first.
//
//     const auto ticket = detailReplies_.next();
//     KLPhpClient::request(path, params, detailReplies_.ifNewest(ticket, [weak](const NSErrorPtr&,
//                          const std::optional<Json>& reply) { ... }), nullptr);
//
// A reply whose owner (the object holding the NewestReply) has gone is dropped too. A screen
// that must tidy up after any reply (a loading view) asks isNewest itself instead. A paged
// list takes its tickets from PagedReplies (core/api/PagedReplies.h).
//
// Main thread only: replies are handed there.

#include <cstdint>
#include <memory>
#include <utility>

class NewestReply {
public:
    using Ticket = std::uint64_t;

    NewestReply() = default;
    NewestReply(const NewestReply&) = delete;
    NewestReply& operator=(const NewestReply&) = delete;

    // A new request: every reply asked for before it is stale from now on.
    Ticket next() { return ++*newest_; }
    // The newest request's ticket (0 before any), for a request that continues it.
    Ticket newest() const { return *newest_; }
    bool isNewest(Ticket ticket) const { return ticket == *newest_; }
    // Every reply on its way goes stale (the session changed, the screen starts over).
    void forget() { ++*newest_; }

    // The completion, run only while the ticket is still the newest.
    template <typename Completion>
    auto ifNewest(Ticket ticket, Completion completion) const {
        return [newest = std::weak_ptr<const Ticket>(newest_), ticket,
                completion = std::move(completion)](auto&&... reply) {
            auto now = newest.lock();
            if (!now || *now != ticket) return;
            completion(std::forward<decltype(reply)>(reply)...);
        };
    }
    // A new request's completion: next() and ifNewest in one.
    template <typename Completion>
    auto newestOnly(Completion completion) {
        return ifNewest(next(), std::move(completion));
    }

private:
    std::shared_ptr<Ticket> newest_ = std::make_shared<Ticket>(0);
};
