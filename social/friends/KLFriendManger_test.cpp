// The friend-list sync: nothing while logged out, the stamp it sends, when the local list is
// replaced, and what a failure leaves.

#include <gtest/gtest.h>

#include "core/api/ApiTestFixture_test.h"
#include "shell/session/KLAuth.h"
#include "social/friends/KLFriendManger.h"
#include "tests/support/NotificationRecorder.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

class KLFriendMangerTest : public kelotest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        peer.answer("/V3/User/userInfoGet", 200, R"({"code":1})");
        peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{}})");
    }
    // One sync, with the reply the peer gives; the form it sent.
    ValueDictionary sync(const std::string& reply) {
        peer.answer("/V3/User/getFriends", 200, reply);
        const std::size_t before = peer.requestsTo("/V3/User/getFriends").size();
        KLFriendManger::getServerMyFriendsListToLocal();
        EXPECT_TRUE(waitFor([&] { return peer.requestsTo("/V3/User/getFriends").size() > before; }));
        EXPECT_TRUE(kelotest::runUntilLoadsLanded());
        return form(peer.requestsTo("/V3/User/getFriends").back());
    }
};

TEST_F(KLFriendMangerTest, TheLocalListFollowsTheServersStamp) {
    KLFriendManger::getServerMyFriendsListToLocal();
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_TRUE(peer.requestsTo("/V3/User/getFriends").empty());  // logged out

    KLAuth::saveSession("C50", "tk-50");
    kelotest::NotificationRecorder changes(kLocalFriendListChangeNotification);
    // No friends at hand: the whole list is asked for.
    auto sent = sync(R"({"code":0,"timestamp":"T2","friends":[{"cid":"C51","name":"王五"},{"cid":"C52"}]})");
    EXPECT_EQ(sent["user_cid"].stringValue(), "C50");
    EXPECT_EQ(sent["timestamp"].stringValue(), "1");
    EXPECT_EQ(KLFriendManger::getLocalMyFriendsList().size(), 2u);
    EXPECT_EQ(KLFriendManger::localTimestamp(), "T2");
    EXPECT_EQ(changes.count(), 1u);
    // A friend by cid: the local record, or none.
    ASSERT_TRUE(KLFriendManger::friendInfoWithCid("C51"));
    EXPECT_EQ((*KLFriendManger::friendInfoWithCid("C51"))["name"], Value("王五"));
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid("C59"));
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid(""));
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid(std::nullopt));

    struct Row {
        const char* name;
        std::string reply;
        std::size_t friends;
        const char* stamp;
    };
    const Row rows[] = {
        {"the same stamp", R"({"code":0,"timestamp":"T2","friends":[]})", 2, "T2"},
        {"no stamp", R"({"code":0,"friends":[]})", 2, "T2"},
        {"an empty stamp", R"({"code":0,"timestamp":"","friends":[]})", 2, "T2"},
        {"a refusal", R"({"code":216,"timestamp":"T9","friends":[]})", 2, "T2"},
        {"a newer list", R"({"code":0,"timestamp":"T3","friends":[{"cid":"C53"}],"message":"好友已更新"})", 1, "T3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sent = sync(row.reply);
        EXPECT_EQ(KLFriendManger::getLocalMyFriendsList().size(), row.friends);
        EXPECT_EQ(KLFriendManger::localTimestamp(), row.stamp);
    }
    EXPECT_EQ(sent["timestamp"].stringValue(), "T2");
    EXPECT_EQ(changes.count(), 2u);
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "好友已更新");

    // Another user's list is their own.
    KLAuth::saveSession("C60", "tk-60");
    EXPECT_TRUE(KLFriendManger::getLocalMyFriendsList().empty());
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid("C53"));
}

}  // namespace
