// The login screen: the password mode's input checks, the mode switch, the return key, quick
// and password logins against a scripted peer, the agreement links, the "login" route and the
// log-in prompt.

#include "shell/session/AccountTestFixture_test.h"

#include "chat/notices/KLMessageController.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/CALayer.h"
#include "app/start/AppDelegate.h"
#include "shell/session/KLCreateAccountController.h"
#include "shell/session/KLLoginView.h"
#include "shell/session/KLValidateLoginController.h"
#include "tests/support/TestOutput.h"

// A stand-in for the web page host: it only keeps the address it was given.
class LoginTestWebPage : public KLBaseController {
public:
    const std::string& webUrl() const { return webUrl_; }
    void setWebUrl(const std::string& url) { webUrl_ = url; }

private:
    std::string webUrl_;
};

// Declaring webUrl through its getter and setter makes it settable by key, so a caller can fill in
// the address without knowing this C++ type.
KELO_CLASS(LoginTestWebPage) { cls.property("webUrl", &Self::webUrl, &Self::setWebUrl); }

namespace {

// Carries both a name and a gender, so a quick login with this reply closes the flow instead of
// asking for a profile.
constexpr const char* kLoginTestUserInfo =
    R"({"code":0,"userinfo":{"cid":"C7001","token":"tk-login-7001","name":"张三","gender":1,"phone":"13800000001"}})";
// The name is empty and there is no gender, which sends a quick login on to profile completion
// although the reply's code is 0.
constexpr const char* kLoginTestNewUser = R"({"code":0,"userinfo":{"cid":"C7002","token":"tk-new-7002","name":"","phone":"13800000009"}})";

// Each test starts logged out on the first screen and calls presentLogin() before it touches
// login, which is null until then. Tests of the route and of the messages tab bring up their own
// screens and leave login unset.
class KLValidateLoginTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // These replies are scripted before any test acts, because a successful login can set off
        // further requests that the test itself does not script.
        answer("/User/userInfoGet", R"({"code":1})");
        answer("/User/getUserHomeInfo", R"({"code":0,"info":{}})");
        answer("/User/getFriends", R"({"code":0,"timestamp":"","friends":[]})");
    }
    // The login flow presented over the first screen, as the route does it.
    std::shared_ptr<KLValidateLoginController> presentLogin() {
        auto flow = KLAccountFlow::instantiateLoginFlow();
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(flow);
        EXPECT_TRUE(navigation);
        // EXPECT_TRUE only records a failure and lets the code run on, so this return is what
        // keeps the null navigation from being used below.
        if (!navigation) return nullptr;
        nav->presentViewController(flow, false);
        ui.settle();
        // The login screen is the bottom of the flow's own stack. Holding it in the member keeps
        // it alive after the flow closes, and a later call replaces it with the new screen.
        login = std::dynamic_pointer_cast<KLValidateLoginController>(navigation->viewControllers().front());
        return login;
    }
    // Presses the switch by the title it shows at the moment, so this is really a toggle: called
    // in password mode it would go back to quick mode. The 0.6 seconds outlast the flip, during
    // which the switch is disabled.
    void toPasswordMode() {
        press(login->loginStateBtn()->currentTitle());
        advance(0.6);
        ui.settle();
    }
    // True for whatever is presented over the first screen, so it stays true when the flow pushes
    // another page on its own stack.
    bool loginShown() const { return nav->presentedViewController() != nullptr; }

    std::shared_ptr<KLValidateLoginController> login;
};

TEST_F(KLValidateLoginTest, ThePasswordModeChecksItsInputsInOrder) {
    presentLogin();
    toPasswordMode();
    struct Row {
        const char* phone;
        const char* password;
        const char* toast;
        bool phoneFocused;
    };
    // Each row breaks one rule and keeps to those checked before it. "1380000000" has ten digits,
    // one too few; "abc_12" has an allowed length of six, so only the underscore can fail it;
    // "abc12" has clean characters but only five of them.
    const Row rows[] = {
        {"", "abc123", "请输入手机号", true},
        {"1380000000", "abc123", "您输入的手机号格式不对哦！", true},
        {"13800000001", "", "请输入密码", false},
        {"13800000001", "abc_12", "密码不能含有非法字符！", false},
        {"13800000001", "abc12", "请输入6-16位字母或数字", false},
        {"13800000001", "12ab", "请输入6-16位字母或数字", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.toast);
        login->phoneField()->setText(row.phone);
        login->passWordTF()->setText(row.password);
        EXPECT_FALSE(login->validateInputs());
        EXPECT_EQ(lastToast(), row.toast);
        // Exactly one field may hold the focus, the one the toast complains about.
        EXPECT_EQ(login->phoneField()->isFirstResponder(), row.phoneFocused);
        EXPECT_EQ(login->passWordTF()->isFirstResponder(), !row.phoneFocused);
    }
    // The phone is still the valid one from the last row, so the password alone decides here, and
    // its six characters are the shortest length allowed.
    login->passWordTF()->setText("abc123");
    EXPECT_TRUE(login->validateInputs());

    // Through the button: an empty phone only takes the focus; the 17th character is refused.
    login->phoneField()->setText("");
    // The rows above left toasts behind, so the count is compared; the last toast alone could not
    // show that the button added none.
    const std::size_t shown = toasts().size();
    press("main");
    EXPECT_TRUE(login->phoneField()->isFirstResponder());
    EXPECT_EQ(toasts().size(), shown);
    // Typing nothing only moves the input to the password field. The field still holds "abc123",
    // so it is emptied before 17 characters are typed, of which the final X must be dropped.
    typeInto("password", "");
    login->passWordTF()->setText("");
    type("abcdefgh12345678X");
    EXPECT_EQ(login->passWordTF()->text(), "abcdefgh12345678");
    EXPECT_TRUE(sent("/User/userLogin").empty());
}

TEST_F(KLValidateLoginTest, TheModeSwitchFlipsTitlesAndEmptiesTheSecrets) {
    presentLogin();
    struct Row {
        const char* title;
        const char* modeButton;
        const char* loginButton;
        bool quick;
    };
    const Row quick{"手机号快捷登录", "密码登录", "验证并登录", true};
    const Row password{"密码登录", "手机号快捷登录", "登录", false};
    // Checks everything that depends on the mode in one go. The switch is labelled with the mode
    // it leads to, not the current one, and exactly one of the code and password views is visible.
    auto expectMode = [&](const Row& row) {
        EXPECT_EQ(login->isQuickLogin(), row.quick);
        EXPECT_EQ(login->navigationItem()->title(), row.title);
        EXPECT_EQ(login->loginStateBtn()->currentTitle(), row.modeButton);
        EXPECT_EQ(login->registerButton()->currentTitle(), row.loginButton);
        EXPECT_EQ(login->checkCodeView()->isHidden(), !row.quick);
        EXPECT_EQ(login->passWordView()->isHidden(), row.quick);
    };
    // A freshly presented login is in quick mode, without any switch being pressed.
    expectMode(quick);
    ASSERT_TRUE(shot("login_quick.png"));
    typeInto("phone", "13800000001");
    typeInto("code", "1234567");
    EXPECT_EQ(login->codeField()->text(), "123456");  // six here
    press("密码登录");
    EXPECT_FALSE(login->loginStateBtn()->isEnabled());  // until the flip ends
    advance(0.6);
    ui.settle();
    expectMode(password);
    EXPECT_TRUE(login->loginStateBtn()->isEnabled());
    // Leaving quick mode drops the code at once; the password typed next is dropped in the same
    // way on the way back.
    EXPECT_EQ(login->codeField()->text(), "");
    typeInto("password", "abc123");
    press("手机号快捷登录");
    advance(0.6);
    ui.settle();
    expectMode(quick);
    EXPECT_EQ(login->codeField()->text(), "");
    EXPECT_EQ(login->passWordTF()->text(), "");
    // The phone number is no secret and is shared by both modes, so it survives both switches.
    EXPECT_EQ(login->phoneField()->text(), "13800000001");
    EXPECT_EQ(login->type(), kCheckCodeTypeLogin);
}

TEST_F(KLValidateLoginTest, TheReturnKeyLogsInOnlyFromAValidNumber) {
    presentLogin();
    // Quick mode: nothing more.
    typeInto("code", "1234");
    // No phone has been entered, and the return key must not send the code by itself.
    ui.pressReturn();
    EXPECT_TRUE(sent("/User/userLoginWithCode").empty());
    toPasswordMode();
    typeInto("phone", "1380000");
    typeInto("password", "abc123");
    // Counted before the key is pressed, to show that a bad number moves the focus without a
    // toast.
    const std::size_t shown = toasts().size();
    ui.pressReturn();
    EXPECT_TRUE(login->phoneField()->isFirstResponder());
    EXPECT_EQ(toasts().size(), shown);
    EXPECT_TRUE(sent("/User/userLogin").empty());
    // The return key left the focus in the phone field, so these digits are added there: "1380000"
    // and "0001" make the valid "13800000001".
    type("0001");
    answer("/User/userLogin", kLoginTestUserInfo);
    // Moves the focus back to the password field, which still holds "abc123", so that the return
    // key is pressed from there.
    typeInto("password", "");
    ui.pressReturn();
    ASSERT_TRUE(waitForRequests("/User/userLogin", 1));
    // Seeing the request go out is not enough: the session exists only after its reply has been
    // handled.
    settleReplies();
    EXPECT_TRUE(KLAuth::isLoggedIn());
}

TEST_F(KLValidateLoginTest, PasswordLoginSendsTheSecretsEncryptedAndCloses) {
    // Capturing starts before the login appears, so the check at the end covers both attempts, the
    // refused one and the accepted one.
    platform::log::ScopedLogCapture logs;
    presentLogin();
    toPasswordMode();
    answer("/User/userLogin", R"({"code":206,"message":"手机号或密码错误"})");
    typeInto("phone", "13800000001");
    typeInto("password", "abc123");
    tapAndWait("main", "/User/userLogin");
    EXPECT_EQ(lastToast(), "手机号或密码错误");
    EXPECT_TRUE(loginShown());
    // After a refusal the buttons must be usable again, since the second attempt below reuses the
    // same screen and the same typed values.
    EXPECT_TRUE(login->loginStateBtn()->isEnabled());
    EXPECT_EQ(login->registerButton()->currentTitle(), "登录");

    answer("/User/userLogin", kLoginTestUserInfo);
    tapAndWait("main", "/User/userLogin");
    EXPECT_TRUE(KLAuth::isLoggedIn());
    EXPECT_EQ(KLAuth::userCid(), "C7001");
    EXPECT_FALSE(loginShown());
    ASSERT_TRUE(waitForRequests("/User/getFriends", 1));
    // Two login requests were sent, and back() takes the accepted one. plain() recovers the typed
    // text from the value that was sent.
    const auto form = sent("/User/userLogin").back();
    EXPECT_EQ(plain(form["mpno"]), "13800000001");
    EXPECT_EQ(plain(form["password"]), "abc123");
    EXPECT_EQ(sent("/User/getFriends").back()["user_cid"].stringValue(), "C7001");
    for (const std::string secret : {"abc123", "tk-login-7001", "13800000001"}) EXPECT_FALSE(logs->contains(secret)) << secret;
    // The password must stay out of the logs in the form it was sent in as well, not just as
    // typed.
    EXPECT_FALSE(logs->contains(form["password"].stringValue().value_or("<none>")));
}

TEST_F(KLValidateLoginTest, QuickLoginOfAnIncompleteAccountGoesToProfileCompletion) {
    presentLogin();
    answer("/User/userLoginWithCode", R"({"code":207,"message":"验证码错误"})");
    typeInto("phone", "13800000009");
    // With a phone but no code the button moves the focus to the code field, which is where the
    // next input is needed.
    press("main");
    EXPECT_TRUE(login->codeField()->isFirstResponder());
    typeInto("code", "1234");
    tapAndWait("main", "/User/userLoginWithCode");
    EXPECT_EQ(lastToast(), "验证码错误");
    EXPECT_FALSE(KLAuth::isLoggedIn());

    // The phone and code are still in their fields, so only the scripted reply differs from the
    // refused attempt.
    answer("/User/userLoginWithCode", kLoginTestNewUser);
    tapAndWait("main", "/User/userLoginWithCode");
    // The session is saved before the profile is filled in: the user is logged in while the flow
    // is still on screen.
    EXPECT_TRUE(KLAuth::isLoggedIn());
    ASSERT_TRUE(loginShown());
    ui.settle();
    ASSERT_TRUE(login->navigationController());
    auto stack = login->navigationController()->viewControllers();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLCreateAccountController>(stack.back()));
    const auto form = sent("/User/userLoginWithCode").back();
    EXPECT_EQ(plain(form["mpno"]), "13800000009");
    // The code is compared as it was sent, while the phone number has to go through plain() first.
    EXPECT_EQ(form["code"].stringValue(), "1234");
    // An incomplete account does not fetch its friends at this point; a login that closes the flow
    // does.
    EXPECT_TRUE(sent("/User/getFriends").empty());
}

// A quick login closes only for an account with both a name and a gender; any other goes to
// profile completion.
TEST_F(KLValidateLoginTest, QuickLoginClosesOnlyForANamedAccountWithAGender) {
    // completes means that the login goes on to profile completion. What counts for the gender is
    // that the field is there, not its value: gender 0 closes the flow, while a missing gender
    // does not.
    struct Case {
        const char* what;
        const char* fields;
        bool completes;
    } const cases[] = {
        {"a name and a gender", R"("name":"张三","gender":1)", false},
        {"a name and gender 0", R"("name":"张三","gender":0)", false},
        {"a name without gender", R"("name":"张三")", true},
        {"a gender with an empty name", R"("name":"","gender":2)", true},
        {"a gender without name", R"("gender":2)", true},
    };
    // Gives each case its own account, C7100 to C7104, so the token check below cannot pass on the
    // session left by the case before.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that went to profile completion leaves its flow presented, and it has to go
        // before the next one is presented.
        if (nav->presentedViewController()) {
            nav->dismissViewControllerAnimated(false);
            ui.settle();
        }
        // From the second case on a session already exists. That does no harm here, because
        // presentLogin() builds the flow directly, while the login route presents nothing once
        // logged in.
        ASSERT_TRUE(presentLogin());
        const std::string cid = "C710" + std::to_string(n++);
        // The first case becomes
        // {"code":0,"userinfo":{"cid":"C7100","token":"tk-C7100","phone":"13800000009","name":"张三","gender":1}}.
        answer("/User/userLoginWithCode", R"({"code":0,"userinfo":{"cid":")" + cid + R"(","token":"tk-)" + cid +
                                              R"(","phone":"13800000009",)" + c.fields + "}}");
        typeInto("phone", "13800000009");
        typeInto("code", "1234");
        tapAndWait("main", "/User/userLoginWithCode");
        ui.settle();
        EXPECT_EQ(KLAuth::token(), "tk-" + cid);
        EXPECT_EQ(loginShown(), c.completes);
        if (!c.completes) continue;
        // This nav is the login's own navigation and hides the fixture's nav, which loginShown()
        // and the dismissal above use, until the end of the loop body.
        auto nav = login->navigationController();
        ASSERT_TRUE(nav) << "the login stays in its navigation";
        auto stack = nav->viewControllers();
        ASSERT_EQ(stack.size(), 2u);
        EXPECT_TRUE(std::dynamic_pointer_cast<KLCreateAccountController>(stack.back()));
    }
}

TEST_F(KLValidateLoginTest, QuickLoginOfACompleteAccountCloses) {
    presentLogin();
    answer("/User/userLoginWithCode", kLoginTestUserInfo);
    typeInto("phone", "13800000001");
    typeInto("code", "4821");
    tapAndWait("main", "/User/userLoginWithCode");
    EXPECT_FALSE(loginShown());
    EXPECT_EQ(KLAuth::token(), "tk-login-7001");
    // The friends request starts only after the login reply, so it is waited for.
    EXPECT_TRUE(waitForRequests("/User/getFriends", 1));
}

TEST_F(KLValidateLoginTest, CancelLeavesTheSessionAsItWas) {
    presentLogin();
    press("取消");
    ui.settle();
    EXPECT_FALSE(loginShown());
    EXPECT_FALSE(KLAuth::isLoggedIn());
}

TEST_F(KLValidateLoginTest, AnAgreementLinkOpensTheWebPageInsideTheLoginStack) {
    // Makes the test page the storyboard's initial scene, so that opening a link yields a page
    // whose address can be read back.
    platform::registerStoryboard("WebView").scene("web", [] { return alloc<LoginTestWebPage>(); }).initialScene("web");
    presentLogin();
    const std::string notice = login->promptTView()->text();
    EXPECT_EQ(notice, KLValidateLoginController::kPromptText);
    auto delegate = std::dynamic_pointer_cast<UITextViewDelegate>(login);
    ASSERT_TRUE(delegate);
    auto url = NSURL::URLWithString("http://web.example/static/h5/zhuanche/hecheng_contract.html");
    // False tells the text view not to follow the link itself, since the login screen has already
    // opened the page.
    EXPECT_EQ(delegate->textViewShouldInteractWithURLInRange(login->promptTView(), url, NSMakeRange(0, 1)), false);
    ui.settle();
    ASSERT_TRUE(login->navigationController());
    auto stack = login->navigationController()->viewControllers();
    ASSERT_EQ(stack.size(), 2u);
    // The login stays underneath the page, so going back returns to it with the flow still
    // presented.
    EXPECT_EQ(stack.front(), login);
    auto page = std::dynamic_pointer_cast<LoginTestWebPage>(stack.back());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webUrl(), url->absoluteString());
    // The web page host's own scenes stay registered for the tests after this one.
    platform::registerStoryboard("WebView").initialScene("WebView");
}

TEST_F(KLValidateLoginTest, TheLoginRoutePresentsTheFlowOnlyWhileLoggedOut) {
    // Gives the stack a second screen, so the size of 1 below proves that the route went back to
    // the root.
    auto pushed = alloc<KLBaseController>();
    pushed->init();
    nav->pushViewController(pushed, false);
    ui.settle();
    EXPECT_TRUE(KLAccountFlow::openLoginRoute());
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    auto flow = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(flow);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLBaseNavigationController>(flow));
    EXPECT_TRUE(std::dynamic_pointer_cast<KLValidateLoginController>(flow->viewControllers().front()));
    EXPECT_TRUE(shows("手机号快捷登录"));

    // The flow from the first call is still presented. With a session the route still reports the
    // URL as handled, but it must end with nothing presented.
    KLAuth::saveSession("C1", "t1");
    EXPECT_TRUE(KLAccountFlow::openLoginRoute());
    ui.settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(KLValidateLoginTest, TheMessagesTabShowsThePromptWhileLoggedOut) {
    auto board = UIStoryboard::storyboardWithName(KLMessageController::kStoryboardName, nullptr);
    ASSERT_TRUE(board);
    auto messages = std::dynamic_pointer_cast<KLMessageController>(board->instantiateInitialViewController());
    ASSERT_TRUE(messages);
    nav->pushViewController(messages, false);
    ui.settle();
    ASSERT_TRUE(messages->loginView());
    EXPECT_TRUE(shows("立即登录"));
    EXPECT_EQ(messages->loginView()->loginBtn()->layer()->cornerRadius(), 4);
    // The corner radius alone does not cut off content that reaches the corners; clipping does.
    EXPECT_TRUE(messages->loginView()->loginBtn()->clipsToBounds());
    ASSERT_TRUE(shot("messages_logged_out.png"));
    press("立即登录");
    const auto opened = platform::systemOpenedURLs();
    ASSERT_FALSE(opened.empty());
    // The prompt does not present the login itself but opens the app's own URL, leaving the
    // routing to decide.
    EXPECT_EQ(opened.back(), "kelorusomi://login");

    // Nothing is pushed or shown again here: the visible screen must follow the session change by
    // itself, removing the prompt now and bringing it back after the logout.
    KLAuth::saveSession("C1", "t1");
    ui.settle();
    EXPECT_EQ(messages->loginView(), nullptr);
    EXPECT_FALSE(shows("立即登录"));
    KLAuth::logoutCompletion(nullptr);
    ui.settle();
    EXPECT_TRUE(messages->loginView());
}

}  // namespace
