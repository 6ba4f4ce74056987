/*
 * Pins down the order in which transforms compose, how inversion treats singular input, and how
 * rectangles and sizes are mapped. The later tests do the same for the 3-D transforms and check
 * that they match the 2-D functions for work within the plane. Results that pass through sines,
 * cosines or division are compared with a tolerance, while results copied through unchanged or
 * built from small whole numbers are compared exactly.
 */
#include "platform/graphics/CGAffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/CATransform3D.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The tolerance absorbs rounding in the trigonometry: cos(kPi / 2) comes out as a tiny non-zero
// number in floating point.
void expectNear(CGPoint a, CGPoint b, double eps = 1e-9) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

struct ApplyCase {
    const char* name;
    CGAffineTransform t;
    CGPoint in, out;
};

TEST(CGAffineTransform, ComposeTable) {
    // The point (1, 1) moves to (11, 1) and is then scaled to (22, 3).
    CGAffineTransform translateThenScale =
        CGAffineTransformConcat(CGAffineTransformMakeTranslation(10, 0), CGAffineTransformMakeScale(2, 3));
    // With the same two steps nested the other way, (1, 1) is scaled to (2, 3) and then moved to
    // (12, 3). The pair of cases fails if the argument order in concat or scale is swapped.
    CGAffineTransform scaleInsideTranslate =
        CGAffineTransformScale(CGAffineTransformMakeTranslation(10, 0), 2, 3);  // scale first, then translate
    // In the last row the half turn comes first, taking (1, 0) to (-1, 0), and the translation by
    // (5, 5) then gives (4, 5).
    const ApplyCase cases[] = {
        {"identity", CGAffineTransformIdentity, {3, 4}, {3, 4}},
        {"rotate quarter", CGAffineTransformMakeRotation(kPi / 2), {1, 0}, {0, 1}},
        {"concat applies first argument first", translateThenScale, {1, 1}, {22, 3}},
        {"Scale(t) applies the scale before t", scaleInsideTranslate, {1, 1}, {12, 3}},
        {"rotate then translate", CGAffineTransformRotate(CGAffineTransformMakeTranslation(5, 5), kPi), {1, 0}, {4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(CGPointApplyAffineTransform(c.in, c.t), c.out);
    }
}

TEST(CGAffineTransform, InvertRoundTripsAndSingularStaysPut) {
    // Mixes an offset, uneven scaling and a rotation so that all six fields take part in the
    // inverse.
    CGAffineTransform t =
        CGAffineTransformRotate(CGAffineTransformScale(CGAffineTransformMakeTranslation(7, -3), 2, 0.5), 0.3);
    CGAffineTransform inv = CGAffineTransformInvert(t);
    CGAffineTransform both = CGAffineTransformConcat(t, inv);
    EXPECT_NEAR(both.a, 1, 1e-12);
    EXPECT_NEAR(both.b, 0, 1e-12);
    EXPECT_NEAR(both.c, 0, 1e-12);
    EXPECT_NEAR(both.d, 1, 1e-12);
    EXPECT_NEAR(both.tx, 0, 1e-12);
    EXPECT_NEAR(both.ty, 0, 1e-12);
    // Scaling x by 0 makes the determinant 0 * 1 = 0, which takes the early return in the inverse.
    CGAffineTransform singular = CGAffineTransformMakeScale(0, 1);
    EXPECT_EQ(CGAffineTransformInvert(singular), singular);
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformIdentity));
    // Even an offset of 1e-9 counts as a change, because the identity test has no tolerance.
    EXPECT_FALSE(CGAffineTransformIsIdentity(CGAffineTransformMakeTranslation(0, 1e-9)));
}

TEST(CGAffineTransform, RectApplyGivesBoundingBox) {
    // A 100 x 50 rectangle turned a quarter about its origin covers (-50, 0, 50, 100).
    CGRect r = CGRectApplyAffineTransform(CGRectMake(0, 0, 100, 50), CGAffineTransformMakeRotation(kPi / 2));
    // The far corner (100, 50) lands on (-50, 100), so the box extends to the left of the origin
    // and its sides swap.
    EXPECT_NEAR(r.origin.x, -50, 1e-9);
    EXPECT_NEAR(r.origin.y, 0, 1e-9);
    EXPECT_NEAR(r.size.width, 50, 1e-9);
    EXPECT_NEAR(r.size.height, 100, 1e-9);
    // 45 degrees: a square's box grows by sqrt 2.
    CGRect d = CGRectApplyAffineTransform(CGRectMake(-1, -1, 2, 2), CGAffineTransformMakeRotation(kPi / 4));
    // The corners lie sqrt 2 from the centre and turn onto the axes, so the width runs from -sqrt
    // 2 to sqrt 2.
    EXPECT_NEAR(d.size.width, 2 * std::sqrt(2.0), 1e-12);
    EXPECT_TRUE(CGRectIsNull(CGRectApplyAffineTransform(CGRectNull, CGAffineTransformMakeScale(2, 2))));
    // A size has no position, so a pure translation leaves it exactly as it was.
    EXPECT_EQ(CGSizeApplyAffineTransform(CGSizeMake(2, 3), CGAffineTransformMakeTranslation(10, 10)), CGSizeMake(2, 3));
}

TEST(CATransform3D, PerspectiveFlipInvertsAndIsNotIdentity) {
    CATransform3D t = CATransform3DIdentity;
    t.m34 = -0.002;
    // The angle stops just short of a half turn, so the sine terms stay clearly non-zero alongside
    // the perspective entry.
    CATransform3D rotation = CATransform3DRotate(t, -0.999 * kPi, 1, 0, 0);
    EXPECT_FALSE(CATransform3DIsIdentity(rotation));
    EXPECT_FALSE(CATransform3DIsAffine(rotation));
    CATransform3D back = CATransform3DConcat(rotation, CATransform3DInvert(rotation));
    // Walks the matrix as sixteen consecutive numbers, which relies on m11 being the first field
    // and the rest following without gaps.
    const CGFloat* m = &back.m11;
    const CGFloat* id = &CATransform3DIdentity.m11;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], id[i], 1e-9) << i;
    // The perspective entry survives the rotation about x.
    EXPECT_NEAR(rotation.m34, -0.002 * std::cos(-0.999 * kPi), 1e-12);
}

TEST(CATransform3D, AgreesWithAffineTransformsInThePlane) {
    CATransform3D r = CATransform3DMakeRotation(0.7, 0, 0, 1);
    CGAffineTransform a = CGAffineTransformMakeRotation(0.7);
    EXPECT_TRUE(CATransform3DIsAffine(r));
    CGAffineTransform g = CATransform3DGetAffineTransform(r);
    EXPECT_NEAR(g.a, a.a, 1e-15);
    EXPECT_NEAR(g.b, a.b, 1e-15);
    EXPECT_NEAR(g.c, a.c, 1e-15);
    EXPECT_NEAR(g.d, a.d, 1e-15);

    // Translate(t, ...) applies the translation before t, as the affine functions do.
    CATransform3D t3 = CATransform3DTranslate(CATransform3DMakeScale(2, 2, 1), 5, 0, 0);
    // The offset is doubled by the scale that follows it, giving tx = 5 * 2 = 10, and (1, 1) maps
    // to (12, 2). These small whole numbers have exact floating-point values, so the matrices can
    // be compared with equality.
    CGAffineTransform t2 = CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 2), 5, 0);
    EXPECT_EQ(CATransform3DMakeAffineTransform(t2), t3);
    expectNear(platform::projectPoint(t3, {1, 1}), CGPointApplyAffineTransform({1, 1}, t2));

    EXPECT_EQ(CATransform3DMakeRotation(1, 0, 0, 0), CATransform3DIdentity);  // zero axis
    // Flattening y to 0 leaves nothing to invert, and the 3-D inverse returns its input just as
    // the 2-D one does.
    CATransform3D singular = CATransform3DMakeScale(1, 0, 1);
    EXPECT_EQ(CATransform3DInvert(singular), singular);
}

}  // namespace
