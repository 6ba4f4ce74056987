/*
 * Paints the status bar straight into a graphics context, in screen points, without any view. Each
 * draw reads the look, the bar's height and the time afresh; the only state kept between draws is
 * the look provider, which setStatusBarLookProvider replaces and a UIKit reset drops.
 */
#include "platform/host/StatusBar.h"

#include <cmath>
#include <string>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

namespace {

constexpr double kBarHeight = 20;

// The first call also registers the reset hook, once. The hook calls this function again, so it
// must not run while it is being registered: that would re-enter the initialisation of a static.
std::function<StatusBarLook()>& provider() {
    static std::function<StatusBarLook()> p;
    static const bool registered = [] {
        onEveryUIKitReset([] { provider() = nullptr; });
        return true;
    }();
    (void)registered;
    return p;
}

// A negative align puts the text's left edge at x, zero its centre and a positive one its right
// edge. Text 30 wide at x = 100 starts at 100, 85 or 70.
void drawText(const CGContextRef& c, const std::string& text, const UIFontRef& font, const UIColorRef& color,
              CGFloat x, CGFloat midY, int align) {
    const ValueDictionary attributes{{NSFontAttributeName, font}, {NSForegroundColorAttributeName, color}};
    const CGSize size = NSStringDrawing::sizeWithAttributes(text, attributes);
    const CGFloat left = align < 0 ? x : align == 0 ? x - size.width / 2 : x - size.width;
    NSStringDrawing::drawAtPoint(c, text, {left, midY - size.height / 2}, attributes);
}

}  // namespace

void setStatusBarLookProvider(std::function<StatusBarLook()> p) { provider() = std::move(p); }

StatusBarLook statusBarLook() { return provider() ? provider()() : StatusBarLook(); }

void drawStatusBar(const CGContextRef& c, const CGRect& screen) {
    const StatusBarLook look = statusBarLook();
    if (look.hidden || !c) return;
    // A smaller setting is raised to 20; a larger one means a call. At 40 the caption is centred
    // at 20 + 20 / 2 = 30, while the clock's row stays centred at 10.
    const double height = std::max(kBarHeight, settings().statusBarHeight);
    const bool inCall = height > kBarHeight;
    const UIColorRef ink = (look.lightContent || inCall) ? UIColor::whiteColor() : UIColor::blackColor();
    CGContextSaveGState(c);
    if (inCall) {
        CGContextSetFillColorWithColor(c, UIColor::colorWithRed(0.3, 0.85, 0.39, 1)->CGColor());
        CGContextFillRect(c, {screen.origin, {screen.size.width, height}});
        drawText(c, "轻触以返回通话", UIFont::systemFontOfSize(12), ink, CGRectGetMidX(screen),
                 kBarHeight + (height - kBarHeight) / 2, 0);
    }
    const CGFloat mid = kBarHeight / 2;
    // Signal: five dots.
    CGContextSetFillColorWithColor(c, ink->CGColor());
    // The dots are 5.5 wide and 1 apart; the last ends at 37.5, just before the carrier's name at
    // 41.
    for (int i = 0; i < 5; ++i) CGContextFillEllipseInRect(c, {6.0 + i * 6.5, mid - 2.75, 5.5, 5.5});
    drawText(c, "中国移动", UIFont::systemFontOfSize(12), ink, 41, mid, -1);
    drawText(c, stringFromDate(NSDate::date(), "HH:mm"), UIFont::systemFontOfSize(12, UIFontWeightSemibold), ink,
             CGRectGetMidX(screen), mid, 0);
    // Battery: a full cell with its nub, and the percentage before it.
    const CGRect cell{{screen.size.width - 32, mid - 5.5}, {24, 11}};
    CGContextSetStrokeColorWithColor(c, ink->CGColor());
    CGContextSetLineWidth(c, 1);
    // Half the line's width inwards, so the outline stays within the cell.
    CGContextStrokeRect(c, CGRectInset(cell, 0.5, 0.5));
    CGContextFillRect(c, CGRectInset(cell, 2, 2));
    CGContextFillRect(c, {{CGRectGetMaxX(cell) + 0.5, mid - 2}, {1.5, 4}});
    drawText(c, "100%", UIFont::systemFontOfSize(12), ink, CGRectGetMinX(cell) - 3, mid, 1);
    CGContextRestoreGState(c);
}

double secondsUntilStatusBarChanges() {
    const double now = Clock::wallTime();
    // In the range above 0 up to 60: a full minute exactly on the minute, 59 one second later.
    return 60 - std::fmod(now, 60);
}

}  // namespace platform
