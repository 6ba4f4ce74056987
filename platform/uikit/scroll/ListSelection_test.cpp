// The selection lists share: code against touches, single against multiple selection, what
// the cells are shown and what the delegate hears, and rows following an update.

#include "platform/uikit/scroll/ListSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

std::string name(const NSIndexPath& row) { return std::to_string(row.section()) + "." + std::to_string(row.row()); }

NSIndexPath pathAt(NSInteger row) { return NSIndexPath::indexPathForRowInSection(row, 0); }

class ListSelectionTest : public ::testing::Test {
protected:
    platform::ListSelection selection{[this](const NSIndexPath& row, bool on, bool animated) {
        shown.push_back((on ? "+" : "-") + name(row) + (animated ? "~" : ""));
    }};
    platform::ListSelection::Delegate delegate() {
        platform::ListSelection::Delegate d;
        d.shouldSelect = [this](const NSIndexPath& row) { return row != vetoed; };
        d.didSelect = [this](const NSIndexPath& row) { told.push_back("select " + name(row)); };
        d.didDeselect = [this](const NSIndexPath& row) { told.push_back("deselect " + name(row)); };
        return d;
    }
    std::vector<NSIndexPath> rows() const { return {selection.rows().begin(), selection.rows().end()}; }

    Strings shown;
    Strings told;
    NSIndexPath vetoed = pathAt(99);
};

TEST_F(ListSelectionTest, CodeSelectsQuietlyAndReplacesUnlessMultiple) {
    const auto exists = [](const NSIndexPath& row) { return row.row() < 5; };
    EXPECT_TRUE(selection.select(pathAt(1), false, true, exists));
    EXPECT_TRUE(selection.select(pathAt(2), false, false, exists));
    EXPECT_EQ(shown, (Strings{"+0.1~", "-0.1", "+0.2"}));
    EXPECT_EQ(rows(), (std::vector<NSIndexPath>{pathAt(2)}));

    // Multiple: added to the rest; a missing row selects nothing but keeps the rest.
    EXPECT_TRUE(selection.select(pathAt(3), true, false, exists));
    EXPECT_FALSE(selection.select(pathAt(7), true, false, exists));
    EXPECT_EQ(rows(), (std::vector<NSIndexPath>{pathAt(2), pathAt(3)}));
    // Single selection of a missing row still clears the others, as a fresh selection does.
    EXPECT_FALSE(selection.select(pathAt(7), false, false, exists));
    EXPECT_TRUE(rows().empty());
    // nullopt clears everything.
    selection.select(pathAt(4), false, false, exists);
    shown.clear();
    EXPECT_FALSE(selection.select(std::nullopt, true, true, exists));
    EXPECT_EQ(shown, (Strings{"-0.4~"}));
    EXPECT_TRUE(told.empty());
}

TEST_F(ListSelectionTest, TouchesTellTheDelegate) {
    selection.touch(pathAt(1), false, delegate());
    selection.touch(pathAt(2), false, delegate());
    EXPECT_EQ(told, (Strings{"select 0.1", "deselect 0.1", "select 0.2"}));
    // A vetoed row changes nothing.
    vetoed = pathAt(3);
    told.clear();
    selection.touch(pathAt(3), false, delegate());
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(rows(), (std::vector<NSIndexPath>{pathAt(2)}));
    // Multiple: a touch on a selected row deselects it (without asking), others add up.
    selection.touch(pathAt(4), true, delegate());
    selection.touch(pathAt(2), true, delegate());
    EXPECT_EQ(told, (Strings{"select 0.4", "deselect 0.2"}));
    EXPECT_EQ(rows(), (std::vector<NSIndexPath>{pathAt(4)}));
    // Touching the selected row again in single selection selects it again.
    told.clear();
    selection.touch(pathAt(4), false, delegate());
    EXPECT_EQ(told, (Strings{"select 0.4"}));
    // No delegate pathAt all.
    selection.touch(pathAt(0), false, {});
    EXPECT_EQ(rows(), (std::vector<NSIndexPath>{pathAt(0)}));
}

TEST_F(ListSelectionTest, RowsFollowAnUpdateAndDeletedOnesDrop) {
    const auto all = [](const NSIndexPath&) { return true; };
    for (NSInteger r : {0, 2, 3}) selection.select(pathAt(r), true, false, all);
    // Row 0 deleted, 2 and 3 move up by one... and 3 is reloaded (not in the moves).
    selection.remap({{pathAt(1), pathAt(0)}, {pathAt(2), pathAt(1)}});
    EXPECT_EQ(rows(), (std::vector<NSIndexPath>{pathAt(1)}));
}

}  // namespace
