#pragma once
// The paged scroll view of the segmented page controller: a pan starting within 10 points of
// its content's left edge is left to other recognisers (a navigation controller's drag back).

#include <memory>
#include <optional>

#include "platform/uikit/scroll/UIScrollView.h"

class KLSegmentScrollView : public UIScrollView {
public:
    std::optional<bool> gestureRecognizerShouldReceiveTouch(const std::shared_ptr<UIGestureRecognizer>& recognizer,
                                                            const std::shared_ptr<UITouch>& touch) override;
};
