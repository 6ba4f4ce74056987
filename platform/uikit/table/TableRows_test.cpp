// The table's row model on its own: which heights are asked and in what order, where rows
// and sections land, which rows meet a range, what an update keeps, and a change of the rows
// from inside a question.

#include "platform/uikit/table/TableRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/uikit/scroll/ListUpdates.h"

namespace {

using platform::TableRows;
using TableRowState = TableRows::HeightState;

// Takes the section first, as the names read, and swaps the two for the index path's own
// row-then-section order.
NSIndexPath tableRowAt(NSInteger section, NSInteger row) { return NSIndexPath::indexPathForRowInSection(row, section); }

// Row 1 of section 0 becomes "0.1". The same text keys the answer maps and ends each recorded row
// question, so a test can name a question exactly.
std::string tableRowName(const NSIndexPath& ip) { return std::to_string(ip.section()) + "." + std::to_string(ip.row()); }

// TableRowAnswers from tables keyed by "section.row"; records every question in order.
class TableRowAnswers : public TableRows::HeightSource {
public:
    // A row missing here has no estimate, which sends the model on to ask its height.
    std::map<std::string, CGFloat> estimates;
    std::map<std::string, CGFloat> heights;  // missing: 10
    std::map<std::string, CGFloat> resolved;  // missing: the height
    std::vector<std::string> automatic;       // rows whose cell sizes them
    // Each entry is the kind of question and its target, such as "estimate 0.1" or "look 0", so
    // one list shows both which questions came and in what order.
    std::vector<std::string> asked;
    // Runs once, inside the question it names ("height 0.1", "look 0"...).
    std::string interruptAt;
    // Typically changes the rows from inside the callback. It is used up by its one run, so a test
    // sets it again for another interruption.
    std::function<void()> interrupt;

    std::optional<CGFloat> estimatedHeightForRow(const NSIndexPath& ip) override {
        note("estimate " + tableRowName(ip));
        auto it = estimates.find(tableRowName(ip));
        return it == estimates.end() ? std::nullopt : std::optional<CGFloat>(it->second);
    }
    // For a row listed in automatic the number returned does not matter: the model stands the row
    // at its default height until the cell is measured.
    CGFloat heightForRow(const NSIndexPath& ip, bool& isAutomatic) override {
        note("height " + tableRowName(ip));
        isAutomatic = std::find(automatic.begin(), automatic.end(), tableRowName(ip)) != automatic.end();
        auto it = heights.find(tableRowName(ip));
        return it == heights.end() ? 10 : it->second;
    }
    // Falls back from resolved to heights to 10, so a test lists a real height only where it
    // should differ from the first answer.
    CGFloat resolvedHeightForRow(const NSIndexPath& ip, bool& isAutomatic) override {
        note("resolve " + tableRowName(ip));
        isAutomatic = std::find(automatic.begin(), automatic.end(), tableRowName(ip)) != automatic.end();
        if (auto it = resolved.find(tableRowName(ip)); it != resolved.end()) return it->second;
        auto it = heights.find(tableRowName(ip));
        return it == heights.end() ? 10 : it->second;
    }
    // Gives every section a header of 5 and a footer of 3, so a section is 8 taller than its rows.
    // The positions expected in the tests below count on these numbers.
    TableRows::SectionLook lookOfSection(NSInteger section) override {
        note("look " + std::to_string(section));
        return {5, 3, "header " + std::to_string(section), std::nullopt};
    }

private:
    void note(const std::string& question) {
        asked.push_back(question);
        if (question == interruptAt && interrupt) {
            // The function is taken out and the member cleared before it runs, because the change
            // asks heights itself and may reach the very question that is being interrupted. With
            // the member still set, that nested question would run the change again.
            auto run = std::move(interrupt);
            interrupt = nullptr;
            run();
        }
    }
};

// Reads the heights whatever the state, so a new row that was not asked yet shows up as 0.
std::vector<CGFloat> tableRowHeights(const TableRows& rows, NSInteger section) {
    std::vector<CGFloat> out;
    for (const auto& r : rows.section(section).rows) out.push_back(r.height);
    return out;
}

std::vector<TableRowState> tableRowStates(const TableRows& rows, NSInteger section) {
    std::vector<TableRowState> out;
    for (const auto& r : rows.section(section).rows) out.push_back(r.state);
    return out;
}

// Section 0 keeps its rows and gains one at the end; section 1 loses its first row.
platform::ListMapping tableRowsInsertAndDelete() {
    // Meant for old counts {2, 2}. Each entry of oldSection is the old number of the new section
    // at that position, and neither section is fresh.
    platform::ListMapping m;
    m.counts = {3, 1};
    m.oldSection = {0, 1};
    m.fresh = {false, false};
    // Pairs run from the old place to the new one. New row 0.2 has no pair, so it counts as
    // inserted; old row 1.0 has none, so it is gone, and old 1.1 becomes 1.0.
    m.moved = {{tableRowAt(0, 0), tableRowAt(0, 0)}, {tableRowAt(0, 1), tableRowAt(0, 1)}, {tableRowAt(1, 1), tableRowAt(1, 0)}};
    return m;
}

TEST(TableRows, AReloadAsksEveryRowThenEverySectionAndAnUpdateSectionBySection) {
    for (auto order : {TableRows::SectionOrder::AfterAllRows, TableRows::SectionOrder::AfterEachSection}) {
        TableRows rows;
        rows.reset({2, 1});
        TableRowAnswers answers;
        // With an estimate for 0.1 alone, "height 0.1" must be missing from both expected lists,
        // while 0.0 and 1.0 are asked for an estimate first and then for the height.
        answers.estimates["0.1"] = 30;
        ASSERT_TRUE(rows.askHeights(answers, order));
        const std::vector<std::string> allRowsFirst{"estimate 0.0", "height 0.0", "estimate 0.1", "estimate 1.0",
                                                    "height 1.0",   "look 0",     "look 1"};
        const std::vector<std::string> sectionBySection{"estimate 0.0", "height 0.0", "estimate 0.1", "look 0",
                                                        "estimate 1.0", "height 1.0", "look 1"};
        EXPECT_EQ(answers.asked, order == TableRows::SectionOrder::AfterAllRows ? allRowsFirst : sectionBySection);
        EXPECT_EQ(tableRowHeights(rows, 0), (std::vector<CGFloat>{10, 30}));
        EXPECT_EQ(tableRowStates(rows, 0), (std::vector<TableRowState>{TableRowState::Exact, TableRowState::Estimated}));
        EXPECT_EQ(rows.section(1).header, 5);
        EXPECT_EQ(rows.section(1).footer, 3);
        EXPECT_EQ(rows.section(1).headerTitle, "header 1");
        // Asked rows are not asked again.
        answers.asked.clear();
        // The looks come again because a section keeps no asked state as a row does; a step asks
        // them each time it runs.
        ASSERT_TRUE(rows.askHeights(answers, order));
        EXPECT_EQ(answers.asked, (std::vector<std::string>{"look 0", "look 1"}));
    }
}

TEST(TableRows, ASelfSizingRowStandsAtTheDefaultHeightUntilMeasured) {
    TableRows rows;
    rows.reset({2});
    TableRowAnswers answers;
    answers.automatic = {"0.0"};
    ASSERT_TRUE(rows.askHeights(answers, TableRows::SectionOrder::AfterAllRows));
    EXPECT_EQ(rows.row(tableRowAt(0, 0)).height, platform::kTableDefaultRowHeight);
    EXPECT_EQ(rows.row(tableRowAt(0, 0)).state, TableRowState::Estimated);
    EXPECT_TRUE(rows.row(tableRowAt(0, 0)).automatic);

    // Measured at the table's first width when it shows.
    EXPECT_TRUE(rows.fitWidth(320));
    // Tops are needed before a range can be matched. Row 0.0 now covers 5 to 49 and row 0.1 covers
    // 49 to 59, so both meet the range below, yet 0.1 is exact and is left alone.
    rows.place(0);
    answers.resolved["0.0"] = 61;
    answers.asked.clear();
    EXPECT_TRUE(rows.resolveEstimates(0, 100, answers));
    EXPECT_EQ(answers.asked, std::vector<std::string>{"resolve 0.0"});
    EXPECT_EQ(rows.row(tableRowAt(0, 0)).height, 61);
    EXPECT_EQ(rows.row(tableRowAt(0, 0)).state, TableRowState::Exact);

    // The same width keeps it; a new one measures it again when it shows, asking nothing now.
    EXPECT_FALSE(rows.fitWidth(320));
    EXPECT_EQ(rows.row(tableRowAt(0, 0)).state, TableRowState::Exact);
    EXPECT_TRUE(rows.fitWidth(300));
    EXPECT_EQ(rows.row(tableRowAt(0, 0)).state, TableRowState::Estimated);
    // The last measured height stands in until the new measurement, rather than the default 44, so
    // the rows below do not jump back and forth.
    EXPECT_EQ(rows.row(tableRowAt(0, 0)).height, 61);
    // A height the source answered outright does not depend on the width and stays exact.
    EXPECT_EQ(rows.row(tableRowAt(0, 1)).state, TableRowState::Exact);
}

// Covers the running sum through headers, rows and footers, with an empty section in the middle
// that still takes its 8 points.
TEST(TableRows, RowsAndSectionsAreStackedFromTheTop) {
    TableRows rows;
    rows.reset({2, 0, 1});
    TableRowAnswers answers;
    answers.heights = {{"0.0", 10}, {"0.1", 20}, {"2.0", 40}};
    ASSERT_TRUE(rows.askHeights(answers, TableRows::SectionOrder::AfterAllRows));
    // Each section: header 5, rows, footer 3.
    EXPECT_EQ(rows.place(100), 100 + (5 + 30 + 3) + (5 + 3) + (5 + 40 + 3));
    EXPECT_EQ(rows.top(), 100);
    EXPECT_EQ(rows.section(0).top, 100);
    EXPECT_EQ(rows.row(tableRowAt(0, 0)).top, 105);
    EXPECT_EQ(rows.row(tableRowAt(0, 1)).top, 115);
    EXPECT_EQ(rows.section(0).rowsBottom(), 135);
    EXPECT_EQ(rows.section(1).top, 138);
    EXPECT_EQ(rows.section(1).rowsBottom(), 143);  // no rows: right under its header
    EXPECT_EQ(rows.section(2).top, 146);
    EXPECT_EQ(rows.row(tableRowAt(2, 0)).top, 151);
    EXPECT_EQ(rows.bottom(), 194);

    TableRows none;
    none.reset({});
    EXPECT_EQ(none.place(50), 50);
    // With no section to read a top from, both ends fall back to the bottom, which placing set to
    // the given top.
    EXPECT_EQ(none.top(), 50);
}

TEST(TableRows, RowsInARangeAreTheOnesItMeets) {
    TableRows rows;
    rows.reset({3, 0, 2});
    TableRowAnswers answers;
    answers.heights = {{"0.1", 0}};  // a row of no height
    ASSERT_TRUE(rows.askHeights(answers, TableRows::SectionOrder::AfterAllRows));
    rows.place(0);
    // Tops: 0.0 at 5, 0.1 at 15 (empty), 0.2 at 15; section 2 rows at 41 and 51.
    struct Case {
        CGFloat top, bottom;
        std::vector<std::string> rows;
    };
    // The range includes its top and leaves out its bottom. Row 0.0 covers 5 to 15, so [0, 5)
    // misses it and [0, 6) meets it; row 0.2 ends at 25, so [24.9, 41.1) still meets it and [25,
    // 41) does not. The empty row at 15 is found when the range starts above it and ends below it.
    const Case cases[] = {
        {0, 5, {}},                        // the first header only
        {0, 6, {"0.0"}},
        {14.9, 15, {"0.0"}},
        {15, 16, {"0.2"}},                 // a row of no height at the top of the range is not met
        {24.9, 41.1, {"0.2", "2.0"}},      // across the empty section
        {25, 41, {}},                      // footers and headers between the rows
        {41, 61, {"2.0", "2.1"}},
        {60.9, 1000, {"2.1"}},
        {61, 1000, {}},
        {-100, 1000, {"0.0", "0.1", "0.2", "2.0", "2.1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const auto& ip : rows.rowsIn(c.top, c.bottom)) found.push_back(tableRowName(ip));
        EXPECT_EQ(found, c.rows) << "[" << c.top << ", " << c.bottom << ")";
    }
}

TEST(TableRows, AnUpdateKeepsTheRecordsOfKeptRowsAndAsksOnlyNewOnes) {
    TableRows rows;
    rows.reset({2, 2});
    TableRowAnswers answers;
    answers.heights = {{"0.0", 11}, {"0.1", 12}, {"1.0", 13}, {"1.1", 14}};
    ASSERT_TRUE(rows.askHeights(answers, TableRows::SectionOrder::AfterAllRows));
    const auto before = rows.revision();

    // Old counts {2, 2} become {3, 1}. Kept rows bring their height and state along: the 14
    // expected in section 1 was recorded for old row 1.1, and the 0 at the end of section 0 is the
    // row still to be asked.
    rows.apply(tableRowsInsertAndDelete(), false);
    EXPECT_NE(rows.revision(), before);
    EXPECT_EQ(rows.counts(), (std::vector<NSInteger>{3, 1}));
    EXPECT_EQ(tableRowHeights(rows, 0), (std::vector<CGFloat>{11, 12, 0}));
    EXPECT_EQ(tableRowStates(rows, 0), (std::vector<TableRowState>{TableRowState::Exact, TableRowState::Exact, TableRowState::Unasked}));
    EXPECT_EQ(tableRowHeights(rows, 1), std::vector<CGFloat>{14});

    answers.asked.clear();
    // The new row is the one height left to ask. Both looks are asked too, since titles and
    // heights of headers may differ after any update.
    answers.heights["0.2"] = 15;
    ASSERT_TRUE(rows.askHeights(answers, TableRows::SectionOrder::AfterEachSection));
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"estimate 0.2", "height 0.2", "look 0", "look 1"}));
    EXPECT_EQ(tableRowHeights(rows, 0), (std::vector<CGFloat>{11, 12, 15}));
}

TEST(TableRows, AskedAgainARowKeepsItsRealHeightUnderAnEstimate) {
    TableRows rows;
    rows.reset({3});
    TableRowAnswers answers;
    answers.heights = {{"0.0", 11}, {"0.1", 12}};
    answers.automatic = {"0.2"};
    ASSERT_TRUE(rows.askHeights(answers, TableRows::SectionOrder::AfterAllRows));
    rows.place(0);
    answers.resolved["0.2"] = 70;
    // Brings the self-sizing row from 44 to its measured 70, so the update below starts with three
    // exact rows.
    ASSERT_TRUE(rows.resolveEstimates(0, 1000, answers));

    platform::ListMapping same;
    same.counts = {3};
    same.oldSection = {0};
    same.fresh = {false};
    same.moved = {{tableRowAt(0, 0), tableRowAt(0, 0)}, {tableRowAt(0, 1), tableRowAt(0, 1)}, {tableRowAt(0, 2), tableRowAt(0, 2)}};
    // Every row maps to itself, so nothing moves; the second argument alone turns the records back
    // to unasked while their heights stay.
    rows.apply(same, true);
    EXPECT_EQ(tableRowStates(rows, 0), (std::vector<TableRowState>{TableRowState::Unasked, TableRowState::Unasked, TableRowState::Unasked}));
    EXPECT_EQ(tableRowHeights(rows, 0), (std::vector<CGFloat>{11, 12, 70}));

    answers.asked.clear();
    // Row 0.0 now has an estimate of 30 but already knows its real height 11, and the known height
    // wins; the row is merely marked estimated, so it is resolved when it shows. Row 0.1 has no
    // estimate and takes its new height 22 at once.
    answers.estimates = {{"0.0", 30}};
    answers.heights["0.1"] = 22;
    ASSERT_TRUE(rows.askHeights(answers, TableRows::SectionOrder::AfterEachSection));
    // The self-sizing row is measured again when it shows, without a question now.
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"estimate 0.0", "estimate 0.1", "height 0.1", "look 0"}));
    EXPECT_EQ(tableRowHeights(rows, 0), (std::vector<CGFloat>{11, 22, 70}));
    EXPECT_EQ(tableRowStates(rows, 0), (std::vector<TableRowState>{TableRowState::Estimated, TableRowState::Exact, TableRowState::Estimated}));
}

TEST(TableRows, AChangeUnderAQuestionStopsTheStepAndTheChangesOwnStepAsksTheRest) {
    // The change comes from inside a question for a row, and for a section's look.
    for (const std::string at : {"height 0.1", "estimate 0.1", "look 0"}) {
        TableRows rows;
        rows.reset({2, 1});
        TableRowAnswers answers;
        // Row 0.2 exists only after the change, so its 14 can only come from a step that ran on
        // the new rows.
        answers.heights = {{"0.0", 11}, {"0.1", 12}, {"1.0", 13}, {"0.2", 14}};
        bool nestedCompleted = false;
        answers.interruptAt = at;
        answers.interrupt = [&] {
            platform::ListMapping m = tableRowsInsertAndDelete();
            m.counts = {3, 1};
            // Starting from counts {2, 1}, every old row is kept and 0.2 is added. At "estimate
            // 0.1" row 0.0 is already answered and carried over, while 0.1 and 1.0 are still
            // unasked and fall to the nested step.
            m.moved = {{tableRowAt(0, 0), tableRowAt(0, 0)}, {tableRowAt(0, 1), tableRowAt(0, 1)}, {tableRowAt(1, 0), tableRowAt(1, 0)}};
            rows.apply(m, false);
            nestedCompleted = rows.askHeights(answers, TableRows::SectionOrder::AfterEachSection);
        };
        // The outer step must report failure although all heights end up known, because the rows
        // it was walking through are no longer there.
        EXPECT_FALSE(rows.askHeights(answers, TableRows::SectionOrder::AfterAllRows)) << at;
        EXPECT_TRUE(nestedCompleted) << at;
        EXPECT_EQ(tableRowHeights(rows, 0), (std::vector<CGFloat>{11, 12, 14})) << at;
        EXPECT_EQ(tableRowHeights(rows, 1), std::vector<CGFloat>{13}) << at;
        for (NSInteger s = 0; s < rows.sectionCount(); ++s) {
            for (auto state : tableRowStates(rows, s)) EXPECT_NE(state, TableRowState::Unasked) << at;
            EXPECT_EQ(rows.section(s).header, 5) << at;
        }
        // Nothing is asked after the change's own step.
        const auto last = std::find(answers.asked.rbegin(), answers.asked.rend(), "look 1");
        // The search runs from the end, so it stops at the first step only if "look 1" is the last
        // question. Anything the outer step asked after the change would come later in the list
        // and fail this.
        EXPECT_EQ(last, answers.asked.rbegin()) << at;
    }
}

TEST(TableRows, ResolvingAsksOnlyEstimatedRowsInTheRangeAndTellsWhetherAnythingMoved) {
    TableRows rows;
    rows.reset({4});
    TableRowAnswers answers;
    answers.estimates = {{"0.0", 20}, {"0.1", 20}, {"0.3", 20}};
    ASSERT_TRUE(rows.askHeights(answers, TableRows::SectionOrder::AfterAllRows));
    rows.place(0);  // 0.0 at 5, 0.1 at 25, 0.2 (exact, 10) at 45, 0.3 at 55
    answers.asked.clear();
    answers.heights = {{"0.0", 20}, {"0.1", 30}};
    // Row 0.2 meets the range but is exact, and 0.3 starts at 55, outside it, so neither is asked.
    // Row 0.1 grows from 20 to 30, which alone makes the answer true; 0.0 gets its 20 confirmed.
    EXPECT_TRUE(rows.resolveEstimates(0, 50, answers));
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"resolve 0.0", "resolve 0.1"}));
    EXPECT_EQ(tableRowHeights(rows, 0), (std::vector<CGFloat>{20, 30, 10, 20}));
    EXPECT_EQ(tableRowStates(rows, 0), (std::vector<TableRowState>{TableRowState::Exact, TableRowState::Exact, TableRowState::Exact, TableRowState::Estimated}));

    // Real heights equal to the estimates move nothing.
    rows.place(0);
    answers.asked.clear();
    answers.heights["0.3"] = 20;
    // Row 0.3 does become exact here, but its height stays 20, so there is nothing to place again.
    EXPECT_FALSE(rows.resolveEstimates(0, 1000, answers));
    EXPECT_EQ(answers.asked, std::vector<std::string>{"resolve 0.3"});

    // A change under the question: look again.
    rows.reset({1});
    answers.estimates = {{"0.0", 20}};
    ASSERT_TRUE(rows.askHeights(answers, TableRows::SectionOrder::AfterAllRows));
    rows.place(0);
    answers.interruptAt = "resolve 0.0";
    // The replacement has the same shape as before, so only the revision tells that the rows are
    // other ones. The height answered for the old row must not land in the new one.
    answers.interrupt = [&] { rows.reset({1}); };
    EXPECT_TRUE(rows.resolveEstimates(0, 1000, answers));
    EXPECT_EQ(rows.row(tableRowAt(0, 0)).state, TableRowState::Unasked);
}

}  // namespace
