/*
 * Filters touches for pan recognisers by where they land in the content.
 */
#include "ui/KLSegmentScrollView.h"

#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UITouch.h"

std::optional<bool> KLSegmentScrollView::gestureRecognizerShouldReceiveTouch(
    const std::shared_ptr<UIGestureRecognizer>& recognizer, const std::shared_ptr<UITouch>& touch) {
    if (std::dynamic_pointer_cast<UIPanGestureRecognizer>(recognizer) && touch) {
        // A scroll view's own coordinates move with its content, so on later pages x is already
        // far beyond 10 and pans start anywhere.
        return touch->locationInView(self<UIView>()).x >= 10;
    }
    return true;
}
