// The ready-made views: dividing and hair lines, the tab screen's frame, the screen height, and
// what the star bar is measured by.

#include <cmath>
#include <optional>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIView.h"

namespace {

CGFloat screenHeight() {
    return UIScreen::mainScreen()->bounds().size.height;
}

// The layer is not yet in any view. drawLineWithFrame and drawBorder add it to theirs, and return
// it unattached when the view is null.
std::shared_ptr<CALayer> hairlineLayer(const CGRect& frame) {
    auto layer = CALayer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(ApplicationUtils::lineColor()->CGColor());
    return layer;
}

// Kept in platform::Singleton, so resetting the singletons also drops the height and the next call
// measures again. An empty optional means not yet measured.
struct ScreenHeightCache : NSObject {
    std::optional<float> height;
};

}  // namespace

UIViewRef ApplicationUtils::getDividingLineWithRect(const CGRect& frame, const UIColorRef& color) {
    auto line = alloc<UIView>();
    line->initWithFrame(frame);
    line->setBackgroundColor(color);
    return line;
}

std::shared_ptr<CALayer> ApplicationUtils::drawLineWithFrame(const CGRect& frame, const UIViewRef& view) {
    auto line = hairlineLayer(frame);
    if (view) view->layer()->addSublayer(line);
    return line;
}

std::shared_ptr<CALayer> ApplicationUtils::drawBorder(int side, const UIViewRef& view) {
    // The size is read once, so the line keeps this place when the view is resized later; a null
    // view measures as zero.
    auto border = hairlineLayer(borderFrame(side, view ? view->frame().size : CGSizeZero));
    if (view) view->layer()->addSublayer(border);
    return border;
}

void ApplicationUtils::setTabBarViewFrame(const UIViewRef& view) {
    if (!view) return;
    CGFloat height = screenHeight() - 20 - 49;
    // On a screen 568 points high this gives 499 below system 7 and 519 from 7 on.
    if (platform::device::systemVersionNumber() >= 7.0) height += 20;
    view->setFrame(CGRectMake(0, 0, 320, height));
}

float ApplicationUtils::availableScreenHeight() {
    auto cache = platform::Singleton<ScreenHeightCache>::shared();
    if (!cache->height) {
        double height = screenHeight();
        if (platform::device::systemVersionNumber() < 7) height -= 20;
        cache->height = static_cast<float>(height);
    }
    return *cache->height;
}

UIColorRef ApplicationUtils::lineColor() {
    return UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1);
}

double ApplicationUtils::starsFilledFraction(double score) {
    // NaN or an infinity would pass through the sum into a layout width, so it counts as nothing
    // filled.
    if (!std::isfinite(score)) return 0;
    // Each whole star also uncovers the gap after it: 90 quarter points per star.
    const double gaps = 90 * std::trunc(score) * 0.25;
    // For 2.5: 5 + 160 + 45 = 210, half the bar. The result is not clamped: 5 gives 437.5 / 420,
    // so the caller must limit it.
    return (5 + 64 * score + gaps) / 420;
}

CGRect ApplicationUtils::borderFrame(int side, CGSize size) {
    constexpr CGFloat kHairline = 0.5;
    switch (side) {
        case 1:
            return CGRectMake(0, 0, size.width, kHairline);
        case 2:
            return CGRectMake(0, 0, kHairline, size.height);
        case 4:
            return CGRectMake(0, size.height - kHairline, size.width, kHairline);
        case 8:
            return CGRectMake(size.width - kHairline, 0, kHairline, size.height);
        // The sides are single values, not flags to combine: 3 ends here, not at top and left.
        default:
            return CGRectZero;
    }
}
