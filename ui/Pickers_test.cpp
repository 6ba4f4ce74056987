// The picker panel: OK with one column and with two, cancel, one panel per host; the side
// panel's table reporting choices straight to the main picker.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPickerView.h"
#include "ui/KLSidePanableSubPicker.h"

namespace {

// Keeps the panel's reports in the order they come. The dismissed list holds shared references, so
// a panel in it stays alive as long as the recorder does.
class PickerRecorder : public KLPickerViewDelegate {
public:
    void pickerViewDidDismiss(const std::shared_ptr<KLPickerView>& pickerView) override { dismissed.push_back(pickerView); }
    void pickerViewDidSelectItem(const std::shared_ptr<KLPickerView>&, const std::string& item) override {
        items.push_back(item);
    }
    std::vector<std::shared_ptr<KLPickerView>> dismissed;
    std::vector<std::string> items;
};

// A fresh host view as large as the window and a fresh recorder for each test. The tests drive the
// panel by finger taps on its button titles and read the outcome from the recorder.
class PickersTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        // The base goes first: the window whose bounds the host takes comes from it.
        UIDriverTest::SetUp();
        host = addView(window->bounds());
        recorder = std::make_shared<PickerRecorder>();
    }
    // Configured and placed at the bottom of the host, as callers do.
    std::shared_ptr<KLPickerView> show(std::vector<std::string> first, std::optional<std::vector<std::string>> second) {
        // The panel may be one the host already has, with its columns replaced; the frame and the
        // superview are then simply set again.
        auto panel = KLPickerView::instancePickerView(std::move(first), std::move(second), host, "选择座位", recorder);
        // The top edge is at 407, so the panel covers the lowest 260 points of a 375 by 667
        // screen.
        panel->setFrame(CGRectMake(0, 667 - 260, 375, 260));
        host->addSubview(panel);
        ui.settle();
        return panel;
    }

    UIViewRef host;
    std::shared_ptr<PickerRecorder> recorder;
};

TEST_F(PickersTest, OkWithOneColumnEndsInAColon) {
    // nullopt means no second column at all, which differs from a second column without rows.
    auto panel = show({"1人", "2人", "3人"}, std::nullopt);
    EXPECT_EQ(panel->titleLabel()->text(), "选择座位");
    EXPECT_EQ(panel->tag(), KLPickerView::kPickerViewTag);
    EXPECT_EQ(panel->pickerView()->numberOfComponents(), 1);
    // Column and row count from 0, so row 1 is "2人".
    check(ui.spinPicker(panel->pickerView(), 0, 1));
    check(ui.screenshot(kelotest::testOutputPath("ui", "picker-one-column.png")));
    tap("确定");
    // The colon is written without a second column too, so a reader that splits the text gets an
    // empty second part.
    EXPECT_EQ(recorder->items, std::vector<std::string>{"2人:"});
    // Taking the panel away is left to the delegate. It has to stay in the host here, because the
    // next tap needs its cancel button.
    EXPECT_EQ(panel->superview(), host) << "the panel does not remove itself";
    tap("取消");
    ASSERT_EQ(recorder->dismissed.size(), 1u);
    EXPECT_EQ(recorder->dismissed[0], panel);
}

// The second column's texts may hold colons themselves: row 1 and row 2 give "明天:10:00", where
// only the first colon separates the columns.
TEST_F(PickersTest, OkWithTwoColumnsJoinsThemWithAColon) {
    auto panel = show({"今天", "明天"}, std::vector<std::string>{"08:00", "09:00", "10:00"});
    EXPECT_EQ(panel->pickerView()->numberOfComponents(), 2);
    EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(1), 3);
    check(ui.spinPicker(panel->pickerView(), 0, 1));
    check(ui.spinPicker(panel->pickerView(), 1, 2));
    tap("确定");
    EXPECT_EQ(recorder->items, std::vector<std::string>{"明天:10:00"});
}

TEST_F(PickersTest, OneHostKeepsOnePanel) {
    auto first = show({"a"}, std::nullopt);
    // The second call brings other columns for the same host: the old panel comes back with "b"
    // and "c" in place of "a".
    auto second = show({"b", "c"}, std::vector<std::string>{"d"});
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->pickerArray1(), (std::vector<std::string>{"b", "c"}));
    std::size_t panels = 0;
    // The comparison adds 1 for a subview with the panel's tag and 0 for another, so a second
    // panel left in the host would show as 2.
    for (const auto& view : host->subviews()) panels += view->tag() == KLPickerView::kPickerViewTag;
    EXPECT_EQ(panels, 1u);

    auto other = addView(window->bounds());
    EXPECT_NE(KLPickerView::initWithView(other), first) << "another host gets its own";
    // Without a host there is nothing to attach a panel to, and the result is null.
    EXPECT_EQ(KLPickerView::initWithView(nullptr), nullptr);
}

TEST_F(PickersTest, AnEmptyColumnGivesAnEmptyText) {
    // Neither column has a row to choose. Both halves of the answer are empty and only the colon
    // between them remains.
    auto panel = show({}, std::vector<std::string>{});
    tap("确定");
    EXPECT_EQ(recorder->items, std::vector<std::string>{":"});
    // After the reset there is no recorder to read, so the last tap is itself the check.
    recorder.reset();  // a delegate that went away hears nothing, and nothing breaks
    tap("确定");
}

// The main picker: a table delegate that records the rows chosen in the side panel.
class MainPickerDouble : public NSObject, public UITableViewDelegate {
public:
    // Records the row alone; the section is dropped, which is enough for a table with one list.
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) override {
        rows.push_back(indexPath.row());
    }
    std::vector<NSInteger> rows;
};

// Three cities as table rows. The count and the list of names below must agree, since the names
// are indexed by row without a range check.
class CityList : public NSObject, public UITableViewDataSource {
public:
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return 3; }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override {
        // Dequeuing with an index path needs a cell class registered under "city", which CityPanel
        // does when its view loads.
        auto cell = table->dequeueReusableCellWithIdentifier("city", indexPath);
        cell->textLabel()->setText(std::vector<std::string>{"北京", "上海", "广州"}[indexPath.row()]);
        return cell;
    }
};

// A panel of the kind the city and car-type lists derive.
class CityPanel : public KLSidePanableSubPicker {
public:
    void viewDidLoad() override {
        // The base goes first, because the lines after it use the table.
        KLSidePanableSubPicker::viewDidLoad();
        tableView()->registerClassForCellReuseIdentifier<UITableViewCell>("city");
        // The list is handed to the panel, then the table is given the same object back from the
        // panel.
        setDataSource(std::make_shared<CityList>());
        tableView()->setDataSource(dataSource());
    }
};

TEST_F(PickersTest, ASidePanelChoiceReachesTheMainPicker) {
    auto main = std::make_shared<MainPickerDouble>();
    auto panel = alloc<CityPanel>();
    panel->init();
    // Set before view() is first asked for, since that call loads the view and runs viewDidLoad.
    panel->setMainPicker(main);
    auto view = panel->view();
    // 160 + 215 = 375: the panel takes the right part of the screen. The table's frame below
    // starts at 0 because it is relative to the panel's own view.
    view->setFrame(CGRectMake(160, 0, 215, 667));
    window->addSubview(view);
    ui.settle();
    ASSERT_TRUE(panel->tableView());
    EXPECT_EQ(panel->tableView()->frame(), CGRectMake(0, 0, 215, 667)) << "fills the content view";
    EXPECT_TRUE(panel->tableView()->tableFooterView()) << "no lines under the last row";
    // The main picker is the table's own delegate, so a choice does not pass through the panel on
    // its way.
    EXPECT_EQ(panel->tableView()->delegate(), main);
    tap("上海");
    EXPECT_EQ(main->rows, std::vector<NSInteger>{1});
}

}  // namespace
