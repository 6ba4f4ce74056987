#pragma once
// Image views: an image (or its highlighted variant) shown as the layer's contents, placed by
// the content mode. They take no touches unless told to, and want the image's size.
//
// A list of animation images plays as frames on the run loop's clock: each frame shows for
// duration / count (the duration defaults to count / 30 s), the list repeats repeatCount times
// (0: forever), and the still image comes back when the frames stop. Missing (null) frames
// are skipped.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/uikit/view/UIView.h"

class NSTimer;

class UIImageView : public UIView {
public:
    UIImageView();
    ~UIImageView() override;
    // Sized to the image, at the origin.
    void initWithImage(const UIImageRef& image);
    void initWithImage(const UIImageRef& image, const UIImageRef& highlightedImage);

    const UIImageRef& image() const { return image_; }
    void setImage(const UIImageRef& image);
    const UIImageRef& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const UIImageRef& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // The image shown now.
    UIImageRef displayedImage() const;

    // ---- Frame animation ----
    const std::vector<UIImageRef>& animationImages() const { return animationImages_; }
    // Setting the frames stops a running animation.
    void setAnimationImages(const std::vector<UIImageRef>& images);
    // Seconds for one pass over the frames; 0 means count / 30 s.
    NSTimeInterval animationDuration() const { return animationDuration_; }
    void setAnimationDuration(NSTimeInterval duration);
    long animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(long count);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // The index (into animationImages) of the frame shown, or -1 when no frame is.
    long currentAnimationFrameIndex() const { return frameIndex_; }
    // Test aid: the resource name of what is on screen now (a frame or the still image; "" when
    // it was not loaded by name or there is none).
    std::string shownImageName() const;

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

    // Takes effect at once on what is shown.
    void setContentMode(UIViewContentMode mode) override;
    void layoutSubviews() override;

private:
    void showImage();
    void showFrame(long index);
    // The pass over the frames: the next frame, or the end of the animation.
    void tick();
    std::vector<long> playableFrames() const;

    UIImageRef image_;
    UIImageRef highlightedImage_;
    bool highlighted_ = false;
    std::vector<UIImageRef> animationImages_;
    NSTimeInterval animationDuration_ = 0;
    long animationRepeatCount_ = 0;
    bool animating_ = false;
    long frameIndex_ = -1;
    // Position in the playable frames and passes done.
    std::size_t step_ = 0;
    long passes_ = 0;
    std::shared_ptr<NSTimer> timer_;
};

namespace platform {
// The layer gravity that places contents as a content mode does.
const char* contentsGravityForContentMode(UIViewContentMode mode);
}  // namespace platform
