// The cropper: its restore invariant, zoom limits, double taps, quarter turns, and the cropped
// image at the real crop size.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/media/PelkImageCropper.h"

namespace {

using platform::PixelRGBA;

// A w x h photo at scale 1 in four coloured quadrants (red, green / blue, white).
UIImageRef cropperPhoto(int w, int h, UIImageOrientation o = UIImageOrientationUp) {
    platform::PixelWords pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Integer halves: with an odd size the extra column or row goes to the right or bottom
            // quadrants.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                0xFF000000u | (!bottom ? (!right ? 0xFF0000u : 0x00FF00u) : (!right ? 0x0000FFu : 0xFFFFFFu));
        }
    }
    return UIImage::imageWithCGImage(std::make_shared<CGImage>(w, h, std::move(pixels), true), 1, o);
}

class ImageCropperTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        // The screen size is set before the base SetUp runs, so whatever that builds from the
        // settings already has 320 x 568, the size expectRestored counts on.
        platform::PlatformSettings& s = platform::settings();
        s.screenWidth = 320;
        s.screenHeight = 568;
        UIDriverTest::SetUp();
        cropper = alloc<PelkImageCropper>();
        cropper->initFromNib(CGRectMake(0, 0, 320, 568));
        cropper->awakeFromNib();
        window->addSubview(cropper);
    }
    // Recomputes the restored state from the photo's displayed size alone, so it holds after a
    // pan, a zoom or a turn. It needs a crop size to be set and the cropper to fill the 320 x 568
    // screen.
    void expectRestored(const UIImageRef& photo) {
        const CGSize p = photo->size();
        // The smaller ratio shows the whole photo: 1000 x 800 gives min(0.32, 0.71) = 0.32, while
        // 400 x 2000 is limited by its height, min(0.8, 0.284) = 0.284.
        const CGFloat fit = std::min(320 / p.width, 568 / p.height);
        const CGRect crop = cropper->cropRect();
        EXPECT_EQ(crop.origin.x, 0);
        EXPECT_EQ(crop.size.width, 320);
        // The crop rectangle takes the full width and keeps the crop size's proportions: 320 x 240
        // stays 240 high and, centred on 284, runs from y 164 to 404.
        EXPECT_NEAR(crop.size.height, 320 * cropper->realCropsize().height / cropper->realCropsize().width, 1e-9);
        EXPECT_NEAR(CGRectGetMidY(crop), 284, 1e-9);
        EXPECT_EQ(cropper->maskView()->cropRect(), crop);
        EXPECT_NEAR(cropper->scrollView()->zoomScale(), fit, 1e-9);
        EXPECT_NEAR(cropper->scrollView()->minimumZoomScale(), fit, 1e-9);
        // The upper limit is the photo's own size, unless the fit already enlarges it; then both
        // limits are equal and there is no room to zoom.
        EXPECT_EQ(cropper->scrollView()->maximumZoomScale(), fit >= 1 ? fit : 1);
        const CGSize content = cropper->scrollView()->contentSize();
        EXPECT_NEAR(content.width, p.width * fit, 1e-6);
        const CGPoint offset = cropper->scrollView()->contentOffset();
        // The middle of the photo lies under the middle of the crop rectangle. For 1000 x 800 and
        // a 320 x 240 crop the content is 320 x 256, so the offset is (0, 128 - 284) = (0, -156).
        EXPECT_NEAR(offset.x, content.width / 2 - CGRectGetMidX(crop), 1e-6);
        EXPECT_NEAR(offset.y, content.height / 2 - CGRectGetMidY(crop), 1e-6);
        EXPECT_EQ(cropper->imgView()->layer()->transform(), CATransform3DMakeScale(fit, fit, 1));
    }

    // Sends two separate taps at one point and lets the first be handled before the second. It
    // does not wait for a zoom to finish, so callers settle the UI before checking.
    void doubleTapAt(CGPoint point) {
        ui.fingers().tap(point);
        ui.runUntilIdle();
        ui.fingers().tap(point);
        ui.runUntilIdle();
    }

    std::shared_ptr<PelkImageCropper> cropper;
};

TEST_F(ImageCropperTest, RestoreFitsTheWholePhotoUnderTheCropRectangle) {
    EXPECT_EQ(cropper->maskView()->cropRect().size, CGSizeZero) << "no hole until a crop size is set";
    cropper->actionRestore(false);  // without a photo: nothing
    cropper->setCropSize(CGSizeMake(320, 240));
    EXPECT_EQ(cropper->imageScale(), 1);
    // The fits are 0.32, 3.2, 0.284 and 0.32: limited by width, enlarged, limited by height, and
    // very flat. One cropper takes all four in turn, so nothing may linger from the photo before.
    const UIImageRef photos[] = {cropperPhoto(1000, 800), cropperPhoto(100, 80), cropperPhoto(400, 2000), cropperPhoto(1000, 200)};
    for (const auto& photo : photos) {
        SCOPED_TRACE(std::to_string(static_cast<int>(photo->size().width)) + "x" + std::to_string(static_cast<int>(photo->size().height)));
        cropper->setInputImage(photo);
        expectRestored(photo);
        // Panned and zoomed, a restore puts it all back.
        cropper->scrollView()->setZoomScale(cropper->scrollView()->maximumZoomScale());
        // For the 100 x 80 photo the zoom above changes nothing, as its limits coincide; there
        // this offset alone disturbs the restored state.
        cropper->scrollView()->setContentOffset(CGPointMake(13, 27));
        cropper->actionRestore(false);
        expectRestored(photo);
    }
    // A small photo cannot be zoomed beyond its fit.
    cropper->setInputImage(cropperPhoto(100, 80));
    EXPECT_EQ(cropper->scrollView()->minimumZoomScale(), cropper->scrollView()->maximumZoomScale());
    EXPECT_EQ(cropper->scrollView()->minimumZoomScale(), 3.2);
}

TEST_F(ImageCropperTest, ASquareCropComesBackAtItsPointSizeAndTheScreensScale) {
    // On the 568-point screen this crop spans y 124 to 444.
    cropper->setCropSize(CGSizeMake(320, 320));
    cropper->setInputImage(cropperPhoto(960, 1280));
    auto cropped = cropper->getCroppedImage();
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->size(), CGSizeMake(320, 320));
    // 320 points at scale 2 make 640 x 640 pixels, the range the pixel positions below refer to.
    EXPECT_EQ(cropped->scale(), 2);
    // The middle of the photo: the four quadrants meet in the middle of the crop.
    EXPECT_EQ(platform::pixelAt(cropped->CGImage(), 100, 100), (PixelRGBA{255, 0, 0, 255}));
    // The fit is 1/3, so the crop covers 960 x 960 photo pixels, rows 160 to 1119, and one result
    // pixel spans 1.5 of them. Pixel (540, 540) comes from (810, 970), past the middle (480, 640)
    // both ways.
    EXPECT_EQ(platform::pixelAt(cropped->CGImage(), 540, 540), (PixelRGBA{255, 255, 255, 255}));
    // Panned to the top left: red only.
    cropper->scrollView()->setContentOffset(CGPointMake(0, -cropper->cropRect().origin.y));
    auto corner = cropper->getCroppedImage();
    EXPECT_EQ(corner->size(), CGSizeMake(320, 320));
    EXPECT_EQ(platform::pixelAt(corner->CGImage(), 100, 100), (PixelRGBA{255, 0, 0, 255}));
    EXPECT_EQ(platform::pixelAt(corner->CGImage(), 600, 100), (PixelRGBA{0, 255, 0, 255}));
    // Result row 600 comes from photo row 900, below the colour change at row 640.
    EXPECT_EQ(platform::pixelAt(corner->CGImage(), 100, 600), (PixelRGBA{0, 0, 255, 255})) << "the top 960 rows of 1,280";
    EXPECT_TRUE(cropper->saveCroppedImage(sandboxPath("crop.png")));
    EXPECT_TRUE(UIImage::imageWithContentsOfFile(sandboxPath("crop.png")));
}

TEST_F(ImageCropperTest, AWidePhotoUnderASquareCropGivesOnlyItsPartInside) {
    cropper->setCropSize(CGSizeMake(320, 320));
    cropper->setInputImage(cropperPhoto(1000, 200));
    auto cropped = cropper->getCroppedImage();
    // Fitted at 0.32 the photo is 320 x 64 points, lower than the 320-point crop. Covering 320 x
    // 320 then takes the larger ratio, max(0.32, 1.6), and 1000 x 200 becomes 1600 x 320.
    ASSERT_TRUE(cropped);
    // The whole photo lies inside the crop rectangle; fitted to cover the crop size.
    EXPECT_EQ(cropped->size(), CGSizeMake(1600, 320));
}

TEST_F(ImageCropperTest, DoubleTapZoomsInAroundTheTapAndRestores) {
    cropper->setCropSize(CGSizeMake(320, 320));
    cropper->setInputImage(cropperPhoto(1000, 1000));
    ASSERT_EQ(cropper->scrollView()->zoomScale(), 0.32);
    doubleTapAt(CGPointMake(100, 200));
    ui.settle();
    EXPECT_EQ(cropper->scrollView()->zoomScale(), 1);
    const UIEdgeInsets in = cropper->scrollView()->contentInset();
    EXPECT_EQ(in.left, 0);
    // The inset equals the strip above the crop rectangle, (568 - 320) / 2, so the photo's edge
    // can be dragged as far as the crop's edge. The crop has the full width, hence no left inset.
    EXPECT_EQ(in.top, 124);
    // At zoom 1 the content is 1000 wide, and 500 - 160 = 340 is the offset that would centre it;
    // a tap at x 100, left of 160, has to land below that.
    EXPECT_LT(cropper->scrollView()->contentOffset().x, 500 - 160) << "zoomed towards the tap left of the middle";
    ui.screenshot(kelotest::testOutputPath("ui", "cropper_zoomed.png"));
    doubleTapAt(CGPointMake(100, 200));
    ui.settle();
    expectRestored(cropper->inputImage());
}

TEST_F(ImageCropperTest, QuarterTurnsComeRoundAndMirroredPhotosStay) {
    cropper->setCropSize(CGSizeMake(320, 240));
    cropper->setInputImage(cropperPhoto(400, 300));
    const UIImageOrientation order[] = {UIImageOrientationRight, UIImageOrientationDown, UIImageOrientationLeft,
                                        UIImageOrientationUp};
    for (UIImageOrientation o : order) {
        // Panned before each turn, so expectRestored also proves that turning centres the photo
        // again.
        cropper->scrollView()->setContentOffset(CGPointMake(40, 40));
        cropper->actionRotate();
        EXPECT_EQ(cropper->inputImage()->imageOrientation(), o);
        // The photo's displayed size swaps with each turn: 400 x 300 fits at 0.8, but 300 x 400 at
        // about 1.067, which makes its two zoom limits equal.
        expectRestored(cropper->inputImage());
    }
    // Finishing after a turn crops the turned photo, still at the crop size.
    cropper->actionRotate();
    auto turned = cropper->getCroppedImage();
    EXPECT_EQ(turned->size(), CGSizeMake(320, 240));
    // Values 4 to 7 are the mirrored orientations, for which actionRotate has to leave the
    // orientation as it is.
    for (int o = 4; o < 8; ++o) {
        cropper->setInputImage(cropperPhoto(400, 300, static_cast<UIImageOrientation>(o)));
        cropper->actionRotate();
        EXPECT_EQ(cropper->inputImage()->imageOrientation(), o);
    }
}

TEST_F(ImageCropperTest, WithoutACropSizeThePhotoComesBackUncropped) {
    cropper->setInputImage(cropperPhoto(400, 300, UIImageOrientationRight));
    auto whole = cropper->getCroppedImage();
    ASSERT_TRUE(whole);
    // The stored 400 x 300 bitmap is shown turned, so the upright result has its sides swapped.
    EXPECT_EQ(whole->size(), CGSizeMake(300, 400));
    EXPECT_EQ(whole->imageOrientation(), UIImageOrientationUp);
}

TEST_F(ImageCropperTest, BuiltInCode) {
    auto inCode = alloc<PelkImageCropper>();
    inCode->initWithImageFrameSizeCropSize(cropperPhoto(800, 600), CGSizeMake(300, 500), CGSizeMake(150, 100));
    EXPECT_EQ(inCode->frame(), CGRectMake(0, 0, 300, 500));
    // The view is 300 points wide and the crop size 150, so the crop is shown at twice its size:
    // 300 x 200, centred at y (500 - 200) / 2 = 150.
    EXPECT_EQ(inCode->imageScale(), 2);
    EXPECT_EQ(inCode->cropRect(), CGRectMake(0, 150, 300, 200));
    // The result has the requested crop size, not the 300 x 200 points it takes up on the screen.
    EXPECT_EQ(inCode->getCroppedImage()->size(), CGSizeMake(150, 100));
}

}  // namespace
