// A form's typed text kept across the app's end: as the app leaves the foreground, on asking,
// per user, and dropped on purpose.

#include "ui/screens/KLTypedTextKeeper.h"

#include <gtest/gtest.h>

#include "core/session/KLAuth.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/UIDriverTest.h"

namespace {

class TypedTextKeeperTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        KLAuth::saveSession("me", "token-me");
    }
    std::string typed;
};

TEST_F(TypedTextKeeperTest, TheTextIsKeptAsTheAppLeavesTheForegroundAndReadBackByTheNextForm) {
    auto keeper = KLTypedTextKeeper::keeperWithKey("Form_7_Draft", [this] { return typed; });
    EXPECT_EQ(keeper->keptText(), std::nullopt);
    typed = "司机很准时";
    EXPECT_EQ(keeper->keptText(), std::nullopt) << "nothing is written while the user types";
    ui.background();
    EXPECT_EQ(keeper->keptText(), "司机很准时");
    ui.foreground();

    // The app ended there: the form of the next run reads it back.
    keeper.reset();
    auto next = KLTypedTextKeeper::keeperWithKey("Form_7_Draft", [] { return std::string(); });
    EXPECT_EQ(next->keptText(), "司机很准时");
    // Another user, another cache.
    KLAuth::saveSession("other", "token-other");
    EXPECT_EQ(next->keptText(), std::nullopt);
    KLAuth::saveSession("me", "token-me");

    // An interruption keeps it too; an emptied form keeps nothing; drop forgets it.
    typed = "改了一下";
    auto again = KLTypedTextKeeper::keeperWithKey("Form_7_Draft", [this] { return typed; });
    UIApplication::sharedApplication()->becomeActive();
    UIApplication::sharedApplication()->resignActive();
    EXPECT_EQ(again->keptText(), "改了一下");
    UIApplication::sharedApplication()->becomeActive();
    typed.clear();
    EXPECT_TRUE(again->keep());
    EXPECT_EQ(again->keptText(), std::nullopt);
    typed = "再写";
    EXPECT_TRUE(again->keep());
    again->drop();
    EXPECT_EQ(again->keptText(), std::nullopt);

    // A keeper that is gone watches no more.
    typed = "不再保存";
    again.reset();
    next.reset();
    ui.background();
    EXPECT_EQ(KLTypedTextKeeper::keeperWithKey("Form_7_Draft", nullptr)->keptText(), std::nullopt);
}

}  // namespace
