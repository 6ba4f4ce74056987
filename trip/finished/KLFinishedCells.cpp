/*
 * Two helpers for the finished-order cells, one handing out the layout constraint behind a builder
 * constraint, the other measuring a row.
 */
#include "trip/finished/KLFinishedCells.h"

#include "platform/uikit/layout/LayoutTypes.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/table/UITableViewCell.h"

namespace KLFinishedCells {

// Gives null for a null builder constraint or one that made no layout constraint. When it made
// several, only the first is returned.
std::shared_ptr<NSLayoutConstraint> layoutConstraintOf(const cb::ConstraintRef& constraint) {
    return constraint && !constraint->layoutConstraints().empty() ? constraint->layoutConstraints().front() : nullptr;
}

// The cell needs its final width beforehand, since wrapped labels take their line count from it.
CGFloat compressedHeight(UITableViewCell& cell) {
    const CGFloat width = cell.bounds().size.width;
    cell.contentView()->setFrame(CGRectMake(0, 0, width, cell.bounds().size.height));
    cell.layoutIfNeeded();
    // Width is required while the height of 0 yields to the content, so the result is the least
    // height that holds it.
    const CGSize size = cell.contentView()->systemLayoutSizeFittingSize(CGSizeMake(width, 0), UILayoutPriorityRequired,
                                                                        UILayoutPriorityFittingSizeLevel);
    return size.height;
}

}  // namespace KLFinishedCells
