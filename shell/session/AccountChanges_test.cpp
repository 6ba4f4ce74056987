// Profile completion after sign-up, password change by check code and phone-number change,
// each against a scripted peer.

#include "shell/session/AccountTestFixture_test.h"

#include <functional>

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/session/KLChangePhoneNumController.h"
#include "shell/session/KLCreateAccountController.h"
#include "shell/session/KLForgotPswController.h"
#include "shell/session/KLResetPswController.h"
#include "shell/session/KLValidateLoginController.h"
#include "ui/KLBarButtonItem.h"

namespace {

// Gives three user requests a default reply, so that a test scripts only the requests it is about.
// The first gets code 1 and no record, the other two code 0 with empty data.
class AccountChangesTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        answer("/User/userInfoGet", R"({"code":1})");
        answer("/User/getUserHomeInfo", R"({"code":0,"info":{}})");
        answer("/User/getFriends", R"({"code":0,"timestamp":""})");
    }
    // A logged-in user with a cached record.
    void loginAs(const std::string& cid, const std::string& phone) {
        // Session and record are filled separately: "C900" gets the token "tk-C900", and the
        // record is given just the id and the phone. A test that needs a session without a phone
        // calls saveSession alone.
        KLAuth::saveSession(cid, "tk-" + cid);
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", cid}, {"phone", phone}});
    }
};

// ---- Every account screen ----

// Text clear of the field's edge, and no image the screens name missing from the resources.
TEST_F(AccountChangesTest, FieldsAreInsetAndEveryImageIsArtwork) {
    loginAs("C900", "13800000009");
    const char* scenes[] = {"login",    "checkCode", "createAccount",
                            "forgotPsw", "ResetPsw", KLChangePhoneNumController::kSceneIdentifier};
    for (const char* scene : scenes) {
        SCOPED_TRACE(scene);
        auto screen = push<UIViewController>(scene);
        ASSERT_TRUE(screen);
        int fields = 0;
        // Walks the view tree with an explicit stack instead of recursion. Null entries are
        // skipped, because a field's right view, pushed further down, may be absent.
        std::vector<UIViewRef> pending{screen->view()};
        while (!pending.empty()) {
            UIViewRef view = pending.back();
            // A copy, not a reference: pop_back and the insert that follows would leave a
            // reference into the vector dangling.
            pending.pop_back();
            if (!view) continue;
            pending.insert(pending.end(), view->subviews().begin(), view->subviews().end());
            if (auto field = std::dynamic_pointer_cast<UITextField>(view)) {
                ++fields;
                SCOPED_TRACE(field->placeholder());
                ASSERT_TRUE(field->leftView());
                EXPECT_EQ(field->leftView()->frame().size.width, 15);
                EXPECT_EQ(field->leftViewMode(), UITextFieldViewModeAlways);
                // The right view is pushed by hand so that its images are looked at even if it is
                // not among the subviews. If it is, a second look does no harm.
                pending.push_back(field->rightView());
            }
            std::vector<UIImageRef> images;
            if (auto picture = std::dynamic_pointer_cast<UIImageView>(view)) images.push_back(picture->image());
            if (auto button = std::dynamic_pointer_cast<UIButton>(view)) {
                for (UIControlState state : {UIControlStateNormal, UIControlStateHighlighted, UIControlStateSelected}) {
                    images.push_back(button->imageForState(state));
                    images.push_back(button->backgroundImageForState(state));
                }
            }
            // A state without an image passes; what fails is an image that exists but is a
            // placeholder, and its size is printed to help find it.
            for (const auto& image : images) {
                EXPECT_FALSE(image && image->isPlaceholder()) << image->size().width << "x" << image->size().height;
            }
        }
        // Without this, a scene whose fields were not found would pass, since the inset checks
        // would not have run at all.
        EXPECT_GT(fields, 0);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// ---- Profile completion ----

TEST_F(AccountChangesTest, TheNicknameIsTrimmedCutAndChecked) {
    loginAs("C900", "13800000009");
    auto screen = push<KLCreateAccountController>("createAccount");
    EXPECT_EQ(screen->navigationItem()->title(), "完善资料");
    struct Row {
        const char* name;
        std::string typed;
        const char* toast;  // "" for none
        std::string after;  // the field's text after saving
    };
    // The names are set from code, so the save itself has to clean them. Nine Chinese characters
    // are cut to eight and seventeen letters to sixteen, in keeping with a Chinese character
    // counting as two. The last row is a valid name and gets as far as the gender check.
    const Row rows[] = {
        {"empty", "", "昵称不能为空", ""},
        {"spaces only", " \t\u3000 ", "昵称不能为空", ""},
        {"nine Chinese characters pasted", "一二三四五六七八九", "", "一二三四五六七八"},
        {"seventeen letters", "abcdefghijklmnopq", "", "abcdefghijklmnop"},
        {"an emoji", "张三😀", "昵称仅支持汉字、中英文、数字、标点符号", "张三😀"},
        {"no gender", "\u3000张三 ", "阁下没填性别！", "张三"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the press, because a row without a toast can be told only by the count:
        // lastToast() would still give an earlier row's text. The two cut rows expect nothing new,
        // not even the missing gender's toast, so a save that shortens the name stops there.
        const std::size_t shown = toasts().size();
        screen->nameField()->setText(row.typed);
        press("保存");
        EXPECT_EQ(screen->nameField()->text(), row.after);
        if (*row.toast) {
            EXPECT_EQ(lastToast(), row.toast);
        } else {
            EXPECT_EQ(toasts().size(), shown);
        }
    }
    // No row has chosen a gender, so even the valid name must end before the request.
    EXPECT_TRUE(sent("/User/updateUserInfo").empty());

    // Typing: a ninth Chinese character, a leading space and an emoji are taken back at once.
    screen->nameField()->setText("");
    typeInto("nickname", "一二三四五六七八九");
    EXPECT_EQ(screen->nameField()->text(), "一二三四五六七八");
    screen->nameField()->setText("");
    type(" ");
    EXPECT_EQ(screen->nameField()->text(), "");
    // type() goes to the field that typeInto() left focused. A typed emoji is removed at once and
    // the rest kept, while the one set from code above stays in the field and is refused on
    // saving.
    type("李四😀");
    EXPECT_EQ(screen->nameField()->text(), "李四");
    // Just the leading blanks go here: the tab and the space in front are cut, the wide space and
    // the newline behind stay. Saving does more, as the "no gender" row also loses its trailing
    // space.
    EXPECT_EQ(KLCreateAccountController::trimmedNickname("\t 王五\u3000\n"), "王五\u3000\n");

    // The return key and a touch outside the field take the keyboard away.
    EXPECT_TRUE(screen->nameField()->isFirstResponder());
    ui.pressReturn();
    EXPECT_FALSE(screen->nameField()->isFirstResponder());
    // Typing nothing serves to focus the field again, since the return key has just taken the
    // focus away.
    typeInto("nickname", "");
    ui.tap(CGPointMake(180, 340));
    EXPECT_FALSE(screen->nameField()->isFirstResponder());
}

// The screen is pushed onto a login flow that nav presents, so a closed stack shows as nav
// presenting nothing. The first save is refused and has to leave the flow up; the second is
// accepted.
TEST_F(AccountChangesTest, SavingSendsNameAndGenderAndClosesTheLoginStack) {
    loginAs("C900", "13800000009");
    auto flow = KLAccountFlow::instantiateLoginFlow();
    nav->presentViewController(flow, false);
    ui.settle();
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(flow);
    auto screen = std::dynamic_pointer_cast<KLCreateAccountController>(
        UIStoryboard::storyboardWithName("Account", nullptr)->instantiateViewControllerWithIdentifier("createAccount"));
    navigation->pushViewController(screen, false);
    ui.settle();
    answer("/User/updateUserInfo", R"({"code":215,"message":"昵称不可用"})");
    typeInto("nickname", "李四");
    // Female, male, female: each press must clear the other button, and the last choice is the one
    // sent, as "2".
    press("女");
    EXPECT_TRUE(screen->femaleBtn()->isSelected());
    press("男");
    EXPECT_TRUE(screen->maleBtn()->isSelected());
    EXPECT_FALSE(screen->femaleBtn()->isSelected());
    press("女");
    tapAndWait("保存", "/User/updateUserInfo");
    EXPECT_EQ(lastToast(), "昵称不可用");
    EXPECT_TRUE(nav->presentedViewController());

    answer("/User/updateUserInfo", R"({"code":0,"userinfo":{"name":"李四","gender":2}})");
    tapAndWait("保存", "/User/updateUserInfo");
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    // The refused try was recorded as well, so the accepted one is the last entry. The same id
    // goes out under three keys: user_id, cid and user_cid.
    const auto form = sent("/User/updateUserInfo").back();
    EXPECT_EQ(form["user_id"].stringValue(), "C900");
    EXPECT_EQ(form["nick_name"].stringValue(), "李四");
    EXPECT_EQ(form["gender"].stringValue(), "2");
    EXPECT_EQ(form["cid"].stringValue(), "C900");
    EXPECT_EQ(form["user_cid"].stringValue(), "C900");
    EXPECT_FALSE(form.contains("userInfo"));
    EXPECT_EQ(KLUser::currentUser()->valueForProperty("name").stringValue(), "李四");
    // Leaving by a successful save keeps the session, whereas going back from this screen ends it.
    EXPECT_TRUE(KLAuth::isLoggedIn());
}

// Leaving profile completion without saving ends the session, whichever way the user leaves:
// the back item, the edge swipe, or the window's Escape (which a script's `back` is too). A
// swipe given up halfway leaves nothing.
TEST_F(AccountChangesTest, EveryWayBackFromProfileCompletionLogsOutAndShowsTheLoginAgain) {
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    // Each way is run in a login flow of its own. The swipe that leaves travels 295 points, from x
    // = 5 to 300; the one given up inside the loop travels just 55.
    const Way ways[] = {
        {"the back item", [this] { press("返回"); }},
        {"the edge swipe", [this] { ui.drag(CGPointMake(5, 300), CGPointMake(300, 300), 0.3); }},
        {"Escape or a script's back", [this] { EXPECT_TRUE(ui.back()); }},
    };
    // The reply signs the user in but has a gender and no name, and the login then pushes profile
    // completion instead of closing: the flow is checked to hold two screens.
    answer("/User/userLoginWithCode", R"({"code":0,"userinfo":{"cid":"C901","token":"tk-901","gender":1}})");
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto flow = KLAccountFlow::instantiateLoginFlow();
        nav->presentViewController(flow, false);
        ui.settle();
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(flow);
        auto login = std::dynamic_pointer_cast<KLValidateLoginController>(navigation->viewControllers().front());
        typeInto("phone", "13800000009");
        typeInto("code", "1234");
        tapAndWait("main", "/User/userLoginWithCode");
        ui.settle();
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        EXPECT_TRUE(KLAuth::isLoggedIn());

        // A swipe let go before half the width puts the screen back: still signed in.
        ui.drag(CGPointMake(5, 300), CGPointMake(60, 300), 0.3);
        ui.settle();
        EXPECT_TRUE(KLAuth::isLoggedIn());
        ASSERT_TRUE(std::dynamic_pointer_cast<KLCreateAccountController>(navigation->topViewController()));

        waitForToast();
        way.leave();
        ui.settle();
        EXPECT_FALSE(KLAuth::isLoggedIn());
        // It is the same login object as before, with the phone and code still in its fields, so
        // the main button can be pressed again without typing.
        EXPECT_EQ(navigation->topViewController(), login);
        // A later quick login of the still incomplete account comes back here.
        tapAndWait("main", "/User/userLoginWithCode");
        ui.settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<KLCreateAccountController>(navigation->topViewController()));
        // The second login has opened a session again and left the flow presented. Both are undone
        // here, or the next way would not start signed out with a free nav.
        KLAuth::logoutCompletion(nullptr);
        nav->dismissViewControllerAnimated(false);
        ui.settle();
    }
}

// ---- Password change ----

TEST_F(AccountChangesTest, PasswordChangeProvesTheNumberThenSendsTheNewPassword) {
    // The phone in the record matters: the first screen fills its field with it and keeps the
    // field disabled, so the user cannot put in another number.
    loginAs("C910", "13800000001");
    auto first = push<KLForgotPswController>("forgotPsw");
    EXPECT_EQ(first->navigationItem()->title(), "验证手机");
    EXPECT_EQ(first->type(), kCheckCodeTypePassword);
    EXPECT_EQ(first->phoneField()->text(), "13800000001");
    EXPECT_FALSE(first->phoneField()->isEnabled());

    answer("/User/sendCode", R"({"code":0})");
    tapAndWait("getCode", "/User/sendCode");
    answer("/User/checkCode", R"({"code":207,"message":"验证码错误"})");
    typeInto("code", "1111");
    tapAndWait("main", "/User/checkCode");
    EXPECT_EQ(lastToast(), "验证码错误");
    EXPECT_EQ(nav->topViewController(), first);

    // The code typed before is still in the field, so pressing again sends the same "1111", and
    // now the scripted reply accepts it.
    answer("/User/checkCode", R"({"code":0})");
    tapAndWait("main", "/User/checkCode");
    ui.settle();
    // The proved phone and code are handed to the second screen, because the final request has to
    // carry the code once more.
    auto second = std::dynamic_pointer_cast<KLResetPswController>(nav->topViewController());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->navigationItem()->title(), "设置密码");
    EXPECT_EQ(second->phone(), "13800000001");
    EXPECT_EQ(second->codeNum(), "1111");
    EXPECT_EQ(second->phoneField()->text(), "13800000001");
    const auto check = sent("/User/checkCode").back();
    // The number is compared through plain(), and so is the password further down; the type and
    // the code are compared just as they were sent.
    EXPECT_EQ(plain(check["mpno"]), "13800000001");
    EXPECT_EQ(check["type"].stringValue(), "5");
    EXPECT_EQ(check["checkcode"].stringValue(), "1111");

    struct Row {
        const char* password;
        const char* toast;
    };
    // One row for each local check: nothing typed, five characters, and six with an underscore.
    // The last is long enough, so the underscore alone must refuse it.
    const Row rows[] = {{"", "请输入密码"}, {"abc12", "密码长度需要大于6位"}, {"abc_12", "密码不能含有非法字符"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.toast);
        second->pswField()->setText(row.password);
        press("确定");
        EXPECT_EQ(lastToast(), row.toast);
    }
    EXPECT_TRUE(sent("/User/passwordModify").empty());

    // A refusal by the server keeps the second screen up, and the password set here serves both
    // tries.
    answer("/User/passwordModify", R"({"code":209,"message":"验证码已失效"})");
    second->pswField()->setText("abc123");  // exactly six passes
    tapAndWait("确定", "/User/passwordModify");
    EXPECT_EQ(lastToast(), "验证码已失效");
    EXPECT_EQ(nav->topViewController(), second);

    answer("/User/passwordModify", R"({"code":0})");
    tapAndWait("确定", "/User/passwordModify");
    ui.settle();
    EXPECT_EQ(lastToast(), "修改成功");
    // Success takes both password screens off at once, back to where the first was pushed, and the
    // user stays signed in, unlike after a phone change.
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_TRUE(KLAuth::isLoggedIn());
    const auto form = sent("/User/passwordModify").back();
    EXPECT_EQ(form["cid"].stringValue(), "C910");
    EXPECT_EQ(form["type"].stringValue(), "1");
    EXPECT_EQ(plain(form["password"]), "abc123");
    EXPECT_EQ(form["code"].stringValue(), "1111");
}

TEST_F(AccountChangesTest, WithoutAPhoneInTheRecordTheFirstStepCannotGoOn) {
    // The session is saved without loginAs, so no phone reaches the record.
    KLAuth::saveSession("C911", "tk");
    auto first = push<KLForgotPswController>("forgotPsw");
    EXPECT_EQ(first->phoneField()->text(), "");
    // The code is filled in so that the missing phone is what stops the press. Replies are settled
    // before the check, so that a request sent a little later would still be noticed.
    first->codeField()->setText("1234");
    press("main");
    settleReplies();
    EXPECT_TRUE(sent("/User/checkCode").empty());
}

// ---- Phone-number change ----

TEST_F(AccountChangesTest, PhoneChangeEndsTheSessionAndPresentsTheLogin) {
    loginAs("C920", "13800000001");
    auto board = UIStoryboard::storyboardWithName("Account", nullptr);
    // A plain screen takes the place of the settings, with the check-code screen above it
    // presenting the phone change. At the end this one must be on top and present the login
    // itself, which shows that the screen between them was removed as well.
    auto settings = alloc<KLBaseController>();
    settings->init();
    nav->pushViewController(settings, false);
    ui.settle();
    // The settings open it by the segue.
    auto source = std::dynamic_pointer_cast<KLCheckCodeController>(board->instantiateViewControllerWithIdentifier("checkCode"));
    nav->pushViewController(source, false);
    ui.settle();
    source->performSegueWithIdentifier("ChangePhoneNum", nullptr);
    ui.settle();
    // The segue presents a navigation controller, so the screen under test is that controller's
    // top one.
    auto presented = std::dynamic_pointer_cast<UINavigationController>(source->presentedViewController());
    ASSERT_TRUE(presented);
    auto screen = std::dynamic_pointer_cast<KLChangePhoneNumController>(presented->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->navigationItem()->title(), "更换手机号");
    EXPECT_EQ(screen->type(), kCheckCodeTypeChangePhone);
    auto submit = screen->rightItem();
    ASSERT_TRUE(submit);
    EXPECT_FALSE(submit->isEnabled());
    // The submit item follows whether both fields hold text, not whether the text is valid: ten
    // digits and a code enable it, and the number's format is judged on the click.
    typeInto("phone", "1390000000");
    EXPECT_FALSE(submit->isEnabled());
    typeInto("code", "5555");
    EXPECT_TRUE(submit->isEnabled());
    // setText clears the old code; then one digit is typed and deleted, so that the field becomes
    // empty through the keyboard, as it would for a user.
    screen->codeField()->setText("");
    typeInto("code", "5");
    ui.deleteBackward(1);
    EXPECT_FALSE(submit->isEnabled());
    type("5555");

    // A ten-digit number is refused before any request.
    screen->rightItemClick();
    EXPECT_EQ(lastToast(), "您输入的手机号格式不对哦！");
    EXPECT_TRUE(screen->phoneField()->isFirstResponder());
    EXPECT_TRUE(sent("/User/changePhoneNumber").empty());

    // Typing appends to what is there: "1390000000" and "2" give "13900000002", the eleven digits
    // that the form is checked for later.
    typeInto("phone", "2");
    answer("/User/changePhoneNumber", R"({"code":211,"message":"该手机号已注册"})");
    screen->rightItemClick();
    // The item's action is called directly, so the request is awaited by its number. The refused
    // try counts too, which is why the next wait asks for two.
    ASSERT_TRUE(waitForRequests("/User/changePhoneNumber", 1));
    settleReplies();
    EXPECT_EQ(lastToast(), "该手机号已注册");
    EXPECT_TRUE(KLAuth::isLoggedIn());

    answer("/User/changePhoneNumber", R"({"code":0})");
    screen->rightItemClick();
    ASSERT_TRUE(waitForRequests("/User/changePhoneNumber", 2));
    // Waits just until the login is presented, since the toast has to be looked at while it is
    // still up.
    ASSERT_TRUE(runUntil([&] { return settings->presentedViewController() != nullptr; }));
    // The login screen comes up under the toast, which stays readable for its time.
    advance(0.5);
    auto toast = KLNotifyViewManager::defaultManager()->displayAlert();
    ASSERT_TRUE(toast);
    // Converting to a null view gives window coordinates. The hit test at that point must find the
    // toast's window and not the login's, which proves that the toast lies on top.
    const CGPoint middle = toast->convertPointToView(CGPointMake(10, 10), static_cast<const UIView*>(nullptr));
    EXPECT_EQ(UIWindow::hitTestScreen(middle, nullptr).first, KLNotifyViewManager::defaultManager()->layerWindow());
    shot("phone_changed_toast_over_login.png");
    settleReplies();
    EXPECT_EQ(lastToast(), "更换手机号成功！为保证账号安全，请重新登录。");
    EXPECT_FALSE(KLAuth::isLoggedIn());
    EXPECT_EQ(nav->topViewController(), settings);
    auto flow = std::dynamic_pointer_cast<UINavigationController>(settings->presentedViewController());
    ASSERT_TRUE(flow);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLValidateLoginController>(flow->viewControllers().front()));
    // The last of two requests. It still carries the id of the session that its own success ended.
    const auto form = sent("/User/changePhoneNumber").back();
    EXPECT_EQ(form["user_cid"].stringValue(), "C920");
    EXPECT_EQ(plain(form["new_phone"]), "13900000002");
    EXPECT_EQ(form["code"].stringValue(), "5555");
    // The code travels with the change request itself; no separate check comes first, as it does
    // for the password.
    EXPECT_TRUE(sent("/User/checkCode").empty());

    // The old token is not sent any more.
    answer("/User/sendCode", R"({"code":0})");
    typeInto("phone", "13900000002");
    tapAndWait("getCode", "/User/sendCode");
    EXPECT_FALSE(sent("/User/sendCode").back().contains("token"));
}

TEST_F(AccountChangesTest, CancellingThePhoneChangeChangesNothing) {
    loginAs("C921", "13800000001");
    // Presented straight on nav instead of through the segue, so the effect of cancelling can be
    // read there: nothing is left presented and the session stands.
    auto screen = UIStoryboard::storyboardWithName("Account", nullptr)->instantiateViewControllerWithIdentifier("changePhoneNumNavigation");
    nav->presentViewController(screen, false);
    ui.settle();
    press("取消");
    ui.settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_TRUE(KLAuth::isLoggedIn());
}

}  // namespace
