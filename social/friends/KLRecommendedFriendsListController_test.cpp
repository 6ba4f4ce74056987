// The recommended people: pages of 20, the last shared ride's day, the form's result on the
// person it was opened for, the empty list and a failed page asked for again.

#include "booking/BookingTest_test.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "social/friends/KLFriendInfoViewCell.h"
#include "social/friends/KLRecommendedFriendsListController.h"
#include "ui/CustomTableViewController.h"
#include "ui/controls/KLBookOrderWatermarkView.h"

namespace bookingtest {
namespace {

// The ride time sits beside "user_info", not inside it, and is left out altogether when lastRide
// is empty, so a person without a shared ride is tested as a missing key.
nlohmann::json person(const std::string& cid, const std::string& name, const std::string& lastRide = {}) {
    nlohmann::json p = {{"user_info", {{"cid", cid}, {"name", name}, {"gender", 2}, {"logourl", ""}, {"driver_state", 3}}}};
    if (!lastRide.empty()) p["last_ride_time"] = lastRide;
    return p;
}

class RecommendedFriendsTest : public BookingStackTest {
protected:
    void SetUp() override {
        BookingStackTest::SetUp();
        logIn("C-me");
    }
    // The screen asks for page 1 by itself while it is being shown, so a test has to register its
    // answer before calling this. The list can be read as soon as it returns.
    std::shared_ptr<KLRecommendedFriendsListController> open() {
        auto screen = alloc<KLRecommendedFriendsListController>();
        screen->init();
        root->pushViewController(screen, false);
        ui.settle();
        land();
        ui.settle();
        return screen;
    }
    // The cell is asked from the controller and shows the list as it is at that moment, so a test
    // calls this again after a change instead of keeping an earlier cell.
    static std::shared_ptr<KLFriendInfoViewCell> row(const std::shared_ptr<KLRecommendedFriendsListController>& screen, long index) {
        return std::dynamic_pointer_cast<KLFriendInfoViewCell>(screen->tableViewCellForRowAtIndexPath(
            screen->listTable()->table(), NSIndexPath::indexPathForRowInSection(index, 0)));
    }
    // The click handler learns its row from the sender's tag alone, so a bare button tagged 1
    // stands for a tap on the second row.
    static std::shared_ptr<UIButton> tagged(long index) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setTag(index);
        return button;
    }
};

TEST_F(RecommendedFriendsTest, TheLastRideDayShowsWithoutLeadingZeros) {
    struct Case {
        const char* time;
        // "0305" in the time becomes 3月5日, while 12 and 31 keep both digits. A text that is no
        // time, "soon", gives the same empty result as no time.
        const char* text;
    } const cases[] = {{"20160305081500", "最近拼车:3月5日"}, {"20161231235959", "最近拼车:12月31日"}, {"", ""}, {"soon", ""}};
    for (const Case& c : cases) EXPECT_EQ(KLRecommendedFriendsListController::lastRideText(c.time), c.text) << c.time;
}

TEST_F(RecommendedFriendsTest, RowsAndTheFormsResultOnItsPerson) {
    answer("/User/getRecommendedFriends",
           {{"friends", nlohmann::json::array({person("C-24", "小鹿爱爬山", "20160305081500"), person("C-25", "背包客老王"),
                                               person("C-26", "周末去哪儿")})}});
    auto screen = open();
    const auto form = sent("/User/getRecommendedFriends").back();
    EXPECT_EQ(form.at("page"), "1");
    EXPECT_EQ(form.at("page_size"), "20");
    EXPECT_EQ(form.at("user_cid"), "C-me");
    EXPECT_EQ(screen->title(), "可能感兴趣的人");
    ASSERT_EQ(screen->list().size(), 3u);
    EXPECT_EQ(row(screen, 0)->descLabel1()->text(), "最近拼车:3月5日");
    EXPECT_EQ(row(screen, 1)->descLabel1()->text(), "");
    EXPECT_EQ(row(screen, 0)->operationBtn()->titleForState(UIControlStateNormal), "加好友");
    EXPECT_TRUE(shows("小鹿爱爬山"));

    // Sent, already friends, closed: by person.
    screen->clickRequestFriendBtn(tagged(1));
    // The result names no person, so each click has to come directly before its own result. Here 2
    // marks row 1 as sent, 1 marks row 2 as a friend, and 0 leaves row 0 open for another try.
    screen->addFriendResult(2);
    screen->clickRequestFriendBtn(tagged(2));
    screen->addFriendResult(1);
    screen->clickRequestFriendBtn(tagged(0));
    screen->addFriendResult(0);
    struct Expect {
        long row;
        bool enabled;
        const char* title;
    } const rows[] = {{0, true, "加好友"}, {1, false, "待验证"}, {2, false, "已添加"}};
    // A button holds a title per state, so the title is read for the state the row should be in.
    for (const Expect& e : rows) {
        auto button = row(screen, e.row)->operationBtn();
        EXPECT_EQ(button->isEnabled(), e.enabled) << e.row;
        EXPECT_EQ(button->titleForState(e.enabled ? UIControlStateNormal : UIControlStateDisabled), e.title) << e.row;
    }

    // A refresh replaced the list before the form answered: its person is gone, nothing changes.
    screen->clickRequestFriendBtn(tagged(0));
    // The click was on C-24 in row 0, and row 0 now becomes C-27. A result applied by row index
    // would mark the wrong person.
    answer("/User/getRecommendedFriends", {{"friends", nlohmann::json::array({person("C-27", "新朋友")})}});
    screen->sendRequset(true);
    land();
    screen->addFriendResult(2);
    ASSERT_EQ(screen->list().size(), 1u);
    EXPECT_FALSE(screen->list()[0].contains("added"));
    EXPECT_TRUE(row(screen, 0)->operationBtn()->isEnabled());
}

TEST_F(RecommendedFriendsTest, AnEmptyListShowsTheTipAndAFailedPageIsAskedAgain) {
    answer("/User/getRecommendedFriends", {{"friends", nlohmann::json::array()}});
    auto screen = open();
    ASSERT_TRUE(screen->footer());
    EXPECT_EQ(screen->footer()->tipLabel()->text(), "暂时还没有可推荐的小伙伴");
    EXPECT_FALSE(screen->listTable()->havaNextPage());

    answer("/User/getRecommendedFriends", {{"friends", nlohmann::json::array({person("C-24", "小鹿爱爬山")})}});
    screen->sendRequset(true);
    land();
    EXPECT_FALSE(screen->footer());
    answer("/User/getRecommendedFriends", {{"code", 500}, {"message", "服务器繁忙"}});
    // The page before held one person, well under 20, yet a direct call still asks for page 2.
    screen->sendRequset(false);
    land();
    ui.settle();
    EXPECT_EQ(sent("/User/getRecommendedFriends").back().at("page"), "2");
    // The page number moves on only with a good reply, which is why the retry below asks for 2
    // again and not 3.
    EXPECT_EQ(screen->page(), 1);
    EXPECT_TRUE(shows("服务器繁忙"));
    EXPECT_EQ(screen->list().size(), 1u);
    answer("/User/getRecommendedFriends", {{"friends", nlohmann::json::array({person("C-25", "背包客老王")})}});
    screen->sendRequset(false);
    land();
    EXPECT_EQ(sent("/User/getRecommendedFriends").back().at("page"), "2") << "the same page again";
    EXPECT_EQ(screen->list().size(), 2u);
}

// A load-more, then two pulls, all on their way at once; the pulls' older reply and the page
// asked before them land last: the list is the newest pull's.
TEST_F(RecommendedFriendsTest, RepliesThatCrossLandAsThePagesTheyAskedFor) {
    const char* path = "/User/getRecommendedFriends";
    answer(path, {{"friends", nlohmann::json::array({person("C-1", "一")})}});
    auto screen = open();
    ASSERT_EQ(screen->list().size(), 1u);
    // Newer rules are asked first: the load-more takes `next`, the first pull `older`.
    answer(path, {{"friends", nlohmann::json::array({person("C-9", "九")})}});
    // Each held rule serves one request and then steps aside, so the second pull falls through to
    // the C-9 answer, the only one that arrives before the releases.
    auto& older = answer(path, {{"friends", nlohmann::json::array({person("C-5", "五")})}}).hold().times(1);
    auto& next = answer(path, {{"friends", nlohmann::json::array({person("C-3", "三")})}}).hold().times(1);
    screen->sendRequset(false);
    screen->sendRequset(true);
    screen->sendRequset(true);
    // The list already holds one person, C-1, so the size alone would be true at once; the cid
    // shows that the newest pull has landed.
    ASSERT_TRUE(runUntil([&] { return screen->list().size() == 1u && screen->list()[0]["user_info"]["cid"] == "C-9"; }));
    older.release();
    next.release();
    land();
    ui.settle();
    // Two people here would mean that C-3 was appended, and C-5 alone would mean that the older
    // pull had replaced the newer one.
    ASSERT_EQ(screen->list().size(), 1u);
    EXPECT_EQ(screen->list()[0]["user_info"]["cid"], "C-9");
    EXPECT_EQ(screen->page(), 1);
}

}  // namespace
}  // namespace bookingtest
