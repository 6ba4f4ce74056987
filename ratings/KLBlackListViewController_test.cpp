// The blacklist screen: pages of 20 with the "查看更多" footer, the empty-list mark (and none
// under shown rows), rows by gender, unblocking by swipe (the last one leaves the mark), and
// refused or failed requests.

#include <algorithm>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/BlackListEntity.h"
#include "ratings/KLBlackListTableViewCell.h"
#include "ratings/KLBlackListViewController.h"
#include "ratings/RatingsScreenTest_test.h"
#include "tests/support/HeldReplies.h"
#include "ui/KLWaterMarkView.h"

namespace {


constexpr const char* kPagePath = "/V3/User/getBlackList";
constexpr const char* kRemovePath = "/V3/User/removeFromBlackList";

// One user as the server sends it. The number makes both id and name, so user(7) is "c7" and
// "用户7"; gender is 1 unless a test asks for another.
Json user(int n, int gender = 1) {
    return {{"user_cid", "c" + std::to_string(n)},
            {"nick_name", "用户" + std::to_string(n)},
            {"image_url", ""},
            {"gender", gender},
            {"black_time", "20260105083000"}};
}

// A page reply with count users numbered upwards from first: blockedPage(21, 1, false) holds just
// c21, and a count of 0 gives an empty array, not a missing one.
Json blockedPage(int first, int count, bool more) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(user(first + i));
    return {{"code", 0}, {"blackList", list}, {"hasmore", more}};
}

class BlackListScreenTest : public kelotest::RatingsScreenTest {
protected:
    void TearDown() override {
        screen.reset();
        RatingsScreenTest::TearDown();
    }
    // Opens the screen on its first page. The answer has to be in place before the push, since
    // viewDidLoad sends the request.
    void open(const Json& first) {
        peer.answer(kPagePath, 200, first.dump());
        screen = alloc<KLBlackListViewController>();
        screen->init();
        pushScreen(screen);
        waitForPages(1);
        // The list's footer is brought up to date a moment after the page, reloading the rows.
        ui.advance(1);
        ui.settle();
    }
    // n counts the page requests since the test began, not the new ones: open has used up the
    // first, so a test's next load waits for 2.
    void waitForPages(std::size_t n) { waitForRequests(kPagePath, n); }
    UITableViewRef table() const { return screen->blackListTable()->table(); }
    // The mark view exists from viewDidLoad on; being shown means that it lies in the table.
    bool markShown() const { return screen->waterView()->superview() == table(); }

    std::shared_ptr<KLBlackListViewController> screen;
};

TEST_F(BlackListScreenTest, AnEmptyListShowsTheMarkAndNoFooter) {
    open(blockedPage(1, 0, false));
    EXPECT_EQ(screen->title(), "屏蔽名单");
    // The body is searched for each parameter by itself, so their order does not matter.
    const auto sent = peer.requestsTo(kPagePath).front().body;
    for (const char* part : {"user_cid=1001", "page=1", "page_size=20"}) EXPECT_NE(sent.find(part), std::string::npos) << part;
    EXPECT_TRUE(markShown());
    EXPECT_EQ(screen->waterView()->imageName(), "icon_blacklist_blank_list");
    EXPECT_EQ(screen->waterView()->imageDescription(), "目前无人上榜");
    EXPECT_TRUE(shows("目前无人上榜"));
    EXPECT_EQ(screen->tableViewHeightForFooterInSection(table(), 0), 0);
}

TEST_F(BlackListScreenTest, PagesOfTwentyGrowThroughTheFooterUntilNoMore) {
    open(blockedPage(1, 20, true));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 20);
    EXPECT_FALSE(markShown());
    // The reply had more, so the screen already names the page to ask for next.
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(screen->tableViewHeightForFooterInSection(table(), 0), 44);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table(), NSIndexPath::indexPathForRowInSection(0, 0)), 80);

    peer.answer(kPagePath, 200, blockedPage(21, 1, false).dump());
    // To the end of the list, where the footer is.
    const CGFloat end = std::max<CGFloat>(0, table()->contentSize().height - table()->bounds().size.height);
    table()->setContentOffset(CGPointMake(0, end), false);
    ui.settle();
    // tap returns an error, or nothing when it worked, hence ASSERT_FALSE.
    ASSERT_FALSE(ui.tap(platform::ViewQuery::text("查看更多")));
    waitForPages(2);
    EXPECT_NE(peer.requestsTo(kPagePath)[1].body.find("page=2"), std::string::npos);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 21);
    EXPECT_EQ(screen->tableViewHeightForFooterInSection(table(), 0), 0);
    // Page 2 had nothing after it, so the number stays at the page that landed.
    EXPECT_EQ(screen->currentPage(), 2);

    // A pull-down asks page 1 again and replaces the rows.
    peer.answer(kPagePath, 200, blockedPage(1, 3, false).dump());
    screen->sendRequset(true);
    waitForPages(3);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);
}

// Replies that cross: a pull while the next page is on its way, and two pulls (as two removals
// make) whose older reply lands last. The rows are the newest pull's, once.
TEST_F(BlackListScreenTest, RepliesThatCrossLandAsThePagesTheyAskedFor) {
    open(blockedPage(1, 20, true));
    kelotest::HeldReplies held(peer.baseURL());  // what no rule holds goes to the peer
    auto rows = [&] {
        std::vector<std::string> cids;
        for (const auto& row : screen->dataArray()) cids.push_back(row->user_cid);
        return cids;
    };
    // Lets a held reply through and waits until it has landed. A failed ASSERT in a lambda leaves
    // the lambda only; the checks after the call still run.
    auto land = [&](platform::ScriptedRule& rule) {
        rule.release();
        ASSERT_TRUE(held.land());
        ui.settle();
    };

    // Page 2 is held while a pull brings five other rows. Had it landed late, there would be 5 +
    // 20 = 25 rows and currentPage would be 3.
    auto& next = held.hold(kPagePath, blockedPage(21, 20, true).dump(), 2);
    screen->loadMore();
    peer.answer(kPagePath, 200, blockedPage(101, 5, false).dump());
    screen->sendRequset(true);
    ASSERT_TRUE(runUntil([&] { return rows().size() == 5; }));
    land(next);
    EXPECT_EQ(rows(), (std::vector<std::string>{"c101", "c102", "c103", "c104", "c105"}));
    EXPECT_EQ(screen->currentPage(), 1);

    // Both requests ask for page 1, so the page number cannot tell them apart; the order of asking
    // must. If the older reply landed last, the rows would be c201 to c203.
    auto& older = held.hold(kPagePath, blockedPage(201, 3, false).dump(), 1);
    peer.answer(kPagePath, 200, blockedPage(301, 2, false).dump());
    screen->sendRequset(true);
    screen->sendRequset(true);
    ASSERT_TRUE(runUntil([&] { return rows().size() == 2; }));
    land(older);
    EXPECT_EQ(rows(), (std::vector<std::string>{"c301", "c302"}));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 2);
}

// The mark goes by the whole list, not by the page: 20 rows and an empty page 2 are still 20 rows.
TEST_F(BlackListScreenTest, AnEmptyLaterPageUnderShownRowsShowsNoMark) {
    open(blockedPage(1, 20, true));
    peer.answer(kPagePath, 200, blockedPage(21, 0, false).dump());
    screen->loadMore();
    waitForPages(2);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 20);
    EXPECT_FALSE(markShown());
}

TEST_F(BlackListScreenTest, RowsShowTheUserByGender) {
    // The inner braces make an array, as their elements are objects and not pairs of a name and a
    // value.
    Json reply = {{"code", 0}, {"blackList", {user(1, 1), user(2, 2), user(3, 0)}}, {"hasmore", false}};
    // The third user has a time that cannot be read and a gender of 0, which covers the empty date
    // and the "else female" case together.
    reply["blackList"][2]["black_time"] = "not a time";
    open(reply);
    struct Case {
        int row;
        const char* name;
        const char* sex;
        const char* placeholder;
        std::string date;
    } const cases[] = {
        {0, "用户1", "icon_male", "F0_default_male_colour", KLBlackListTableViewCell::blockTimeText("20260105083000")},
        {1, "用户2", "icon_female", "F0_default_female_colour", KLBlackListTableViewCell::blockTimeText("20260105083000")},
        {2, "用户3", "icon_female", "F0_default_female_colour", ""},
    };
    // The cases take their dates from blockTimeText itself, so its format is pinned here once by a
    // literal text.
    EXPECT_EQ(KLBlackListTableViewCell::blockTimeText("20260105083000"), "屏蔽时间 2026年1月5日 08:30");
    for (const Case& c : cases) {
        auto cell = std::dynamic_pointer_cast<KLBlackListTableViewCell>(table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(c.row, 0)));
        ASSERT_TRUE(cell) << c.row;
        EXPECT_EQ(cell->nameLabel.lock()->text(), c.name);
        EXPECT_EQ(cell->sexIconView.lock()->image(), UIImage::imageNamed(c.sex)) << c.row;
        EXPECT_EQ(cell->headIconView.lock()->image(), UIImage::imageNamed(c.placeholder)) << c.row;
        EXPECT_EQ(cell->headIconView.lock()->layer()->cornerRadius(), 25);
        EXPECT_EQ(cell->dateLabel.lock()->text(), c.date) << c.row;
    }
}

// Covers both ways a row leaves: the deletion on the spot and the reload after it. One row left,
// not none, shows that the two do not remove twice.
TEST_F(BlackListScreenTest, UnblockingRemovesTheRowAndTheLastLeavesTheMark) {
    open(blockedPage(1, 2, false));
    peer.answer(kRemovePath, 200, R"({"code":0,"message":"移除成功"})");
    // The reload after the removal replaces the rows, so the peer's next page must no longer list
    // c1.
    peer.answer(kPagePath, 200, blockedPage(2, 1, false).dump());
    ASSERT_FALSE(ui.swipeToDelete(table(), NSIndexPath::indexPathForRowInSection(0, 0)));
    waitForPages(2);
    ASSERT_EQ(peer.requestsTo(kRemovePath).size(), 1u);
    EXPECT_NE(peer.requestsTo(kRemovePath)[0].body.find("black_user_cids=c1"), std::string::npos);
    EXPECT_EQ(lastToast(), "移除成功");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screen->dataArray().front()->user_cid, "c2");

    peer.answer(kPagePath, 200, blockedPage(1, 0, false).dump());
    ui.advance(3);  // the toast, which holds the screen's touches while it shows, and the footer update
    ui.settle();
    // The error is kept so that a swipe that did not work says why.
    auto refused = ui.swipeToDelete(table(), NSIndexPath::indexPathForRowInSection(0, 0));
    ASSERT_FALSE(refused) << refused->localizedDescription();
    waitForPages(3);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(markShown());
}

// A code other than 0 reaches the failure callback, which does nothing: no toast, no row removed,
// and no second page request.
TEST_F(BlackListScreenTest, ARefusedUnblockKeepsTheRowSilently) {
    open(blockedPage(1, 2, false));
    const std::size_t toastsBefore = toasts().size();
    peer.answer(kRemovePath, 200, R"({"code":215,"message":"用户不存在"})");
    ASSERT_FALSE(ui.swipeToDelete(table(), NSIndexPath::indexPathForRowInSection(0, 0)));
    waitForRequests(kRemovePath, 1);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(toasts().size(), toastsBefore);
    EXPECT_EQ(peer.requestsTo(kPagePath).size(), 1u);
}

// The rows and the footer stay, as applyPage does not run for a refused page; the same page can be
// asked for again.
TEST_F(BlackListScreenTest, ARefusedPageShowsTheMessageAndKeepsTheRows) {
    open(blockedPage(1, 20, true));
    peer.answer(kPagePath, 200, R"({"code":215,"message":"分页参数无效"})");
    screen->loadMore();
    waitForPages(2);
    EXPECT_EQ(lastToast(), "分页参数无效");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 20);
    EXPECT_FALSE(markShown());
}

}  // namespace
