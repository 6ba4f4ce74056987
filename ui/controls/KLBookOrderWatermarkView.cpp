#include "ui/controls/KLBookOrderWatermarkView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLBookOrderWatermarkView) {}

namespace {

constexpr CGFloat kLinkPadding = 12;
constexpr CGFloat kLinkEdgeMargin = 15;

// The link button shows its whole title: a title longer than the nib's 120 points widens the
// button about its centre (within the view, 15 points from each side).
class KLWatermarkLinkButton : public UIButton {
public:
    void layoutSubviews() override {
        const CGRect f = frame();
        const CGFloat room = superview() ? superview()->bounds().size.width - 2 * kLinkEdgeMargin : f.size.width;
        const CGFloat wanted = std::min(room, std::ceil(UIButton::sizeThatFits(CGSizeZero).width) + 2 * kLinkPadding);
        if (wanted > f.size.width) setFrame(CGRectMake(std::round(CGRectGetMidX(f) - wanted / 2), f.origin.y, wanted, f.size.height));
        UIButton::layoutSubviews();
    }
};

constexpr UIViewAutoresizing kWatermarkKeepsToTheMiddle =
    UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
    UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin;

// A clear view with the blank picture, a two-line grey tip under it and the hidden orange link
// button under that, all kept in the middle when the screen resizes the view.
[[maybe_unused]] const bool kKLBookOrderWatermarkNibRegistered = [] {
    platform::registerNib("KLBookOrderWatermarkView", [](const id&, const ValueDictionary&) {
        auto view = alloc<KLBookOrderWatermarkView>();
        view->initFromNib(CGRectMake(0, 0, 375, 320));
        view->setBackgroundColor(UIColor::clearColor());
        view->setOpaque(false);
        auto image = alloc<UIImageView>();
        image->initFromNib(CGRectMake(137.5, 60, 100, 100));
        image->setImage(UIImage::imageNamed("default_waterMark"));
        image->setAutoresizingMask(kWatermarkKeepsToTheMiddle);
        auto tip = alloc<UILabel>();
        // Two lines of the tip's font, whole (a tip of two paragraphs loses its second line
        // in a frame shorter than that).
        const CGFloat tipHeight = std::max<CGFloat>(40, std::ceil(2 * UIFont::systemFontOfSize(14)->lineHeight()));
        tip->initFromNib(CGRectMake(30, 175, 315, tipHeight));
        tip->setNumberOfLines(2);
        tip->setTextAlignment(NSTextAlignmentCenter);
        tip->setFont(UIFont::systemFontOfSize(14));
        tip->setTextColor(KLPalette::textPlaceholder());
        tip->setAutoresizingMask(kWatermarkKeepsToTheMiddle);
        auto link = alloc<KLWatermarkLinkButton>();
        link->initFromNib(CGRectMake(127.5, 230, 120, 34));
        link->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        link->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        link->setHidden(true);
        link->setAutoresizingMask(kWatermarkKeepsToTheMiddle);
        view->addSubview(image);
        view->addSubview(tip);
        view->addSubview(link);
        view->setBlankImageView(image);
        view->setTipLabel(tip);
        view->setLinkBtn(link);
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLBookOrderWatermarkView> KLBookOrderWatermarkView::loadFromNib() {
    return loadLastNibObject<KLBookOrderWatermarkView>("KLBookOrderWatermarkView");
}

void KLBookOrderWatermarkView::drawRect(const CGRect& rect) {
    UIView::drawRect(rect);
    if (auto link = linkBtn()) {
        link->layer()->setCornerRadius(3);
        link->setClipsToBounds(true);
        link->layer()->setBorderWidth(0.5);
        link->layer()->setBorderColor(KLPalette::accent()->CGColor());
    }
}
