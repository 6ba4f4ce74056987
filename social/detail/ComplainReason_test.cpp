// The anonymous report: the submit item waits for a reason, one check mark (the last row
// tapped), the chosen text sent with the post's id, an empty list that can never be sent, a
// refused report keeping the table and the choice, and the thank-you view.

#include <gtest/gtest.h>

#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ratings/KLComplainReasonCell.h"
#include "ratings/RatingsScreenTest_test.h"
#include "social/detail/KLComplainResonController.h"
#include "social/feed/PostEntity.h"
#include "ui/KLBarButtonItem.h"

namespace {

// The controller asks for /Post/complainPost; the peer is set up and queried under the /V3 prefix.
constexpr const char* kComplainPath = "/V3/Post/complainPost";

class ComplainReasonTest : public kelotest::RatingsScreenTest {
protected:
    // Sets the post and the reasons before the push, so that the table finds them when it first
    // asks for its sections.
    void open(std::vector<std::string> reasons) {
        screen = alloc<KLComplainResonController>();
        screen->init();
        auto post = alloc<PostEntity>();
        post->post_cid = "600007";
        screen->setPostEntity(post);
        screen->setReasonList(std::move(reasons));
        pushScreen(screen);
        ui.settle();
    }
    void TearDown() override {
        screen.reset();
        RatingsScreenTest::TearDown();
    }
    bool submitEnabled() const { return screen->rightItem() && screen->rightItem()->isEnabled(); }
    // Each reason is a section with a single row, so the section number is the reason's index. A
    // row the table has no cell for counts as unmarked.
    bool marked(NSInteger section) const {
        auto cell = std::dynamic_pointer_cast<KLComplainReasonCell>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section)));
        return cell && !cell->checkImgView.lock()->isHidden();
    }
    std::shared_ptr<KLComplainResonController> screen;
};

TEST_F(ComplainReasonTest, OneMarkTheLastChoiceSentAndThanks) {
    open({"广告", "色情低俗", "欺诈"});
    EXPECT_TRUE(shows("匿名举报"));
    EXPECT_TRUE(shows("请选择举报该结伴动态的理由"));
    EXPECT_FALSE(submitEnabled());
    EXPECT_EQ(screen->tableView()->numberOfSections(), 3);
    tap("广告");
    // The second tap has to clear the mark the first one left on section 0, so that section 2
    // alone stays marked.
    tap("欺诈");
    EXPECT_TRUE(submitEnabled());
    EXPECT_FALSE(marked(0));
    EXPECT_FALSE(marked(1));
    EXPECT_TRUE(marked(2));
    // Refused: the table and the choice stay, the message shows.
    peer.answer(kComplainPath, 200, R"({"code":215,"message":"不能举报自己的动态"})");
    // Calls the action directly instead of tapping the item. The choice is still section 2, so
    // this request and the later one carry the same reason.
    screen->requestComplainPost();
    waitForRequests(kComplainPath, 1);
    EXPECT_EQ(lastToast(), "不能举报自己的动态");
    EXPECT_TRUE(screen->tableView());
    EXPECT_TRUE(submitEnabled());
    EXPECT_TRUE(marked(2));
    // Accepted.
    peer.answer(kComplainPath, 200, R"({"code":0,"message":""})");
    screen->requestComplainPost();
    waitForRequests(kComplainPath, 2);
    // The refused report was recorded first, so the accepted one is at index 1.
    const auto body = peer.requestsTo(kComplainPath)[1].body;
    EXPECT_NE(body.find("post_id=600007"), std::string::npos);
    EXPECT_NE(body.find("user_cid=1001"), std::string::npos);
    // The reason travels as percent-encoded UTF-8: 欺 is E6 AC BA and 诈 is E8 AF 88.
    EXPECT_NE(body.find("reason=%E6%AC%BA%E8%AF%88"), std::string::npos) << body;
    EXPECT_FALSE(screen->tableView());
    EXPECT_FALSE(screen->rightItem());
    EXPECT_TRUE(shows(KLComplainResonController::kThanksText));
    ASSERT_TRUE(screen->thanksImageView());
    const CGRect image = screen->thanksImageView()->frame();
    EXPECT_DOUBLE_EQ(image.origin.y, 70);
    // The picture's middle has to fall on half the content width, whatever size the picture has.
    EXPECT_DOUBLE_EQ(image.origin.x + image.size.width / 2, screen->contentView()->bounds().size.width / 2);
    EXPECT_DOUBLE_EQ(screen->thanksLabel()->frame().origin.y, CGRectGetMaxY(image) + 31.5);
}

TEST_F(ComplainReasonTest, AnEmptyListCanNeverBeSent) {
    open({});
    EXPECT_TRUE(shows("请选择举报该结伴动态的理由"));
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
    EXPECT_FALSE(submitEnabled());
    // Nothing is chosen, so the call returns before it builds a request. The wait below gives a
    // stray request time to arrive before the check that there was none.
    screen->requestComplainPost();
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_TRUE(peer.requestsTo(kComplainPath).empty());
}

}  // namespace
