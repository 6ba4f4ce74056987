// The nickname and signature editors (typing and saving rules, what they hand back), the
// age-group wheel and the titled picker controller's blocks.

#include "shell/session/AccountTestFixture_test.h"

#include "platform/foundation/text/NSString.h"
#include "platform/uikit/picker/UIPickerView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/text/UITextView.h"
#include "profile/editor/KLAgePicker.h"
#include "profile/editor/KLSelfInfoPickerController.h"
#include "profile/editor/KLSelfSignView.h"
#include "profile/editor/KLSelfSignViewController.h"
#include "profile/editor/KLViewPersonNameController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/text/KLTextInputView.h"

namespace {

// Keeps all results in order instead of just the latest, so a test can compare sizes to prove that
// a refused save handed nothing back.
class NameAndSignRecorder : public NSObject,
                            public KLViewPersonNameControllerDelegate,
                            public KLSelfSignViewControllerDelegate {
public:
    void comitBtnClickreturnName(const std::string& name) override { names.push_back(name); }
    void comitBtnClickReturnSignature(const std::string& text) override { signatures.push_back(text); }
    std::vector<std::string> names;
    std::vector<std::string> signatures;
};

// The fixture owns the recorder for the whole test. The nickname editor holds its delegate only
// weakly, so a recorder local to openNameEditor would be gone before the save.
class NameSignTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        recorder = alloc<NameAndSignRecorder>();
    }
    // The keyboard controller is shared beyond one test, and NicknameTypingRules leaves it on
    // "emoji". Without this reset, later tests would find their nickname edits refused.
    void TearDown() override {
        platform::KeyboardController::shared()->setInputLanguage("zh-Hans");
        AccountTest::TearDown();
    }
    // Goes through the storyboard, so the scene registration is exercised as well. The name must
    // be set before presenting, because viewDidLoad copies it into the field once.
    std::shared_ptr<KLViewPersonNameController> openNameEditor(const std::string& name) {
        auto editor = std::dynamic_pointer_cast<KLViewPersonNameController>(
            UIStoryboard::storyboardWithName("KLMyMaterial", nullptr)->instantiateViewControllerWithIdentifier("PersonName"));
        EXPECT_TRUE(editor);
        editor->setUserName(name);
        editor->setDelegate(recorder);
        present(editor);
        return editor;
    }
    std::shared_ptr<KLSelfSignViewController> openSignEditor(const std::string& sign) {
        auto editor = alloc<KLSelfSignViewController>();
        editor->init();
        editor->setSignatureStr(sign);
        editor->setDelegate(recorder);
        present(editor);
        return editor;
    }
    // Each editor gets a navigation controller of its own, and the presentation is not animated,
    // so after settling the screen can be used at once.
    void present(const UIViewControllerRef& screen) {
        auto wrapper = alloc<KLBaseNavigationController>();
        wrapper->initWithRootViewController(screen);
        nav->presentViewController(wrapper, false);
        ui.settle();
    }
    bool presenting() const { return nav->presentedViewController() != nullptr; }
    // Clears by keystrokes, after a tap for focus, so the change handling runs as it does for a
    // user. The count must not be the std::string size, which is in UTF-8 bytes: eight Chinese
    // characters would give 24.
    void clearField(const UITextFieldRef& field) {
        check(ui.tap(UIViewRef(field)));
        if (const auto n = NSString::length(field->text())) check(ui.deleteBackward(static_cast<int>(n)));
    }

    std::shared_ptr<NameAndSignRecorder> recorder;
};

TEST_F(NameSignTest, NicknameTypingRules) {
    auto editor = openNameEditor("");
    EXPECT_TRUE(shows("昵称"));
    auto field = editor->nameInputView();
    ASSERT_TRUE(field);
    EXPECT_FALSE(editor->saveBtn()->isEnabled());

    struct Row {
        const char* name;
        std::string typed;
        std::string after;
    };
    // The first four rows sit on both sides of the 16-byte limit, with 2-byte and 1-byte
    // characters: 16 and 18 bytes, then 16 and 17.
    const Row rows[] = {
        {"eight Chinese characters fit", "一二三四五六七八", "一二三四五六七八"},
        {"a ninth is taken back", "一二三四五六七八九", "一二三四五六七八"},
        {"sixteen letters fit", "abcdefghijklmnop", "abcdefghijklmnop"},
        {"a seventeenth is taken back", "abcdefghijklmnopq", "abcdefghijklmnop"},
        {"a leading blank goes at once", " ", ""},
        {"emoji go", "李四😀", "李四"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearField(field);
        type(row.typed);
        EXPECT_EQ(field->text(), row.after);
        // The button follows what is left after the correction, not what was typed: the single
        // blank is taken back and leaves it disabled.
        EXPECT_EQ(editor->saveBtn()->isEnabled(), !row.after.empty());
    }

    // While an input method composes, the length rule waits for the commit.
    clearField(field);
    // Seven characters use 14 of the 16 bytes. "ba" just fits and "bai" makes 17, which stays only
    // because it is still marked text; committing 八 brings the total to 16. The later 九 would make
    // 18, so it is taken back on commit.
    type("一二三四五六七");
    check(ui.compose("ba"));
    check(ui.compose("bai"));
    EXPECT_EQ(field->text(), "一二三四五六七bai");
    check(ui.commitComposition("八"));
    EXPECT_EQ(field->text(), "一二三四五六七八");
    check(ui.compose("jiu"));
    check(ui.commitComposition("九"));
    EXPECT_EQ(field->text(), "一二三四五六七八");

    // The emoji keyboard types nothing.
    clearField(field);
    platform::KeyboardController::shared()->setInputLanguage("emoji");
    // Refused by the should-change callback before the text alters, whereas in the table above the
    // emoji was let in and then deleted.
    type("😀");
    EXPECT_EQ(field->text(), "");
}

// The texts come in as stored names, which bypass the typing rules, so confirm meets input that
// typing would have corrected. It is called directly because the save button is still disabled
// without a change.
TEST_F(NameSignTest, NicknameSaveTrimsRefusesAndHandsBack) {
    struct Row {
        const char* name;
        std::string text;
        const char* toast;   // "" for none
        std::string handed;  // "" when nothing is handed back
        std::string after;
    };
    const Row rows[] = {
        {"only blanks", "   ", "昵称不能为空", "", ""},
        {"blanks trimmed", "  可洛 \t", "", "可洛", "可洛"},
        {"too long, cut without a message", "一二三四五六七八九十", "", "", "一二三四五六七八"},
        {"emoji", "可洛😀", "昵称仅支持汉字、中英文、数字、标点符号", "", "可洛😀"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto editor = openNameEditor(row.text);
        EXPECT_EQ(editor->nameInputView()->text(), row.text);
        // The fixture lives through all rows, so toasts and names pile up; only the difference
        // from these counts belongs to the current row.
        const std::size_t toastsBefore = toasts().size();
        const std::size_t namesBefore = recorder->names.size();
        editor->confirm();
        ui.settle();
        if (*row.toast) {
            EXPECT_EQ(lastToast(), row.toast);
        } else {
            EXPECT_EQ(toasts().size(), toastsBefore);
        }
        if (!row.handed.empty()) {
            ASSERT_EQ(recorder->names.size(), namesBefore + 1);
            EXPECT_EQ(recorder->names.back(), row.handed);
            EXPECT_FALSE(presenting());
        } else {
            // A refused or shortened name must leave the editor open, with the corrected text and
            // the focus in the field. 取消 then closes it, so that the next row can present its own
            // editor.
            EXPECT_EQ(recorder->names.size(), namesBefore);
            EXPECT_TRUE(presenting());
            EXPECT_EQ(editor->nameInputView()->text(), row.after);
            EXPECT_TRUE(editor->nameInputView()->isFirstResponder());
            press("取消");
            ui.settle();
            EXPECT_FALSE(presenting());
        }
    }
    EXPECT_EQ(recorder->names.size(), 1u) << "取消 hands nothing back";
}

TEST_F(NameSignTest, SignatureUpToFortyCharacters) {
    auto editor = openSignEditor("旧签名");
    EXPECT_TRUE(shows("个性签名"));
    EXPECT_EQ(editor->signView()->backview()->text(), "旧签名");
    EXPECT_FALSE(editor->saveItem()->isEnabled()) << "nothing to save before a change";
    auto box = editor->signView()->backview();
    check(ui.tap(UIViewRef(box->textInputView())));
    // Three deletions, one for each character of 旧签名. Unlike a nickname, a signature may be saved
    // empty.
    check(ui.deleteBackward(3));
    EXPECT_TRUE(editor->saveItem()->isEnabled());
    EXPECT_EQ(box->text(), "");
    editor->comit();
    ui.settle();
    ASSERT_EQ(recorder->signatures.size(), 1u);
    EXPECT_EQ(recorder->signatures[0], "") << "an emptied signature is handed back";

    struct Row {
        std::size_t length;
        bool accepted;
    };
    for (const Row row : {Row{40, true}, Row{41, false}}) {
        SCOPED_TRACE(row.length);
        editor = openSignEditor("");
        std::string text;
        // Alternating one-byte and three-byte characters shows that characters are counted: the
        // accepted text of 40 is 80 bytes in UTF-8.
        for (std::size_t i = 0; i < row.length; ++i) text += i % 2 ? "好" : "a";
        editor->signView()->backview()->setText(text);
        // The change is reported by hand, since no keystroke is involved here.
        editor->textDidChangeWithNewText(text);
        const std::size_t before = recorder->signatures.size();
        editor->comit();
        ui.settle();
        if (row.accepted) {
            ASSERT_EQ(recorder->signatures.size(), before + 1);
            EXPECT_EQ(recorder->signatures.back(), text);
            EXPECT_FALSE(presenting());
        } else {
            EXPECT_EQ(lastToast(), "你输入的内容过长，不能超过40个字符哦");
            EXPECT_EQ(recorder->signatures.size(), before);
            EXPECT_TRUE(presenting());
            press("取消");
            ui.settle();
        }
    }
    // The emptied signature and the one of 40 characters.
    EXPECT_EQ(recorder->signatures.size(), 2u);
}

TEST_F(NameSignTest, AgePickerSelectsListedGroupsOnly) {
    auto picker = alloc<KLAgePicker>();
    picker->init();
    EXPECT_EQ(picker->view()->frame().size, CGSizeMake(375, 200));
    // Before any choice the age is that of row 0.
    EXPECT_EQ(picker->age(), "老人家");
    const std::vector<std::string> groups{"老人家", "50后", "60后", "70后", "80后", "90后", "00后"};
    ASSERT_EQ(picker->pickerViewNumberOfRowsInComponent(picker->view(), 0), 7);
    for (std::size_t row = 0; row < groups.size(); ++row) {
        EXPECT_EQ(picker->pickerViewTitleForRowForComponent(picker->view(), static_cast<NSInteger>(row), 0), groups[row]);
        picker->setAge(groups[row]);
        EXPECT_EQ(picker->view()->selectedRowInComponent(0), static_cast<NSInteger>(row));
        EXPECT_EQ(picker->age(), groups[row]);
    }
    picker->setAge("80后");
    EXPECT_EQ(picker->view()->selectedRowInComponent(0), 4);
    // Follows a valid choice on purpose: the wheel must stay at 80后 and not fall back to row 0.
    picker->setAge("40后");
    EXPECT_EQ(picker->age(), "80后") << "an unlisted text changes nothing";
}

TEST_F(NameSignTest, PickerControllerBlocksInOrder) {
    std::vector<std::string> calls;
    // The block given here and the confirmBlock set afterwards are both called on save, this one
    // first.
    auto single = KLSelfInfoPickerController::pickerSingleComponentWithTitleComponentArySelectKeyAndBlock(
        "年龄层", {"a", "b", "c"}, "b", [&](const std::string& t) { calls.push_back("my:" + t); });
    single->confirmBlock = [&](const std::string& t) { calls.push_back("confirm:" + t); };
    EXPECT_EQ(single->picker()->pickerView()->selectedRowInComponent(0), 1);
    // The single wheel sits at the foot of a 375 x 667 screen, so its top is at 467.
    EXPECT_EQ(single->picker()->frame(), CGRectMake(0, 667 - 200, 375, 200));
    single->cancelBtnDidClickedInPickerView(single->picker());
    EXPECT_TRUE(calls.empty()) << "cancel without a cancel block calls nothing";
    single->SaveBtnDidClickedInPickerViewAndSelectedString(single->picker(), "b");
    EXPECT_EQ(calls, (std::vector<std::string>{"my:b", "confirm:b"}));

    // A key not in the list keeps row 0.
    auto missing = KLSelfInfoPickerController::pickerSingleComponentWithTitleComponentArySelectKeyConfirmBlockCancelBlock(
        "年龄层", {"a", "b"}, "z", [&](const std::string& t) { calls.push_back("confirm:" + t); },
        [&] { calls.push_back("cancel"); });
    EXPECT_EQ(missing->picker()->pickerView()->selectedRowInComponent(0), 0);
    missing->cancelBtnDidClickedInPickerView(missing->picker());
    EXPECT_EQ(calls.back(), "cancel");

    // 吉林 names both a province and a city, so the same text serves as first and second key, and
    // the two wheels have to look it up in their own lists.
    ValueDictionary cities;
    cities.set("北京", ValueArray{Value("北京")});
    cities.set("吉林", ValueArray{Value("长春"), Value("吉林")});
    auto top = KLSelfInfoPickerController::pickerDoubleComponentWithTitleKeyAryComponentDictFirstSelectKeySecendKeyConfirmBlockCancelBlock(
        "家乡", {"吉林", "北京"}, cities, "吉林", "吉林", [&](const std::string& t) { calls.push_back("confirm:" + t); }, nullptr);
    EXPECT_EQ(top->picker()->frame().origin.y, 0);
    top->picker()->rightBtnDidClicked();
    // Both wheels stand on 吉林, yet the confirm block gets the name once.
    EXPECT_EQ(calls.back(), "confirm:吉林");
}

}  // namespace
