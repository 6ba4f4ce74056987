#pragma once
// The selected rows (items) of a list, shared by tables and collection views.
//
// In code, selecting a row first deselects every other one unless the list allows multiple
// selection (nullopt deselects all), and nothing tells the delegate. A touch toggles the row
// under multiple selection; otherwise it selects the row and deselects the others, and the
// list's delegate hears of each change. The list shows every change on the row's cell when
// one is on screen, through the function it gives.

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/foundation/base/NSIndexPath.h"

namespace platform {

class ListSelection {
public:
    // Shows a row's selected state on its cell, if the row has one on screen.
    using Show = std::function<void(const NSIndexPath& row, bool selected, bool animated)>;
    // What a touch tells the list's delegate.
    struct Delegate {
        // Asked before selecting (not before a toggle off); false stops the touch.
        std::function<bool(const NSIndexPath&)> shouldSelect;
        std::function<void(const NSIndexPath&)> didSelect;
        std::function<void(const NSIndexPath&)> didDeselect;
    };

    explicit ListSelection(Show show) : show_(std::move(show)) {}

    const std::set<NSIndexPath>& rows() const { return rows_; }
    bool contains(const NSIndexPath& row) const { return rows_.contains(row); }

    // Selection in code. The others go first (unless multiple); then the row is selected when
    // `exists` says it is in the list. False when it is not (or for nullopt).
    bool select(const std::optional<NSIndexPath>& row, bool multiple, bool animated,
                const std::function<bool(const NSIndexPath&)>& exists);
    void deselect(const NSIndexPath& row, bool animated);
    // Selection by a touch on a row that exists.
    void touch(const NSIndexPath& row, bool multiple, const Delegate& delegate);
    // After an update: rows follow their moves; deleted and reloaded rows are no longer selected.
    void remap(const std::map<NSIndexPath, NSIndexPath>& moved);

private:
    std::set<NSIndexPath> rows_;
    Show show_;
};

}  // namespace platform
