// The industry and profession chooser against a scripted peer: the stored industry ticked, the
// save rule, "学生" filling the field, the refusals in their order, an unchanged pair closing
// without a word, a failed list leaving only "取消".

#include "shell/session/AccountTestFixture_test.h"

#include "core/model/IndustryEntity.h"
#include "core/session/KLAuth.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextField.h"
#include "profile/editor/KLListShowCell.h"
#include "profile/editor/KLListShowViewController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// Keeps the reported pairs in order, so a test can tell which save produced which pair as well as
// how many there were.
class IndustryPairRecorder : public KLListShowViewControllerDelegaet {
public:
    void comitBtnClickreturnIndustryIdAndProfession(std::int64_t industryId, const std::string& profession) override {
        pairs.emplace_back(industryId, profession);
    }
    std::vector<std::pair<std::int64_t, std::string>> pairs;
};

class IndustryChooserTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        KLAuth::saveSession("C931", "tk-931");
        // The row order is not the id order: rows 0, 1 and 2 hold ids 1, 12 and 5. The tick lists
        // and the row numbers passed to choose() below all follow this reply.
        answer("/User/getIndustries",
               R"({"code":0,"industries":[{"id":1,"name":"IT/互联网"},{"id":12,"name":"学生"},{"id":5,"name":"金融"}]})");
        recorder = std::make_shared<IndustryPairRecorder>();
    }
    // Closes a chooser left open by an earlier call first, so a test can open several in turn. The
    // stored pair and the delegate are set before presenting, and the replies are settled before
    // returning, so callers see the table already filled.
    std::shared_ptr<KLListShowViewController> open(std::int64_t industryId, const std::string& profession) {
        if (nav->presentedViewController()) nav->dismissViewControllerAnimated(false, nullptr);
        ui.settle();
        auto chooser = alloc<KLListShowViewController>();
        chooser->initWithlistName(0);
        chooser->setIndustryId(industryId);
        chooser->setProfession(profession);
        chooser->setDelegate(recorder);
        auto wrapper = alloc<KLBaseNavigationController>();
        wrapper->initWithRootViewController(chooser);
        nav->presentViewController(wrapper, false);
        settleReplies();
        return chooser;
    }
    // The row count comes from the table, so a list that failed to load gives an empty result. A
    // row without a cell counts as not ticked.
    static std::vector<bool> ticks(const std::shared_ptr<KLListShowViewController>& chooser) {
        std::vector<bool> out;
        auto table = chooser->mainTableView();
        for (NSInteger r = 0; r < table->numberOfRowsInSection(0); ++r) {
            auto cell = std::dynamic_pointer_cast<KLListShowCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(r, 0)));
            out.push_back(cell && !cell->selectImage()->isHidden());
        }
        return out;
    }
    // Calls the selection handler directly instead of touching the row, so it works wherever the
    // row lies in the table.
    void choose(const std::shared_ptr<KLListShowViewController>& chooser, NSInteger row) {
        chooser->tableViewDidSelectRowAtIndexPath(chooser->mainTableView(), NSIndexPath::indexPathForRowInSection(row, 0));
        ui.settle();
    }
    bool presenting() const { return nav->presentedViewController() != nullptr; }

    std::shared_ptr<IndustryPairRecorder> recorder;
};

TEST_F(IndustryChooserTest, TheStoredIndustryIsTickedAndSaveWaitsForText) {
    auto chooser = open(5, "");
    EXPECT_EQ(chooser->title(), "选择行业");
    EXPECT_EQ(chooser->mainTableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(chooser->tableViewHeightForRowAtIndexPath(chooser->mainTableView(), NSIndexPath::indexPathForRowInSection(0, 0)), 45);
    // Id 5 is in the last row of the scripted list, hence the third tick.
    EXPECT_EQ(ticks(chooser), (std::vector<bool>{false, false, true}));
    ASSERT_TRUE(chooser->industry());
    EXPECT_EQ(chooser->industry()->_id, 5);
    EXPECT_FALSE(chooser->saveItem()->isEnabled()) << "no text yet";
    EXPECT_EQ(chooser->textField()->placeholder(), "请输入具体职业，例如研发工程师");
    chooser->textField()->setText("分析师");
    // Text set from code does not count as an edit here, so the save rule is run by hand.
    chooser->updateSaveItem();
    EXPECT_TRUE(chooser->saveItem()->isEnabled());

    // Text without an industry keeps it disabled.
    auto none = open(99, "工程师");
    // Id 99 is not in the list, so nothing is ticked and the save button stays disabled although a
    // profession is present.
    EXPECT_EQ(ticks(none), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(none->saveItem()->isEnabled());
}

// The stored id 0 matches no row, so the ticks come from the choices alone. "学生" needs no typing
// and can be saved at once; moving to another industry clears the text, which disables saving
// again.
TEST_F(IndustryChooserTest, StudentFillsTheFieldAnyOtherIndustryEmptiesIt) {
    auto chooser = open(0, "设计师");
    choose(chooser, 1);
    EXPECT_EQ(chooser->textField()->text(), "学生");
    EXPECT_TRUE(chooser->textField()->isFirstResponder());
    EXPECT_EQ(ticks(chooser), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(chooser->saveItem()->isEnabled());
    choose(chooser, 0);
    EXPECT_EQ(chooser->textField()->text(), "");
    EXPECT_FALSE(chooser->textField()->isFirstResponder());
    EXPECT_EQ(ticks(chooser), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(chooser->saveItem()->isEnabled());
}

TEST_F(IndustryChooserTest, SaveRefusesInOrderAndHandsBackOnlyAChangedPair) {
    // With chosenRow -1 the chooser keeps the industry it was opened with; told says whether the
    // delegate must receive a pair.
    struct Case {
        const char* what;
        std::int64_t storedId;
        const char* storedProfession;
        NSInteger chosenRow;  // -1: none
        std::string text;
        const char* toast;    // "" none
        bool told;
    } const cases[] = {
        {"empty text", 1, "工程师", 0, "", "请输入具体职业，例如研发工程师", false},
        {"eight characters", 1, "工程师", 0, "一二三四五六七八", "字符数过长，请输入合适的字符数", false},
        {"seven characters", 1, "工程师", 2, "一二三四五六七", "", true},
        {"no industry", 99, "工程师", -1, "工程师", "请选择所属行业", false},
        {"unchanged pair", 1, "工程师", -1, "工程师", "", false},
        {"same industry, new profession", 1, "工程师", -1, "架构师", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto chooser = open(c.storedId, c.storedProfession);
        // The row is chosen before the text is set, because choosing rewrites the field and would
        // wipe the text of the case.
        if (c.chosenRow >= 0) choose(chooser, c.chosenRow);
        chooser->textField()->setText(c.text);
        const std::size_t before = recorder->pairs.size();
        const std::size_t shown = toasts().size();
        chooser->comit();
        ui.settle();
        // A refused save leaves the chooser open, so it is closed through back(), which must
        // report nothing. An accepted or unchanged pair closes it from comit() without a toast.
        if (*c.toast) {
            EXPECT_EQ(lastToast(), c.toast);
            EXPECT_TRUE(presenting()) << "a refusal keeps the chooser open";
            chooser->back();
            ui.settle();
        } else {
            EXPECT_EQ(toasts().size(), shown);
        }
        EXPECT_FALSE(presenting());
        EXPECT_EQ(recorder->pairs.size(), before + (c.told ? 1 : 0));
    }
    ASSERT_EQ(recorder->pairs.size(), 2u);
    // Row 2 was chosen in the seven-character case, and that row carries id 5. The second pair
    // keeps the stored id 1 and changes only the profession.
    EXPECT_EQ(recorder->pairs[0], (std::pair<std::int64_t, std::string>{5, "一二三四五六七"}));
    EXPECT_EQ(recorder->pairs[1], (std::pair<std::int64_t, std::string>{1, "架构师"}));
}

// Typing goes through the field's own limit, which drops the eighth character. Setting the text
// from code passes that limit by, which is how the eight-character case above reaches the check in
// comit().
TEST_F(IndustryChooserTest, TheFieldTakesSevenCharacters) {
    auto chooser = open(1, "");
    tap(ViewQuery::identifier("profession"));
    type("一二三四五六七八");
    ui.settle();
    EXPECT_EQ(chooser->textField()->text(), "一二三四五六七");
}

TEST_F(IndustryChooserTest, AFailedListLeavesAnEmptyTableAndNoToast) {
    // Replaces the good reply from SetUp, so it has to come before open(), which triggers the
    // request.
    answer("/User/getIndustries", R"({"code":500,"message":"服务器繁忙"})");
    auto chooser = open(1, "工程师");
    EXPECT_EQ(chooser->mainTableView()->numberOfRowsInSection(0), 0);
    // The industry is looked up in the loaded list, so a stored id of 1 yields none when the list
    // is empty, and saving stays disabled despite the stored profession.
    EXPECT_FALSE(chooser->industry());
    EXPECT_FALSE(chooser->saveItem()->isEnabled());
    EXPECT_TRUE(toasts().empty());
    chooser->back();
    ui.settle();
    EXPECT_FALSE(presenting());
    EXPECT_TRUE(recorder->pairs.empty());
}

}  // namespace
