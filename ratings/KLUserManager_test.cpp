// The blacklist sync: the listed users become blocked records of the user who asked.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/store/KLRealmObject.h"
#include "core/store/KLRealmService.h"
#include "platform/foundation/values/NSDate.h"
#include "ratings/KLUserManager.h"
#include "shell/session/KLAuth.h"
#include "tests/support/NetworkTest.h"

namespace {

class BlacklistSyncTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        KLHttpClient::setHostRecord("127.0.0.1:9", NSDate::date().timeIntervalSince1970() + 86400);
    }
    static std::vector<std::string> blocked() {
        std::vector<std::string> cids;
        for (const auto& object : KLRealmService::userService()->objectsWhere("cid != ''", "cid", true, "KLRealmBlackUser")) {
            if (auto user = std::dynamic_pointer_cast<KLRealmBlackUser>(object)) cids.push_back(user->cid());
        }
        std::sort(cids.begin(), cids.end());
        return cids;
    }
};

TEST_F(BlacklistSyncTest, ListedUsersAreMarkedBlocked) {
    // Logged out: nothing is asked.
    KLUserManager::syncBlacklist();
    runUntilIdle();
    EXPECT_TRUE(scripted().requestLog().empty());

    KLAuth::saveSession("1001", "tok-1001");
    scripted().on("POST", "*User/getBlackList*").times(1).reply(
        200, R"({"code":0,"blackList":[{"user_cid":"2002","name":"甲"},{"cid":"3003"},{"name":"无号"},7]})");
    KLUserManager::syncBlacklist();
    ASSERT_TRUE(runUntil([] { return blocked().size() == 2; }));
    EXPECT_EQ(blocked(), (std::vector<std::string>{"2002", "3003"}));
    ASSERT_EQ(scripted().requestLog().size(), 1u);
    EXPECT_NE(scripted().requestLog()[0].bodyString().find("user_cid=1001"), std::string::npos);

    // A failed answer changes nothing.
    scripted().on("POST", "*User/getBlackList*").times(1).reply(200, R"({"code":1,"blackList":[{"user_cid":"4004"}]})");
    KLUserManager::syncBlacklist();
    ASSERT_TRUE(runUntil([] { return platform::ScriptedTransport::shared()->requestLog().size() == 2; }));
    runUntilIdle();
    EXPECT_EQ(blocked(), (std::vector<std::string>{"2002", "3003"}));
}

}  // namespace
