#pragma once
// The rows of a table view, without its views: sections with their header and footer heights
// and titles, one record per row with its height and what is known of it, where every section
// and row starts, and which rows meet a range of y.
//
// Heights are asked through one step for a reload and an update alike (askHeights): every row
// still unasked gets its estimate when one is given, else its height; a self-sizing row stands
// at kTableDefaultRowHeight until its cell is measured. Rows about to show swap their estimate
// for their real height (resolveEstimates).
//
// A question may change the rows (the delegate updates the table from inside a callback).
// The step that asked then stops and drops the answer: the change carried the unasked rows
// over and its own step asks them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSIndexPath.h"
#include "platform/graphics/CGGeometry.h"

namespace platform {

struct ListMapping;

// The height of a row nobody answers for (the table's default rowHeight), and where a
// self-sizing row stands until its cell is measured.
inline constexpr CGFloat kTableDefaultRowHeight = 44;

class TableRows {
public:
    enum class HeightState : unsigned char {
        Unasked,    // new or reloaded: nothing asked yet
        Estimated,  // an estimate, or a self-sizing row not measured at this width
        Exact,      // the answer (or the cell's fitting height)
    };

    struct Row {
        CGFloat top = 0;
        CGFloat height = 0;
        HeightState state = HeightState::Unasked;
        bool automatic = false;  // sized by its cell
    };

    struct Section {
        CGFloat top = 0;  // where the header starts
        CGFloat header = 0;
        CGFloat footer = 0;
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
        std::vector<Row> rows;

        NSInteger count() const { return NSInteger(rows.size()); }
        CGFloat rowsBottom() const { return rows.empty() ? top + header : rows.back().top + rows.back().height; }
        CGFloat bottom() const { return rowsBottom() + footer; }
    };

    // A section's header and footer, as the table decides them.
    struct SectionLook {
        CGFloat header = 0;
        CGFloat footer = 0;
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
    };

    // What the steps ask (the table's delegate and settings).
    class HeightSource {
    public:
        virtual ~HeightSource() = default;
        // A usable estimate, or nullopt: the row is then asked its height.
        virtual std::optional<CGFloat> estimatedHeightForRow(const NSIndexPath& row) = 0;
        // The answer; `automatic` when the row's cell sizes it.
        virtual CGFloat heightForRow(const NSIndexPath& row, bool& automatic) = 0;
        // The real height of a row about to show (a self-sizing row's cell measured).
        virtual CGFloat resolvedHeightForRow(const NSIndexPath& row, bool& automatic) = 0;
        virtual SectionLook lookOfSection(NSInteger section) = 0;
    };

    // When a section's header and footer are asked: a reload asks every row first, an update
    // each section's rows and then its look.
    enum class SectionOrder { AfterAllRows, AfterEachSection };

    // New sections of `counts` rows, all unasked; the width is unmeasured.
    void reset(const std::vector<NSInteger>& counts);
    // The sections after an update: rows that kept their identity keep their record; new and
    // reloaded rows are unasked. `askAgain` makes every kept row unasked too (its height
    // stays until the answer).
    void apply(const ListMapping& mapping, bool askAgain);
    // Counts every replacement of the rows (reset, apply).
    std::uint64_t revision() const { return revision_; }

    NSInteger sectionCount() const { return NSInteger(sections_.size()); }
    NSInteger rowCount(NSInteger section) const;
    std::vector<NSInteger> counts() const;
    bool contains(const NSIndexPath& row) const;
    // Both need a valid section / row.
    const Section& section(NSInteger section) const { return sections_[std::size_t(section)]; }
    const Row& row(const NSIndexPath& row) const;

    // Asks every unasked row (and the sections' looks) in order. False when the rows changed
    // under a question.
    bool askHeights(HeightSource& source, SectionOrder order);
    // Estimated rows meeting [top, bottom) get their real height. True when a height changed
    // or the rows changed under a question (so the rows must be placed and looked at again).
    bool resolveEstimates(CGFloat top, CGFloat bottom, HeightSource& source);
    // A new width: self-sizing rows are measured again. False when the width is the same.
    bool fitWidth(CGFloat width);

    // Stacks the sections from `top` (header, rows, footer); returns the bottom.
    CGFloat place(CGFloat top);
    // Where the first section starts (the bottom when there is none), and where the last ends.
    CGFloat top() const { return sections_.empty() ? bottom_ : sections_.front().top; }
    CGFloat bottom() const { return bottom_; }
    // The rows meeting [top, bottom), in order.
    std::vector<NSIndexPath> rowsIn(CGFloat top, CGFloat bottom) const;

private:
    Row& at(std::size_t section, std::size_t row) { return sections_[section].rows[row]; }
    bool askRow(HeightSource& source, std::size_t section, std::size_t row, std::uint64_t revision);
    bool askLook(HeightSource& source, std::size_t section, std::uint64_t revision);

    std::vector<Section> sections_;
    CGFloat bottom_ = 0;
    CGFloat width_ = -1;
    std::uint64_t revision_ = 0;
};

}  // namespace platform
