/*
 * Checks path geometry through the free CGPath functions, with UIBezierPath beside them where its
 * arc direction, fill rule flag or per-corner rounding matters. The tests build small paths by
 * hand and then probe them with points on either side of an expected edge, with bounding boxes, or
 * by reading the stored elements. Coordinates are picked so that the expected values can be worked
 * out on paper. Each test builds its own paths, so the tests do not depend on their order.
 */
#include "platform/graphics/CGPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/UIBezierPath.h"

namespace {

constexpr double kPathPi = std::numbers::pi;

// Compares the four numbers one by one with a tolerance, because arc and curve results carry
// rounding error. A failure prints the whole of a, so pass the computed rectangle first and the
// expected one second.
void expectRectNear(const CGRect& a, const CGRect& b, double eps = 1e-9) {
    EXPECT_NEAR(a.origin.x, b.origin.x, eps) << NSStringFromCGRect(a);
    EXPECT_NEAR(a.origin.y, b.origin.y, eps) << NSStringFromCGRect(a);
    EXPECT_NEAR(a.size.width, b.size.width, eps) << NSStringFromCGRect(a);
    EXPECT_NEAR(a.size.height, b.size.height, eps) << NSStringFromCGRect(a);
}

TEST(CGPath, EvenOddAndNonZeroContainment) {
    // A frame: outer and inner rectangle in the same direction.
    auto path = CGPathCreateMutable();
    CGPathAddRect(path, nullptr, CGRectMake(0, 0, 100, 100));
    // Both rectangles wind the same way, so the windings add up to 2 here instead of cancelling to
    // 0. That is what makes the two fill rules disagree at (50, 50).
    CGPathAddRect(path, nullptr, CGRectMake(25, 25, 50, 50));
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, {50, 50}, false));  // non-zero: winding 2
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, {50, 50}, true));  // even-odd: the hole
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, {10, 10}, true));
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, {150, 50}, false));

    auto bezier = UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 100, 100));
    bezier->appendPath(UIBezierPath::bezierPathWithOvalInRect(CGRectMake(25, 25, 50, 50)));
    bezier->setUsesEvenOddFillRule(true);
    EXPECT_FALSE(bezier->containsPoint({50, 50}));
    // The circle has its centre at (50, 50) and radius 25, and this point is about 33.9 from the
    // centre. It lies in the corner between the circle and the circle's bounding square, so only
    // the outer square counts.
    EXPECT_TRUE(bezier->containsPoint({26, 26}));  // inside the square, outside the circle
    bezier->setUsesEvenOddFillRule(false);
    EXPECT_TRUE(bezier->containsPoint({50, 50}));
}

TEST(CGPath, ArcDirectionsDifferBetweenLayers) {
    // CGPathAddArc clockwise (y-up sense) from 0 to pi/2 goes the long way round through
    // negative angles; UIBezierPath's clockwise (screen sense) goes the short way.
    auto cg = CGPathCreateMutable();
    CGPathAddArc(cg, nullptr, 0, 0, 10, 0, kPathPi / 2, true);
    // The sweep is -3/2 pi: from (10, 0) through (0, -10) and (-10, 0) to (0, 10). It touches all
    // four extremes, so the box is that of the full circle; the short way would give a 10 by 10
    // box.
    expectRectNear(CGPathGetPathBoundingBox(cg), CGRectMake(-10, -10, 20, 20));
    auto ui = UIBezierPath::bezierPathWithArcCenter({0, 0}, 10, 0, kPathPi / 2, true);
    expectRectNear(CGPathGetPathBoundingBox(ui->CGPath()), CGRectMake(0, 0, 10, 10));
    EXPECT_NEAR(ui->currentPoint().x, 0, 1e-9);
    EXPECT_NEAR(ui->currentPoint().y, 10, 1e-9);
    // A line joins the current point to the arc's start.
    auto joined = CGPathCreateMutable();
    CGPathMoveToPoint(joined, nullptr, -20, 0);
    CGPathAddArc(joined, nullptr, 0, 0, 10, kPathPi, 2 * kPathPi, false);
    // An ASSERT, because the next line indexes element 1. Element 0 is the move to (-20, 0); the
    // arc starts at angle pi, which is (-10, 0), so a joining line has to come before its curves.
    ASSERT_GE(joined->elements().size(), 2u);
    EXPECT_EQ(joined->elements()[1].type, kCGPathElementAddLineToPoint);
}

TEST(CGPath, BoundingBoxesWithAndWithoutControlPoints) {
    auto p = CGPathCreateMutable();
    CGPathMoveToPoint(p, nullptr, 0, 0);
    CGPathAddCurveToPoint(p, nullptr, 0, 100, 100, 100, 100, 0);
    expectRectNear(CGPathGetBoundingBox(p), CGRectMake(0, 0, 100, 100));
    // The curve peaks at t = 1/2, where the two control points weigh 3/8 each: y = 3/8 * 100 + 3/8
    // * 100 = 75. The control points themselves reach y = 100, hence the taller box above.
    expectRectNear(CGPathGetPathBoundingBox(p), CGRectMake(0, 0, 100, 75));
    EXPECT_TRUE(CGRectIsNull(CGPathGetBoundingBox(CGPathCreateMutable())));
    // The transform maps every added point.
    CGAffineTransform m = CGAffineTransformMakeTranslation(5, 5);
    expectRectNear(CGPathGetBoundingBox(CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 10, 20), &m)),
                   CGRectMake(5, 5, 10, 20));
}

TEST(CGPath, RoundedRectCornersAreClampedAndSelective) {
    auto all = UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 100, 40), 50);  // radius -> 20
    // With the radius clamped to 20 the corner's centre is (20, 20). The point (1, 1) is about
    // 26.9 from it and so outside, while (20, 1) below is 19 from it and just inside.
    EXPECT_FALSE(all->containsPoint({1, 1}));
    EXPECT_TRUE(all->containsPoint({50, 20}));
    EXPECT_TRUE(all->containsPoint({20, 1}));
    auto top = UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 100, 40),
                                                       UIRectCornerTopLeft | UIRectCornerTopRight, {10, 10});
    EXPECT_FALSE(top->containsPoint({1, 1}));   // top-left rounded (y down)
    EXPECT_FALSE(top->containsPoint({99, 1}));  // top-right rounded
    EXPECT_TRUE(top->containsPoint({1, 39}));   // bottom-left square
    EXPECT_TRUE(top->containsPoint({99, 39}));  // bottom-right square
    CGRect box;
    EXPECT_TRUE(CGPathIsRect(CGPathCreateWithRect(CGRectMake(1, 2, 3, 4), nullptr), &box));
    EXPECT_EQ(box, CGRectMake(1, 2, 3, 4));
    // The rectangle pointer may be null when just the yes or no answer is wanted.
    EXPECT_FALSE(CGPathIsRect(all->CGPath(), nullptr));
}

TEST(CGPath, LinesWithoutCurrentPointAreIgnoredAndCloseReopens) {
    auto p = CGPathCreateMutable();
    CGPathAddLineToPoint(p, nullptr, 5, 5);
    EXPECT_TRUE(CGPathIsEmpty(p));
    CGPathMoveToPoint(p, nullptr, 0, 0);
    CGPathAddLineToPoint(p, nullptr, 10, 0);
    CGPathAddLineToPoint(p, nullptr, 10, 10);
    CGPathCloseSubpath(p);
    EXPECT_EQ(CGPathGetCurrentPoint(p), CGPointMake(0, 0));
    CGPathAddLineToPoint(p, nullptr, -10, 0);
    const auto& e = p->elements();
    // The six are move, line, line, close, then the move that the path inserts by itself, and the
    // line to (-10, 0). The count is asserted because e[4] is read next.
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[4].type, kCGPathElementMoveToPoint);  // a new subpath from the closed start
    EXPECT_EQ(e[4].points[0], CGPointMake(0, 0));
    int moves = 0;
    CGPathApply(p, [&](const CGPathElement& el) { moves += el.type == kCGPathElementMoveToPoint; });
    EXPECT_EQ(moves, 2);
}

TEST(CGPath, StrokedOutlineCoversTheStroke) {
    auto line = CGPathCreateMutable();
    CGPathMoveToPoint(line, nullptr, 10, 10);
    CGPathAddLineToPoint(line, nullptr, 90, 10);
    auto butt = CGPathCreateCopyByStrokingPath(line, nullptr, 4, kCGLineCapButt, kCGLineJoinMiter, 10);
    // Half the width, 2, lies on either side of y = 10, giving y from 8 to 12. Butt caps add
    // nothing to the length; the square caps below add 2 at both ends, so x runs from 8 to 92.
    expectRectNear(CGPathGetPathBoundingBox(butt), CGRectMake(10, 8, 80, 4));
    auto square = CGPathCreateCopyByStrokingPath(line, nullptr, 4, kCGLineCapSquare, kCGLineJoinMiter, 10);
    expectRectNear(CGPathGetPathBoundingBox(square), CGRectMake(8, 8, 84, 4));
    EXPECT_TRUE(CGPathContainsPoint(butt, nullptr, {50, 11.5}, false));
    EXPECT_FALSE(CGPathContainsPoint(butt, nullptr, {50, 12.5}, false));

    // A right-angle corner with a miter join reaches the outer corner; a bevel cuts it.
    auto corner = CGPathCreateMutable();
    CGPathMoveToPoint(corner, nullptr, 0, 0);
    CGPathAddLineToPoint(corner, nullptr, 50, 0);
    CGPathAddLineToPoint(corner, nullptr, 50, 50);
    auto miter = CGPathCreateCopyByStrokingPath(corner, nullptr, 10, kCGLineCapButt, kCGLineJoinMiter, 10);
    auto bevel = CGPathCreateCopyByStrokingPath(corner, nullptr, 10, kCGLineCapButt, kCGLineJoinBevel, 10);
    // The outer corner is (55, -5). The miter fills up to it, since a right angle has a miter
    // ratio of about 1.41, well under the limit of 10. The bevel runs from (50, -5) to (55, 0),
    // the line x - y = 55, and this point has x - y = 59.
    EXPECT_TRUE(CGPathContainsPoint(miter, nullptr, {54.5, -4.5}, false));
    EXPECT_FALSE(CGPathContainsPoint(bevel, nullptr, {54.5, -4.5}, false));
    // Neither segment reaches this point, as one ends at x = 50 and the other starts at y = 0. It
    // is covered by the join alone, so this proves that a bevel piece exists.
    EXPECT_TRUE(CGPathContainsPoint(bevel, nullptr, {51, -1}, false));

    // Dashes: 10 on, 10 off from 0 leave the gap at 15 uncovered.
    platform::StrokeStyle style;
    style.lineWidth = 2;
    style.dash = {10, 10};
    auto dashed = platform::strokedOutline(*line, style);
    // Dash distances count from the line's start at x = 10, so the painted pieces are x 10 to 20,
    // 30 to 40 and so on. A distance of 15 along the line is therefore x = 25, in the gap.
    EXPECT_TRUE(CGPathContainsPoint(dashed, nullptr, {15, 10}, false));
    EXPECT_FALSE(CGPathContainsPoint(dashed, nullptr, {25, 10}, false));
    EXPECT_TRUE(CGPathContainsPoint(dashed, nullptr, {35, 10}, false));
}

TEST(CGPath, RoundCapOnZeroLengthLineMakesADot) {
    auto dot = CGPathCreateMutable();
    CGPathMoveToPoint(dot, nullptr, 5, 5);
    CGPathAddLineToPoint(dot, nullptr, 5, 5);
    auto round = CGPathCreateCopyByStrokingPath(dot, nullptr, 4, kCGLineCapRound, kCGLineJoinMiter, 10);
    // A line of no length has no direction, yet round caps still paint a disc of the line's width:
    // radius 2 about (5, 5). Butt caps have nothing to extend, so that outline stays empty.
    expectRectNear(CGPathGetPathBoundingBox(round), CGRectMake(3, 3, 4, 4));
    auto butt = CGPathCreateCopyByStrokingPath(dot, nullptr, 4, kCGLineCapButt, kCGLineJoinMiter, 10);
    EXPECT_TRUE(CGPathIsEmpty(butt));
}

}  // namespace
