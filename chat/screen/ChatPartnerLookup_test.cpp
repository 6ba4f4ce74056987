// A partner's details asked once while a request is out, whoever asks; after failures a list's
// showing waits a growing pause and the opened chat does not; the record ends with the session.

#include <gtest/gtest.h>

#include "chat/ChatTest_test.h"
#include "chat/screen/ChatPartnerLookup.h"
#include "platform/foundation/net/URLError.h"

namespace {

constexpr const char* kDetails = "V3/User/getUserSimpleInfo";

const nlohmann::json kZhang{{"userinfo", {{"cid", "C901"}, {"name", "老张"}, {"gender", 2}, {"phone", "13900000900"}, {"logourl", ""}}}};

class ChatPartnerLookupTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
    }
    // An asker that counts its answers and keeps the last name.
    ChatPartnerLookup::Apply counting() {
        return [this](const std::string&, const std::string&, const std::string& name, const std::string&) {
            ++applied;
            lastName = name;
        };
    }
    static std::size_t asked(const std::string& cid = "C901") {
        std::size_t n = 0;
        for (const auto& form : sent(kDetails)) n += form.count("queried_user_cid") && form.at("queried_user_cid") == cid;
        return n;
    }

    int applied = 0;
    std::string lastName;
};

TEST_F(ChatPartnerLookupTest, OneRequestPerPartnerWhileItIsOutWhoeverAsks) {
    auto& held = answer(kDetails, kZhang).hold();
    for (int showing = 0; showing < 40; ++showing) ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
    // The user opens the chat twice meanwhile: no second request, both hear the answer.
    ChatPartnerLookup::lookUp("me", "C901", counting());
    ChatPartnerLookup::lookUp("me", "C901", counting());
    // Another partner is not held up by this one.
    ChatPartnerLookup::lookUpWhenDue("me", "C902", nullptr);
    ui.settle();
    EXPECT_EQ(asked("C901"), 1u);
    EXPECT_EQ(asked("C902"), 1u);
    EXPECT_EQ(applied, 0);

    held.release();
    ui.settle();
    // The first showing's asker and the two chats; the later showings' ones never waited.
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(lastName, "老张");
    // Answered: nothing is out or paused, the next showing asks again.
    ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
    ui.settle();
    EXPECT_EQ(asked("C901"), 2u);
}

// Each failure in a row lengthens the pause before a showing asks again, to a minute from the
// third on; every kind of failure counts.
TEST_F(ChatPartnerLookupTest, AShowingAsksAgainOnlyAfterAPauseThatGrowsToAMinute) {
    EXPECT_EQ(ChatPartnerLookup::pauseAfter(0), 0);
    struct Case {
        const char* failure;
        double pause;  // before the next showing asks
    } cases[] = {{"code", 5}, {"transport", 20}, {"no user", 60}, {"code", 60}, {"transport", 60}};
    int failures = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failure) + " after " + std::to_string(failures) + " failures");
        net().reset();
        net().install();
        const std::string kind = c.failure;
        if (kind == "code") answer(kDetails, {{"code", 1}});
        else if (kind == "no user") answer(kDetails, nlohmann::json::object());
        else net().on("POST", std::string("*") + kDetails + "*").fail(NSURLErrorNotConnectedToInternet);
        // Due: the pause before it has just passed.
        ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
        ui.settle();
        ASSERT_EQ(asked(), 1u);
        ++failures;
        EXPECT_EQ(ChatPartnerLookup::pauseAfter(failures), c.pause);
        advance(c.pause - 0.25);
        ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
        ui.settle();
        EXPECT_EQ(asked(), 1u);
        advance(0.5);
    }
    net().clearLog();
    answer(kDetails, kZhang);
    ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
    ui.settle();
    EXPECT_EQ(asked(), 1u);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(lastName, "老张");
}

// The user who opens the chat does not wait for the list's pause, and the chat's failure counts
// as the list's do.
TEST_F(ChatPartnerLookupTest, TheOpenedChatAsksAtOnceButNeverDoublesTheOneOut) {
    answer(kDetails, {{"code", 1}});
    ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
    ui.settle();
    ASSERT_EQ(asked(), 1u);
    ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
    ui.settle();
    EXPECT_EQ(asked(), 1u);
    ChatPartnerLookup::lookUp("me", "C901", counting());
    ui.settle();
    EXPECT_EQ(asked(), 2u);
    // Two failures in a row: the list waits 20 s.
    advance(19.75);
    ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
    ui.settle();
    EXPECT_EQ(asked(), 2u);

    auto& held = answer(kDetails, kZhang).hold();
    ChatPartnerLookup::lookUp("me", "C901", counting());
    ChatPartnerLookup::lookUp("me", "C901", counting());
    ui.settle();
    EXPECT_EQ(asked(), 3u);
    held.release();
    ui.settle();
    EXPECT_EQ(applied, 2);
}

// The record is the session's: a new session asks at once, and a reply to an earlier session
// applies nothing.
TEST_F(ChatPartnerLookupTest, TheRecordEndsWithTheSession) {
    answer(kDetails, {{"code", 1}});
    ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
    ui.settle();
    ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
    ui.settle();
    ASSERT_EQ(asked(), 1u);

    auto& held = answer(kDetails, kZhang).hold();
    logIn("me");
    ChatPartnerLookup::lookUpWhenDue("me", "C901", counting());
    ui.settle();
    EXPECT_EQ(asked(), 2u);
    logIn("other");
    held.release();
    ui.settle();
    EXPECT_EQ(applied, 0);
    // Nothing of the first session is out in this one.
    answer(kDetails, kZhang);
    ChatPartnerLookup::lookUp("other", "C901", counting());
    ui.settle();
    EXPECT_EQ(asked(), 3u);
    EXPECT_EQ(applied, 1);
}

}  // namespace
