/*
 * Checks how colours keep their space, answer component queries, clamp their input, convert to and
 * from hue, and describe themselves. Exact comparisons are used where values should pass through
 * unchanged, and tolerances where the hue arithmetic can round. Each test builds its own colours
 * or takes the shared named ones, so the tests do not depend on order.
 */
#include "platform/graphics/UIColor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(UIColor, SpacesAreKeptAndNeverEqualAcross) {
    auto white = UIColor::whiteColor();
    auto rgbWhite = UIColor::colorWithRed(1, 1, 1, 1);
    EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(white->CGColor())), kCGColorSpaceModelMonochrome);
    EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(rgbWhite->CGColor())), kCGColorSpaceModelRGB);
    EXPECT_FALSE(white->isEqual(rgbWhite.get()));
    EXPECT_TRUE(rgbWhite->isEqual(UIColor::colorWithRed(1, 1, 1, 1).get()));
    EXPECT_TRUE(white->isEqual(UIColor::colorWithWhite(1, 1).get()));
    // Equal colours must hash alike even when they are separate objects, as here.
    EXPECT_EQ(white->hash(), UIColor::colorWithWhite(1, 1)->hash());
    EXPECT_FALSE(rgbWhite->isEqual(UIColor::colorWithRed(1, 1, 1, 0.5).get()));
}

TEST(UIColor, ComponentQueries) {
    CGFloat r, g, b, a, w;
    // Monochrome colours answer RGB too; RGB colours do not answer white.
    ASSERT_TRUE(UIColor::darkGrayColor()->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(r, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(b, 1.0 / 3.0);
    EXPECT_EQ(a, 1);
    ASSERT_TRUE(UIColor::clearColor()->getWhite(&w, &a));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(a, 0);
    EXPECT_FALSE(UIColor::redColor()->getWhite(&w, &a));
    ASSERT_TRUE(UIColor::orangeColor()->getRed(&r, &g, &b, &a));
    EXPECT_EQ(g, 0.5);

    auto translucent = UIColor::redColor()->colorWithAlphaComponent(0.25);
    ASSERT_TRUE(translucent->getRed(&r, &g, &b, &a));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(a, 0.25);
    // Changing alpha must not convert a grey to RGB.
    EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(UIColor::grayColor()->colorWithAlphaComponent(0.5)->CGColor())),
              kCGColorSpaceModelMonochrome);
}

TEST(UIColor, ValuesAreClamped) {
    CGFloat r, g, b, a;
    // Covers a value above the range, one below it and NaN, which is expected to become 0.
    UIColor::colorWithRed(1.5, -0.2, NAN, 2)->getRed(&r, &g, &b, &a);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(a, 1);
}

// One table row: hue, saturation and brightness as input, then the RGB expected from them.
struct HsbCase {
    CGFloat h, s, v;
    CGFloat r, g, b;
};

TEST(UIColor, HueSaturationBrightnessTable) {
    // The rows hold the three primaries, yellow on a sector boundary, a half-saturated cyan, and a
    // grey whose hue cannot survive the round trip.
    const HsbCase cases[] = {
        {0, 1, 1, 1, 0, 0},       {1.0 / 3, 1, 1, 0, 1, 0},       {2.0 / 3, 1, 1, 0, 0, 1},
        {1.0 / 6, 1, 1, 1, 1, 0}, {0.5, 0.5, 0.8, 0.4, 0.8, 0.8}, {0.25, 0, 0.6, 0.6, 0.6, 0.6},
    };
    for (const auto& c : cases) {
        // Adds the row's input to a failure message, since all rows share the same assertions.
        SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.v);
        auto color = UIColor::colorWithHue(c.h, c.s, c.v, 1);
        CGFloat r, g, b, a;
        ASSERT_TRUE(color->getRed(&r, &g, &b, &a));
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
        CGFloat h, s, v;
        ASSERT_TRUE(color->getHue(&h, &s, &v, &a));
        // With saturation 0 the three channels are equal and getHue reports 0, not the 0.25 that
        // went in.
        if (c.s > 0) {
            EXPECT_NEAR(h, c.h, 1e-12);
        }
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
    }
}

TEST(UIColor, Descriptions) {
    EXPECT_EQ(UIColor::redColor()->description(), "UIDeviceRGBColorSpace 1 0 0 1");
    EXPECT_EQ(UIColor::colorWithWhite(0.5, 1)->description(), "UIDeviceWhiteColorSpace 0.5 1");
}

}  // namespace
