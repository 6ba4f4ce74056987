// Replies that cross: only the newest request's reply is applied, a paged list applies each
// page once and in order, and a reply whose owner has gone is dropped.

#include "core/api/NewestReply.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(NewestReplyTest, OnlyTheNewestRequestsReplyIsApplied) {
    std::vector<std::string> applied;
    auto replies = std::make_unique<NewestReply>();
    auto completion = [&](const std::string& reply) { applied.push_back(reply); };
    std::function<void(const std::string&)> older = replies->newestOnly(completion);
    std::function<void(const std::string&)> newer = replies->newestOnly(completion);
    // The newer lands first; the older, read before it, lands after it and is dropped.
    newer("newer");
    older("older");
    EXPECT_EQ(applied, std::vector<std::string>{"newer"});

    // A reply lands as long as no later request was begun.
    std::function<void(const std::string&)> alone = replies->newestOnly(completion);
    alone("alone");
    alone("again");  // a completion called twice still belongs to the newest request
    EXPECT_EQ(applied, (std::vector<std::string>{"newer", "alone", "again"}));

    // forget() makes the one on its way stale; a ticket taken by hand is checked the same way.
    const NewestReply::Ticket ticket = replies->next();
    EXPECT_TRUE(replies->isNewest(ticket));
    EXPECT_EQ(replies->newest(), ticket);
    std::function<void(const std::string&)> forgotten = replies->ifNewest(ticket, completion);
    replies->forget();
    EXPECT_FALSE(replies->isNewest(ticket));
    forgotten("forgotten");

    // The owner gone: its replies are dropped.
    std::function<void(const std::string&)> orphan = replies->newestOnly(completion);
    replies.reset();
    orphan("orphan");
    EXPECT_EQ(applied, (std::vector<std::string>{"newer", "alone", "again"}));
}

TEST(NewestReplyTest, APagedListAppliesEachPageOnceAfterTheOneBefore) {
    PagedReplies pages;
    std::vector<PagedReplies::Ticket> asked;
    auto ask = [&](long page) { asked.push_back(pages.next(page)); };
    auto land = [&](std::size_t index) {
        const bool ok = pages.accepts(asked[index]);
        if (ok) pages.applied(asked[index]);
        return ok;
    };
    ask(1);  // 0
    ask(1);  // 1: a reload while the first is on its way
    EXPECT_TRUE(land(1));
    EXPECT_FALSE(land(0)) << "the older reload lands last";
    ask(2);  // 2
    ask(2);  // 3: the same page asked twice
    EXPECT_TRUE(land(3));
    EXPECT_FALSE(land(2)) << "a page lands once";
    EXPECT_EQ(pages.appliedPage(), 2);
    ask(4);  // 4: a page that skips one
    EXPECT_FALSE(land(4));
    ask(3);  // 5
    ask(1);  // 6: a reload overtakes the next page
    EXPECT_FALSE(land(5));
    EXPECT_TRUE(land(6));
    EXPECT_EQ(pages.appliedPage(), 1);
    ask(2);  // 7
    EXPECT_TRUE(pages.isNewestGeneration(asked[7]));
    EXPECT_FALSE(pages.isNewestGeneration(asked[5]));
    pages.forget();
    EXPECT_FALSE(land(7));
    EXPECT_FALSE(pages.isNewestGeneration(asked[7]));
}

// A paged list's reply: dropped when overtaken, refused as the server said, or landed and shown.
TEST(NewestReplyTest, APageLandsBeforeItIsShownAndARefusalOrAnOvertakenPageShowsNothing) {
    PagedReplies pages;
    std::vector<std::string> seen;
    auto take = [&](const PagedReplies::Ticket& ticket, std::optional<std::string> refusal) {
        return pages.land(ticket, refusal, [&](const std::string& message) { seen.push_back("refused " + message); },
                          [&] { seen.push_back("shown " + std::to_string(pages.appliedPage())); });
    };
    const auto first = pages.next(1);
    EXPECT_TRUE(take(first, "稍后再试"));
    EXPECT_EQ(pages.appliedPage(), 0) << "a refused page does not land";
    EXPECT_TRUE(take(first, std::nullopt));
    const auto skipping = pages.next(3);
    EXPECT_FALSE(take(skipping, std::nullopt));
    const auto second = pages.next(2);
    pages.next(1);  // a reload overtakes it
    EXPECT_FALSE(take(second, "稍后再试"));
    EXPECT_EQ(seen, (std::vector<std::string>{"refused 稍后再试", "shown 1"}));
    EXPECT_EQ(pages.appliedPage(), 1);
}

}  // namespace
