// What the user's action sends goes at once while what the app sends on its own hangs, over the
// real transport to a peer on 127.0.0.1: however many of the app's own requests hang, a chat and
// a profile opened through the app's links reach the server within a second, and the open chat's
// polls go on. And each of the app's own origins sends as its kind, each of the user's at once.

#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/start/KLRootTabController.h"
#include "chat/legacy/MessageGetControl.h"
#include "core/api/KLHttpClient.h"
#include "core/api/KLPhpClient.h"
#include "core/api/RepeatedRequests.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/store/DataControlCenter.h"
#include "core/util/ApplicationUtils.h"
#include "home/KLPassengerHomeController.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/app/KLAppNotifications.h"
#include "shell/routing/KLURLHandler.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/UIDriverTest.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

using RepeatedRequests::Kind;

// Wednesday 2016-07-27 16:41:05 in Shanghai.
constexpr double kNow = 1469608865.0;
constexpr const char* kChatURL = "kelorusomi://chat?otherCid=C900&otherName=%E8%BD%A6%E4%B8%BB%E8%80%81%E6%9D%8E"
                                 "&otherPhone=13800000002&otherGender=1";
constexpr const char* kProfileURL = "kelorusomi://user?checkid=C777";

// What hangs: the app's own requests of a kind, each to its path.
struct Hanging {
    const char* what;
    std::vector<std::pair<Kind, const char*>> requests;
};

void PrintTo(const Hanging& hanging, std::ostream* out) { *out << hanging.what; }

class RequestsOverTheNetworkTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        platform::VirtualClock::setWallTime(kNow);
        // Room for every connection the transport opens, the hanging ones among them.
        peer.server().new_task_queue = [] { return new httplib::ThreadPool(16); };
        peer.route("POST", ".*", [hang = hang](const httplib::Request& req, httplib::Response& res) {
            // Kept unanswered until the test ends: the requests whose form has "hang".
            if (req.body.find("hang=") != std::string::npos) {
                hang->wait();
                res.status = 503;
                return;
            }
            const bool chat = req.path.ends_with("/Chat/receiveChatMsg");
            res.set_content(chat ? R"({"code":0,"list":[]})" : R"({"code":0,"message":""})", "text/html");
        });
        peer.start();
        KLHttpClient::setHostRecord("127.0.0.1:" + std::to_string(peer.port()), kNow + 1e8);
        KLAuth::saveSession("C1", "tk-C1");
        const Json record = {{"cid", "C1"}, {"name", "张三"}, {"gender", 1}, {"role", 1}};
        KLUser::currentUser()->refreshWithEntities(*Value::fromJson(record).dictionary());
        auto user = alloc<UserInfoEntity>();
        user->cid = "C1";
        user->token = "tk-C1";
        user->role = 1;
        GlobalObj::setUserInfoEntity(user);
        navigation = kelotest::makePlainNavigation();
        window->setRootViewController(navigation);
        ui.settle();
    }
    void TearDown() override {
        // Let go before the peer stops, whatever ended the test.
        hang->open();
        platform::resetURLLoading();
        navigation.reset();
        UIDriverTest::TearDown();
    }

    // Requests that reached the peer to the path (any, when empty), with `text` in their form when given.
    std::size_t reached(const std::string& path, const std::string& text = {}) const {
        std::size_t n = 0;
        for (const auto& r : peer.requests())
            n += (path.empty() || r.path == path) && r.body.find(text) != std::string::npos;
        return n;
    }
    // Opens a link as the user does and waits, at most a second, until `arrived` holds; the wait in seconds.
    double openAndWait(const std::string& link, const std::function<bool()>& arrived) {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(KLURLHandler::sharedHandler()->handlerUrl(NSURL::URLWithString(link)));
        EXPECT_TRUE(ui.waitFor(arrived, 1.0)) << link;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    }

    std::shared_ptr<kelotest::ReplyGate> hang = std::make_shared<kelotest::ReplyGate>();
    kelotest::HttpPeer peer;
    std::shared_ptr<KLBaseNavigationController> navigation;
};

class UsersOwnRequestsTest : public RequestsOverTheNetworkTest, public testing::WithParamInterface<Hanging> {};

// The app's own requests hang, one of each kind at the peer and the rest waiting for their
// kind's place; then the user opens a chat: its first fetch reaches the server within a second,
// its polls go on every poll interval; then a profile: its details within a second too.
TEST_P(UsersOwnRequestsTest, AChatAndAProfileOpenAtOnceAndTheChatsPollsGoOn) {
    const Hanging& row = GetParam();
    std::size_t kinds = 0;
    for (Kind kind : {Kind::Poll, Kind::Refresh, Kind::Report}) {
        for (const auto& [of, path] : row.requests)
            if (of == kind) {
                ++kinds;
                break;
            }
    }
    int n = 0;
    for (const auto& [kind, path] : row.requests) {
        const RepeatedRequests::Background origin(kind);
        KLPhpClient::request(path, {{"hang", std::to_string(++n)}}, nullptr);
    }
    ASSERT_TRUE(runUntil([&] { return reached("", "hang=") == kinds; }));
    EXPECT_EQ(RepeatedRequests::waiting(), row.requests.size() - kinds);

    const double chatOpened = openAndWait(kChatURL, [&] { return reached("/V3/Chat/receiveChatMsg") == 1; });
    for (std::size_t poll = 2; poll <= 3; ++poll) {
        advance(3.0);
        EXPECT_TRUE(ui.waitFor([&] { return reached("/V3/Chat/receiveChatMsg") == poll; }, 1.0)) << "poll " << poll;
    }
    const double profileOpened = openAndWait(kProfileURL, [&] { return reached("/V3/User/getUserSimpleInfo", "C777") == 1; });
    RecordProperty("chat_fetch_reached_ms", static_cast<int>(chatOpened * 1000));
    RecordProperty("profile_details_reached_ms", static_cast<int>(profileOpened * 1000));
    // Still hanging: none of the app's own went in the user's place.
    EXPECT_EQ(RepeatedRequests::waiting(), row.requests.size() - kinds);
}

// n of a list's partner lookups.
std::vector<std::pair<Kind, const char*>> lookups(int n) {
    return std::vector<std::pair<Kind, const char*>>(static_cast<std::size_t>(n), {Kind::Refresh, "/User/getUserSimpleInfo"});
}

const Hanging kHanging[] = {
    {"launch_reports_and_banners",
     {{Kind::Report, "/Common/getVersion"}, {Kind::Report, "/System/updateDeviceInfo"}, {Kind::Refresh, "/Menu/getSysEventList"}}},
    {"three_partner_lookups", lookups(3)},
    {"six_partner_lookups", lookups(6)},
    {"six_reports_and_refreshes",
     {{Kind::Report, "/Common/getVersion"},
      {Kind::Report, "/System/updateDeviceInfo"},
      {Kind::Report, "/User/updateCurrentInfo"},
      {Kind::Refresh, "/Menu/getSysEventList"},
      {Kind::Refresh, "/User/getUserSimpleInfo"},
      {Kind::Refresh, "/Message/msgGet"}}},
};

INSTANTIATE_TEST_SUITE_P(Hanging, UsersOwnRequestsTest, testing::ValuesIn(kHanging),
                         [](const testing::TestParamInfo<Hanging>& info) { return std::string(info.param.what); });

// While every kind's place is taken, what each of the app's own origins sends waits in its
// kind's queue and reaches no server, and what the user's actions send reaches it at once.
class RequestOriginsTest : public RequestsOverTheNetworkTest {};

TEST_F(RequestOriginsTest, EachOriginSendsAsItsKind) {
    DataControlCenter::sharedConstantWithDBName("tamu.sqlite");
    MessageGetControl::sharedConstant();
    auto home = alloc<KLPassengerHomeController>();
    home->view();
    std::vector<RepeatedRequests::Place> taken;
    for (Kind kind : {Kind::Poll, Kind::Refresh, Kind::Report})
        RepeatedRequests::admit({.kind = kind, .start = [&taken](RepeatedRequests::Place place) { taken.push_back(std::move(place)); }});
    ASSERT_EQ(RepeatedRequests::running(), RepeatedRequests::kAtOnce);
    auto open = [](const char* link) { return [link] { KLURLHandler::sharedHandler()->handlerUrl(NSURL::URLWithString(link)); }; };

    struct Row {
        const char* origin;
        std::function<void()> act;
        const char* path;
        std::optional<Kind> kind;  // none: the user's own
        bool joins = false;         // asks for a fetch already out, and waits for it: nothing new is sent
    } rows[] = {
        {"a chat opened", open(kChatURL), "/V3/Chat/receiveChatMsg", std::nullopt},
        {"the open chat's poll tick", [] { advance(3.0); }, "/V3/Chat/receiveChatMsg", Kind::Poll},
        {"a profile opened", open(kProfileURL), "/V3/User/getUserSimpleInfo", std::nullopt},
        {"a push for the open chat",
         [] { NSNotificationCenter::defaultCenter()->postNotificationName(kDataMessageReceiveNotification, nullptr); },
         "/V3/Chat/receiveChatMsg", Kind::Poll, true},
        {"the launch's version check", [] { KLRootTabController::make()->view(); }, "/V3/Common/getVersion", Kind::Report},
        {"the position reported with a booking", [] { ApplicationUtils::updateCurrentInfo(std::string("action_confirm_book")); },
         "/V3/User/updateCurrentInfo", Kind::Report},
        {"the position on a location update", [] { KLUser::currentUser()->locateUpdate(); }, "/V3/User/updateCurrentInfo", Kind::Report},
        {"the activity report", [] { UserInfoEntity::refreshActivityTime(); }, "/V3/User/lastActiveUserInfo", Kind::Report},
        {"the messages on coming to the foreground",
         [] { NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification, nullptr); },
         "/V3/Message/msgGet", Kind::Refresh},
        {"home shown", [&home] { home->viewWillAppear(false); }, "/V3/Menu/getSysEventList", Kind::Refresh},
        {"home pulled", [&home] { home->startRefreshing(); }, "/V3/Menu/getSysEventList", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.origin);
        const std::size_t atServer = reached(row.path);
        if (!row.kind) {
            row.act();
            EXPECT_TRUE(ui.waitFor([&] { return reached(row.path) > atServer; }, 1.0));
            continue;
        }
        const std::size_t waiting = RepeatedRequests::waiting(*row.kind);
        row.act();
        if (row.joins) {
            ui.settle();
            EXPECT_EQ(RepeatedRequests::waiting(*row.kind), waiting);
        } else {
            EXPECT_TRUE(runUntil([&] { return RepeatedRequests::waiting(*row.kind) > waiting; }));
        }
        EXPECT_EQ(reached(row.path), atServer);
    }
    // The places given up, every one that waited goes.
    taken.clear();
    EXPECT_TRUE(runUntil([] { return RepeatedRequests::waiting() == 0 && RepeatedRequests::running() == 0; }));
}

}  // namespace
