#pragma once
// Replies of a paged list that cross. A reload (page 1) starts a new generation, a later page
// continues the newest one, and a page lands only as the page after the last one that landed,
// so a page asked twice (or overtaken by a reload) is applied once at most. land() takes a
// page's reply in that order, in one step: dropped when overtaken, the server's refusal shown,
// or else the page marked applied and then shown.
//
// A list asked through HttpManager takes both of its blocks from handle(): the owner is held
// weakly, the refusal is read from the reply's status by one rule (refusal()), a failed
// request's error is shown only for a page still accepted, and the loading view ends after
// any reply:
//
//     auto [landed, failed] = PagedReplies::handle<Entity>(weakSelf<Screen>(), &Screen::pages_, pages_.next(page), {
//         .show = [](Screen& me, const std::shared_ptr<Entity>& list, long page) { ... },
//         .refused = [](Screen&, const std::string& message) { KLNotifyView::showMessage(message); },
//         .settle = [](Screen& me) { me.list_->hideLoadingView(); },
//     });
//     HttpManager::sharedHttpManager()->httpRequestWithURL(path, params, landed, failed, HttpModelClass::of<Entity>());
//
// Main thread only: replies are handed there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/api/NewestReply.h"

// What a paged list does with HttpManager's replies for one page (PagedReplies::handle).
template <class Owner, class Model>
struct PageHandling {
    // The page landed: its reply's model (nullptr when none was mapped) and the page it asked for.
    std::function<void(Owner&, const std::shared_ptr<Model>&, long page)> show;
    // The server's refusal, or the request's error, of a page still accepted.
    std::function<void(Owner&, const std::string& message)> refused;
    // A failed request's error when the list tells it apart from a refusal; when empty,
    // `refused` takes it.
    std::function<void(Owner&, const std::string& message)> failed;
    // The reply or the failure of a page no longer accepted, dropped.
    std::function<void(Owner&)> dropped;
    // After every reply and failure, whatever became of the page (the loading view ends).
    std::function<void(Owner&)> settle;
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
    long appliedPage() const { return applied_; }
    // Every reply on its way goes stale.
    void forget() { generations_.forget(); }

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
    // The same for HttpManager's reply: its status and the model it mapped.
    template <typename Refused, typename Show>
    bool land(const Ticket& ticket, const ErrorEntityPtr& status, const std::shared_ptr<NSObject>& model, Refused&& refused,
              Show&& show) {
        return land(ticket, refusal(status, model != nullptr), std::forward<Refused>(refused), std::forward<Show>(show));
    }

    // The refusal in HttpManager's status: none for code 0, else its message ("" without one).
    // HttpManager hands a status with every reply it calls success for (an unreadable one as
    // 102), so a reply without one is a refusal with no message, unless it mapped onto its
    // model: only a reply read as success is mapped.
    static std::optional<std::string> refusal(const ErrorEntityPtr& status, bool mapped) {
        if (!status) return mapped ? std::nullopt : std::optional<std::string>(std::string());
        if (status->code() == 0) return std::nullopt;
        return status->message().value_or(std::string());
    }

    // A failed request of a page: `show` shows its error only while the page is accepted (an
    // overtaken page's error is about a list no longer shown); whether it ran.
    template <typename Show>
    bool failed(const Ticket& ticket, Show&& show) const {
        if (!accepts(ticket)) return false;
        show();
        return true;
    }

    // HttpManager's success and failure blocks for a page of the list `owner->*pages`, run
    // while the owner lives, as `handling` says.
    template <class Model, class Owner>
    static std::pair<HttpManager::Success, HttpManager::Failure> handle(std::weak_ptr<Owner> owner,
                                                                       PagedReplies Owner::*pages, Ticket ticket,
                                                                       PageHandling<Owner, Model> handling) {
        auto how = std::make_shared<const PageHandling<Owner, Model>>(std::move(handling));
        HttpManager::Success success = [owner, pages, ticket, how](const HTTPRequestOperationPtr&,
                                                                   const std::shared_ptr<NSObject>& model,
                                                                   const ErrorEntityPtr& status) {
            auto me = owner.lock();
            if (!me) return;
            const bool landed = ((*me).*pages).land(
                ticket, status, model,
                [&](const std::string& message) {
                    if (how->refused) how->refused(*me, message);
                },
                [&] {
                    if (how->show) how->show(*me, std::dynamic_pointer_cast<Model>(model), ticket.page);
                });
            if (!landed && how->dropped) how->dropped(*me);
            if (how->settle) how->settle(*me);
        };
        HttpManager::Failure failure = [owner, pages, ticket, how](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            auto me = owner.lock();
            if (!me) return;
            const bool shown = ((*me).*pages).failed(ticket, [&] {
                const auto& show = how->failed ? how->failed : how->refused;
                if (show) show(*me, error ? error->localizedDescription() : std::string());
            });
            if (!shown && how->dropped) how->dropped(*me);
            if (how->settle) how->settle(*me);
        };
        return {std::move(success), std::move(failure)};
    }

private:
    NewestReply generations_;
    long applied_ = 0;
};
