// Draws the full-screen artwork into resources/images at @2x: the two welcome pages, the launch
// image and the page background "bg_start". They carry the app's name in the bundled font, so
// they are drawn through the app's own graphics layer rather than the Python tools beside this
// file, which draw the small icons.
//
//     kelo-page-artwork <repository>/resources [name...]
//
// With names, only those images are drawn.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"

namespace {

struct Rgb {
    int r, g, b;
    double a = 1;
};

constexpr Rgb kOrange{255, 139, 15};
constexpr Rgb kDeepOrange{240, 112, 0};
constexpr Rgb kLightOrange{255, 186, 110};
constexpr Rgb kPaleOrange{255, 233, 207};
constexpr Rgb kMistOrange{255, 244, 232};
constexpr Rgb kWarmWhite{255, 251, 246};
constexpr Rgb kTextMain{51, 51, 51};
constexpr Rgb kTextGrey{153, 153, 153};
constexpr Rgb kRoad{96, 100, 108};
constexpr Rgb kTyre{68, 68, 72};
constexpr Rgb kSilver{226, 228, 232};
constexpr Rgb kGlass{220, 238, 250};
constexpr Rgb kWhite{255, 255, 255};

const char* const kAppName = "可洛拼车";

void fill(const CGContextRef& c, Rgb colour) {
    CGContextSetRGBFillColor(c, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a);
}

void stroke(const CGContextRef& c, Rgb colour, CGFloat width) {
    CGContextSetRGBStrokeColor(c, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a);
    CGContextSetLineWidth(c, width);
}

UIColorRef uiColour(Rgb colour) {
    return UIColor::colorWithRed(colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a);
}

void fillPath(const CGContextRef& c, const CGPathRef& path, Rgb colour) {
    fill(c, colour);
    CGContextAddPath(c, path);
    CGContextFillPath(c);
}

void fillEllipse(const CGContextRef& c, CGFloat cx, CGFloat cy, CGFloat rx, CGFloat ry, Rgb colour) {
    fill(c, colour);
    CGContextFillEllipseInRect(c, CGRectMake(cx - rx, cy - ry, 2 * rx, 2 * ry));
}

void fillRounded(const CGContextRef& c, const CGRect& rect, CGFloat radius, Rgb colour) {
    fillPath(c, CGPathCreateWithRoundedRect(rect, radius, radius, nullptr), colour);
}

void fillPolygon(const CGContextRef& c, const std::vector<CGPoint>& points, Rgb colour) {
    fill(c, colour);
    CGContextAddLines(c, points.data(), points.size());
    CGContextClosePath(c);
    CGContextFillPath(c);
}

// A vertical gradient over the rectangle, clipped to it.
void verticalGradient(const CGContextRef& c, const CGRect& rect, const std::vector<std::pair<double, Rgb>>& stops) {
    std::vector<CGColorRef> colours;
    std::vector<CGFloat> locations;
    for (const auto& [at, colour] : stops) {
        colours.push_back(CGColorCreateGenericRGB(colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a));
        locations.push_back(at);
    }
    auto gradient = CGGradientCreateWithColors(CGColorSpaceCreateDeviceRGB(), colours, locations.data());
    CGContextSaveGState(c);
    CGContextClipToRect(c, rect);
    CGContextDrawLinearGradient(c, gradient, CGPointMake(0, CGRectGetMinY(rect)), CGPointMake(0, CGRectGetMaxY(rect)), 0);
    CGContextRestoreGState(c);
}

ValueDictionary textAttributes(const UIFontRef& font, Rgb colour, CGFloat kern = 0) {
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(font));
    attributes.set(NSForegroundColorAttributeName, Value(uiColour(colour)));
    if (kern != 0) attributes.set(NSKernAttributeName, Value(kern));
    return attributes;
}

// Text centred on x with its top at y; returns its size.
CGSize centredText(const CGContextRef& c, const std::string& text, CGFloat x, CGFloat y, const ValueDictionary& attributes) {
    const CGSize size = NSStringDrawing::sizeWithAttributes(text, attributes);
    NSStringDrawing::drawAtPoint(c, text, CGPointMake(x - size.width / 2, y), attributes);
    return size;
}

// ---- Motifs ------------------------------------------------------------------------------------

// A hatchback seen from its side, facing right, its wheels standing on y = ground.
void car(const CGContextRef& c, CGFloat x, CGFloat ground, CGFloat w, Rgb body, Rgb trim) {
    const CGFloat h = w * 0.42;
    const CGFloat top = ground - h;
    const CGFloat wheel = w * 0.105;
    const CGFloat axle = ground - wheel;
    // Cabin: a rounded roof over the windows.
    auto cabin = CGPathCreateMutable();
    CGPathMoveToPoint(cabin, nullptr, x + w * 0.14, top + h * 0.46);
    CGPathAddCurveToPoint(cabin, nullptr, x + w * 0.2, top + h * 0.1, x + w * 0.26, top, x + w * 0.38, top);
    CGPathAddLineToPoint(cabin, nullptr, x + w * 0.6, top);
    CGPathAddCurveToPoint(cabin, nullptr, x + w * 0.7, top, x + w * 0.76, top + h * 0.18, x + w * 0.84, top + h * 0.44);
    CGPathCloseSubpath(cabin);
    fillPath(c, cabin, body);
    // Body: long and low, the bonnet lower than the boot.
    auto shell = CGPathCreateMutable();
    CGPathMoveToPoint(shell, nullptr, x + w * 0.02, axle + wheel * 0.15);
    CGPathAddCurveToPoint(shell, nullptr, x, top + h * 0.5, x + w * 0.04, top + h * 0.42, x + w * 0.16, top + h * 0.42);
    CGPathAddLineToPoint(shell, nullptr, x + w * 0.8, top + h * 0.42);
    CGPathAddCurveToPoint(shell, nullptr, x + w * 0.95, top + h * 0.46, x + w, top + h * 0.56, x + w, axle);
    CGPathAddCurveToPoint(shell, nullptr, x + w, axle + wheel * 0.3, x + w * 0.98, axle + wheel * 0.35, x + w * 0.95, axle + wheel * 0.35);
    CGPathAddLineToPoint(shell, nullptr, x + w * 0.05, axle + wheel * 0.35);
    CGPathCloseSubpath(shell);
    fillPath(c, shell, body);
    // Windows, split by the middle pillar.
    const CGFloat wTop = top + h * 0.1, wBottom = top + h * 0.42;
    fillPolygon(c, {{x + w * 0.215, wBottom}, {x + w * 0.27, wTop + h * 0.04}, {x + w * 0.38, wTop}, {x + w * 0.47, wTop},
                    {x + w * 0.47, wBottom}},
                kGlass);
    fillPolygon(c, {{x + w * 0.5, wBottom}, {x + w * 0.5, wTop}, {x + w * 0.6, wTop}, {x + w * 0.68, wTop + h * 0.08},
                    {x + w * 0.76, wBottom}},
                kGlass);
    // A stripe along the side, the lamps, the door handle.
    fillRounded(c, CGRectMake(x + w * 0.06, top + h * 0.58, w * 0.88, h * 0.05), h * 0.025, trim);
    fillEllipse(c, x + w * 0.975, top + h * 0.53, w * 0.022, h * 0.045, {255, 236, 170});
    fillEllipse(c, x + w * 0.025, top + h * 0.52, w * 0.015, h * 0.04, {230, 80, 40});
    fillRounded(c, CGRectMake(x + w * 0.52, top + h * 0.49, w * 0.06, h * 0.03), h * 0.015, trim);
    // Wheels.
    for (CGFloat at : {0.24, 0.77}) {
        fillEllipse(c, x + w * at, axle, wheel * 1.18, wheel * 1.18, body);  // the arch
        fillEllipse(c, x + w * at, axle, wheel, wheel, kTyre);
        fillEllipse(c, x + w * at, axle, wheel * 0.52, wheel * 0.52, kSilver);
        fillEllipse(c, x + w * at, axle, wheel * 0.16, wheel * 0.16, kTyre);
    }
}

// A map pin standing on its point at (x, tip), `r` the radius of its head.
void pin(const CGContextRef& c, CGFloat x, CGFloat tip, CGFloat r, Rgb colour) {
    const CGFloat cy = tip - r * 2.5;
    const CGFloat d = tip - cy;
    const CGFloat half = std::asin(r / d);
    const CGFloat side = r * std::cos(half), ty = cy + r * std::sin(half);
    fillEllipse(c, x, tip, r * 0.9, r * 0.28, {0, 0, 0, 0.08});
    fillEllipse(c, x, cy, r, r, colour);
    fillPolygon(c, {{x, tip}, {x - side, ty}, {x + side, ty}}, colour);
    fillEllipse(c, x, cy, r * 0.42, r * 0.42, kWhite);
}

// Buildings of a quiet skyline standing on y = ground between x0 and x1, with lit windows.
void skyline(const CGContextRef& c, CGFloat x0, CGFloat x1, CGFloat ground, CGFloat scale, Rgb colour, Rgb windows) {
    // Widths and heights of a block of buildings, repeated along the street.
    const CGFloat blocks[][2] = {{26, 70}, {18, 46}, {30, 104}, {22, 62}, {34, 84}, {16, 38}, {28, 122}, {24, 58}, {20, 76}};
    CGFloat x = x0;
    std::size_t i = 0;
    while (x < x1) {
        const CGFloat bw = blocks[i % 9][0] * scale, bh = blocks[i % 9][1] * scale;
        fill(c, colour);
        CGContextFillRect(c, CGRectMake(x, ground - bh, bw - 2 * scale, bh));
        fill(c, windows);
        for (CGFloat wy = ground - bh + 8 * scale; wy < ground - 10 * scale; wy += 12 * scale) {
            for (CGFloat wx = x + 5 * scale; wx < x + bw - 8 * scale; wx += 8 * scale) {
                CGContextFillRect(c, CGRectMake(wx, wy, 3.5 * scale, 5 * scale));
            }
        }
        x += bw;
        ++i;
    }
}

// A cloud of three puffs, `w` wide, its flat bottom at y.
void cloud(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat w, Rgb colour) {
    fillRounded(c, CGRectMake(x, y - w * 0.22, w, w * 0.22), w * 0.11, colour);
    fillEllipse(c, x + w * 0.36, y - w * 0.2, w * 0.2, w * 0.2, colour);
    fillEllipse(c, x + w * 0.62, y - w * 0.24, w * 0.16, w * 0.16, colour);
}

// A road across the width: asphalt between two kerbs, dashes down the middle.
void road(const CGContextRef& c, CGFloat width, CGFloat top, CGFloat height, CGFloat offset) {
    fill(c, kSilver);
    CGContextFillRect(c, CGRectMake(0, top - 3, width, 3));
    fill(c, kRoad);
    CGContextFillRect(c, CGRectMake(0, top, width, height));
    fill(c, {255, 255, 255, 0.85});
    for (CGFloat x = -offset; x < width; x += 44) CGContextFillRect(c, CGRectMake(x, top + height / 2 - 1.5, 24, 3));
}

// A dashed route between two points, bowing upwards.
void route(const CGContextRef& c, CGPoint from, CGPoint to, CGFloat bow, Rgb colour) {
    stroke(c, colour, 3);
    const CGFloat dash[] = {7, 6};
    CGContextSaveGState(c);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineDash(c, 0, dash, 2);
    CGContextMoveToPoint(c, from.x, from.y);
    CGContextAddQuadCurveToPoint(c, (from.x + to.x) / 2, std::min(from.y, to.y) - bow, to.x, to.y);
    CGContextStrokePath(c);
    CGContextRestoreGState(c);
}

// The app's mark: an orange rounded square with a white car under a white pin.
void logo(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat size) {
    CGContextSaveGState(c);
    CGContextAddPath(c, CGPathCreateWithRoundedRect(CGRectMake(x, y, size, size), size * 0.24, size * 0.24, nullptr));
    CGContextClip(c);
    verticalGradient(c, CGRectMake(x, y, size, size), {{0, {255, 166, 62}}, {1, kDeepOrange}});
    CGContextRestoreGState(c);
    const CGFloat r = size * 0.12;
    const CGFloat px = x + size * 0.5, tip = y + size * 0.5;
    const CGFloat cy = tip - r * 2.4;
    const CGFloat half = std::asin(r / (tip - cy));
    fillEllipse(c, px, cy, r, r, kWhite);
    fillPolygon(c, {{px, tip}, {px - r * std::cos(half), cy + r * std::sin(half)}, {px + r * std::cos(half), cy + r * std::sin(half)}},
                kWhite);
    fillEllipse(c, px, cy, r * 0.42, r * 0.42, kOrange);
    // The car, white with orange wheels cut into it.
    const CGFloat cw = size * 0.62, cx = x + (size - cw) / 2, ground = y + size * 0.82;
    const CGFloat h = cw * 0.42;
    fillRounded(c, CGRectMake(cx, ground - h * 0.62, cw, h * 0.42), h * 0.14, kWhite);
    fillPolygon(c, {{cx + cw * 0.16, ground - h * 0.6}, {cx + cw * 0.3, ground - h}, {cx + cw * 0.68, ground - h},
                    {cx + cw * 0.84, ground - h * 0.6}},
                kWhite);
    fillPolygon(c, {{cx + cw * 0.26, ground - h * 0.64}, {cx + cw * 0.34, ground - h * 0.88}, {cx + cw * 0.47, ground - h * 0.88},
                    {cx + cw * 0.47, ground - h * 0.64}},
                kOrange);
    fillPolygon(c, {{cx + cw * 0.53, ground - h * 0.64}, {cx + cw * 0.53, ground - h * 0.88}, {cx + cw * 0.65, ground - h * 0.88},
                    {cx + cw * 0.74, ground - h * 0.64}},
                kOrange);
    for (CGFloat at : {0.25, 0.75}) {
        fillEllipse(c, cx + cw * at, ground - h * 0.2, h * 0.22, h * 0.22, kOrange);
        fillEllipse(c, cx + cw * at, ground - h * 0.2, h * 0.14, h * 0.14, kWhite);
    }
}

// The small mark and the name at the top left of the welcome pages.
void header(const CGContextRef& c) {
    logo(c, 20, 30, 28);
    NSStringDrawing::drawAtPoint(c, kAppName, CGPointMake(56, 33), textAttributes(UIFont::boldSystemFontOfSize(17), kTextMain));
}

// A person from the waist up: shoulders, neck, a round face with eyes and a smile, hair
// (long hair falls behind the shoulders).
void person(const CGContextRef& c, CGFloat cx, CGFloat bottom, CGFloat size, Rgb shirt, Rgb hair, bool longHair) {
    const Rgb skin{255, 224, 196};
    const CGFloat head = size * 0.2;
    const CGFloat shoulders = bottom - size * 0.5;
    const CGFloat hy = shoulders - head * 1.15;
    if (longHair) fillRounded(c, CGRectMake(cx - head * 1.18, hy - head * 1.05, head * 2.36, head * 2.9), head * 1.1, hair);
    fillRounded(c, CGRectMake(cx - head * 0.36, hy + head * 0.6, head * 0.72, head * 0.8), head * 0.2, skin);
    auto body = CGPathCreateMutable();
    CGPathMoveToPoint(body, nullptr, cx - size * 0.42, bottom);
    CGPathAddCurveToPoint(body, nullptr, cx - size * 0.42, shoulders + size * 0.08, cx - size * 0.26, shoulders, cx, shoulders);
    CGPathAddCurveToPoint(body, nullptr, cx + size * 0.26, shoulders, cx + size * 0.42, shoulders + size * 0.08, cx + size * 0.42, bottom);
    CGPathCloseSubpath(body);
    fillPath(c, body, shirt);
    fillPolygon(c, {{cx - size * 0.1, shoulders}, {cx, shoulders + size * 0.13}, {cx + size * 0.1, shoulders}}, kWhite);
    fillEllipse(c, cx, hy, head, head * 1.05, skin);
    // Hair over the top of the head, with a side parting.
    CGContextSaveGState(c);
    CGContextClipToRect(c, CGRectMake(cx - head * 1.3, hy - head * 1.3, head * 2.6, head * 0.95));
    fillEllipse(c, cx, hy - head * 0.06, head * 1.08, head * 1.1, hair);
    CGContextRestoreGState(c);
    fillPolygon(c, {{cx - head * 1.02, hy - head * 0.3}, {cx - head * 0.2, hy - head * 0.42}, {cx - head * 0.9, hy + head * 0.12}}, hair);
    // The face.
    const Rgb features{74, 62, 56};
    fillEllipse(c, cx - head * 0.36, hy + head * 0.08, head * 0.1, head * 0.12, features);
    fillEllipse(c, cx + head * 0.36, hy + head * 0.08, head * 0.1, head * 0.12, features);
    fillEllipse(c, cx - head * 0.6, hy + head * 0.38, head * 0.16, head * 0.1, {255, 190, 170});
    fillEllipse(c, cx + head * 0.6, hy + head * 0.38, head * 0.16, head * 0.1, {255, 190, 170});
    stroke(c, features, head * 0.09);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextAddArc(c, cx, hy + head * 0.28, head * 0.26, 0.35, M_PI - 0.35, false);
    CGContextStrokePath(c);
}

// A shield with a tick: the badge of a checked driver.
void shield(const CGContextRef& c, CGFloat cx, CGFloat top, CGFloat w) {
    const CGFloat h = w * 1.18;
    auto outline = CGPathCreateMutable();
    CGPathMoveToPoint(outline, nullptr, cx, top);
    CGPathAddCurveToPoint(outline, nullptr, cx + w * 0.2, top + h * 0.1, cx + w * 0.38, top + h * 0.12, cx + w * 0.5, top + h * 0.12);
    CGPathAddCurveToPoint(outline, nullptr, cx + w * 0.5, top + h * 0.6, cx + w * 0.3, top + h * 0.86, cx, top + h);
    CGPathAddCurveToPoint(outline, nullptr, cx - w * 0.3, top + h * 0.86, cx - w * 0.5, top + h * 0.6, cx - w * 0.5, top + h * 0.12);
    CGPathAddCurveToPoint(outline, nullptr, cx - w * 0.38, top + h * 0.12, cx - w * 0.2, top + h * 0.1, cx, top);
    CGPathCloseSubpath(outline);
    CGContextSaveGState(c);
    CGContextAddPath(c, outline);
    CGContextClip(c);
    verticalGradient(c, CGRectMake(cx - w / 2, top, w, h), {{0, {255, 170, 70}}, {1, kDeepOrange}});
    // A lighter left half gives it some depth.
    fill(c, {255, 255, 255, 0.12});
    CGContextFillRect(c, CGRectMake(cx - w / 2, top, w / 2, h));
    CGContextRestoreGState(c);
    stroke(c, kWhite, w * 0.09);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineJoin(c, kCGLineJoinRound);
    CGContextMoveToPoint(c, cx - w * 0.2, top + h * 0.5);
    CGContextAddLineToPoint(c, cx - w * 0.04, top + h * 0.65);
    CGContextAddLineToPoint(c, cx + w * 0.24, top + h * 0.36);
    CGContextStrokePath(c);
}

// A small four-pointed sparkle.
void sparkle(const CGContextRef& c, CGFloat cx, CGFloat cy, CGFloat r, Rgb colour) {
    fillPolygon(c, {{cx, cy - r}, {cx + r * 0.22, cy - r * 0.22}, {cx + r, cy}, {cx + r * 0.22, cy + r * 0.22}, {cx, cy + r},
                    {cx - r * 0.22, cy + r * 0.22}, {cx - r, cy}, {cx - r * 0.22, cy - r * 0.22}},
                colour);
}

// ---- The pages ---------------------------------------------------------------------------------

// Welcome page text: a title and a line under it, centred.
void welcomeText(const CGContextRef& c, CGFloat width, CGFloat y, const std::string& title, const std::string& line) {
    centredText(c, title, width / 2, y, textAttributes(UIFont::boldSystemFontOfSize(28), kTextMain, 2));
    centredText(c, line, width / 2, y + 48, textAttributes(UIFont::systemFontOfSize(15), kTextGrey, 1));
}

void welcomeBackground(const CGContextRef& c, CGSize size) {
    verticalGradient(c, CGRectMake(0, 0, size.width, size.height), {{0, kWarmWhite}, {0.62, kWhite}, {1, kWhite}});
}

// The first page: neighbours sharing the way to work.
void welcomeRide(const CGContextRef& c, CGSize size) {
    const CGFloat w = size.width;
    welcomeBackground(c, size);
    header(c);
    const CGFloat cx = w / 2, cy = 262;
    fillEllipse(c, cx, cy, 150, 150, kMistOrange);
    cloud(c, 58, 160, 64, kWhite);
    cloud(c, 250, 132, 50, kWhite);
    fillEllipse(c, 292, 176, 20, 20, {255, 205, 120});  // the morning sun
    CGContextSaveGState(c);
    CGContextAddEllipseInRect(c, CGRectMake(cx - 150, cy - 150, 300, 300));
    CGContextClip(c);
    skyline(c, cx - 160, cx + 160, 338, 1, kPaleOrange, kMistOrange);
    CGContextRestoreGState(c);
    road(c, w, 338, 44, 10);
    // From home to work: the route over the road, the pins at its ends.
    route(c, CGPointMake(60, 300), CGPointMake(318, 268), 70, kOrange);
    pin(c, 60, 304, 12, kDeepOrange);
    pin(c, 318, 272, 14, kOrange);
    car(c, 118, 372, 150, kOrange, kDeepOrange);
    welcomeText(c, w, 430, "上下班 顺路拼车", "同路的人一起出发，省钱又省心");
}

// The second page: checked drivers, safe rides.
void welcomeSafe(const CGContextRef& c, CGSize size) {
    const CGFloat w = size.width;
    welcomeBackground(c, size);
    header(c);
    const CGFloat cx = w / 2, cy = 262;
    fillEllipse(c, cx, cy, 150, 150, kMistOrange);
    fillEllipse(c, cx, cy + 6, 96, 96, kPaleOrange);
    cloud(c, 46, 150, 54, kWhite);
    cloud(c, 262, 184, 46, kWhite);
    // The driver and the passenger either side of the badge.
    person(c, 92, 372, 92, {98, 110, 128}, {64, 54, 50}, false);
    person(c, 283, 372, 92, kLightOrange, {92, 64, 52}, true);
    shield(c, cx, 168, 110);
    sparkle(c, cx - 84, 176, 9, kLightOrange);
    sparkle(c, cx + 78, 150, 7, kOrange);
    sparkle(c, cx + 96, 206, 5, kLightOrange);
    fill(c, kSilver);
    CGContextFillRect(c, CGRectMake(24, 372, w - 48, 3));
    welcomeText(c, w, 430, "实名认证 安心同行", "车主身份审核，行程可分享给家人");
}

// The launch image: the mark and the name over a quiet street at dawn.
void launch(const CGContextRef& c, CGSize size) {
    const CGFloat w = size.width, h = size.height;
    verticalGradient(c, CGRectMake(0, 0, w, h), {{0, kWhite}, {0.55, kWarmWhite}, {1, kMistOrange}});
    const CGFloat mark = 88;
    const CGFloat top = h * 0.3;
    logo(c, (w - mark) / 2, top, mark);
    centredText(c, kAppName, w / 2, top + mark + 22, textAttributes(UIFont::boldSystemFontOfSize(32), kTextMain, 4));
    centredText(c, "上下班 · 顺路拼车", w / 2, top + mark + 72, textAttributes(UIFont::systemFontOfSize(15), kTextGrey, 2));
    // The street along the bottom.
    const CGFloat ground = h - 92;
    cloud(c, 36, ground - 128, 58, kWhite);
    cloud(c, w - 104, ground - 150, 46, kWhite);
    skyline(c, -10, w + 10, ground, 0.9, kPaleOrange, kMistOrange);
    road(c, w, ground, 34, 0);
    fill(c, kWhite);
    CGContextFillRect(c, CGRectMake(0, ground + 34, w, h - ground - 34));
    car(c, w * 0.5 - 52, ground + 26, 104, kOrange, kDeepOrange);
}

// The page background some screens put behind their views: light, with a faint street at the
// bottom that does not compete with the content.
void startBackground(const CGContextRef& c, CGSize size) {
    const CGFloat w = size.width, h = size.height;
    verticalGradient(c, CGRectMake(0, 0, w, h), {{0, kWhite}, {0.7, kWarmWhite}, {1, kMistOrange}});
    fillEllipse(c, w * 0.85, h * 0.16, 90, 90, {255, 244, 232, 0.6});
    fillEllipse(c, w * 0.1, h * 0.42, 60, 60, {255, 244, 232, 0.5});
    skyline(c, -6, w + 6, h - 40, 0.75, {255, 238, 219}, {255, 246, 236});
    fill(c, {255, 233, 207});
    CGContextFillRect(c, CGRectMake(0, h - 40, w, 40));
    fill(c, {255, 255, 255, 0.7});
    for (CGFloat x = 8; x < w; x += 36) CGContextFillRect(c, CGRectMake(x, h - 21, 18, 2));
}

struct Page {
    CGSize size;
    std::function<void(const CGContextRef&, CGSize)> draw;
};

const std::map<std::string, Page>& pages() {
    static const std::map<std::string, Page> all{
        {"welcomepages1", {CGSizeMake(375, 667), welcomeRide}},
        {"welcomepages2", {CGSizeMake(375, 667), welcomeSafe}},
        {"launch_image", {CGSizeMake(375, 667), launch}},
        {"bg_start", {CGSizeMake(320, 568), startBackground}},
    };
    return all;
}

bool drawPage(const std::string& folder, const std::string& name, const Page& page) {
    UIGraphicsBeginImageContextWithOptions(page.size, true, 2);
    auto c = UIGraphicsGetCurrentContext();
    if (!c) {
        UIGraphicsEndImageContext();
        return false;
    }
    page.draw(c, page.size);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto bytes = image ? UIImagePNGRepresentation(image) : std::nullopt;
    return bytes && bytes->writeToFile(folder + "/images/" + name + "@2x.png", true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <resources folder> [name...]\n", argv[0]);
        return 2;
    }
    // Fontconfig takes its file by an absolute path.
    const std::string resources = std::filesystem::absolute(argv[1]).lexically_normal().string();
    platform::settings().resourcesRoot = resources;  // the bundled font setup
    std::vector<std::string> only(argv + 2, argv + argc);
    int failures = 0;
    for (const auto& [name, page] : pages()) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        if (drawPage(resources, name, page)) {
            std::printf("%s %gx%g\n", name.c_str(), page.size.width, page.size.height);
        } else {
            std::fprintf(stderr, "%s: not drawn\n", name.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
