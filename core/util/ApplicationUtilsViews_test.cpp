/*
 * Builds views, layers and snapshots through ApplicationUtils and ImageUtil and inspects the
 * result: frames, parents, colours, image names and pixels. Tests that need a parent get it from
 * addView of the shared fixture, and the expected frames are in that parent's coordinates. Two
 * tests change the shared platform settings, such as the system version or screen height, ahead of
 * the call that depends on them, so the order of lines inside a test matters. The snapshot test
 * installs a layer renderer, which the fixture takes out again afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/util/ApplicationUtils.h"
#include "core/util/ImageUtil.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/LayerRendering.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "tests/support/UIKitTest.h"

namespace {

class ApplicationUtilsViewsTest : public kelotest::UIKitTest {
protected:
    void TearDown() override {
        // The snapshot test's renderer holds a reference to a local vector of that test. Left in
        // place, it would write to a dead object at the next rendering.
        platform::setLayerRenderer({});
        kelotest::UIKitTest::TearDown();
    }
    // Compares with lineColor itself, so a change of the shared grey needs no change in these
    // tests.
    static bool isLineGrey(const CGColorRef& color) {
        return CGColorEqualToColor(color, ApplicationUtils::lineColor()->CGColor());
    }
};

TEST_F(ApplicationUtilsViewsTest, DividingAndHairLines) {
    auto line = ApplicationUtils::getDividingLineWithRect(CGRectMake(15, 44, 345, 0.5), UIColor::redColor());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->frame(), CGRectMake(15, 44, 345, 0.5));
    EXPECT_TRUE(line->backgroundColor()->isEqual(UIColor::redColor().get()));
    // The dividing line comes back without a parent, so placing it is up to the caller, unlike
    // drawLineWithFrame, which puts its layer into the host.
    EXPECT_EQ(line->superview(), nullptr);

    auto host = addView(CGRectMake(10, 20, 100, 40));
    auto drawn = ApplicationUtils::drawLineWithFrame(CGRectMake(0, 39.5, 100, 0.5), host);
    ASSERT_EQ(host->layer()->sublayers().size(), 1u);
    EXPECT_EQ(host->layer()->sublayers()[0], drawn);
    EXPECT_EQ(drawn->frame(), CGRectMake(0, 39.5, 100, 0.5));
    EXPECT_TRUE(isLineGrey(drawn->backgroundColor()));

    // The codes mean top 1, left 2, bottom 4 and right 8. On the 100 by 40 host the bottom line
    // starts at 40 - 0.5 = 39.5 and the right one at 100 - 0.5 = 99.5. Codes are not combined: 3
    // gives an empty frame, not top and left together.
    const std::pair<int, CGRect> sides[] = {{1, CGRectMake(0, 0, 100, 0.5)},
                                            {2, CGRectMake(0, 0, 0.5, 40)},
                                            {4, CGRectMake(0, 39.5, 100, 0.5)},
                                            {8, CGRectMake(99.5, 0, 0.5, 40)},
                                            {3, CGRectZero},
                                            {16, CGRectZero}};
    for (const auto& [side, frame] : sides) {
        auto border = ApplicationUtils::drawBorder(side, host);
        EXPECT_EQ(border->frame(), frame) << side;
        // Even an unknown code adds its layer to the host, just with an empty frame.
        EXPECT_EQ(border->superlayer(), host->layer()) << side;
        EXPECT_TRUE(isLineGrey(border->backgroundColor()));
    }
    // One layer from drawLineWithFrame and six from the loop.
    EXPECT_EQ(host->layer()->sublayers().size(), 7u);
}

TEST_F(ApplicationUtilsViewsTest, LabelLine) {
    auto host = addView(CGRectMake(0, 100, 375, 44));
    auto line = ApplicationUtils::addLineWithFram(CGRectMake(15, 43.5, 360, 0.5), host);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->superview(), host);
    EXPECT_EQ(line->frame(), CGRectMake(15, 43.5, 360, 0.5));
    EXPECT_TRUE(isLineGrey(line->backgroundColor()->CGColor()));
    // Without a host the line is still created and returned; it simply has no parent.
    EXPECT_EQ(ApplicationUtils::addLineWithFram(CGRectMake(0, 0, 1, 1), nullptr)->superview(), nullptr);
}

// The orange stars uncover the filled fraction of the bar; five stars' fraction (437.5 / 420)
// reaches past the artwork's end, so the bar is full and nothing is drawn past it.
TEST_F(ApplicationUtilsViewsTest, FiveStarBar) {
    // The expected fractions fit 5 + 86.5 for each whole star + 64 times the remaining part, over
    // 420. A score of 2.5 gives 5 + 173 + 32 = 210, which is half, and 4.9 gives 5 + 346 + 57.6 =
    // 408.6. Even a score of 0 uncovers 5 / 420.
    const std::pair<double, double> scores[] = {{0, 5.0 / 420}, {2.5, 0.5}, {4, 351.0 / 420}, {4.9, 408.6 / 420}, {5, 1}};
    for (const auto& [score, fraction] : scores) {
        auto bar = ApplicationUtils::creatStarsWithFrame(CGRectMake(10, 10, 105, 16), score);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->frame(), CGRectMake(10, 10, 105, 16));
        // The order matters: the later subview is drawn on top, so the orange stars must come
        // after the grey ones.
        ASSERT_EQ(bar->subviews().size(), 2u);
        auto grey = std::dynamic_pointer_cast<UIImageView>(bar->subviews()[0]);
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->frame(), CGRectMake(0, 0, 105, 16));
        ASSERT_TRUE(grey->image());
        EXPECT_EQ(grey->image()->resourceName(), "stars_bg_gray");
        auto orange = bar->subviews()[1];
        EXPECT_NEAR(orange->frame().size.width, 105 * fraction, 1e-9) << score;
        EXPECT_EQ(orange->frame().size.height, 16);
        EXPECT_EQ(orange->layer()->contents(), UIImage::imageNamed("stars_bg_orange")->CGImage());
        // contentsRect is in unit coordinates. Cropping the artwork by the same fraction as the
        // view's width keeps the stars at their proportions; without the crop the whole row would
        // be squeezed into the narrower view.
        EXPECT_EQ(orange->layer()->contentsRect().size.width, fraction);
        EXPECT_EQ(orange->layer()->contentsRect().size.height, 1);
    }
}

TEST_F(ApplicationUtilsViewsTest, EmptyListWatermark) {
    auto mark = ApplicationUtils::addWaterMarkInitWithFrame(CGRectMake(0, 64, 375, 500), "暂无订单");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->frame(), CGRectMake(0, 64, 375, 500));
    EXPECT_TRUE(mark->backgroundColor()->isEqual(UIColor::clearColor().get()));
    ASSERT_EQ(mark->subviews().size(), 2u);

    auto image = std::dynamic_pointer_cast<UIImageView>(mark->subviews()[0]);
    ASSERT_TRUE(image);
    const CGSize natural = UIImage::imageNamed("icon_listview_blank")->size();
    const CGRect placed = image->frame();  // a frame goes through the layer's position: compare near
    EXPECT_DOUBLE_EQ(placed.origin.x, (375 - natural.width) / 2);
    // The picture sits above the middle: a third of the free height is above it and two thirds
    // below, while across it is centred.
    EXPECT_NEAR(placed.origin.y, (500 - natural.height) / 3, 1e-9);
    EXPECT_EQ(placed.size, natural);
    EXPECT_FALSE(image->isUserInteractionEnabled());

    auto title = std::dynamic_pointer_cast<UILabel>(mark->subviews()[1]);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->frame().size, CGSizeMake(375, 40));
    // The title follows the picture's bottom edge, so a taller picture moves it down.
    EXPECT_NEAR(title->frame().origin.y, CGRectGetMaxY(placed) + 10, 1e-9);
    EXPECT_EQ(title->text(), "暂无订单");
    EXPECT_EQ(title->numberOfLines(), 2);
    EXPECT_EQ(title->textAlignment(), NSTextAlignmentCenter);
    EXPECT_EQ(title->font()->pointSize(), 15);
    EXPECT_TRUE(title->textColor()->isEqual(UIColor::lightGrayColor().get()));
}

// This variant covers the host's bounds, so its origin is (0, 0) although the host itself starts
// at y 64. Its subviews are in the reverse order of the frame-based variant: title first, then
// image. With no image name given, the blank-list icon is used.
TEST_F(ApplicationUtilsViewsTest, EmptyListWatermarkOverAHost) {
    auto host = addView(CGRectMake(0, 64, 375, 603));
    auto mark = ApplicationUtils::addWaterMarkInitWithSuper(host, "还没有人评价过你", std::nullopt);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->superview(), host);
    EXPECT_EQ(mark->frame(), CGRectMake(0, 0, 375, 603));
    EXPECT_TRUE(mark->backgroundColor()->isEqual(UIColor::clearColor().get()));
    ASSERT_EQ(mark->subviews().size(), 2u);
    auto title = std::dynamic_pointer_cast<UILabel>(mark->subviews()[0]);
    auto image = std::dynamic_pointer_cast<UIImageView>(mark->subviews()[1]);
    ASSERT_TRUE(title && image);
    EXPECT_EQ(title->numberOfLines(), 0);
    EXPECT_EQ(title->text(), "还没有人评价过你");
    EXPECT_EQ(image->image()->resourceName(), "icon_listview_blank");
    EXPECT_FALSE(image->isUserInteractionEnabled());

    // The positions come from constraints, so the frames are settled once layout has run; checked
    // earlier they would not show the final places.
    window->layoutIfNeeded();
    // The title is centred on the view, the image centred above it, 10 points apart.
    EXPECT_NEAR(CGRectGetMidX(title->frame()), 375.0 / 2, 1e-6);
    EXPECT_NEAR(CGRectGetMidY(title->frame()), 603.0 / 2, 1e-6);
    EXPECT_NEAR(CGRectGetMidX(image->frame()), 375.0 / 2, 1e-6);
    EXPECT_NEAR(CGRectGetMaxY(image->frame()), CGRectGetMinY(title->frame()) - 10, 1e-6);
    EXPECT_EQ(image->frame().size, image->image()->size());
    EXPECT_EQ(platform::layoutConflictCount(), 0u);

    // A second mark goes onto the same host. Its image name is checked without another layout
    // pass, since the name does not depend on frames.
    auto named = ApplicationUtils::addWaterMarkInitWithSuper(host, "暂无", std::string("stars_bg_gray"));
    auto namedImage = std::dynamic_pointer_cast<UIImageView>(named->subviews()[1]);
    EXPECT_EQ(namedImage->image()->resourceName(), "stars_bg_gray");
}

// Counts taps on the mask.
class MaskTarget : public NSObject {
public:
    void tapped() { ++taps; }
    int taps = 0;
};

TEST_F(ApplicationUtilsViewsTest, TappableImageMask) {
    auto target = alloc<MaskTarget>();
    // Ties the selector's name to the member function, so the mask can call the target when it is
    // touched.
    const SEL tapped("tapped", &MaskTarget::tapped);
    auto image = UIImage::imageWithCGImage(platform::makeSolidImage(4, 4, {255, 0, 0, 255}));
    auto mask = ApplicationUtils::showMask(image, CGRectMake(0, 0, 375, 667), target, tapped);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->frame(), CGRectMake(0, 0, 375, 667));
    ASSERT_EQ(mask->subviews().size(), 1u);
    auto picture = std::dynamic_pointer_cast<UIImageView>(mask->subviews()[0]);
    ASSERT_TRUE(picture);
    // The picture takes the size of the mask, not the 4 by 4 of its image.
    EXPECT_EQ(picture->frame(), mask->bounds());
    EXPECT_EQ(picture->image(), image);
    // The picture covers the whole mask, so with its own interaction off the touches reach the
    // control behind it.
    EXPECT_FALSE(picture->isUserInteractionEnabled());
    mask->sendActionsForControlEvents(UIControlEventTouchUpInside);
    mask->sendActionsForControlEvents(UIControlEventTouchDown);
    // Two events were sent, but the target is registered for the touch-up inside alone, so the
    // touch-down adds nothing.
    EXPECT_EQ(target->taps, 1);

    // On system 6.1 the mask is moved down by 20 points with its size unchanged.
    platform::settings().systemVersion = "6.1";
    EXPECT_EQ(ApplicationUtils::showMask(image, CGRectMake(0, 0, 320, 460), target, tapped)->frame(),
              CGRectMake(0, 20, 320, 460));
}

TEST_F(ApplicationUtilsViewsTest, TabScreenFrameAndScreenHeight) {
    auto content = addView(CGRectMake(5, 5, 10, 10));
    ApplicationUtils::setTabBarViewFrame(content);
    // The view's former frame plays no part. The height is 667 - 20 - 49 + 20 = 618 here, and 598
    // on system 6.1, where the last 20 points are not added.
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 320, 667 - 20 - 49 + 20));
    platform::settings().systemVersion = "6.1";
    ApplicationUtils::setTabBarViewFrame(content);
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 320, 667 - 20 - 49));
    // The first call gives 568 - 20 = 548, so this height has to be set before
    // availableScreenHeight is called.
    platform::settings().screenHeight = 568;
    EXPECT_EQ(ApplicationUtils::availableScreenHeight(), 548.0f);
    platform::settings().screenHeight = 667;
    EXPECT_EQ(ApplicationUtils::availableScreenHeight(), 548.0f);  // fixed at its first use
}

TEST_F(ApplicationUtilsViewsTest, SnapshotsOfViews) {
    // A renderer that paints each layer's background and notes whether it was hidden.
    std::vector<bool> hiddenWhenDrawn;
    platform::setLayerRenderer([&](const std::shared_ptr<CALayer>& layer, const CGContextRef& context) {
        // Noting the flag during the drawing is the way to see that the view was shown for a
        // moment; after the call it is hidden again.
        hiddenWhenDrawn.push_back(layer->isHidden());
        CGContextSetFillColorWithColor(context, layer->backgroundColor());
        CGContextFillRect(context, layer->bounds());
    });
    auto view = addView(CGRectMake(40, 40, 30, 20));
    view->setBackgroundColor(UIColor::blueColor());
    view->setHidden(true);

    auto snapshot = ImageUtil::imageFromView(view);
    ASSERT_TRUE(snapshot);
    // A single entry that is false: the layer was drawn once, and while visible.
    EXPECT_EQ(hiddenWhenDrawn, std::vector<bool>{false});
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(snapshot->size(), CGSizeMake(30, 20));
    EXPECT_EQ(snapshot->scale(), 2);
    EXPECT_TRUE(snapshot->CGImage()->opaque());
    // At scale 2 the 30 by 20 points make 60 by 40 pixels, so (59, 39) is the last pixel, and its
    // colour shows that the drawing reached the far corner.
    EXPECT_EQ(platform::pixelAt(snapshot->CGImage(), 59, 39), (platform::PixelRGBA{0, 0, 255, 255}));

    auto smaller = ImageUtil::imageFromView(view, CGSizeMake(15, 10));
    ASSERT_TRUE(smaller);
    EXPECT_EQ(smaller->size(), CGSizeMake(15, 10));
    // Likewise the last pixel of 15 by 10 points at scale 2.
    EXPECT_EQ(platform::pixelAt(smaller->CGImage(), 29, 19), (platform::PixelRGBA{0, 0, 255, 255}));
    EXPECT_EQ(ImageUtil::imageFromView(view, CGSizeMake(30, 20))->size(), CGSizeMake(30, 20));
    EXPECT_EQ(ImageUtil::imageFromView(nullptr), nullptr);
}

}  // namespace
