// The ready-made views of lists and ratings: the label line, the five-star bar, the empty-list
// watermark and the tappable image mask.

#include "core/util/ApplicationUtils.h"

#include <algorithm>

#include "platform/foundation/base/Selector.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIView.h"

namespace {

// The watermark's title: light grey, centred, system font 15 on a clear background.
std::shared_ptr<UILabel> watermarkTitle(const CGRect& frame, const std::string& title, long lines) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setTextColor(UIColor::lightGrayColor());
    label->setTextAlignment(NSTextAlignmentCenter);
    // Zero lifts the limit on the number of lines.
    label->setNumberOfLines(lines);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(title);
    return label;
}

}  // namespace

// The line is a label without text whose background is the visible stroke, so the frame sets its
// thickness. Without a superview it is still returned, and the caller has to attach it.
std::shared_ptr<UILabel> ApplicationUtils::addLineWithFram(const CGRect& frame, const UIViewRef& superView) {
    auto line = alloc<UILabel>();
    line->initWithFrame(frame);
    line->setBackgroundColor(lineColor());
    if (superView) superView->addSubview(line);
    return line;
}

UIViewRef ApplicationUtils::creatStarsWithFrame(const CGRect& frame, double score) {
    const CGFloat width = frame.size.width;
    const CGFloat height = frame.size.height;
    auto bar = alloc<UIView>();
    bar->initWithFrame(frame);

    auto grey = alloc<UIImageView>();
    grey->initWithFrame(CGRectMake(0, 0, width, height));
    grey->setImage(UIImage::imageNamed("stars_bg_gray"));
    bar->addSubview(grey);

    // Only the left part of the orange artwork shows, unscaled, over the grey stars. Five stars
    // uncover a gap past the artwork's end: the bar ends where the artwork does.
    const double fraction = std::min(starsFilledFraction(score), 1.0);
    auto orange = alloc<UIView>();
    orange->initWithFrame(CGRectMake(0, 0, width * fraction, height));
    // If the orange artwork cannot be loaded, the view stays empty and the grey stars still show.
    if (auto artwork = UIImage::imageNamed("stars_bg_orange")) orange->layer()->setContents(artwork->CGImage());
    // The rectangle is in unit coordinates and must use the same fraction as the width above. With
    // a width of 100 and a fraction of 0.5, a view 50 wide shows the left half of the artwork;
    // without this line the whole artwork would be squeezed into those 50.
    orange->layer()->setContentsRect(CGRectMake(0, 0, fraction, 1));
    bar->addSubview(orange);
    return bar;
}

UIViewRef ApplicationUtils::addWaterMarkInitWithFrame(const CGRect& frame, const std::string& title) {
    auto mark = alloc<UIView>();
    mark->initWithFrame(frame);
    mark->setBackgroundColor(UIColor::clearColor());

    auto image = alloc<UIImageView>();
    // Initialising with the image sizes the view to it, which is why the frame can be read for the
    // image's own size just below.
    image->initWithImage(UIImage::imageNamed("icon_listview_blank"));
    image->setUserInteractionEnabled(false);
    const CGSize size = image->frame().size;
    // A third of the free height goes above the picture and the rest below it. In a frame 400
    // high, a picture 100 high starts at 100, and the title starts 10 under its end, at 210.
    image->setFrame(CGRectMake((frame.size.width - size.width) / 2, (frame.size.height - size.height) / 3, size.width,
                               size.height));
    mark->addSubview(image);

    mark->addSubview(watermarkTitle(CGRectMake(0, CGRectGetMaxY(image->frame()) + 10, frame.size.width, 40), title, 2));
    return mark;
}

UIViewRef ApplicationUtils::addWaterMarkInitWithSuper(const UIViewRef& host, const std::string& title,
                                                     const std::optional<std::string>& imageName) {
    // Without a host the mark gets a zero frame and stays detached.
    const CGRect bounds = host ? host->bounds() : CGRectZero;
    auto mark = alloc<UIView>();
    mark->initWithFrame(bounds);
    mark->setBackgroundColor(UIColor::clearColor());
    if (host) host->addSubview(mark);

    auto label = watermarkTitle(CGRectMake(0, 0, bounds.size.width - 30, 40), title, 0);
    // The label has to be in the mark before the constraint is made, because Auto Layout relates
    // views that share an ancestor. The same holds for the image below.
    mark->addSubview(label);
    cb::make(label, [&](cb::Maker& m) { m.center().equalTo(mark); });

    auto image = alloc<UIImageView>();
    // The default replaces an absent name only; an empty string is passed on as it is.
    image->initWithImage(UIImage::imageNamed(imageName.value_or("icon_listview_blank")));
    image->setUserInteractionEnabled(false);
    mark->addSubview(image);
    // The picture hangs on the title, which is the centred element, so a title that grows to more
    // lines pushes the picture up. The offset is negative because y grows downwards.
    cb::make(image, [&](cb::Maker& m) {
        m.bottom().equalTo(cb::attr(label).top()).offset(-10);
        m.centerX().equalTo(mark);
    });
    return mark;
}

std::shared_ptr<UIControl> ApplicationUtils::showMask(const UIImageRef& image, const CGRect& frame,
                                                    const std::shared_ptr<NSObject>& target, const SEL& action) {
    // Below system version 7 the mask sits 20 points lower: a y of 44 becomes 64. The control is
    // returned without being added to any view, so the caller has to do that.
    CGRect place = frame;
    if (platform::device::systemVersionNumber() < 7.0) place.origin.y += 20;
    auto mask = alloc<UIControl>();
    mask->initWithFrame(place);
    auto picture = alloc<UIImageView>();
    // Uses the mask's bounds rather than its frame; the frame's origin would move the picture a
    // second time.
    picture->initWithFrame(mask->bounds());
    picture->setImage(image);
    // The picture covers the whole control, so it must let touches through for the control to
    // receive them.
    picture->setUserInteractionEnabled(false);
    mask->addSubview(picture);
    if (target) mask->addTarget(target, action, UIControlEventTouchUpInside);
    return mask;
}
