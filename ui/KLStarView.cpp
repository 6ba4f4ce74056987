/*
 * Shows a value as two matching rows of image views, grey ones underneath and yellow ones on top,
 * each yellow one masked to the part of its width that the value fills. setMaxNumber makes, reuses
 * and places the pairs, while setNumber changes only the masks and sends the event. Touches reach
 * setNumber through touchAt. setResize just stores the star size and gap, so the stars take them
 * at the next setMaxNumber.
 */
#include "ui/KLStarView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/events/UITouch.h"

// ---- UIMaskedImageView ------------------------------------------------------------------

const std::shared_ptr<CALayer>& UIMaskedImageView::maskLayer() {
    if (!maskLayer_) {
        maskLayer_ = CALayer::layer();
        // A mask works by its alpha, so opaque black lets the image through, and whatever lies
        // outside the mask's frame is hidden.
        maskLayer_->setBackgroundColor(UIColor::blackColor()->CGColor());
        layer()->setMask(maskLayer_);
    }
    return maskLayer_;
}

// The mask width comes from the bounds at the time of the call, so the frame has to be set first.
// On a 20-point view 0.5 gives 10 points; a negative value gives 0, and one above 1 only makes the
// mask wider than the image.
void UIMaskedImageView::setMaskValue(double value) {
    maskValue_ = value;
    const CGRect b = bounds();
    maskLayer()->setFrame(CGRectMake(0, 0, std::max(0.0, b.size.width * value), b.size.height));
}

// ---- KLStarView ---------------------------------------------------------------------------

void KLStarView::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame(frame);
    padding_ = 5;
}

void KLStarView::setResize(CGSize size) {
    resize_ = size;
    // A width of 20 gives a gap of 3, replacing any padding set before.
    padding_ = std::floor(size.width / 6);
}

CGFloat KLStarView::starWidth() const {
    if (resize_.width > 0) return resize_.width;
    auto grey = UIImage::imageNamed("b27_icon_star_gray");
    return grey ? grey->size().width : 0;
}

// The vectors only grow: every star leaves the view first, then the first maxNumber pairs are
// added again. Going from 5 to 3 leaves two spare pairs out of the view, ready for reuse.
void KLStarView::setMaxNumber(std::int32_t maxNumber) {
    maxNumber_ = maxNumber;
    for (const auto& star : starImages_) star->removeFromSuperview();
    for (const auto& star : starMaskImages_) star->removeFromSuperview();
    const bool sized = resize_.width > 0 || resize_.height > 0;
    // Stays zero when maxNumber is 0 or less, which shrinks the control to nothing at its origin.
    CGRect last = CGRectZero;
    for (std::int32_t i = 0; i < maxNumber; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (index >= starImages_.size()) {
            auto grey = alloc<UIImageView>();
            grey->initWithImage(UIImage::imageNamed("b27_icon_star_gray"));
            starImages_.push_back(grey);
        }
        if (index >= starMaskImages_.size()) {
            auto yellow = alloc<UIMaskedImageView>();
            yellow->initWithImage(UIImage::imageNamed("b27_icon_star_yellow"));
            starMaskImages_.push_back(yellow);
        }
        auto grey = starImages_[index];
        auto yellow = starMaskImages_[index];
        const CGSize greySize = sized ? resize_ : (grey->image() ? grey->image()->size() : CGSizeZero);
        const CGSize yellowSize = sized ? resize_ : (yellow->image() ? yellow->image()->size() : CGSizeZero);
        // With 20-point stars and a gap of 3 they start at 0, 23 and 46, and three make the
        // control 66 wide, with no gap after the last.
        const CGFloat x = static_cast<CGFloat>(i) * (greySize.width + padding_);
        grey->setFrame(CGRectMake(x, 0, greySize.width, greySize.height));
        yellow->setFrame(CGRectMake(x, 0, yellowSize.width, yellowSize.height));
        // Has to follow setFrame, as the mask is cut from the bounds. A number of 2.5 passes 2.5,
        // 1.5, 0.5 and 0: two full stars, a half one and an empty one.
        yellow->setMaskValue(std::max(number_ - i, 0.0));
        addSubview(grey);
        addSubview(yellow);
        last = grey->frame();
    }
    const CGPoint origin = frame().origin;
    setFrame(CGRectMake(origin.x, origin.y, CGRectGetMaxX(last), last.size.height));
}

void KLStarView::setNumber(double number) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // Until setMaxNumber has run, any number becomes 0.
    number_ = std::clamp(number, 0.0, static_cast<double>(std::max(maxNumber_, 0)));
    for (std::size_t i = 0; i < starMaskImages_.size(); ++i) {
        starMaskImages_[i]->setMaskValue(std::max(number_ - static_cast<double>(i), 0.0));
    }
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void KLStarView::touchAt(const UITouchSet& touches) {
    if (!editable_ || touches.empty()) return;
    const float step = static_cast<float>(starWidth() + padding_);
    if (step <= 0) return;
    const float x = static_cast<float>((*touches.begin())->locationInView(self<UIView>()).x);
    // Rounds up to a whole star: with a step of 23, x = 30 gives 1.3 and so 2 stars, and a gap
    // counts for the star on its left. Sliding past the left edge gives 0, since setNumber clamps
    // the result.
    setNumber(std::ceil(x / step));
}

void KLStarView::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    UIControl::touchesBegan(touches, event);
    touchAt(touches);
}

void KLStarView::touchesMoved(const UITouchSet& touches, const UIEventRef& event) {
    UIControl::touchesMoved(touches, event);
    touchAt(touches);
}
