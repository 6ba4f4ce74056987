// The cell height cache: measured once per row until the table or the row reloads, heights
// following their rows through updates, keys surviving reloads.

#include "platform/uikit/table/CellHeightCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/UIKitTest.h"

namespace {

// A cell as tall as 20 points per line of its text.
class LinesCell : public UITableViewCell {
public:
    int lines = 1;
    // Back to one line, so a template that was not configured again would measure 20 and not the
    // last row's height.
    void prepareForReuse() override { lines = 1; }
    CGSize sizeThatFits(CGSize size) const override { return {size.width, 20.0 * lines}; }
};

// Serves as data source and delegate from one list of line counts. Heights go through the table's
// cache, so changing lines shows up in a row's height only once that row is measured again.
class Feed : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
public:
    std::vector<int> lines{1, 2, 3, 4, 5};
    std::vector<std::string> keys;  // cache by key when set
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override {
        return NSInteger(lines.size());
    }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tv, const NSIndexPath& ip) override {
        auto cell = std::static_pointer_cast<LinesCell>(tv->dequeueReusableCellWithIdentifier("lines", ip));
        cell->lines = lines[std::size_t(ip.row())];
        return cell;
    }
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tv, const NSIndexPath& ip) override {
        auto configure = [&](const UITableViewCellRef& cell) {
            // Sets the same line count as the cell shown on screen gets, so the measured height
            // fits the real row.
            std::static_pointer_cast<LinesCell>(cell)->lines = lines[std::size_t(ip.row())];
        };
        // Needs one key per row, since the row number indexes the list directly.
        if (!keys.empty()) return tv->heightForCellByKey("lines", keys[std::size_t(ip.row())], configure);
        return tv->heightForCell("lines", ip, configure);
    }
};

class CellHeightCacheTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        feed = alloc<Feed>();
        table = addView<UITableView>(CGRectMake(0, 0, 375, 600));
        table->registerClassForCellReuseIdentifier<LinesCell>("lines");
        // Leaves the rows at exactly 20 points per line, which the expected heights rely on.
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        table->setDataSource(feed);
        table->setDelegate(feed);
        // Lays the table out, so the five rows are already measured when a test body starts.
        commit();
    }
    // Counts from the table's creation, so the five measurements of SetUp are included.
    std::size_t measured() { return table->heightCache().measurementCount(); }
    CGFloat rowHeight(NSInteger row) {
        return table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)).size.height;
    }

    std::shared_ptr<Feed> feed;
    std::shared_ptr<UITableView> table;
};

TEST_F(CellHeightCacheTest, RowsAreMeasuredOnceUntilTheTableOrTheRowReloads) {
    EXPECT_EQ(measured(), 5u);
    for (NSInteger r = 0; r < 5; ++r) EXPECT_EQ(rowHeight(r), 20.0 * (r + 1));

    table->beginUpdates();
    table->endUpdates();  // heights asked again, all answered from the cache
    commit();
    EXPECT_EQ(measured(), 5u);

    feed->lines[3] = 9;
    // Only row 3 loses its cached height: 5 + 1 = 6 measurements, and 9 lines give 180.
    table->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(3, 0)}, UITableViewRowAnimationNone);
    commit();
    EXPECT_EQ(measured(), 6u);
    EXPECT_EQ(rowHeight(3), 180);

    feed->lines = {1, 1, 1, 1, 1};
    table->reloadData();
    commit();
    // A full reload forgets the five heights by index path, so 6 + 5 = 11.
    EXPECT_EQ(measured(), 11u);
    EXPECT_EQ(rowHeight(4), 20);
}

TEST_F(CellHeightCacheTest, CachedHeightsFollowTheirRowsThroughUpdates) {
    // The feed must match the table's updates before endUpdates: {1, 2, 3, 4, 5} becomes {7, 1, 2,
    // 3, 4, 5}, and the erase leaves {7, 1, 2, 4, 5}.
    feed->lines.insert(feed->lines.begin(), 7);
    feed->lines.erase(feed->lines.begin() + 3);  // the old row 2 (3 lines)
    table->beginUpdates();
    table->insertRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(0, 0)}, UITableViewRowAnimationAutomatic);
    // Deletes name the row's place before the update, so this is row 2 even though the feed erased
    // index 3 after its insert.
    table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(2, 0)}, UITableViewRowAnimationFade);
    table->endUpdates();
    commit();
    EXPECT_EQ(measured(), 6u);  // only the new row
    const std::vector<CGFloat> expected{140, 20, 40, 80, 100};
    for (NSInteger r = 0; r < 5; ++r) EXPECT_EQ(rowHeight(r), expected[std::size_t(r)]) << "row " << r;
    // The old row 0 now sits at row 1 and brought its 20 along.
    EXPECT_EQ(table->heightCache().cachedHeightForIndexPath(NSIndexPath::indexPathForRowInSection(1, 0)), 20);
    // The table has five rows again, so no height may be left behind at row 5.
    EXPECT_FALSE(table->heightCache().cachedHeightForIndexPath(NSIndexPath::indexPathForRowInSection(5, 0)));
}

TEST_F(CellHeightCacheTest, KeysSurviveReloadsUntilInvalidated) {
    feed->keys = {"a", "b", "c", "d", "e"};
    table->reloadData();
    commit();
    // Taken after the first reload with keys, because the heights from SetUp were stored by index
    // path and do not answer for keys.
    const std::size_t first = measured();
    table->reloadData();
    commit();
    EXPECT_EQ(measured(), first);
    // Without this the new line count would go unnoticed: the reload would find the old 60 under
    // "c".
    table->heightCache().invalidateHeightForKey("c");
    feed->lines[2] = 10;
    table->reloadData();
    commit();
    EXPECT_EQ(measured(), first + 1);
    EXPECT_EQ(rowHeight(2), 200);
}

TEST_F(CellHeightCacheTest, TheUncachedFormMeasuresEveryTimeWithTheTableWidth) {
    const std::size_t before = measured();
    auto configure = [](const UITableViewCellRef& cell) { std::static_pointer_cast<LinesCell>(cell)->lines = 3; };
    EXPECT_EQ(table->heightForCell("lines", configure), 60);
    EXPECT_EQ(table->heightForCell("lines", configure), 60);
    // Neither call stores its result, so the second one measures again.
    EXPECT_EQ(measured(), before + 2);
    // Set up before the call that logs the problem. That call returns 0 without counting as a
    // measurement.
    kelotest::ExpectProblem nothingToMeasure("No cell to measure for the identifier \"nothing registered\"");
    EXPECT_EQ(table->heightForCell("nothing registered", configure), 0);
}

}  // namespace
