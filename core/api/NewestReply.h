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
// that must tidy up after any reply (a loading view) asks isNewest itself instead.
//
// PagedReplies is the same for a paged list: a reload (page 1) starts a new generation, a
// later page continues the newest one, and a page lands only as the page after the last one
// that landed, so a page asked twice (or overtaken by a reload) is applied once at most.
// land() takes a page's reply in that order, in one step: dropped when overtaken, the server's
// refusal shown, or else the page marked applied and then shown.
//
// Main thread only: replies are handed there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

class PagedReplies {
public:
    struct Ticket {
        NewestReply::Ticket generation = 0;
        long page = 0;
    };

    // The ticket of a request for a page (from 1); the first page starts a new generation.
    Ticket next(long page) { return {page <= 1 ? generations_.next() : generations_.newest(), page}; }
    // Whether the page's reply may be applied: its generation is the newest, and it is the
    // first page or the one after the last applied.
    bool accepts(const Ticket& ticket) const {
        return isNewestGeneration(ticket) && (ticket.page <= 1 || ticket.page == applied_ + 1);
    }
    // Whether no reload was asked after the page: for a list that keeps its own page count and
    // asks for one page at a time.
    bool isNewestGeneration(const Ticket& ticket) const { return generations_.isNewest(ticket.generation); }
    // The page's reply was applied.
    void applied(const Ticket& ticket) { applied_ = ticket.page; }
    // A page's reply as a paged list takes it: dropped when accepts() refuses it (false);
    // else `refused` gets the server's refusal, when there is one, or the page lands (applied)
    // and `show` shows it (true either way).
    template <typename Refused, typename Show>
    bool land(const Ticket& ticket, const std::optional<std::string>& refusal, Refused&& refused, Show&& show) {
        if (!accepts(ticket)) return false;
        if (refusal) {
            refused(*refusal);
            return true;
        }
        applied(ticket);
        show();
        return true;
    }
    // The same for a reply that holds no refusal.
    template <typename Show>
    bool land(const Ticket& ticket, Show&& show) {
        return land(ticket, std::nullopt, [](const std::string&) {}, std::forward<Show>(show));
    }
    long appliedPage() const { return applied_; }
    // Every reply on its way goes stale.
    void forget() { generations_.forget(); }

private:
    NewestReply generations_;
    long applied_ = 0;
};
