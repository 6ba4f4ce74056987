/*
 * Works out where the edit menu's bubble, its arrow and its command cells lie on the screen, then
 * paints them or finds the command under a point. Drawing and hit testing both ask for a fresh
 * layout instead of keeping one, so they follow the same geometry as long as the menu does not
 * change in between. The menu controller holds the state: visibility, commands and target are read
 * from it on each call. No layout means there is nothing to draw or hit.
 */
#include "platform/host/MenuBubble.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIMenuController.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIWindow.h"

namespace platform {

namespace {

constexpr CGFloat kHeight = 36;
constexpr CGFloat kPadding = 12;
constexpr CGFloat kArrow = 10;
constexpr CGFloat kMargin = 8;
constexpr CGFloat kRadius = 8;

// Measuring and painting share these attributes; a different font in one of them would leave
// titles off centre in their cells.
const ValueDictionary& titleAttributes() {
    static const ValueDictionary attributes{{NSFontAttributeName, UIFont::systemFontOfSize(14)},
                                            {NSForegroundColorAttributeName, UIColor::whiteColor()}};
    return attributes;
}

// The target rect on the screen.
CGRect targetOnScreen(const UIMenuController& menu) {
    const CGRect inWindow = menu.menuFrame();
    auto view = menu.targetView();
    auto window = view ? view->window() : nullptr;
    // A null rect goes back as it is, and the caller takes it as no target. Without a window there
    // is no layer to convert through.
    if (CGRectIsNull(inWindow) || !window) return inWindow;
    const CGPoint origin = window->layer()->convertPointToSuperlayer(inWindow.origin);
    return {origin, inWindow.size};
}

}  // namespace

std::optional<MenuBubbleLayout> menuBubbleLayout() {
    auto menu = UIMenuController::sharedMenuController();
    if (!menu->isMenuVisible() || menu->visibleCommands().empty()) return std::nullopt;
    const CGRect target = targetOnScreen(*menu);
    if (CGRectIsNull(target)) return std::nullopt;
    const CGRect screen = UIScreen::mainScreen()->bounds();
    MenuBubbleLayout layout;
    CGFloat width = 0;
    std::vector<CGFloat> widths;
    for (const auto& command : menu->visibleCommands()) {
        // The text width is rounded up and padded on both sides: 27.3 becomes 28 + 24 = 52.
        widths.push_back(std::ceil(NSStringDrawing::sizeWithAttributes(command.title, titleAttributes()).width) + 2 * kPadding);
        width += widths.back();
    }
    // Centred on the target, then pulled inside the margins. On a 375 wide screen a 120 wide
    // bubble for a target centred at 355 wants x 295 and gets 247. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp forbids; a bubble too wide for the
    // screen starts at the left margin.
    const CGFloat x = std::clamp(CGRectGetMidX(target) - width / 2, kMargin,
                                 std::max(kMargin, screen.size.width - kMargin - width));
    // Arrow and bubble take 46 points, so a target whose top is at 66 or lower on the screen gets
    // the bubble above it.
    layout.pointsDown = CGRectGetMinY(target) - kArrow - kHeight >= 20;
    const CGFloat y = layout.pointsDown ? CGRectGetMinY(target) - kArrow - kHeight : CGRectGetMaxY(target) + kArrow;
    layout.bubble = {{x, y}, {width, kHeight}};
    // The arrow's half base and the corner radius are kept free at both ends, so the arrow joins a
    // straight part of the edge.
    layout.arrowTip = {std::clamp(CGRectGetMidX(target), x + kRadius + kArrow, x + width - kRadius - kArrow),
                       layout.pointsDown ? CGRectGetMinY(target) : CGRectGetMaxY(target)};
    CGFloat left = x;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        layout.commands.emplace_back(menu->visibleCommands()[i].title, CGRect{{left, y}, {widths[i], kHeight}});
        left += widths[i];
    }
    return layout;
}

void drawMenuBubble(const CGContextRef& c) {
    auto layout = menuBubbleLayout();
    if (!layout || !c) return;
    CGContextSaveGState(c);
    CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0.1, 0.9)->CGColor());
    CGContextBeginPath(c);
    // Bubble and arrow form one path with one fill, because the colour is translucent and separate
    // fills could show a seam.
    CGContextAddPath(c, CGPathCreateWithRoundedRect(layout->bubble, kRadius, kRadius, nullptr));
    const CGPoint tip = layout->arrowTip;
    const CGFloat base = layout->pointsDown ? CGRectGetMaxY(layout->bubble) : CGRectGetMinY(layout->bubble);
    CGContextMoveToPoint(c, tip.x - kArrow, base);
    CGContextAddLineToPoint(c, tip.x, tip.y);
    CGContextAddLineToPoint(c, tip.x + kArrow, base);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(1, 0.3)->CGColor());
    for (std::size_t i = 0; i < layout->commands.size(); ++i) {
        const auto& [title, rect] = layout->commands[i];
        const CGSize size = NSStringDrawing::sizeWithAttributes(title, titleAttributes());
        NSStringDrawing::drawAtPoint(c, title, {CGRectGetMidX(rect) - size.width / 2, CGRectGetMidY(rect) - size.height / 2},
                                     titleAttributes());
        // Separators stand at the left edge of each cell but the first, 20 points high in the 36
        // point bubble.
        if (i > 0) CGContextFillRect(c, {{rect.origin.x, rect.origin.y + 8}, {0.5, kHeight - 16}});
    }
    CGContextRestoreGState(c);
}

std::optional<std::string> menuCommandAt(CGPoint p) {
    auto layout = menuBubbleLayout();
    if (!layout) return std::nullopt;
    // The cells fill the bubble without gaps, but the arrow belongs to none of them, so a point on
    // it finds no command.
    for (const auto& [title, rect] : layout->commands) {
        if (CGRectContainsPoint(rect, p)) return title;
    }
    return std::nullopt;
}

}  // namespace platform
