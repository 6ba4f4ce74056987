// The anonymous complaint: the text in list order with the own text, enabling and the 6/7 rule,
// reasons cached an hour per role, the confirmation, the received view (and its height at 568
// and 667 points), the filed complaint, a refused send keeping the form, the 500-unit cut.

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/Json.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/UIScreen.h"
#include "ratings/InputView.h"
#include "ratings/KLFeedBackEntity.h"
#include "ratings/KLFeedBackSuccessView.h"
#include "ratings/KLFeedBackViewController.h"
#include "ratings/RatingsScreenTest_test.h"
#include "tests/support/ScriptedForms.h"
#include "ui/KLAlertManager.h"
#include "ui/KLBarButtonItem.h"

namespace {

// Answers are scripted and requests counted per path, so these strings tell a request for the
// reasons from one for a filed complaint or a send.
constexpr const char* kReasonsPath = "/V3/User/getFeedbackList";
constexpr const char* kInfoPath = "/V3/User/getFeedbackInfo";
constexpr const char* kSendPath = "/V3/Common/feedBack";

// Row i of the form is the i-th item here: row 0 is 司机迟到, row 1 绕路多收费. Forms opened with role 2
// get the same reply; those tests look at the type in the request, not in the list.
const char* kReasonsReply = R"({"code":0,"message":"","list":[
    {"id":1,"type":1,"content":"司机迟到"},{"id":2,"type":1,"content":"绕路多收费"},{"id":3,"type":1,"content":"态度恶劣"}]})";

// Each test works the real form through its own views and handlers while a scripted peer answers.
// Opening another form replaces the one held in screen, but the peer goes on counting, so expected
// request counts are totals for the whole test.
class FeedBackTest : public kelotest::RatingsScreenTest {
protected:
    void SetUp() override {
        RatingsScreenTest::SetUp();
        // The list of opened addresses is kept outside the fixture, so it is emptied first; the
        // online service test expects exactly one entry.
        platform::resetSystemOpenedURLs();
    }
    void TearDown() override {
        // The form is let go before the base fixture takes its surroundings down, so this
        // reference does not outlive them.
        screen.reset();
        RatingsScreenTest::TearDown();
    }
    // Role, ride and the filed flag are set before the push, so they are in place when the form
    // first shows. With filed set, the form asks for the stored complaint instead of the reasons.
    void open(long role, bool filed = false, std::int64_t ride = 8821) {
        screen = alloc<KLFeedBackViewController>();
        screen->initWithUserRole(role);
        screen->setRide_id(ride);
        screen->setIsFeedBack(filed);
        pushScreen(screen);
        ui.settle();
    }
    // Finds the row's button by its tag, base plus index, and hands it to the form's handler. It
    // toggles, so a second call unticks. A failed ASSERT ends just this helper, not the test that
    // called it.
    void tickRow(std::size_t i) {
        auto button = std::dynamic_pointer_cast<UIButton>(screen->reasonsPanel()->viewWithTag(KLFeedBackViewController::kRowTagBase + static_cast<long>(i)));
        ASSERT_TRUE(button);
        screen->rowClicked(button);
    }
    // The tap goes through showBtn because the row's own handler and the form's both hang on that
    // button. It toggles as well: called on a ticked row it would close it. The change handler is
    // then called by hand, so the count and the submit button follow without relying on setText to
    // report the change.
    void tickOwn(const std::string& text) {
        auto row = screen->ownTextRow();
        row->showBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        ui.settle();
        row->editView->setText(text);
        screen->textViewDidChange(row->editView);
    }
    // Also false when there is no submit item at all, as after a complaint has been received.
    bool submitEnabled() const { return screen->rightItem() && screen->rightItem()->isEnabled(); }
    static std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }

    std::shared_ptr<KLFeedBackViewController> screen;
};

TEST_F(FeedBackTest, TicksMakeTheTextInListOrderAndTheReceivedViewQuotesIt) {
    peer.answer(kReasonsPath, 200, kReasonsReply);
    open(1);
    waitForRequests(kReasonsPath, 1);
    EXPECT_EQ(screen->title(), "匿名投诉");
    EXPECT_EQ(kelotest::formOf(peer.requestsTo(kReasonsPath)[0].body).at("type"), "1");
    ASSERT_EQ(screen->reasons().size(), 3u);
    EXPECT_TRUE(shows("绕路多收费"));
    EXPECT_TRUE(shows("有什么不爽请告诉我们"));
    EXPECT_FALSE(submitEnabled());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(screen->tickBox(i)->tag(), 567 + static_cast<long>(i));

    // Row 1 is ticked before row 0 on purpose: the text must follow the list, not the order of the
    // taps, so 司机迟到 still comes first.
    tickRow(1);
    tickRow(0);
    EXPECT_TRUE(submitEnabled());
    tickOwn("车里烟味特别重受不了");  // 10 units
    EXPECT_EQ(screen->ownTextRow()->frame().size.height, InputView::kOpenHeight);
    // The panel grows with the opened row and ends 1.5 short of it. With the row at y = 151.5, for
    // example, the height is 151.5 - 1.5 + 160 = 310.
    EXPECT_EQ(screen->reasonsPanel()->frame().size.height, CGRectGetMinY(screen->ownTextRow()->frame()) - 1.5 + InputView::kOpenHeight);
    EXPECT_EQ(screen->ownTextRow()->textNum->text(), "10");
    // Each part ends with its own semicolon, the last one too, and the own text comes after the
    // reasons.
    EXPECT_EQ(screen->feedWordGet(), "司机迟到;绕路多收费;车里烟味特别重受不了;");

    peer.answer(kSendPath, 200, R"({"code":0,"message":""})");
    // Submitting merely raises the confirmation; the request goes out after confirm().
    screen->submit();
    ui.settle();
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title().value_or(""), "提示");
    EXPECT_EQ(shown->content().value_or(""), "确认投诉对方？");
    EXPECT_EQ(shown->cancelText().value_or(""), "取消");
    EXPECT_EQ(shown->confirmText().value_or(""), "确认");
    shown->confirm();
    waitForRequests(kSendPath, 1);
    const auto form = kelotest::formOf(peer.requestsTo(kSendPath)[0].body);
    // The send names the sender as cid, while the request for a filed complaint uses user_cid; the
    // check below keeps the two from being mixed up.
    EXPECT_EQ(form.at("cid"), "1001");
    EXPECT_EQ(form.at("ride_id"), "8821");
    EXPECT_EQ(form.at("content"), "司机迟到;绕路多收费;车里烟味特别重受不了;");
    EXPECT_FALSE(form.contains("user_cid"));
    ASSERT_TRUE(screen->successView());
    EXPECT_EQ(screen->successView()->titleLabel->text(), KLFeedBackViewController::kReceivedTitle);
    // The quotation marks belong to the view; the content sent above has none.
    EXPECT_EQ(screen->successView()->contentLabel->text(), "\"司机迟到;绕路多收费;车里烟味特别重受不了;\"");
    EXPECT_FALSE(screen->rightItem()) << "no submit after the complaint";
    EXPECT_EQ(CGRectGetMaxY(screen->successScrollView()->frame()) + 10, CGRectGetMinY(screen->onlineServiceButton()->frame()));
}

TEST_F(FeedBackTest, TheOwnTextCountsOnlyTickedAndSevenUnitsLong) {
    peer.answer(kReasonsPath, 200, kReasonsReply);
    open(1);
    waitForRequests(kReasonsPath, 1);
    // Two rules meet here. The submit button needs a ticked reason or an own text of 7 units.
    // Submitting then checks a ticked own text again, so a reason can enable the button while 6
    // units of own text still stop the send.
    tickOwn("六个字的内容");  // 6 units
    EXPECT_FALSE(submitEnabled()) << "6 units alone do not enable";
    tickRow(2);
    EXPECT_TRUE(submitEnabled());
    screen->submit();
    ui.settle();
    EXPECT_EQ(lastToast(), "请至少输入7个字");
    EXPECT_FALSE(alert()) << "nothing is sent, no confirmation";
    // The second tap unticks the reason, so from here the button depends on the own text alone: it
    // has 7 units now and stays enabled.
    tickRow(2);
    screen->ownTextRow()->editView->setText("七个字的内容啊");
    screen->textViewDidChange(screen->ownTextRow()->editView);
    EXPECT_TRUE(submitEnabled()) << "7 units enable";

    // Unticked, the own text neither counts nor goes out.
    screen->ownTextRow()->showBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The row shrinks in an animation and hides its background when that ends, so the height and
    // the background can be checked after settling, not straight after the tap.
    ui.settle();
    EXPECT_FALSE(submitEnabled());
    EXPECT_EQ(screen->feedWordGet(), "");
    EXPECT_EQ(screen->ownTextRow()->frame().size.height, InputView::kClosedHeight);
    EXPECT_TRUE(screen->ownTextRow()->inputBackView->isHidden()) << "the background goes when the row has shrunk";
    tickRow(0);
    EXPECT_EQ(screen->feedWordGet(), "司机迟到;");
}

// Covers the cut at 500 together with what it sets off: the text view gives up the focus and the
// form, moved up for editing, returns to its place.
TEST_F(FeedBackTest, APasteOfSixHundredLeavesFiveHundredAndEndsEditing) {
    peer.answer(kReasonsPath, 200, kReasonsReply);
    open(2);
    waitForRequests(kReasonsPath, 1);
    EXPECT_EQ(kelotest::formOf(peer.requestsTo(kReasonsPath)[0].body).at("type"), "2");
    auto row = screen->ownTextRow();
    row->showBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ui.settle();
    row->editView->becomeFirstResponder();
    ui.settle();
    EXPECT_TRUE(row->holdText->isHidden());
    EXPECT_LT(screen->formView()->frame().origin.y, 0) << "the form slid up";
    std::string pasted;
    // 字 takes three bytes in UTF-8 but is one unit, so the paste is 1800 bytes and 600 units. A
    // cut made by bytes would leave far fewer than the 500 expected below.
    for (int i = 0; i < 600; ++i) pasted += "字";
    row->editView->setText(pasted);
    screen->textViewDidChange(row->editView);
    ui.settle();
    EXPECT_EQ(NSString::length(row->editView->text()), 500u);
    EXPECT_EQ(row->textNum->text(), "500");
    EXPECT_FALSE(row->editView->isFirstResponder());
    EXPECT_EQ(screen->formView()->frame().origin.y, 0) << "and back";
    EXPECT_EQ(screen->formShift(), 0);
}

// The first list is 3599 s old at the second open and is reused. Two seconds later it is 3601 s
// old and is asked for again, which also shows that reading the cache does not restart the hour:
// counted from the second open, its age would be 2 s.
TEST_F(FeedBackTest, ReasonsAreCachedAnHourPerRole) {
    peer.answer(kReasonsPath, 200, kReasonsReply);
    open(1);
    waitForRequests(kReasonsPath, 1);
    advance(3599);
    open(1);
    EXPECT_EQ(screen->reasons().size(), 3u) << "shown at once from the cache";
    // Outstanding loads are let finish before counting, or a needless second request could still
    // be on its way and be missed.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(peer.requestsTo(kReasonsPath).size(), 1u);
    open(2);
    waitForRequests(kReasonsPath, 2);
    EXPECT_EQ(kelotest::formOf(peer.requestsTo(kReasonsPath)[1].body).at("type"), "2") << "the driver's list is its own";
    advance(2);
    open(1);
    waitForRequests(kReasonsPath, 3);
    EXPECT_EQ(kelotest::formOf(peer.requestsTo(kReasonsPath)[2].body).at("type"), "1") << "an hour later it is asked again";
}

TEST_F(FeedBackTest, ARefusedOrFailedSendKeepsTheFormForAnotherTry) {
    peer.answer(kReasonsPath, 200, kReasonsReply);
    open(1);
    waitForRequests(kReasonsPath, 1);
    // One ticked reason is enough to send, so the own text plays no part in this test.
    tickRow(1);
    peer.answer(kSendPath, 200, R"({"code":215,"message":"您已经投诉过了"})");
    screen->submit();
    ui.settle();
    alert()->confirm();
    waitForRequests(kSendPath, 1);
    EXPECT_EQ(lastToast(), "您已经投诉过了");
    EXPECT_FALSE(screen->successView());
    // The tick and the enabled button are what make another try possible without filling in the
    // form again.
    EXPECT_TRUE(screen->tickBox(1)->isSelected());
    EXPECT_TRUE(submitEnabled());
    // Cancel sends nothing.
    screen->submit();
    ui.settle();
    alert()->dismiss();
    ui.settle();
    // Same wait as in the cache test: the count of 1 means something once nothing is left in
    // flight.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(peer.requestsTo(kSendPath).size(), 1u);
}

// The app may be ended while it is in the background or while the complaint is on its way:
// the ticked own text is kept then, and the next form of the ride opens with it ticked again.
// An accepted complaint drops it; so does the back arrow, which discards the form.
TEST_F(FeedBackTest, TheOwnTextOutlivesTheAppsEndUntilTheComplaintIsAccepted) {
    peer.answer(kReasonsPath, 200, kReasonsReply);
    // A form whose reasons have come (from the server, then from the cache).
    auto openForm = [this](std::int64_t ride) {
        open(1, false, ride);
        EXPECT_TRUE(runUntil([&] { return screen->ownTextRow() != nullptr; }, 20));
        ui.settle();
    };
    openForm(8821);
    tickOwn("车里烟味特别重受不了");
    ui.background();
    // Back to the foreground before the next form opens, so that one starts as in a normal run.
    // Nothing but the stored text links it to the form before.
    ui.foreground();
    // The app ended in the background: the next run's form of the same ride.
    openForm(8821);
    ASSERT_TRUE(screen->ownTextRow());
    EXPECT_TRUE(screen->ownTextRow()->isTicked());
    EXPECT_EQ(screen->ownTextRow()->editView->text(), "车里烟味特别重受不了");
    EXPECT_EQ(screen->ownTextRow()->textNum->text(), "10");
    EXPECT_TRUE(submitEnabled());
    EXPECT_EQ(screen->feedWordGet(), "车里烟味特别重受不了;");

    // Refused on its way: still kept; the form of another ride has nothing.
    peer.answer(kSendPath, 200, R"({"code":215,"message":"稍后再试"})");
    screen->submit();
    ui.settle();
    alert()->confirm();
    waitForRequests(kSendPath, 1);
    openForm(8822);
    EXPECT_FALSE(screen->ownTextRow()->isTicked());
    // Leaving the form of ride 8822 discards what is kept for that ride only; the text of 8821
    // must still be there at the next open.
    screen->goBack();
    ui.settle();

    openForm(8821);
    ASSERT_TRUE(screen->ownTextRow()->isTicked());
    peer.answer(kSendPath, 200, R"({"code":0,"message":""})");
    screen->submit();
    ui.settle();
    alert()->confirm();
    waitForRequests(kSendPath, 2);
    ASSERT_TRUE(screen->successView());
    // Goes to the background once more after the acceptance, to show that this does not store the
    // accepted text again.
    ui.background();
    ui.foreground();
    openForm(8821);
    EXPECT_FALSE(screen->ownTextRow()->isTicked()) << "accepted: nothing kept";

    // The back arrow discards what was typed.
    tickOwn("写了又不想投诉了");
    screen->goBack();
    ui.settle();
    openForm(8821);
    EXPECT_FALSE(screen->ownTextRow()->isTicked());
}

// A form opened as filed asks for the stored complaint and not for the reasons, has no submit item
// and shows the received view at once, with the text quoted as after a fresh complaint.
TEST_F(FeedBackTest, AFiledComplaintOpensOnItsQuotedTextWithoutSubmit) {
    peer.answer(kInfoPath, 200, R"({"code":0,"message":"","feedback_info":{"id":7,"user_cid":"1001","content":"司机迟到;","feedbacktime":"20261214100000"}})");
    open(1, true, 8823);
    waitForRequests(kInfoPath, 1);
    const auto form = kelotest::formOf(peer.requestsTo(kInfoPath)[0].body);
    EXPECT_EQ(form.at("user_cid"), "1001");
    EXPECT_EQ(form.at("ride_id"), "8823");
    EXPECT_TRUE(peer.requestsTo(kReasonsPath).empty());
    EXPECT_FALSE(screen->rightItem());
    ASSERT_TRUE(screen->successView());
    EXPECT_EQ(screen->successView()->contentLabel->text(), "\"司机迟到;\"");
    EXPECT_EQ(screen->successView()->contentLabel->textAlignment(), NSTextAlignmentCenter);
}

TEST_F(FeedBackTest, TheOnlineServiceOpensTheOperatorsPageInTheSystem) {
    peer.answer(kReasonsPath, 200, kReasonsReply);
    open(1);
    waitForRequests(kReasonsPath, 1);
    EXPECT_EQ(screen->onlineServiceButton()->currentTitle(), "在线客服");
    screen->onlineServiceButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    const auto opened = platform::systemOpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], KLFeedBackViewController::onlineServiceAddress());
    EXPECT_NE(opened[0].find("/app/go/cs/"), std::string::npos);
    // rfind with start 0 can match at the very beginning only, so this checks the prefix.
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
}

// The received view is built directly here, so neither the peer nor a pushed form is needed.
class FeedBackSizeTest : public kelotest::UIKitTest {};

TEST_F(FeedBackSizeTest, TheReceivedViewIsAScreenTallUntilItsTextNeedsMore) {
    for (CGFloat screenHeight : {568.0, 667.0}) {
        SCOPED_TRACE(screenHeight);
        // Set before anything reads the screen's bounds; the assertion below confirms that the
        // setting has taken effect.
        platform::settings().screenHeight = screenHeight;
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        ASSERT_EQ(UIScreen::mainScreen()->bounds().size.height, screenHeight);
        auto oneLine = alloc<KLFeedBackSuccessView>();
        oneLine->initWithFrameWithTitleContent(CGRectMake(0, 0, width, screenHeight - 20), "t", "\"司机迟到;\"");
        // A short text gives the height of the screen less 84: 484 at 568 points and 583 at 667.
        EXPECT_EQ(oneLine->intrinsicContentSize().height, screenHeight - 84);
        EXPECT_EQ(oneLine->contentLabel->textAlignment(), NSTextAlignmentCenter);

        std::string longText = "\"";
        for (int i = 0; i < 40; ++i) longText += "车里烟味特别重，司机一路打电话，";
        longText += "\"";
        auto tall = alloc<KLFeedBackSuccessView>();
        tall->initWithFrameWithTitleContent(CGRectMake(0, 0, width, screenHeight - 20), "t", longText);
        // A separate label with the same font and unlimited lines measures the text at the view's
        // text width, 35 less on either side, so the expected height does not come from the view
        // under test.
        auto probe = alloc<UILabel>();
        probe->initWithFrame(CGRectZero);
        probe->setFont(tall->contentLabel->font());
        probe->setNumberOfLines(0);
        probe->setText(longText);
        const CGFloat h = std::ceil(probe->sizeThatFits(CGSizeMake(width - 70, 100000)).height);
        // Makes sure the text really is too tall for the frame: at 568 points h must exceed 322,
        // at 667 points 421. Otherwise the check of h + 300 would test the wrong branch.
        ASSERT_GT(h + 226, screenHeight - 20);
        EXPECT_EQ(tall->intrinsicContentSize().height, h + 300);
        EXPECT_EQ(tall->contentLabel->textAlignment(), NSTextAlignmentLeft);
        EXPECT_EQ(tall->contentLabel->frame().size.height, h);
    }
}

}  // namespace
