// The settings and about pages and the privacy switches: the rows and where they lead, the
// logout confirmed and cancelled, the version text per environment, the masks of the system
// information, the switch cell's rules, and the privacy requests with their outcomes.

#include "shell/session/AccountTestFixture_test.h"

#include <nlohmann/json.hpp>

#include "core/api/KLBundleSettings.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/controls/UISwitch.h"
#include "platform/uikit/table/UITableView.h"
#include "profile/me/KLAboutController.h"
#include "profile/me/KLPrivacySettingController.h"
#include "profile/me/KLSettingController.h"
#include "ratings/KLBlackListViewController.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLAlertManager.h"
#include "ui/KLAlertView.h"
#include "ui/KLNormalSwitchCell.h"

namespace {

// Both storyboard screens are opened through openScene and driven through select, which calls the
// table delegate directly. What follows is read from nav, from the current alert, or from the
// shared pasteboard, opened-URL and analytics records. PrivacyTest builds on the same login but
// opens its screen without the storyboard.
class SettingsTest : public kelotest::AccountTest {
protected:
    // An empty profile adds no user_profile_info at all, so profile values already held by the
    // shared user are not reset by this call. A case that needs the defaults has to clear them
    // first.
    void logIn(const Json& profile = Json::object()) {
        KLAuth::saveSession("C88", "tk-88");
        ValueDictionary record;
        record.set("cid", "C88");
        record.set("name", "小王");
        if (!profile.empty()) record.set("user_profile_info", Value::fromJson(profile));
        KLUser::currentUser()->refreshWithEntities(record);
    }
    // A null identifier opens the storyboard's first scene, the settings; another scene is reached
    // by its identifier.
    template <class T>
    std::shared_ptr<T> openScene(const char* identifier) {
        auto board = UIStoryboard::storyboardWithName(KLSettingController::kStoryboardName, nullptr);
        auto screen = std::dynamic_pointer_cast<T>(identifier ? board->instantiateViewControllerWithIdentifier(identifier)
                                                              : board->instantiateInitialViewController());
        EXPECT_TRUE(screen);
        nav->pushViewController(screen, false);
        ui.settle();
        return screen;
    }
    // The cast to the delegate interface lets one helper serve both the settings and the about
    // screen. It does not settle, so a caller that expects a new screen or alert must do so
    // itself.
    static void select(const UIViewControllerRef& screen, const UITableViewRef& table, NSInteger section, NSInteger row) {
        auto delegate = std::dynamic_pointer_cast<UITableViewDelegate>(screen);
        delegate->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(row, section));
    }
    // Read afresh at each call, and tested for null before its content is used.
    static std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }
};

TEST_F(SettingsTest, RowsOpenTheirScreensInTheirOwnNavigationOrPushed) {
    logIn();
    auto settings = openScene<KLSettingController>(nullptr);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->title(), "设置");
    const std::pair<std::pair<int, int>, const char*> titles[] = {{{0, 0}, "地址设置"}, {{0, 1}, "更换手机号"}, {{0, 2}, "设置密码"},
                                                                  {{1, 0}, "关于我们"}, {{2, 0}, "屏蔽名单"},   {{2, 1}, "隐私设置"}};
    for (const auto& [at, title] : titles) EXPECT_EQ(KLSettingController::rowTitle(at.first, at.second), title);
    // The exit row exists but has no title here, so an empty string does not by itself mean that a
    // row is missing.
    EXPECT_EQ(KLSettingController::rowTitle(3, 0), "");

    // These two rows present. The new screen sits alone in its own navigation controller, and the
    // settings stay on top of nav.
    for (int row : {0, 1}) {
        select(settings, settings->tableView(), 0, row);
        ui.settle();
        auto wrapper = std::dynamic_pointer_cast<KLBaseNavigationController>(settings->presentedViewController());
        ASSERT_TRUE(wrapper) << row;
        EXPECT_EQ(wrapper->viewControllers().size(), 1u);
        EXPECT_EQ(nav->topViewController(), settings);
        // The next row must start with nothing presented, or its check could find this row's
        // wrapper.
        settings->dismissViewControllerAnimated(false, nullptr);
        ui.settle();
    }
    // Kept in one local so that begin and end come from the same container.
    const auto events = UsageAnalytics::primary()->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "taxi_setting_address"), events.end());

    // Each predicate names the expected class, except for the password row, where any screen other
    // than the settings is accepted. The null test there matters because a failed cast of a null
    // pointer would otherwise count as another screen.
    struct Pushed {
        int section, row;
        std::function<bool(const UIViewControllerRef&)> is;
    } const pushed[] = {
        {0, 2, [](const UIViewControllerRef& c) { return c && !std::dynamic_pointer_cast<KLSettingController>(c); }},
        {1, 0, [](const UIViewControllerRef& c) { return std::dynamic_pointer_cast<KLAboutController>(c) != nullptr; }},
        {2, 0, [](const UIViewControllerRef& c) { return std::dynamic_pointer_cast<KLBlackListViewController>(c) != nullptr; }},
        {2, 1, [](const UIViewControllerRef& c) { return std::dynamic_pointer_cast<KLPrivacySettingController>(c) != nullptr; }},
    };
    for (const Pushed& p : pushed) {
        select(settings, settings->tableView(), p.section, p.row);
        ui.settle();
        EXPECT_TRUE(p.is(nav->topViewController())) << p.section << "," << p.row;
        EXPECT_FALSE(settings->presentedViewController());
        nav->popToViewController(settings, false);
        ui.settle();
    }
}

TEST_F(SettingsTest, LogoutAsksAndOnlyTheConfirmLogsOutToTheLoginScreen) {
    logIn();
    auto settings = openScene<KLSettingController>(nullptr);
    select(settings, settings->tableView(), 3, 0);
    ui.settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->content(), "确定要退出么?");
    // The delegate method is called in place of a tap on the alert. Index 0 is the cancel and 1
    // the confirm, so the session must survive this call and end with the next one.
    settings->alertDissmissedBy(alert(), 0);
    ui.settle();
    EXPECT_TRUE(KLAuth::isLoggedIn()) << "cancel keeps the session";
    EXPECT_EQ(nav->topViewController(), settings);

    settings->alertDissmissedBy(alert(), 1);
    ui.settle();
    EXPECT_FALSE(KLAuth::isLoggedIn());
    EXPECT_EQ(nav->topViewController(), home) << "the stack is back at its root";
    EXPECT_TRUE(nav->presentedViewController()) << "the login screen over the root";
    // Other requests are allowed; the case fails only if one went to the logout path.
    EXPECT_TRUE(peer.requests().empty() || peer.requestsTo("/V3/User/logout").empty()) << "logout is local";
}

TEST_F(SettingsTest, VersionTextPerEnvironmentAndTheMasks) {
    // "online" shows the version alone, and the other environments add the build number in
    // brackets. Three of them have a prefix of their own; "staging", which has none, still gets
    // the number.
    struct Row {
        const char* environment;
        const char* text;
    } const rows[] = {{"online", "V4.4.0"},
                      {"preonline", "预上线V4.4.0(87)"},
                      {"simulator", "仿真版V4.4.0(87)"},
                      {"test", "测试版V4.4.0(87)"},
                      {"staging", "V4.4.0(87)"}};
    for (const Row& r : rows) EXPECT_EQ(KLAboutController::versionText(r.environment, "4.4.0", "87"), r.text) << r.environment;

    // With 4 characters kept and 20 replaced, the tail starts at position 24 and is the last 12
    // characters, "CDEF01234567".
    const std::string adId = "A1B2C3D4-E5F6-4789-90AB-CDEF01234567";  // 36
    // Of the 64 characters the expected text keeps the first 4 and the last 15, so 45 are replaced
    // by six stars.
    const std::string token(64, 'f');
    const std::string info = KLAboutController::systemInfo("simulator", "4.4.0.1", adId, token);
    EXPECT_EQ(info, "simulator - 4.4.0.1\r\nID:A1B2********CDEF01234567\r\nTK:ffff******" + std::string(15, 'f'));
    // A text shorter than the location comes back unchanged, and one that ends exactly there gets
    // the mask appended. A length past the end is cut to what is there: "abcdefgh" with 4 and 20
    // loses "efgh", while with 4 and 2 it loses "ef" and keeps "gh". The mask is inserted whole,
    // however many characters it replaces.
    struct Mask {
        const char* text;
        std::size_t location, length;
        const char* out;
    } const masks[] = {{"", 4, 20, ""}, {"abc", 4, 20, "abc"}, {"abcd", 4, 20, "abcd********"}, {"abcdefgh", 4, 20, "abcd********"},
                       {"abcdefgh", 4, 2, "abcd********gh"}};
    for (const Mask& m : masks) EXPECT_EQ(KLAboutController::masked(m.text, m.location, m.length, "********"), m.out) << m.text;
    // Empty identifiers leave their labels in place with nothing after them, and no stars.
    EXPECT_EQ(KLAboutController::systemInfo("online", "9", "", ""), "online - 9\r\nID:\r\nTK:");
}

TEST_F(SettingsTest, AboutRowsCopyCallRateAndOpenThePages) {
    logIn();
    auto about = openScene<KLAboutController>(KLAboutController::kSceneIdentifier);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->versionLabel()->text(), about->getVersion());
    EXPECT_EQ(KLBundleSettings::serviceHotline().size(), 10u);

    select(about, about->tableView(), 0, 0);
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), KLBundleSettings::officialAccountName());
    EXPECT_EQ(lastToast(), "复制成功");

    // The list of opened addresses may hold earlier entries, so the case counts from here and
    // expects exactly one more.
    const auto before = platform::systemOpenedURLs().size();
    select(about, about->tableView(), 1, 0);
    const auto opened = platform::systemOpenedURLs();
    ASSERT_EQ(opened.size(), before + 1);
    const std::string review = opened.back();
    // rfind with position 0 can match only at the start, which makes this a test of the prefix.
    EXPECT_EQ(review.rfind("itms-apps://", 0), 0u) << review;
    EXPECT_NE(review.find("/wa/viewContentsUserReviews?type=Purple+Software&id=" + KLBundleSettings::appStoreId()), std::string::npos)
        << review;

    const std::pair<int, const char*> pages[] = {{1, "/static/h5/zhuanche/privacy.html"}, {2, "/static/h5/zhuanche/intro.html"},
                                                 {4, "/static/h5/zhuanche/faq.html"}};
    for (const auto& [row, path] : pages) {
        select(about, about->tableView(), 1, row);
        ui.settle();
        auto page = std::dynamic_pointer_cast<KLWebViewController>(nav->topViewController());
        ASSERT_TRUE(page) << path;
        EXPECT_NE(page->webUrl().find(path), std::string::npos) << page->webUrl();
        // Returns to the about screen, so that the next page found on top is the one its own row
        // opened.
        nav->popToViewController(about, false);
        ui.settle();
    }
    // Read once after all the taps, so one list covers the copied account name and the three
    // pages.
    const std::vector<std::string> events = UsageAnalytics::primary()->events();
    for (const char* event : {"taxi_setting_aboutus_wechat", "taxi_privacypolicy", "taxi_introduction", "taxi_QA"})
        EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;

    about->showHideInfo(nullptr);
    ui.settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "系统信息");
    EXPECT_TRUE(alert()->hideConfirm());
}

class PrivacyTest : public SettingsTest {
protected:
    std::shared_ptr<KLPrivacySettingController> openPrivacy() {
        auto privacy = alloc<KLPrivacySettingController>();
        privacy->init();
        nav->pushViewController(privacy, false);
        ui.settle();
        return privacy;
    }
    // Takes the cell the table is showing. The cases call it again after each reply instead of
    // keeping the pointer, since a redraw may replace the cell.
    std::shared_ptr<KLNormalSwitchCell> row(const std::shared_ptr<KLPrivacySettingController>& privacy, NSInteger index) {
        return std::dynamic_pointer_cast<KLNormalSwitchCell>(
            privacy->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(index, 0)));
    }
    // The path is given without "/V3": the peer's record needs the prefix added, while
    // waitForRequests takes the short form. The answer must be set up before this is called,
    // because the request goes out inside it.
    void flip(const std::shared_ptr<KLNormalSwitchCell>& cell, const std::string& path) {
        auto control = cell->switchBtn();
        // Counted before the switch moves, so that an earlier request to the same path cannot
        // satisfy the wait.
        const std::size_t before = peer.requestsTo("/V3" + path).size();
        control->setOn(!control->isOn(), false);
        // Setting a UISwitch from code does not send the event a finger would, so it is sent by
        // hand; without it no request would go out.
        control->sendActionsForControlEvents(UIControlEventValueChanged);
        EXPECT_TRUE(waitForRequests(path, before + 1)) << path;
        settleReplies();
    }
};

TEST_F(PrivacyTest, DefaultsAndTheStoredValuesSetTheSwitches) {
    // The two keys run opposite ways. n_friend_msg_enable 1 means on, while phone_hidden 1 means
    // off, since the switch says that the phone may be seen. With neither stored, both switches
    // are on.
    struct Case {
        Json profile;
        bool strangers, phone;
    } const cases[] = {{Json::object(), true, true},
                       {{{"n_friend_msg_enable", 0}, {"phone_hidden", 1}}, false, false},
                       {{{"n_friend_msg_enable", 1}, {"phone_hidden", 0}}, true, true}};
    for (const Case& c : cases) {
        // The first case logs in with an empty profile, which writes neither key, so values left
        // in the shared user would hide the defaults it checks.
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"user_profile_info", Value(ValueDictionary{{"n_friend_msg_enable", Value()}, {"phone_hidden", Value()}})}});
        logIn(c.profile);
        auto privacy = openPrivacy();
        EXPECT_EQ(privacy->title(), "隐私设置");
        auto first = row(privacy, 0);
        auto second = row(privacy, 1);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->leftLabel()->text(), "接收陌生人给我发送临时会话消息");
        EXPECT_EQ(second->leftLabel()->text(), "抢单前可以通过手机号码联系到我");
        EXPECT_EQ(first->switchBtn()->isOn(), c.strangers) << c.profile.dump();
        EXPECT_EQ(second->switchBtn()->isOn(), c.phone) << c.profile.dump();
        EXPECT_TRUE(first->hasTopLine());
        EXPECT_TRUE(first->hasHighlighted());
        EXPECT_EQ(first->selectionStyle(), UITableViewCellSelectionStyleNone);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(PrivacyTest, AcceptedChangesAreKeptAndRefusedOnesFlipBack) {
    // phone_hidden 1 starts the phone switch at off, so the flip below turns it on and must send
    // the inverted value "0".
    logIn({{"phone_hidden", 1}});
    auto privacy = openPrivacy();
    answer("/User/setPrivicySetting", R"({"code":0,"message":"设置成功"})");
    flip(row(privacy, 1), "/User/setPrivicySetting");
    auto form = sent("/User/setPrivicySetting").back();
    EXPECT_EQ(form["user_cid"].stringValue(), "C88");
    EXPECT_EQ(form["key_name"].stringValue(), "phone_hidden");
    EXPECT_EQ(form["value"].stringValue(), "0");
    EXPECT_EQ(lastToast(), "设置成功");
    EXPECT_TRUE(row(privacy, 1)->switchBtn()->isOn());
    // An accepted change has to reach both the user's record and the screen's own data source; the
    // two are checked separately because either could be left behind.
    EXPECT_EQ((*KLUser::currentUser()->profileInfo().dictionary())["phone_hidden"].integerValue(), 0);
    EXPECT_EQ(privacy->dataSource()[KLPrivacySettingController::kPhoneKey].integerValue(), 0);

    // The strangers key was never stored, so this switch starts on by default. The flip sends "0",
    // the code 3 refuses it, and the switch and the data source must both return to 1.
    answer("/User/enableStrangersMsg", R"({"code":3,"message":"服务器忙"})");
    flip(row(privacy, 0), "/User/enableStrangersMsg");
    EXPECT_EQ(sent("/User/enableStrangersMsg").back()["enable"].stringValue(), "0");
    // The toast is the screen's own text and not the "服务器忙" of the reply, whereas the accepted
    // change showed the same text as its reply.
    EXPECT_EQ(lastToast(), "设置失败，请重新设置") << "no server message";
    EXPECT_TRUE(row(privacy, 0)->switchBtn()->isOn()) << "flipped back";
    EXPECT_EQ(privacy->dataSource()[KLPrivacySettingController::kStrangersKey].integerValue(), 1);

    // Kept in the stored record: a fresh screen after the user object reloads shows it.
    KLUser::currentUser()->reloadInfo();
    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    auto again = openPrivacy();
    EXPECT_TRUE(row(again, 1)->switchBtn()->isOn());
    // The refused change left nothing behind, so the new screen shows this switch on as before.
    EXPECT_TRUE(row(again, 0)->switchBtn()->isOn());
}

}  // namespace
