#pragma once
// What the finished-order cells share: the layout constraint a builder constraint made (a
// cell's constraint outlet) and a cell's compressed fitting height at its current width.

#include <memory>

#include "platform/graphics/UIGeometry.h"
#include "platform/uikit/layout/ConstraintBuilder.h"

class NSLayoutConstraint;
class UITableViewCell;

namespace KLFinishedCells {

std::shared_ptr<NSLayoutConstraint> layoutConstraintOf(const cb::ConstraintRef& constraint);
// The content view's most compressed fitting height at the cell's width (laid out first).
CGFloat compressedHeight(UITableViewCell& cell);

}  // namespace KLFinishedCells
