/*
 * Puts the driver's list actions to work on real tables and pickers: bringing a row into view,
 * deleting one by swiping, jumping by the section index and spinning a wheel. Each test gives a
 * view its data source, adds it to the fixture's window and settles before acting, then reads the
 * outcome from the view, the screen's texts or what the data source recorded. Targets that do not
 * exist must come back as errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/UIDriver.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/picker/UIPickerView.h"
#include "platform/uikit/table/UITableView.h"
#include "tests/support/UIDriverTest.h"

namespace {

using ListDriverTest = kelotest::UIDriverTest;

// Rows "行 0" ... that can be deleted by swiping.
class Rows : public UITableViewDataSource {
public:
    // The model behind the table: its size is the row count, so a row has to leave it and the
    // table together.
    std::vector<std::string> titles;
    std::vector<long> deleted;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override {
        return static_cast<NSInteger>(titles.size());
    }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& ip) override {
        auto cell = table->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "row");
        }
        // Set on every pass, since a dequeued cell still carries the text of the row it showed
        // before.
        cell->textLabel()->setText(titles[static_cast<std::size_t>(ip.row())]);
        return cell;
    }
    bool implementsCommitEditingStyle() const override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& table, UITableViewCellEditingStyle,
                                                      const NSIndexPath& ip) override {
        deleted.push_back(ip.row());
        // The title goes before the table is told, because the table's new row count must match:
        // 60 rows less the one deleted is 59.
        titles.erase(titles.begin() + ip.row());
        table->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimationAutomatic);
    }
};

std::shared_ptr<UITableView> makeTable(const std::shared_ptr<UIView>& parent, const std::shared_ptr<Rows>& rows) {
    for (int i = 0; i < 60; ++i) rows->titles.push_back("行 " + std::to_string(i));
    auto table = alloc<UITableView>();
    // 64 + 603 = 667, so the table ends at the bottom edge of the screen.
    table->initWithFrame({0, 64, 375, 603});
    table->setDataSource(rows);
    parent->addSubview(table);
    return table;
}

TEST_F(ListDriverTest, ScrollsARowIntoViewByDragging) {
    auto rows = std::make_shared<Rows>();
    auto table = makeTable(window, rows);
    ui.settle();
    // Row 45 has to start out of view, or finding it after the scroll would prove nothing.
    EXPECT_FALSE(shows("行 45"));
    check(ui.scrollToRow(table, NSIndexPath::indexPathForRowInSection(45, 0)));
    EXPECT_TRUE(shows("行 45"));
    EXPECT_FALSE(table->isDecelerating());
    check(ui.scrollToRow(table, NSIndexPath::indexPathForRowInSection(2, 0)));
    EXPECT_TRUE(shows("行 2"));

    // Rows run from 0 to 59, so 60 is the first that does not exist.
    auto error = ui.scrollToRow(table, NSIndexPath::indexPathForRowInSection(60, 0));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedDescription(), "the table has no row 60 in section 0");
}

TEST_F(ListDriverTest, SwipesARowAwayThroughItsDeleteButton) {
    auto rows = std::make_shared<Rows>();
    auto table = makeTable(window, rows);
    ui.settle();
    check(ui.swipeToDelete(table, NSIndexPath::indexPathForRowInSection(30, 0)));
    EXPECT_EQ(rows->deleted, std::vector<long>{30});
    // The removal plays out before the texts are read; the old row 31 then sits at index 30.
    ui.settle();
    EXPECT_FALSE(shows("行 30"));
    EXPECT_TRUE(shows("行 31"));
}

// Sections "A" ... "F" of ten rows each, with an index.
class Sections : public UITableViewDataSource {
public:
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return 10; }
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef&) override { return 6; }
    std::optional<std::string> tableViewTitleForHeaderInSection(const UITableViewRef&, NSInteger section) override {
        return std::string(1, char('A' + section));
    }
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(const UITableViewRef&) override {
        // One title per section in the same order, so "D" at place 3 leads to section 3.
        return std::vector<std::string>{"A", "B", "C", "D", "E", "F"};
    }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& ip) override {
        auto cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "row");
        cell->textLabel()->setText(std::string(1, char('A' + ip.section())) + std::to_string(ip.row()));
        return cell;
    }
};

TEST_F(ListDriverTest, TapsATitleOfTheSectionIndex) {
    auto sections = std::make_shared<Sections>();
    auto table = alloc<UITableView>();
    table->initWithFrame({0, 64, 375, 603});
    table->setDataSource(sections);
    window->addSubview(table);
    ui.settle();
    check(ui.tapIndexTitle(table, "D"));
    ui.settle();
    // The jump puts the top of section D at the top of the table, within a point.
    EXPECT_NEAR(table->contentOffset().y, table->rectForSection(3).origin.y, 1);
    EXPECT_NE(ui.tapIndexTitle(table, "Z"), nullptr);
}

class Hours : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    std::vector<long> picked;
    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef&) override { return 2; }
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) override {
        return component == 0 ? 24 : 4;
    }
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row,
                                                                 NSInteger component) override {
        return component == 0 ? std::to_string(row) + "点" : std::to_string(row * 15) + "分";
    }
    void pickerViewDidSelectRowInComponent(const UIPickerViewRef&, NSInteger row, NSInteger) override {
        // The component is dropped, so rows of both wheels would land in one list; the test reads
        // it before it turns the second wheel.
        picked.push_back(row);
    }
};

TEST_F(ListDriverTest, SpinsAPickerWheelToARow) {
    auto hours = std::make_shared<Hours>();
    auto picker = alloc<UIPickerView>();
    picker->initWithFrame({0, 400, 375, 216});
    picker->setDataSource(hours);
    picker->setDelegate(hours);
    window->addSubview(picker);
    ui.settle();
    check(ui.spinPicker(picker, 0, 17));
    EXPECT_EQ(picker->selectedRowInComponent(0), 17);
    check(ui.spinPicker(picker, 0, 8));
    EXPECT_EQ(picker->selectedRowInComponent(0), 8);
    EXPECT_EQ(hours->picked, (std::vector<long>{17, 8})) << "the delegate hears each wheel come to rest once";
    check(ui.spinPicker(picker, 1, 3));
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    // The second wheel has rows 0 to 3 and the picker components 0 and 1, so both calls ask for
    // one past the end.
    EXPECT_NE(ui.spinPicker(picker, 1, 4), nullptr) << "no such row";
    EXPECT_NE(ui.spinPicker(picker, 2, 0), nullptr) << "no such component";
}

}  // namespace
