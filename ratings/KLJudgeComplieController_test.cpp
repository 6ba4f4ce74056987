// The review appeal: the reasons sent as shown, the own reason's 200/201 check whatever row is
// chosen, the state view of each status with the quoted reason, the delegate told once, and the
// keyboard: the form lifted just clear of it, put back when it goes, a touch outside the box
// ending the editing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/view/UIWindow.h"
#include "ratings/KLJudgeComplieController.h"
#include "ratings/RatingsScreenTest_test.h"
#include "ui/text/KLTextInputView.h"

namespace {


constexpr const char* kAppealPath = "/V3/User/reviewComplaint";

class Listener : public NSObject, public JudgeComplieDelegate {
public:
    std::vector<Json> records;
    void complieDidFinished(const std::shared_ptr<UIViewController>&, const Json& record) override { records.push_back(record); }
};

class AppealTest : public kelotest::RatingsScreenTest {
protected:
    void TearDown() override {
        screen.reset();
        RatingsScreenTest::TearDown();
    }
    void open(const std::optional<Json>& existing = std::nullopt) {
        screen = std::dynamic_pointer_cast<KLJudgeComplieController>(
            UIStoryboard::storyboardWithName("JudgeComplie", nullptr)->instantiateInitialViewController());
        ASSERT_TRUE(screen);
        if (existing) screen->setValueForKey(Value::fromJson(*existing), "complie");
        screen->setValueForKey(Value(std::string("8823")), "rideId");
        screen->setValueForKey(Value(std::string("41")), "judgeId");
        screen->setValueForKey(Value(std::static_pointer_cast<NSObject>(listener)), "complieDelegate");
        pushScreen(screen);
        ui.settle();
    }
    void choose(NSInteger row) {
        screen->tableViewDidSelectRowAtIndexPath(screen->optionsTable(), NSIndexPath::indexPathForRowInSection(row, 0));
    }

    std::shared_ptr<Listener> listener = alloc<Listener>();
    std::shared_ptr<KLJudgeComplieController> screen;
};

TEST(AppealTables, ReasonsAndStates) {
    EXPECT_EQ(KLJudgeComplieController::reasons(),
              (std::vector<std::string>{"评价内容与事实情况不符合", "评价星级与事实情况不符合", "评价内容有不文明用语",
                                        "评价内容暴露了我的个人隐私", "其他原因"}));
    struct Case {
        long status;
        const char* icon;
        const char* text;
    } const cases[] = {
        {1, "icon_appeal_waiting_orange", "我们已经收到您的申诉，请耐心等待"},
        {2, "icon_appeal_waiting_orange", "您提交的评价申诉审核通过"},
        {3, "icon_appeal_waiting_grey", "评价申诉未通过审核，请您理解"},
        {0, "icon_appeal_waiting_grey", "评价申诉未通过审核，请您理解"},
    };
    for (const Case& c : cases) {
        const auto [icon, text] = KLJudgeComplieController::stateOf(c.status);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text, c.text);
    }
}

// The explanation above the form shows all its text on both phone sizes; the reasons follow it.
TEST_F(AppealTest, TheExplanationShowsWholeAboveTheReasons) {
    for (const CGSize size : {CGSizeMake(375, 667), CGSizeMake(320, 568)}) {
        SCOPED_TRACE(size.width);
        usePhoneScreen(size);
        open();
        EXPECT_EQ(screen->messagelabel->text(), "如果您认为这条评价不符合事实，请选择申诉原因，我们核实后会给您答复");
        EXPECT_TRUE(showsWholeText(*screen->messagelabel));
        EXPECT_DOUBLE_EQ(screen->optionsTable()->frame().origin.y, CGRectGetMaxY(screen->messagelabel->frame()) + 15);
    }
}

TEST_F(AppealTest, TheOwnReasonIsCheckedAtTwoHundredWhateverTheRow) {
    open();
    EXPECT_EQ(screen->title(), "评价申诉");
    // No row: nothing is sent.
    screen->submit();
    choose(0);
    screen->reasonInputView()->setText(std::string(201, 'a'));
    screen->submit();
    EXPECT_EQ(lastToast(), KLJudgeComplieController::kTooLongText);
    choose(4);
    EXPECT_FALSE(screen->reasonInputView()->isHidden());
    screen->reasonInputView()->setText("");
    screen->submit();  // an empty own reason sends nothing
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_TRUE(peer.requestsTo(kAppealPath).empty());

    peer.answer(kAppealPath, 200, R"({"code":0,"message":""})");
    screen->reasonInputView()->setText(std::string(200, 'b'));
    screen->submit();
    waitForRequests(kAppealPath, 1);
    const std::string body = peer.requestsTo(kAppealPath)[0].body;
    for (const char* part : {"review_id=41", "ride_id=8823", "user_cid=1001"}) EXPECT_NE(body.find(part), std::string::npos) << part;
    ASSERT_EQ(listener->records.size(), 1u);
    EXPECT_EQ(listener->records[0]["status"], "1");
    EXPECT_EQ(listener->records[0]["reason"], std::string(200, 'b'));
    EXPECT_EQ(screen->desLabel->text(), "我们已经收到您的申诉，请耐心等待");
    EXPECT_EQ(screen->conentLabel->text(), "\"" + std::string(200, 'b') + "\"");
    EXPECT_TRUE(screen->optionsTable()->isHidden());
}

TEST_F(AppealTest, AFixedReasonIsSentAsShownAndARefusalKeepsTheForm) {
    open();
    peer.answer(kAppealPath, 200, R"({"code":215,"message":"您已经申诉过了"})");
    choose(2);
    screen->submit();
    waitForRequests(kAppealPath, 1);
    EXPECT_NE(peer.requestsTo(kAppealPath)[0].body.find("reason="), std::string::npos);
    EXPECT_EQ(lastToast(), "您已经申诉过了");
    EXPECT_TRUE(listener->records.empty());
    EXPECT_FALSE(screen->optionsTable()->isHidden());
}

TEST_F(AppealTest, AnExistingAppealShowsOnlyItsState) {
    open(Json{{"status", 3}, {"reason", "不符"}});
    EXPECT_FALSE(screen->optionsTable());
    EXPECT_EQ(screen->appealImage->image(), UIImage::imageNamed("icon_appeal_waiting_grey"));
    EXPECT_EQ(screen->desLabel->text(), "评价申诉未通过审核，请您理解");
    EXPECT_EQ(screen->conentLabel->text(), "\"不符\"");
    EXPECT_TRUE(screen->messagelabel->isHidden());
}

// The box's bottom meets the keyboard's top while it is up; the form is back where it was once
// the keyboard goes, and a second editing lifts it by the same amount again.
TEST_F(AppealTest, TheKeyboardLiftsTheFormClearOfTheBoxAndPutsItBack) {
    for (const CGSize size : {CGSizeMake(375, 667), CGSizeMake(320, 568)}) {
        SCOPED_TRACE(size.width);
        usePhoneScreen(size);
        open();
        choose(4);
        auto box = screen->reasonInputView();
        const CGRect rest = screen->contentView()->frame();
        ASSERT_EQ(screen->keyboardShift(), 0);
        CGFloat firstLift = 0;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(box->becomeFirstResponder());
            ui.settle();
            const CGRect keyboard = ui.keyboardFrame();
            ASSERT_GT(keyboard.size.height, 0);
            const CGRect boxOnScreen = platform::UIDriver::screenRect(*box, box->bounds());
            EXPECT_NEAR(CGRectGetMaxY(boxOnScreen), keyboard.origin.y, 0.01);
            const CGFloat lift = rest.origin.y - screen->contentView()->frame().origin.y;
            EXPECT_GT(lift, 0);
            EXPECT_DOUBLE_EQ(screen->keyboardShift(), lift);
            if (round == 0) firstLift = lift;
            else EXPECT_DOUBLE_EQ(lift, firstLift);

            ASSERT_TRUE(box->resignFirstResponder());
            ui.settle();
            EXPECT_EQ(ui.keyboardFrame().size.height, 0);
            EXPECT_EQ(screen->keyboardShift(), 0);
            EXPECT_TRUE(CGRectEqualToRect(screen->contentView()->frame(), rest));
        }
    }
}

// While the own reason is edited, a touch on the form's background ends the editing and puts
// the form back; a touch in the box itself keeps the keyboard.
TEST_F(AppealTest, ATouchOutsideTheBoxEndsItsEditing) {
    open();
    choose(4);
    auto box = screen->reasonInputView();
    const CGRect rest = screen->contentView()->frame();
    ASSERT_TRUE(box->becomeFirstResponder());
    ui.settle();
    ASSERT_GT(screen->keyboardShift(), 0);

    const CGRect boxOnScreen = platform::UIDriver::screenRect(*box, box->bounds());
    ui.tap(CGPointMake(CGRectGetMidX(boxOnScreen), CGRectGetMidY(boxOnScreen)));
    ui.settle();
    EXPECT_TRUE(box->isFirstResponder());

    // The explanation above the reasons is part of the background.
    const CGRect background = platform::UIDriver::screenRect(*screen->messagelabel, screen->messagelabel->bounds());
    ui.tap(CGPointMake(CGRectGetMidX(background), CGRectGetMidY(background)));
    ui.settle();
    EXPECT_FALSE(box->isFirstResponder());
    EXPECT_EQ(ui.keyboardFrame().size.height, 0);
    EXPECT_TRUE(CGRectEqualToRect(screen->contentView()->frame(), rest));
}

}  // namespace
