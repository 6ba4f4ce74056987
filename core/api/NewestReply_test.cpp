// Replies that cross: only the newest request's reply is applied, and a reply whose owner has
// gone is dropped.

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

}  // namespace
