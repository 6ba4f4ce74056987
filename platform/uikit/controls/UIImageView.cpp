/*
 * Puts either a still image or an animation frame into the layer's contents. The setters for the
 * still images store their value and go through showImage, which picks the image to show, or keeps
 * the current frame while an animation runs. startAnimating shows the first playable frame and
 * starts a repeating timer whose ticks advance through showFrame; stopAnimating drops the timer
 * and brings the still image back. frameIndex_ ties the two paths together: it is an index into
 * animationImages_ while a frame is up and -1 otherwise, so it has to be cleared before that list
 * changes.
 */
#include "platform/uikit/controls/UIImageView.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSTimer.h"

KELO_CLASS(UIImageView) {}

namespace platform {

const char* contentsGravityForContentMode(UIViewContentMode mode) {
    switch (mode) {
        case UIViewContentModeScaleAspectFit: return kCAGravityResizeAspect;
        case UIViewContentModeScaleAspectFill: return kCAGravityResizeAspectFill;
        case UIViewContentModeCenter: return kCAGravityCenter;
        case UIViewContentModeTop: return kCAGravityTop;
        case UIViewContentModeBottom: return kCAGravityBottom;
        case UIViewContentModeLeft: return kCAGravityLeft;
        case UIViewContentModeRight: return kCAGravityRight;
        case UIViewContentModeTopLeft: return kCAGravityTopLeft;
        case UIViewContentModeTopRight: return kCAGravityTopRight;
        case UIViewContentModeBottomLeft: return kCAGravityBottomLeft;
        case UIViewContentModeBottomRight: return kCAGravityBottomRight;
        // Scale to fill and the modes without a gravity of their own stretch the contents.
        default: return kCAGravityResize;
    }
}

}  // namespace platform

UIImageView::UIImageView() {
    // The static's initialiser runs once, when the first image view is built, so the class is
    // registered a single time however many views follow.
    static const bool registered = [] {
        UIView::registerNonDrawingClass(typeid(UIImageView));
        return true;
    }();
    (void)registered;
    setUserInteractionEnabled(false);
}

UIImageView::~UIImageView() {
    // Just the timer is ended here; stopAnimating would also put the still image back into the
    // layer of a view that is going away.
    if (timer_) timer_->invalidate();
}

void UIImageView::initWithImage(const UIImageRef& image) { initWithImage(image, nullptr); }

// A null image gives an empty frame. The frame is sized here alone: a later setImage changes the
// intrinsic size and leaves the frame as it is.
void UIImageView::initWithImage(const UIImageRef& image, const UIImageRef& highlightedImage) {
    initWithFrame({CGPointZero, image ? image->size() : CGSizeZero});
    image_ = image;
    highlightedImage_ = highlightedImage;
    showImage();
}

// Picks between the still images: highlighting without a highlighted image falls back to the
// normal one. Animation frames are not considered.
UIImageRef UIImageView::displayedImage() const {
    return (highlighted_ && highlightedImage_) ? highlightedImage_ : image_;
}

void UIImageView::showImage() {
    // While a frame is up it stays on screen, so an image set during an animation is merely stored
    // and appears when the animation stops.
    if (animating_ && frameIndex_ >= 0) {
        showFrame(frameIndex_);
        return;
    }
    auto shown = displayedImage();
    layer()->setContents(shown);
    // With no image the layer keeps its previous scale, as there is nothing to take one from.
    if (shown) layer()->setContentsScale(shown->scale());
    layer()->setContentsGravity(platform::contentsGravityForContentMode(contentMode()));
}

void UIImageView::setImage(const UIImageRef& image) {
    if (image == image_) return;
    image_ = image;
    showImage();
    // The size comes from image_ alone, which is why setting a highlighted image does not
    // invalidate it.
    invalidateIntrinsicContentSize();
}

void UIImageView::setHighlightedImage(const UIImageRef& image) {
    highlightedImage_ = image;
    showImage();
}

void UIImageView::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    showImage();
}

CGSize UIImageView::sizeThatFits(CGSize) const { return image_ ? image_->size() : CGSizeZero; }

CGSize UIImageView::intrinsicContentSize() const {
    if (!image_) return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
    return image_->size();
}

void UIImageView::setContentMode(UIViewContentMode mode) {
    UIView::setContentMode(mode);
    layer()->setContentsGravity(platform::contentsGravityForContentMode(mode));
}

void UIImageView::layoutSubviews() {
    // The content mode may have changed since the image was set.
    layer()->setContentsGravity(platform::contentsGravityForContentMode(contentMode()));
}

// The index must name a non-null frame, since the frame's scale is read without a check. Callers
// pass indices from playableFrames, or frameIndex_, which was set here.
void UIImageView::showFrame(long index) {
    frameIndex_ = index;
    const auto& frame = animationImages_[static_cast<std::size_t>(index)];
    layer()->setContents(frame);
    layer()->setContentsScale(frame->scale());
    layer()->setContentsGravity(platform::contentsGravityForContentMode(contentMode()));
}

// Returns positions in animationImages_, not images, so that the reported frame index still counts
// the gaps: with the second of four frames null, the result is 0, 2, 3.
std::vector<long> UIImageView::playableFrames() const {
    std::vector<long> out;
    for (std::size_t i = 0; i < animationImages_.size(); ++i) {
        if (animationImages_[i]) out.push_back(static_cast<long>(i));
    }
    return out;
}

void UIImageView::setAnimationImages(const std::vector<UIImageRef>& images) {
    // Stopping comes first because frameIndex_ refers to the old list and could point past the end
    // of the new one.
    stopAnimating();
    animationImages_ = images;
}

void UIImageView::setAnimationDuration(NSTimeInterval duration) {
    // Negative, infinite and NaN durations become 0, which selects the default rate.
    animationDuration_ = (duration > 0 && std::isfinite(duration)) ? duration : 0;
}

void UIImageView::setAnimationRepeatCount(long count) { animationRepeatCount_ = count < 0 ? 0 : count; }

void UIImageView::startAnimating() {
    const auto frames = playableFrames();
    if (frames.empty() || animating_) return;
    const double count = static_cast<double>(frames.size());
    // The pass is divided among the playable frames: 3 of them without a duration take 0.1 s, so
    // 1/30 s each. The duration is read just here, so changing it does not affect a running timer.
    const NSTimeInterval pass = animationDuration_ > 0 ? animationDuration_ : count / 30.0;
    animating_ = true;
    step_ = 0;
    passes_ = 0;
    showFrame(frames.front());
    // A strong reference in the timer's block would keep the view alive for as long as the timer
    // repeats. shared_from_this needs the view to be owned by a shared_ptr already.
    std::weak_ptr<UIImageView> weak = std::static_pointer_cast<UIImageView>(shared_from_this());
    timer_ = NSTimer::scheduledTimerWithTimeInterval(pass / count, true, [weak](const std::shared_ptr<NSTimer>& t) {
        if (auto self = weak.lock()) {
            self->tick();
        } else {
            t->invalidate();
        }
    });
}

void UIImageView::tick() {
    const auto frames = playableFrames();
    if (!animating_ || frames.empty()) {
        stopAnimating();
        return;
    }
    // The first frame went up at the start, so a tick moves on to the next one. With 10 frames the
    // tenth tick ends the pass; with 3 repeats the thirtieth stops the animation, after the last
    // frame has had its full time.
    if (++step_ >= frames.size()) {
        ++passes_;
        if (animationRepeatCount_ > 0 && passes_ >= animationRepeatCount_) {
            stopAnimating();
            return;
        }
        step_ = 0;
    }
    showFrame(frames[step_]);
}

void UIImageView::stopAnimating() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (!animating_) return;
    // Both fields are reset before showImage, which would otherwise show the frame again instead
    // of the still image.
    animating_ = false;
    frameIndex_ = -1;
    showImage();
}

std::string UIImageView::shownImageName() const {
    UIImageRef shown = frameIndex_ >= 0 ? animationImages_[static_cast<std::size_t>(frameIndex_)] : displayedImage();
    return shown ? shown->resourceName() : std::string();
}
