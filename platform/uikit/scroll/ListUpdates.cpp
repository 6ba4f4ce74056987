/*
 * Turns a batch of inserts, deletes and reloads into a mapping from old rows to new ones, and
 * times the delayed highlight of a pressed row. ListChanges gathers the batch; mapListChanges
 * checks it against the old and new counts, pairs the surviving sections, then pairs the rows
 * inside them. Deletes and reloads use old positions, inserts use new ones. ListPress separately
 * holds one pressed row and at most one pending timer.
 */
#include "platform/uikit/scroll/ListUpdates.h"

#include <algorithm>

#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"

namespace platform {

// Sets collapse duplicates, so a row deleted twice is subtracted once when mapListChanges compares
// counts.
void ListChanges::add(Kind kind, const std::vector<NSIndexPath>& rows, const std::vector<NSInteger>& sections) {
    for (NSInteger s : sections) {
        if (kind == DeleteSections) deletedSections.insert(s);
        if (kind == InsertSections) insertedSections.insert(s);
        if (kind == ReloadSections) reloadedSections.insert(s);
    }
    for (const NSIndexPath& ip : rows) {
        if (kind == DeleteRows) deletedRows[ip.section()].insert(ip.row());
        if (kind == InsertRows) insertedRows[ip.section()].insert(ip.row());
        if (kind == ReloadRows) reloadedRows[ip.section()].insert(ip.row());
    }
}

bool ListChanges::empty() const {
    return deletedSections.empty() && insertedSections.empty() && reloadedSections.empty() && deletedRows.empty() &&
           insertedRows.empty() && reloadedRows.empty();
}

namespace {
const std::set<NSInteger>& rowsOf(const std::map<NSInteger, std::set<NSInteger>>& rows, NSInteger section) {
    // Static, so the reference returned for a section without changes stays valid.
    static const std::set<NSInteger> none;
    auto it = rows.find(section);
    return it == rows.end() ? none : it->second;
}
}  // namespace

std::optional<ListMapping> mapListChanges(const std::vector<NSInteger>& oldCounts, const ListChanges& changes,
                                          NSInteger newSectionCount,
                                          const std::function<NSInteger(NSInteger)>& rowsInNewSection,
                                          std::string& error) {
    const auto oldCount = NSInteger(oldCounts.size());
    auto inOld = [&](NSInteger s) { return s >= 0 && s < oldCount; };
    for (const auto* set : {&changes.deletedSections, &changes.reloadedSections}) {
        for (NSInteger s : *set) {
            if (!inOld(s)) {
                error = "section " + std::to_string(s) + " does not exist";
                return std::nullopt;
            }
        }
    }
    for (const auto* rows : {&changes.deletedRows, &changes.reloadedRows}) {
        for (const auto& [s, set] : *rows) {
            if (set.empty()) continue;
            // The sets are sorted, so checking the first and last row covers the rest. inOld must
            // come first, as it guards the index into oldCounts.
            if (!inOld(s) || *set.begin() < 0 || *set.rbegin() >= oldCounts[std::size_t(s)]) {
                error = "a deleted or reloaded row of section " + std::to_string(s) + " does not exist";
                return std::nullopt;
            }
        }
    }
    // Three old sections, one deleted and two inserted, must give 3 - 1 + 2 = 4. Reloads don't
    // alter the count.
    const NSInteger expected =
        oldCount - NSInteger(changes.deletedSections.size()) + NSInteger(changes.insertedSections.size());
    if (newSectionCount != expected) {
        error = "the number of sections is " + std::to_string(newSectionCount) + ", the update makes " +
                std::to_string(expected);
        return std::nullopt;
    }
    for (NSInteger s : changes.insertedSections) {
        if (s < 0 || s >= newSectionCount) {
            error = "inserted section " + std::to_string(s) + " is out of range";
            return std::nullopt;
        }
    }
    ListMapping m;
    m.oldSection.assign(std::size_t(newSectionCount), -1);
    m.fresh.assign(std::size_t(newSectionCount), true);
    m.counts.assign(std::size_t(newSectionCount), 0);
    // Old sections that stay fill the new places that are not inserted, in order.
    NSInteger o = 0;
    // With three old sections, 0 deleted and 2 inserted, new 0 takes old 1, new 1 takes old 2, and
    // new 2 keeps -1.
    for (NSInteger n = 0; n < newSectionCount; ++n) {
        if (changes.insertedSections.contains(n)) continue;
        while (changes.deletedSections.contains(o)) ++o;
        m.oldSection[std::size_t(n)] = o++;
    }
    for (NSInteger n = 0; n < newSectionCount; ++n) {
        const NSInteger rows = std::max<NSInteger>(0, rowsInNewSection(n));
        m.counts[std::size_t(n)] = rows;
        const auto& ins = rowsOf(changes.insertedRows, n);
        if (!ins.empty() && (*ins.begin() < 0 || *ins.rbegin() >= rows)) {
            error = "an inserted row of section " + std::to_string(n) + " is out of range";
            return std::nullopt;
        }
        const NSInteger from = m.oldSection[std::size_t(n)];
        // Inserted and reloaded sections stay fresh: their rows get no entry in moved, and their
        // count is taken as answered without comparison to the old one.
        if (from < 0 || changes.reloadedSections.contains(from)) continue;
        m.fresh[std::size_t(n)] = false;
        const auto& del = rowsOf(changes.deletedRows, from);
        const auto& reloaded = rowsOf(changes.reloadedRows, from);
        const NSInteger want = oldCounts[std::size_t(from)] - NSInteger(del.size()) + NSInteger(ins.size());
        if (rows != want) {
            error = "section " + std::to_string(n) + " has " + std::to_string(rows) + " rows, the update makes " +
                    std::to_string(want);
            return std::nullopt;
        }
        // Four old rows, row 1 deleted and row 0 inserted: old 0 moves to 1, old 2 stays at 2, old
        // 3 at 3. A reloaded row still uses up its new place but gets no entry, so the rows after
        // it stay aligned.
        NSInteger r0 = 0;
        for (NSInteger r = 0; r < rows; ++r) {
            if (ins.contains(r)) continue;
            while (del.contains(r0)) ++r0;
            if (!reloaded.contains(r0)) {
                m.moved[NSIndexPath::indexPathForRowInSection(r0, from)] = NSIndexPath::indexPathForRowInSection(r, n);
            }
            ++r0;
        }
    }
    return m;
}

// ---- Presses ------------------------------------------------------------------------------------

ListPress::~ListPress() { stopTimer(); }

void ListPress::stopTimer() {
    // The timer's block captures this, so the destructor also comes through here to keep it from
    // firing on a destroyed press.
    if (timer_) {
        NSRunLoop::mainRunLoop()->unschedule(*timer_);
        timer_.reset();
    }
}

void ListPress::begin(const NSIndexPath& row, std::function<void()> highlight) {
    // Drops the timer of an earlier press, which would otherwise fire early for the new row.
    stopTimer();
    row_ = row;
    highlighted_ = false;
    highlight_ = std::move(highlight);
    // Common modes: the finger keeps the loop in tracking mode.
    timer_ = std::make_shared<BlockTimerSource>([this] {
        // Already firing, so it is let go first and stopTimer finds nothing to unschedule.
        timer_.reset();
        highlightNow();
    });
    NSRunLoop::mainRunLoop()->schedule(timer_, Clock::monotonicNanos() + secondsToNanos(kRowHighlightDelay),
                                       {NSRunLoopCommonModes});
}

void ListPress::highlightNow() {
    stopTimer();
    if (!row_ || highlighted_ || !highlight_) return;
    // Runs a copy, since the callback may call end, which clears highlight_ while it would still
    // be executing.
    auto fn = highlight_;
    fn();
}

void ListPress::end(const std::function<void(const NSIndexPath&)>& unhighlight) {
    stopTimer();
    // The row is copied and the state cleared before the callback, so a press begun from inside
    // unhighlight isn't wiped afterwards.
    const auto row = row_;
    const bool was = highlighted_;
    row_.reset();
    highlighted_ = false;
    highlight_ = nullptr;
    if (row && was && unhighlight) unhighlight(*row);
}

}  // namespace platform
