// The bottom picker panel: one wheel, two linked wheels with the first and second keys, saving
// while the second wheel lags, missing and empty second-level lists, and an empty first level.

#include <gtest/gtest.h>

#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/controls/KLSelfInfoPickerView.h"

namespace {

// Records what the panel reports. The panel holds its delegate through a weak_ptr, so something
// else must keep this object alive, here the fixture, or the button taps would reach nobody.
class PickerOwner : public NSObject, public KLSelfInfoPickerViewDelegate {
public:
    void cancelBtnDidClickedInPickerView(const std::shared_ptr<KLSelfInfoPickerView>&) override { ++cancels; }
    void SaveBtnDidClickedInPickerViewAndSelectedString(const std::shared_ptr<KLSelfInfoPickerView>&,
                                                       const std::string& selected) override {
        saved.push_back(selected);
    }
    int cancels = 0;
    std::vector<std::string> saved;
};

// The insertion order matters: the dictionary-order cases expect 广东 at row 0 and 浙江 at row 2, so
// moving a line here changes their expected rows. 西藏 has an empty list and 新疆 has no entry, which
// gives both ways for a second level to lack rows.
ValueDictionary provincesForPickerTest() {
    ValueDictionary d;
    d.set("广东", Value(ValueArray{"广州", "深圳"}));
    d.set("北京", Value(ValueArray{"北京"}));
    d.set("浙江", Value(ValueArray{"杭州", "宁波"}));
    d.set("西藏", Value(ValueArray{}));
    return d;
}

class KLSelfInfoPickerViewTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        owner = alloc<PickerOwner>();
    }
    void show(const std::shared_ptr<KLSelfInfoPickerView>& panel) {
        // A fatal assertion in a helper ends only the helper: with a null panel the calling test
        // would still run on past show().
        ASSERT_TRUE(panel);
        panel->setFrame(CGRectMake(0, 667 - 210, 375, 210));
        window->addSubview(panel);
        ui.settle();
    }
    // The -2 stands for "no second wheel" and is kept apart from -1, which a wheel without rows
    // reports.
    static std::pair<NSInteger, NSInteger> selected(const std::shared_ptr<KLSelfInfoPickerView>& panel) {
        return {panel->pickerView()->selectedRowInComponent(0),
                panel->isDoubluComponent() ? panel->pickerView()->selectedRowInComponent(1) : -2};
    }
    std::shared_ptr<PickerOwner> owner;
};

TEST_F(KLSelfInfoPickerViewTest, OneWheel) {
    auto panel = KLSelfInfoPickerView::initWithTargetTitleAndComponetAry(owner, "有效期限", {"6年", "10年", "长期"});
    show(panel);
    EXPECT_EQ(panel->titleLab()->text(), "有效期限");
    EXPECT_FALSE(panel->isDoubluComponent());
    EXPECT_EQ(panel->pickerView()->rowSizeForComponent(0), CGSizeMake(180, 36));
    EXPECT_TRUE(panel->conentView()->clipsToBounds());
    check(ui.screenshot(kelotest::testOutputPath("ui", "self-info-picker-one-wheel.png")));
    // No wheel has been turned yet, so the row saved here is the one the panel starts on, row 0.
    check(ui.tap(panel->rightBtn()));
    EXPECT_EQ(owner->saved, std::vector<std::string>{"6年"});
    check(ui.spinPicker(panel->pickerView(), 0, 2));
    check(ui.tap(panel->rightBtn()));
    EXPECT_EQ(owner->saved.back(), "长期");
    check(ui.tap(panel->leftBtn()));
    EXPECT_EQ(owner->cancels, 1);
    EXPECT_EQ(panel->superview(), window) << "the owner closes it";
}

TEST_F(KLSelfInfoPickerViewTest, TwoLinkedWheelsFromTheirKeys) {
    struct Case {
        const char* name;
        bool keyOrder;
        std::string first, second;
        std::pair<NSInteger, NSInteger> rows;
        std::vector<std::string> secondList;
        std::string saved;
    };
    // The rows follow from two lookups. 东莞 is not in the list of 广东, so the second wheel falls
    // back to row 0 and 广州 is saved. 上海 is no key, so the first wheel falls back to row 0 as well,
    // which is 北京 in the explicit order but 广东 in dictionary order.
    const Case cases[] = {
        {"both keys found", true, "广东", "深圳", {1, 1}, {"广州", "深圳"}, "广东|深圳"},
        {"equal levels save once", true, "北京", "北京", {0, 0}, {"北京"}, "北京"},
        {"a second key not in the list", true, "广东", "东莞", {1, 0}, {"广州", "深圳"}, "广东|广州"},
        {"a first key not among the keys", true, "上海", "浦东", {0, 0}, {"北京"}, "北京"},
        {"a first key not among the keys, dictionary order", false, "上海", "浦东", {0, 0}, {"广州", "深圳"}, "广东|广州"},
        {"dictionary order", false, "浙江", "宁波", {2, 1}, {"杭州", "宁波"}, "浙江|宁波"},
        {"an empty second level", true, "西藏", "拉萨", {3, -1}, {}, "西藏"},
        {"a missing second level", true, "新疆", "", {4, -1}, {}, "新疆"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the 新疆 case gets a fifth key, which is what makes its row 4 exist; the dictionary
        // is the same for all cases.
        auto panel = c.keyOrder
                         ? KLSelfInfoPickerView::initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyKeyAryAndComponetDict(
                               owner, "所在地", c.first, c.second,
                               c.first == "新疆" ? std::vector<std::string>{"北京", "广东", "浙江", "西藏", "新疆"}
                                                 : std::vector<std::string>{"北京", "广东", "浙江", "西藏"},
                               provincesForPickerTest())
                         : KLSelfInfoPickerView::initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyAndComponetDict(
                               owner, "所在地", c.first, c.second, provincesForPickerTest());
        if (c.first == "新疆") {
            // Start on the missing list through the first wheel itself.
            panel->selectRowInComponentAnimated(4, 0, false);
            // Selecting a row from code does not notify the panel, so the callback is made by
            // hand; it switches the second list to the empty one of 新疆.
            panel->pickerViewDidSelectRowInComponent(panel->pickerView(), 4, 0);
        }
        show(panel);
        EXPECT_EQ(selected(panel), c.rows);
        EXPECT_EQ(panel->secendCompAry(), c.secondList);
        // The wheel is asked as well as the panel's list, so the two are held to agree, with 0
        // rows too.
        EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(1), static_cast<NSInteger>(c.secondList.size()));
        // One owner serves all the cases; without clearing, the comparison below would also see
        // the strings saved by earlier ones.
        owner->saved.clear();
        panel->rightBtnDidClicked();
        EXPECT_EQ(owner->saved, std::vector<std::string>{c.saved});
        EXPECT_EQ(panel->pickerView()->rowSizeForComponent(0).width, 120);
        EXPECT_EQ(panel->pickerView()->rowSizeForComponent(1).width, 130);
        panel->removeFromSuperview();
    }
}

TEST_F(KLSelfInfoPickerViewTest, TurningTheFirstWheelAndSavingWhileTheSecondLags) {
    auto panel = KLSelfInfoPickerView::initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyKeyAryAndComponetDict(
        owner, "所在地", "广东", "深圳", {"北京", "广东", "浙江"}, provincesForPickerTest());
    show(panel);
    check(ui.screenshot(kelotest::testOutputPath("ui", "self-info-picker-two-wheels.png")));
    // The panel starts at rows {1, 1}. The list of 北京 has a single row, so the second wheel cannot
    // stay at row 1.
    check(ui.spinPicker(panel->pickerView(), 0, 0));
    EXPECT_EQ(panel->secendCompAry(), std::vector<std::string>{"北京"});
    EXPECT_EQ(selected(panel), (std::pair<NSInteger, NSInteger>{0, 0})) << "the second wheel back at its first row";
    check(ui.tap(panel->rightBtn()));
    EXPECT_EQ(owner->saved, std::vector<std::string>{"北京"});

    // The first wheel has moved, the second still lists the old rows.
    check(ui.spinPicker(panel->pickerView(), 0, 1));
    // The second wheel is put on 深圳 while its list still belongs to 广东; then the first moves to 浙江
    // and leaves that list stale.
    panel->selectRowInComponentAnimated(1, 1, false);
    panel->selectRowInComponentAnimated(2, 0, false);  // silently: no delegate call
    EXPECT_EQ(panel->secendCompAry(), (std::vector<std::string>{"广州", "深圳"}));
    // The saved pair must belong together: neither 深圳 from the stale list nor 宁波, which is row 1
    // of the new one, but 杭州, the first row for 浙江.
    check(ui.tap(panel->rightBtn()));
    EXPECT_EQ(owner->saved.back(), "浙江|杭州");
}

TEST_F(KLSelfInfoPickerViewTest, AnEmptyFirstLevelSavesNothing) {
    auto panel = KLSelfInfoPickerView::initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyAndComponetDict(
        owner, "所在地", "广东", "深圳", ValueDictionary{});
    show(panel);
    // With no keys to search, the requested 广东 and 深圳 select nothing, and both wheels report -1.
    EXPECT_EQ(selected(panel), (std::pair<NSInteger, NSInteger>{-1, -1}));
    check(ui.tap(panel->rightBtn()));
    EXPECT_TRUE(owner->saved.empty());
    auto single = KLSelfInfoPickerView::initWithTargetTitleAndComponetAry(owner, "空", {});
    // This panel is never put in the window, so its handler is called directly instead of through
    // a tap.
    single->rightBtnDidClicked();
    EXPECT_TRUE(owner->saved.empty());
}

}  // namespace
