#pragma once
// Insets and offsets of the view layer. Plain arithmetic: no standardising, no null handling.

#include <string>

#include "platform/graphics/CGGeometry.h"

struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

struct UIOffset {
    CGFloat horizontal = 0;
    CGFloat vertical = 0;
    friend bool operator==(const UIOffset&, const UIOffset&) = default;
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero{};
inline constexpr UIOffset UIOffsetZero{};

constexpr UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
    return {top, left, bottom, right};
}
constexpr UIOffset UIOffsetMake(CGFloat horizontal, CGFloat vertical) { return {horizontal, vertical}; }
inline bool UIEdgeInsetsEqualToEdgeInsets(const UIEdgeInsets& a, const UIEdgeInsets& b) { return a == b; }
inline bool UIOffsetEqualToOffset(UIOffset a, UIOffset b) { return a == b; }

// The rectangle moved in by the insets: (x + left, y + top, w - left - right, h - top - bottom).
constexpr CGRect UIEdgeInsetsInsetRect(const CGRect& r, const UIEdgeInsets& i) {
    return {{r.origin.x + i.left, r.origin.y + i.top},
            {r.size.width - i.left - i.right, r.size.height - i.top - i.bottom}};
}

// "{top, left, bottom, right}" and "{horizontal, vertical}".
std::string NSStringFromUIEdgeInsets(const UIEdgeInsets& i);
std::string NSStringFromUIOffset(UIOffset o);
UIEdgeInsets UIEdgeInsetsFromString(const std::string& text);

// Corners of a rectangle as the view layer names them (top = minimum y).
enum UIRectCorner : unsigned {
    UIRectCornerTopLeft = 1u << 0,
    UIRectCornerTopRight = 1u << 1,
    UIRectCornerBottomLeft = 1u << 2,
    UIRectCornerBottomRight = 1u << 3,
    UIRectCornerAllCorners = ~0u,
};
