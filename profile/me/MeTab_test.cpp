// The me tab: its rows logged out and in, the head row's fallbacks, the certification label
// (also in a reused cell), the routes of the rows and the dots they clear.

#include "shell/session/AccountTestFixture_test.h"

#include <nlohmann/json.hpp>

#include "certification/KLCarInfoCertifyController.h"
#include "certification/KLCarInfoController.h"
#include "certification/KLCarInfoEditController.h"
#include "core/model/BookRedNoticeEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "payment/coupon/KLDiscountViewController.h"
#include "payment/wallet/KLPurseViewController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "profile/me/KLMyMenuCells.h"
#include "profile/me/KLMyMenuController.h"
#include "profile/pages/KLPersonalHomePageController.h"
#include "profile/service/KLServerChooseViewController.h"
#include "ratings/KLAllJudgementsViewController.h"
#include "shell/links/KLScreenNames.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLReddotInfo.h"
#include "tests/support/StandIns.h"
#include "ui/UIView+Reddot.h"
#include "ui/screens/KLBaseController.h"

namespace {

// One's own posts are the social folder's list, made by its class name; this program does not
// link social, so a stand-in of that name answers.
class MyPostsStandIn : public KLBaseController {};

// The name given here is the constant the posts row is later checked against, so a change to one
// without the other makes that row's case fail.
void registerMyPostsStandIn() {
    kelotest::registerStandIn<MyPostsStandIn>(KLScreenNames::kMyPosts);
}

// The cases drive the controller through its table data source and delegate methods rather than
// through touches. openMe puts the screen on nav, logIn writes the user into process-wide objects,
// select runs a row, and top() then shows what was pushed. A login screen is instead found as
// nav's presented controller. Since the login and the dot models are shared objects, each case
// sets the values it depends on before it reads a cell.
class MeTabTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        kelotest::AccountTest::SetUp();
        registerMyPostsStandIn();
    }
    // The check on the cast is EXPECT because a gtest ASSERT returns without a value and so does
    // not compile in a function that returns one. A failed cast is therefore reported here, and
    // the calling case still goes on.
    std::shared_ptr<KLMyMenuController> openMe() {
        auto board = UIStoryboard::storyboardWithName(KLMyMenuController::kStoryboardName, nullptr);
        auto me = std::dynamic_pointer_cast<KLMyMenuController>(board->instantiateInitialViewController());
        EXPECT_TRUE(me);
        nav->pushViewController(me, false);
        ui.settle();
        return me;
    }

    // A login lives in three places: the session in KLAuth, the merged record in KLUser and an
    // entity in GlobalObj. All three get the same cid, C77, so the screen finds one user wherever
    // it looks. A screen that is already open is not told, so cells must be asked for again
    // afterwards.
    static void logIn(const Json& record) {
        KLAuth::saveSession("C77", "tk-77");
        // Updates merge: the fields an earlier case set are cleared first.
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"name", Value()},
                                                                   {"gender", Value()},
                                                                   {"role", Value()},
                                                                   {"user_profile_info", Value(ValueDictionary{{"signature", Value()}})},
                                                                   {"driverinfo", Value(ValueDictionary{{"allVerified", Value()}})}});
        ValueDictionary entities;
        for (auto it = record.begin(); it != record.end(); ++it) entities.set(it.key(), Value::fromJson(it.value()));
        // Set after the loop so that it replaces a cid the case's own record might carry.
        entities.set("cid", "C77");
        KLUser::currentUser()->refreshWithEntities(entities);
        // The entity is built from this record alone, so unlike the merged user above it needs no
        // clearing of earlier fields.
        Json stored = record;
        stored["cid"] = "C77";
        GlobalObj::setUserInfoEntity(UserInfoEntity::fromDictionary(stored));
    }

    // The controller is asked directly, so the cell is filled from the state of this moment and
    // not from the last reload of the table. The arguments run section then row, while
    // indexPathForRowInSection takes the row first.
    UITableViewCellRef cellAt(const std::shared_ptr<KLMyMenuController>& me, NSInteger section, NSInteger row) {
        return me->tableViewCellForRowAtIndexPath(me->tableView(), NSIndexPath::indexPathForRowInSection(row, section));
    }
    void select(const std::shared_ptr<KLMyMenuController>& me, NSInteger section, NSInteger row) {
        me->tableViewDidSelectRowAtIndexPath(me->tableView(), NSIndexPath::indexPathForRowInSection(row, section));
        ui.settle();
    }
    UIViewControllerRef top() const { return nav->topViewController(); }
};

// There is no logIn here, so the case relies on the fixture starting without a session.
TEST_F(MeTabTest, LoggedOutShowsThePromptAndEveryRowButStatisticsAsksForLogin) {
    auto me = openMe();
    EXPECT_EQ(me->title(), "我的");
    auto head = std::dynamic_pointer_cast<KLHeadCell>(cellAt(me, 0, 0));
    ASSERT_TRUE(head);
    // The images are compared as imageNamed returns them, so this check and those like it need two
    // calls with one name to give equal results.
    EXPECT_EQ(head->headImg()->image(), UIImage::imageNamed("default_head"));
    EXPECT_FALSE(head->notLoginlab()->isHidden());
    EXPECT_EQ(head->notLoginlab()->text(), "登录/注册");
    EXPECT_TRUE(head->genderIcon()->isHidden());
    EXPECT_TRUE(head->certifiedIcon()->isHidden());
    EXPECT_EQ(head->accessoryType(), UITableViewCellAccessoryNone);
    EXPECT_EQ(head->nameLab()->text(), "");

    // Selected before any row has brought up the login screen, so an empty presentedViewController
    // can be put down to this row alone.
    select(me, 0, 1);
    EXPECT_FALSE(nav->presentedViewController()) << "the statistics row does nothing";
    EXPECT_EQ(top(), me);

    // Nine rows: the head, five in section 1 and three in section 2. The statistics row {0, 1} is
    // the one left out.
    const std::pair<NSInteger, NSInteger> rows[] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 0}, {2, 1}, {2, 2}};
    for (const auto& [section, row] : rows) {
        select(me, section, row);
        EXPECT_TRUE(nav->presentedViewController()) << section << "," << row;
        EXPECT_EQ(top(), me) << section << "," << row;
        // Without this the login screen of one row would still be up for the next, and the check
        // would pass even if that row did nothing.
        nav->dismissViewControllerAnimated(false, nullptr);
        ui.settle();
    }
    me->rigthItemClick();
    ui.settle();
    EXPECT_TRUE(nav->presentedViewController()) << "联系客服";
    EXPECT_EQ(top(), me);
}

TEST_F(MeTabTest, HeadRowShowsTheUserWithItsFallbacks) {
    // Gender 1 gives the male icon and placeholder, while 2 and 0 both give the female ones. The
    // mark is expected for allVerified 3, not for 2 or a missing value. An empty signature and a
    // missing one both read "暂无签名", but a missing name stays empty.
    struct Case {
        Json user;
        const char* name;
        const char* signature;
        const char* gender;
        const char* placeholder;
        bool mark;
    } const cases[] = {
        {{{"name", "小王"}, {"gender", 1}, {"user_profile_info", {{"signature", "早八不迟到"}}}, {"driverinfo", {{"allVerified", 3}}}},
         "小王", "早八不迟到", "icon_male", "F0_default_male_colour", true},
        {{{"name", "小李"}, {"gender", 2}, {"user_profile_info", {{"signature", ""}}}, {"driverinfo", {{"allVerified", 2}}}},
         "小李", "暂无签名", "icon_female", "F0_default_female_colour", false},
        {{{"gender", 0}}, "", "暂无签名", "icon_female", "F0_default_female_colour", false},
    };
    auto me = openMe();
    for (const Case& c : cases) {
        // The third record has no name and expects an empty label, which works because logIn
        // clears the "小李" left by the second.
        logIn(c.user);
        auto head = std::dynamic_pointer_cast<KLHeadCell>(cellAt(me, 0, 0));
        ASSERT_TRUE(head);
        EXPECT_TRUE(head->notLoginlab()->isHidden());
        EXPECT_FALSE(head->genderIcon()->isHidden());
        EXPECT_EQ(head->nameLab()->text(), c.name);
        EXPECT_EQ(head->signatureLab()->text(), c.signature) << c.name;
        EXPECT_EQ(head->genderIcon()->image(), UIImage::imageNamed(c.gender)) << c.name;
        // No record carries a picture, so the placeholder chosen by gender is what remains in the
        // view.
        EXPECT_EQ(head->headImg()->image(), UIImage::imageNamed(c.placeholder)) << c.name;
        EXPECT_EQ(head->certifiedIcon()->isHidden(), !c.mark) << c.name;
        EXPECT_EQ(head->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    }
}

TEST_F(MeTabTest, MenuRowsAndTheCertificationLabelInAReusedCell) {
    // Section 2 fills three of its five places; the other two are null pointers, so the row loop
    // below must stop at 3 for that section.
    const char* titles[2][5] = {{"我的动态", "我的评价", "车主认证", "我的钱包", "优惠券"}, {"积分商城", "邀请活动", "设置"}};
    const char* accessories[2][5] = {{"", "", "", "", ""}, {"兑换好礼", "免费乘车机会", ""}};
    for (NSInteger section = 1; section <= 2; ++section) {
        for (NSInteger row = 0; row < (section == 1 ? 5 : 3); ++row) {
            auto entry = KLMyMenuController::menuRow(section, row);
            ASSERT_TRUE(entry);
            EXPECT_STREQ(entry->title, titles[section - 1][row]);
            // EXPECT_STREQ treats a null pointer and "" as different, so a row without an
            // accessory is mapped to "" first.
            EXPECT_STREQ(entry->accessory ? entry->accessory : "", accessories[section - 1][row]);
        }
    }
    // One past the last row of section 1: the result is empty rather than a neighbouring entry.
    EXPECT_FALSE(KLMyMenuController::menuRow(1, 5));

    // Of these pairs, role 2 with state 0 alone has a text. Role 2 loses it from state 1 on, and
    // roles 1 and 0 have none even at state 0.
    struct Label {
        long role, state;
        const char* text;
    } const labels[] = {{2, 0, "未认证"}, {2, 1, ""}, {2, 2, ""}, {2, 3, ""}, {1, 0, ""}, {0, 0, ""}};
    for (const Label& l : labels) EXPECT_EQ(KLMyMenuController::certificationLabel(l.role, l.state), l.text) << l.role << "/" << l.state;

    auto me = openMe();
    logIn({{"role", 2}, {"driverinfo", {{"allVerified", 0}}}});
    auto cell = std::dynamic_pointer_cast<KLMenuCell>(cellAt(me, 1, 2));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->accessoryLabel()->isHidden());
    EXPECT_EQ(cell->accessoryLabel()->text(), "未认证");
    // The same cell, reused for the next row, carries no label over.
    me->tableView()->reloadData();
    auto wallet = std::dynamic_pointer_cast<KLMenuCell>(cellAt(me, 1, 3));
    EXPECT_EQ(wallet->titleLab()->text(), "我的钱包");
    EXPECT_TRUE(wallet->accessoryLabel()->isHidden());
    // The same row after a change of state from 0 to 1: the label must be hidden again, not just
    // left with its old text.
    logIn({{"role", 2}, {"driverinfo", {{"allVerified", 1}}}});
    EXPECT_TRUE(std::dynamic_pointer_cast<KLMenuCell>(cellAt(me, 1, 2))->accessoryLabel()->isHidden());
    // This text is fixed in the menu entry, so it shows whatever the certification state is.
    auto store = std::dynamic_pointer_cast<KLMenuCell>(cellAt(me, 2, 0));
    EXPECT_FALSE(store->accessoryLabel()->isHidden());
    EXPECT_EQ(store->accessoryLabel()->text(), "兑换好礼");
}

TEST_F(MeTabTest, ReviewsOpenForTheStoredRole) {
    auto me = openMe();
    logIn({{"name", "小王"}});
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The role is stored as a string and reaches the reviews screen as a number: "2" gives 2, "1"
    // gives 1, and no stored value falls back to 1.
    const std::pair<std::optional<std::string>, long> cases[] = {{std::nullopt, 1}, {"2", 2}, {"1", 1}};
    for (const auto& [stored, role] : cases) {
        if (stored) {
            defaults->setObject(Value(*stored), "role_type");
        } else {
            // The key is removed, not just left unset, because the standard defaults are shared
            // and may hold a role from elsewhere.
            defaults->removeObjectForKey("role_type");
        }
        select(me, 1, 1);
        auto reviews = std::dynamic_pointer_cast<KLAllJudgementsViewController>(top());
        ASSERT_TRUE(reviews);
        EXPECT_EQ(reviews->currentRole(), role);
        EXPECT_EQ(reviews->userCid(), "C77");
        EXPECT_TRUE(reviews->isJudgingMe());
        // Going to the root takes the me screen off along with the reviews, so the same instance
        // is pushed again for the next role.
        nav->popToRootViewControllerAnimated(false);
        nav->pushViewController(me, false);
        ui.settle();
    }
}

TEST_F(MeTabTest, CertificationRouteFollowsTheStateAndTheCarFields) {
    // State 3 leads to the certified screen with or without car fields. Below 3 a filled field
    // decides: a plate, or carcolor "3", leads to the car info. A carcolor of "0" counts as not
    // filled, so it leads to the editor just as having no fields does.
    struct Case {
        Json driver;
        const char* expected;  // "certified", "carInfo", "edit"
    } const cases[] = {
        {{{"allVerified", 3}}, "certified"},
        {{{"allVerified", 3}, {"cartypename", "大众 朗逸"}, {"carplate", "浙A12345"}}, "certified"},
        {{{"allVerified", 1}, {"carplate", "浙A12345"}}, "carInfo"},
        {{{"allVerified", 0}, {"carcolor", "3"}}, "carInfo"},
        {{{"allVerified", 0}, {"carcolor", "0"}}, "edit"},
        {{{"allVerified", 2}}, "edit"},
    };
    for (const Case& c : cases) {
        // A new screen for each case, so that carInfoVC() cannot be one made by an earlier case.
        auto me = openMe();
        logIn({{"driverinfo", c.driver}});
        select(me, 1, 2);
        const std::string expected = c.expected;
        if (expected == "certified") {
            EXPECT_TRUE(std::dynamic_pointer_cast<KLCarInfoCertifyController>(top())) << c.driver.dump();
        } else if (expected == "carInfo") {
            EXPECT_TRUE(std::dynamic_pointer_cast<KLCarInfoController>(top())) << c.driver.dump();
            EXPECT_EQ(me->carInfoVC(), top());
        } else {
            auto editor = std::dynamic_pointer_cast<KLCarInfoEditController>(top());
            ASSERT_TRUE(editor) << c.driver.dump();
            // The type is checked before the identity because two null pointers would also compare
            // equal. Together they show that the editor holds the very car info screen the menu
            // keeps.
            EXPECT_TRUE(std::dynamic_pointer_cast<KLCarInfoController>(editor->next()));
            EXPECT_EQ(editor->next(), me->carInfoVC());
        }
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(MeTabTest, WalletClearsOneFlagPerTapAndItsDot) {
    auto me = openMe();
    logIn({{"name", "小王"}});
    auto flags = BookRedNoticeEntity::sharedInstance();
    // Both flags are raised so that the order shows: the first tap lowers account and leaves
    // coupon, the second finds account already down and lowers coupon.
    flags->setAccount(true);
    flags->setCoupon(true);
    KLReddotInfo::shareInfo()->setUserWallet(true);
    auto wallet = std::dynamic_pointer_cast<KLMenuCell>(cellAt(me, 1, 3));
    EXPECT_TRUE(UIView_Reddot::showReddot(wallet->titleLab()));
    // The coupon flag is up, yet the coupon row has no dot; the wallet row is the one marked.
    EXPECT_FALSE(UIView_Reddot::showReddot(std::dynamic_pointer_cast<KLMenuCell>(cellAt(me, 1, 4))->titleLab()));
    select(me, 1, 3);
    EXPECT_FALSE(flags->account());
    EXPECT_TRUE(flags->coupon()) << "one flag per tap";
    EXPECT_FALSE(KLReddotInfo::shareInfo()->userWallet());
    EXPECT_TRUE(std::dynamic_pointer_cast<KLPurseViewController>(top()));
    nav->popViewControllerAnimated(false);
    ui.settle();
    select(me, 1, 3);
    EXPECT_FALSE(flags->coupon());
}

TEST_F(MeTabTest, RowsOpenTheirScreensAndWebPagesAfterTheirDotsGoOff) {
    auto me = openMe();
    logIn({{"name", "小王"}});
    auto dots = KLReddotInfo::shareInfo();
    dots->setUserPoints(true);
    dots->setInvited(true);
    select(me, 2, 0);
    EXPECT_FALSE(dots->userPoints());
    auto mall = std::dynamic_pointer_cast<KLWebViewController>(top());
    ASSERT_TRUE(mall);
    // A part of the address is searched for, so the host and any parameters may differ without
    // breaking the case.
    EXPECT_NE(mall->webUrl().find("/app/jifen"), std::string::npos) << mall->webUrl();
    nav->popViewControllerAnimated(false);
    ui.settle();
    select(me, 2, 1);
    EXPECT_FALSE(dots->invited());
    auto invite = std::dynamic_pointer_cast<KLWebViewController>(top());
    ASSERT_TRUE(invite);
    // The last part of the path is the cid that logIn stored.
    EXPECT_NE(invite->webUrl().find("H5/Invite/index/encrypted_cid/C77"), std::string::npos) << invite->webUrl();
    nav->popViewControllerAnimated(false);
    ui.settle();

    select(me, 0, 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLPersonalHomePageController>(top()));
    nav->popViewControllerAnimated(false);
    ui.settle();
    select(me, 1, 0);
    // The screen is recognised by its class name, with a guard that turns an empty stack into a
    // failed comparison instead of a crash.
    EXPECT_EQ(top() ? top()->className() : "", KLScreenNames::kMyPosts);
    nav->popViewControllerAnimated(false);
    ui.settle();
    select(me, 1, 4);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLDiscountViewController>(top()));
    nav->popViewControllerAnimated(false);
    ui.settle();
    me->rigthItemClick();
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLServerChooseViewController>(top()));
    // The same button brought up the login screen when logged out; with a session it pushes and
    // presents nothing.
    EXPECT_FALSE(nav->presentedViewController());
}

TEST_F(MeTabTest, RedrawsOnEveryBadgeUpdateAndLogsItsPage) {
    auto me = openMe();
    // Unlike cellAt, this reads the cell the table is showing, so it changes only once the table
    // has been redrawn. It is a lambda because a reload may put another cell in the row, and a
    // kept pointer would go on showing the old one.
    auto head = [&] { return std::dynamic_pointer_cast<KLHeadCell>(me->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0))); };
    ASSERT_TRUE(head());
    EXPECT_FALSE(head()->notLoginlab()->isHidden());
    logIn({{"name", "小王"}});
    // Nothing in the case asks the table to reload, so the new name can appear only if the screen
    // reacts to this change of the dot model.
    KLReddotInfo::shareInfo()->setMaterialEdit(true);
    ui.settle();
    EXPECT_TRUE(head()->notLoginlab()->isHidden()) << "reloaded on the model's update";
    EXPECT_EQ(head()->nameLab()->text(), "小王");
    EXPECT_TRUE(UIView_Reddot::showReddot(head()));
    bool began = false;
    // Other reports may be in the list, so it is searched for the page instead of being compared
    // as a whole.
    for (const auto& report : UsageAnalytics::primary()->reports())
        if (report.kind == UsageAnalytics::Kind::PageBegin && report.name == "Me") began = true;
    EXPECT_TRUE(began);
}

}  // namespace
