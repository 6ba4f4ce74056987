// The profile's review list: pages by "total_count", the header from "userStat" (a driver's
// shares), the empty mark, one request at a time with a pull-down run after the page on its
// way, and the entrance rows' count and score.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "core/model/UserSimpleEntity.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/KLCommentEntranceCell.h"
#include "ratings/KLDriverServiceScoreView.h"
#include "ratings/KLJudgeTimesAndScoreView.h"
#include "ratings/KLUserMoreCommentsViewController.h"
#include "ratings/RatingsScreenTest_test.h"

namespace {


// The peer records paths with a leading slash, which the controller leaves out when it makes the
// request.
constexpr const char* kDriverPath = "/V3/BookingPassenger/getDriverAllReviewList";
constexpr const char* kPassengerPath = "/V3/BookingDriver/getPassengerAllReviewList";

// The number of rows and the announced total are independent, because the screen decides from the
// total alone whether more pages follow: 20 rows of 40 means one more page.
Json reviewPage(int count, int total) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back({{"score", 5},
                        {"content", "第" + std::to_string(i) + "条评价，司机很准时"},
                        {"create_time", "20260105083000"},
                        {"reviewee_user_nickname", "乘客" + std::to_string(i)},
                        {"passenger_info", {{"gender", 1}}}});
    }
    return {{"code", 0},
            {"list", list},
            {"total_count", total},
            {"userStat", {{"as_driver_one2one", 0.29}, {"as_driver_ontime", 0.57}, {"as_driver_clean", 1}, {"as_driver_average_score", 4.96},
                          {"as_passenger_average_score", 4.5}}}};
}

// Opens the screen in either role against the scripted peer and waits for its replies.
class MoreCommentsTest : public kelotest::RatingsScreenTest {
protected:
    void TearDown() override {
        // The test's own reference goes first; the base then drops the navigation that also holds
        // the screen.
        screen.reset();
        RatingsScreenTest::TearDown();
    }
    // The answer is scripted before the push, because loading the view sends the page 1 request by
    // itself.
    void open(long role, const Json& first) {
        path = role == 2 ? kDriverPath : kPassengerPath;
        peer.answer(path, 200, first.dump());
        screen = alloc<KLUserMoreCommentsViewController>();
        screen->initWithUserCidCheckIdRoleType("1001", "2002", role);
        pushScreen(screen);
        land(1);
    }
    // The count is the total for this path since the test began, not the new requests: page 1 is
    // land(1), the next page land(2). Waiting for refreshing() to clear makes sure the reply has
    // been merged, not just received.
    void land(std::size_t requests) {
        waitForRequests(path, requests);
        ASSERT_TRUE(runUntil([&] { return !screen->refreshing(); }, 20));
        ui.settle();
    }
    UITableViewRef table() const { return screen->judgesTableView()->table(); }

    std::string path;
    std::shared_ptr<KLUserMoreCommentsViewController> screen;
};

// Follows a driver's list of 40 over two pages: the first leaves more to load, the second
// completes it.
TEST_F(MoreCommentsTest, PagesFollowTheTotalAndTheHeaderShowsTheShares) {
    open(2, reviewPage(20, 40));
    const std::string sent = peer.requestsTo(kDriverPath)[0].body;
    for (const char* part : {"user_cid=1001", "driver_cid=2002", "page=1", "page_size=20"}) EXPECT_NE(sent.find(part), std::string::npos) << part;
    EXPECT_EQ(screen->title(), "评价");
    EXPECT_TRUE(screen->haveMore());
    // The next page to ask for, although only page 1 has been loaded.
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(table()->numberOfSections(), 20);
    EXPECT_EQ(table()->tableHeaderView(), screen->scoreView());
    auto service = std::dynamic_pointer_cast<KLDriverServiceScoreView>(screen->scoreView());
    ASSERT_TRUE(service);
    EXPECT_EQ(service->oneToOnePercentLabel.lock()->attributedText()->string(), "29%");
    // 4.96 is shown with one decimal, so it rounds up to 5.0.
    EXPECT_EQ(service->timesAndScoreView->totalScore.lock()->text(), "5.0分");
    EXPECT_GE(screen->tableViewHeightForRowAtIndexPath(table(), NSIndexPath::indexPathForRowInSection(0, 0)), 100);
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table(), 0), 0);
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table(), 1), 10);

    peer.answer(kDriverPath, 200, reviewPage(20, 40).dump());
    screen->sendRequset(false);
    land(2);
    EXPECT_NE(peer.requestsTo(kDriverPath)[1].body.find("page=2"), std::string::npos);
    // 2 * 20 is not below 40, so page 2 was the last.
    EXPECT_FALSE(screen->haveMore());
    EXPECT_EQ(screen->rideDriverReviewEntityArr().size(), 40u);
}

// Also covers the passenger side, which has its own path and sends the id as passenger_cid.
TEST_F(MoreCommentsTest, AnEmptyFirstPageShowsTheMarkWithoutHeader) {
    open(1, reviewPage(0, 0));
    // The request took the mark off its first parent, and the empty reply put it on the table.
    EXPECT_EQ(screen->waterView()->superview(), table());
    EXPECT_FALSE(table()->tableHeaderView());
    EXPECT_TRUE(shows("还没有人给你评价呢"));
    EXPECT_NE(peer.requestsTo(kPassengerPath)[0].body.find("passenger_cid=2002"), std::string::npos);
}

// The total of 60 leaves more after page 1, so the next call asks for page 2.
TEST_F(MoreCommentsTest, APullDownDuringAPageRunsAfterItMerges) {
    open(2, reviewPage(20, 60));
    // One answer for both requests: the page-1 request may leave as soon as page 2 has merged,
    // before a test could change the answer. Page 2 makes the list 23, page 1 then replaces it.
    peer.answer(kDriverPath, 200, reviewPage(3, 3).dump());
    screen->sendRequset(false);  // page 2 on its way
    // Fatal on purpose: without a request under way, the pull-down below would be sent at once and
    // the test would prove nothing.
    ASSERT_TRUE(screen->refreshing());
    screen->sendRequset(true);   // no second request now
    // At least two, since the third request may already have left by the time this is checked.
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kDriverPath).size() >= 2; }, 20));
    land(3);
    const auto requests = peer.requestsTo(kDriverPath);
    // Exactly three: page 1 on opening, page 2, and a single page 1 for the pull-down that waited.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[1].body.find("page=2"), std::string::npos);
    EXPECT_NE(requests[2].body.find("page=1"), std::string::npos);
    EXPECT_EQ(screen->rideDriverReviewEntityArr().size(), 3u);  // page 1 replaced the list
}

// The refusal comes with HTTP 200 and a nonzero code, so it takes the success callback and its
// status branch, not the failure callback.
TEST_F(MoreCommentsTest, ARefusedPageKeepsTheListAndShowsTheMessage) {
    open(1, reviewPage(20, 40));
    peer.answer(kPassengerPath, 200, R"({"code":215,"message":"分页参数无效"})");
    screen->sendRequset(false);
    land(2);
    EXPECT_EQ(lastToast(), "分页参数无效");
    EXPECT_EQ(screen->rideDriverReviewEntityArr().size(), 20u);
    // A refusal must release the request lock too, or no further page could be asked for.
    EXPECT_FALSE(screen->refreshing());
}

// One user with different figures per role, so a mix-up of the roles would show in the count.
TEST_F(MoreCommentsTest, EntranceRowsShowTheRolesCountAndScore) {
    auto user = UserSimpleEntity::fromJSONString(
        R"({"stat_info": {"as_driver_reviews_num": 1200, "as_driver_average_score": 4.84, "as_passenger_reviews_num": 3, "as_passenger_average_score": 5}})");
    ASSERT_TRUE(user);
    auto objects = UINib::nibWithNibName(KLCommentEntranceCell::kNibName, nullptr)->instantiateWithOwner(nullptr, {});
    auto entrance = std::dynamic_pointer_cast<KLCommentEntranceCell>(objects.front());
    ASSERT_TRUE(entrance);
    entrance->configCellWithUserEntityRoleType(user, 2);
    // 1200 reviews are past the three-digit limit and show as 999+, while the 3 of the passenger
    // role appear as they are.
    EXPECT_EQ(entrance->judgeLabel.lock()->attributedText()->string(), "全部评价 (999+次)");
    EXPECT_EQ(entrance->totalScore.lock()->text(), "4.8分");
    entrance->configCellWithUserEntityRoleType(user, 1);
    EXPECT_EQ(entrance->judgeLabel.lock()->attributedText()->string(), "全部评价 (3次)");
    // With this set, the same user and role give a plain label without a count, and the stars are
    // hidden.
    entrance->setIgnoreCheckRole(true);
    entrance->configCellWithUserEntityRoleType(user, 1);
    EXPECT_EQ(entrance->judgeLabel.lock()->text(), "全部评价");
    EXPECT_TRUE(entrance->starsView.lock()->isHidden());

    // Built in code rather than from a nib, yet it must show the same driver score as the entrance
    // row, 4.84 as 4.8.
    auto header = alloc<KLUserCommentsHeaderCell>();
    header->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLUserCommentsHeaderCell::kReuseIdentifier);
    header->configCellWithUserEntityRoleType(user, 2);
    EXPECT_EQ(header->scoreView->totalScore.lock()->text(), "4.8分");
    EXPECT_EQ(KLCommentEntranceCell::heightOfCell(), 44);
    EXPECT_EQ(KLUserCommentsHeaderCell::heightOfCell(), 44);
}

}  // namespace
