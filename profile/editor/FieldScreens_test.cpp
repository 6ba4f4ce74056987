// The profile editor's small field screens: the gender and relationship choosers (ticks, the
// value handed back, "取消" handing back nothing), the company box with its length and emoji
// refusals, the signature panel's change reports and the industry row's lines.

#include "shell/session/AccountTestFixture_test.h"

#include <optional>

#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/text/UITextView.h"
#include "profile/editor/KLCompanyViewController.h"
#include "profile/editor/KLListShowCell.h"
#include "profile/editor/KLPersonGenderController.h"
#include "profile/editor/KLPersonMarriedStatusController.h"
#include "profile/editor/KLSelfSignView.h"
#include "ui/KLBarButtonItem.h"
#include "ui/text/KLTextInputView.h"

namespace {

// What the editor would receive.
class FieldResultRecorder : public NSObject,
                            public KLPersonGenderControllerDelegate,
                            public KLPersonMarriedStatusControllerDelegate,
                            public KLCompanyViewControllerDelegate,
                            public KLSelfSignViewDelegate {
public:
    // Each callback appends rather than overwrites, so a test can check the last value handed back
    // and also count the reports, which shows up a screen that reports on cancel or reports twice.
    void comitBtnClickWithGender(const std::string& gender) override { genders.push_back(gender); }
    void comitBtnClickWithMarriedStatus(std::int64_t status) override { statuses.push_back(status); }
    void comitBtnClickReturnCompany(const std::string& name) override { companies.push_back(name); }
    void textDidChangeWithNewText(const std::string& text) override { signs.push_back(text); }

    // The gender arrives as text and the relationship status as a number, so the expected values
    // differ in type between the two choosers.
    std::vector<std::string> genders;
    std::vector<std::int64_t> statuses;
    std::vector<std::string> companies;
    std::vector<std::string> signs;
};

class FieldScreensTest : public kelotest::AccountTest {
protected:
    // A fresh recorder for every test means the counts asserted at the end of a test start from
    // zero.
    void SetUp() override {
        AccountTest::SetUp();
        recorder = alloc<FieldResultRecorder>();
    }
    // Presents the screen inside its own navigation controller, as the editor does.
    void present(const UIViewControllerRef& screen) {
        // Settling after the unanimated presentation lets the screen finish loading before a test
        // reads its title or presses a button.
        auto wrapper = alloc<KLBaseNavigationController>();
        wrapper->initWithRootViewController(screen);
        nav->presentViewController(wrapper, false);
        ui.settle();
    }
    bool presenting() const { return nav->presentedViewController() != nullptr; }
    // The rows' ticks of a chooser's table.
    static std::vector<bool> ticks(const UITableViewRef& table, NSInteger rows) {
        // Cells are requested from the data source directly, so a row need not be scrolled into
        // view to be checked. The caller passes the row count, which must not exceed what the
        // table really has.
        std::vector<bool> out;
        for (NSInteger r = 0; r < rows; ++r) {
            auto cell = table->dataSource()->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(r, 0));
            out.push_back(cell->accessoryType() == UITableViewCellAccessoryCheckmark);
        }
        return out;
    }

    std::shared_ptr<FieldResultRecorder> recorder;
};

TEST_F(FieldScreensTest, GenderChooserTicksTheGivenGenderAndHandsBackTheChoice) {
    struct Row {
        std::int64_t start;
        std::vector<bool> ticked;
    };
    // Value 0 ticks neither row, 1 ticks the first and 2 the second. Every pass ends with a
    // cancel, so the recorder must still be empty after the loop.
    for (const Row& row : {Row{0, {false, false}}, Row{1, {true, false}}, Row{2, {false, true}}}) {
        SCOPED_TRACE(row.start);
        auto chooser = std::dynamic_pointer_cast<KLPersonGenderController>(
            UIStoryboard::storyboardWithName("KLMyMaterial", nullptr)->instantiateViewControllerWithIdentifier("PersonGender"));
        ASSERT_TRUE(chooser);
        chooser->setGender(row.start);
        chooser->setDelegate(recorder);
        present(chooser);
        EXPECT_EQ(chooser->title(), "性别");
        EXPECT_EQ(ticks(chooser->tabelView(), 2), row.ticked);
        press("取消");
        ui.settle();
        EXPECT_FALSE(presenting());
    }
    EXPECT_TRUE(recorder->genders.empty()) << "取消 hands nothing back";

    // No gender is set here, so the value handed back can come only from the pressed row: "男"
    // gives the text "1", "女" gives "2". Choosing also closes the chooser, with no separate save
    // step.
    for (const auto& [title, value] : {std::pair{"男", "1"}, std::pair{"女", "2"}}) {
        auto chooser = std::dynamic_pointer_cast<KLPersonGenderController>(
            UIStoryboard::storyboardWithName("KLMyMaterial", nullptr)->instantiateViewControllerWithIdentifier("PersonGender"));
        chooser->setDelegate(recorder);
        present(chooser);
        press(title);
        ui.settle();
        EXPECT_EQ(recorder->genders.back(), value);
        EXPECT_FALSE(presenting());
    }
    // Three cancels and two choices leave exactly two reports.
    EXPECT_EQ(recorder->genders.size(), 2u);
}

TEST_F(FieldScreensTest, RelationshipChooserRowsAreTheStatusValues) {
    // The position in this list is the status value itself, so reordering the rows would change
    // what a stored number means: status 2 must stay "已婚".
    const std::vector<std::string> texts{"保密", "单身", "已婚", "同性", "恋爱中"};
    for (std::int64_t status = 0; status < 5; ++status) {
        SCOPED_TRACE(status);
        auto chooser = alloc<KLPersonMarriedStatusController>();
        chooser->init();
        chooser->setMarriedStatus(status);
        chooser->setDelegate(recorder);
        present(chooser);
        EXPECT_EQ(chooser->title(), "情感状态");
        auto table = chooser->tableView();
        ASSERT_EQ(table->dataSource()->tableViewNumberOfRowsInSection(table, 0), 5);
        std::vector<bool> expected(5, false);
        expected[static_cast<std::size_t>(status)] = true;
        EXPECT_EQ(ticks(table, 5), expected);
        for (NSInteger r = 0; r < 5; ++r)
            EXPECT_EQ(table->dataSource()->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(r, 0))->textLabel()->text(),
                      texts[static_cast<std::size_t>(r)]);
        // Choose the next status round the table.
        const std::int64_t next = (status + 1) % 5;
        // The next status wraps round, so status 4 presses row 0. Over five passes every row is
        // chosen once, and the chosen row is never the one already ticked.
        press(texts[static_cast<std::size_t>(next)]);
        ui.settle();
        EXPECT_EQ(recorder->statuses.back(), next);
        EXPECT_FALSE(presenting());
    }
    // The loop left five reports behind; a cancel on a sixth chooser must not add another.
    auto chooser = alloc<KLPersonMarriedStatusController>();
    chooser->init();
    chooser->setDelegate(recorder);
    present(chooser);
    press("取消");
    ui.settle();
    EXPECT_FALSE(presenting());
    EXPECT_EQ(recorder->statuses.size(), 5u);
}

TEST_F(FieldScreensTest, CompanyNameUpToFifteenCharactersWithoutEmoji) {
    // An empty toast marks a row that must be accepted; the loop branches on its first character.
    struct Row {
        const char* name;
        std::string text;
        const char* toast;  // "" accepted
    };
    // The limit counts characters and not bytes: fifteen Chinese characters take 45 bytes in UTF-8
    // and pass, while sixteen plain letters take 16 and fail. The emoji row is far below the
    // limit, so only its content can cause the refusal. An empty name is accepted.
    const Row rows[] = {
        {"fifteen", "一二三四五六七八九十一二三四五", ""},
        {"sixteen", "一二三四五六七八九十一二三四五六", "你输入的内容过长，不能超过15个字符哦"},
        {"sixteen letters", "abcdefghijklmnop", "你输入的内容过长，不能超过15个字符哦"},
        {"emoji", "可洛😀", "昵称仅支持汉字、中英文、数字、标点符号"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto screen = alloc<KLCompanyViewController>();
        screen->init();
        screen->setCompanyName("旧公司");
        screen->setDelegate(recorder);
        present(screen);
        EXPECT_EQ(screen->title(), "公司");
        EXPECT_EQ(screen->companyInputView()->text(), "旧公司");
        EXPECT_EQ(screen->companyInputView()->maxTextNumber(), 15);
        EXPECT_FALSE(screen->saveItem()->isEnabled()) << "保存 waits for a change";
        // A change of the text enables it.
        auto text = screen->companyInputView()->textInputView();
        // Setting the text from code does not stand for an edit, so the test makes the change call
        // itself, as typing would. Even the empty and the overlong text enable the save button:
        // the checks run on commit, not while editing.
        text->setText(row.text);
        screen->textViewDidChange(text);
        EXPECT_TRUE(screen->saveItem()->isEnabled());
        // Recorder and toasts build up across the rows, so each row compares against the counts
        // taken just before its own commit.
        const std::size_t before = recorder->companies.size();
        const std::size_t shown = toasts().size();
        screen->comit();
        ui.settle();
        // A refusal shows its message, reports nothing and keeps the screen open. The test then
        // cancels, so that the next row can present its own screen.
        if (*row.toast) {
            EXPECT_EQ(lastToast(), row.toast);
            EXPECT_TRUE(presenting());
            EXPECT_EQ(recorder->companies.size(), before);
            press("取消");
            ui.settle();
        } else {
            EXPECT_EQ(toasts().size(), shown);
            // This has to be an ASSERT, since reading the last element below needs a report to
            // exist.
            ASSERT_EQ(recorder->companies.size(), before + 1);
            EXPECT_EQ(recorder->companies.back(), row.text);
        }
        EXPECT_FALSE(presenting());
    }
    // Only "fifteen" and "empty" get through; the other three rows are refused.
    EXPECT_EQ(recorder->companies.size(), 2u);
}

TEST_F(FieldScreensTest, SignaturePanelReportsEveryChangeWhole) {
    auto panel = alloc<KLSelfSignView>();
    panel->initWithCustomSign("慢慢来");
    panel->setDelegate(recorder);
    EXPECT_EQ(panel->sign(), "慢慢来");
    auto box = panel->backview();
    EXPECT_EQ(box->text(), "慢慢来");
    EXPECT_EQ(box->maxTextNumber(), 40);
    // On a 375-point screen the box is 355 wide, which leaves 10 points on either side.
    EXPECT_EQ(box->frame(), CGRectMake(10, 15, 375 - 20, 120));
    // The panel has to be on screen before it can be tapped, and the tap gives the box the focus
    // that the typing needs.
    home->contentView()->addSubview(panel);
    ui.settle();
    check(ui.tap(UIViewRef(box->textInputView())));
    type("吧");
    ASSERT_FALSE(recorder->signs.empty());
    // The delegate gets the whole text and not just the typed part. Only the last report is
    // checked, so the number of reports along the way is left open.
    EXPECT_EQ(recorder->signs.back(), "慢慢来吧");

    // An empty argument leaves the sign as it was.
    auto blank = alloc<KLSelfSignView>();
    blank->initWithCustomSign("");
    EXPECT_EQ(blank->sign(), "");
    EXPECT_EQ(blank->backview()->text(), "");
}

TEST_F(FieldScreensTest, IndustryRowHasLinesAndAHiddenCheck) {
    auto cell = alloc<KLListShowCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLListShowCell::kReuseIdentifier);
    ASSERT_TRUE(cell->leftLabel());
    ASSERT_TRUE(cell->selectImage());
    EXPECT_TRUE(cell->selectImage()->isHidden());
    // The separators are recognised by their height of 0.5, a value floating point holds exactly.
    // They are collected in subview order, so the test also expects the top line to be added
    // before the bottom one.
    std::vector<CGFloat> lines;
    for (const auto& sub : cell->contentView()->subviews())
        if (sub->frame().size.height == 0.5) lines.push_back(sub->frame().origin.y);
    EXPECT_EQ(lines, (std::vector<CGFloat>{0, KLListShowCell::kHeight - 0.5}));
}

}  // namespace
