/*
 * Exercises UIImageView's still images, content mode and frame animation. The animation tests move
 * the fixture's clock with advance and then read the frame index and the layer's contents, so
 * their timings are worked out from the frame interval and need no real waiting. Images are told
 * apart by object, and some differ in size as well, so that a wrong choice would show in the
 * measured size.
 */
#include "platform/uikit/controls/UIImageView.h"

#include <gtest/gtest.h>

#include "platform/graphics/UIGraphics.h"
#include "tests/support/TestImages.h"
#include "tests/support/UIKitTest.h"

namespace {

using ImageViewTest = kelotest::UIKitTest;

UIImageRef imageOfSize(CGSize size) { return kelotest::filledImage(size, UIColor::redColor()); }

std::vector<UIImageRef> frames(int count) {
    std::vector<UIImageRef> out;
    // Widths of 10, 11, 12 and so on make the frames distinct.
    for (int i = 0; i < count; ++i) out.push_back(imageOfSize({10.0 + i, 10}));
    return out;
}

TEST_F(ImageViewTest, InitialSizeHighlightAndNoTouches) {
    auto still = imageOfSize({30, 20});
    // One point taller than the still image, so an intrinsic size taken from the wrong image would
    // be noticed.
    auto lit = imageOfSize({30, 21});
    auto v = alloc<UIImageView>();
    v->initWithImage(still, lit);
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 30, 20));
    EXPECT_EQ(v->intrinsicContentSize(), CGSizeMake(30, 20));
    EXPECT_FALSE(v->isUserInteractionEnabled());
    EXPECT_EQ(v->displayedImage(), still);
    v->setHighlighted(true);
    EXPECT_EQ(v->displayedImage(), lit);
    EXPECT_EQ(v->layer()->contents(), lit);
    // The view is still highlighted, so this shows the fallback to the normal image.
    v->setHighlightedImage(nullptr);
    EXPECT_EQ(v->displayedImage(), still);
    EXPECT_EQ(alloc<UIImageView>()->intrinsicContentSize(), CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric));
}

TEST_F(ImageViewTest, AContentModeSetAfterTheImageTakesEffectOnScreen) {
    auto v = alloc<UIImageView>();
    v->initWithFrame(CGRectMake(0, 0, 100, 100));
    window->addSubview(v);
    // Lets the first layout happen before the image and the mode are set, so the later changes
    // have to reach the layer by themselves.
    runUntilIdle();
    // A placeholder replaced by a photo, its mode set after it.
    v->setImage(imageOfSize({30, 20}));
    v->setContentMode(UIViewContentModeScaleAspectFill);
    runUntilIdle();
    EXPECT_EQ(v->layer()->contentsGravity(), kCAGravityResizeAspectFill);
    v->setContentMode(UIViewContentModeCenter);
    runUntilIdle();
    EXPECT_EQ(v->layer()->contentsGravity(), kCAGravityCenter);
}

TEST_F(ImageViewTest, FramesFollowTheClockAndStopAfterTheRepeats) {
    auto still = imageOfSize({5, 5});
    auto v = addView<UIImageView>(CGRectMake(0, 0, 40, 40));
    v->setImage(still);
    const auto images = frames(10);
    v->setAnimationImages(images);
    // Ten frames in one second give 0.1 s a frame.
    v->setAnimationDuration(1.0);
    v->setAnimationRepeatCount(3);
    v->startAnimating();
    ASSERT_TRUE(v->isAnimating());
    EXPECT_EQ(v->currentAnimationFrameIndex(), 0);
    EXPECT_EQ(v->layer()->contents(), images[0]);
    // One tick has passed, at 0.1 s. The checks fall halfway between ticks, so rounding in the
    // clock cannot change the result.
    advance(0.15);
    EXPECT_EQ(v->currentAnimationFrameIndex(), 1);
    advance(0.9);  // 1.05 s: the second pass has begun
    EXPECT_EQ(v->currentAnimationFrameIndex(), 0);
    // 29 ticks have passed: two passes use 20 and the remaining 9 lead to index 9.
    advance(1.9);  // 2.95 s: last frame of the third pass
    EXPECT_EQ(v->currentAnimationFrameIndex(), 9);
    EXPECT_TRUE(v->isAnimating());
    // At 3.05 s the thirtieth tick has completed the third pass.
    advance(0.1);
    EXPECT_FALSE(v->isAnimating());
    EXPECT_EQ(v->currentAnimationFrameIndex(), -1);
    EXPECT_EQ(v->layer()->contents(), still);
    // The still image was drawn by the test and not loaded by name, so the name is empty.
    EXPECT_EQ(v->shownImageName(), "");
}

TEST_F(ImageViewTest, ForeverSkipsMissingFramesAndDefaultsToThirtyPerSecond) {
    auto v = addView<UIImageView>(CGRectMake(0, 0, 40, 40));
    auto images = frames(4);
    // The gap at index 1 is skipped, yet the indices reported below remain those of the full list:
    // 0, 2, 3.
    images[1] = nullptr;
    v->setAnimationImages(images);
    v->startAnimating();  // 3 playable frames: 0.1 s a pass
    EXPECT_EQ(v->currentAnimationFrameIndex(), 0);
    // A millisecond beyond the interval makes sure that the first tick has fired.
    advance(1.0 / 30 + 0.001);
    EXPECT_EQ(v->currentAnimationFrameIndex(), 2);
    advance(1.0 / 30);
    EXPECT_EQ(v->currentAnimationFrameIndex(), 3);
    // About a hundred passes at 0.1 s each; with a repeat count of 0 the animation must still be
    // running.
    advance(10);
    EXPECT_TRUE(v->isAnimating());
    v->stopAnimating();
    EXPECT_FALSE(v->isAnimating());
    // No still image was set, so stopping leaves the layer empty.
    EXPECT_EQ(v->layer()->contents(), nullptr);
    // No frames: nothing to play.
    auto empty = addView<UIImageView>(CGRectMake(0, 0, 40, 40));
    empty->setAnimationImages({nullptr});
    empty->startAnimating();
    EXPECT_FALSE(empty->isAnimating());
}

TEST_F(ImageViewTest, ADeadViewStopsItsTimer) {
    auto v = alloc<UIImageView>();
    v->setAnimationImages(frames(3));
    v->startAnimating();
    // The view was never added to the window, so this drops its last owner, provided that the
    // timer does not hold one.
    v.reset();
    advance(1);  // no crash, nothing kept alive
    SUCCEED();
}

}  // namespace
