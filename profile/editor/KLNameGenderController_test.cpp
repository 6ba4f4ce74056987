// The first-time "设置昵称" form against a scripted peer: its scene, the nickname rules while
// typing and on submit (strict characters), and the save through the current user with the
// server's refusal and its success.

#include "shell/session/AccountTestFixture_test.h"

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/text/UITextField.h"
#include "profile/editor/KLNameGenderController.h"

namespace {

class NameGenderTest : public kelotest::AccountTest {
protected:
    // The user is logged in with a cid and a phone but neither name nor gender.
    // "/User/userInfoGet" is scripted to answer code 1, so no server record fills in the missing
    // values behind the test's back.
    void SetUp() override {
        AccountTest::SetUp();
        answer("/User/userInfoGet", R"({"code":1})");
        KLAuth::saveSession("C930", "tk-930");
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "C930"}, {"phone", "13800000030"}});
        wrapper = UIStoryboard::storyboardWithName("Account", nullptr)->instantiateViewControllerWithIdentifier("nameGenderWraper");
        nav->presentViewController(wrapper, false);
        ui.settle();
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(wrapper);
        // form stays null when the scene is not a navigation controller around the expected form;
        // the tests assert it first so that they fail instead of dereferencing null.
        form = navigation ? std::dynamic_pointer_cast<KLNameGenderController>(navigation->topViewController()) : nullptr;
    }

    UIViewControllerRef wrapper;
    std::shared_ptr<KLNameGenderController> form;
};

TEST_F(NameGenderTest, TheFormIsANavigationStackWithTitleFieldAndGenders) {
    ASSERT_TRUE(form);
    EXPECT_EQ(form->navigationItem()->title(), "设置昵称");
    EXPECT_TRUE(shows("设置昵称"));
    EXPECT_TRUE(shows("男"));
    EXPECT_TRUE(shows("女"));
    EXPECT_EQ(form->nameField()->clearButtonMode(), UITextFieldViewModeWhileEditing);
    // Nothing to go back to: the form is the root of its stack.
    EXPECT_FALSE(ui.back());
    EXPECT_EQ(nav->presentedViewController(), wrapper);
    shot("name_gender_form.png");

    press("男");
    EXPECT_TRUE(form->maleBtn()->isSelected());
    press("女");
    EXPECT_TRUE(form->femaleBtn()->isSelected());
    EXPECT_FALSE(form->maleBtn()->isSelected());
}

// Submits a table of names set directly into the field, then repeats the interesting cases as
// typing, because the two paths treat bad characters differently.
TEST_F(NameGenderTest, TheNicknameIsTrimmedCutAndCheckedStrictly) {
    ASSERT_TRUE(form);
    struct Row {
        const char* name;
        std::string typed;
        bool gender;
        const char* toast;  // "" for none
        std::string after;  // the field's text after submitting
    };
    // The limit is 16 units, a Chinese character counting as two: nine of them make 18 and are cut
    // to eight, and seventeen letters are cut to sixteen. Forbidden characters, by contrast, stay
    // in the field on submit.
    const Row rows[] = {
        {"empty", "", true, "昵称不能为空", ""},
        {"blanks only", " \t\u3000 ", true, "昵称不能为空", ""},
        {"nine Chinese characters pasted", "一二三四五六七八九", true, "", "一二三四五六七八"},
        {"seventeen letters", "abcdefghijklmnopq", true, "", "abcdefghijklmnop"},
        {"a blank inside", "张 三", true, "", "张 三"},
        {"ASCII punctuation", "lily!", true, "", "lily!"},
        {"an emoji", "张三😀", true, "", "张三😀"},
        {"no gender", "\u3000张三 ", false, "阁下没填性别！", "张三"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the male button is ever set in this loop, so false here means that no gender is
        // chosen at all.
        form->maleBtn()->setSelected(row.gender);
        // Earlier toasts stay in the list, so the absence of a new one can only be seen by
        // comparing the count.
        const std::size_t shown = toasts().size();
        form->nameField()->setText(row.typed);
        press("确定");
        EXPECT_EQ(form->nameField()->text(), row.after);
        if (*row.toast) {
            EXPECT_EQ(lastToast(), row.toast);
        } else {
            EXPECT_EQ(toasts().size(), shown);
        }
        // A rejected nickname puts the cursor back into the field; the row without a gender has a
        // valid name and is left out of this check.
        if (row.gender) {
            EXPECT_TRUE(form->nameField()->isFirstResponder());
        }
    }
    // Covers the whole table: even a name that was merely cut is not sent by the same press.
    EXPECT_TRUE(sent("/User/updateUserInfo").empty());

    // Typing: a ninth Chinese character and a leading blank are taken back at once.
    form->nameField()->setText("");
    typeInto("nickname", "一二三四五六七八九");
    EXPECT_EQ(form->nameField()->text(), "一二三四五六七八");
    form->nameField()->setText("");
    type(" ");
    EXPECT_EQ(form->nameField()->text(), "");
    // While typing, the emoji is removed and the valid part kept, whereas "张三😀" in the table above
    // kept its emoji on submit.
    type("李四😀");
    EXPECT_EQ(form->nameField()->text(), "李四");
    ui.pressReturn();
    EXPECT_FALSE(form->nameField()->isFirstResponder());
}

// Runs a refusal and a success on the same form, so the second press also proves that the refused
// attempt left the form usable.
TEST_F(NameGenderTest, SavingSendsNameAndGenderThenCloses) {
    ASSERT_TRUE(form);
    answer("/User/updateUserInfo", R"({"code":215,"message":"昵称不可用"})");
    typeInto("nickname", "一二三四五六七八");  // 16 bytes: just fits
    press("女");
    tapAndWait("确定", "/User/updateUserInfo");
    EXPECT_EQ(lastToast(), "昵称不可用");
    EXPECT_EQ(nav->presentedViewController(), wrapper) << "a refusal keeps the form and what was typed";
    EXPECT_EQ(form->nameField()->text(), "一二三四五六七八");
    EXPECT_TRUE(form->femaleBtn()->isSelected());

    answer("/User/updateUserInfo", R"({"code":0,"userinfo":{"name":"一二三四五六七八","gender":2}})");
    tapAndWait("确定", "/User/updateUserInfo");
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    // The refused request was recorded too, hence back() to look at the latest one.
    const auto fields = sent("/User/updateUserInfo").back();
    EXPECT_EQ(fields["nick_name"].stringValue(), "一二三四五六七八");
    EXPECT_EQ(fields["gender"].stringValue(), "2");
    // submit() supplies only the gender and the name; both cid fields are added on the way to the
    // server, and the "userinfo" property name itself must not become a field.
    EXPECT_EQ(fields["cid"].stringValue(), "C930");
    EXPECT_EQ(fields["user_cid"].stringValue(), "C930");
    EXPECT_FALSE(fields.contains("user_id"));
    EXPECT_FALSE(fields.contains("userinfo"));
    // The name goes out as "nick_name" but comes back as "name", and it is the answer's record
    // that the current user takes over.
    EXPECT_EQ(KLUser::currentUser()->valueForProperty("name").stringValue(), "一二三四五六七八");
    EXPECT_TRUE(KLAuth::isLoggedIn());
}

}  // namespace
