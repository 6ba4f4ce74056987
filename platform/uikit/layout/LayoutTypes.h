#pragma once
// The small vocabulary of constraint-based layout that views and constraints share:
// priorities, axes, attributes, relations and the fitting targets.

#include "platform/graphics/CGGeometry.h"

// 1000 is required; anything lower is optional, and a higher optional priority always wins
// over any number of lower ones.
using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
// What systemLayoutSizeFittingSize pulls towards its target with.
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

enum UILayoutConstraintAxis {
    UILayoutConstraintAxisHorizontal = 0,
    UILayoutConstraintAxisVertical = 1,
};

enum NSLayoutAttribute {
    NSLayoutAttributeNotAnAttribute = 0,
    NSLayoutAttributeLeft = 1,
    NSLayoutAttributeRight,
    NSLayoutAttributeTop,
    NSLayoutAttributeBottom,
    // Left-to-right only: leading is left, trailing is right.
    NSLayoutAttributeLeading,
    NSLayoutAttributeTrailing,
    NSLayoutAttributeWidth,
    NSLayoutAttributeHeight,
    NSLayoutAttributeCenterX,
    NSLayoutAttributeCenterY,
    // The first line's baseline as the view answers it (UIView::firstBaselineOffsetFromTop).
    NSLayoutAttributeLastBaseline,
    NSLayoutAttributeBaseline = NSLayoutAttributeLastBaseline,
    NSLayoutAttributeFirstBaseline,
};

enum NSLayoutRelation {
    NSLayoutRelationLessThanOrEqual = -1,
    NSLayoutRelationEqual = 0,
    NSLayoutRelationGreaterThanOrEqual = 1,
};

// Targets of systemLayoutSizeFittingSize: as small as the constraints allow, or as large.
inline constexpr CGSize UILayoutFittingCompressedSize{0, 0};
inline constexpr CGSize UILayoutFittingExpandedSize{10000, 10000};
