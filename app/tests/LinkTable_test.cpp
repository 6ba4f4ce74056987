// The links between features, in the whole app: once the app has started, every slot of the
// link table has its owner's side installed, so no feature's call falls into an empty slot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/storage/NSUserDefaults.h"
#include "shell/links/KLLinks.h"
#include "tests/support/UIDriverTest.h"

namespace {

class LinkTableTest : public kelotest::UIDriverTest {};

TEST_F(LinkTableTest, StartUpInstallsEverySlot) {
    struct Row {
        const char* slot;
        const char* owner;  // the folder whose boot hook installs it
    };
    // One row per slot of KLLinkTable: a slot added there without a row here fails below.
    const std::vector<Row> rows = {
        {"orderEntry", "trip"},
        {"profileScreen", "profile"},
        {"personalHomePage", "profile"},
        {"chatScreen", "chat"},
        {"friendPicker", "social"},
        {"friendRequestForm", "social"},
        {"commuteAddressEditor", "profile"},
        {"payPage", "payment"},
        {"ratingScreen", "ratings"},
        {"costBreakdown", "payment"},
        {"complaintForm", "ratings"},
        {"customerService", "profile"},
        {"messageEditor", "booking"},
        {"rideReview", "ratings"},
        {"chatPeer", "chat"},
        {"unreadChatMessages", "chat"},
        {"setLastUnreadChat", "chat"},
        {"clearUnreadChats", "chat"},
    };

    NSUserDefaults::standardUserDefaults()->setObject(Value("4.4.0"), "WELCOME_VERSION");
    ASSERT_TRUE(launch("KLApplication", "AppDelegate"));
    ui.runUntilIdle();

    std::vector<std::string> expected;
    for (const Row& row : rows) expected.emplace_back(row.slot);
    std::vector<std::string> slots;
    for (const KLLinkSlot* slot : KLLinks::table().slots) slots.emplace_back(slot->name());
    EXPECT_EQ(slots, expected) << "the rows above name the table's slots, in its order";

    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        bool found = false;
        for (const KLLinkSlot* slot : KLLinks::table().slots) {
            if (slot->name() != std::string(row.slot)) continue;
            found = true;
            EXPECT_TRUE(slot->installed()) << row.owner << " installs " << row.slot << " at start-up";
        }
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(KLLinks::uninstalled().empty()) << ::testing::PrintToString(KLLinks::uninstalled());
}

}  // namespace
