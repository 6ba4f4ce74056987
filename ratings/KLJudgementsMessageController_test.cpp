// One review by id: which side the user is and whether the review is about them (direction ×
// whose cid), the title and the cell that follow, an empty table before and after a failed
// request; the answer check shared with the list.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/KLJudgementsMessageController.h"
#include "ratings/KLReviewAnswer.h"
#include "ratings/KLUserCommentsCell.h"
#include "ratings/RatingsScreenTest_test.h"
#include "ui/KLLabel.h"

namespace {


// The controller asks for "/User/getReview"; the request arrives at the test peer with "/V3" in
// front.
constexpr const char* kReviewPath = "/V3/User/getReview";

// The driver's cid is the one thing that varies, because readReply takes the user's role from it
// alone. The filled "review_back" makes the review count as answered, which the action bar test
// relies on.
Json reviewOf(const char* driverCid) {
    return {{"id", 41},
            {"ride_id", 8823},
            {"score", 4},
            {"content", "乘客很准时"},
            {"create_time", "20260105083000"},
            {"passenger_info", {{"cid", "p1"}, {"name", "小王"}}},
            {"driver_info", {{"cid", driverCid}, {"name", "老李"}}},
            {"review_back", {{"content", "谢谢师傅"}}}};
}

// Crosses both directions with both sides for user "1001". In the first case the driver's cid
// matches, so the role is 2; "p2dReview" means the driver is reviewed, also 2, so the review is
// about the user. Changing either one alone turns the result to false.
TEST(OneReviewReading, TheUsersSideAndTheReviewsDirectionDecide) {
    struct Case {
        const char* key;
        const char* driverCid;
        long role;
        bool aboutMe;
    } const cases[] = {
        {"p2dReview", "1001", 2, true},   // passengers rated me as a driver
        {"d2pReview", "1001", 2, false},  // I rated a passenger, who answered
        {"d2pReview", "d9", 1, true},     // a driver rated me as a passenger
        {"p2dReview", "d9", 1, false},    // I rated a driver
    };
    for (const Case& c : cases) {
        auto reading = KLJudgementsMessageController::readReply(Json{{"code", 0}, {c.key, reviewOf(c.driverCid)}}, "1001");
        ASSERT_TRUE(reading) << c.key;
        EXPECT_EQ(reading->currentRole, c.role) << c.key << " " << c.driverCid;
        EXPECT_EQ(reading->isJudingMe, c.aboutMe) << c.key << " " << c.driverCid;
    }
    // Three replies that give no reading: a code other than 0, a code of 0 without a review, and a
    // code sent as text.
    EXPECT_FALSE(KLJudgementsMessageController::readReply(Json{{"code", 215}, {"p2dReview", reviewOf("1001")}}, "1001"));
    EXPECT_FALSE(KLJudgementsMessageController::readReply(Json{{"code", 0}}, "1001"));
    EXPECT_FALSE(KLJudgementsMessageController::readReply(Json{{"code", "0"}, {"p2dReview", reviewOf("1001")}}, "1001"));
}

// The limit counts UTF-16 units, not bytes or characters. The emoji is four bytes in UTF-8 but two
// units, so 799 letters plus it make 801 and are too long, while 798 plus it make exactly 800 and
// pass. Text of spaces and tabs alone is blank.
TEST(OneReviewReading, AnswersAreCheckedAtEightHundredUnitsAndTrimmed) {
    struct Case {
        std::string typed;
        KLReviewAnswer::Check check;
        std::string text;
    } const cases[] = {
        {std::string(800, 'a'), KLReviewAnswer::Check::Ready, std::string(800, 'a')},
        {std::string(799, 'a') + "\xF0\x9F\x98\x80", KLReviewAnswer::Check::TooLong, ""},
        {std::string(798, 'a') + "\xF0\x9F\x98\x80", KLReviewAnswer::Check::Ready, std::string(798, 'a') + "\xF0\x9F\x98\x80"},
        {" \t谢谢 \t", KLReviewAnswer::Check::Ready, "谢谢"},
        {" \t ", KLReviewAnswer::Check::Blank, ""},
        {"", KLReviewAnswer::Check::Blank, ""},
    };
    for (const Case& c : cases) {
        const auto checked = KLReviewAnswer::check(c.typed);
        EXPECT_EQ(checked.check, c.check) << c.typed.size();
        EXPECT_EQ(checked.text, c.text) << c.typed.size();
    }
}

class OneReviewScreenTest : public kelotest::RatingsScreenTest {
protected:
    // The screen is released before the base fixture takes down what it set up.
    void TearDown() override {
        screen.reset();
        RatingsScreenTest::TearDown();
    }
    // The peer's answer, the id and the role must be in place before the push, because the screen
    // sends its request in viewDidLoad. The row count is checked before waiting, which shows the
    // table is empty until the reply is handled.
    void open(const std::string& reply) {
        peer.answer(kReviewPath, 200, reply);
        screen = alloc<KLJudgementsMessageController>();
        screen->init();
        screen->setId("41");
        screen->setRole(2);
        pushScreen(screen);
        EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 0);
        waitForRequests(kReviewPath, 1);
    }
    std::shared_ptr<KLJudgementsMessageController> screen;
};

// The user is the driver who wrote the review, so the cell turns round: it shows the passenger's
// name and the text from "review_back" instead of the review's own content, and has no action bar.
TEST_F(OneReviewScreenTest, AnAnswerToMyReviewShowsAsReplyToMe) {
    open(Json{{"code", 0}, {"d2pReview", reviewOf("1001")}}.dump());
    const std::string sent = peer.requestsTo(kReviewPath)[0].body;
    for (const char* part : {"review_id=41", "type=2", "user_cid=1001"}) EXPECT_NE(sent.find(part), std::string::npos) << part;
    EXPECT_EQ(screen->title(), "回复");
    ASSERT_EQ(screen->tableview()->numberOfRowsInSection(0), 1);
    auto cell = std::dynamic_pointer_cast<KLUserCommentsCell>(screen->tableview()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->scoreLabel.lock()->text(), "回复了我");
    EXPECT_EQ(cell->lastCommentLabel.lock()->text(), "谢谢师傅");
    EXPECT_EQ(cell->lastPersonCommentNameLabel.lock()->text(), "小王");
    EXPECT_FALSE(cell->socialActionView);
}

// Only the key differs from the test before; the same driver cid now makes the review one about
// the user.
TEST_F(OneReviewScreenTest, AReviewAboutMeHasTheActionBar) {
    open(Json{{"code", 0}, {"p2dReview", reviewOf("1001")}}.dump());
    EXPECT_EQ(screen->title(), "评价");
    EXPECT_TRUE(screen->isJudingMe());
    auto cell = std::dynamic_pointer_cast<KLUserCommentsCell>(screen->tableview()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->socialActionView);
    // The review already holds an answer, so the action stops at the toast and no input box opens.
    screen->handler(1);  // answered already
    EXPECT_EQ(lastToast(), "您已经回评过了");
}

// The title is the one viewDidLoad set, since a refused reply returns before changing it. Toasts
// are counted against the number before opening, so ones left from earlier do not matter.
TEST_F(OneReviewScreenTest, ARefusedRequestLeavesTheScreenEmpty) {
    const std::size_t before = toasts().size();
    open(R"({"code":216,"message":"无权查看"})");
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->title(), "评价");
    EXPECT_EQ(toasts().size(), before);
}

}  // namespace
