// The chat list's heights per message: measured once, again only when the tag comes or goes,
// and never handed to another message that takes a forgotten one's address.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chat/ChatTest_test.h"
#include "chat/screen/ChatRowHeights.h"
#include "chat/store/MessageInfoEntity.h"

namespace {

// Gives the cache a fake measure that logs its calls, so a test can tell a kept height from a
// fresh measurement.
class ChatRowHeightsTest : public chattest::ChatTest {
protected:
    // A moment on one fixed day, as createTime text.
    static std::string ms(int hour, int minute, double second = 0) {
        return CoreDataManager_Chat::millisecondsText(kelotest::wallClock(2016, 7, 27, hour, minute, second).timeIntervalSince1970());
    }
    static std::shared_ptr<MessageInfoEntity> message(const std::string& createTime, const std::string& content) {
        auto m = std::make_shared<MessageInfoEntity>();
        m->createTime = createTime;
        m->content = content;
        return m;
    }
    // A row is 100 high with a tag, 50 without; each measure is recorded.
    ChatRowHeights heights{[this](const MessageInfoEntity& m, bool tagged) {
        measured.push_back(m.content + (tagged ? "+tag" : ""));
        return tagged ? CGFloat(100) : CGFloat(50);
    }};
    // The lambda above only captures this; it reaches the vector when a height is asked, after
    // both members are constructed.
    std::vector<std::string> measured;
};

TEST_F(ChatRowHeightsTest, MeasuredOnceAndAgainOnlyWhenTheTagComesOrGoes) {
    auto a = message(ms(9, 0), "a");
    auto b = message(ms(9, 0, 30), "b");
    const std::optional<std::string> none;
    struct Step {
        const char* name;
        std::shared_ptr<MessageInfoEntity> message;
        std::optional<std::string> previous;
        CGFloat height;
        std::vector<std::string> measuredSoFar;
    };
    // The steps share one cache and run in order, so each measuredSoFar is the whole log up to
    // that step, and a step that repeats the list before it expects no measurement.
    const std::vector<Step> steps = {
        {"first row: tagged", a, none, 100, {"a+tag"}},
        {"asked again", a, none, 100, {"a+tag"}},
        {"same minute as the one before", b, a->createTime, 50, {"a+tag", "b"}},
        {"a new neighbour in the same minute keeps the height", b, ms(9, 0, 10), 50, {"a+tag", "b"}},
        {"a neighbour a minute earlier brings the tag", b, ms(8, 59), 100, {"a+tag", "b", "b+tag"}},
        {"first row now: still tagged, not measured", b, none, 100, {"a+tag", "b", "b+tag"}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(heights.height(step.message, step.previous), step.height) << step.name;
        // Asked with the same neighbour right after height, so the entry is current; the log check
        // below covers this call too.
        EXPECT_EQ(heights.tagged(step.message, step.previous), step.height == 100) << step.name;
        EXPECT_EQ(measured, step.measuredSoFar) << step.name;
    }
    // Six heights asked, three measured: a tagged, b untagged, b tagged. The change of b's tag
    // reuses its entry, hence two entries.
    EXPECT_EQ(heights.measurements(), 3u);
    EXPECT_EQ(heights.size(), 2u);
}

TEST_F(ChatRowHeightsTest, AForgottenOrDeadMessageIsNeverAnsweredForAnother) {
    auto a = message(ms(9, 0), "a");
    EXPECT_EQ(heights.height(a, std::nullopt), 100);
    heights.forget(a.get());
    EXPECT_EQ(heights.size(), 0u);
    // Measured afresh: one second from its neighbour it gets no tag, so 50 instead of the earlier
    // 100.
    EXPECT_EQ(heights.height(a, ms(9, 0, 1)), 50);
    // A message that dies without being forgotten: whoever takes its address is measured.
    const MessageInfoEntity* address = a.get();
    a.reset();
    std::shared_ptr<MessageInfoEntity> next;
    std::vector<std::shared_ptr<MessageInfoEntity>> tries;
    for (int i = 0; i < 64 && !next; ++i) {
        auto m = message(ms(9, 0, 2), "c");
        if (m.get() == address) next = m;
        // Kept alive so that the next try cannot be given the same block again.
        tries.push_back(m);
    }
    if (next) {
        EXPECT_EQ(heights.height(next, ms(9, 0, 1)), 50);
        EXPECT_EQ(measured.back(), "c");
    }
    // Null returns 0 before an entry is made or anything is measured.
    EXPECT_EQ(heights.height(nullptr, std::nullopt), 0);
}

}  // namespace
