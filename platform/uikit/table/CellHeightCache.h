#pragma once
// Row heights measured from a configured template cell, remembered per index path or per key.
//
// The table owns one (UITableView::heightForCell...). Heights by index path are forgotten when
// the table reloads its data, follow their rows through inserts and deletes, and are dropped
// for reloaded or deleted rows, so a row is measured again only when the table or that row
// reloads. Heights by key name content rather than a place, so they survive reloads and are
// dropped one by one (invalidateHeightForKey) or all at once.
//
// Measuring: the template cell of an identifier is dequeued from the table once and kept; each
// measurement gives it prepareForReuse, the caller's configuration, the table's width, and
// takes its fitting height.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSIndexPath.h"
#include "platform/graphics/CGGeometry.h"

class UITableView;
class UITableViewCell;

namespace platform {

struct ListMapping;

class CellHeightCache {
public:
    using Configure = std::function<void(const std::shared_ptr<UITableViewCell>& cell)>;

    // The fitting height of the identifier's template cell configured for the row, cached.
    CGFloat heightForCell(UITableView& table, const std::string& identifier, const NSIndexPath& indexPath,
                          const Configure& configure);
    // The same, cached under a key.
    CGFloat heightForCellByKey(UITableView& table, const std::string& identifier, const std::string& key,
                               const Configure& configure);
    // Measured every time.
    CGFloat heightForCell(UITableView& table, const std::string& identifier, const Configure& configure);

    std::optional<CGFloat> cachedHeightForIndexPath(const NSIndexPath& indexPath) const;
    std::optional<CGFloat> cachedHeightForKey(const std::string& key) const;
    void invalidateHeightForKey(const std::string& key) { byKey_.erase(key); }
    void invalidateAllHeights();
    // How many measurements were made (tests and benchmarks).
    std::size_t measurementCount() const { return measurements_; }

    // The table's data changed: with a mapping, rows moved as it says; without one, everything
    // by index path is stale.
    void dataChanged(const ListMapping* mapping);

private:
    CGFloat measure(UITableView& table, const std::string& identifier, const Configure& configure);

    std::map<NSIndexPath, CGFloat> byIndexPath_;
    std::map<std::string, CGFloat> byKey_;
    std::map<std::string, std::shared_ptr<UITableViewCell>> templates_;
    std::size_t measurements_ = 0;
};

}  // namespace platform
