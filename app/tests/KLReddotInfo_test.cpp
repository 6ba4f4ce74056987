// The badge model: every dot and count with what turns it on and off, the wallet and profile
// dots from the user record, chat pushes into the recent chats, private notices into the
// database, the messages tab's sum, and what a logout clears and keeps.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "chat/store/KLRecentChat.h"
#include "core/api/KLHttpClient.h"
#include "core/model/KLRealmMessage.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/store/KLLocalCache.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "app/start/KLRootTabController.h"
#include "shell/session/KLFriendManger.h"
#include "shell/session/KLReddotInfo.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"

namespace {

// Wednesday 2016-07-27 16:41:05 in Shanghai.
constexpr double kReddotNow = 1469608865.0;

class ReddotCounter : public NSObject {
public:
    void updated() { ++count; }
    int count = 0;
};

class ReddotInfoTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        platform::VirtualClock::setWallTime(kReddotNow);
        KLHttpClient::setHostRecord(peer.hostAndPort(), kReddotNow + 1e8);
        peer.answer("/V3/User/userInfoGet", 200, R"({"code":1})");
        peer.answer("/V3/User/getUserHomeInfo", 200, R"({"code":0,"info":{}})");
        peer.answer("/V3/User/getFriends", 200, R"({"code":1})");
        peer.answer("/V3/Menu/getSysEventList", 200, R"({"code":0,"list":[]})");
    }
    void TearDown() override {
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    // Logs a user in with a record (a complete profile unless told otherwise).
    void logIn(const std::string& cid, const char* extra = "{}") {
        KLAuth::saveSession(cid, "tk-" + cid);
        Json record = {{"cid", cid},
                       {"name", "张三"},
                       {"gender", 1},
                       {"personality",
                        {{"ageSection", "80后"}, {"appearArea", "海淀"}, {"homeTown", "北京"}, {"profession", "IT"},
                         {"stylishes", Json::array({"安静"})}}}};
        const Json extras = Json::parse(extra);
        for (const auto& [key, value] : extras.items()) record[key] = value;
        KLUser::currentUser()->refreshWithEntities(*Value::fromJson(record).dictionary());
    }
    // Counts the model's "update" events from now on.
    std::shared_ptr<ReddotCounter> counter() {
        auto c = alloc<ReddotCounter>();
        KLReddotInfo::shareInfo()->on(kReddotUpdateEvent, c, SEL("updated", &ReddotCounter::updated));
        return c;
    }
    static ValueDictionary push(const char* json) { return *Value::fromJson(Json::parse(json)).dictionary(); }

    kelotest::ScriptedPeer peer;
};

TEST_F(ReddotInfoTest, AFreshInstallWithACompleteProfile) {
    logIn("C1");
    auto info = KLReddotInfo::shareInfo();
    EXPECT_TRUE(info->userPoints());
    EXPECT_TRUE(info->invited());
    EXPECT_TRUE(info->showPostList());
    EXPECT_TRUE(info->showMaterialEdit());
    EXPECT_FALSE(info->userWallet());
    EXPECT_FALSE(info->userProfile());
    EXPECT_TRUE(info->sideMenu()) << "points";
    EXPECT_FALSE(info->hasMessage());
}

// Each dot or count: what turns it on, what turns it off, and whether that told the listeners.
TEST_F(ReddotInfoTest, TheDotTable) {
    logIn("C1");
    auto info = KLReddotInfo::shareInfo();
    const ValueDictionary notice = push(R"({"title":"t","content":"c"})");
    struct Row {
        const char* dot;
        std::function<void()> on;
        std::function<bool()> read;
        std::function<void()> off;
    };
    const Row rows[] = {
        {"system notices", [&] { info->setSystemMessage(notice); }, [&] { return !info->systemMessage().empty(); },
         [&] { info->cleanSystemMessage(); }},
        {"activity notices", [&] { info->setActivityMessage(notice); }, [&] { return !info->activityMessage().empty(); },
         [&] { info->cleanActivityMessage(); }},
        {"private notices", [&] { info->setPrivateMessage(notice); }, [&] { return !info->privateMessage().empty(); },
         [&] { info->cleanPrivateMessage(); }},
        {"friend requests", [&] { info->setFriendAddCount(info->getFriendAddCount() + 1); },
         [&] { return info->getFriendAddCount() > 0; }, [&] { info->setFriendAddCount(0); }},
        {"unread chats", [&] { info->setChatMessage(push(R"({"content":"在吗","extras":{"sender":"C9"}})")); },
         [&] { return info->unreadChatMessagesCount() > 0; },
         [&] {
             info->cleanAllUnreadChatMessages();
             info->emit(kReddotUpdateEvent);
         }},
        {"reviews as passenger", [&] { info->setDriverComments(true); }, [&] { return info->driverComments(); },
         [&] { info->setDriverComments(false); }},
        {"reviews as driver", [&] { info->setPassengerComments(true); }, [&] { return info->passengerComments(); },
         [&] { info->setPassengerComments(false); }},
        {"wallet", [&] { info->setUserWallet(true); }, [&] { return info->userWallet(); }, [&] { info->setUserWallet(false); }},
        {"profile", [&] { info->setUserProfile(true); }, [&] { return info->userProfile(); }, [&] { info->setUserProfile(false); }},
        {"points", [&] { info->setUserPoints(true); }, [&] { return info->userPoints(); }, [&] { info->setUserPoints(false); }},
        {"invitation", [&] { info->setInvited(true); }, [&] { return info->invited(); }, [&] { info->setInvited(false); }},
        {"post list", [&] { info->setShowPostList(true); }, [&] { return info->showPostList(); },
         [&] { info->setShowPostList(false); }},
        {"profile material", [&] { info->setMaterialEdit(true); }, [&] { return info->showMaterialEdit(); },
         [&] { info->setMaterialEdit(false); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dot);
        auto c = counter();
        row.on();
        EXPECT_TRUE(row.read());
        EXPECT_EQ(c->count, 1);
        row.off();
        EXPECT_FALSE(row.read());
        EXPECT_EQ(c->count, 2);
        info->unloadHandler(c);
    }
    EXPECT_FALSE(info->hasMessage());
    EXPECT_FALSE(info->userComments());

    // The friend count tells only of a change; the other setters tell every time.
    auto c = counter();
    info->setFriendAddCount(0);
    EXPECT_EQ(c->count, 0);
    info->setDriverComments(false);
    info->setInvited(false);
    EXPECT_EQ(c->count, 2);

    // The device-wide dots are the same for the next user; the material dot is per user.
    logIn("C2");
    EXPECT_FALSE(info->invited());
    EXPECT_FALSE(info->userPoints());
    EXPECT_TRUE(info->showMaterialEdit());
}

TEST_F(ReddotInfoTest, TheWalletStaysOffForTheDayItWasLookedAt) {
    logIn("C1", R"({"payaccount_info":{"todayIncome":12.5}})");
    auto info = KLReddotInfo::shareInfo();
    EXPECT_TRUE(info->userWallet());
    EXPECT_TRUE(info->sideMenu());
    info->setUserWallet(false);
    KLUser::currentUser()->reloadInfo();
    EXPECT_FALSE(info->userWallet()) << "the same day";
    EXPECT_DOUBLE_EQ(platform::doubleValue(info->reddotRecord(), "income"), kReddotNow);

    // 16:41 to the next midnight and one second more.
    platform::VirtualClock::setWallTime(kReddotNow + 7 * 3600 + 18 * 60 + 54);
    KLUser::currentUser()->reloadInfo();
    EXPECT_FALSE(info->userWallet()) << "23:59:59";
    platform::VirtualClock::setWallTime(kReddotNow + 7 * 3600 + 18 * 60 + 55);
    KLUser::currentUser()->reloadInfo();
    EXPECT_TRUE(info->userWallet()) << "00:00:00 the next day";

    // No income, an empty or a zero income, or one that is no amount: no dot.
    for (const char* account : {R"({"payaccount_info":{"todayIncome":0}})", R"({"payaccount_info":{"todayIncome":""}})",
                                R"({"payaccount_info":{}})", R"({"payaccount_info":{"todayIncome":"Infinity"}})",
                                R"({"payaccount_info":{"todayIncome":1e308}})", R"({"payaccount_info":{"todayIncome":"-0"}})",
                                R"({"payaccount_info":{"todayIncome":"12abc"}})"}) {
        SCOPED_TRACE(account);
        logIn("C3", account);
        EXPECT_FALSE(info->userWallet());
    }

    // Logged out, clearing the dot stores nothing.
    KLAuth::logoutCompletion(nullptr);
    info->setUserWallet(false);
    EXPECT_FALSE(KLLocalCache::defaultCache()->cacheForKey("C3_reddot"));
}

TEST_F(ReddotInfoTest, TheProfileDotAndItsMarks) {
    logIn("C1", R"({"personality":{"ageSection":"80后","appearArea":"","homeTown":"北京","profession":"IT","stylishes":null}})");
    auto info = KLReddotInfo::shareInfo();
    EXPECT_TRUE(info->userProfile());
    EXPECT_TRUE(info->redForPersonlity("appearArea"));
    EXPECT_TRUE(info->redForPersonlity("stylishes"));
    EXPECT_FALSE(info->redForPersonlity("homeTown"));

    // One mark turns the dot off at once; the next update finds the other field again.
    info->markPersonlity("appearArea");
    EXPECT_FALSE(info->userProfile());
    EXPECT_FALSE(info->redForPersonlity("appearArea"));
    KLUser::currentUser()->reloadInfo();
    EXPECT_TRUE(info->userProfile());
    info->markPersonlity("stylishes");
    KLUser::currentUser()->reloadInfo();
    EXPECT_FALSE(info->userProfile());

    // The record is the user's, written pretty under "C1_reddot" of the default file cache.
    auto stored = KLLocalCache::defaultCache()->cacheForKey("C1_reddot");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->string(), platform::jsonPrettyString(Json{{"personality", {{"appearArea", 1}, {"stylishes", 1}}}}));
    // A cid that looks like a path still names a file inside the cache (by its key's MD5).
    EXPECT_EQ(KLLocalCache::fileNameForKey("../x_reddot").find('/'), std::string::npos);

    // An unreadable record counts as empty and is written whole again.
    KLLocalCache::defaultCache()->cache(NSData::fromString("{not json"), "C1_reddot");
    KLUser::currentUser()->reloadInfo();
    EXPECT_TRUE(info->userProfile());
    info->markPersonlity("appearArea");
    EXPECT_EQ(platform::parseJson(*KLLocalCache::defaultCache()->cacheForKey("C1_reddot")), (Json{{"personality", {{"appearArea", 1}}}}));

    // Logged out: no dot, no marks.
    KLAuth::logoutCompletion(nullptr);
    EXPECT_FALSE(info->userProfile());
    EXPECT_FALSE(info->redForPersonlity("profession"));
    info->markPersonlity("profession");
    EXPECT_FALSE(KLLocalCache::defaultCache()->cacheForKey("_reddot"));
}

TEST_F(ReddotInfoTest, ChatPushesGoToTheSendersRecentChat) {
    logIn("C1");
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(1)}, {"cid", "C7"}, {"name", "王五"}, {"logourl", "http://a/7.png"}, {"isMyFriend", std::int64_t(1)}});
    auto info = KLReddotInfo::shareInfo();
    struct Row {
        const char* payload;
        bool told;
        const char* cid;
        const char* name;
        const char* text;
        const char* avatar;
        int unread;
    };
    const Row rows[] = {
        {R"({"content":"李四：明早七点走吗","extras":{"sender":"C8"}})", true, "C8", "李四", "明早七点走吗", "", 1},
        {R"({"content":"好的：到了说","extras":{"sender":"C7"}})", true, "C7", "好的", "到了说", "http://a/7.png", 1},
        {R"({"content":"到了","extras":{"sender":"C7"}})", true, "C7", "好的", "到了", "http://a/7.png", 2},
        {R"({"content":"新朋友","extras":{"sender":9}})", true, "9", "", "新朋友", "", 1},
        // The name and the text are two fields: an override in the name ends with the name.
        {R"({"content":"乘客\u202e：gnp.exe","extras":{"sender":"C6"}})", true, "C6", "乘客\u202e\u202c", "gnp.exe", "", 1},
        {R"({"content":"没有附加信息"})", false, nullptr, nullptr, nullptr, nullptr, 0},
        {R"({"content":"","extras":{"sender":"C8"}})", false, "C8", "李四", "明早七点走吗", "", 1},
        {R"({"extras":{"sender":"C8"}})", false, "C8", "李四", "明早七点走吗", "", 1},
        {R"({"content":"无人","extras":{"sender":""}})", false, nullptr, nullptr, nullptr, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.payload);
        auto c = counter();
        info->setChatMessage(push(row.payload));
        EXPECT_EQ(c->count, row.told ? 1 : 0);
        info->unloadHandler(c);
        if (!row.cid) continue;
        auto chat = KLRecentChatManager::recentChatWithFriend(row.cid);
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->friendNickName(), row.name);
        EXPECT_EQ(chat->lastUnreadMsg(), row.text);
        EXPECT_EQ(chat->messageForReading(), row.text);
        EXPECT_EQ(chat->friendAvatarUrl(), row.avatar);
        EXPECT_EQ(chat->unreadMsgsCount(), row.unread);
        EXPECT_EQ(chat->keyPath(), std::string("C1_") + row.cid);
    }
    EXPECT_EQ(info->unreadChatMessagesCount(), 5);
    EXPECT_TRUE(info->hasMessage());

    // Deleting a chat tells the listeners once the row is gone; clearing keeps the rows.
    auto c = counter();
    KLRecentChatManager::deleteRecentChat(KLRecentChatManager::recentChatWithFriend("9"));
    EXPECT_EQ(c->count, 1);
    EXPECT_FALSE(KLRecentChatManager::recentChatWithFriend("9"));
    EXPECT_EQ(info->unreadChatMessagesCount(), 4);
    info->cleanAllUnreadChatMessages();
    EXPECT_EQ(c->count, 1) << "clearing tells nobody";
    EXPECT_EQ(info->unreadChatMessagesCount(), 0);
    EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("C7")->lastUnreadMsg(), "");

    // Logged out the count is 0 and a push changes nothing.
    KLAuth::logoutCompletion(nullptr);
    EXPECT_EQ(info->unreadChatMessagesCount(), 0);
    KLRecentChatManager::setLastUnreadMsg("x", "C8", "", "");
    logIn("C1");
    EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("C8")->unreadMsgsCount(), 0);
}

TEST_F(ReddotInfoTest, APrivateNoticeIsKeptInTheUsersDatabase) {
    logIn("C1");
    auto info = KLReddotInfo::shareInfo();
    info->setPrivateMessage(push(R"({"title":"退款通知","content":"已退款","extras":{"url":"http://a/r","m":"http://a/i.png"}})"));
    platform::VirtualClock::setWallTime(kReddotNow + 60);
    info->setPrivateMessage(push(R"({"content":"无标题"})"));
    auto notices = KLRealmObject::obejcts<KLRealmMessage>(0, 0);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0]->ID(), 2);
    EXPECT_EQ(notices[0]->title(), "");
    EXPECT_EQ(notices[0]->content(), "无标题");
    EXPECT_EQ(notices[0]->link(), "");
    EXPECT_EQ(notices[0]->iconURL(), "");
    EXPECT_DOUBLE_EQ(notices[0]->date().timeIntervalSince1970(), kReddotNow + 60);
    EXPECT_EQ(notices[1]->title(), "退款通知");
    EXPECT_EQ(notices[1]->content(), "已退款");
    EXPECT_EQ(notices[1]->link(), "http://a/r");
    EXPECT_EQ(notices[1]->iconURL(), "http://a/i.png");
    EXPECT_EQ(info->privateMessage().size(), 2u);
    EXPECT_EQ(*info->privateMessage()[0]["content"].string(), "无标题") << "newest first";
}

TEST_F(ReddotInfoTest, TheMessagesTabShowsTheSumUpTo99) {
    logIn("C1");
    auto info = KLReddotInfo::shareInfo();
    auto navigation = kelotest::makePlainNavigation();
    auto tabs = KLRootTabController::make();
    navigation->setViewControllers({tabs}, false);
    window->setRootViewController(navigation);
    ui.settle();
    auto messages = tabs->viewControllers()[3]->tabBarItem();
    EXPECT_EQ(messages->badgeValue(), std::nullopt);
    info->setSystemMessage(push(R"({"content":"a"})"));
    info->setActivityMessage(push(R"({"content":"b"})"));
    info->setPrivateMessage(push(R"({"content":"c"})"));
    info->setChatMessage(push(R"({"content":"d","extras":{"sender":"C2"}})"));
    info->setFriendAddCount(95);
    EXPECT_EQ(messages->badgeValue(), std::optional<std::string>("99"));
    info->setFriendAddCount(96);
    EXPECT_EQ(messages->badgeValue(), std::optional<std::string>("···"));
    // Nothing pending: no badge.
    info->cleanSystemMessage();
    info->cleanActivityMessage();
    info->cleanPrivateMessage();
    info->cleanAllUnreadChatMessages();
    info->setFriendAddCount(0);
    EXPECT_EQ(messages->badgeValue(), std::nullopt);
    // The me tab: "new" while the material dot is on.
    EXPECT_EQ(tabs->viewControllers()[4]->tabBarItem()->badgeValue(), std::optional<std::string>("new"));
    info->setMaterialEdit(false);
    EXPECT_EQ(tabs->viewControllers()[4]->tabBarItem()->badgeValue(), std::nullopt);
}

TEST_F(ReddotInfoTest, ALogoutClearsTheSessionsDotsAndKeepsTheRest) {
    logIn("C1", R"({"personality":{}})");
    auto info = KLReddotInfo::shareInfo();
    info->setSystemMessage(push(R"({"content":"a"})"));
    info->setActivityMessage(push(R"({"content":"b"})"));
    info->setPrivateMessage(push(R"({"content":"c"})"));
    info->setFriendAddCount(3);
    info->setDriverComments(true);
    info->setPassengerComments(true);
    info->setUserPoints(false);
    info->setMaterialEdit(false);
    info->markPersonlity("homeTown");
    auto c = counter();
    KLAuth::logoutCompletion(nullptr);
    EXPECT_GE(c->count, 1);
    EXPECT_TRUE(info->systemMessage().empty());
    EXPECT_TRUE(info->activityMessage().empty());
    EXPECT_TRUE(info->privateMessage().empty());
    EXPECT_EQ(info->getFriendAddCount(), 0);
    EXPECT_FALSE(info->userComments());
    EXPECT_FALSE(info->showMaterialEdit());
    info->setMaterialEdit(true);
    EXPECT_FALSE(info->showMaterialEdit()) << "nothing while logged out";
    EXPECT_FALSE(info->userPoints()) << "device-wide";

    // The same user again finds the per-user dots as they were.
    logIn("C1", R"({"personality":{}})");
    EXPECT_FALSE(info->showMaterialEdit());
    EXPECT_FALSE(info->redForPersonlity("homeTown"));
    EXPECT_TRUE(info->redForPersonlity("profession"));
}

}  // namespace
