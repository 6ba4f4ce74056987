// Table views: which questions are asked when, how many cells exist, selection by touch and
// by code, updates, swipe to delete, heights, headers and the index.

#include "platform/uikit/table/UITableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/table/CellContent.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/UIKitTest.h"

namespace {

using Log = std::vector<std::string>;

// Runs a table against a scripted data source and delegate and compares the calls it makes, and
// the geometry it ends with, to what is expected. Recorder plays both roles: it answers from plain
// fields and writes calls into a log, where this function spells an index path as section, then
// row. CountingCell counts how many cells are made and reused. A test sets the recorder's fields,
// connects it, commits to run the pending layout, then reads the log, which it clears between
// steps to look at one step alone. Derived recorders change the data in the middle of a callback.
std::string at(const NSIndexPath& ip) {
    return "(" + std::to_string(ip.section()) + "," + std::to_string(ip.row()) + ")";
}

// The counters are static because cells are made in several places, by the recorder and by the
// table's own dequeue. They outlive a test, so the fixture's SetUp sets them back to zero.
class CountingCell : public UITableViewCell {
public:
    static inline int made = 0;
    static inline int reused = 0;
    CGFloat fittedHeight = 0;  // self-sizing answer when set
    // Counts once per initialized cell. A cell the recorder gets back from the queue is not
    // initialized again, so it raises the other counter instead.
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& id) override {
        ++made;
        UITableViewCell::initWithStyleReuseIdentifier(style, id);
    }
    void prepareForReuse() override { ++reused; }
    // A positive fittedHeight becomes the answer, with the width passed through; 0 leaves the
    // measuring to the ordinary cell.
    CGSize sizeThatFits(CGSize size) const override {
        return fittedHeight > 0 ? CGSizeMake(size.width, fittedHeight) : UITableViewCell::sizeThatFits(size);
    }
};

class Recorder : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
public:
    // One entry per section, holding its row count. The braces list elements, so this is one
    // section of 100 rows and not 100 sections.
    std::vector<NSInteger> rows{100};
    Log log;
    bool logHeights = true;
    std::optional<CGFloat> rowHeight = 44;
    // Left empty, the table has no estimate to use and asks the real height of every row on a
    // load; with a value it asks only for the rows it needs.
    std::optional<CGFloat> estimate;
    bool commits = false;
    // Empty means the delegate has no opinion, which leaves rows editable, provided that commits
    // is set.
    std::optional<bool> canEdit;
    std::optional<std::string> deleteTitle;
    std::vector<std::optional<std::string>> headerTitles;
    std::vector<std::string> indexTitles;
    std::function<CGFloat(const NSIndexPath&)> fitted;

    // Answers from the current size of rows, so a test that changes rows must also tell the table,
    // by a reload or by an update that matches.
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef&) override {
        log.push_back("sections");
        return NSInteger(rows.size());
    }
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger s) override {
        log.push_back("rows(" + std::to_string(s) + ")");
        return rows[std::size_t(s)];
    }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tv, const NSIndexPath& ip) override {
        log.push_back("cell" + at(ip));
        // The cast gives null both for an empty queue and for a cell of another class; in either
        // case a new cell is made below.
        auto cell = std::dynamic_pointer_cast<CountingCell>(tv->dequeueReusableCellWithIdentifier("row"));
        if (!cell) {
            cell = alloc<CountingCell>();
            cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "row");
        }
        // Assigned on every call, also when it is 0: a reused cell still carries the height of the
        // row it showed before.
        cell->fittedHeight = fitted ? fitted(ip) : 0;
        cell->setAccessibilityLabel(at(ip));
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(const UITableViewRef&, NSInteger s) override {
        // The list of titles may be shorter than the list of sections; sections past its end have
        // no title.
        return std::size_t(s) < headerTitles.size() ? headerTitles[std::size_t(s)] : std::nullopt;
    }
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(const UITableViewRef&) override {
        // An empty list is turned into no answer, so a table without index titles is told that
        // there is no index.
        if (indexTitles.empty()) return std::nullopt;
        return indexTitles;
    }
    std::optional<bool> tableViewCanEditRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) override {
        return canEdit;
    }
    bool implementsCommitEditingStyle() const override { return commits; }
    void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef&, UITableViewCellEditingStyle style,
                                                      const NSIndexPath& ip) override {
        // The two spellings tell a delete from any other style, while the prefix "commit" still
        // matches both.
        log.push_back(std::string(style == UITableViewCellEditingStyleDelete ? "commitDelete" : "commit") + at(ip));
    }

    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& ip) override {
        if (logHeights) log.push_back("height" + at(ip));
        return rowHeight;
    }
    std::optional<CGFloat> tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef&,
                                                                     const NSIndexPath&) override {
        // Estimates are answered without a log entry, so a "height" entry stands for a question
        // about a real height.
        return estimate;
    }
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger s) override {
        log.push_back("headerHeight(" + std::to_string(s) + ")");
        // No answer leaves the header's height to the table. In these tests it comes out as 22 for
        // a section with a title and 0 for one without.
        return std::nullopt;
    }
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef&, NSInteger s) override {
        log.push_back("headerView(" + std::to_string(s) + ")");
        return std::nullopt;  // the title shows
    }
    void tableViewWillDisplayCellForRowAtIndexPath(const UITableViewRef&, const UITableViewCellRef&,
                                                   const NSIndexPath& ip) override {
        log.push_back("willDisplay" + at(ip));
    }
    void tableViewDidEndDisplayingCellForRowAtIndexPath(const UITableViewRef&, const UITableViewCellRef&,
                                                        const NSIndexPath& ip) override {
        log.push_back("didEndDisplaying" + at(ip));
    }
    std::optional<bool> tableViewShouldHighlightRowAtIndexPath(const UITableViewRef&, const NSIndexPath& ip) override {
        log.push_back("shouldHighlight" + at(ip));
        // No answer lets the highlight go ahead, which the tap test sees as didHighlight right
        // after this entry.
        return std::nullopt;
    }
    void tableViewDidHighlightRowAtIndexPath(const UITableViewRef&, const NSIndexPath& ip) override {
        log.push_back("didHighlight" + at(ip));
    }
    void tableViewDidUnhighlightRowAtIndexPath(const UITableViewRef&, const NSIndexPath& ip) override {
        log.push_back("didUnhighlight" + at(ip));
    }
    UITableViewIndexPathAnswer tableViewWillSelectRowAtIndexPath(const UITableViewRef&,
                                                                 const NSIndexPath& ip) override {
        log.push_back("willSelect" + at(ip));
        // No answer keeps the row that was about to be selected, so didSelect follows for the same
        // row.
        return std::nullopt;
    }
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& ip) override {
        log.push_back("didSelect" + at(ip));
    }
    void tableViewDidDeselectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& ip) override {
        log.push_back("didDeselect" + at(ip));
    }
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(const UITableViewRef&,
                                                                                          const NSIndexPath&) override {
        return deleteTitle;
    }
    void tableViewWillBeginEditingRowAtIndexPath(const UITableViewRef&, const NSIndexPath& ip) override {
        log.push_back("willBeginEditing" + at(ip));
    }
    void tableViewDidEndEditingRowAtIndexPath(const UITableViewRef&, const std::optional<NSIndexPath>& ip) override {
        // Editing can end without a row to name; the log then shows empty parentheses.
        log.push_back("didEndEditing" + (ip ? at(*ip) : std::string("()")));
    }
};

// Only the entries that start with one of the prefixes.
Log only(const Log& log, std::initializer_list<const char*> prefixes) {
    Log out;
    for (const auto& e : log) {
        for (const char* p : prefixes) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test: "headerHeight(0)" is not taken for "height".
            if (e.rfind(p, 0) == 0) {
                out.push_back(e);
                // Leaves the inner loop at the first match, so an entry that fits two prefixes is
                // copied once. The order of the log is kept.
                break;
            }
        }
    }
    return out;
}

// Holds one table in a window and collects the problems the platform reports. The table is 440
// points high, which is ten rows of 44, and many of the expected numbers below follow from that.
class TableViewTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        // The base class comes first: the window used below belongs to it.
        UIKitTest::SetUp();
        CountingCell::made = CountingCell::reused = 0;
        // The handler captures this fixture, so it has to be taken out again in TearDown; left in
        // place, it would write into a fixture that is gone.
        previousHandler = platform::setProblemHandler([this](std::string_view text) { problems.emplace_back(text); });
        recorder = alloc<Recorder>();
        table = alloc<UITableView>();
        table->initWithFrameStyle(CGRectMake(0, 0, 375, 440), UITableViewStylePlain);
        window->addSubview(table);
    }
    void TearDown() override {
        platform::setProblemHandler(previousHandler);
        UIKitTest::TearDown();
    }
    // Kept out of SetUp so that a test can fill in the recorder, or replace it, before the table
    // sees it. Tests that loop over cases call it again for each new recorder.
    void connect() {
        table->setDataSource(recorder);
        table->setDelegate(recorder);
    }
    static std::vector<std::string> labels(const std::vector<UITableViewCellRef>& cells) {
        std::vector<std::string> out;
        for (const auto& c : cells) out.push_back(c->accessibilityLabel());
        return out;
    }

    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<UITableView> table;
    std::vector<std::string> problems;
    platform::ProblemHandler previousHandler;
};

TEST_F(TableViewTest, ReloadIsLazyAndAsksSectionsRowsHeightsThenVisibleCells) {
    recorder->rows = {3, 20};
    connect();
    table->reloadData();
    // Neither connecting nor reloadData asks anything by itself; the questions come with the
    // layout that the commit runs.
    EXPECT_TRUE(recorder->log.empty());
    commit();
    Log expected{"sections", "rows(0)", "rows(1)"};
    // Without estimates all 23 rows are measured before the first cell is made, because the
    // content size and every row's position depend on them.
    for (int r = 0; r < 3; ++r) expected.push_back("height(0," + std::to_string(r) + ")");
    for (int r = 0; r < 20; ++r) expected.push_back("height(1," + std::to_string(r) + ")");
    expected.insert(expected.end(), {"headerHeight(0)", "headerHeight(1)"});
    // 440 points show rows 0-2 of section 0 and 0-6 of section 1 (the last one partly).
    for (int r = 0; r < 3; ++r)
        expected.insert(expected.end(),
                        {"cell(0," + std::to_string(r) + ")", "willDisplay(0," + std::to_string(r) + ")"});
    for (int r = 0; r < 7; ++r)
        expected.insert(expected.end(),
                        {"cell(1," + std::to_string(r) + ")", "willDisplay(1," + std::to_string(r) + ")"});
    EXPECT_EQ(recorder->log, expected);
    EXPECT_EQ(CountingCell::made, 10);
    // 23 rows of 44 make 1012 points. The sections have no titles, so their headers add nothing.
    EXPECT_EQ(table->contentSize(), CGSizeMake(375, 23 * 44));
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 10u);

    recorder->log.clear();
    commit();
    EXPECT_TRUE(recorder->log.empty());  // nothing changed, nothing asked
}

TEST_F(TableViewTest, CellsLeavingTheScreenAreReusedAfterPrepareForReuse) {
    connect();
    commit();
    recorder->log.clear();
    // Five rows of 44 are 220 points, so rows 0 to 4 leave at the top while rows 10 to 14 come in
    // at the bottom.
    table->setContentOffset({0, 5 * 44});
    commit();
    EXPECT_EQ(only(recorder->log, {"didEndDisplaying"}),
              (Log{"didEndDisplaying(0,0)", "didEndDisplaying(0,1)", "didEndDisplaying(0,2)", "didEndDisplaying(0,3)",
                   "didEndDisplaying(0,4)"}));
    EXPECT_EQ(only(recorder->log, {"cell"}),
              (Log{"cell(0,10)", "cell(0,11)", "cell(0,12)", "cell(0,13)", "cell(0,14)"}));
    // The five cells that left serve the five rows that came in, so the count of made cells stays
    // at the ten of the first layout.
    EXPECT_EQ(CountingCell::made, 10);
    EXPECT_EQ(CountingCell::reused, 5);
    // A row that is off screen has no cell: the table answers null and does not make one.
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)), nullptr);
    // The row comes first in this call: (12, 0) is row 12 of section 0, which the log would write
    // as (0,12).
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(12, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(table->indexPathForCell(cell), NSIndexPath::indexPathForRowInSection(12, 0));
    EXPECT_EQ(cell->frame(), CGRectMake(0, 12 * 44, 375, 44));

    // Scrolling through everything never makes more cells than fit on screen plus one.
    for (int y = 0; y <= 100 * 44 - 440; y += 37) {
        // Steps of 37 do not line up with rows of 44, so both edges can cut through a row. At
        // offset 37 the view reaches down to 477 and shows rows 0 to 10, eleven cells in all.
        table->setContentOffset({0, CGFloat(y)});
        commit();
    }
    EXPECT_LE(CountingCell::made, 11);
    // Each cell made is either on screen or in the queue, so none is lost or counted twice.
    EXPECT_EQ(table->visibleCells().size() + table->queuedCellCount(), std::size_t(CountingCell::made));
}

TEST_F(TableViewTest, AReloadWithFewerRowsShowsTheirEndNotEmptySpace) {
    connect();
    commit();
    // The largest offset for 100 rows, 4400 - 440 = 3960, lies far below the end of the shorter
    // list that follows.
    table->setContentOffset({0, 100 * 44 - 440});
    commit();
    recorder->rows = {12};
    table->reloadData();
    commit();
    // Twelve rows are 528 points high, so the offset is pulled back to 528 - 440 = 88.
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, 12 * 44 - 440));
    ASSERT_FALSE(table->indexPathsForVisibleRows().empty());
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), NSIndexPath::indexPathForRowInSection(11, 0));
    recorder->rows = {3};
    table->reloadData();
    commit();
    // Three rows make 132 points, less than the view. The offset stops at 0 rather than going
    // negative.
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 3u);
}

TEST_F(TableViewTest, ProgrammaticSelectionCallsNoDelegate) {
    connect();
    commit();
    recorder->log.clear();
    const auto row = NSIndexPath::indexPathForRowInSection(50, 0);
    table->selectRowAtIndexPath(row, false, UITableViewScrollPositionMiddle);
    commit();
    // Scrolling to the row does display and end cells. Equal counts mean that those are the sole
    // should, did and will calls, with none about highlighting or selecting.
    EXPECT_EQ(only(recorder->log, {"should", "did", "will"}).size(),
              only(recorder->log, {"willDisplay", "didEndDisplaying"}).size());
    EXPECT_EQ(table->indexPathForSelectedRow(), row);
    ASSERT_NE(table->cellForRowAtIndexPath(row), nullptr);
    EXPECT_TRUE(table->cellForRowAtIndexPath(row)->isSelected());
    // Middle: the row's centre at the centre of the table.
    EXPECT_EQ(table->contentOffset().y, 50 * 44 + 22 - 220);

    recorder->log.clear();
    table->deselectRowAtIndexPath(row, false);
    // Selecting no row is a way to clear the selection, and like the other calls made from code it
    // tells the delegate nothing.
    table->selectRowAtIndexPath(std::nullopt, false, UITableViewScrollPositionNone);
    EXPECT_TRUE(recorder->log.empty());
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(table->cellForRowAtIndexPath(row)->isSelected());
}

// A reloaded list starts unselected, as UIKit's does: a row index of the old content says
// nothing about the new one; selection made after the reload stays.
TEST_F(TableViewTest, ReloadingClearsTheSelection) {
    connect();
    commit();
    const auto first = NSIndexPath::indexPathForRowInSection(0, 0);
    table->selectRowAtIndexPath(first, false, UITableViewScrollPositionNone);
    commit();
    ASSERT_TRUE(table->cellForRowAtIndexPath(first)->isSelected());
    recorder->log.clear();
    table->reloadData();
    // The selection is gone as soon as reloadData returns, before the commit has asked for any new
    // data.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    commit();
    // The row comes back at the same index path, so this also catches a reused cell that kept its
    // selected look.
    EXPECT_FALSE(table->cellForRowAtIndexPath(first)->isSelected());
    EXPECT_TRUE(only(recorder->log, {"didDeselect", "didSelect"}).empty()) << "no delegate hears it";
    table->selectRowAtIndexPath(first, false, UITableViewScrollPositionNone);
    commit();
    EXPECT_EQ(table->indexPathForSelectedRow(), first);
    EXPECT_TRUE(table->cellForRowAtIndexPath(first)->isSelected());
}

TEST_F(TableViewTest, ATapHighlightsThenSelectsAndDeselectsThePreviousRow) {
    connect();
    commit();
    recorder->log.clear();
    // A touch at y 98 falls in row 2, which spans 88 to 132.
    auto f = fingers.down({100, 44 * 2 + 10});
    EXPECT_TRUE(recorder->log.empty());  // the highlight waits
    advance(0.2);
    EXPECT_EQ(recorder->log, (Log{"shouldHighlight(0,2)", "didHighlight(0,2)"}));
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0))->isHighlighted());
    fingers.up(f);
    // Lifting the finger ends the highlight before the selection is asked about, and didSelect
    // closes the sequence.
    EXPECT_EQ(recorder->log, (Log{"shouldHighlight(0,2)", "didHighlight(0,2)", "didUnhighlight(0,2)", "willSelect(0,2)",
                                  "didSelect(0,2)"}));
    // The cell is kept in a variable because the end of the test checks that this same cell loses
    // its selection to row 5.
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0));
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());

    recorder->log.clear();
    advance(1);
    fingers.tap({100, 44 * 5 + 10});  // a quick tap highlights at the lift
    // The previous row is let go between willSelect and didSelect, so a delegate hears of the
    // deselection before the new selection.
    EXPECT_EQ(recorder->log, (Log{"shouldHighlight(0,5)", "didHighlight(0,5)", "didUnhighlight(0,5)", "willSelect(0,5)",
                                  "didDeselect(0,2)", "didSelect(0,5)"}));
    EXPECT_FALSE(cell->isSelected());
}

TEST_F(TableViewTest, ADragCancelsTheSelection) {
    connect();
    commit();
    recorder->log.clear();
    // At y 300 the finger is on row 6, and the wait that follows is long enough for it to
    // highlight.
    auto f = fingers.down({100, 300});
    advance(0.2);
    fingers.move(f, {100, 200});
    advance(0.2);
    fingers.up(f);
    // The scroll takes the touch over: the highlight is withdrawn, and neither willSelect nor
    // didSelect follows the lift.
    EXPECT_EQ(only(recorder->log, {"should", "didHighlight", "didUnhighlight", "willSelect", "didSelect"}),
              (Log{"shouldHighlight(0,6)", "didHighlight(0,6)", "didUnhighlight(0,6)"}));
    // The finger moved up 100 points and rested before it was lifted, so the offset is just those
    // 100.
    EXPECT_EQ(table->contentOffset().y, 100);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, EstimatedHeightsAskRealHeightsOnlyForRowsAboutToShow) {
    recorder->estimate = 100;
    connect();
    commit();
    Log heights = only(recorder->log, {"height"});
    Log expected;
    // At the estimate of 100 five rows would fill the 440 points, but at their real 44 it takes
    // ten. Measuring goes on until the view is full, and no further.
    for (int r = 0; r < 10; ++r) expected.push_back("height(0," + std::to_string(r) + ")");
    EXPECT_EQ(heights, expected);
    // Ten measured rows give 440 and ninety estimated ones 9000, so the content is 9440 high for
    // now.
    EXPECT_EQ(table->contentSize().height, 10 * 44 + 90 * 100);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(10, 0)), CGRectMake(0, 440, 375, 100));

    recorder->log.clear();
    table->setContentOffset({0, 440});
    commit();
    // Rows 0 to 9 keep the heights they were given and are not asked again; the first question is
    // about the first row without a real height.
    EXPECT_EQ(only(recorder->log, {"height"}).front(), "height(0,10)");
    // Row 11 lay at 540 while row 10 held its estimate of 100. Measured at 44, row 10 pulls it up
    // to 484.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(11, 0)).origin.y, 11 * 44);
}

TEST_F(TableViewTest, SelfSizingRowsTakeTheirCellsFittingHeight) {
    // This answer tells the table to take the height from the cell, whose sizeThatFits returns the
    // recorder's fitted value.
    recorder->rowHeight = UITableViewAutomaticDimension;
    recorder->estimate = 50;
    // Heights repeat as 30, 40, 50. None of the first two equals the estimate of 50, so an
    // unmeasured row among them would show.
    recorder->fitted = [](const NSIndexPath& ip) { return CGFloat(30 + 10 * (ip.row() % 3)); };
    connect();
    commit();
    const CGFloat line = 1 / UIScreen::mainScreen()->scale();
    for (NSInteger r = 0; r < 3; ++r) {
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(r, 0)).size.height, 30 + 10 * r)
            << "row " << r;
    }
    (void)line;
    // Rows not yet shown keep their estimate.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(90, 0)).size.height, 50);
    // The measured cell is the one shown: each visible row asked for one cell only.
    const Log cells = only(recorder->log, {"cell"});
    // The set drops repeats, so equal sizes mean that no row was asked for a second cell after the
    // measuring.
    EXPECT_EQ(std::set<std::string>(cells.begin(), cells.end()).size(), cells.size());
}

// A data source that deletes its last row from inside a callback the table makes while laying
// out (a cell or header that finds its data gone): the update lands in the middle of the layout.
class RowDroppingRecorder : public Recorder {
public:
    enum Where { InCell, InHeader };
    Where where = InCell;
    bool dropped = false;
    // Shrinks the data first and tells the table second, because the update compares the table's
    // counts with the source's. From 10 rows the count becomes 9, which is also the index of the
    // old last row.
    void dropOnce(const UITableViewRef& tv) {
        if (dropped) return;
        // Set before the table is told: the delete can make the table call back into this object,
        // and a second drop must not start inside the first.
        dropped = true;
        rows = {rows[0] - 1};
        tv->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(rows[0], 0)}, UITableViewRowAnimationNone);
    }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tv, const NSIndexPath& ip) override {
        // The drop comes before the answer, so the cell returned here belongs to a layout that
        // began with one row more.
        if (where == InCell) dropOnce(tv);
        return Recorder::tableViewCellForRowAtIndexPath(tv, ip);
    }
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tv, NSInteger s) override {
        if (where == InHeader) dropOnce(tv);
        return Recorder::tableViewViewForHeaderInSection(tv, s);
    }
};

TEST_F(TableViewTest, AnUpdateFromInsideALayoutCallbackLeavesAConsistentTable) {
    struct Case {
        const char* name;
        RowDroppingRecorder::Where where;
    };
    for (const Case& c : {Case{"cell of a self-sizing row", RowDroppingRecorder::InCell},
                          Case{"section header", RowDroppingRecorder::InHeader}}) {
        SCOPED_TRACE(c.name);
        auto dropping = alloc<RowDroppingRecorder>();
        dropping->where = c.where;
        dropping->rows = {10};
        dropping->rowHeight = UITableViewAutomaticDimension;
        dropping->estimate = 50;
        // A title gives the section a header, which is what the header case needs and what the
        // last check looks for.
        dropping->headerTitles = {std::string("Rows")};
        dropping->fitted = [](const NSIndexPath& ip) { return CGFloat(30 + 10 * (ip.row() % 3)); };
        recorder = dropping;
        connect();
        commit();
        EXPECT_TRUE(dropping->dropped);
        // The drop happens inside the first commit; this one runs whatever layout the update left
        // pending, so the checks see the settled table.
        commit();
        EXPECT_TRUE(problems.empty());
        EXPECT_EQ(table->numberOfRowsInSection(0), 9);
        for (NSInteger r = 0; r < 9; ++r) {
            EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(r, 0)).size.height,
                      30 + 10 * (r % 3))
                << "row " << r;
        }
        // Nine rows are three rounds of 30 + 40 + 50, or 360 points. With the 22 of the header
        // they fit into 440, so every remaining row has a cell.
        EXPECT_EQ(table->visibleCells().size(), 9u);
        EXPECT_NE(table->headerViewForSection(0), nullptr);
    }
}

// A delegate that deletes the last row while the table asks it for a height or an estimate in
// the middle of an update: the sections the update was filling are replaced under it.
class HeightDroppingRecorder : public Recorder {
public:
    // Off until the test wants the drop, so that an earlier load can finish undisturbed.
    bool armed = false;
    bool inEstimate = false;
    bool dropped = false;
    void dropOnce(const UITableViewRef& tv) {
        // Later questions pass straight through. The nested delete may itself ask for heights, and
        // it has to get plain answers.
        if (!armed || dropped) return;
        dropped = true;
        rows = {rows[0] - 1};
        tv->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(rows[0], 0)}, UITableViewRowAnimationNone);
    }
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tv, const NSIndexPath& ip) override {
        // One of the two callbacks does the dropping, chosen by inEstimate; the other just
        // answers, so each case tests one path.
        if (!inEstimate) dropOnce(tv);
        return Recorder::tableViewHeightForRowAtIndexPath(tv, ip);
    }
    std::optional<CGFloat> tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef& tv,
                                                                     const NSIndexPath& ip) override {
        if (inEstimate) dropOnce(tv);
        return Recorder::tableViewEstimatedHeightForRowAtIndexPath(tv, ip);
    }
};

TEST_F(TableViewTest, AnUpdateFromInsideAHeightCallbackOfAnUpdateLeavesAConsistentTable) {
    struct Case {
        const char* name;
        bool inEstimate;
    };
    for (const Case& c : {Case{"height", false}, Case{"estimate", true}}) {
        SCOPED_TRACE(c.name);
        auto dropping = alloc<HeightDroppingRecorder>();
        dropping->rows = {5};
        dropping->inEstimate = c.inEstimate;
        // The estimate of 60 differs from the real 44, so a row left with its estimate would fail
        // the frame check below.
        if (c.inEstimate) dropping->estimate = 60;
        recorder = dropping;
        connect();
        table->reloadData();
        commit();
        // Three rows come in at the top; asking the first of them drops the last row.
        dropping->armed = true;
        // The source already has its 5 + 3 rows when the insert is announced. The nested delete
        // takes one away, which leaves 7.
        dropping->rows = {8};
        table->insertRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(0, 0),
                                       NSIndexPath::indexPathForRowInSection(1, 0),
                                       NSIndexPath::indexPathForRowInSection(2, 0)},
                                      UITableViewRowAnimationNone);
        // True before any commit: an update outside a batch asks for heights at once, from inside
        // the insert call.
        EXPECT_TRUE(dropping->dropped);
        commit();
        EXPECT_TRUE(problems.empty());
        ASSERT_EQ(table->numberOfRowsInSection(0), 7);
        for (NSInteger r = 0; r < 7; ++r) {
            // Checks position as well as height: a row measured under the wrong index, or counted
            // twice, would shift the ones after it.
            EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(r, 0)),
                      CGRectMake(0, 44 * r, 375, 44))
                << "row " << r;
        }
        EXPECT_EQ(table->visibleCells().size(), 7u);
        EXPECT_EQ(table->contentSize().height, 7 * 44);
    }
}

TEST_F(TableViewTest, AnUpdateFromInsideAHeightCallbackOfAReloadLeavesAConsistentTable) {
    for (bool inEstimate : {false, true}) {
        SCOPED_TRACE(inEstimate ? "estimate" : "height");
        auto dropping = alloc<HeightDroppingRecorder>();
        dropping->rows = {8};
        dropping->inEstimate = inEstimate;
        if (inEstimate) dropping->estimate = 60;
        // Here the recorder is armed before its first load, so the drop falls into the reload
        // itself and not into a later update.
        dropping->armed = true;  // asking the first row of the reload drops the last row
        recorder = dropping;
        connect();
        table->reloadData();
        commit();
        EXPECT_TRUE(dropping->dropped);
        EXPECT_TRUE(problems.empty());
        ASSERT_EQ(table->numberOfRowsInSection(0), 7);
        for (NSInteger r = 0; r < 7; ++r) {
            EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(r, 0)),
                      CGRectMake(0, 44 * r, 375, 44))
                << "row " << r;
        }
        // The content height has to follow the drop too: seven rows, with nothing left over from
        // the eighth.
        EXPECT_EQ(table->contentSize().height, 7 * 44);
    }
}

// Header, footer and estimated heights that are no finite number count as 0, as row heights do:
// the content stays measurable and scrollable.
class SectionHeightRecorder : public Recorder {
public:
    std::optional<CGFloat> header, footer;
    // Replaces the logging answer of the base class by a plain value; the same goes for the
    // footer.
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) override {
        return header;
    }
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef&, NSInteger) override {
        return footer;
    }
};

TEST_F(TableViewTest, HeightsThatAreNoFiniteNumberCountAsZero) {
    const CGFloat inf = std::numeric_limits<CGFloat>::infinity();
    struct Case {
        const char* name;
        std::optional<CGFloat> header, footer, estimate;
        CGFloat estimatedRowHeight;
    };
    // Each case makes one source of height infinite and leaves the others empty or 0, so a failure
    // points at that source.
    for (const Case& c : {Case{"header", inf, std::nullopt, std::nullopt, 0},
                          Case{"footer", std::nullopt, inf, std::nullopt, 0},
                          Case{"estimate answer", std::nullopt, std::nullopt, inf, 0},
                          Case{"estimated row height", std::nullopt, std::nullopt, std::nullopt, inf}}) {
        SCOPED_TRACE(c.name);
        auto odd = alloc<SectionHeightRecorder>();
        odd->rows = {100};
        odd->header = c.header;
        odd->footer = c.footer;
        odd->estimate = c.estimate;
        recorder = odd;
        // Set for every case, also to 0, because the loop reuses one table and the value would
        // otherwise carry over.
        table->setEstimatedRowHeight(c.estimatedRowHeight);
        connect();
        commit();
        EXPECT_EQ(table->contentSize().height, 100 * 44);
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(99, 0)).origin.y, 99 * 44);
        // 2000 is within the largest offset, 4400 - 440 = 3960. It stays put only if the content
        // height is finite and right.
        table->setContentOffset({0, 2000});
        commit();
        EXPECT_EQ(table->contentOffset().y, 2000);
        table->setContentOffset({0, 0});
    }
}

TEST_F(TableViewTest, BatchUpdatesKeepCellsWithTheirRowsAndAskOnlyForNewRows) {
    recorder->rows = {10};
    connect();
    commit();
    auto cellOfRow3 = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(3, 0));
    table->selectRowAtIndexPath(NSIndexPath::indexPathForRowInSection(5, 0), false, UITableViewScrollPositionNone);
    recorder->log.clear();

    table->beginUpdates();
    // The count stays at 10 because one row goes and one comes.
    recorder->rows = {10};
    // Deletions name rows as they were before the batch and insertions as they are after it. Old
    // row 1 goes and a new row 0 arrives, so old row 0 becomes 1 while rows from 2 on keep their
    // numbers.
    table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(1, 0)}, UITableViewRowAnimationFade);
    table->insertRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(0, 0)}, UITableViewRowAnimationAutomatic);
    EXPECT_TRUE(recorder->log.empty());  // nothing until the end
    table->endUpdates();
    // One check of the counts and one height, that of the new row; the rows that stayed keep their
    // heights.
    EXPECT_EQ(only(recorder->log, {"sections", "rows", "height"}), (Log{"sections", "rows(0)", "height(0,0)"}));
    // The row that left is named by its old index, since it has none in the new content.
    EXPECT_EQ(only(recorder->log, {"didEndDisplaying"}), Log{"didEndDisplaying(0,1)"});
    commit();
    // Row 3 is still row 3 (one deleted above it, one inserted above it); the selection moved with row 5.
    EXPECT_EQ(table->indexPathForCell(cellOfRow3), NSIndexPath::indexPathForRowInSection(3, 0));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::indexPathForRowInSection(5, 0));
    // Rows that stayed keep their cells through the update, so only the inserted row needs one.
    EXPECT_EQ(only(recorder->log, {"cell"}), Log{"cell(0,0)"});

    recorder->log.clear();
    table->beginUpdates();
    table->endUpdates();  // empty: heights asked again
    EXPECT_EQ(only(recorder->log, {"height"}).size(), 10u);
    EXPECT_TRUE(problems.empty());
}

TEST_F(TableViewTest, AnUpdateTheCountsDoNotMatchIsLoggedAndReloads) {
    recorder->rows = {10};
    connect();
    commit();
    recorder->rows = {10};  // the data source forgot to remove the row
    recorder->log.clear();
    kelotest::ExpectProblem invalid("Invalid table update");
    // Ten rows less one should give nine, but the source still answers ten. The table reports this
    // and falls back to a full reload.
    table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(2, 0)}, UITableViewRowAnimationFade);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Invalid table update"), std::string::npos);
    commit();
    EXPECT_EQ(only(recorder->log, {"sections"}), (Log{"sections", "sections"}));  // checked, then reloaded
    EXPECT_EQ(table->numberOfRowsInSection(0), 10);
}

TEST_F(TableViewTest, SectionsInsertedAndDeleted) {
    recorder->rows = {2, 3, 4};
    connect();
    commit();
    // Old section 0 with its 2 rows goes, and a section of 5 rows arrives at index 1 of the new
    // order, between the old sections of 3 and 4.
    recorder->rows = {3, 5, 4};
    table->beginUpdates();
    table->deleteSections({0}, UITableViewRowAnimationFade);
    table->insertSections({1}, UITableViewRowAnimationFade);
    table->endUpdates();
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 5);
    // Section 2 starts below the 3 and 5 rows before it, at 352 points.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 2)).origin.y, (3 + 5) * 44);
}

TEST_F(TableViewTest, SwipeToDeleteNeedsTheCommitCapability) {
    connect();
    commit();
    struct Case {
        const char* name;
        bool commits;
        std::optional<bool> canEdit;
        bool shows;
    };
    const Case cases[] = {
        {"no commit capability", false, std::nullopt, false},
        {"capability, row editable by default", true, std::nullopt, true},
        {"capability, row refused", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->commits = c.commits;
        recorder->canEdit = c.canEdit;
        recorder->log.clear();
        // The drag starts at y 110, in row 2, and goes 100 points left but just 2 down, so it
        // reads as a sideways swipe and not as a scroll.
        fingers.drag({300, 110}, {200, 112}, 4);
        EXPECT_EQ(table->rowShowingDeleteConfirmation().has_value(), c.shows);
        EXPECT_TRUE(only(recorder->log, {"didSelect"}).empty());
        if (c.shows) {
            auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0));
            ASSERT_TRUE(cell->showingDeleteConfirmation());
            // No title was given, so the button falls back to this one.
            EXPECT_EQ(platform::deleteConfirmationTitle(*cell->deleteConfirmationButton()), "Delete");
            // Lays the button out; its frame is needed below to know where to tap.
            commit();
            // A null target converts to window coordinates, the ones the tap below uses.
            const CGRect button = cell->deleteConfirmationButton()->convertRectToView(
                cell->deleteConfirmationButton()->bounds(), nullptr);
            advance(1);
            fingers.tap({CGRectGetMidX(button), CGRectGetMidY(button)});
            // Editing begins with the swipe and ends after the commit. The recorder removes no
            // row, so the table itself has to put the button away.
            EXPECT_EQ(only(recorder->log, {"willBeginEditing", "commit", "didEndEditing"}),
                      (Log{"willBeginEditing(0,2)", "commitDelete(0,2)", "didEndEditing(0,2)"}));
            EXPECT_FALSE(table->rowShowingDeleteConfirmation());
        }
        advance(1);
    }
}

TEST_F(TableViewTest, ATapElsewhereHidesTheDeleteButtonWithoutSelecting) {
    recorder->commits = true;
    recorder->deleteTitle = "删除";
    connect();
    commit();
    fingers.drag({300, 110}, {200, 112}, 4);
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0));
    EXPECT_EQ(platform::deleteConfirmationTitle(*cell->deleteConfirmationButton()), "删除");
    recorder->log.clear();
    advance(1);
    // The tap lands on row 6, away from the swiped row 2.
    fingers.tap({100, 300});
    EXPECT_FALSE(table->rowShowingDeleteConfirmation());
    // The whole log is one entry: the tap is used up by closing the button, so row 6 is not even
    // asked about highlighting.
    EXPECT_EQ(recorder->log, Log{"didEndEditing(0,2)"});
}

// A list that reloads while a row shows "删除" (its page's deferred refresh) ends the swipe on
// every cell, also on the one that comes back for the same row; the next swipe's "删除" commits.
TEST_F(TableViewTest, AReloadPutsTheDeleteButtonAwayAndTheNextSwipeCommits) {
    recorder->commits = true;
    recorder->deleteTitle = "删除";
    connect();
    commit();
    const NSIndexPath row = NSIndexPath::indexPathForRowInSection(2, 0);
    fingers.drag({300, 110}, {200, 112}, 4);
    // This cell is held across the reload, because it must lose its button wherever it ends up,
    // shown again or waiting in the queue.
    auto swiped = table->cellForRowAtIndexPath(row);
    ASSERT_TRUE(swiped->showingDeleteConfirmation());
    recorder->log.clear();
    table->reloadData();
    commit();
    EXPECT_FALSE(table->rowShowingDeleteConfirmation());
    EXPECT_FALSE(swiped->showingDeleteConfirmation());
    EXPECT_EQ(only(recorder->log, {"didEndEditing"}), Log{"didEndEditing(0,2)"});
    // Covers a button that came back on a cell reused for some other row.
    for (const auto& cell : table->visibleCells()) EXPECT_FALSE(cell->showingDeleteConfirmation());

    advance(1);
    fingers.drag({300, 110}, {200, 112}, 4);
    auto cell = table->cellForRowAtIndexPath(row);
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    EXPECT_EQ(platform::deleteConfirmationTitle(*cell->deleteConfirmationButton()), "删除");
    commit();
    const CGRect button = cell->deleteConfirmationButton()->convertRectToView(cell->deleteConfirmationButton()->bounds(), nullptr);
    recorder->log.clear();
    advance(1);
    fingers.tap({CGRectGetMidX(button), CGRectGetMidY(button)});
    // The tap reaches the button and not the row beneath it, so there is a commit and no
    // selection.
    EXPECT_EQ(only(recorder->log, {"commit", "didSelect"}), Log{"commitDelete(0,2)"});
    EXPECT_FALSE(table->rowShowingDeleteConfirmation());
}

TEST_F(TableViewTest, HeadersTitlesAndTheTableHeaderViewTakeTheirPlace) {
    recorder->rows = {3, 30};
    recorder->headerTitles = {"A", "B"};
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(10, 10, 100, 60));
    table->setTableHeaderView(header);
    connect();
    commit();
    // The table moves the view to its origin and stretches it to its own width; of the frame it
    // came with, only the height of 60 remains.
    EXPECT_EQ(header->frame(), CGRectMake(0, 0, 375, 60));
    // Header views are asked before the cells, and only for the sections in view.
    EXPECT_EQ(only(recorder->log, {"headerView", "cell(0,0)"}), (Log{"headerView(0)", "headerView(1)", "cell(0,0)"}));
    EXPECT_EQ(table->rectForHeaderInSection(0), CGRectMake(0, 60, 375, 22));
    // The table header, a section header, three rows and the second section header add up to 60 +
    // 22 + 132 + 22 = 236.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 1)).origin.y,
              60 + 22 + 3 * 44 + 22);
    ASSERT_NE(table->headerViewForSection(0), nullptr);
    EXPECT_EQ(table->headerViewForSection(0)->accessibilityLabel(), "A");

    // A plain table keeps the top section's header pinned.
    table->setContentOffset({0, 500});
    commit();
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    // Section 1 begins at 214, so at offset 500 its header would have scrolled away. It is held at
    // the top edge of the view instead.
    EXPECT_EQ(table->headerViewForSection(1)->frame().origin.y, 500);
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
}

TEST_F(TableViewTest, ScrollToRowPositions) {
    connect();
    commit();
    const auto row = NSIndexPath::indexPathForRowInSection(40, 0);
    struct Case {
        UITableViewScrollPosition position;
        CGFloat offset;
    };
    // Row 40 spans 1760 to 1804. Top puts the offset at 1760, bottom at 1804 - 440 = 1364, and
    // middle at 1782 - 220 = 1562.
    const Case cases[] = {
        {UITableViewScrollPositionTop, 40 * 44},
        {UITableViewScrollPositionBottom, 41 * 44 - 440},
        {UITableViewScrollPositionMiddle, 40 * 44 + 22 - 220},
    };
    for (const Case& c : cases) {
        // Going back to the start makes each case a real scroll, not a small move from where the
        // last one ended.
        table->setContentOffset({0, 0});
        table->scrollToRowAtIndexPath(row, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset) << c.position;
    }
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(99, 0), UITableViewScrollPositionTop, false);
    // Row 99 starts at 4356, but the content ends at 4400, so the offset cannot pass 3960.
    EXPECT_EQ(table->contentOffset().y, 100 * 44 - 440);  // clamped to the end
    kelotest::ExpectProblem missing("Cannot scroll to the missing row at section 0, row 500");
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(500, 0), UITableViewScrollPositionTop, false);
    EXPECT_EQ(problems.size(), 1u);
}

// Rows whose real height is above and below the estimate the table holds for them.
struct EstimateCase {
    const char* name;
    CGFloat real;
    CGFloat estimate;
};
// Measuring makes the content grow in the first case and shrink in the second, so a mistake in
// correcting the offset shows in either direction.
constexpr EstimateCase kEstimateCases[] = {{"taller than estimated", 150, 44}, {"lower than estimated", 30, 100}};

// Over rows that hold estimates, a scroll to a row rests where asked: the rows it brings into
// view are measured first, whether their real heights are above or below the estimate.
TEST_F(TableViewTest, ScrollToRowOverEstimatedRowsRestsWhereAsked) {
    for (const EstimateCase& h : kEstimateCases) {
        for (const auto position : {UITableViewScrollPositionTop, UITableViewScrollPositionBottom, UITableViewScrollPositionMiddle}) {
            SCOPED_TRACE(std::string(h.name) + ", position " + std::to_string(position));
            recorder = alloc<Recorder>();
            recorder->rowHeight = h.real;
            recorder->estimate = h.estimate;
            connect();
            // Makes the table drop the heights it measured in the previous round, so rows start
            // from their estimates again.
            table->reloadData();
            table->setContentOffset({0, 0});
            commit();
            for (const NSInteger target : {NSInteger(60), NSInteger(99)}) {
                const auto row = NSIndexPath::indexPathForRowInSection(target, 0);
                table->scrollToRowAtIndexPath(row, position, false);
                commit();
                const CGRect rect = table->rectForRowAtIndexPath(row);
                EXPECT_EQ(rect.size.height, h.real) << "row " << target;
                const CGFloat y = table->contentOffset().y;
                // Nothing lies below the last row, so for it all three positions come to the same
                // resting place.
                if (target == 99 || position == UITableViewScrollPositionBottom) {
                    // The last row, or any row asked at the bottom, ends at the view's bottom.
                    EXPECT_EQ(CGRectGetMaxY(rect), y + 440) << "row " << target;
                } else if (position == UITableViewScrollPositionTop) {
                    EXPECT_EQ(rect.origin.y, y) << "row " << target;
                } else {
                    EXPECT_EQ(CGRectGetMidY(rect), y + 220) << "row " << target;
                }
                const auto shown = table->indexPathsForVisibleRows();
                EXPECT_NE(std::find(shown.begin(), shown.end(), row), shown.end()) << "row " << target;
            }
        }
    }
}

// Scrolling up over rows that hold estimates: a row coming in at the top takes its real height
// without moving the rows already on screen (the offset moves instead), up to the first row.
TEST_F(TableViewTest, RowsScrolledIntoViewAboveKeepTheRowsOnScreenInPlace) {
    for (const EstimateCase& h : kEstimateCases) {
        SCOPED_TRACE(h.name);
        recorder = alloc<Recorder>();
        recorder->rowHeight = h.real;
        recorder->estimate = h.estimate;
        connect();
        table->reloadData();
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(99, 0), UITableViewScrollPositionBottom, false);
        commit();
        // Bounded: every step moves 30 points up over content of at most 100 real rows.
        for (int step = 0; step < 1000 && table->contentOffset().y > 0; ++step) {
            const NSIndexPath watched = table->indexPathsForVisibleRows().back();
            const CGFloat y = table->contentOffset().y;
            // The distance of the row from the top of the view, which is what a user sees; its
            // position in the content may change as rows above are measured.
            const CGFloat before = table->rectForRowAtIndexPath(watched).origin.y - y;
            table->setContentOffset({0, std::max<CGFloat>(0, y - 30)});
            commit();
            // At the very top the offset may have been held at 0, so the row need not have moved
            // by the full step.
            if (table->contentOffset().y == 0) break;
            // The row moves down by exactly the distance scrolled. If a row coming in above grows
            // from 44 to 150, both its position and the offset grow by 106, and the difference
            // stays right.
            EXPECT_EQ(table->rectForRowAtIndexPath(watched).origin.y - table->contentOffset().y, before + std::min<CGFloat>(30, y))
                << "row " << watched.row() << " at step " << step;
        }
        EXPECT_EQ(table->contentOffset().y, 0);
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)), CGRectMake(0, 0, 375, h.real));
        // The next row starting at exactly one real height shows that nothing of the estimates
        // remains at the top.
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0)).origin.y, h.real);
    }
}

TEST_F(TableViewTest, AnIndexTitleScrollsItsSectionToTheTop) {
    recorder->rows = {10, 10, 10};
    recorder->headerTitles = {"A", "B", "C"};
    recorder->indexTitles = {"A", "B", "C"};
    connect();
    commit();
    EXPECT_EQ(table->sectionIndexTitles(), (std::vector<std::string>{"A", "B", "C"}));
    // The bar spans the table's height at its right edge: the middle third is "B".
    fingers.tap({370, 220});
    // Section 0 takes 22 + 440 points, so section 1 starts at 462, header included.
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(1).origin.y);
}

TEST_F(TableViewTest, RegisteredCellsAreMadeByDequeue) {
    connect();
    table->registerClassForCellReuseIdentifier<CountingCell>("registered");
    // Asking with an index path makes a cell from the registered class when the queue has none;
    // the recorder is not involved.
    auto cell = table->dequeueReusableCellWithIdentifier("registered", NSIndexPath::indexPathForRowInSection(0, 0));
    ASSERT_TRUE(std::dynamic_pointer_cast<CountingCell>(cell));
    EXPECT_EQ(cell->reuseIdentifier(), "registered");
    // The cell comes back already in the row's size, before any layout has run.
    EXPECT_EQ(cell->frame().size, CGSizeMake(375, 44));
    // Without an index path, an unknown identifier just gives null and no problem is reported.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("unknown"), nullptr);
    EXPECT_TRUE(problems.empty());
    kelotest::ExpectProblem unregistered("No class or nib is registered for the cell identifier \"unknown\"");
    // With an index path the same identifier is reported, yet a cell still comes back, so a data
    // source that returns it has something to show.
    auto fallback = table->dequeueReusableCellWithIdentifier("unknown", NSIndexPath::indexPathForRowInSection(0, 0));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(problems.size(), 1u);
}

}  // namespace
