// The image operations of the cropper and the small drawing routines, by their pixels: every
// orientation redrawn upright, resizing and fitting, the rotation canvas, crops in displayed
// points, rounded corners and view snapshots.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/view/UIView.h"
#include "tests/support/UIKitTest.h"
#include "ui/media/UIImage+CS_Extensions.h"
#include "ui/media/UIImage+RoundedCorner.h"
#include "ui/media/UIView+ContentImage.h"

namespace {

namespace cs = UIImage_CS_Extensions;
using platform::PixelRGBA;

constexpr PixelRGBA kImageGeometryRed{255, 0, 0, 255};
constexpr PixelRGBA kImageGeometryGreen{0, 255, 0, 255};
constexpr PixelRGBA kImageGeometryBlue{0, 0, 255, 255};
constexpr PixelRGBA kImageGeometryWhite{255, 255, 255, 255};

// A w x h bitmap whose quadrants are red (top left), green (top right), blue (bottom left)
// and white (bottom right), so every turn and mirror shows.
CGImageRef quadrantBitmap(int w, int h) {
    platform::PixelWords pixels(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            std::uint32_t rgb = !bottom ? (!right ? 0xFF0000u : 0x00FF00u) : (!right ? 0x0000FFu : 0xFFFFFFu);
            pixels[static_cast<std::size_t>(y * w + x)] = 0xFF000000u | rgb;
        }
    }
    return std::make_shared<CGImage>(w, h, std::move(pixels), true);
}

// The size is that of the stored bitmap in pixels. The displayed size in points is divided by the
// scale, and quarter turns swap its sides.
UIImageRef quadrants(int w, int h, UIImageOrientation o, CGFloat scale = 1) {
    return UIImage::imageWithCGImage(quadrantBitmap(w, h), scale, o);
}

// The colour at a fraction of an image's pixels (from its top left).
PixelRGBA at(const UIImageRef& image, double fx, double fy) {
    // Reads the stored bitmap and ignores the image's orientation, so a turned image must be
    // redrawn upright before its shown colours can be compared. Fractions must stay below 1, since
    // 1 would address the column or row after the last.
    const auto& b = image->CGImage();
    return platform::pixelAt(b, static_cast<int>(fx * b->width()), static_cast<int>(fy * b->height()));
}

class ImageGeometryTest : public kelotest::UIKitTest {};

TEST_F(ImageGeometryTest, FixOrientationRedrawsEveryOrientationAsShown) {
    for (int o = 0; o < 8; ++o) {
        SCOPED_TRACE(o);
        auto image = quadrants(40, 20, static_cast<UIImageOrientation>(o));
        auto fixed = cs::fixOrientation(image);
        ASSERT_TRUE(fixed);
        if (o == UIImageOrientationUp) {
            // Compares the references, not the pixels: no new image may be made.
            EXPECT_EQ(fixed, image) << "an upright image is returned itself";
            continue;
        }
        EXPECT_EQ(fixed->imageOrientation(), UIImageOrientationUp);
        EXPECT_EQ(fixed->scale(), 1);
        // The displayed size must survive the redraw: a 40 x 20 bitmap shown with a quarter turn
        // is 20 x 40 before and after.
        EXPECT_EQ(fixed->size(), image->size());
        // The platform's own upright bitmap is the reference.
        const auto expected = platform::uprightBitmap(image->CGImage(), image->imageOrientation());
        ASSERT_EQ(fixed->CGImage()->width(), expected->width());
        // One sample in each quadrant is enough: with four different colours, each of the eight
        // orientations gives its own arrangement of the corners.
        for (double fy : {0.1, 0.9}) {
            for (double fx : {0.1, 0.9}) {
                EXPECT_EQ(at(fixed, fx, fy), at(UIImage::imageWithCGImage(expected), fx, fy)) << fx << "," << fy;
            }
        }
    }
    // A camera's portrait: the stored bitmap's width and height swapped.
    auto right = cs::fixOrientation(quadrants(160, 120, UIImageOrientationRight));
    EXPECT_EQ(right->CGImage()->width(), 120);
    EXPECT_EQ(right->CGImage()->height(), 160);
    // The sample is pixel (108, 16) of the 120 x 160 result.
    EXPECT_EQ(at(right, 0.9, 0.1), kImageGeometryRed) << "the stored top-left corner turns to the top right";
}

TEST_F(ImageGeometryTest, ResizingDrawsUprightAtTheScreensScale) {
    for (int o = 0; o < 8; ++o) {
        SCOPED_TRACE(o);
        auto image = quadrants(40, 20, static_cast<UIImageOrientation>(o));
        // These four values, Left and Right and their mirrored forms, swap the displayed width and
        // height.
        const bool turned = o == 2 || o == 3 || o == 6 || o == 7;
        // The requested size is in the stored bitmap's terms, not the displayed ones: 80 x 40
        // comes out as 40 x 80 for a quarter turn.
        auto resized = cs::resizedImageToSize(image, CGSizeMake(80, 40));
        ASSERT_TRUE(resized);
        EXPECT_EQ(resized->scale(), 2);
        EXPECT_EQ(resized->imageOrientation(), UIImageOrientationUp);
        EXPECT_EQ(resized->size(), turned ? CGSizeMake(40, 80) : CGSizeMake(80, 40));
        // The reference has a different pixel size, 40 x 20 against 160 x 80 for an upright image,
        // so the two are compared at equal fractions rather than equal positions.
        const auto upright = cs::fixOrientation(image);
        for (double fy : {0.1, 0.9}) {
            for (double fx : {0.1, 0.9}) EXPECT_EQ(at(resized, fx, fy), at(upright, fx, fy)) << fx << "," << fy;
        }
    }
    // Every orientation has its drawing; any other value none.
    for (int o = 0; o < 8; ++o) EXPECT_TRUE(cs::orientationDrawing(o, 4, 2)) << o;
    // The nearest values on either side of the valid range 0 to 7.
    EXPECT_FALSE(cs::orientationDrawing(8, 4, 2));
    EXPECT_FALSE(cs::orientationDrawing(-1, 4, 2));
}

TEST_F(ImageGeometryTest, FittingCoversTheBox) {
    struct Case {
        // Stored bitmap pixels, which are also points here because quadrants defaults to scale 1.
        int w, h;
        UIImageOrientation o;
        CGSize box;
        // When false, an image smaller than the box keeps its size instead of being enlarged.
        bool scaleIfSmaller;
        // The displayed size, with the sides already swapped for a quarter turn.
        CGSize result;
    };
    // The larger of the two ratios decides, so the result covers the box and may stick out on one
    // side. For 400 x 300 in 320 x 320 it is max(0.8, 1.067), giving 426.67 x 320; the fraction is
    // cut off, not rounded, hence 426. The Right cases are measured as displayed: 200 x 100 counts
    // as 100 x 200 and fills its box exactly.
    const Case cases[] = {
        {200, 100, UIImageOrientationUp, {100, 100}, true, {200, 100}},
        {200, 100, UIImageOrientationUp, {50, 100}, true, {200, 100}},
        {40, 30, UIImageOrientationUp, {100, 100}, false, {40, 30}},
        {40, 30, UIImageOrientationUp, {100, 100}, true, {133, 100}},
        {400, 300, UIImageOrientationUp, {320, 320}, true, {426, 320}},
        {200, 100, UIImageOrientationRight, {100, 200}, true, {100, 200}},
        {160, 120, UIImageOrientationRight, {320, 240}, false, {120, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " o" + std::to_string(c.o));
        auto fitted = cs::resizedImageToFitInSize(quadrants(c.w, c.h, c.o), c.box, c.scaleIfSmaller);
        ASSERT_TRUE(fitted);
        EXPECT_EQ(fitted->size(), c.result);
    }
}

TEST_F(ImageGeometryTest, RotationCanvasesAndContent) {
    auto image = quadrants(100, 50, UIImageOrientationUp);
    auto quarter = cs::imageRotatedByRadians(image, std::numbers::pi / 2);
    ASSERT_TRUE(quarter);
    // The cosine of this angle is about 6e-17 in floating point, not zero. Such a remainder must
    // not push the canvas, which is in whole pixels, from 50 up to 51.
    EXPECT_EQ(quarter->size(), CGSizeMake(50, 100));
    auto same = cs::imageRotatedByRadians(image, 0);
    EXPECT_EQ(same->size(), CGSizeMake(100, 50));
    // A zero angle still goes through the rotation, so all four corners are checked to show that
    // it moves nothing.
    for (double fy : {0.1, 0.9}) {
        for (double fx : {0.1, 0.9}) EXPECT_EQ(at(same, fx, fy), at(image, fx, fy));
    }
    // A clockwise quarter turn on the screen: the top-left red goes to the top right.
    EXPECT_EQ(at(quarter, 0.9, 0.1), kImageGeometryRed);
    // Together with the red corner above and the blue one below, this fixes the direction; the
    // size alone would be the same for a turn the other way.
    EXPECT_EQ(at(quarter, 0.9, 0.9), kImageGeometryGreen);
    EXPECT_EQ(at(quarter, 0.1, 0.1), kImageGeometryBlue);
    auto half = cs::imageRotatedByDegrees(image, 180);
    EXPECT_EQ(half->size(), CGSizeMake(100, 50));
    EXPECT_EQ(at(half, 0.1, 0.1), kImageGeometryWhite);
    auto eighth = cs::imageRotatedByDegrees(image, 45);
    // The canvas is the bounding box of the turned image: (100 + 50) / 1.414 = 106.07, rounded up
    // to 107 so that no edge is cut off.
    EXPECT_EQ(eighth->size().width, std::ceil(150 / std::sqrt(2.0))) << "the canvas in whole pixels";
    EXPECT_EQ(eighth->scale(), 1) << "the image's own scale";
}

TEST_F(ImageGeometryTest, CropsInDisplayedPoints) {
    // The whole of a Right image: the same picture, still turned.
    auto right = quadrants(160, 120, UIImageOrientationRight);
    // The rectangle uses the displayed size, 120 x 160, although the stored bitmap is 160 x 120.
    auto whole = cs::cropImage(right, CGRectMake(0, 0, right->size().width, right->size().height));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->imageOrientation(), UIImageOrientationRight);
    EXPECT_EQ(whole->size(), CGSizeMake(120, 160));
    // The top half as shown of a Down image is the stored bottom half.
    auto down = quadrants(40, 20, UIImageOrientationDown);
    auto top = cs::cropImage(down, CGRectMake(0, 0, 40, 10));
    EXPECT_EQ(top->size(), CGSizeMake(40, 10));
    // The crop keeps its orientation and at() reads stored pixels, so it is redrawn upright first.
    // The stored lower half is blue then white; turned by 180 degrees, white comes first.
    EXPECT_EQ(at(cs::fixOrientation(top), 0.1, 0.5), kImageGeometryWhite);
    // Scale 2: the rectangle is in points.
    auto doubled = quadrants(40, 20, UIImageOrientationUp, 2);
    // In pixels this is x 20 to 39 and y 0 to 9 of the 40 x 20 bitmap, exactly the green quadrant.
    auto quarterPart = cs::cropImage(doubled, CGRectMake(10, 0, 10, 5));
    EXPECT_EQ(quarterPart->size(), CGSizeMake(10, 5));
    EXPECT_EQ(quarterPart->CGImage()->width(), 20);
    EXPECT_EQ(at(quarterPart, 0.5, 0.5), kImageGeometryGreen);
    // What lies outside is dropped; nothing left is no image.
    EXPECT_EQ(cs::cropImage(doubled, CGRectMake(15, -5, 50, 10))->size(), CGSizeMake(5, 5));
    // The image covers only 20 x 10 points, so this rectangle misses it altogether. The one before
    // still overlapped it from x 15 to 20 and y 0 to 5, which left 5 x 5.
    EXPECT_FALSE(cs::cropImage(doubled, CGRectMake(100, 100, 10, 10)));
    EXPECT_FALSE(cs::cropImage(nullptr, CGRectMake(0, 0, 1, 1)));
}

TEST_F(ImageGeometryTest, RoundedCornersAndSnapshots) {
    auto image = quadrants(40, 40, UIImageOrientationUp);
    auto rounded = UIImage_RoundedCorner::drawRectWithRoundedCorner(image, 10, CGSizeMake(40, 40));
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->scale(), 2);
    // The corner pixel lies about 14 points from the arc's centre at (10, 10), beyond the radius
    // of 10, so it must be fully transparent.
    EXPECT_EQ(platform::pixelAt(rounded->CGImage(), 0, 0).a, 0) << "the corner is cut";
    EXPECT_EQ(at(rounded, 0.25, 0.25), kImageGeometryRed);
    EXPECT_EQ(at(rounded, 0.75, 0.75), kImageGeometryWhite);

    // The view sits away from its parent's origin on purpose for the check: the snapshot must
    // start at the view's own corner, or the sampled colours would shift.
    auto view = addView(CGRectMake(10, 10, 30, 20));
    view->setBackgroundColor(UIColor::blueColor());
    auto dot = addView(CGRectMake(0, 0, 15, 20), view);
    dot->setBackgroundColor(UIColor::redColor());
    commit();
    auto snapshot = UIView_ContentImage::contentImage(view);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->size(), CGSizeMake(30, 20));
    EXPECT_EQ(snapshot->scale(), 2);
    // A quarter of the width is 7.5 points, inside the 15-point subview, so subviews are part of
    // the snapshot; three quarters is 22.5, where only the view's own background shows.
    EXPECT_EQ(at(snapshot, 0.25, 0.5), kImageGeometryRed);
    EXPECT_EQ(at(snapshot, 0.75, 0.5), kImageGeometryBlue);
}

}  // namespace
