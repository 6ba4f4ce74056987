// The chat's side of the links: the private chat other features open, which chat screen is
// whose, and the recent chats' unread messages the red dots count.

#include <gtest/gtest.h>

#include "chat/ChatTest_test.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/store/KLRecentChat.h"
#include "core/model/RideEntity.h"
#include "shell/links/KLLinks.h"
#include "ui/screens/KLBaseController.h"

namespace {

class ChatLinksTest : public chattest::ChatTest {};

TEST_F(ChatLinksTest, TheChatScreenIsMadeFromEveryFieldOfTheLinkAndKnowsItsPeer) {
    auto ride = alloc<RideEntity>();
    ride->_id = 8812;
    auto screen = KLLinks::chatScreen({.otherCid = "D970",
                                       .otherAvatar = "http://img.test/d970.png",
                                       .otherName = "车主老李",
                                       .otherGender = Value(std::int64_t{2}),
                                       .otherPhone = "13800000002",
                                       .fromOtherUserProfile = true,
                                       .tripId = "t-5",
                                       .fateScore = 88,
                                       .fateUrl = "http://fate.test/5",
                                       .idType = "trip",
                                       .ride = ride,
                                       .tripIdInserted = "8813"});
    auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(screen);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->otherCid(), "D970");
    EXPECT_EQ(chat->otherAvatar(), "http://img.test/d970.png");
    EXPECT_EQ(chat->otherName(), "车主老李");
    EXPECT_EQ(chat->otherGender(), Value(std::int64_t{2}));
    EXPECT_EQ(chat->otherPhone(), "13800000002");
    EXPECT_TRUE(chat->fromOtherUserProfile());
    EXPECT_EQ(chat->tripId(), "t-5");
    EXPECT_EQ(chat->fate_score(), 88);
    EXPECT_EQ(chat->fate_url(), "http://fate.test/5");
    EXPECT_EQ(chat->idType(), "trip");
    EXPECT_EQ(chat->rideEntity(), ride);
    EXPECT_EQ(chat->tripIdInserted(), "8813");

    EXPECT_EQ(KLLinks::chatPeer(screen), "D970");
    auto other = alloc<KLBaseController>();
    other->init();
    EXPECT_EQ(KLLinks::chatPeer(other), std::nullopt);
    EXPECT_EQ(KLLinks::chatPeer(nullptr), std::nullopt);
}

TEST_F(ChatLinksTest, AChatOfOnlyAUserKeepsTheScreensOwnDefaults) {
    auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(KLLinks::chatScreen({.otherCid = "D970"}));
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->idType(), "ride");
    EXPECT_FALSE(chat->fromOtherUserProfile());
    EXPECT_EQ(chat->rideEntity(), nullptr);
}

TEST_F(ChatLinksTest, TheUnreadChatsAreTheRecentChatsOwn) {
    logIn();
    EXPECT_EQ(KLLinks::unreadChatMessages(), 0);
    KLLinks::setLastUnreadChat("我在北门等你", "u1", "乘客小王", "http://img.test/u1.png");
    KLLinks::setLastUnreadChat("还在吗", "u1", "乘客小王", "");
    KLLinks::setLastUnreadChat("到了", "u2", "乘客小张", "");
    auto row = KLRecentChatManager::recentChatWithFriend("u1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->lastUnreadMsg(), "还在吗");
    EXPECT_EQ(KLLinks::unreadChatMessages(), 3);
    EXPECT_EQ(KLLinks::unreadChatMessages(), KLRecentChatManager::unreadChatMessages());

    KLLinks::clearUnreadChats();
    EXPECT_EQ(KLLinks::unreadChatMessages(), 0);
    EXPECT_EQ(row->unreadMsgsCount(), 0);
}

}  // namespace
