// The "session.logout" driver command: the app's own logout for scripts.

#include <gtest/gtest.h>

#include "core/session/KLAuth.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/host/DriverHooks.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/PlatformTest.h"

namespace {

class KLAuthHooksTest : public kelotest::PlatformTest {};

// The output can name the cid because the command reads it before it logs out.
TEST_F(KLAuthHooksTest, LogoutEndsTheStoredSessionAndPostsTheChange) {
    KLAuth::saveSession("1001", "0a1b2c3d");
    // Created after the save, so that the save's own notification is not counted and the single
    // one expected below is the logout's.
    kelotest::NotificationRecorder changes(kAuthStateChangedNotification);
    auto result = platform::runDriverCommand("session.logout", {});
    ASSERT_FALSE(result.error) << result.error->localizedDescription();
    EXPECT_EQ(result.output, "logged out 1001");
    EXPECT_FALSE(KLAuth::isLoggedIn());
    ASSERT_EQ(changes.count(), 1u);
    EXPECT_TRUE(changes.last()->userInfo().empty());
    // Gone from the device too: a relaunch starts logged out.
    NSUserDefaults::standardUserDefaults()->synchronize();
    // Drops what is held in memory, so the next query has to go back to the stored defaults; a
    // session cleared only in memory would show up again here.
    platform::resetAllSingletons();
    EXPECT_FALSE(KLAuth::isLoggedIn());
}

TEST_F(KLAuthHooksTest, NoSessionOrAnArgumentIsAFailureThatChangesNothing) {
    kelotest::NotificationRecorder changes(kAuthStateChangedNotification);
    auto none = platform::runDriverCommand("session.logout", {});
    ASSERT_TRUE(none.error);
    EXPECT_FALSE(none.pending);
    EXPECT_EQ(none.error->localizedDescription(), "nobody is logged in");

    KLAuth::saveSession("1001", "0a1b2c3d");
    // Forgets the notification of the save, so the final count of zero speaks for the refused
    // command alone.
    changes.clear();
    // With a session stored, the argument is the one reason left for the command to fail.
    auto extra = platform::runDriverCommand("session.logout", {"now"});
    ASSERT_TRUE(extra.error);
    EXPECT_EQ(extra.error->localizedDescription(), "usage: session.logout");
    EXPECT_TRUE(KLAuth::isLoggedIn());
    EXPECT_EQ(changes.count(), 0u);
}

}  // namespace
