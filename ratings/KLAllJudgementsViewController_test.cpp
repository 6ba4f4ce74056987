// "全部评价": paging by "total_count", the switch and its late replies, the score row, answers
// (trim, blank, 800/801, answered, closed), the actions' analytics, and appeals written back.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/KLAllJudgementsViewController.h"
#include "ratings/KLJudgeShareController.h"
#include "platform/uikit/controls/UILabel.h"
#include "ratings/KLJudgementScoreCell.h"
#include "ratings/KLReviewItem.h"
#include "ratings/RatingsScreenTest_test.h"
#include "tests/support/HeldReplies.h"
#include "ui/KLSegementControl.h"

namespace {


// Drives the review list screen end to end against a scripted server: a test queues a JSON reply
// on the peer, opens the screen through the fixture, calls its handlers directly and then checks
// the request bodies, the role's stored items and the table. Role 2 reads kDriverList and role 1
// kPassengerList, so requests can be counted per role. A reply has to be queued before the call
// that asks for it, and the request waited for before its effect is checked. Table row 0 is the
// score row, so review n of a list (from 0) sits at row n + 1.
constexpr const char* kDriverList = "/V3/BookingPassenger/getDriverAllReviewList";
constexpr const char* kPassengerList = "/V3/BookingDriver/getPassengerAllReviewList";
constexpr const char* kAnswer = "/V3/User/reviewBack";

// Builds a page reply whose ids run from first to first + count − 1, so a test can tell by id
// which reply a row came from. The total is independent of count: reviewsPage(21, 3, 25) is a page
// of three that still claims 25 in all. Ride ids are 9000 + id, which lets a request body be
// checked against its review.
Json reviewsPage(int first, int count, int total) {
    Json list = Json::array();
    for (int i = first; i < first + count; ++i) {
        list.push_back({{"id", i},
                        {"ride_id", 9000 + i},
                        {"score", 4},
                        {"content", "评价" + std::to_string(i)},
                        {"create_time", "20260105083000"},
                        {"reviewee_user_nickname", "乘客" + std::to_string(i)},
                        {"passenger_info", {{"cid", "p"}, {"gender", 1}}},
                        {"driver_info", {{"cid", "d"}, {"gender", 1}}},
                        {"review_closed", false}});
    }
    // Both roles' figures travel in the same userStat, so one builder serves the driver and the
    // passenger list.
    return {{"code", 0}, {"list", list}, {"total_count", total}, {"userStat", {{"as_driver_one2one", 0.29}, {"as_passenger_average_score", 4.5}}}};
}

class AllJudgementsTest : public kelotest::RatingsScreenTest {
protected:
    void SetUp() override {
        RatingsScreenTest::SetUp();
        // The analytics object is reached through primary() and outlives a single test, so its
        // reports are cleared before the screen under test logs its own.
        UsageAnalytics::primary()->clearReports();
    }
    void TearDown() override {
        // The fixture's own reference to the screen goes first, before the base class takes down
        // what the screen was running on.
        screen.reset();
        RatingsScreenTest::TearDown();
    }
    // Queues the first page, then creates and pushes the screen, and returns once that page's
    // request has been waited for. A test that needs special items must edit the JSON before
    // passing it, because it is serialized here.
    void open(long role, const Json& first, bool mine = true) {
        peer.answer(role == 2 ? kDriverList : kPassengerList, 200, first.dump());
        screen = std::dynamic_pointer_cast<KLAllJudgementsViewController>(
            UIStoryboard::storyboardWithName("AllJudge", nullptr)->instantiateViewControllerWithIdentifier("allJudgementsViewController"));
        ASSERT_TRUE(screen);
        // User, role and ownership are set before the push, since showing the screen sends the
        // first request and that request already carries the user and goes to the role's path.
        screen->setUserCid("1001");
        screen->setCurrentRole(role);
        screen->setIsJudgingMe(mine);
        pushScreen(screen);
        settleRequests(role == 2 ? kDriverList : kPassengerList, 1);
    }
    // The count is the total for the path since the test began, not the number of new requests:
    // after open() has used 1, the next page waits for 2, then 3.
    void settleRequests(const char* path, std::size_t n) { waitForRequests(path, n); }
    UITableViewRef table() const { return screen->tableView(); }

    std::shared_ptr<KLAllJudgementsViewController> screen;
};

TEST_F(AllJudgementsTest, PagesLoadWhileFewerAreHeldThanTheTotal) {
    open(2, reviewsPage(1, 20, 25));
    const std::string sent = peer.requestsTo(kDriverList)[0].body;
    for (const char* part : {"user_cid=1001", "driver_cid=1001", "page=1", "page_size=20"}) EXPECT_NE(sent.find(part), std::string::npos) << part;
    EXPECT_EQ(screen->title(), "全部评价");
    // 20 reviews plus the score row. With 20 of 25 held, another page may be asked for.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 21);
    EXPECT_TRUE(screen->canLoadMore());
    // A driver's score row is 115 high, against 41 for a passenger's in the switch test, as it
    // also holds the service shares.
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table(), NSIndexPath::indexPathForRowInSection(0, 0)), 115);
    EXPECT_GE(*screen->tableViewHeightForRowAtIndexPath(table(), NSIndexPath::indexPathForRowInSection(1, 0)), 150);

    // A short page with a larger total still allows more; the total reached stops it.
    peer.answer(kDriverList, 200, reviewsPage(21, 3, 25).dump());
    // Three more make 23 of 25. A rule that stopped at any page shorter than 20 would end here and
    // lose the last two reviews.
    screen->startLoading();
    settleRequests(kDriverList, 2);
    EXPECT_NE(peer.requestsTo(kDriverList)[1].body.find("page=2"), std::string::npos);
    EXPECT_TRUE(screen->canLoadMore());
    peer.answer(kDriverList, 200, reviewsPage(24, 2, 25).dump());
    screen->startLoading();
    settleRequests(kDriverList, 3);
    // 20 + 3 + 2 reviews reach the total of 25, and the score row makes 26.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 26);
    EXPECT_FALSE(screen->canLoadMore());
}

// Two refreshes whose replies cross, and a next page asked before the second: the list is the
// newer refresh's.
TEST_F(AllJudgementsTest, RepliesAskedBeforeTheLatestRefreshAreDropped) {
    open(2, reviewsPage(1, 20, 45));
    kelotest::HeldReplies held(peer.baseURL());
    // Answers the startLoading() below, which asks for page 2; the other held reply answers the
    // first refresh, which asks for page 1. Their ids and totals differ from the final reply's, so
    // either one leaking in would show.
    auto& next = held.hold(kDriverList, reviewsPage(21, 20, 45).dump(), 2);
    auto& older = held.hold(kDriverList, reviewsPage(300, 4, 4).dump(), 1);
    screen->startLoading();
    screen->startRefreshing();
    // Both requests must have reached the server before the newest refresh starts; otherwise they
    // would not count as asked earlier.
    ASSERT_TRUE(runUntil([&] { return next.hitCount() == 1 && older.hitCount() == 1; }));
    peer.answer(kDriverList, 200, reviewsPage(500, 2, 2).dump());
    screen->startRefreshing();
    ASSERT_TRUE(runUntil([&] { return screen->driverData().dataSource.size() == 2u; }));
    // The stale replies are let go only after the newest one has been applied, so they arrive
    // last. If the last arrival won, the list would hold 4 rows from the older refresh or 22 with
    // the next page appended.
    older.release();
    next.release();
    ASSERT_TRUE(held.land());
    ui.settle();
    const Json& rows = screen->driverData().dataSource;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], 500);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);
    // Two of two are held. The dropped page 2 claimed a total of 45, which would have turned
    // loading back on.
    EXPECT_FALSE(screen->canLoadMore());
}

// The bar's menu button is the round 22-point picture, not stretched into an oval.
TEST_F(AllJudgementsTest, TheMenuButtonIsRound) {
    open(2, reviewsPage(1, 1, 1));
    const auto items = screen->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(items.size(), 1u);
    auto button = std::dynamic_pointer_cast<UIButton>(items.front()->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().size, CGSizeMake(22, 22));
    auto image = button->backgroundImageForState(UIControlStateNormal);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), button->frame().size);
}

TEST_F(AllJudgementsTest, TheSwitchLoadsARoleOnceAndALateReplyStaysWithItsRole) {
    open(2, reviewsPage(1, 2, 2));
    ASSERT_TRUE(screen->segmentControl());
    // The switch index is the role minus one: role 2 is at index 1.
    EXPECT_EQ(screen->segmentControl()->selectedIndex(), 1);
    // To "来自车主": its first page; the answer comes while the driver list is shown again.
    peer.answer(kPassengerList, 200, reviewsPage(100, 5, 5).dump());
    screen->swipedRight();
    EXPECT_EQ(screen->currentRole(), 1);
    // The request has to be out before switching back, so that its reply belongs to a role that is
    // no longer the one asked for on screen.
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kPassengerList).size() == 1; }, 20));
    screen->swipedLeft();
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    ui.settle();
    EXPECT_EQ(screen->currentRole(), 2);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);        // still the driver's two reviews
    EXPECT_EQ(screen->passengerData().dataSource.size(), 5u);  // the late page in its own role
    EXPECT_EQ(peer.requestsTo(kDriverList).size(), 1u);     // a loaded role asks nothing again
    screen->swipedRight();
    ui.settle();
    // The five reviews kept from the late reply plus the score row, shown without a second
    // request.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 6);
    EXPECT_EQ(peer.requestsTo(kPassengerList).size(), 1u);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table(), NSIndexPath::indexPathForRowInSection(0, 0)), 41);
}

TEST_F(AllJudgementsTest, AnswersAreTrimmedBoundedAndWrittenIntoTheItem) {
    Json first = reviewsPage(1, 4, 4);
    // Item 1 is both answered and closed, item 2 only closed, so rows 2 and 3 tell the two
    // refusals apart and show which is checked first.
    first["list"][1]["review_back"] = {{"content", "早回了"}};
    first["list"][1]["review_closed"] = true;
    first["list"][2]["review_closed"] = true;
    open(2, first);
    auto row = [](int r) { return NSIndexPath::indexPathForRowInSection(r, 0); };

    screen->handlerForIndex(1, row(2));
    EXPECT_EQ(lastToast(), "您已经回评过了");  // answered wins over closed
    screen->handlerForIndex(1, row(3));
    EXPECT_EQ(lastToast(), "超过3天不能回复了，下次早点哦");
    // A refused answer must not remember a row, or a later text could be written to the wrong
    // review.
    EXPECT_FALSE(screen->inputIndex());

    screen->handlerForIndex(1, row(1));
    ASSERT_TRUE(screen->inputController());
    EXPECT_EQ(screen->inputController()->placeHolder(), "对乘客1说点什么");
    // 801 units (a surrogate pair counts two) stay in the bar; only blanks send nothing.
    screen->InputViewFinished(screen->inputController(), std::string(799, 'a') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(lastToast(), "你写的太多了，精简一下吧");
    screen->InputViewFinished(screen->inputController(), " \t  ");
    // Waiting for pending loads first gives a wrongly sent answer time to reach the server, so the
    // empty check means something.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_TRUE(peer.requestsTo(kAnswer).empty());

    peer.answer(kAnswer, 200, R"({"code":0,"message":""})");
    // 800 units with the blanks around (the length counts before trimming).
    const std::string eight = std::string(796, 'b');
    screen->InputViewFinished(screen->inputController(), "\t" + eight + "\xF0\x9F\x98\x80 ");
    settleRequests(kAnswer, 1);
    ASSERT_EQ(peer.requestsTo(kAnswer).size(), 1u);
    const std::string body = peer.requestsTo(kAnswer)[0].body;
    for (const char* part : {"review_id=1", "ride_id=9001", "user_cid=1001"}) EXPECT_NE(body.find(part), std::string::npos) << part;
    // The stored answer is the trimmed text, written into the held item with no new page request.
    EXPECT_EQ(screen->driverData().dataSource[0]["review_back"], (Json{{"content", eight + "\xF0\x9F\x98\x80"}}));

    // A refused answer leaves the item unanswered and shows the message.
    peer.answer(kAnswer, 200, R"({"code":215,"message":"评价已关闭，不能回复"})");
    screen->handlerForIndex(1, row(4));
    screen->InputViewFinished(screen->inputController(), "谢谢");
    settleRequests(kAnswer, 2);
    EXPECT_EQ(lastToast(), "评价已关闭，不能回复");
    EXPECT_FALSE(KLReviewItem::isAnswered(screen->driverData().dataSource[3]));
}

// The prefix does not simply follow the role: for role 2, share and evaluate log "d_" while reply
// and complain log "p_", and role 1 is the mirror image. The table spells out all eight names so
// that a swap in one action is caught.
TEST_F(AllJudgementsTest, ActionsLogTheirEventsByRole) {
    struct Case {
        long action;
        const char* driver;
        const char* passenger;
    } const cases[] = {
        {0, "d_comment_share", "p_comment_share"},
        {1, "p_comment_reply", "d_comment_reply"},
        {2, "d_comment_evaluate", "p_comment_evaluate"},
        {3, "p_comment_complain", "d_comment_complain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KLAllJudgementsViewController::analyticsEvent(c.action, 2), c.driver);
        EXPECT_EQ(KLAllJudgementsViewController::analyticsEvent(c.action, 1), c.passenger);
    }
    open(1, reviewsPage(1, 1, 1));
    screen->handlerForIndex(2, NSIndexPath::indexPathForRowInSection(1, 0));
    EXPECT_EQ(UsageAnalytics::primary()->events().back(), "p_comment_evaluate");
}

// A review carries both sides; the card names the other side as its reviewer, by the list's role.
TEST_F(AllJudgementsTest, TheShareCardNamesTheReviewerByTheListsRole) {
    // Opening twice in one test works because the roles use different paths: each open() waits for
    // the first request on its own path.
    for (long role : {2L, 1L}) {
        SCOPED_TRACE(role);
        Json page = reviewsPage(1, 1, 1);
        page["list"][0]["passenger_info"]["name"] = "乘客小王";
        page["list"][0]["driver_info"]["name"] = "车主老李";
        open(role, page);
        screen->handlerForIndex(0, NSIndexPath::indexPathForRowInSection(1, 0));
        ui.settle();
        auto card = std::dynamic_pointer_cast<KLJudgeShareController>(navigation->topViewController());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->fromLabel->text(), role == 2 ? "乘客小王" : "车主老李");
    }
}

TEST_F(AllJudgementsTest, AnAppealIsWrittenIntoTheRememberedItem) {
    open(2, reviewsPage(1, 2, 2));
    // Row 2 is item 1. Starting the appeal stores the row in inputIndex(), which is the only link
    // between the returned record and its review.
    screen->handlerForIndex(3, NSIndexPath::indexPathForRowInSection(2, 0));
    ui.settle();
    ASSERT_TRUE(screen->inputIndex());
    // Called directly in place of the appeal screen; the record alone is enough, so the controller
    // is null here.
    screen->complieDidFinished(nullptr, Json{{"reason", "不符"}, {"status", "1"}});
    EXPECT_EQ(screen->driverData().dataSource[1]["compaint_info"]["reason"], "不符");
    // The neighbouring item stays untouched, which would fail if the row were used as the index
    // without subtracting the score row or if the first item were taken by default.
    EXPECT_FALSE(screen->driverData().dataSource[0].contains("compaint_info"));
}

}  // namespace
