// The feedback history "我的问题": the records as the server sends them, the display times and
// the pending answer, the bubble's frames, the top strip, and the paging rules (a full first
// page advances the page and the next lands on top; a short one is asked again and replaces;
// an empty first page shows the empty view).

#include <gtest/gtest.h>

#include <string>

#include "core/model/BookRedNoticeEntity.h"
#include "core/model/FeedBackV3Entity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/service/FeedBackFrameModel.h"
#include "profile/service/KLCustomServicerCell.h"
#include "profile/service/KLCustomerServiceController.h"
#include "profile/service/KLFeedBackShowListEntity.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

// The response decides the rest of the record: with an empty one the solved time is empty and
// solved is 0, otherwise both are filled in as for an answered feedback.
Json feedbackItem(int id, const std::string& response = "") {
    return Json{{"id", id},           {"user_cid", triptest::kMe}, {"content", "反馈" + std::to_string(id)},
                {"feedbacktime", "20160305143000"}, {"response", response}, {"solvedtime", response.empty() ? "" : "20160306091500"},
                {"solved", response.empty() ? 0 : 1}, {"add2BlackList", 0}};
}

// Ids from `first` down, as the server sends them (newest first).
Json page(int first, int count) {
    // Counts down from the first id: page(40, 20) holds 40 to 21, and page(20, 5) follows on with
    // 20 to 16. A count of 0 gives a successful reply with an empty list.
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(feedbackItem(first - i));
    return Json{{"code", 0}, {"message", "成功"}, {"feedbacks", list}};
}

// Opens the history screen against canned replies, for a signed-in user whose cid the requests are
// expected to carry.
class FeedbackHistoryTest : public triptest::TripTest {
protected:
    // The user is set after the base set-up and before a screen opens, because the first request
    // already sends the cid.
    void SetUp() override {
        TripTest::SetUp();
        auto me = alloc<UserInfoEntity>();
        me->cid = triptest::kMe;
        GlobalObj::setUserInfoEntity(me);
    }
    // The next requests of the history get these replies in turn (newer rules are asked first).
    void replies(const std::vector<Json>& list) {
        // Registers the list back to front, so that its first reply belongs to the newest rule and
        // is used first. Each rule serves one request and then gives way to the next: for {A, B},
        // B is registered first, A answers the first request and B the second.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            net().on("POST", "*getFeedbackHistory*").reply(200, it->dump()).header("Content-Type", "text/html").times(1);
        }
    }
    // Pushes the screen and lets its first load finish. The clock is moved on by 0.05 between the
    // two settles, so that work put off by a short delay has also run before a test looks at the
    // list.
    std::shared_ptr<KLCustomerServiceController> openHistory() {
        auto history = alloc<KLCustomerServiceController>();
        history->init();
        push(history);
        settle();
        advance(0.05);
        settle();
        return history;
    }
    // Keeps the order of the controller's list, so the tests can check sorting as well as content.
    static std::vector<int> ids(const std::shared_ptr<KLCustomerServiceController>& history) {
        std::vector<int> out;
        for (const auto& model : history->message()) out.push_back(model->feedBackMsg()->_id);
        return out;
    }
};

// Parses from literal dictionaries without the network, leaving out keys on purpose to see the
// defaults.
TEST_F(FeedbackHistoryTest, RecordsReadTheServersKeys) {
    NSErrorPtr error;
    auto list = FeedBackListEntity::fromDictionary(
        Json{{"feedbacks", {{{"id", 7}, {"content", "无回复"}, {"solved", 1}, {"add2BlackList", 1}}}}}, &error);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->feedbacks.size(), 1u);
    const auto& record = list->feedbacks[0];
    EXPECT_EQ(record->_id, 7) << "\"id\" arrives in _id";
    EXPECT_EQ(record->response, "") << "no \"response\": empty";
    EXPECT_EQ(record->solved, 1);
    EXPECT_EQ(record->add2BlackList, 1);

    // The two levels name their id differently: the scene sends "_id" and its questions send "id",
    // yet both end up in _id. The key "anwser" is spelled as the model has it and must stay so to
    // match.
    auto scenes = KLFeedBackShowListEntity::fromDictionary(
        Json{{"list", {{{"_id", 3}, {"name", "场景"}, {"qa_list", {{{"id", 9}, {"question", "问"}, {"anwser", "答"}}}}}}}}, &error);
    ASSERT_TRUE(scenes);
    ASSERT_EQ(scenes->list.size(), 1u);
    EXPECT_EQ(scenes->list[0]->_id, 3);
    ASSERT_EQ(scenes->list[0]->qa_list.size(), 1u);
    EXPECT_EQ(scenes->list[0]->qa_list[0]->_id, 9);
    EXPECT_EQ(scenes->list[0]->qa_list[0]->anwser, "答");
}

// The checks read the record and not the model, because the setter changes the shared record in
// place. The two formats differ in padding: 20160305 becomes 3月5日 without zeros, while 20160306
// becomes 03-06 with them.
TEST_F(FeedbackHistoryTest, TimesAndThePendingAnswerAreRewrittenForDisplay) {
    NSErrorPtr error;
    auto answered = FeedBackV3Entity::fromDictionary(feedbackItem(1, "已处理"), &error);
    auto model = alloc<FeedBackFrameModel>();
    model->setFeedBackMsg(answered);
    EXPECT_EQ(answered->feedbacktime, "2016年3月5日 14:30");
    EXPECT_EQ(answered->solvedtime, "2016-03-06 09:15");
    EXPECT_EQ(answered->response, "已处理");
    EXPECT_EQ(model->sysName(), "小可洛");

    auto open = FeedBackV3Entity::fromDictionary(feedbackItem(2), &error);
    // The same model takes a second record, as the setter replaces the first one. The empty solved
    // time has nothing to parse and stays empty, while the empty response gets the pending text.
    model->setFeedBackMsg(open);
    EXPECT_EQ(open->response, "(稍后回复您，请耐心等候)");
    EXPECT_EQ(open->solvedtime, "");
}

// Checks the frames against each other and not against fixed numbers, since text heights depend on
// the font. Only the margins, the icon's size and the offsets derived from them are literal.
TEST_F(FeedbackHistoryTest, TheBubbleGrowsWithTheLongerOfIconAndAnswer) {
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width - 20;
    NSErrorPtr error;
    auto shortAnswer = FeedBackV3Entity::fromDictionary(feedbackItem(1, "好"), &error);
    auto model = alloc<FeedBackFrameModel>();
    model->setFeedBackMsg(shortAnswer);
    EXPECT_EQ(model->userTextFrame().origin, CGPointMake(15, 15));
    EXPECT_EQ(model->userTextTimeFrame().origin.y, CGRectGetMaxY(model->userTextFrame()) + 5);
    EXPECT_EQ(model->linesFrame(), CGRectMake(10, CGRectGetMaxY(model->userTextTimeFrame()) + 15, w - 20, 0.5));
    EXPECT_EQ(model->sysIconFrame(), CGRectMake(10, CGRectGetMaxY(model->linesFrame()) + 15, 40, 40));
    // The x of 60 is the icon's left edge 10, its width 40 and a gap of 10.
    EXPECT_EQ(model->sysNameFrame().origin, CGPointMake(60, model->sysIconFrame().origin.y));
    EXPECT_EQ(CGRectGetMaxX(model->sysSolveTimeFrame()), w - 10) << "the answer time ends 10 points from the bubble's width";
    EXPECT_EQ(model->sysAnswerFrame().origin.y, CGRectGetMaxY(model->sysNameFrame()) + 5);
    // Name and a line of answer already reach below the 40-point icon.
    const CGFloat shortBottom = CGRectGetMaxY(model->sysAnswerFrame());
    // Fixes which branch of the maximum is tested: the height checks below hold only while the
    // answer ends lower than the icon.
    ASSERT_GT(shortBottom, CGRectGetMaxY(model->sysIconFrame()));
    EXPECT_EQ(model->backgroundImgFrame(), CGRectMake(10, 0, w, shortBottom + 15));
    EXPECT_EQ(model->cellHeight(), shortBottom + 15);

    std::string text;
    // Twelve repeats make the text far too wide for one line, so it has to wrap.
    for (int i = 0; i < 12; ++i) text += "感谢您的耐心等待，";
    auto longAnswer = FeedBackV3Entity::fromDictionary(feedbackItem(2, text), &error);
    model->setFeedBackMsg(longAnswer);
    ValueDictionary font15;
    font15.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)));
    // Measures the same text with the same font, width and option as the model does; a difference
    // in one of them could change the size.
    const CGSize answerSize = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(w - 80, 1e6), NSStringDrawingUsesLineFragmentOrigin, font15).size;
    EXPECT_EQ(model->sysAnswerFrame().size, answerSize) << "the answer wraps within W - 80";
    EXPECT_GT(CGRectGetMaxY(model->sysAnswerFrame()), shortBottom + 40) << "several lines";
    EXPECT_EQ(model->cellHeight(), CGRectGetMaxY(model->sysAnswerFrame()) + 15);

    // The cell places its views by the model's frames.
    auto cell = KLCustomServicerCell::dequeueReusableCellWithTable(nullptr);
    // The cell above was asked for without a table, which makes a new one. Filling it sets texts
    // and frames together, so both can be compared with the model at once.
    cell->setFeedbackMsgF(model);
    EXPECT_EQ(cell->reuseIdentifier(), "CustomServicerCell");
    EXPECT_EQ(cell->answerLab()->text(), text);
    EXPECT_EQ(cell->answerLab()->frame(), model->sysAnswerFrame());
    EXPECT_EQ(cell->bgImagView()->frame(), model->backgroundImgFrame());
    // Half of the icon's width of 40, which makes it round.
    EXPECT_EQ(cell->systemIcon()->layer()->cornerRadius(), 20);
}

// Covers what opening the screen does besides loading: the red dot's flag is cleared and the strip
// above the table is laid out with the hotline button.
TEST_F(FeedbackHistoryTest, TheStripOffersTheHotlineAndTheRedDotGoesOff) {
    // Set to true first, so that finding it false after opening shows that the screen cleared it.
    BookRedNoticeEntity::sharedInstance()->setServerCenter(true);
    replies({page(1, 1)});
    auto history = openHistory();
    EXPECT_EQ(history->title(), "我的问题");
    EXPECT_FALSE(BookRedNoticeEntity::sharedInstance()->serverCenter());
    // The ten digits are split 3-3-4 for display only; the number opened at the end of the test
    // has no dashes.
    EXPECT_EQ(KLCustomerServiceController::hotlineText("4006785123"), "400-678-5123");
    EXPECT_EQ(history->phoneNumBtn()->currentTitle(), "客服电话 : 400-678-5123");
    EXPECT_EQ(history->topTitle()->text(), "您的每次反馈，都是我们前进的动力！");
    const CGFloat labelHeight = history->topTitle()->frame().size.height;
    // Title and button, taken as equally high with 5 points between them, are centred in the strip
    // of 66. For a label height of 16 the block is 37 high and starts at 14.5.
    EXPECT_EQ(history->topTitle()->frame().origin.y, (66 - (2 * labelHeight + 5)) / 2);
    EXPECT_EQ(history->phoneNumBtn()->frame().origin.y, CGRectGetMaxY(history->topTitle()->frame()) + 5);
    EXPECT_EQ(history->customTableVC()->view()->frame().origin.y, 66);
    // Pressing the button does not dial yet: the call is opened only after "打电话" is tapped, hence
    // the settle before and after that tap.
    history->phoneNumBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ui.settle();
    tap("打电话");
    ui.settle();
    const auto opened = platform::systemOpenedURLs();
    // Stops here if nothing was opened, because back() on an empty list is undefined.
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(opened.back().find("4006785123"), std::string::npos) << opened.back();
}

// Follows the page number through three loads. It moves on only after a full page of 20, so the
// short page 2 is asked for again, and the repeated reply must not add its five records a second
// time.
TEST_F(FeedbackHistoryTest, AFullFirstPageAdvancesAndTheNextLandsOnTop) {
    // The second and third replies are identical, as a server would answer when page 2 is asked
    // for twice.
    replies({page(40, 20), page(20, 5), page(20, 5)});
    auto history = openHistory();
    const auto first = sent("getFeedbackHistory");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(param(first[0], "user_cid"), triptest::kMe);
    EXPECT_EQ(param(first[0], "page"), "1");
    EXPECT_EQ(param(first[0], "page_size"), "20");
    // Twenty records fill the page size of 20, so the next load asks for page 2.
    EXPECT_EQ(history->page(), 2);
    ASSERT_EQ(history->message().size(), 20u);
    // The reply runs from 40 down to 21 and the list is turned round, which puts 21 in front and
    // 40 at the end.
    EXPECT_EQ(ids(history).front(), 21) << "oldest first";
    EXPECT_EQ(ids(history).back(), 40) << "newest last";
    auto table = history->customTableVC()->table();
    // Each record has a section of its own, so section 19 is the last one and the only one checked
    // here to have a footer.
    EXPECT_EQ(table->numberOfSections(), 20);
    EXPECT_EQ(history->tableViewHeightForFooterInSection(table, 19), 70);
    EXPECT_EQ(history->tableViewHeightForFooterInSection(table, 18), 0);
    EXPECT_EQ(history->tableViewHeightForHeaderInSection(table, 0), 15);
    EXPECT_GT(table->contentOffset().y, 0) << "the list opens at its bottom";

    history->sendRequset(true);  // the pull-down
    settle();
    EXPECT_EQ(param(sent("getFeedbackHistory").back(), "page"), "2");
    ASSERT_EQ(history->message().size(), 25u);
    EXPECT_EQ(ids(history).front(), 16) << "page 2 inserted above, oldest first";
    // Page 2 brings 16 to 20 into places 0 to 4, which moves the former first record, 21, to place
    // 5.
    EXPECT_EQ(ids(history)[5], 21);
    EXPECT_EQ(history->page(), 2) << "a short page does not advance";

    history->sendRequset(true);
    settle();
    EXPECT_EQ(param(sent("getFeedbackHistory").back(), "page"), "2");
    EXPECT_EQ(history->message().size(), 25u) << "the same page is not used twice";
}

// Seven records are fewer than 20, so the page stays 1 and the next load asks for it again. The
// eight records of the second reply include the first seven; adding instead of replacing would
// give 15.
TEST_F(FeedbackHistoryTest, AShortFirstPageIsAskedAgainAndReplaced) {
    replies({page(7, 7), page(8, 8)});
    auto history = openHistory();
    EXPECT_EQ(history->page(), 1);
    EXPECT_EQ(ids(history), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    history->sendRequset(true);
    settle();
    EXPECT_EQ(param(sent("getFeedbackHistory").back(), "page"), "1");
    EXPECT_EQ(ids(history), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << "replaced, not added";
}

// The service's notice and the next appearance each load page 1; the notice's reply, held
// back, lands last and is dropped.
TEST_F(FeedbackHistoryTest, AnOlderLoadLandingLastIsDropped) {
    // Used up by opening the screen, so the rules added later serve the later requests.
    replies({page(7, 7)});
    auto history = openHistory();
    ASSERT_EQ(history->message().size(), 7u);
    // Takes the notice's request but keeps its reply back until release(). It serves one request
    // only, which leaves the following one to the reply for the reappearance. Had the late reply
    // been applied, the list would hold 48, 49 and 50.
    auto& older = net().on("POST", "*getFeedbackHistory*").reply(200, page(50, 3).dump()).header("Content-Type", "text/html").hold().times(1);
    NSNotificationCenter::defaultCenter()->postNotificationName(KLCustomerServiceController::kReloadNotification, nullptr);
    settle();
    replies({page(9, 9)});
    // Starts the newer load while the older one is still waiting, which is the overlap under test.
    history->viewWillAppear(false);
    settle();
    ASSERT_EQ(history->message().size(), 9u);
    older.release();
    settle();
    EXPECT_EQ(ids(history), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// An empty page 1 has two outcomes, depending on what is on screen: with no records yet the empty
// view is put into the table, while records already shown are kept.
TEST_F(FeedbackHistoryTest, AnEmptyFirstPageShowsTheEmptyViewAndKeepsWhatWasShown) {
    replies({page(0, 0)});
    auto history = openHistory();
    EXPECT_TRUE(history->message().empty());
    ASSERT_TRUE(history->waterImage());
    EXPECT_EQ(history->waterImage()->superview(), history->customTableVC()->table());
    expectView("暂无反馈记录");

    // The first reply serves the reload by notice, the second the pull-down after it. Three
    // records are a short page, so that pull-down asks for page 1 again and gets nothing.
    replies({page(3, 3), page(0, 0)});
    NSNotificationCenter::defaultCenter()->postNotificationName(KLCustomerServiceController::kReloadNotification, nullptr);
    settle();
    // The view itself still exists; being out of the table is what shows that it was taken away.
    EXPECT_FALSE(history->waterImage()->superview()) << "a reload takes the empty view away";
    EXPECT_EQ(history->message().size(), 3u);
    history->sendRequset(true);
    settle();
    EXPECT_EQ(history->message().size(), 3u) << "an empty first page leaves the items shown";
}

// Two kinds of failure: a reply with a code other than 0, whose message is shown to the user, and
// a plain HTTP error. In both the two loaded records must stay.
TEST_F(FeedbackHistoryTest, ARefusalIsToldAndAFailureKeepsTheList) {
    replies({page(2, 2), Json{{"code", 215}, {"message", "参数无效：page"}}});
    auto history = openHistory();
    history->sendRequset(true);
    settle();
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "参数无效：page");
    EXPECT_EQ(history->message().size(), 2u);
    // Clears the rules used so far and installs the fake network anew, so that only the 500 rule
    // below can answer.
    net().reset();
    net().install();
    // Has no times(1), unlike the other rules, so it answers however many requests are sent.
    net().on("POST", "*getFeedbackHistory*").reply(500, "").header("Content-Type", "text/html");
    history->sendRequset(true);
    settle();
    EXPECT_EQ(history->message().size(), 2u);
}

}  // namespace
