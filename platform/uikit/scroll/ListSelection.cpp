/*
 * Keeps the chosen rows as a set and passes each single select or deselect on to show_. Selecting
 * in code clears the other rows before it tests the new one, whereas a touch asks shouldSelect
 * before it changes anything.
 */
#include "platform/uikit/scroll/ListSelection.h"

#include <vector>

namespace platform {

bool ListSelection::select(const std::optional<NSIndexPath>& row, bool multiple, bool animated,
                           const std::function<bool(const NSIndexPath&)>& exists) {
    if (!row || !multiple) {
        // A copy: deselecting changes the set.
        for (const NSIndexPath& other : std::vector<NSIndexPath>(rows_.begin(), rows_.end())) {
            if (!row || other != *row) deselect(other, animated);
        }
    }
    // Tested after the clearing, so a single selection of a missing row returns false with the set
    // already empty.
    if (!row || !exists(*row)) return false;
    rows_.insert(*row);
    if (show_) show_(*row, true, animated);
    return true;
}

void ListSelection::deselect(const NSIndexPath& row, bool animated) {
    rows_.erase(row);
    if (show_) show_(row, false, animated);
}

void ListSelection::touch(const NSIndexPath& row, bool multiple, const Delegate& delegate) {
    if (multiple && rows_.contains(row)) {
        deselect(row, false);
        if (delegate.didDeselect) delegate.didDeselect(row);
        return;
    }
    if (delegate.shouldSelect && !delegate.shouldSelect(row)) return;
    if (!multiple) {
        // Walks a copy because deselect erases from rows_ and would invalidate the iterator.
        for (const NSIndexPath& other : std::vector<NSIndexPath>(rows_.begin(), rows_.end())) {
            if (other == row) continue;
            deselect(other, false);
            if (delegate.didDeselect) delegate.didDeselect(other);
        }
    }
    rows_.insert(row);
    if (show_) show_(row, true, false);
    if (delegate.didSelect) delegate.didSelect(row);
}

void ListSelection::remap(const std::map<NSIndexPath, NSIndexPath>& moved) {
    std::set<NSIndexPath> kept;
    for (const NSIndexPath& row : rows_) {
        // Builds a new set, so with 1→0 and 2→1 the new row 1 can't be mistaken for the old one.
        if (auto it = moved.find(row); it != moved.end()) kept.insert(it->second);
    }
    rows_ = std::move(kept);
}

}  // namespace platform
