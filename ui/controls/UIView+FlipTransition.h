#pragma once
// A card turned over in 3-D: the first view rotates away about the horizontal (isFlipX) or
// vertical axis while the second rotates in, each also moving and scaling from the other's
// place and size, so views of different frames swap. Both views are in the same superview.
// Called again with the same two views while the second shows, the same call turns the card
// back. The completion (may be empty) gets the animation's finished flag.

#include <functional>
#include <memory>

#include "platform/graphics/CATransform3D.h"

class UIView;

namespace UIView_FlipTransition {

void flipTransitionFromView(const std::shared_ptr<UIView>& fromView, const std::shared_ptr<UIView>& toView, bool isFlipX,
                            float duration, const std::function<void(bool finished)>& completion);

// The parts of one flip, for the curious: where the from view ends (gone) and where the to
// view starts (coming), given the two views as they stand.
struct FlipTransforms {
    CATransform3D gone;
    CATransform3D coming;
};
FlipTransforms flipTransforms(const UIView& fromView, const UIView& toView, bool isFlipX);

}  // namespace UIView_FlipTransition
