/*
 * Turns one view over to reveal another by animating both layers' transforms at once. The two end
 * transforms come from the layers' positions and bounds, which a transform leaves alone, so a
 * second call computes the same pair. Which way the card turns is read from the second view's
 * hidden flag and transform; no other state is kept.
 */
#include "ui/controls/UIView+FlipTransition.h"

#include <numbers>

#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIView.h"

namespace UIView_FlipTransition {

namespace {

// The rotation stops short of a half turn, so the turning view never shows edge-on.
constexpr double kFlipTransitionAngle = -0.999 * std::numbers::pi;

}  // namespace

FlipTransforms flipTransforms(const UIView& fromView, const UIView& toView, bool isFlipX) {
    const CALayer& from = *fromView.layer();
    const CALayer& to = *toView.layer();
    const CGFloat dx = to.position().x - from.position().x;
    const CGFloat dy = to.position().y - from.position().y;
    // A view with no width or height cannot be scaled from; it keeps its size on that axis.
    auto ratio = [](CGFloat a, CGFloat b) { return b > 0 ? a / b : 1.0; };
    const CGFloat sx = ratio(to.bounds().size.width, from.bounds().size.width);
    const CGFloat sy = ratio(to.bounds().size.height, from.bounds().size.height);
    // Scale comes before move in both products, so the distance itself is not scaled. From width
    // 100 at x 50 to width 200 at x 150: gone doubles and moves +100, coming halves and moves
    // -100.
    const CGAffineTransform move = CGAffineTransformMakeTranslation(dx, dy);
    const CGAffineTransform scale = CGAffineTransformMakeScale(sx, sy);

    CATransform3D perspective = CATransform3DIdentity;
    // Gives depth, as seen from 500 points away; without it the turn would look like a flat
    // squeeze.
    perspective.m34 = static_cast<CGFloat>(-1.0f / 500.0f);
    const CATransform3D rotation = isFlipX ? CATransform3DRotate(perspective, kFlipTransitionAngle, 1, 0, 0)
                                           : CATransform3DRotate(perspective, kFlipTransitionAngle, 0, 1, 0);

    FlipTransforms out;
    out.gone = CATransform3DConcat(rotation, CATransform3DMakeAffineTransform(CGAffineTransformConcat(scale, move)));
    out.coming = CATransform3DConcat(
        CATransform3DInvert(rotation),
        CATransform3DMakeAffineTransform(CGAffineTransformConcat(CGAffineTransformInvert(scale), CGAffineTransformInvert(move))));
    return out;
}

void flipTransitionFromView(const std::shared_ptr<UIView>& fromView, const std::shared_ptr<UIView>& toView, bool isFlipX,
                            float duration, const std::function<void(bool finished)>& completion) {
    if (!fromView || !toView) {
        if (completion) completion(false);
        return;
    }
    for (const auto& view : {fromView, toView}) {
        // A layer facing away is not drawn, so the two sides of the card never cover each other.
        view->layer()->setDoubleSided(false);
        view->layer()->setZPosition(view->layer()->bounds().size.width / 2);
    }
    const FlipTransforms parts = flipTransforms(*fromView, *toView, isFlipX);

    // A hidden second view must get its start transform before the identity test below; that is
    // what makes this call a forward flip.
    if (toView->isHidden()) toView->layer()->setTransform(parts.coming);
    fromView->setHidden(false);
    toView->setHidden(false);

    // The to view upright and showing: this call turns the card back.
    const bool turnsBack = CATransform3DIsIdentity(toView->layer()->transform());
    const CATransform3D fromTarget = turnsBack ? CATransform3DIdentity : parts.gone;
    const CATransform3D toTarget = turnsBack ? parts.coming : CATransform3DIdentity;

    UIView::animateWithDuration(
        duration,
        [=] {
            fromView->layer()->setTransform(fromTarget);
            toView->layer()->setTransform(toTarget);
        },
        [=](bool finished) {
            // Forward hides the first view; turning back leaves it showing. The next line then
            // hides the second view exactly when the first one shows.
            if (!turnsBack) fromView->setHidden(true);
            toView->setHidden(!fromView->isHidden());
            if (completion) completion(finished);
        });
}

}  // namespace UIView_FlipTransition
