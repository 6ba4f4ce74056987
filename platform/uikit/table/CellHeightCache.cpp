/*
 * Answers row heights from two maps, one by index path and one by key, and measures a template
 * cell when the map asked has no entry. The lookups without measuring return nullopt on a miss.
 * When the table's data changes, just the heights by index path are moved or dropped; keys and
 * template cells stay.
 */
#include "platform/uikit/table/CellHeightCache.h"

#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/scroll/ListUpdates.h"
#include "platform/uikit/table/UITableView.h"

namespace platform {

CGFloat CellHeightCache::measure(UITableView& table, const std::string& identifier, const Configure& configure) {
    auto& cell = templates_[identifier];
    if (!cell) cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        // The lookup above has already inserted an empty entry. Erasing it also ends the life of
        // the reference, so cell must not be used after this.
        templates_.erase(identifier);
        logProblem("No cell to measure for the identifier \"" + identifier + "\"");
        return 0;
    }
    ++measurements_;
    // Must come before configure: the template is shared by the identifier's rows and still
    // carries the previous row's settings.
    cell->prepareForReuse();
    if (configure) configure(cell);
    return std::max<CGFloat>(0, cell->fittingHeightForWidth(table.bounds().size.width));
}

CGFloat CellHeightCache::heightForCell(UITableView& table, const std::string& identifier, const NSIndexPath& indexPath,
                                       const Configure& configure) {
    if (auto it = byIndexPath_.find(indexPath); it != byIndexPath_.end()) return it->second;
    const CGFloat h = measure(table, identifier, configure);
    byIndexPath_[indexPath] = h;
    return h;
}

CGFloat CellHeightCache::heightForCellByKey(UITableView& table, const std::string& identifier, const std::string& key,
                                            const Configure& configure) {
    if (auto it = byKey_.find(key); it != byKey_.end()) return it->second;
    const CGFloat h = measure(table, identifier, configure);
    byKey_[key] = h;
    return h;
}

CGFloat CellHeightCache::heightForCell(UITableView& table, const std::string& identifier, const Configure& configure) {
    return measure(table, identifier, configure);
}

std::optional<CGFloat> CellHeightCache::cachedHeightForIndexPath(const NSIndexPath& indexPath) const {
    auto it = byIndexPath_.find(indexPath);
    return it == byIndexPath_.end() ? std::nullopt : std::optional<CGFloat>(it->second);
}

std::optional<CGFloat> CellHeightCache::cachedHeightForKey(const std::string& key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? std::nullopt : std::optional<CGFloat>(it->second);
}

void CellHeightCache::invalidateAllHeights() {
    byIndexPath_.clear();
    byKey_.clear();
}

void CellHeightCache::dataChanged(const ListMapping* mapping) {
    if (!mapping) {
        byIndexPath_.clear();
        return;
    }
    // Built apart from the old map because paths overlap: with row 0 moving to 1 and row 1 to 2,
    // writing in place would overwrite heights not yet moved. Rows missing from the mapping lose
    // their height.
    std::map<NSIndexPath, CGFloat> moved;
    for (const auto& [ip, h] : byIndexPath_) {
        if (auto it = mapping->moved.find(ip); it != mapping->moved.end()) moved[it->second] = h;
    }
    byIndexPath_ = std::move(moved);
}

}  // namespace platform
