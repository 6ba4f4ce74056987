/*
 * Checks rectangle arithmetic, geometry strings and edge insets with fixed inputs and exact
 * expected values. Two tests walk tables of named rows, each row holding its inputs beside the
 * expected results; the others call the functions directly. The tests share no mutable state, so
 * their order does not matter.
 */
#include "platform/graphics/CGGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/UIGeometry.h"

namespace {

// One input rectangle with the values its getters must return; the edges are those of the
// standardised rectangle, whatever the signs in rect.
struct EdgeCase {
    const char* name;
    CGRect rect;
    CGFloat minX, midX, maxX, minY, midY, maxY, width, height;
    bool empty;
};

// In the "negative both" row, x = 10 and width = -30 give a minimum of -20, a middle of -20 + 15 =
// -5 and a maximum of 10.
TEST(CGGeometry, EdgesOfStandardAndNegativeRects) {
    const EdgeCase cases[] = {
        {"plain", CGRectMake(10, 20, 30, 40), 10, 25, 40, 20, 40, 60, 30, 40, false},
        {"negative width", CGRectMake(10, 20, -30, 40), -20, -5, 10, 20, 40, 60, 30, 40, false},
        {"negative both", CGRectMake(10, 20, -30, -40), -20, -5, 10, -20, 0, 20, 30, 40, false},
        {"zero width", CGRectMake(5, 5, 0, 10), 5, 5, 5, 5, 10, 15, 0, 10, true},
    };
    for (const auto& c : cases) {
        // All rows run through the same assertions, so the trace is what tells which row failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CGRectGetMinX(c.rect), c.minX);
        EXPECT_EQ(CGRectGetMidX(c.rect), c.midX);
        EXPECT_EQ(CGRectGetMaxX(c.rect), c.maxX);
        EXPECT_EQ(CGRectGetMinY(c.rect), c.minY);
        EXPECT_EQ(CGRectGetMidY(c.rect), c.midY);
        EXPECT_EQ(CGRectGetMaxY(c.rect), c.maxY);
        EXPECT_EQ(CGRectGetWidth(c.rect), c.width);
        EXPECT_EQ(CGRectGetHeight(c.rect), c.height);
        EXPECT_EQ(CGRectIsEmpty(c.rect), c.empty);
        // Holds for the zero-width row too: empty does not imply null.
        EXPECT_FALSE(CGRectIsNull(c.rect));
    }
}

TEST(CGGeometry, NullRectBehaviour) {
    EXPECT_TRUE(CGRectIsNull(CGRectNull));
    EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
    EXPECT_TRUE(std::isinf(CGRectGetMinX(CGRectNull)));
    EXPECT_TRUE(CGRectEqualToRect(CGRectNull, CGRectNull));
    // CGRectZero is empty but has a finite origin, so it must not match null.
    EXPECT_FALSE(CGRectEqualToRect(CGRectNull, CGRectZero));
    // Unions ignore null; intersections with null are null; offsets keep it null.
    EXPECT_EQ(CGRectUnion(CGRectNull, CGRectMake(1, 2, 3, 4)), CGRectMake(1, 2, 3, 4));
    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(CGRectNull, CGRectMake(0, 0, 10, 10))));
    EXPECT_TRUE(CGRectIsNull(CGRectOffset(CGRectNull, 5, 5)));
    EXPECT_TRUE(CGRectIsNull(CGRectIntegral(CGRectNull)));
    EXPECT_FALSE(CGRectContainsPoint(CGRectNull, CGPointZero));
}

// Two rectangles with their expected intersection and union. intersects is kept apart from the
// intersection because a touching pair has a non-null intersection and still does not intersect.
struct PairCase {
    const char* name;
    CGRect a, b;
    CGRect intersection;  // CGRectNull when disjoint
    CGRect unionRect;
    bool intersects;
};

// In the "overlap" row the intersection runs from max(0, 5) = 5 to min(10, 15) = 10 on both axes,
// and the union from 0 to 15. The last row shows that an empty rectangle at 20, 20 still stretches
// the union.
TEST(CGGeometry, IntersectionAndUnionTable) {
    const PairCase cases[] = {
        {"overlap", CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10), CGRectMake(5, 5, 5, 5),
         CGRectMake(0, 0, 15, 15), true},
        {"disjoint", CGRectMake(0, 0, 10, 10), CGRectMake(20, 0, 5, 5), CGRectNull, CGRectMake(0, 0, 25, 10), false},
        {"touching edge", CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 5, 10), CGRectMake(10, 0, 0, 10),
         CGRectMake(0, 0, 15, 10), false},
        {"contained", CGRectMake(0, 0, 10, 10), CGRectMake(2, 3, 4, 5), CGRectMake(2, 3, 4, 5),
         CGRectMake(0, 0, 10, 10), true},
        {"negative size", CGRectMake(10, 10, -10, -10), CGRectMake(5, 5, 10, 10), CGRectMake(5, 5, 5, 5),
         CGRectMake(0, 0, 15, 15), true},
        {"empty joins union", CGRectMake(0, 0, 10, 10), CGRectMake(20, 20, 0, 0), CGRectNull, CGRectMake(0, 0, 20, 20),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGRect i = CGRectIntersection(c.a, c.b);
        // A null result is recognised by its infinite origin alone; other results must match in
        // each field. The streamed text shows the actual rectangle when a check fails.
        if (CGRectIsNull(c.intersection)) {
            EXPECT_TRUE(CGRectIsNull(i)) << NSStringFromCGRect(i);
        } else {
            EXPECT_EQ(i, c.intersection) << NSStringFromCGRect(i);
        }
        EXPECT_EQ(CGRectUnion(c.a, c.b), c.unionRect);
        EXPECT_EQ(CGRectIntersectsRect(c.a, c.b), c.intersects);
    }
}

TEST(CGGeometry, InsetIntegralAndContainment) {
    EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 100, 50), 10, 5), CGRectMake(10, 5, 80, 40));
    // Standardised first, then inset.
    EXPECT_EQ(CGRectInset(CGRectMake(100, 50, -100, -50), 10, 5), CGRectMake(10, 5, 80, 40));
    // Growing outwards with negative insets; over-shrinking gives null.
    EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 10), -4, -4), CGRectMake(-4, -4, 18, 18));
    // 10 - 2 * 6 = -2, so the width goes negative although the height is untouched.
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 10, 10), 6, 0)));
    // Horizontally 0.5 to 10.7 becomes 0 to 11; vertically 1.2 to 4.5 becomes 1 to 5, hence the
    // height of 4.
    EXPECT_EQ(CGRectIntegral(CGRectMake(0.5, 1.2, 10.2, 3.3)), CGRectMake(0, 1, 11, 4));
    EXPECT_EQ(CGRectIntegral(CGRectMake(-0.5, -0.5, 1, 1)), CGRectMake(-1, -1, 2, 2));

    CGRect r = CGRectMake(0, 0, 10, 10);
    EXPECT_TRUE(CGRectContainsPoint(r, CGPointMake(0, 0)));
    EXPECT_FALSE(CGRectContainsPoint(r, CGPointMake(10, 5)));  // maximum edge is outside
    EXPECT_TRUE(CGRectContainsPoint(CGRectMake(10, 10, -10, -10), CGPointMake(5, 5)));
    EXPECT_TRUE(CGRectContainsRect(r, CGRectMake(0, 0, 10, 10)));
    // The inner maximum x is 5 + 6 = 11, one past the outer edge at 10.
    EXPECT_FALSE(CGRectContainsRect(r, CGRectMake(5, 5, 6, 1)));
    EXPECT_FALSE(CGRectContainsRect(r, CGRectNull));
}

// Covers a cut from a minimum edge and one from a maximum edge whose amount exceeds the extent.
TEST(CGGeometry, DivideSplitsAlongEdges) {
    CGRect slice, rest;
    CGRectDivide(CGRectMake(0, 0, 100, 40), &slice, &rest, 30, CGRectMinXEdge);
    EXPECT_EQ(slice, CGRectMake(0, 0, 30, 40));
    // The remainder begins where the slice ends and keeps the other 100 - 30 = 70.
    EXPECT_EQ(rest, CGRectMake(30, 0, 70, 40));
    CGRectDivide(CGRectMake(0, 0, 100, 40), &slice, &rest, 50, CGRectMaxYEdge);
    EXPECT_EQ(slice, CGRectMake(0, 0, 100, 40));  // amount clamped to the height
    EXPECT_EQ(rest, CGRectMake(0, 0, 100, 0));
}

// Checks the exact text as well as parsing, including input that is cut short or not numeric.
TEST(CGGeometry, StringsRoundTrip) {
    EXPECT_EQ(NSStringFromCGRect(CGRectMake(0, 0, 320, 480)), "{{0, 0}, {320, 480}}");
    EXPECT_EQ(NSStringFromCGPoint(CGPointMake(1.5, -2)), "{1.5, -2}");
    // 0.1 has no exact binary form, so its seventeenth digit shows; 3 prints without padding.
    EXPECT_EQ(NSStringFromCGSize(CGSizeMake(0.1, 3)), "{0.10000000000000001, 3}");
    EXPECT_EQ(CGRectFromString("{{1, 2.5}, {3, 4}}"), CGRectMake(1, 2.5, 3, 4));
    EXPECT_EQ(CGPointFromString(NSStringFromCGPoint(CGPointMake(1.0 / 3, 7))), CGPointMake(1.0 / 3, 7));
    // The whole word is one unreadable token and counts as 0; the other three numbers are filled
    // in as 0.
    EXPECT_EQ(CGRectFromString("garbage"), CGRectZero);
    EXPECT_EQ(CGSizeFromString("{5"), CGSizeMake(5, 0));
    EXPECT_EQ(NSStringFromUIEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4)), "{1, 2, 3, 4}");
}

TEST(UIGeometry, InsetRectIsPlainArithmetic) {
    // The width loses 10 and 20, leaving 70; the height loses 5 and 15, leaving 30.
    CGRect r = UIEdgeInsetsInsetRect(CGRectMake(0, 0, 100, 50), UIEdgeInsetsMake(5, 10, 15, 20));
    EXPECT_EQ(r, CGRectMake(10, 5, 70, 30));
    // No clamping: insets larger than the rectangle give a negative size.
    EXPECT_EQ(UIEdgeInsetsInsetRect(CGRectMake(0, 0, 10, 10), UIEdgeInsetsMake(0, 8, 0, 8)).size.width, -6);
    EXPECT_TRUE(UIEdgeInsetsEqualToEdgeInsets(UIEdgeInsetsZero, UIEdgeInsetsMake(0, 0, 0, 0)));
}

}  // namespace
