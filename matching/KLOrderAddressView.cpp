/*
 * Builds the two-line address block, connects its labels and works out their frames by hand. Both
 * initializers go through commonInit, which loads the content with the view as owner, so that the
 * builder can set the outlets, and then calls awakeFromNib for the styling. The config methods
 * change just texts and hidden flags and ask for a layout; layoutSubviews turns those into frames.
 * The hidden flags are therefore the state that decides which trailing view gets room.
 */
#include "matching/KLOrderAddressView.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLOrderAddressView) {}

namespace {

// The owner's outlets are set by the builder, as a nib connects them.
[[maybe_unused]] const bool kKLOrderAddressViewNibRegistered = [] {
    platform::registerNib(KLOrderAddressView::kNibName, [](const id& owner, const ValueDictionary&) {
        auto content = alloc<UIView>();
        content->initFromNib(CGRectMake(0, 0, 300, KLOrderAddressView::kHeight));
        // The start icon has to be added before the end icon, because commonInit tells the two
        // apart by their order among the subviews. The zero frames are replaced in layoutSubviews.
        auto startIcon = alloc<UIImageView>();
        startIcon->initFromNib(CGRectZero);
        startIcon->setImage(UIImage::imageNamed("f5_icon_start"));
        content->addSubview(startIcon);
        auto endIcon = alloc<UIImageView>();
        endIcon->initFromNib(CGRectZero);
        endIcon->setImage(UIImage::imageNamed("f5_icon_end"));
        content->addSubview(endIcon);
        auto start = UILabel_Plain::label(content, 13, KLPalette::rgb(102, 102, 102));
        auto end = UILabel_Plain::label(content, 13, KLPalette::rgb(102, 102, 102));
        auto startDistance = UILabel_Plain::label(content, 10, KLPalette::rgb(153, 153, 153));
        startDistance->setTextAlignment(NSTextAlignmentCenter);
        auto endDistance = UILabel_Plain::label(content, 10, KLPalette::rgb(153, 153, 153));
        endDistance->setTextAlignment(NSTextAlignmentCenter);
        auto business = UIButton::buttonWithType(UIButtonTypeCustom);
        business->initFromNib(CGRectZero);
        business->titleLabel()->setFont(UIFont::systemFontOfSize(10));
        business->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        content->addSubview(business);
        // The view keeps these outlets weakly, so they live as long as the content view holds them
        // as subviews. An owner of another class gets the content without connected outlets.
        if (auto view = std::dynamic_pointer_cast<KLOrderAddressView>(owner)) {
            view->setStartAddressLabel(start);
            view->setEndAddressLabel(end);
            view->setStartDistanceLabel(startDistance);
            view->setEndDistanceLabel(endDistance);
            view->setEndBusinessBtn(business);
        }
        return std::vector<id>{content};
    });
    return true;
}();

// The natural width of a view's content, asked for without a size limit.
CGFloat addressViewFit(const UIViewRef& view) { return view->sizeThatFits({0, 0}).width; }

}  // namespace

void KLOrderAddressView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLOrderAddressView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

void KLOrderAddressView::commonInit() {
    // Loading twice would stack a second content view over the first, so a later call does
    // nothing.
    if (contentView_) return;
    auto objects = loadNibNamed(nullptr, kNibName, self<NSObject>());
    contentView_ = objects.empty() ? nullptr : std::dynamic_pointer_cast<UIView>(objects.back());
    if (!contentView_) return;
    contentView_->setFrame(bounds());
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
    // The first image view found becomes the start icon and a later one the end icon; other
    // subviews are skipped.
    for (const UIViewRef& sub : contentView_->subviews()) {
        auto image = std::dynamic_pointer_cast<UIImageView>(sub);
        if (!image) continue;
        if (startIcon_.expired()) startIcon_ = image;
        else endIcon_ = image;
    }
    // A block made in code has no nib loader to awaken it, so the styling is started here, once
    // the outlets are connected.
    awakeFromNib();
}

// Running this again is harmless to the styling but hides both distances and the badge, so values
// configured earlier have to be configured again to show.
void KLOrderAddressView::awakeFromNib() {
    UIView::awakeFromNib();
    if (!contentView_) return;
    contentView_->setBackgroundColor(UIColor::clearColor());
    setBackgroundColor(UIColor::clearColor());
    for (const auto& distance : {startDistanceLabel(), endDistanceLabel()}) {
        distance->setBackgroundColor(UIColor::clearColor());
        distance->layer()->setBorderWidth(0.5);
        distance->layer()->setCornerRadius(3);
        distance->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
        distance->setHidden(true);
    }
    auto business = endBusinessBtn();
    business->layer()->setCornerRadius(2);
    business->setEnabled(false);
    business->setBackgroundColor(KLPalette::rgb(98, 200, 254));
    business->setHidden(true);
}

void KLOrderAddressView::layoutSubviews() {
    UIView::layoutSubviews();
    auto start = startAddressLabel();
    // No start label means the content was not loaded, and then there is nothing to place.
    if (!start) return;
    auto end = endAddressLabel();
    auto startDistance = startDistanceLabel();
    auto endDistance = endDistanceLabel();
    auto business = endBusinessBtn();
    const CGFloat width = bounds().size.width;
    if (auto icon = startIcon_.lock()) icon->setFrame(CGRectMake(0, 6, 8, 8));
    if (auto icon = endIcon_.lock()) icon->setFrame(CGRectMake(0, 30, 8, 8));
    // Places one address and the view that trails it. The trailing view gets its natural width
    // plus 8, and the address gets what is left after the 14-point indent and a 5-point gap. At
    // width 300 with a trailing text of 32, the trailing width is 40 and the room 300 - 14 - 45 =
    // 241. An address of 180 ends at 194 with the trailing view at 199; one of 400 is cut to 241,
    // and the trailing view ends exactly at 300.
    auto line = [&](const std::shared_ptr<UILabel>& label, const UIViewRef& trailing, CGFloat y) {
        const CGFloat trailingWidth = trailing && !trailing->isHidden() ? addressViewFit(trailing) + 8 : 0;
        // A hidden trailing view takes neither width nor gap, so the address may use 286 of 300
        // points. The lower limit of 0 keeps a very narrow view from producing a negative width.
        const CGFloat room = std::max<CGFloat>(0, width - 14 - (trailingWidth > 0 ? trailingWidth + 5 : 0));
        label->setFrame(CGRectMake(14, y, std::min(addressViewFit(label), room), 20));
        if (trailing) trailing->setFrame(CGRectMake(CGRectGetMaxX(label->frame()) + 5, y + 2, trailingWidth, 16));
    };
    line(start, startDistance, 0);
    line(end, business && !business->isHidden() ? UIViewRef(business) : UIViewRef(endDistance), 24);
    // Of the badge and the end distance, the one that was not placed above is collapsed to zero
    // width behind the address, so it keeps no frame from an earlier layout.
    if (business && business->isHidden()) business->setFrame(CGRectMake(CGRectGetMaxX(end->frame()) + 5, 26, 0, 16));
    if (business && !business->isHidden()) endDistance->setFrame(CGRectMake(CGRectGetMaxX(end->frame()) + 5, 26, 0, 16));
}

// A missing address clears the label, so no text of a previous trip remains. Layout is needed
// because the trailing views follow the width of the text.
void KLOrderAddressView::configWithStartAddressEndAddress(const std::optional<std::string>& start,
                                                          const std::optional<std::string>& end) {
    if (auto label = startAddressLabel()) label->setText(start.value_or(""));
    if (auto label = endAddressLabel()) label->setText(end.value_or(""));
    setNeedsLayout();
}

// None and an empty string differ: an empty string leaves the bordered label visible, 8 points
// wide.
void KLOrderAddressView::configWithStartDistance(const std::optional<std::string>& distance) {
    auto label = startDistanceLabel();
    if (!label) return;
    label->setText(distance.value_or(""));
    label->setHidden(!distance);
    setNeedsLayout();
}

// Passing none does not bring back a distance that an earlier name had hidden;
// configWithEndDistanceEndBusiness does that.
void KLOrderAddressView::configWithEndBusiness(const std::optional<std::string>& business) {
    auto badge = endBusinessBtn();
    if (!badge) return;
    if (business) {
        badge->setTitle(*business, UIControlStateNormal);
        badge->setHidden(false);
        endDistanceLabel()->setHidden(true);
    } else {
        badge->setHidden(true);
    }
    setNeedsLayout();
}

void KLOrderAddressView::configWithEndDistanceEndBusiness(const std::optional<std::string>& distance,
                                                          const std::optional<std::string>& business) {
    auto label = endDistanceLabel();
    auto badge = endBusinessBtn();
    if (!label || !badge) return;
    if (distance) {
        label->setText(*distance);
        label->setHidden(false);
        badge->setHidden(true);
    } else {
        label->setHidden(true);
    }
    // This step has to come second: when both values are given, it undoes the showing of the
    // distance just above, and so the badge wins.
    if (business) {
        badge->setTitle(*business, UIControlStateNormal);
        badge->setHidden(false);
        label->setHidden(true);
    } else {
        badge->setHidden(true);
    }
    setNeedsLayout();
}
