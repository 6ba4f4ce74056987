// The customer-service centre: the scene list under its own path and kept a day, scenes that
// open one at a time, question rows and their lines, the answer screen with and without a
// question, the online service from both screens, the feedback form's rules (length, emoji,
// parameters, outcomes), the draft between the two screens, and the keyboard.

#include <gtest/gtest.h>

#include <string>

#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/service/KLCustomerServiceController.h"
#include "profile/service/KLFeedBackShowListEntity.h"
#include "profile/service/KLServerChooseTableViewCell.h"
#include "profile/service/KLServerChooseViewController.h"
#include "profile/service/KLServiceCenterViewController.h"
#include "profile/service/KLserverChoseBtn.h"
#include "ui/KLAlertManager.h"
#include "ui/KLAlertView.h"
#include "ui/KLBarButtonItem.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"
#include "ui/text/KLTextInputView.h"

namespace {

using KLServer = KLServerChooseViewController;

// Three scenes with 2, 1 and 0 questions, so the number of rows alone tells which scene is open.
// Question 201 has no "anwser" field, and the last scene has an empty list.
const Json kScenes = Json{{"code", 0},
                          {"list",
                           {{{"_id", 1},
                             {"name", "订单问题"},
                             {"qa_list",
                              {{{"id", 101}, {"question", "车主迟到怎么办？"}, {"anwser", "请先联系车主。"}},
                               {{"id", 102}, {"question", "如何取消订单？"}, {"anwser", "在订单页取消。"}}}}},
                            {{"_id", 2}, {"name", "支付与钱包"}, {"qa_list", {{{"id", 201}, {"question", "支付失败"}}}}},
                            {{"_id", 3}, {"name", "空场景"}, {"qa_list", Json::array()}}}}};

// The result's length is the unit's length times the count. The sample text "司机迟到" taken 5 times
// gives 20 UTF-16 units, which is inside the accepted range.
std::string repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

// The helpers call the screens' delegate and action methods directly where a user would tap, then
// let the interface settle before a test looks at the result.
class ServiceCenterTest : public triptest::TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        auto me = alloc<UserInfoEntity>();
        me->cid = triptest::kMe;
        // The requests take their cid from this shared user, and the tests compare the sent values
        // with it.
        GlobalObj::setUserInfoEntity(me);
        // The list of opened addresses outlives a single screen, so it is emptied here to let a
        // test count its own openings.
        platform::resetSystemOpenedURLs();
    }
    // Settling lets the request for the scene list finish, so the returned chooser already holds
    // its data or has reported the failure.
    std::shared_ptr<KLServer> openChooser() {
        auto chooser = alloc<KLServer>();
        chooser->init();
        push(chooser);
        settle();
        return chooser;
    }
    std::shared_ptr<KLserverChoseBtn> header(const std::shared_ptr<KLServer>& chooser, NSInteger section) {
        // Asks the chooser for the header itself. A section without a view, or with one of another
        // class, comes back as a null pointer.
        auto view = chooser->tableViewViewForHeaderInSection(chooser->mainTableView(), section);
        return std::dynamic_pointer_cast<KLserverChoseBtn>(view.value_or(nullptr));
    }
    NSInteger rows(const std::shared_ptr<KLServer>& chooser, NSInteger section) {
        // This is the number the chooser reports, which can differ from what the table holds until
        // the table has reloaded.
        return chooser->tableViewNumberOfRowsInSection(chooser->mainTableView(), section);
    }
    // The answer screen of the first question, pushed from the chooser's row.
    std::shared_ptr<KLServiceCenterViewController> openAnswer(const std::shared_ptr<KLServer>& chooser) {
        // The first scene is opened before its row is chosen, as a user would have to do. Row 0 of
        // section 0 is question 101.
        chooser->headerClicked(header(chooser, 0));
        ui.settle();
        chooser->tableViewDidSelectRowAtIndexPath(chooser->mainTableView(), NSIndexPath::indexPathForRowInSection(0, 0));
        ui.settle();
        return top<KLServiceCenterViewController>();
    }
    // Makes the screen through its storyboard, which also covers the scene's registration, and
    // needs no chooser. A null record gives the screen without a question.
    std::shared_ptr<KLServiceCenterViewController> openPlainAnswer(const std::shared_ptr<KLFeedBackQAEntity>& qa) {
        auto board = UIStoryboard::storyboardWithName(KLServiceCenterViewController::kStoryboardName, nullptr);
        auto answer = std::dynamic_pointer_cast<KLServiceCenterViewController>(
            board->instantiateViewControllerWithIdentifier(KLServiceCenterViewController::kSceneIdentifier));
        EXPECT_TRUE(answer);
        // Set before the push, because the screen reads the record while its view loads.
        answer->setFeedBackEntity(qa);
        push(answer);
        return answer;
    }
    static void write(const std::shared_ptr<KLServiceCenterViewController>& answer, const std::string& text) {
        answer->textView()->setText(text);
        // The change is reported by hand, so the submit item is brought up to date whether or not
        // setting the text in code tells the delegate.
        answer->textViewDidChange(answer->textView()->textInputView());
    }
    // Tells "no draft" from a stored one: the optional is empty when the key is absent.
    static std::optional<std::string> draft() { return NSUserDefaults::standardUserDefaults()->stringForKey(KLServer::kDraftKey); }
    static void setDraft(const std::string& text) {
        NSUserDefaults::standardUserDefaults()->setObject(Value(text), KLServer::kDraftKey);
    }
    static std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }
    static std::string lastToast() {
        const auto& shown = KLNotifyViewManager::defaultManager()->shownMessages();
        // No toast at all gives an empty string, so comparing with expected words fails cleanly
        // and does not read past an empty list.
        return shown.empty() ? std::string() : shown.back();
    }
};

TEST_F(ServiceCenterTest, TheSceneListIsAskedUnderItsOwnPathAndKeptADay) {
    answer("getFeedbackTypeList", kScenes);
    auto chooser = openChooser();
    EXPECT_EQ(chooser->title(), "联系客服");
    expectView("请选择问题发生的场景");
    ASSERT_EQ(chooser->dataArray().size(), 3u);
    EXPECT_EQ(chooser->dataArray()[0]->qa_list[1]->_id, 102);
    EXPECT_EQ(chooser->dataArray()[0]->qa_list[0]->anwser, "请先联系车主。");
    EXPECT_EQ(chooser->mainTableView()->numberOfSections(), 3);
    // Data is present in all three scenes, so zero rows here come from the closed state and not
    // from an empty reply.
    for (NSInteger s = 0; s < 3; ++s) EXPECT_EQ(rows(chooser, s), 0) << "every scene starts closed";
    // The header puts three spaces before the scene's name.
    EXPECT_EQ(header(chooser, 1)->currentTitle(), "   支付与钱包");
    EXPECT_EQ(chooser->mainTableView()->tableFooterView()->frame().size.height, 30);
    EXPECT_FALSE(UIView_Loading::loadingView(chooser->contentView()));

    const auto& log = net().requestLog();
    ASSERT_EQ(sent("getFeedbackTypeList").size(), 1u);
    EXPECT_EQ(param(sent("getFeedbackTypeList")[0], "user_cid"), triptest::kMe);
    // Looks at the full address as well as the count: the version part must appear once, directly
    // before the User path.
    for (const auto& request : log) {
        if (request.url.find("getFeedbackTypeList") == std::string::npos) continue;
        EXPECT_EQ(request.url.find("V3V3"), std::string::npos) << request.url;
        EXPECT_NE(request.url.find("/V3/User/getFeedbackTypeList"), std::string::npos) << request.url;
    }

    // A day less a second later the cached reply answers; a day later the server is asked again.
    nav->popToRootViewControllerAnimated(false);
    advance(86399);
    auto cached = openChooser();
    // A second chooser was made, yet the number of requests stays at 1, so its three scenes came
    // from the cache.
    EXPECT_EQ(sent("getFeedbackTypeList").size(), 1u);
    EXPECT_EQ(cached->dataArray().size(), 3u);
    nav->popToRootViewControllerAnimated(false);
    // The clock adds up: 86399 and 1 make 86400 seconds. A reply exactly a day old is therefore
    // already too old to be used.
    advance(1);
    openChooser();
    EXPECT_EQ(sent("getFeedbackTypeList").size(), 2u);
}

TEST_F(ServiceCenterTest, ARefusalOrAFailureIsToldAndLeavesAnEmptyList) {
    struct Row {
        const char* label;
        int status;
        std::string body;
        const char* toast;
    };
    // The refusal arrives as a successful reply with code 215 and must show the server's words.
    // For the server error the expected toast is null, so that row only checks that one message
    // appeared.
    for (const Row& row : {Row{"refused", 200, Json{{"code", 215}, {"message", "暂无场景"}}.dump(), "暂无场景"},
                           Row{"server error", 500, "", nullptr}}) {
        SCOPED_TRACE(row.label);
        // Clears the rules and the log of the previous row, so that each row meets only its own
        // reply.
        net().reset();
        net().install();
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        // The list of shown messages keeps growing over the rows, so the test compares with the
        // count before and expects exactly one more.
        const auto before = KLNotifyViewManager::defaultManager()->shownMessages().size();
        // The body is JSON although the header says text/html. The first row proves that it is
        // still parsed, since its toast comes out of the body.
        net().on("POST", "*getFeedbackTypeList*").reply(row.status, row.body).header("Content-Type", "text/html");
        auto chooser = openChooser();
        EXPECT_TRUE(chooser->dataArray().empty());
        EXPECT_EQ(chooser->mainTableView()->numberOfSections(), 0);
        EXPECT_FALSE(UIView_Loading::loadingView(chooser->contentView()));
        ASSERT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().size(), before + 1);
        if (row.toast) {
            EXPECT_EQ(lastToast(), row.toast);
        }
    }
}

TEST_F(ServiceCenterTest, ScenesOpenOneAtATimeAndTheArrowsFollow) {
    answer("getFeedbackTypeList", kScenes);
    auto chooser = openChooser();
    struct Step {
        NSInteger tapped;
        NSInteger open;  // the open scene after the tap
    };
    // Tapping a closed scene opens it and closes the one before; tapping the open scene leaves
    // none open. The fourth step opens the scene without questions, which counts as open although
    // it has no rows.
    const Step steps[] = {{0, 0}, {1, 1}, {1, KLServer::kNoSceneOpen}, {2, 2}, {0, 0}, {0, KLServer::kNoSceneOpen}};
    const NSInteger questions[] = {2, 1, 0};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tapped);
        // The header is asked for again in each step, because the previous tap may have replaced
        // it.
        auto tapped = header(chooser, step.tapped);
        // The tag carries the section as 100 plus its index, so the header of section 2 has 102.
        EXPECT_EQ(tapped->tag(), 100 + step.tapped);
        chooser->headerClicked(tapped);
        ui.settle();
        EXPECT_EQ(chooser->selectIndex(), step.open);
        for (NSInteger s = 0; s < 3; ++s) {
            EXPECT_EQ(rows(chooser, s), s == step.open ? questions[s] : 0) << s;
            EXPECT_EQ(header(chooser, s)->isCheck(), s == step.open) << s;
            // The table's own count is compared too, which would reveal a state change without a
            // reload of the rows.
            EXPECT_EQ(chooser->mainTableView()->numberOfRowsInSection(s), s == step.open ? questions[s] : 0) << s;
        }
    }
}

TEST_F(ServiceCenterTest, QuestionRowsWrapWithFifteenPointsAroundAndOnePairOfLines) {
    const CGFloat width = 375;
    // An empty text takes the two margins of 15 and nothing more, without the extra point that a
    // measured text gets.
    EXPECT_EQ(KLServer::questionRowHeight("", width), 30) << "an empty question";
    const CGFloat oneLine = KLServer::questionRowHeight("支付失败", width);
    const CGFloat lineHeight = ApplicationUtils::CGSizeWithSize(CGSizeMake(0, 0), "支付失败", 15).height;
    EXPECT_EQ(oneLine, lineHeight + 1 + 30) << "the wrapped height plus 1, plus 30";
    // The text has 60 characters. At 15 points each they need about 900 points, far more than the
    // 345 left between the margins.
    const CGFloat wrapped = KLServer::questionRowHeight(repeat("车主迟到了很久怎么办", 6), width);
    // Half a line of slack makes the check independent of small rounding differences, while one
    // further line still passes.
    EXPECT_GT(wrapped, oneLine + lineHeight / 2) << "a long question wraps";

    auto cell = alloc<KLServerChooseTableViewCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLServer::kQuestionCell);
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyleNone);
    EXPECT_EQ(cell->textShowLabel()->numberOfLines(), 0);
    // One cell is configured twice, as happens to a reused row. The second height does not belong
    // to its text; it only gives the frames another size to follow.
    for (const auto& [text, height] : {std::pair<std::string, CGFloat>{"支付失败", oneLine}, {"如何取消订单？", wrapped}}) {
        // The frame is set before the cell is configured, since the expected label and lines are
        // derived from the cell's size.
        cell->setFrame(CGRectMake(0, 0, width, height));
        cell->configCellWithQuestion(text);
        EXPECT_EQ(cell->textShowLabel()->text(), text);
        EXPECT_EQ(cell->textShowLabel()->frame(), CGRectMake(15, 15, width - 30, height - 30));
        int top = 0, bottom = 0;
        for (const auto& view : cell->subviews()) {
            // Each comparison adds 1 or 0, so the sums count the lines with that tag. Lines left
            // over from the first pass would make them 2.
            top += view->tag() == KLServerChooseTableViewCell::kTopLineTag;
            bottom += view->tag() == KLServerChooseTableViewCell::kBottomLineTag;
        }
        EXPECT_EQ(top, 1) << "a reused row keeps one top line";
        EXPECT_EQ(bottom, 1) << "and one bottom line";
        // The bottom line starts at y = height, on the cell's lower edge, and runs from 15 to the
        // right edge.
        EXPECT_EQ(cell->viewWithTag(KLServerChooseTableViewCell::kBottomLineTag)->frame(), CGRectMake(15, height, width - 15, 0.5));
        EXPECT_EQ(cell->viewWithTag(KLServerChooseTableViewCell::kTopLineTag)->frame(), CGRectMake(15, 0, width - 15, 0.5));
    }
}

TEST_F(ServiceCenterTest, AQuestionOpensItsAnswerWithTheFormHidden) {
    answer("getFeedbackTypeList", kScenes);
    auto chooser = openChooser();
    auto answer = openAnswer(chooser);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->title(), "联系客服");
    EXPECT_EQ(answer->feedTitleLabel()->text(), "车主迟到怎么办？");
    EXPECT_EQ(answer->feedAnswerLabel()->text(), "请先联系车主。");
    EXPECT_FALSE(answer->answerShowBackView()->isHidden());
    EXPECT_TRUE(answer->inputBackView()->isHidden());
    // The hidden form already has its place 15 points under the answer, while the foot line sits
    // only 10 points under it. They overlap until the form shows and the line moves below.
    EXPECT_EQ(answer->inputBackView()->frame().origin.y, CGRectGetMaxY(answer->answerShowBackView()->frame()) + 15);
    EXPECT_EQ(answer->footButton()->frame().origin.y, CGRectGetMaxY(answer->answerShowBackView()->frame()) + 10);
    ASSERT_TRUE(answer->rightItem());
    EXPECT_FALSE(answer->rightItem()->enable());
    EXPECT_EQ(answer->footButton()->currentAttributedTitle()->string(), "以上内容没有帮助到您？联系在线客服");
    EXPECT_EQ(answer->onlineButton()->frame().size, CGSizeMake(80, 20));
    // The right edges have to agree, because the link words end the line and the transparent
    // button must cover them.
    EXPECT_EQ(CGRectGetMaxX(answer->onlineButton()->frame()), CGRectGetMaxX(answer->footButton()->frame()));

    // A record without an answer: the question and an empty answer; no record: no answer area.
    auto noAnswer = alloc<KLFeedBackQAEntity>();
    noAnswer->question = "只有问题";
    auto bare = openPlainAnswer(noAnswer);
    EXPECT_EQ(bare->feedTitleLabel()->text(), "只有问题");
    EXPECT_EQ(bare->feedAnswerLabel()->text(), "");
    auto none = openPlainAnswer(nullptr);
    EXPECT_TRUE(none->answerShowBackView()->isHidden());
    // With no answer area the form starts at the top margin of 15.
    EXPECT_EQ(none->inputBackView()->frame().origin.y, 15);
}

TEST_F(ServiceCenterTest, TheOnlineServiceOpensOutsideFromBothScreens) {
    answer("getFeedbackTypeList", kScenes);
    auto chooser = openChooser();
    // The chooser's method is called directly, while the answer screen's button is fired through
    // its control event. The second way also checks that the button is connected to its action.
    chooser->onlineService();
    auto answer = openAnswer(chooser);
    answer->onlineButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    const auto opened = platform::systemOpenedURLs();
    ASSERT_EQ(opened.size(), 2u);
    for (const std::string& address : opened) {
        // Only the end of the address is compared, so the test does not depend on the host in use.
        EXPECT_TRUE(address.ends_with("/app/go/cs/")) << address;
    }
    // The foot button under the link must not react as well, or the form would have opened.
    EXPECT_TRUE(answer->inputBackView()->isHidden()) << "the link keeps its own action";
}

TEST_F(ServiceCenterTest, TheLinesTextRevealsTheFormAndTheScrolledHeightFollowsIt) {
    const CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
    auto shortOne = alloc<KLFeedBackQAEntity>();
    shortOne->question = "短";
    shortOne->anwser = "短答";
    auto answer = openPlainAnswer(shortOne);
    // The form of a short answer ends above the limit of the screen height less 84, so the height
    // is the screen's less 20. Revealing the form leaves that unchanged, because its bottom was
    // counted while hidden.
    EXPECT_EQ(answer->ScrollerHeight(), screenHeight - 20);
    answer->footButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ui.settle();
    EXPECT_FALSE(answer->inputBackView()->isHidden());
    EXPECT_TRUE(answer->textView()->isFirstResponder());
    EXPECT_LT(CGRectGetMaxY(answer->inputBackView()->frame()), screenHeight - 84);
    EXPECT_EQ(answer->ScrollerHeight(), screenHeight - 20);
    EXPECT_GE(answer->footButton()->frame().origin.y, CGRectGetMaxY(answer->inputBackView()->frame()));

    auto longOne = alloc<KLFeedBackQAEntity>();
    longOne->question = "长";
    // 60 times 10 characters make 600, long enough to push the form's bottom past the limit.
    longOne->anwser = repeat("这是一个很长的回答，", 60);
    auto tall = openPlainAnswer(longOne);
    tall->showFeedbackForm();
    const CGFloat bottom = CGRectGetMaxY(tall->inputBackView()->frame());
    // An assertion on the test's own data: on a screen where the form still fitted, the two checks
    // below would be about the wrong case.
    ASSERT_GE(bottom, screenHeight - 84);
    EXPECT_EQ(tall->ScrollerHeight(), bottom + 60);
    EXPECT_EQ(tall->mainBackView()->contentSize().height, bottom + 60);
}

TEST_F(ServiceCenterTest, SubmitIsOnFromFifteenToFiveHundredUnits) {
    auto answer = openPlainAnswer(nullptr);
    struct Row {
        int units;
        bool enabled;
    };
    // Both edges are tried from either side. The sign used here is one UTF-16 unit, so the count
    // of repeats equals the length.
    for (const Row& row : {Row{0, false}, Row{14, false}, Row{15, true}, Row{500, true}, Row{501, false}}) {
        write(answer, repeat("好", row.units));
        EXPECT_EQ(NSString::length(answer->feedbackText()), static_cast<std::size_t>(row.units));
        EXPECT_EQ(answer->rightItem()->enable(), row.enabled) << row.units;
    }
    write(answer, repeat("😀", 8));  // 16 UTF-16 units in 8 characters
    // Counting characters would give 8 and leave the item off. That it is on shows that units are
    // counted, and that emoji are refused only at submit.
    EXPECT_TRUE(answer->rightItem()->enable());
}

TEST_F(ServiceCenterTest, SubmitChecksInOrderAndSendsNothingRefused) {
    auto answer = openPlainAnswer(nullptr);
    struct Row {
        const char* label;
        std::string text;
        const char* toast;
    };
    // The second row has 3 units and an emoji, so two rules apply and the toast shows which one is
    // asked first. The last has 18 + 2 = 20 units, which leaves the emoji as the sole reason to
    // refuse it.
    const Row rows[] = {
        {"14 units", repeat("好", 14), "请至少输入15个字"},
        {"emoji but short", "好😀", "请至少输入15个字"},
        {"501 units", repeat("好", 501), "请留下您的宝贵建议,15~500字内"},
        {"20 with an emoji", repeat("好", 18) + "😀", "暂不支持表情输入，请重新输入"},
    };
    for (const Row& row : rows) {
        write(answer, row.text);
        // submit is called directly, because for the wrong lengths the item in the bar is off and
        // a tap would not reach the checks.
        answer->submit();
        settle();
        EXPECT_EQ(lastToast(), row.toast) << row.label;
        EXPECT_EQ(answer->feedbackText(), row.text) << "the text stays";
    }
    // Looked at once after all the rows: none of the four texts may have led to a request.
    EXPECT_TRUE(sent("V3/Common/feedBack").empty());
}

TEST_F(ServiceCenterTest, TheFeedbackNamesTheQuestionOnlyWhenOneShows) {
    answer("V3/Common/feedBack", Json{{"code", 0}, {"message", "提交成功"}});
    // An accepted feedback opens the history screen, so its request needs a reply as well.
    answer("getFeedbackHistory", Json{{"code", 0}, {"feedbacks", Json::array()}});
    auto qa = alloc<KLFeedBackQAEntity>();
    qa->_id = 101;
    qa->question = "车主迟到怎么办？";
    const std::string text = repeat("司机迟到", 5);
    for (bool withQuestion : {true, false}) {
        SCOPED_TRACE(withQuestion);
        nav->popToRootViewControllerAnimated(false);
        auto answerScreen = openPlainAnswer(withQuestion ? qa : nullptr);
        write(answerScreen, text);
        answerScreen->submit();
        settle();
        const auto forms = sent("V3/Common/feedBack");
        ASSERT_FALSE(forms.empty());
        EXPECT_EQ(param(forms.back(), "cid"), triptest::kMe);
        EXPECT_EQ(param(forms.back(), "token"), "token-1");
        // The log keeps the requests of both passes, so the last one belongs to the current pass.
        EXPECT_EQ(param(forms.back(), "content"), text);
        EXPECT_EQ(param(forms.back(), "feedback_qa_id"), withQuestion ? "101" : "<none>");
    }
}

TEST_F(ServiceCenterTest, AnAcceptedFeedbackReplacesTheAnswerByTheHistory) {
    answer("getFeedbackTypeList", kScenes);
    answer("V3/Common/feedBack", Json{{"code", 0}, {"message", "提交成功"}});
    answer("getFeedbackHistory", Json{{"code", 0}, {"feedbacks", Json::array()}});
    auto chooser = openChooser();
    auto answerScreen = openAnswer(chooser);
    // Stored only now, because a new chooser removes the draft and the answer screen would have
    // taken it as its text.
    setDraft("旧的草稿");
    write(answerScreen, repeat("司机迟到", 5));
    answerScreen->submit();
    settle();
    EXPECT_EQ(lastToast(), "感谢您的反馈，我们会尽快处理!");
    // The answer screen was exchanged in place: the stack is still three deep and the chooser
    // stays below the history.
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLServerChooseViewController", "KLCustomerServiceController"}));
    EXPECT_FALSE(UIView_Loading::loadingView(answerScreen->contentView()));
    const auto events = UsageAnalytics::primary()->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "taxi_feedback_success"), events.end());
    EXPECT_EQ(draft(), "旧的草稿") << "no pop: the draft is neither written nor removed";
}

TEST_F(ServiceCenterTest, ARefusedOrFailedFeedbackKeepsTheText) {
    struct Row {
        const char* label;
        int status;
        std::string body;
        const char* toast;
    };
    const std::string text = repeat("司机迟到", 5);
    // The two rows reach different callbacks: a 200 reply with code 215 is a refusal with the
    // server's words, while a status of 500 ends in the failure callback with its fixed text.
    for (const Row& row : {Row{"refused", 200, Json{{"code", 215}, {"message", "反馈内容需1至500字"}}.dump(), "反馈内容需1至500字"},
                           Row{"transport", 500, "", "发送失败"}}) {
        SCOPED_TRACE(row.label);
        net().reset();
        net().install();
        nav->popToRootViewControllerAnimated(false);
        net().on("POST", "*V3/Common/feedBack*").reply(row.status, row.body).header("Content-Type", "text/html");
        auto answerScreen = openPlainAnswer(nullptr);
        write(answerScreen, text);
        answerScreen->submit();
        settle();
        EXPECT_EQ(lastToast(), row.toast);
        // Compares the pointer and not just the class, so a newly made answer screen would not
        // pass.
        EXPECT_EQ(top<KLServiceCenterViewController>(), answerScreen);
        EXPECT_EQ(answerScreen->feedbackText(), text);
        EXPECT_FALSE(UIView_Loading::loadingView(answerScreen->contentView()));
    }
}

TEST_F(ServiceCenterTest, ADraftLivesBetweenTheAnswerAndTheChooser) {
    answer("getFeedbackTypeList", kScenes);
    setDraft("上次没写完");
    auto chooser = openChooser();
    EXPECT_FALSE(draft()) << "a new chooser starts without a draft";

    // Leaving the answer with a text asks; "直接返回" pops and keeps the text as the draft.
    auto answerScreen = openAnswer(chooser);
    write(answerScreen, "写了一半的意见");
    answerScreen->backButtonClick(nullptr);
    ui.settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "提示");
    EXPECT_EQ(alert()->content(), "您已经输入了反馈意见，确认不提交返回？");
    EXPECT_EQ(alert()->cancelText(), "取消");
    EXPECT_EQ(alert()->confirmText(), "直接返回");
    // The answer to the alert is given straight to the screen: 0 is cancel, 1 is the confirming
    // button.
    answerScreen->alertDissmissedBy(alert(), 0);
    ui.settle();
    EXPECT_EQ(top<KLServiceCenterViewController>(), answerScreen) << "cancel stays";
    answerScreen->alertDissmissedBy(alert(), 1);
    ui.settle();
    EXPECT_EQ(top<KLServer>(), chooser);
    // The text is stored by the pop itself, through willPopViewControllerAnimated.
    EXPECT_EQ(draft(), "写了一半的意见");

    // The next answer starts with the draft and without its hint.
    auto again = openAnswer(chooser);
    EXPECT_EQ(again->feedbackText(), "写了一半的意见");
    EXPECT_TRUE(again->backLabel()->isHidden());
    // Emptying the form has to go through the same change report as typing, and makes the next
    // back tap skip the question.
    write(again, "");
    again->backButtonClick(nullptr);
    ui.settle();
    EXPECT_EQ(top<KLServer>(), chooser) << "an empty text pops at once";
    EXPECT_FALSE(draft()) << "and removes the draft";

    // The chooser asks while a draft is stored; cancel stays, "直接返回" removes it and leaves.
    setDraft("草稿");
    chooser->back();
    ui.settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "请注意");
    EXPECT_EQ(alert()->content(), "您已经输入了反馈意见，确认不提交返回？");
    EXPECT_EQ(alert()->tag(), 100);
    chooser->alertDissmissedBy(alert(), 0);
    ui.settle();
    EXPECT_EQ(top<KLServer>(), chooser);
    // Cancelling must leave the stored text as well as the screen.
    EXPECT_EQ(draft(), "草稿");
    chooser->alertDissmissedBy(alert(), 1);
    ui.settle();
    // Here confirming removes the draft, unlike on the answer screen, where confirming stores it.
    EXPECT_FALSE(draft());
    EXPECT_EQ(nav->topViewController(), root);

    // Without a draft the chooser leaves at once.
    auto plain = openChooser();
    plain->back();
    ui.settle();
    EXPECT_EQ(nav->topViewController(), root);
}

// The app may be ended while it is in the background or while the feedback is on its way:
// the next run's chooser then starts with that text as the draft, and the answer screen shows
// it. A screen gone its normal way, or an accepted feedback, leaves the drafts as they were.
TEST_F(ServiceCenterTest, ATextCutOffByTheAppsEndIsTheNextChoosersDraft) {
    answer("getFeedbackTypeList", kScenes);
    // The app's end: its screens are gone without a pop.
    auto endTheRun = [this] {
        nav->setViewControllers({root}, false);
        settle();
    };
    auto chooser = openChooser();
    auto answerScreen = openAnswer(chooser);
    write(answerScreen, "写到一半手机没电了");
    // Leaving the foreground is what stores the kept text here; nothing has been submitted or
    // popped.
    ui.background();
    ui.foreground();
    // The app ended in the background: the next run starts from the chooser again.
    endTheRun();
    // Drops the test's own reference, so that the old screen does not live on into the next run.
    answerScreen.reset();
    chooser = openChooser();
    // The new chooser has turned the kept text into the draft, although a new chooser otherwise
    // starts without one.
    EXPECT_EQ(draft(), "写到一半手机没电了");
    EXPECT_EQ(openAnswer(chooser)->feedbackText(), "写到一半手机没电了");
    // A chooser made after that starts without it, as always.
    nav->popToRootViewControllerAnimated(false);
    settle();
    chooser = openChooser();
    // The kept text is used up by the first chooser, so it can't return a second time.
    EXPECT_FALSE(draft());

    // Cut off on its way (the reply never comes before the end).
    net().on("POST", "*V3/Common/feedBack*").hold();
    answerScreen = openAnswer(chooser);
    write(answerScreen, repeat("司机迟到", 5));
    answerScreen->submit();
    settle();
    endTheRun();
    answerScreen.reset();
    // Removes the held rule along with the other replies, which is why the scene list has to be
    // given again.
    net().reset();
    net().install();
    answer("getFeedbackTypeList", kScenes);
    chooser = openChooser();
    EXPECT_EQ(draft(), repeat("司机迟到", 5));

    // Accepted: nothing is carried to the next chooser.
    answer("V3/Common/feedBack", Json{{"code", 0}, {"message", "提交成功"}});
    answer("getFeedbackHistory", Json{{"code", 0}, {"feedbacks", Json::array()}});
    answerScreen = openAnswer(chooser);
    // Nothing is written first: the form starts with the restored 20-unit draft, which is already
    // long enough to be sent.
    answerScreen->submit();
    settle();
    EXPECT_EQ(lastToast(), "感谢您的反馈，我们会尽快处理!");
    nav->popToRootViewControllerAnimated(false);
    settle();
    openChooser();
    // Acceptance removed the kept text and the new chooser removed the ordinary draft, so both
    // entries have to be gone for this to hold.
    EXPECT_FALSE(draft());
}

TEST_F(ServiceCenterTest, TheFormIsKeptAboveTheKeyboard) {
    auto qa = alloc<KLFeedBackQAEntity>();
    qa->question = "问";
    qa->anwser = repeat("这是一个很长的回答，", 25);
    auto answerScreen = openPlainAnswer(qa);
    answerScreen->showFeedbackForm();
    ui.settle();
    // Sends a real notification, so the test also covers the registration made when the screen
    // appears. Only the top edge of the frame matters; the height of 216 plays no part.
    auto post = [](const CGRect& end) {
        ValueDictionary info;
        info.set(UIKeyboardFrameEndUserInfoKey, Value(NSValue::valueWithCGRect(end)));
        NSNotificationCenter::defaultCenter()->postNotificationName(UIKeyboardWillChangeFrameNotification, nullptr, info);
    };
    const auto& form = answerScreen->inputBackView();
    // Taken once, before anything moves, and in window coordinates like the keyboard's frame.
    const CGFloat formBottom = CGRectGetMaxY(form->convertRectToView(form->bounds(), nullptr));
    const CGFloat insetBefore = answerScreen->mainBackView()->contentInset().bottom;
    const CGFloat offsetBefore = answerScreen->mainBackView()->contentOffset().y;
    // The keyboard's top is 10 points under the form, so the difference is -10 and is cut to 0.
    post(CGRectMake(0, formBottom + 10, 375, 216));  // below the form: nothing moves
    EXPECT_EQ(answerScreen->mainBackView()->contentInset().bottom, insetBefore);
    EXPECT_EQ(answerScreen->mainBackView()->contentOffset().y, offsetBefore);
    // The top is now 120 points above the form's end, so the inset and the offset both have to
    // grow by exactly 120.
    post(CGRectMake(0, formBottom - 120, 375, 216));
    EXPECT_EQ(answerScreen->mainBackView()->contentInset().bottom, insetBefore + 120);
    EXPECT_EQ(answerScreen->mainBackView()->contentOffset().y, offsetBefore + 120);

    // Dragging or touching the content ends editing; the touch scrolls back to the top.
    answerScreen->textView()->becomeFirstResponder();
    answerScreen->View_TouchDown(nullptr);
    // The scroll to the top is animated, so the offset reaches 0 only after the interface has
    // settled.
    ui.settle();
    EXPECT_FALSE(answerScreen->textView()->isFirstResponder());
    EXPECT_EQ(answerScreen->mainBackView()->contentOffset().y, 0);
}

}  // namespace
