// The check-code screen: the countdown on the virtual clock, refusals, a new number, the
// booking check without a request, the upstream SMS flow, and what every request carries.

#include "shell/session/AccountTestFixture_test.h"

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/messageui/MFMessageComposeViewController.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/session/KLCheckCodeController.h"

namespace {

// Collects the codes the screen hands over as finished. An empty list means nothing was accepted
// yet; one recorder serves every screen a test opens, so tests that open several look at the last
// entry.
class CheckCodeRecorder : public NSObject, public CheckCodeDelegate {
public:
    void checkCodeFinished(const std::shared_ptr<KLCheckCodeController>&, const std::string& code) override {
        codes.push_back(code);
    }
    std::vector<std::string> codes;
};

class KLCheckCodeTest : public kelotest::AccountTest {
protected:
    // Loads the screen from the storyboard and gives it its type and delegate before the push, so
    // both are in place when it appears. The caller must store the result in the member screen,
    // because codeTitle() reads that member and not the return value.
    std::shared_ptr<KLCheckCodeController> open(long type) {
        auto board = UIStoryboard::storyboardWithName("Account", nullptr);
        auto screen = std::dynamic_pointer_cast<KLCheckCodeController>(board->instantiateViewControllerWithIdentifier("checkCode"));
        screen->setType(type);
        screen->setCheckDelegate(recorder);
        nav->pushViewController(screen, false);
        ui.settle();
        return screen;
    }
    std::string codeTitle() const { return screen->codeButton()->currentTitle(); }
    void sendCode(const std::string& phone) {
        typeInto("phone", phone);
        tapAndWait("getCode", "/User/sendCode");
    }
    // Archives a config under the key for the common configs. With nullopt the delay's key is left
    // out altogether, which is a different case from a stored 0. Call it before opening the screen
    // under test.
    static void useSmsDelay(std::optional<int> milliseconds) {
        ValueDictionary config{{"version", 3}};
        if (milliseconds) config.set("upload_sms_delay", *milliseconds);
        NSUserDefaults::standardUserDefaults()->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(config))),
                                                          kCommonConfigKey);
    }

    std::shared_ptr<CheckCodeRecorder> recorder = alloc<CheckCodeRecorder>();
    std::shared_ptr<KLCheckCodeController> screen;
};

TEST_F(KLCheckCodeTest, TheCountdownAndTheUpstreamButtonFollowTheClock) {
    screen = open(kCheckCodeTypeLogin);
    answer("/User/sendCode", R"({"code":0,"message":"验证码已发送"})");
    EXPECT_EQ(codeTitle(), "获取验证码");
    sendCode("13800000001");
    EXPECT_EQ(lastToast(), "验证码已发送");
    // The button is locked while the countdown runs; its title doubles as the display, so 60 means
    // no second has passed yet.
    EXPECT_FALSE(screen->codeButton()->isEnabled());
    EXPECT_EQ(codeTitle(), "获取(60)");
    advance(15);
    EXPECT_EQ(codeTitle(), "获取(45)");
    EXPECT_TRUE(screen->uploadBtn()->isHidden());
    // The upstream check comes in the last 30 s: not with 30 s left, with 29.
    advance(15);
    EXPECT_EQ(codeTitle(), "获取(30)");
    EXPECT_TRUE(screen->uploadBtn()->isHidden());
    advance(1);
    EXPECT_EQ(codeTitle(), "获取(29)");
    EXPECT_FALSE(screen->uploadBtn()->isHidden());
    // 15 + 15 + 1 + 30 makes 61 seconds, one past the 60 second wait, so the countdown has
    // certainly ended.
    advance(30);
    EXPECT_TRUE(screen->codeButton()->isEnabled());
    EXPECT_EQ(codeTitle(), "重新获取");
    EXPECT_FALSE(screen->uploadBtn()->isHidden());  // stays until the number changes

    // Off screen the countdown stops, and comes back from the stored end.
    tapAndWait("getCode", "/User/sendCode");
    // Makes sure a second countdown was really started; without it the 50 expected below would say
    // nothing about coming back on screen.
    ASSERT_EQ(sent("/User/sendCode").size(), 2u);
    nav->pushViewController(alloc<KLBaseController>(), false);
    ui.settle();
    // Ten seconds pass while another screen covers this one, so 60 - 10 = 50 is expected on
    // return. A countdown that merely paused would still show about 60.
    advance(10);
    nav->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(codeTitle(), "获取(50)");
}

// One screen runs through all the steps, so each step depends on the number, the retry count and
// the clock left by the one before it.
TEST_F(KLCheckCodeTest, RefusalsNumbersAndWhatTheRequestsCarry) {
    screen = open(kCheckCodeTypeLogin);
    // A 10-digit number never reaches the server.
    typeInto("phone", "1380000000");
    // A plain press, since no request is expected and there would be nothing to wait for.
    press("getCode");
    EXPECT_EQ(lastToast(), "请输入正确的电话号码");
    EXPECT_TRUE(screen->phoneField()->isFirstResponder());
    EXPECT_TRUE(sent("/User/sendCode").empty());

    // 212: the server's message, and the wait starts as if a code had gone out.
    answer("/User/sendCode", R"({"code":212,"message":"验证码已发送，请稍后再试"})");
    // The refusal above left the phone field focused, so this digit completes 1380000000 to
    // 13800000001.
    type("1");
    tapAndWait("getCode", "/User/sendCode");
    EXPECT_EQ(lastToast(), "验证码已发送，请稍后再试");
    EXPECT_EQ(codeTitle(), "获取(60)");
    EXPECT_EQ(screen->retry(), 1);
    // Another refusal: only the message.
    answer("/User/sendCode", R"({"code":213,"message":"不是手机号"})");
    // 61 seconds take the clock past the wait begun by the 212 reply; before that the button could
    // not send again.
    advance(61);
    tapAndWait("getCode", "/User/sendCode");
    EXPECT_EQ(lastToast(), "不是手机号");
    // Still enabled means that 213 started no countdown, unlike 212.
    EXPECT_TRUE(screen->codeButton()->isEnabled());

    // An invalid number changes nothing; another valid one starts afresh.
    answer("/User/sendCode", R"({"code":0})");
    tapAndWait("getCode", "/User/sendCode");
    // 60 - 35 leaves 25 seconds, inside the last 30, so the upstream button is showing before the
    // number is edited.
    advance(35);
    EXPECT_FALSE(screen->uploadBtn()->isHidden());
    tap(ViewQuery::identifier("phone"));
    ui.deleteBackward(1);
    EXPECT_FALSE(screen->uploadBtn()->isHidden());
    // The 212 and the 0 replies counted as one try each; the 213 in between did not.
    EXPECT_EQ(screen->retry(), 2);
    // Ten digits plus this one give 13800000009, valid and different from the number last sent,
    // which is what resets the button, the count and the title.
    type("9");
    EXPECT_TRUE(screen->uploadBtn()->isHidden());
    EXPECT_EQ(screen->retry(), 0);
    EXPECT_TRUE(screen->codeButton()->isEnabled());
    EXPECT_EQ(codeTitle(), "获取验证码");

    // The check: empty fields focus themselves; a refused code shows the message.
    answer("/User/checkCode", R"({"code":207,"message":"验证码错误"})");
    press("main");
    EXPECT_TRUE(screen->codeField()->isFirstResponder());
    // Goes into the code field, which the press with an empty code has just focused.
    type("12345");
    tapAndWait("main", "/User/checkCode");
    EXPECT_EQ(lastToast(), "验证码错误");
    EXPECT_TRUE(recorder->codes.empty());
    answer("/User/checkCode", R"({"code":0})");
    tapAndWait("main", "/User/checkCode");
    EXPECT_EQ(recorder->codes, std::vector<std::string>{"12345"});

    // The number changed its last digit on the way, from ...1 to ...9, so only the ten digits
    // common to all requests are compared here; the full number is checked on the last code check.
    for (const char* path : {"/User/sendCode", "/User/checkCode"}) {
        for (const auto& form : sent(path)) {
            SCOPED_TRACE(path);
            EXPECT_EQ(plain(form["mpno"]).substr(0, 10), "1380000000");
            EXPECT_EQ(form["type"].stringValue(), "4");
        }
    }
    EXPECT_EQ(sent("/User/checkCode").back()["checkcode"].stringValue(), "12345");
    EXPECT_EQ(plain(sent("/User/checkCode").back()["mpno"]), "13800000009");
}

TEST_F(KLCheckCodeTest, TheBookingCheckHandsTheCodeOverWithoutARequest) {
    screen = open(kCheckCodeTypeBooking);
    typeInto("phone", "13800000001");
    typeInto("code", "123456");
    EXPECT_EQ(screen->codeField()->text(), "12345");  // five characters at most
    press("main");
    // Gives a request made by mistake the time to show up before its absence is asserted.
    settleReplies();
    EXPECT_EQ(recorder->codes, std::vector<std::string>{"12345"});
    EXPECT_TRUE(sent("/User/checkCode").empty());
    // A touch outside the fields takes the keyboard away.
    tap(ViewQuery::identifier("code"));
    EXPECT_TRUE(screen->codeField()->isFirstResponder());
    ui.tap(CGPointMake(180, 340));
    EXPECT_FALSE(screen->codeField()->isFirstResponder());
    EXPECT_FALSE(screen->phoneField()->isFirstResponder());
}

// The booking check fills in and fixes the user's own number only when it is a mobile number;
// any other record leaves the field to type in.
TEST_F(KLCheckCodeTest, TheBookingCheckFixesOnlyAUsableOwnNumber) {
    // An absent phone (nullopt) leaves the key out of the record, while an empty one stores "".
    // Both must leave the field open.
    struct Row {
        const char* name;
        std::optional<std::string> phone;
        bool fixed;
    };
    const Row rows[] = {
        {"a mobile number", "13800000001", true}, {"empty", "", false},         {"too short", "1380000", false},
        {"not a mobile prefix", "12800000001", false}, {"words", "no phone", false}, {"absent", std::nullopt, false},
    };
    // The session's cid matches the cid in each record below, so the records describe the
    // logged-in user.
    KLAuth::saveSession("C700", "tk-700");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueDictionary record{{"cid", "C700"}};
        if (row.phone) record.set("phone", *row.phone);
        // The record has to be in place before the screen opens, as the field's text and state are
        // checked right after opening.
        KLUser::currentUser()->refreshWithEntities(record);
        screen = open(kCheckCodeTypeBooking);
        EXPECT_EQ(screen->phoneField()->isEnabled(), !row.fixed);
        EXPECT_EQ(screen->phoneField()->text(), row.fixed ? *row.phone : "");
        if (!row.fixed) {
            typeInto("phone", "13800000002");
            EXPECT_EQ(screen->phoneField()->text(), "13800000002");
        }
        // Each row starts from the root again, so no earlier screen stays on the stack.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(KLCheckCodeTest, TheUpstreamSmsFillsTheCodeAndChecksItAfterTheWait) {
    // The delay is in milliseconds and the wait in seconds. 2500 ms must give 2 whole seconds, not
    // 2.5, and both a zero and a missing delay must give 8.
    struct Row {
        const char* name;
        std::optional<int> delay;
        double wait;
    };
    const Row rows[] = {{"2500 ms", 2500, 2}, {"0", 0, 8}, {"none", std::nullopt, 8}};
    answer("/User/sendCode", R"({"code":0})");
    answer("/User/generateUploadCheckCode",
           R"({"code":0,"sms_message":"KL 4821","upload_phone":"106900000001","check_code":"4821"})");
    answer("/User/checkCode", R"({"code":0})");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        useSmsDelay(row.delay);
        screen = open(kCheckCodeTypeLogin);
        sendCode("13800000001");
        // 31 seconds leave 29, the first second at which the upstream button shows.
        advance(31);
        ASSERT_FALSE(screen->uploadBtn()->isHidden());
        tapAndWait("upload", "/User/generateUploadCheckCode");
        auto composer = platform::messageui::activeComposer();
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->body(), "KL 4821");
        EXPECT_EQ(composer->recipients(), std::vector<std::string>{"106900000001"});
        // The code is filled in from the reply before the message has been sent.
        EXPECT_EQ(screen->codeField()->text(), "4821");
        EXPECT_FALSE(screen->uploadBtn()->isEnabled());
        // Requests pile up over the rows, so the new check is recognised by comparing with this
        // count.
        const std::size_t checks = sent("/User/checkCode").size();
        const double sentAt = elapsed();
        composer->finishWithResult(MessageComposeResultSent);
        ui.settle();
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        // Stops 0.1 s before the check is due. Subtracting elapsed() takes off what settling has
        // already used; for a wait of 2 the clock ends at sentAt + 1.9, and the next 0.2 s crosses
        // the limit.
        advance(sentAt + row.wait - 0.1 - elapsed());
        settleReplies();
        EXPECT_EQ(sent("/User/checkCode").size(), checks);
        advance(0.2);
        ASSERT_TRUE(waitForRequests("/User/checkCode", checks + 1));
        settleReplies();
        EXPECT_EQ(recorder->codes.back(), "4821");
        EXPECT_EQ(plain(sent("/User/generateUploadCheckCode").back()["mpno"]), "13800000001");
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }

    // Cancelled or failed: the button is usable again, nothing is checked.
    for (auto result : {MessageComposeResultCancelled, MessageComposeResultFailed}) {
        screen = open(kCheckCodeTypeLogin);
        sendCode("13800000001");
        advance(31);
        tapAndWait("upload", "/User/generateUploadCheckCode");
        const std::size_t checks = sent("/User/checkCode").size();
        platform::messageui::activeComposer()->finishWithResult(result);
        ui.settle();
        // Longer than the longest wait of 8 seconds, so a check that was wrongly scheduled would
        // have been sent by now.
        advance(10);
        settleReplies();
        EXPECT_TRUE(screen->uploadBtn()->isEnabled());
        EXPECT_EQ(sent("/User/checkCode").size(), checks);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }

    // A device that cannot send text, or a reply without the text.
    screen = open(kCheckCodeTypeLogin);
    sendCode("13800000001");
    advance(31);
    platform::messageui::setCanSendText(false);
    tapAndWait("upload", "/User/generateUploadCheckCode");
    EXPECT_EQ(lastToast(), "您的设备暂时不支持上行短信验证");
    // The setting is not tied to a screen, so it is put back before the next case, which must fail
    // for the missing text alone.
    platform::messageui::setCanSendText(true);
    answer("/User/generateUploadCheckCode", R"({"code":0,"upload_phone":"106900000001"})");
    tapAndWait("upload", "/User/generateUploadCheckCode");
    EXPECT_EQ(lastToast(), "您的设备暂时不支持上行短信验证");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

}  // namespace
