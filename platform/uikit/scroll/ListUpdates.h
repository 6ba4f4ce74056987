#pragma once
// What lists share about updates and touches.
//
// Updates: deletions and reloads name rows (items) and sections as they were before the
// update, insertions as they are after it. mapListChanges checks the data source's new counts
// against the changes and tells where every kept row went.
//
// Presses: a finger on a row highlights it after kRowHighlightDelay or at the lift, whichever
// comes first; a cancelled press unhighlights it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/base/NSIndexPath.h"

namespace platform {

class RunLoopTimerSource;

inline constexpr double kRowHighlightDelay = 0.15;

struct ListChanges {
    std::set<NSInteger> deletedSections;
    std::set<NSInteger> insertedSections;
    std::set<NSInteger> reloadedSections;
    std::map<NSInteger, std::set<NSInteger>> deletedRows;
    std::map<NSInteger, std::set<NSInteger>> insertedRows;
    std::map<NSInteger, std::set<NSInteger>> reloadedRows;

    enum Kind { InsertRows, DeleteRows, ReloadRows, InsertSections, DeleteSections, ReloadSections };
    void add(Kind kind, const std::vector<NSIndexPath>& rows, const std::vector<NSInteger>& sections);
    bool empty() const;
};

struct ListMapping {
    // Rows of each new section.
    std::vector<NSInteger> counts;
    // The old section each new section continues (-1 for inserted ones).
    std::vector<NSInteger> oldSection;
    // New sections whose rows are all new (inserted or reloaded sections).
    std::vector<bool> fresh;
    // Old row -> new row, for every row that keeps its identity (not deleted, not reloaded).
    std::map<NSIndexPath, NSIndexPath> moved;
};

// The mapping, or nullopt with the reason in `error` when the changes name rows or sections
// that do not exist or the new counts disagree with them.
std::optional<ListMapping> mapListChanges(const std::vector<NSInteger>& oldCounts, const ListChanges& changes,
                                          NSInteger newSectionCount,
                                          const std::function<NSInteger(NSInteger)>& rowsInNewSection,
                                          std::string& error);

class ListPress {
public:
    ~ListPress();
    // Starts a press on a row; `highlight` runs once at the delay unless the press ends first.
    void begin(const NSIndexPath& row, std::function<void()> highlight);
    // Highlights now if not yet done (the lift came first).
    void highlightNow();
    // Ends the press; `unhighlight` runs when the row was highlighted.
    void end(const std::function<void(const NSIndexPath&)>& unhighlight);
    const std::optional<NSIndexPath>& row() const { return row_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }

private:
    void stopTimer();

    std::optional<NSIndexPath> row_;
    bool highlighted_ = false;
    std::function<void()> highlight_;
    std::shared_ptr<RunLoopTimerSource> timer_;
};

}  // namespace platform
