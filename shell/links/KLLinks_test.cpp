// The link table on its own: a slot nobody installed answers nothing and says so once, and the
// table knows which slots are still waiting for their owner.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/foundation/logging/CaptureLogger.h"
#include "shell/links/KLLinks.h"
#include "tests/support/PlatformTest.h"

namespace {

class LinkTableTest : public kelotest::PlatformTest {
protected:
    // The spaces around the slot's name make it match whole, so a slot whose name merely begins
    // with this one isn't counted. The text has to follow the wording in warnUninstalled: if that
    // changes, the checks for 1 fail, but those for 0 still pass.
    static long warningsAbout(const platform::log::CaptureLogger& logs, const std::string& slot) {
        const auto messages = logs.messages();
        return std::count_if(messages.begin(), messages.end(), [&](const platform::log::LogMessage& m) {
            return m.level == platform::log::Level::Warn && m.message.find("link " + slot + " ") != std::string::npos;
        });
    }
};

TEST_F(LinkTableTest, AnUninstalledLinkAnswersNothingAndWarnsOncePerSlot) {
    platform::log::ScopedLogCapture logs;
    EXPECT_EQ(KLLinks::profileScreen({.cid = "D970"}), nullptr);
    // A second call with another cid: the warned flag belongs to the slot, not to the arguments,
    // so the count below stays 1.
    EXPECT_EQ(KLLinks::profileScreen({.cid = "D971"}), nullptr);
    EXPECT_EQ(KLLinks::unreadChatMessages(), 0);
    EXPECT_EQ(KLLinks::chatPeer(nullptr), std::nullopt);
    // The order screen goes through the order entry's slot.
    EXPECT_EQ(KLLinks::orderScreen({.rideId = "8812", .role = 2}), nullptr);

    EXPECT_EQ(warningsAbout(*logs, "profileScreen"), 1);
    EXPECT_EQ(warningsAbout(*logs, "unreadChatMessages"), 1);
    EXPECT_EQ(warningsAbout(*logs, "chatPeer"), 1);
    EXPECT_EQ(warningsAbout(*logs, "orderEntry"), 1);
    EXPECT_EQ(warningsAbout(*logs, "chatScreen"), 0) << "a slot nobody called says nothing";
}

TEST_F(LinkTableTest, AnInstalledLinkAnswersAndLeavesTheWaitingList) {
    const auto before = KLLinks::uninstalled();
    // Compared with the table's own size, so a new slot needs no change here. It stops the test on
    // failure because the later counts assume that nothing was installed.
    ASSERT_EQ(before.size(), KLLinks::table().slots.size()) << "shell's own tests link no owner";
    EXPECT_NE(std::find(before.begin(), before.end(), "unreadChatMessages"), before.end());

    platform::log::ScopedLogCapture logs;
    // 7 differs from the 0 an empty slot returns, so the answer proves that the installed function
    // ran.
    KLLinks::table().unreadChatMessages.install([] { return 7L; });
    EXPECT_TRUE(KLLinks::table().unreadChatMessages.installed());
    EXPECT_EQ(KLLinks::unreadChatMessages(), 7);
    EXPECT_EQ(warningsAbout(*logs, "unreadChatMessages"), 0);

    auto after = KLLinks::uninstalled();
    // One less and no more: installing one slot must not mark others as installed.
    EXPECT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(std::find(after.begin(), after.end(), "unreadChatMessages"), after.end());
}

TEST_F(LinkTableTest, EverySlotHasItsOwnName) {
    std::vector<std::string> names;
    for (const KLLinkSlot* slot : KLLinks::table().slots) names.emplace_back(slot->name());
    // Sorting puts equal names side by side, which adjacent_find needs. The copy keeps the table's
    // order in names for the failure message and the last check.
    auto sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << ::testing::PrintToString(names);
    // Holds while orderEntry is the first slot declared in KLLinkTable.
    EXPECT_EQ(names.front(), "orderEntry");
}

}  // namespace
