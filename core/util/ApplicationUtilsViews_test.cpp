#include <gtest/gtest.h>

#include <vector>

#include "core/util/ApplicationUtils.h"
#include "core/util/ImageUtil.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/LayerRendering.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/UIKitTest.h"

namespace {

class ApplicationUtilsViewsTest : public kelotest::UIKitTest {
protected:
    void TearDown() override {
        platform::setLayerRenderer({});
        kelotest::UIKitTest::TearDown();
    }
    static bool isLineGrey(const CGColorRef& color) {
        return CGColorEqualToColor(color, ApplicationUtils::lineColor()->CGColor());
    }
};

TEST_F(ApplicationUtilsViewsTest, DividingAndHairLines) {
    auto line = ApplicationUtils::getDividingLineWithRect(CGRectMake(15, 44, 345, 0.5), UIColor::redColor());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->frame(), CGRectMake(15, 44, 345, 0.5));
    EXPECT_TRUE(line->backgroundColor()->isEqual(UIColor::redColor().get()));
    EXPECT_EQ(line->superview(), nullptr);

    auto host = addView(CGRectMake(10, 20, 100, 40));
    auto drawn = ApplicationUtils::drawLineWithFrame(CGRectMake(0, 39.5, 100, 0.5), host);
    ASSERT_EQ(host->layer()->sublayers().size(), 1u);
    EXPECT_EQ(host->layer()->sublayers()[0], drawn);
    EXPECT_EQ(drawn->frame(), CGRectMake(0, 39.5, 100, 0.5));
    EXPECT_TRUE(isLineGrey(drawn->backgroundColor()));

    const std::pair<int, CGRect> sides[] = {{1, CGRectMake(0, 0, 100, 0.5)},
                                            {2, CGRectMake(0, 0, 0.5, 40)},
                                            {4, CGRectMake(0, 39.5, 100, 0.5)},
                                            {8, CGRectMake(99.5, 0, 0.5, 40)},
                                            {3, CGRectZero},
                                            {16, CGRectZero}};
    for (const auto& [side, frame] : sides) {
        auto border = ApplicationUtils::drawBorder(side, host);
        EXPECT_EQ(border->frame(), frame) << side;
        EXPECT_EQ(border->superlayer(), host->layer()) << side;
        EXPECT_TRUE(isLineGrey(border->backgroundColor()));
    }
    EXPECT_EQ(host->layer()->sublayers().size(), 7u);
}

TEST_F(ApplicationUtilsViewsTest, TabScreenFrameAndScreenHeight) {
    auto content = addView(CGRectMake(5, 5, 10, 10));
    ApplicationUtils::setTabBarViewFrame(content);
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 320, 667 - 20 - 49 + 20));
    platform::settings().systemVersion = "6.1";
    ApplicationUtils::setTabBarViewFrame(content);
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 320, 667 - 20 - 49));
    platform::settings().screenHeight = 568;
    EXPECT_EQ(ApplicationUtils::availableScreenHeight(), 548.0f);
    platform::settings().screenHeight = 667;
    EXPECT_EQ(ApplicationUtils::availableScreenHeight(), 548.0f);  // fixed at its first use
}

TEST_F(ApplicationUtilsViewsTest, SnapshotsOfViews) {
    // A renderer that paints each layer's background and notes whether it was hidden.
    std::vector<bool> hiddenWhenDrawn;
    platform::setLayerRenderer([&](const std::shared_ptr<CALayer>& layer, const CGContextRef& context) {
        hiddenWhenDrawn.push_back(layer->isHidden());
        CGContextSetFillColorWithColor(context, layer->backgroundColor());
        CGContextFillRect(context, layer->bounds());
    });
    auto view = addView(CGRectMake(40, 40, 30, 20));
    view->setBackgroundColor(UIColor::blueColor());
    view->setHidden(true);

    auto snapshot = ImageUtil::imageFromView(view);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(hiddenWhenDrawn, std::vector<bool>{false});
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(snapshot->size(), CGSizeMake(30, 20));
    EXPECT_EQ(snapshot->scale(), 2);
    EXPECT_TRUE(snapshot->CGImage()->opaque());
    EXPECT_EQ(platform::pixelAt(snapshot->CGImage(), 59, 39), (platform::PixelRGBA{0, 0, 255, 255}));

    auto smaller = ImageUtil::imageFromView(view, CGSizeMake(15, 10));
    ASSERT_TRUE(smaller);
    EXPECT_EQ(smaller->size(), CGSizeMake(15, 10));
    EXPECT_EQ(platform::pixelAt(smaller->CGImage(), 29, 19), (platform::PixelRGBA{0, 0, 255, 255}));
    EXPECT_EQ(ImageUtil::imageFromView(view, CGSizeMake(30, 20))->size(), CGSizeMake(30, 20));
    EXPECT_EQ(ImageUtil::imageFromView(nullptr), nullptr);
}

}  // namespace
