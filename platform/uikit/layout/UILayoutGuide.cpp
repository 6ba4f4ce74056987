/*
 * Setters for a layout guide's edge and height that ignore unchanged values; an edge change counts
 * as a structure change, a length change only updates the guide's engine entry.
 */
#include "platform/uikit/layout/UILayoutGuide.h"

#include <cmath>

#include "platform/uikit/layout/LayoutEngine.h"
#include "platform/uikit/view/ViewCommit.h"

UILayoutGuide::UILayoutGuide() = default;

UILayoutGuide::~UILayoutGuide() = default;

void UILayoutGuide::setAnchoredEdge(UIRectEdge edge) {
    if (edge != UIRectEdgeTop && edge != UIRectEdgeBottom) edge = UIRectEdgeNone;
    if (edge == anchoredEdge_) return;
    anchoredEdge_ = edge;
    platform::layout::structureChanged();
}

void UILayoutGuide::setLength(CGFloat length) {
    if (!(length > 0)) length = 0;  // NaN and negatives
    if (!std::isfinite(length)) length = 0;
    if (length == length_) return;
    length_ = length;
    // Without an engine, the length just waits in length_.
    if (engine_ && record_) engine_->guideLengthChanged(*record_);
    platform::requestViewCommit();
}
