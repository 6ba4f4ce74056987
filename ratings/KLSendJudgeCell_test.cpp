// The reviews the user gave: the line with the name where the format puts it (a name "5" or
// "星" too), the answer line and its bubble, a tap on the name opening that user's profile;
// the tab's pages (20 allow one more, an empty later page keeps the list).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/KLSendJudgeCell.h"
#include "ratings/KLSendJudgeController.h"
#include "ratings/RatingsScreenTest_test.h"
#include "shell/links/LinkRecorder_test.h"
#include "tests/support/HeldReplies.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"

namespace {


// Drives the sent-review cell and its list screen against scripted replies, all built from one
// JSON helper that names both a driver and a passenger, so a test can see which of them a role
// picks. The cell tests load a cell from its nib, fill it and read its labels back. The list tests
// queue a reply on the peer, push or refresh the screen, wait for the request count and then read
// the list, so a reply has to be queued before the action that asks for it. An unanswered review
// lacks the "review_back" key altogether.
Json given(const std::string& name, int score, bool answered) {
    Json item = {{"id", 7},
                 {"ride_id", 8823},
                 {"score", score},
                 {"content", "准时"},
                 {"create_time", "20260105083000"},
                 {"driver_info", {{"cid", "d9"}, {"name", name}}},
                 {"passenger_info", {{"cid", "p9"}, {"name", "小王"}}}};
    if (answered) item["review_back"] = {{"content", "谢谢"}};
    return item;
}

// Gives null when the nib yields no objects or its first object is of another type.
std::shared_ptr<KLSendJudgeCell> sentCell() {
    auto objects = UINib::nibWithNibName(KLSendJudgeCell::kNibName, nullptr)->instantiateWithOwner(nullptr, {});
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLSendJudgeCell>(objects.front());
}

class SentReviewsTest : public kelotest::RatingsScreenTest {};

// Apart from 老李, each name also occurs earlier in the stars text: "5" at index 4, "星" at 5 and
// "评价" at 1. A plain search from the start of the line would stop there instead of at 8.
TEST_F(SentReviewsTest, TheNameIsWhereTheLinePutsItEvenWhenTheStarsHoldIt) {
    struct Case {
        const char* name;
        int score;
        const char* line;
        // Counted in UTF-16 units: 我评价了 takes 0 to 3, the digit 4, 星 5, 给 6 and the blank 7, so
        // the name starts at 8.
        NSUInteger location;
    } const cases[] = {
        {"老李", 4, "我评价了4星给 老李：准时", 8},
        {"5", 5, "我评价了5星给 5：准时", 8},
        {"星", 3, "我评价了3星给 星：准时", 8},
        {"评价", 2, "我评价了2星给 评价：准时", 8},
    };
    for (const Case& c : cases) {
        auto cell = sentCell();
        ASSERT_TRUE(cell);
        cell->configCellWithRole(given(c.name, c.score, false), 1);
        auto text = cell->contentLabel->attributedText();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string(), c.line);
        NSRange range{};
        // The call also writes the extent of the run into range, which lets the test check where
        // the colour begins and ends and not just that the character has it.
        auto colour = std::dynamic_pointer_cast<UIColor>(text->attributeAtIndex(NSForegroundColorAttributeName, c.location, &range).object());
        ASSERT_TRUE(colour) << c.name;
        EXPECT_TRUE(colour->isEqual(KLPalette::rgb(101, 109, 128).get())) << c.name;
        EXPECT_EQ(range.location, c.location) << c.name;
        EXPECT_EQ(range.length, NSString::length(c.name)) << c.name;
        EXPECT_TRUE(cell->isOnName(c.location));
        EXPECT_FALSE(cell->isOnName(c.location - 1));  // the blank before it, and the stars
        // NSNotFound is no character position, so it has to fall outside the name's range too.
        EXPECT_FALSE(cell->isOnName(NSNotFound));
    }
}

// One cell is filled three times, as a table does when it reuses rows, so whatever an earlier
// review left behind would show up here.
TEST_F(SentReviewsTest, TheAnswerLineAndItsBubbleShowOnlyWithAnAnswer) {
    auto cell = sentCell();
    cell->configCellWithRole(given("老李", 4, true), 1);
    // The bubble is checked after a layout pass on a cell with a real size, here and again after
    // the answer is gone.
    cell->setFrame(CGRectMake(0, 0, 375, 120));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->replyLabel->text(), "老李: 谢谢");
    // From "20260105083000" the month, day, hour and minute remain; the year and the seconds are
    // dropped.
    EXPECT_EQ(cell->timeLabel->text(), "01-05 08:30");
    ASSERT_TRUE(cell->feedBackBgShapeLayer);
    EXPECT_FALSE(cell->replyLabelBgShapeView->isHidden());
    cell->configCellWithRole(given("老李", 4, false), 1);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->replyLabel->text(), "");
    EXPECT_FALSE(cell->feedBackBgShapeLayer);
    EXPECT_TRUE(cell->replyLabelBgShapeView->isHidden());
    // Role 2: the reviewed user is the passenger.
    cell->configCellWithRole(given("老李", 4, false), 2);
    // With role 1 the reviewed user is the driver "d9"; role 2 must switch to "p9" from the same
    // JSON.
    EXPECT_EQ(cell->toUser["cid"], "p9");
}

TEST_F(SentReviewsTest, ATapEndingOnTheNameOpensTheProfileAndElsewhereNothing) {
    pushScreen([] {
        auto blank = alloc<UIViewController>();
        blank->init();
        return blank;
    }());
    ui.settle();
    auto cell = sentCell();
    cell->configCellWithRole(given("老李", 4, false), 1);
    // Counted after the blank screen has settled, so a push caused by the first tap would show as
    // a difference.
    const auto before = navigation->viewControllers().size();
    // Index 2 is 价, inside the stars text.
    cell->touchableLabelTouchEndedOnCharacter(cell->contentLabel, 2);
    EXPECT_EQ(navigation->viewControllers().size(), before);
    // The recorder goes in between the two taps, so the one profile it must hold comes from the
    // second.
    kelotest::LinkRecorder links;
    links.install();
    // Index 9 is 李, the second character of the name that covers 8 and 9.
    cell->touchableLabelTouchEndedOnCharacter(cell->contentLabel, 9);
    ui.settle();
    ASSERT_EQ(links.profiles.size(), 1u);
    EXPECT_EQ(navigation->topViewController(), links.last());
    EXPECT_EQ(links.profiles.back().cid, "d9");
}

// Three replies in a row hit the same list: a full page, an empty second page and a refusal. The
// 20 reviews must survive the last two.
TEST_F(SentReviewsTest, TwentyAllowOneMoreAndAnEmptyLaterPageKeepsTheList) {
    Json twenty = Json::array();
    for (int i = 0; i < 20; ++i) twenty.push_back(given("老李", 4, i % 2 == 0));
    // The peer sees the path with "/V3" in front, which the controller's own path does not
    // contain.
    peer.answer("/V3/User/getToDriverReviewList", 200, Json{{"code", 0}, {"reviews", twenty}}.dump());
    auto list = alloc<KLSendJudgeController>();
    list->initWithRole(1);
    pushScreen(list);
    waitForRequests("/V3/User/getToDriverReviewList", 1);
    ASSERT_TRUE(list->reviews());
    EXPECT_EQ(list->reviews()->size(), 20u);
    EXPECT_TRUE(list->canLoadMore());
    // Each review is a section of its own, so the section count equals the number of reviews.
    EXPECT_EQ(list->tableView()->numberOfSections(), 20);
    peer.answer("/V3/User/getToDriverReviewList", 200, R"({"code":0,"reviews":[]})");
    list->startLoading();
    waitForRequests("/V3/User/getToDriverReviewList", 2);
    // Index 1 is the second request to this path, the one startLoading sent.
    EXPECT_NE(peer.requestsTo("/V3/User/getToDriverReviewList")[1].body.find("page=2"), std::string::npos);
    EXPECT_EQ(list->reviews()->size(), 20u);
    // No items is fewer than a page of 20, so loading more is switched off.
    EXPECT_FALSE(list->canLoadMore());
    // A refusal changes nothing and shows nothing.
    const auto toastsBefore = toasts().size();
    // Any code but 0 is a refusal. It answers a page 1 request here, which would replace the list
    // if it were accepted.
    peer.answer("/V3/User/getToDriverReviewList", 200, R"({"code":215,"message":"x"})");
    list->startRefreshing();
    waitForRequests("/V3/User/getToDriverReviewList", 3);
    EXPECT_EQ(list->reviews()->size(), 20u);
    EXPECT_EQ(toasts().size(), toastsBefore);
}

// Two refreshes whose replies cross: the older, landing last, leaves the newer's list.
TEST_F(SentReviewsTest, AnOlderRefreshLandingLastIsDropped) {
    const char* path = "/V3/User/getToDriverReviewList";
    peer.answer(path, 200, Json{{"code", 0}, {"reviews", Json::array({given("老李", 4, false)})}}.dump());
    auto list = alloc<KLSendJudgeController>();
    list->initWithRole(1);
    pushScreen(list);
    waitForRequests(path, 1);
    kelotest::HeldReplies held(peer.baseURL());
    // The lists hold 1, 2 and 3 reviews, so the size alone tells which reply filled the screen.
    auto& older = held.hold(path, Json{{"code", 0}, {"reviews", Json::array({given("老张", 3, false), given("老张", 3, false)})}}.dump());
    list->startRefreshing();
    // Waiting for the hit makes sure the older request is out before the newer refresh starts;
    // otherwise the two could not cross.
    ASSERT_TRUE(runUntil([&] { return older.hitCount() == 1; }));
    peer.answer(path, 200, Json{{"code", 0}, {"reviews", Json::array({given("老赵", 5, true), given("老赵", 5, true), given("老赵", 5, true)})}}.dump());
    list->startRefreshing();
    ASSERT_TRUE(runUntil([&] { return list->reviews() && list->reviews()->size() == 3u; }));
    // Let go only now that the newer list of 3 is in place, so the older reply of 2 arrives last.
    older.release();
    ASSERT_TRUE(held.land());
    ui.settle();
    ASSERT_TRUE(list->reviews());
    EXPECT_EQ(list->reviews()->size(), 3u);
    EXPECT_EQ((*list->reviews())[0]["driver_info"]["name"], "老赵");
}

}  // namespace
