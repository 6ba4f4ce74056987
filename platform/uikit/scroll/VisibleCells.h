#pragma once
// The cells a list (table or collection view) has on screen, by index path, with the
// questions both lists answer about them.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/base/NSIndexPath.h"

namespace platform {

template <class Cell>
class VisibleCells : public std::map<NSIndexPath, std::shared_ptr<Cell>> {
public:
    using CellRef = std::shared_ptr<Cell>;

    // nullptr when the index path has no cell on screen.
    CellRef cellAt(const NSIndexPath& indexPath) const {
        auto it = this->find(indexPath);
        return it == this->end() ? nullptr : it->second;
    }
    // In index path order.
    std::vector<CellRef> cells() const {
        std::vector<CellRef> out;
        out.reserve(this->size());
        for (const auto& entry : *this) out.push_back(entry.second);
        return out;
    }
    std::vector<NSIndexPath> indexPaths() const {
        std::vector<NSIndexPath> out;
        out.reserve(this->size());
        for (const auto& entry : *this) out.push_back(entry.first);
        return out;
    }
    // After an update: cells follow their moves (old index path to new); the others (of
    // deleted and reloaded rows) go to `retire` with their old index path.
    template <class Retire>
    void remap(const std::map<NSIndexPath, NSIndexPath>& moved, Retire&& retire) {
        std::map<NSIndexPath, CellRef> old;
        old.swap(*this);
        for (auto& [indexPath, cell] : old) {
            auto it = moved.find(indexPath);
            if (it == moved.end()) {
                retire(indexPath, cell);
            } else {
                (*this)[it->second] = cell;
            }
        }
    }
    // nullopt for a cell not on screen.
    std::optional<NSIndexPath> indexPathOf(const CellRef& cell) const {
        for (const auto& entry : *this) {
            if (entry.second == cell) return entry.first;
        }
        return std::nullopt;
    }
};

}  // namespace platform
